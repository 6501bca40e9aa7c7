#include "TempAppDir.h"
#include "common/Clock.h"
#include "dataset/CatalogueLock.h"
#include "dataset/ProductCatalogue.h"
#include "dataset/VoucherCode.h"
#include "dataset/VoucherHandIn.h"
#include "dataset/VoucherKey.h"
#include "journal/Journal.h"

#include <QHash>
#include <QProcess>
#include <gtest/gtest.h>
#include <memory>

namespace {

constexpr qint32 PastelId = 101010100;

// Two counters take the same 1,000 vouchers at once, one from the first and one from the
// last: whatever the order the lock gives them, each voucher is accepted exactly once.
TEST(HandInStations, TwoCountersAcceptEachVoucherOnce)
{
    TempAppDir dir;
    dir.copyData("e2e/Produtos.xml", "Produtos.xml");
    const QString file = dir.file("Produtos.xml");
    ProductCatalogue catalogue;
    catalogue.Open(file);
    const QByteArray key = catalogue.CodeKey();
    QByteArray codes;
    for (int issue = 0; issue < 2; ++issue) {
        const auto numbers = catalogue.Reserve({0, true, PastelId}, 500);
        catalogue.RecordOutcome(numbers.vouchers, 500, QString(), false);
        for (int position = 1; position <= 500; ++position)
            codes += VoucherCode::Make(key, numbers.vouchers.issue, position, PastelId,
                                       numbers.vouchers.first + position - 1)
                         .Digits()
                         .toLatin1() +
                     '\n';
    }
    dir.write("codes.txt", codes);

    std::vector<std::unique_ptr<QProcess>> counters;
    for (const QString& order : {QStringLiteral("forward"), QStringLiteral("backward")}) {
        auto process = std::make_unique<QProcess>();
        process->start(QStringLiteral(CATALOGUE_STATION),
                       {file, QStringLiteral("handin"), QStringLiteral("BALCAO-") + order,
                        dir.file("codes.txt"), order});
        ASSERT_TRUE(process->waitForStarted(10000));
        counters.push_back(std::move(process));
    }
    dir.write("Produtos.xml.go", "");
    QHash<QByteArray, int> accepted;
    QHash<QByteArray, int> refused;
    for (auto& counter : counters) {
        ASSERT_TRUE(counter->waitForFinished(300000));
        ASSERT_EQ(counter->exitCode(), 0) << counter->readAllStandardError().toStdString();
        for (const QByteArray& line : counter->readAllStandardOutput().split('\n')) {
            const QList<QByteArray> parts = line.split(' ');
            if (parts.size() != 2)
                continue;
            const auto verdict = HandInAnswer::Verdict(parts[0].toInt());
            if (verdict == HandInAnswer::Verdict::Valid)
                ++accepted[parts[1]];
            else if (verdict == HandInAnswer::Verdict::AlreadyReceived)
                ++refused[parts[1]];
            else
                ADD_FAILURE() << "verdict " << parts[0].toStdString() << " for "
                              << parts[1].toStdString();
        }
    }
    EXPECT_EQ(accepted.size(), 1000);
    EXPECT_EQ(refused.size(), 1000);
    for (auto a = accepted.cbegin(); a != accepted.cend(); ++a)
        ASSERT_EQ(a.value(), 1) << a.key().toStdString() << " accepted twice";

    QHash<QString, int> lines;
    for (const JournalEvent& e : Journal::Read(catalogue.JournalFile(ClockNow())))
        if (e.kind == JournalKind::Baixa) {
            EXPECT_EQ(e.standing, JournalEvent::Standing::Good) << e.why.toStdString();
            ++lines[e.detail];
        }
    EXPECT_EQ(lines.size(), 1000);
    for (auto l = lines.cbegin(); l != lines.cend(); ++l)
        ASSERT_EQ(l.value(), 1) << l.key().toStdString();
}

} // namespace
