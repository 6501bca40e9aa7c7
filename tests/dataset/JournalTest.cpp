#include "journal/Journal.h"

#include "TempAppDir.h"
#include "Unprivileged.h"
#include "common/AppError.h"
#include "common/Clock.h"
#include "dataset/ProductCatalogue.h"
#include "journal/JournalFollower.h"
#include "journal/JournalWriter.h"
#include "journal/RealJournalDisk.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

JournalEvent Sample(const QString& produto, const QString& detail)
{
    JournalEvent e;
    e.when = QDateTime(QDate(2026, 12, 16), QTime(8, 2, 5));
    e.station = QStringLiteral("CAIXA01");
    e.kind = JournalKind::Impresso;
    e.product.hasId = true;
    e.product.id = 101010100;
    e.product.produto = produto;
    e.product.precoCurrency = 12345000;
    e.first = 42;
    e.last = 44;
    e.count = 3;
    e.detail = detail;
    e.empresa = QStringLiteral("Pastelaria");
    return e;
}

void ExpectSame(const JournalEvent& a, const JournalEvent& b)
{
    EXPECT_EQ(a.when, b.when);
    EXPECT_EQ(a.station, b.station);
    EXPECT_EQ(a.kind, b.kind);
    EXPECT_EQ(a.product.id, b.product.id);
    EXPECT_EQ(a.product.produto, b.product.produto);
    EXPECT_EQ(a.product.precoCurrency, b.product.precoCurrency);
    EXPECT_EQ(a.first, b.first);
    EXPECT_EQ(a.last, b.last);
    EXPECT_EQ(a.count, b.count);
    EXPECT_EQ(a.detail, b.detail);
    EXPECT_EQ(a.empresa, b.empresa);
}

TEST(Journal, ASpreadsheetReadsItAndEveryTextComesBackAsItWas)
{
    TempAppDir dir;
    const QString path = Journal::FileFor(dir.path(), QDate(2026, 12, 1));
    EXPECT_TRUE(path.endsWith("/Movimento-2026-12.csv"));
    // Bare in a CSV line, the semicolon would split the field and the quotes would end it early.
    const QVector<JournalEvent> events = {
        Sample("Pão de queijo", ""),
        Sample("Caldo; \"gelado\"", "Erro ao abrir COM1: recusada"),
    };
    // Two calls, not one with both events, because the second has to find the header already
    // there.
    Journal::Append(path, {events[0]});
    Journal::Append(path, {events[1]});
    const QByteArray bytes = dir.read("Movimento-2026-12.csv");
    EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF" + Journal::Header())) << "one header, BOM first";
    EXPECT_EQ(bytes.count("Data;Hora"), 1);
    // The total comes from the line's own numbers: 3 times 1234,50 is 3703,50.
    EXPECT_TRUE(bytes.contains(";1234,50;42;44;3;3703,50;;Pastelaria;;1;")) << bytes.toStdString();
    const QVector<JournalEvent> read = Journal::Read(path);
    ASSERT_EQ(read.size(), 2);
    for (int i = 0; i < 2; ++i) {
        ExpectSame(read[i], events[i]);
        EXPECT_EQ(read[i].standing, JournalEvent::Standing::Good);
    }
}

TEST(Journal, AMonthBegunBeforeTheChecksReadsOnAndGoesOnChecked)
{
    TempAppDir dir;
    const QString path = Journal::FileFor(dir.path(), QDate(2026, 12, 1));
    // Lines as the program wrote them before the company and the checks were kept, one with
    // a line end inside its detail.
    dir.write("Movimento-2026-12.csv",
              "\xEF\xBB\xBF"
              "Data;Hora;Esta\xC3\xA7\xC3\xA3o;Evento;Id;Produto;Pre\xC3\xA7o;"
              "Primeiro;\xC3\x9Altimo;Quantidade;Detalhe\r\n"
              "16/12/2026;08:02:05;CAIXA01;Impresso;101010100;Pastel;1234,50;42;44;3;\"\"\r\n"
              "16/12/2026;08:03:05;CAIXA01;Falha;101010100;Pastel;1234,50;45;45;1;\"Erro ao "
              "abrir\nCOM1\"\r\n"
              "16/12/2026;08:04:05;CAIXA01;Impresso;101010100;Pastel;1234,50;46;46;1;\"\";"
              "\"Pastelaria\"\r\n");
    // The header has eleven titles, and the third event has a twelfth value, the company. The
    // append has to go on after such lines and leave them readable.
    Journal::Append(path, {Sample("Coxinha", "")});
    const QVector<JournalEvent> read = Journal::Read(path);
    ASSERT_EQ(read.size(), 4);
    for (const JournalEvent& e : read)
        EXPECT_EQ(e.standing, JournalEvent::Standing::Good) << e.Where().toStdString();
    EXPECT_EQ(read[0].empresa, "");
    EXPECT_EQ(read[1].detail, "Erro ao abrir\nCOM1");
    EXPECT_EQ(read[2].empresa, "Pastelaria");
    EXPECT_EQ(read[3].sequence, 1);
    EXPECT_EQ(read[3].Where(), "linha 6 de Movimento-2026-12.csv");
}

