#include "payment/SaleItems.h"

#include "common/AppError.h"
#include "payment/PaymentMoney.h"

#include <gtest/gtest.h>
#include <limits>

namespace {

constexpr qint64 Reais(qint64 reais, qint64 cents = 0)
{
    return reais * PaymentMoney::PerReal + cents * PaymentMoney::PerCent;
}

class SaleItemsTest : public ::testing::Test
{
protected:
    // Two pastéis and a caldo: the counter's usual order.
    void SetUp() override
    {
        sale.Add(1, QStringLiteral("Pastel"), Reais(6), 2);
        sale.Add(2, QStringLiteral("Caldo de Cana"), Reais(5), 1);
    }
    SaleItems sale;
};

TEST_F(SaleItemsTest, LinesSubtotalsAndTotal)
{
    ASSERT_EQ(sale.Items().size(), 2);
    EXPECT_EQ(sale.Items()[0].Subtotal(), Reais(12));
    EXPECT_EQ(sale.Items()[1].Subtotal(), Reais(5));
    EXPECT_EQ(sale.Total(), Reais(17));

    // The same product at the same price adds up on its line.
    EXPECT_EQ(sale.Add(1, QStringLiteral("Pastel"), Reais(6), 3), 0);
    ASSERT_EQ(sale.Items().size(), 2);
    EXPECT_EQ(sale.Items()[0].quantity, 5);
    EXPECT_EQ(sale.Total(), Reais(35));

    // A price changed since the first units makes a line of its own, each at what it cost.
    EXPECT_EQ(sale.Add(1, QStringLiteral("Pastel"), Reais(7), 1), 2);
    EXPECT_EQ(sale.Total(), Reais(42));

    // Free products and prices below the cent count as they are.
    sale.Add(3, QStringLiteral("Guardanapo"), 0, 10);
    sale.Add(4, QStringLiteral("Bala"), 1234, 3);
    EXPECT_EQ(sale.Total(), Reais(42) + 3702);

    sale.Remove(0);
    EXPECT_EQ(sale.Total(), Reais(7) + Reais(5) + 3702);
    EXPECT_EQ(sale.Items()[0].produto, QStringLiteral("Caldo de Cana"));
    sale.Clear();
    EXPECT_TRUE(sale.IsEmpty());
    EXPECT_EQ(sale.Total(), 0);
}

// A refused addition leaves the sale as it was.
TEST_F(SaleItemsTest, RefusalsLeaveTheSale)
{
    const auto unchanged = [this] {
        EXPECT_EQ(sale.Items().size(), 2);
        EXPECT_EQ(sale.Items()[0].quantity, 2);
        EXPECT_EQ(sale.Total(), Reais(17));
    };
    struct Case
    {
        const char* name;
        qint32 id;
        qint64 price;
        qint32 quantity;
        const char* says;
    };
    const qint32 most = std::numeric_limits<qint32>::max();
    const Case cases[] = {
        {"no units", 1, Reais(6), 0, "ao menos 1"},
        {"negative units", 1, Reais(6), -2, "ao menos 1"},
        {"a negative price", 9, -Reais(1), 1, "preço negativo"},
        {"a line beyond 32 bits", 1, Reais(6), most - 1, "numa linha"},
        {"a total beyond the largest", 9, PaymentMoney::Largest / 2, 2, "maior total"},
        {"a product beyond 64 bits", 9, std::numeric_limits<qint64>::max() / 2, 4, "maior total"},
    };
    for (const Case& c : cases) {
        EXPECT_THROW(
            {
                try {
                    sale.Add(c.id, QStringLiteral("X"), c.price, c.quantity);
                } catch (const AppError& error) {
                    EXPECT_TRUE(error.message().contains(QString::fromUtf8(c.says)))
                        << c.name << ": " << error.message().toStdString();
                    throw;
                }
            },
            AppError)
            << c.name;
        unchanged();
    }
    EXPECT_THROW(sale.Remove(2), AppError);
    EXPECT_THROW(sale.Remove(-1), AppError);
    unchanged();
    // Right up to the largest total is still a sale.
    sale.Add(9, QStringLiteral("X"), PaymentMoney::Largest - Reais(17), 1);
    EXPECT_EQ(sale.Total(), PaymentMoney::Largest);
}

} // namespace
