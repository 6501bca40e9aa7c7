#include "OperationHelpers.h"

#include "app/CashierDocuments.h"
#include "print/TMemoPrint.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TPrnDialogoResult Com1()
{
    TPrnDialogoResult com1;
    com1.PrinterType = tiDireta;
    com1.Port = QStringLiteral("COM1");
    return com1;
}

QStringList VoucherNumbers(const QList<QByteArray>& streams)
{
    QStringList numbers;
    for (const QByteArray& stream : streams)
        if (const qsizetype at = stream.indexOf("VALE N"); at >= 0)
            numbers << QString::fromLatin1(stream.mid(at + 9, 5));
    return numbers;
}

QStringList PeriodReportLines(const CashierPeriod& period)
{
    TMemoPrint document;
    BuildPeriodReport(document, period, QStringLiteral("Lanchonete"));
    QStringList lines;
    for (QString line : document.Lines()) {
        while (line.endsWith(u' '))
            line.chop(1);
        lines << line;
    }
    return lines;
}

std::string CalcSums::operator()(const char* column) const
{
    const QList<QByteArray> totals = saved.last().trimmed().split(';');
    return QString::fromUtf8(totals.value(header.indexOf(column))).toStdString();
}

void SumInCalc(QByteArray journal, const QStringList& columns, CalcSums& sums)
{
    // Past its byte order mark, the first line names the columns.
    sums.header = journal.mid(3, journal.indexOf('\r') - 3).split(';');
    const qsizetype rows = journal.count('\n');
    QStringList formulas(sums.header.size());
    for (const QString& name : columns) {
        const qsizetype column = sums.header.indexOf(name.toUtf8());
        ASSERT_GE(column, 0) << name.toStdString();
        ASSERT_LT(column, 26);
        const QChar letter(u'A' + int(column));
        formulas[column] =
            QStringLiteral("=SUM(") + letter + u'2' + u':' + letter + QString::number(rows) + u')';
    }
    journal += formulas.join(u';').toUtf8() + "\r\n";
    QTemporaryDir work;
    QFile in(work.filePath(QStringLiteral("Movimento.csv")));
    ASSERT_TRUE(in.open(QIODevice::WriteOnly));
    in.write(journal);
    in.close();
    QProcess calc;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("pt_BR.UTF-8"));
    calc.setProcessEnvironment(env);
    calc.setProcessChannelMode(QProcess::MergedChannels);
    calc.start(QStringLiteral("soffice"),
               {QStringLiteral("--headless"),
                QStringLiteral("-env:UserInstallation=file://") + work.filePath("profile"),
                QStringLiteral("--infilter=CSV:59,34,76,1,,1046,false,true,false,false,false,-1,"
                               "true"),
                QStringLiteral("--convert-to"),
                QStringLiteral("csv:Text - txt - csv (StarCalc):59,34,76,1,,1046,false,true,true"),
                QStringLiteral("--outdir"), work.filePath(QStringLiteral("out")), in.fileName()});
    ASSERT_TRUE(calc.waitForFinished(180000)) << "Calc did not finish";
    QFile out(work.filePath(QStringLiteral("out/Movimento.csv")));
    ASSERT_TRUE(out.open(QIODevice::ReadOnly)) << calc.readAll().toStdString();
    sums.saved = out.readAll().trimmed().split('\n');
}
