#include "AppFixture.h"
#include "LoopbackSink.h"
#include "VoucherText.h"
#include "app/TFrmBaixa.h"
#include "app/VoucherIssue.h"
#include "app/VoucherKeyRenewal.h"
#include "common/Clock.h"
#include "common/widgets/MessDlgs.h"
#include "common/widgets/TMessageForm.h"
#include "dataset/VoucherCode.h"
#include "dataset/VoucherHandIn.h"
#include "dataset/VoucherKey.h"
#include "journal/Journal.h"
#include "print/TClassPrinter.h"
#include "print/TMemoPrint.h"
#include "printui/PrnDialogo.h"
#include "settings/Settings.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

namespace {

// The counter's window through the real program: vouchers issued with their codes, then
// handed in by typing a code and Enter, as a scanner does.
class HandInWindowTest : public AppFixture
{
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        dir.copyData("e2e/Produtos.xml", "Produtos.xml");
        // FILE.TXT holds the last voucher only: each is kept as it is shown.
        TClassPrinter::SetFileOpener(
            [this](const QString&) { shown << QString::fromLatin1(dir.read("FILE.TXT")); });
    }
    void TearDown() override
    {
        TClassPrinter::SetFileOpener(nullptr);
        AppFixture::TearDown();
    }
    // The code as printed in text beneath the bars of a voucher.
    static QString CodeIn(const QString& voucher)
    {
        const QRegularExpressionMatch found =
            QRegularExpression(QStringLiteral("(\\d{4} \\d{4} \\d{4} \\d{4} \\d{4})"))
                .match(voucher);
        return found.hasMatch() ? found.captured(1) : QString();
    }
    qsizetype HandInLines()
    {
        qsizetype lines = 0;
        for (const JournalEvent& e : Journal::Read(Frm().Catalogue().JournalFile(ClockNow())))
            lines += e.kind == JournalKind::Baixa;
        return lines;
    }
    // Opens "Baixa de Fichas", runs scans in it and closes it.
    void InTheWindow(const std::function<void(TFrmBaixa&)>& scans)
    {
        bool ran = false;
        QTimer::singleShot(0, [&] {
            auto* window = qobject_cast<TFrmBaixa*>(QApplication::activeModalWidget());
            if (!window)
                return;
            ran = true;
            scans(*window);
            window->reject();
        });
        Frm().PopupMenu()->findChild<QAction*>("BaixadeFichas1")->trigger();
        ASSERT_TRUE(ran) << "the window did not open";
    }
    static QString Scan(TFrmBaixa& window, const QString& code)
    {
        EXPECT_TRUE(window.EditCodigo()->hasFocus() || !QApplication::focusWidget());
        QTest::keyClicks(window.EditCodigo(), code);
        QTest::keyClick(window.EditCodigo(), Qt::Key_Return);
        EXPECT_TRUE(window.EditCodigo()->text().isEmpty()) << "the field clears";
        return window.LblResposta()->text();
    }

    QStringList shown;
};

