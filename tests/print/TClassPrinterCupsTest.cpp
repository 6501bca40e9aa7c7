/*
 * Prints through TClassPrinter to a queue on a private CUPS scheduler whose device is a loopback
 * socket, so the test can collect the finished jobs. Each received PDF goes through pdftotext, and
 * the words and their heights show whether text, cut and font size came out as asked. The second
 * test runs the same driver with no queue defined. Both tests skip when the scheduler reports a
 * failure.
 */
#include "LoopbackSink.h"
#include "PrivateCupsd.h"
#include "TempAppDir.h"
#include "common/AppError.h"
#include "print/TClassPrinter.h"
#include "settings/Settings.h"
#include "settings/SettingsKeys.h"

#include <QPrinter>
#include <QPrinterInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryFile>
#include <cups/cups.h>
#include <gtest/gtest.h>

namespace {

struct Word
{
    QString text;
    double height;
};

// The words of a PDF with the height of each, as pdftotext finds them.
QList<Word> PdfWords(const QByteArray& pdf)
{
    QTemporaryFile file;
    if (!file.open() || file.write(pdf) != pdf.size())
        return {};
    // pdftotext opens the file by name in another process, so Qt's buffer has to reach the file
    // first. The file is removed when this function returns.
    file.flush();
    QProcess process;
    process.start(QStringLiteral("pdftotext"), {"-bbox", file.fileName(), "-"});
    if (!process.waitForFinished(30000))
        return {};
    // Captures are yMin, yMax and the text, in that order, so a word from 10.0 to 18.0 gets height
    // 8.
    static const QRegularExpression word(QString::fromUtf8(
        R"re(<word xMin="[^"]*" yMin="([^"]*)" xMax="[^"]*" yMax="([^"]*)">([^<]*)</word>)re"));
    QList<Word> words;
    const QString html = QString::fromUtf8(process.readAllStandardOutput());
    for (const QRegularExpressionMatch& m : word.globalMatch(html))
        words.append({m.captured(3), m.captured(2).toDouble() - m.captured(1).toDouble()});
    return words;
}

QStringList Texts(const QList<Word>& words)
{
    QStringList texts;
    for (const Word& w : words)
        texts.append(w.text);
    return texts;
}

TEST(CupsPrintJobTest, CutCommandSplitsThePrintIntoTwoJobsThatReachThePrinter)
{
    PrivateCupsd cupsd;
    if (!cupsd.failure().isEmpty())
        GTEST_SKIP() << "no private CUPS scheduler: " << cupsd.failure().toStdString();
    LoopbackSink sink;
    const QString uri = QStringLiteral("socket://127.0.0.1:%1").arg(sink.port());
    ASSERT_EQ(cupsd.lpadmin({"-p", "Recibos", "-E", "-v", uri}), "");
    ASSERT_EQ(cupsd.lpadmin({"-d", "Recibos"}), "");
    ASSERT_EQ(QPrinterInfo::defaultPrinterName(), "Recibos");

    TempAppDir dir;
    // The PDF shows no words for the blank lines that PularLinhas asks for, so the word lists
    // below hold just the printed text.
    dir.write(QStringLiteral("Caixa01.ini"),
              "[Config]\r\nVisualizar=N\xe3o\r\nNomeFonte=DejaVu Sans Mono\r\nPularLinhas=2\r\n");
    TClassPrinter printer;
    printer.SetTitle(QStringLiteral("Vale 00042"));
    printer.Open();
    ASSERT_NE(printer.Printer(), nullptr);
    printer.SetPrinterIndex(0);
    printer.SetCopies(1);
    EXPECT_EQ(printer.Printer()->printerName(), "Recibos");
    printer.PrintLn(QStringLiteral("PRIMEIRO"));
    printer.PrintLn(QStringLiteral("TAMANHOFONTE14"));
    printer.PrintLn(QStringLiteral("GRANDE"));
    printer.PrintLn(QStringLiteral("CORTARPAPEL"));
    printer.PrintLn(QStringLiteral("SEGUNDO"));
    printer.Close();
    EXPECT_EQ(printer.Printer(), nullptr);

    // The scheduler delivers each job on a connection of its own after Close has returned, hence
    // the wait of up to a minute.
    const QList<QByteArray> streams = sink.waitForStreams(2, 60000);
    ASSERT_EQ(streams.size(), 2);
    for (const QByteArray& stream : streams)
        EXPECT_TRUE(stream.startsWith("%PDF")) << stream.left(20).toStdString();
    const QList<Word> first = PdfWords(streams.at(0));
    const QList<Word> second = PdfWords(streams.at(1));
    // This has to be an ASSERT, since the height checks index both words.
    ASSERT_EQ(Texts(first), (QStringList{"PRIMEIRO", "GRANDE"}));
    EXPECT_EQ(Texts(second), QStringList{"SEGUNDO"});
    // The size command makes the next line 14 points high instead of 8.
    EXPECT_GT(first.at(1).height / first.at(0).height, 1.5);
    // The size set before the cut carries over into the second job: 14 to 14 points gives a ratio
    // of 1, while 14 to 8 above gives 1.75.
    EXPECT_NEAR(second.at(0).height / first.at(1).height, 1.0, 0.05);

    cups_job_t* jobs = nullptr;
    // Jobs already completed are asked for too, as both may have finished by now.
    const int count = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, "Recibos", 0, CUPS_WHICHJOBS_ALL);
    ASSERT_EQ(count, 2);
    for (int i = 0; i < count; ++i)
        EXPECT_STREQ(jobs[i].title, "Vale 00042");
    cupsFreeJobs(count, jobs);
}

TEST(CupsPrintJobTest, NoPrinterAtAllFailsTheFirstLine)
{
    PrivateCupsd cupsd;
    if (!cupsd.failure().isEmpty())
        GTEST_SKIP() << "no private CUPS scheduler: " << cupsd.failure().toStdString();
    TempAppDir dir;
    dir.write(QStringLiteral("Caixa01.ini"), "[Config]\r\nVisualizar=N\xe3o\r\n");
    TClassPrinter printer;
    printer.Open();
    // With no queue the index is refused, and so is the first line, although Open itself raised
    // nothing.
    EXPECT_THROW(printer.SetPrinterIndex(3), AppError);
    EXPECT_THROW(printer.PrintLn(QStringLiteral("sem impressora")), AppError);
}

} // namespace
