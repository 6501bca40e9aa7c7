#include "app/CashierOperations.h"

#include "TempAppDir.h"
#include "common/Clock.h"
#include "dataset/Journal.h"
#include "dataset/ProductCatalogue.h"
#include "print/TPrintInterrupted.h"

#include <gtest/gtest.h>

namespace {

constexpr qint32 Pastel = 101010100; // counter 41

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
        TempAppDir dir;
        dir.copyData("e2e/Produtos.xml", "Produtos.xml");
        dir.write("Caixa01.ini", "[Config]\r\nPrnTipo=1\r\nPrnPorta=FILE\r\n");
        ProductCatalogue catalogue;
        catalogue.Open(dir.file("Produtos.xml"));
        CashierOperations operations(catalogue, dir.path(),
                                     [&c](const TPrnDialogoResult&, const PrintWork&) {
                                         return [&c](int, const std::function<void(int)>&) {
                                             return VoucherRun{1, false, c.error};
                                         };
                                     });
        QVector<PrintedVoucher> copies;
        for (qint64 number : {40, 41, 42}) {
            PrintedVoucher voucher;
            voucher.series.product = {true, Pastel, QStringLiteral("Pastel"), 0};
            voucher.number = number;
            copies << voucher;
        }
        EXPECT_THROW(operations.Reprint(copies, {}), AppError) << c.name;
        QList<qint64> recorded;
        for (const JournalEvent& e : Journal::Read(catalogue.JournalFile(ClockNow())))
            if (e.kind == u"Reimpressão")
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
    TempAppDir dir;
    dir.copyData("e2e/Produtos.xml", "Produtos.xml");
    dir.write("Caixa01.ini", "[Config]\r\nPrnTipo=1\r\nPrnPorta=FILE\r\n");
    ProductCatalogue catalogue;
    catalogue.Open(dir.file("Produtos.xml"));
    CashierOperations operations(catalogue, dir.path(),
                                 [](const TPrnDialogoResult&, const PrintWork&) {
                                     return [](int count, const std::function<void(int)>&) {
                                         return VoucherRun{count, false, nullptr};
                                     };
                                 });
    PrintedVoucher unnamed;
    unnamed.series.product = {true, Pastel, QStringLiteral("Pastel"), 0};
    unnamed.number = 40;
    PrintedVoucher named = unnamed;
    named.series.empresa = QStringLiteral("Pastelaria São João");
    named.number = 41;
    operations.Reprint({unnamed, named}, {QStringLiteral("Cantina Nova"), false, {}});
    QStringList companies;
    for (const JournalEvent& e : Journal::Read(catalogue.JournalFile(ClockNow())))
        if (e.kind == u"Reimpressão")
            companies << e.empresa;
    EXPECT_EQ(companies, (QStringList{"Cantina Nova", "Pastelaria São João"}));
    SetFixedClock(QDateTime());
}

} // namespace
