#include "LoopbackSink.h"
#include "TempAppDir.h"
#include "WaitFor.h"
#include "common/CodePage.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>
#include <gtest/gtest.h>

namespace {

// One copy of the real program on the shared folder, its COM1 routed to a network
// printer of its own.
class Station
{
public:
    // language: the system's LANG and LC_ALL for the program; empty keeps this one's.
    Station(const TempAppDir& dir, const QString& computer, int printerPort,
            const QString& language = QString(), const QByteArray& moreSettings = {})
    {
        dir.write(computer.left(1).toUpper() + computer.mid(1) + ".ini",
                  QStringLiteral("[Config]\r\nDispositivoCOM1=tcp://127.0.0.1:%1\r\n"
                                 "PrnTipo=1\r\nPrnPorta=COM1\r\nPrnImpressora=0\r\n")
                          .arg(printerPort)
                          .toLatin1() +
                      moreSettings);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        if (!language.isEmpty()) {
            env.insert("LANG", language);
            env.insert("LC_ALL", language);
        }
        m_process.setProcessEnvironment(env);
        m_process.start(QStringLiteral(STATION_PROGRAM), {dir.path(), computer});
        EXPECT_EQ(Read(), "ready") << m_process.readAllStandardError().toStdString();
    }
    ~Station()
    {
        if (m_process.state() != QProcess::NotRunning) {
            Ask("quit");
            if (!m_process.waitForFinished(10000))
                m_process.kill();
        }
    }
    QString Ask(const QString& command)
    {
        m_process.write(command.toUtf8() + '\n');
        return Read();
    }
    // Asks for the grid's rows until they are what is expected, or the wait's deadline.
    QString RowsOnceTheyAre(const QString& expected)
    {
        QString rows;
        WaitFor([&] { return (rows = Ask("rows")) == expected; });
        return rows;
    }
    int Quit()
    {
        Ask("quit");
        m_process.waitForFinished(10000);
        return m_process.exitCode();
    }

private:
    QString Read()
    {
        // One arrival may bring only part of a line, so it waits until a whole one is there. When
        // nothing comes for 30 seconds, or the process has died, it returns a text no test
        // expects, with the program's error output in it.
        while (!m_process.canReadLine())
            if (!m_process.waitForReadyRead(30000))
                return QStringLiteral("(no answer) ") + m_process.readAllStandardError();
        return QString::fromUtf8(m_process.readLine()).trimmed();
    }
    QProcess m_process;
};

// Each voucher number a printer received, in order.
QList<int> Numbers(LoopbackSink& printer, int vouchers)
{
    QList<int> numbers;
    // Reads "VALE N°: 00042 - 001/002" as 42. The search runs on decoded text because "°" is
    // another byte in code page 860, and a stream without a match is passed over.
    static const QRegularExpression number(QStringLiteral("VALE N°: (\\d+) - "));
    for (const QByteArray& stream : printer.waitForStreams(vouchers, 10000)) {
        const QRegularExpressionMatch match = number.match(CodePageToWide(stream, CP_IBM860));
        if (match.hasMatch())
            numbers << match.captured(1).toInt();
    }
    return numbers;
}

TEST(TwoStations, ShareOneFolderWithoutRepeatingANumberOrLosingAProduct)
{
    // Declared before the stations so that it is destroyed after them: the programs end while
    // their folder and printers still exist.
    TempAppDir dir;
    dir.copyData("e2e/Produtos.xml", "Produtos.xml");
    LoopbackSink printer1, printer2;
    Station caixa1(dir, "caixa01", printer1.port());
    Station caixa2(dir, "caixa02", printer2.port());

    // Both started with counter 41 in memory.
    EXPECT_EQ(caixa1.Ask("issue 0 2"), "ok");
    // The second station must go by the shared file and not by its memory: the first has taken 42
    // and 43, so it gets 44 and 45. The first then gets 46, though the last number it took itself
    // was 43.
    EXPECT_EQ(caixa2.Ask("issue 0 2"), "ok");
    // Saved between two issues, so that the first station's next write would drop the product if
    // it wrote back only what it knew.
    EXPECT_EQ(caixa2.Ask(QStringLiteral("save Caldo de Cana;5")), "ok");
    EXPECT_EQ(caixa1.Ask("issue 0 1"), "ok");

    EXPECT_EQ(Numbers(printer1, 3), (QList<int>{42, 43, 46}));
    EXPECT_EQ(Numbers(printer2, 2), (QList<int>{44, 45}));
    const QString expected =
        QStringLiteral("rows Pastel=46;Pão de Queijo Maçã Café Crème=0;Caldo de Cana=0");
    EXPECT_EQ(caixa1.RowsOnceTheyAre(expected), expected);
    EXPECT_EQ(caixa2.RowsOnceTheyAre(expected), expected);

    EXPECT_EQ(caixa1.Quit(), 0);
    EXPECT_EQ(caixa2.Quit(), 0);
    // Read after both programs have ended, when nothing can write to it any more. The counter is
    // 41 + 2 + 2 + 1 = 46.
    const QByteArray file = dir.read("Produtos.xml");
    EXPECT_TRUE(file.contains("Produto=\"Pastel\" Preco=\"1234.5\" Contador=\"46\""));
    EXPECT_TRUE(file.contains("Produto=\"Caldo de Cana\""));
    EXPECT_TRUE(QFile::exists(dir.file("Caixa01.ini")) && QFile::exists(dir.file("Caixa02.ini")));
}

TEST(TwoStations, ASystemInAnotherLanguageStillPrintsBrazilianMoney)
{
    for (const QString& language : {QStringLiteral("C.UTF-8"), QStringLiteral("en_US.UTF-8")}) {
        SCOPED_TRACE(language.toStdString());
        TempAppDir dir;
        dir.copyData("e2e/Produtos.xml", "Produtos.xml");
        LoopbackSink printer;
        Station caixa(dir, "caixa01", printer.port(), language, "ImprPreco=Sim\r\n");
        EXPECT_EQ(caixa.Ask("issue 0 1"), "ok");
        // The first connection may be a look at the printer's status.
        const QList<QByteArray> streams = printer.streamsSoFar();
        ASSERT_FALSE(streams.isEmpty());
        const QString voucher = CodePageToWide(streams.last(), CP_IBM860);
        EXPECT_TRUE(voucher.contains("PASTELR$ 1.234,50")) << voucher.toStdString();
        EXPECT_TRUE(
            voucher.contains(QRegularExpression(QStringLiteral("Data: \\d\\d/\\d\\d/\\d{4} "))))
            << voucher.toStdString();
    }
}

} // namespace
