#include "app/SaleItemsModel.h"

#include "common/AppError.h"
#include "payment/PaymentMoney.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

constexpr qint64 Reais(qint64 reais, qint64 cents = 0)
{
    return reais * PaymentMoney::PerReal + cents * PaymentMoney::PerCent;
}

class SaleItemsModelTest : public ::testing::Test
{
protected:
    QStringList Row(int row) const
    {
        QStringList cells;
        for (int column = 0; column < model.columnCount(); ++column)
            cells << model.data(model.index(row, column)).toString();
        return cells;
    }

    SaleItemsModel model;
    QAbstractItemModelTester tester{&model, QAbstractItemModelTester::FailureReportingMode::Fatal};
    QSignalSpy inserted{&model, &QAbstractItemModel::rowsInserted};
    QSignalSpy changed{&model, &QAbstractItemModel::dataChanged};
    QSignalSpy removed{&model, &QAbstractItemModel::rowsRemoved};
    QSignalSpy reset{&model, &QAbstractItemModel::modelReset};
    QSignalSpy total{&model, &SaleItemsModel::totalChanged};
};

TEST_F(SaleItemsModelTest, ColumnsAndLinesOfTheSale)
{
    QStringList headers;
    for (int column = 0; column < model.columnCount(); ++column)
        headers << model.headerData(column, Qt::Horizontal).toString();
    EXPECT_EQ(headers, (QStringList{"Produto", "Qtd.", "Preço", "Subtotal"}));

    EXPECT_EQ(model.Add(1, QStringLiteral("Pastel"), Reais(6), 2), 0);
    EXPECT_EQ(model.Add(2, QStringLiteral("Caldo de Cana"), Reais(5), 1), 1);
    EXPECT_EQ(inserted.count(), 2);
    EXPECT_EQ(Row(0), (QStringList{"Pastel", "2", "R$ 6,00", "R$ 12,00"}));
    EXPECT_EQ(Row(1), (QStringList{"Caldo de Cana", "1", "R$ 5,00", "R$ 5,00"}));
    EXPECT_EQ(model.data(model.index(0, SaleItemsModel::Produto), Qt::TextAlignmentRole),
              QVariant(Qt::AlignLeft | Qt::AlignVCenter));
    EXPECT_EQ(model.data(model.index(0, SaleItemsModel::Subtotal), Qt::TextAlignmentRole),
              QVariant(Qt::AlignRight | Qt::AlignVCenter));
    EXPECT_EQ(model.headerData(1, Qt::Vertical).toInt(), 2);

    // The same product adds up on its line, which the views hear of as a change.
    EXPECT_EQ(model.Add(1, QStringLiteral("Pastel"), Reais(6), 3), 0);
    EXPECT_EQ(inserted.count(), 2);
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed[0][0].toModelIndex(), model.index(0, 0));
    EXPECT_EQ(changed[0][1].toModelIndex(), model.index(0, SaleItemsModel::ColumnCount - 1));
    EXPECT_EQ(Row(0), (QStringList{"Pastel", "5", "R$ 6,00", "R$ 30,00"}));
    // Thousands and the cent of a price with more places, as the vouchers print them.
    model.Add(3, QStringLiteral("Bala"), 1235, 1000);
    EXPECT_EQ(Row(2), (QStringList{"Bala", "1000", "R$ 0,12", "R$ 123,50"}));
    EXPECT_EQ(total.last()[0].toLongLong(), Reais(35) + Reais(123, 50));

    model.Remove(0);
    EXPECT_EQ(removed.count(), 1);
    EXPECT_EQ(Row(0)[0], "Caldo de Cana");
    EXPECT_EQ(total.last()[0].toLongLong(), Reais(5) + Reais(123, 50));
    model.Clear();
    EXPECT_EQ(reset.count(), 1);
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_EQ(total.last()[0].toLongLong(), 0);
    EXPECT_EQ(total.count(), 6);
}

// A refused change reaches no view and leaves the sale as it was.
TEST_F(SaleItemsModelTest, RefusalsLeaveTheListAsItWas)
{
    model.Add(1, QStringLiteral("Pastel"), Reais(6), 2);
    inserted.clear();
    total.clear();
    EXPECT_THROW(model.Add(2, QStringLiteral("Caldo"), Reais(5), 0), AppError);
    EXPECT_THROW(model.Add(1, QStringLiteral("Pastel"), Reais(6), 2147483647), AppError);
    EXPECT_THROW(model.Add(3, QStringLiteral("Barraca"), PaymentMoney::Largest, 1), AppError);
    EXPECT_THROW(model.Remove(1), AppError);
    EXPECT_THROW(model.Remove(-1), AppError);
    EXPECT_EQ(inserted.count() + changed.count() + removed.count() + total.count(), 0);
    EXPECT_EQ(model.rowCount(), 1);
    EXPECT_EQ(Row(0), (QStringList{"Pastel", "2", "R$ 6,00", "R$ 12,00"}));
    EXPECT_EQ(model.Sale().Total(), Reais(12));
}

} // namespace