TEST(Journal, ALineTornByAPowerCutIsNamedAndTheNextStandsAlone)
{
    TempAppDir dir;
    const QString path = dir.file("Movimento-2026-12.csv");
    Journal::Append(path, {Sample("Pastel", "")});
    JournalChain chain;
    const QByteArray whole = Journal::Line(Sample("Pastel", "primeira"), chain);
    const auto good = [](const QVector<JournalEvent>& events) {
        return std::count_if(events.cbegin(), events.cend(), [](const JournalEvent& e) {
            return e.standing == JournalEvent::Standing::Good;
        });
    };
    for (const qsizetype cut : {qsizetype(5), whole.size() - 3}) {
        SCOPED_TRACE(cut);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::Append));
        file.write(whole.left(cut));
        file.close();
        const QVector<JournalEvent> before = Journal::Read(path);
        Journal::Append(path, {Sample("Coxinha", "depois")});
        const QVector<JournalEvent> read = Journal::Read(path);
        EXPECT_EQ(good(read), good(before) + 1);
        EXPECT_EQ(read.last().product.produto, "Coxinha");
        EXPECT_EQ(read.last().standing, JournalEvent::Standing::Good);
        ASSERT_EQ(read.size(), before.size() + 1) << "the torn line is named once";
        EXPECT_EQ(read[read.size() - 2].standing, JournalEvent::Standing::Interrupted);
        EXPECT_EQ(before.last().standing, JournalEvent::Standing::Interrupted)
            << "named also before the next line closes it off";
    }
}

// A follower told of its own process's append takes it without reading it back, but only
// while nobody else has changed the file since: another station's line, an editor's save of
// the same size, an edit in place, a cut tail.
TEST(Journal, AFollowerTakesItsOwnAppendOnlyWhileTheFileStandsAsItLeftIt)
{
    enum class After
    {
        Nothing,
        AnotherStation,
        EditorSave,
        EditInPlace,
        TailCut
    };
    const struct
    {
        After after;
        const char* what;
        bool restarted;
        QVector<JournalEvent::Standing> news; // of the lines after the first
    } cases[] = {
        {After::Nothing, "nothing", false, {JournalEvent::Standing::Good}},
        {After::AnotherStation,
         "another station's line",
         false,
         {JournalEvent::Standing::Good, JournalEvent::Standing::Good}},
        {After::EditorSave, "an editor's save", true, {JournalEvent::Standing::Altered}},
        {After::EditInPlace, "an edit in place", false, {JournalEvent::Standing::Altered}},
        {After::TailCut, "the last line cut", false, {}},
    };
    const QDateTime now(QDate(2026, 12, 16), QTime(9, 0));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempAppDir dir;
        const QString path = Journal::FileFor(dir.path(), now.date());
        JournalDisk& disk = RealJournalDisk::Instance();
        JournalWriter writer(disk, dir.path());
        JournalFollower follower(disk, {{}, 1}, dir.path());
        writer.Append({Sample("Pastel", "")});
        ASSERT_EQ(follower.Update(now).events.size(), 1);
        writer.SetAppendHandler(
            [&](const QString& file, qint64 offset, const QByteArray& bytes,
                const JournalDisk::Info& after) { follower.Told(file, offset, bytes, after); });
        const qint64 before = QFileInfo(path).size();
        writer.Append({Sample("Coxinha", "")});
        QByteArray bytes = dir.read("Movimento-2026-12.csv");
        const qsizetype at = bytes.lastIndexOf("Coxinha");
        switch (c.after) {
        case After::Nothing:
            break;
        case After::AnotherStation: {
            JournalWriter other(disk, dir.path());
            other.Append({Sample("Caldo", "")});
            break;
        }
        case After::EditorSave: {
            bytes[at + 6] = 'o'; // "Coxinho", the same size
            dir.write("novo.csv", bytes);
            ASSERT_EQ(::rename(QFile::encodeName(dir.file("novo.csv")).constData(),
                               QFile::encodeName(path).constData()),
                      0);
            break;
        }
        case After::EditInPlace: {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::ReadWrite));
            ASSERT_TRUE(file.seek(at + 6));
            file.write("o");
            file.close();
            // A hand comes later than the write it changes: a second later, say.
            struct stat st
            {};
            ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
            struct timespec times[2] = {st.st_atim, st.st_mtim};
            times[1].tv_sec += 1;
            ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
            break;
        }
        case After::TailCut:
            ASSERT_EQ(::truncate(QFile::encodeName(path).constData(), before), 0);
            break;
        }
        const JournalFollower::News news = follower.Update(now);
        EXPECT_EQ(news.restarted, c.restarted);
        QVector<JournalEvent> expected = Journal::Read(path);
        if (!news.restarted)
            expected.removeFirst();
        ASSERT_EQ(news.events.size(), expected.size());
        for (qsizetype i = 0; i < expected.size(); ++i) {
            ExpectSame(news.events[i], expected[i]);
            EXPECT_EQ(news.events[i].sequence, expected[i].sequence);
            EXPECT_EQ(news.events[i].line, expected[i].line);
            EXPECT_EQ(news.events[i].standing, expected[i].standing);
        }
        QVector<JournalEvent::Standing> standings;
        for (qsizetype i = news.restarted ? 1 : 0; i < news.events.size(); ++i)
            standings << news.events[i].standing;
        EXPECT_EQ(standings, c.news);
    }
}