TEST_F(HandInWindowTest, AVoucherFromFileTxtIsAcceptedOnceAndAnAlteredCodeIsRefused)
{
    dir.write("Caixa01.ini", "[Config]\r\nPrnTipo=1\r\nPrnPorta=FILE\r\nCodigoFicha=Sim\r\n");
    Start();
    IssueThroughWindows(*this, 0, "3", [](TFrmPrnDialogo&) { return true; });
    ASSERT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    ASSERT_EQ(shown.size(), 3);
    QStringList codes;
    for (const QString& voucher : std::as_const(shown)) {
        codes << CodeIn(voucher);
        EXPECT_FALSE(voucher.contains("CODIGODEBARRAS")) << "no bars in the file";
    }
    ASSERT_FALSE(codes[1].isEmpty()) << shown[1].toStdString();
    EXPECT_EQ(QSet<QString>(codes.begin(), codes.end()).size(), 3);

    InTheWindow([&](TFrmBaixa& window) {
        EXPECT_TRUE(window.ChkCodigoFicha()->isChecked());
        EXPECT_EQ(Scan(window, codes[1]).toStdString(), "FICHA VÁLIDA");
        EXPECT_TRUE(window.LblDetalhe()->text().contains("PASTEL - Nº 00043"))
            << window.LblDetalhe()->text().toStdString();
        EXPECT_EQ(HandInLines(), 1);
        if (const QString out = qEnvironmentVariable("FICHAS_SCREENSHOTS"); !out.isEmpty())
            window.grab().save(out + QStringLiteral("/baixa-de-fichas.png"));
        EXPECT_EQ(Scan(window, codes[1]).toStdString(), "FICHA JÁ RECEBIDA");
        EXPECT_TRUE(window.LblDetalhe()->text().contains("na estação CAIXA01"))
            << window.LblDetalhe()->text().toStdString();
        EXPECT_EQ(HandInLines(), 1);
        QString changed = codes[1];
        changed.back() = QChar(u'0' + (changed.back().digitValue() + 1) % 10);
        EXPECT_EQ(Scan(window, changed).toStdString(), "FICHA INVÁLIDA");
        EXPECT_EQ(HandInLines(), 1);
        // The check box is the setting.
        window.ChkCodigoFicha()->click();
    });
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    EXPECT_EQ(ConfigRead("CodigoFicha"), "Não");
}

// What the program's message dialogs asked, and with which button preselected.
struct Asked
{
    QString text;
    QString preselected;
};

TEST_F(HandInWindowTest, ANewKeyFromTheCompanyPageIsAskedWithNoPreselectedAndJournaled)
{
    dir.write("Caixa01.ini", "[Config]\r\nPrnTipo=1\r\nPrnPorta=FILE\r\nCodigoFicha=Sim\r\n");
    Start();
    IssueThroughWindows(*this, 0, "1", [](TFrmPrnDialogo&) { return true; });
    ASSERT_EQ(shown.size(), 1);
    const QString before = CodeIn(shown[0]);
    const QByteArray oldKey = dir.read("ChaveFichas.dat");
    ASSERT_EQ(oldKey.size(), 65);

    QVector<Asked> asked;
    int answer = mrNo;
    SetMessDlgHook([&](TMessageForm& form) {
        asked << Asked{form.findChild<QWidget*>("Message")->property("text").toString(),
                       form.DefaultButton() ? form.DefaultButton()->objectName() : QString()};
        return asked.size() == 1 ? answer : mrOk;
    });
    auto* button =
        Frm().TabEmpresa()->findChild<QPushButton*>("BtnNovaChave", Qt::FindChildrenRecursively);
    ASSERT_NE(button, nullptr);
    Frm().PageControl()->setCurrentWidget(Frm().TabEmpresa());
    if (const QString out = qEnvironmentVariable("FICHAS_SCREENSHOTS"); !out.isEmpty())
        Frm().grab().save(out + QStringLiteral("/empresa-nova-chave.png"));
    EXPECT_EQ(button->text(), "Gerar Nova Chave…");
    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0].text, NewVoucherKeyQuestion(VoucherKey::FileFor(dir.path())));
    EXPECT_TRUE(asked[0].text.contains("\"FICHA INVÁLIDA\""));
    EXPECT_EQ(asked[0].preselected, "No");
    EXPECT_EQ(dir.read("ChaveFichas.dat"), oldKey) << "\"Não\" keeps the key";

    asked.clear();
    answer = mrYes;
    QTest::mouseClick(button, Qt::LeftButton);
    SetMessDlgHook(nullptr);
    ASSERT_EQ(asked.size(), 2);
    const QByteArray newKey = dir.read("ChaveFichas.dat");
    EXPECT_NE(newKey, oldKey);
    const QString fingerprint = VoucherKey::Fingerprint(QByteArray::fromHex(newKey.trimmed()));
    EXPECT_TRUE(asked[1].text.contains("SHA-256 " + fingerprint)) << asked[1].text.toStdString();
    const QVector<JournalEvent> lines = Journal::Read(Frm().Catalogue().JournalFile(ClockNow()));
    EXPECT_EQ(lines.last().kind, JournalKind::Chave);
    EXPECT_EQ(lines.last().detail, "SHA-256 " + fingerprint);
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();

    IssueThroughWindows(*this, 0, "1", [](TFrmPrnDialogo&) { return true; });
    ASSERT_EQ(shown.size(), 2);
    InTheWindow([&](TFrmBaixa& window) {
        EXPECT_EQ(Scan(window, CodeIn(shown[1])).toStdString(), "FICHA VÁLIDA");
        EXPECT_EQ(Scan(window, before).toStdString(), "FICHA INVÁLIDA");
    });
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

