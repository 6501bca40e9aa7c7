#include "app/CashierOperations.h"

#include "TempAppDir.h"
#include "common/Clock.h"
#include "dataset/ProductCatalogue.h"
#include "journal/Journal.h"
#include "print/PrnConfig.h"
#include "print/TPrintInterrupted.h"

#include <gtest/gtest.h>

namespace {

constexpr qint32 Pastel = 101010100; // counter 41

// A station printing to FILE.TXT, whose prints all end as run says, and the second copies its
// journal holds.
struct Station
{
    explicit Station(std::function<VoucherRun(int count)> ending)
        : run(std::move(ending)),
          operations(catalogue, dir.path(), [this](const TPrnDialogoResult&, const PrintWork&) {
              return [this](int count, const std::function<void(int)>&) { return run(count); };
          })
    {
        dir.copyData("e2e/Produtos.xml", "Produtos.xml");
        dir.write("Caixa01.ini", "[Config]\r\nPrnTipo=1\r\nPrnPorta=FILE\r\n");
        catalogue.Open(dir.file("Produtos.xml"));
    }
    QVector<JournalEvent> Reprints() const
    {
        QVector<JournalEvent> reprints;
        for (const JournalEvent& e : Journal::Read(catalogue.JournalFile(ClockNow())))
            if (e.kind == JournalKind::Reimpressao)
                reprints << e;
        return reprints;
    }

    std::function<VoucherRun(int)> run;
    TempAppDir dir;
    ProductCatalogue catalogue;
    CashierOperations operations;
};

PrintedVoucher Voucher(qint64 number, const QString& empresa = QString())
{
    PrintedVoucher voucher;
    voucher.series.product = {true, Pastel, QStringLiteral("Pastel"), 0};
    voucher.series.empresa = empresa;
    voucher.number = number;
    return voucher;
}

// Second copies of three vouchers through a printer that stops after the first: each copy
// on paper is in the journal, the one under way too when the print was cut off midway.
TEST(CashierOperationsTest, EveryCopyOnPaperIsRecordedWhenALaterOneFails)
{
    SetFixedClock(QDateTime(QDate(2026, 12, 15), QTime(10, 20, 30)));
    const struct
    {
        const char* name;
        std::exception_ptr error;
        int recorded;
    } cases[] = {
        {"cut off midway", std::make_exception_ptr(TPrintInterrupted("Conexão perdida")), 2},
        {"refused before it began", std::make_exception_ptr(AppError("Impressora sem papel")), 1},
    };
    for (const auto& c : cases) {
        Station station([&c](int) { return VoucherRun{1, false, c.error}; });
        EXPECT_THROW(station.operations.Reprint({Voucher(40), Voucher(41), Voucher(42)}, {},
                                                LoadPrnConfig()),
                     AppError)
            << c.name;
        QList<qint64> recorded;
        for (const JournalEvent& e : station.Reprints())
            recorded << e.first;
        EXPECT_EQ(recorded, (QList<qint64>{40, 41}).mid(0, c.recorded)) << c.name;
    }
    SetFixedClock(QDateTime());
}

// A second copy is recorded with the company it printed: its own, or the one typed now for a
// voucher whose line named none.
TEST(CashierOperationsTest, ASecondCopyIsRecordedWithTheCompanyItPrinted)
{
    SetFixedClock(QDateTime(QDate(2026, 12, 15), QTime(10, 20, 30)));
    Station station([](int count) { return VoucherRun{count, false, nullptr}; });
    station.operations.Reprint({Voucher(40), Voucher(41, QStringLiteral("Pastelaria São João"))},
                               {QStringLiteral("Cantina Nova"), false, {}}, LoadPrnConfig());
    QStringList companies;
    for (const JournalEvent& e : station.Reprints())
        companies << e.empresa;
    EXPECT_EQ(companies, (QStringList{"Cantina Nova", "Pastelaria São João"}));
    SetFixedClock(QDateTime());
}

} // namespace