TEST(Journal, AnotherUsersLinkIsNotWrittenThrough)
{
    TempAppDir shared;
    TempAppDir elsewhere;
    elsewhere.write("bashrc", "mine");
    const QString path = shared.file("Movimento-2026-12.csv");
    const std::string planted = PlantForeignLink(path, elsewhere.file("bashrc"));
    if (planted.rfind("skip: ", 0) == 0)
        GTEST_SKIP() << planted;
    ASSERT_EQ(planted, "");
    EXPECT_THROW(Journal::Append(path, {Sample("Pastel", "")}), AppError);
    EXPECT_EQ(elsewhere.read("bashrc"), "mine");
}

TEST(Journal, AReservationWhoseRecordCannotBeKeptIsNotMade)
{
    TempAppDir dir;
    dir.copyData("e2e/Produtos.xml", "Produtos.xml");
    SetFixedClock(QDateTime(QDate(2026, 12, 16), QTime(18, 40)));
    ProductCatalogue catalogue;
    catalogue.Open(dir.file("Produtos.xml"));
    const QByteArray before = dir.read("Produtos.xml");
    const QString journal = catalogue.JournalFile(ClockNow());
    ASSERT_TRUE(QDir().mkdir(journal)); // a folder in its place: no line can be appended
    try {
        catalogue.Reserve({0, true, 101010100}, 2);
        FAIL() << "numbers were taken without their record";
    } catch (const AppError& error) {
        EXPECT_TRUE(error.message().contains(journal)) << error.message().toStdString();
    }
    EXPECT_EQ(dir.read("Produtos.xml"), before);
    EXPECT_EQ(catalogue.DataSet().Record(0).contador, 41);

    QDir().rmdir(journal);
    const auto numbers = catalogue.Reserve({0, true, 101010100}, 2);
    catalogue.RecordOutcome(numbers.vouchers, 1, QStringLiteral("papel acabou"), false);
    const QVector<JournalEvent> read = Journal::Read(journal);
    ASSERT_EQ(read.size(), 3);
    EXPECT_EQ(read[0].kind, JournalKind::Reserva);
    EXPECT_EQ(read[0].first, 42);
    EXPECT_EQ(read[0].last, 43);
    EXPECT_EQ(read[1].kind, JournalKind::Impresso);
    EXPECT_EQ(read[1].last, 42);
    EXPECT_EQ(read[2].kind, JournalKind::Falha);
    EXPECT_EQ(read[2].first, 43);
    EXPECT_EQ(read[2].detail, "papel acabou");
    EXPECT_EQ(read[2].product.produto, "Pastel");
    EXPECT_EQ(read[2].product.precoCurrency, 12345000);
}

} // namespace