TEST_F(HandInWindowTest, ALostKeyKeepsTheCounterClosedAndStopsCodedIssuesUntilRestored)
{
    dir.write("Caixa01.ini", "[Config]\r\nPrnTipo=1\r\nPrnPorta=FILE\r\nCodigoFicha=Sim\r\n");
    Start();
    IssueThroughWindows(*this, 0, "2", [](TFrmPrnDialogo&) { return true; });
    ASSERT_EQ(shown.size(), 2);
    const QByteArray key = dir.read("ChaveFichas.dat");
    ASSERT_TRUE(QFile::remove(VoucherKey::FileFor(dir.path())));

    bool opened = false;
    QTimer::singleShot(0, [&] {
        if (auto* window = qobject_cast<TFrmBaixa*>(QApplication::activeModalWidget())) {
            opened = true;
            window->reject();
        }
    });
    Frm().PopupMenu()->findChild<QAction*>("BaixadeFichas1")->trigger();
    EXPECT_FALSE(opened);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].startsWith("O arquivo da chave das fichas " +
                                     VoucherKey::FileFor(dir.path()) + " não foi encontrado"))
        << errors[0].toStdString();
    EXPECT_TRUE(errors[0].contains("restaure o arquivo a partir de uma cópia de segurança"));

    const QString counter = Data().Value(0, ProductField::Contador).toString();
    IssueThroughWindows(*this, 0, "1", [](TFrmPrnDialogo&) { return true; });
    ASSERT_EQ(errors.size(), 2);
    EXPECT_EQ(errors[1], errors[0]);
    EXPECT_EQ(shown.size(), 2) << "nothing printed";
    EXPECT_EQ(Data().Value(0, ProductField::Contador).toString(), counter);
    EXPECT_FALSE(QFile::exists(VoucherKey::FileFor(dir.path())));

    dir.write("ChaveFichas.dat", key);
    IssueThroughWindows(*this, 0, "1", [](TFrmPrnDialogo&) { return true; });
    EXPECT_EQ(shown.size(), 3);
    InTheWindow([&](TFrmBaixa& window) {
        EXPECT_EQ(Scan(window, CodeIn(shown[0])).toStdString(), "FICHA VÁLIDA");
        EXPECT_EQ(Scan(window, CodeIn(shown[2])).toStdString(), "FICHA VÁLIDA");
    });
    EXPECT_EQ(errors.size(), 2);
}

// A port printer gets the code as its own CODE128 command, GS k 73 n {C and the digits in
// pairs, under the product line, and the code's digits as text beneath it.
TEST_F(HandInWindowTest, APortPrinterDrawsTheCodeWithItsBarcodeCommand)
{
    LoopbackSink printer;
    dir.write("Caixa01.ini", QStringLiteral("[Config]\r\nPrnStatus=Não\r\nCodigoFicha=Sim\r\n"
                                            "DispositivoCOM1=tcp://127.0.0.1:%1\r\n")
                                 .arg(printer.port())
                                 .toLatin1());
    Start();
    IssueThroughWindows(*this, 0, "1", ChooseCom1);
    ASSERT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    const QList<QByteArray> streams = printer.waitForStreams(1, 10000);
    ASSERT_EQ(streams.size(), 1);
    const QByteArray& bytes = streams[0];
    const QString code = CodeIn(QString::fromLatin1(bytes)).remove(u' ');
    ASSERT_EQ(code.size(), 20);
    QByteArray expected("\x1B\x61\x01"              // ESC a 1: centred
                        "\x1D\x68\x40"              // GS h 64: bars 64 dots high
                        "\x1D\x77\x02"              // GS w 2: two dots a module
                        "\x1D\x48\x00"              // GS H 0: no digits of the printer's own
                        "\x1D\x6B\x49\x0C\x7B\x43", // GS k 73, 12 bytes: {C then 10 pairs
                        18);
    for (int i = 0; i < 20; i += 2)
        expected += char(code.mid(i, 2).toInt());
    expected += "\n\x1B\x61";
    expected += '\0';
    const qsizetype product = bytes.indexOf("PASTEL");
    const qsizetype bars = bytes.indexOf(expected);
    ASSERT_GE(bars, 0) << bytes.toHex(' ').toStdString();
    EXPECT_GT(bars, product) << "under the product line";
    EXPECT_GT(bytes.indexOf(CodeIn(QString::fromLatin1(bytes)).toLatin1()), bars)
        << "the text beneath the bars";
    // The code is this shop's, for voucher 00042.
    const std::optional<VoucherCode> parsed = VoucherCode::Parse(code);
    ASSERT_TRUE(parsed);
    EXPECT_TRUE(parsed->Holds(Frm().Catalogue().CodeKey(), 101010100, 42));
    EXPECT_EQ(bytes.count("\x1D\x6B"), 1);
}

// A print job draws the bars itself: scanned across, they are CODE128 in code set C, with
// its start and stop patterns and one pattern a pair of digits.
TEST_F(HandInWindowTest, APrintJobDrawsTheCodeAsCode128Bars)
{
    dir.write("Caixa01.ini", "[Config]\r\nCodigoFicha=Sim\r\n");
    Start();
    VoucherSeries vouchers;
    vouchers.product = {true, 101010100, QStringLiteral("Pastel"), 0};
    vouchers.count = 3;
    vouchers.first = 42;
    vouchers.empresa = QStringLiteral("Pastelaria São João");
    vouchers.issue = 1234;
    TMemoPrint document;
    document.SetSignature(false);
    const QByteArray key = Frm().Catalogue().CodeKey();
    const PrintedVoucher voucher{vouchers, 43};
    BuildVoucher(document, voucher, {{}, false, key});
    QImage image(420, 560, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        TClassPrinter printer;
        printer.Open(&painter);
        for (const QString& line : document.Lines())
            printer.PrintLn(line);
    }
    if (const QString out = qEnvironmentVariable("FICHAS_SCREENSHOTS"); !out.isEmpty())
        image.save(out + QStringLiteral("/ficha-com-codigo.png"));
    // Bar and space widths from the first bar to the last, on each row.
    const auto runsOf = [&image](int y) {
        QVector<int> runs;
        for (int x = 0; x < image.width(); ++x) {
            const bool dark = qGray(image.pixel(x, y)) < 128;
            if (runs.isEmpty() && !dark)
                continue;
            if (!runs.isEmpty() && dark == (runs.size() % 2 == 1))
                ++runs.last();
            else
                runs << 1;
        }
        if (runs.size() % 2 == 0 && !runs.isEmpty())
            runs.removeLast(); // the white after the last bar
        return runs;
    };
    // The bars are the only marks that stay the same over twenty rows.
    QVector<int> widths;
    for (int y = 0; y + 20 < image.height() && widths.isEmpty(); ++y)
        if (const QVector<int> runs = runsOf(y); runs.size() > 1 && runs == runsOf(y + 20))
            widths = runs;
    // Start C, ten patterns of a pair of digits, the check pattern, and the stop: 6 runs
    // each, 7 for the stop.
    ASSERT_EQ(widths.size(), 12 * 6 + 7);
    const int module = *std::min_element(widths.begin(), widths.end());
    QString modules;
    for (const int w : widths)
        modules += QString::number(w / module);
    EXPECT_TRUE(modules.startsWith("211232")) << modules.toStdString(); // Start C
    EXPECT_TRUE(modules.endsWith("2331112")) << modules.toStdString();  // Stop
    const QString digits = VoucherCodeOf(key, voucher).Digits();
    EXPECT_TRUE(document.Lines().join('\n').contains(VoucherCodeOf(key, voucher).Grouped()));
    EXPECT_EQ(digits.size(), 20);
}

} // namespace
