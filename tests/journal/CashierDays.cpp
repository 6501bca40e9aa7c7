#include "CashierDays.h"

#include "common/AppInfo.h"
#include "common/Clock.h"
#include "dataset/ProductCatalogue.h"
#include "journal/Journal.h"

#include <QDir>

namespace {

constexpr qint32 Pastel = 101010100;      // R$ 1.234,50, counter 41
constexpr qint32 PaoDeQueijo = 101010200; // R$ 4,50

class Station
{
public:
    explicit Station(ProductCatalogue& catalogue) : m_catalogue(catalogue) {}
    Station& At(int day, const QTime& time, const char* name)
    {
        SetFixedClock(QDateTime(QDate(2027, 1, day), time));
        SetComputerNameOverride(QString::fromLatin1(name));
        return *this;
    }
    void Issue(qint32 id, int count, int printed, const QString& failure = QString(),
               bool cancelled = false)
    {
        const int row = m_catalogue.DataSet().FindId(id);
        ProductCatalogue::Reservation numbers =
            m_catalogue.Reserve(m_catalogue.DataSet().RefAt(row), count);
        numbers.vouchers.empresa = QStringLiteral("Pastelaria Central");
        m_catalogue.RecordOutcome(numbers.vouchers, printed, failure, cancelled);
    }
    void Sell(qint32 id, int count) { Issue(id, count, count); }

private:
    ProductCatalogue& m_catalogue;
};

} // namespace

void WriteCashierDays(const QString& folder)
{
    ProductCatalogue catalogue;
    catalogue.Open(QDir(folder).filePath(QStringLiteral("Produtos.xml")));
    Station station(catalogue);
    station.At(2, QTime(8, 2, 5), "caixa01").Sell(Pastel, 3); // 00042 to 00044
    station.At(2, QTime(8, 15, 41), "caixa02").Sell(PaoDeQueijo, 2);
    station.At(2, QTime(9, 30, 0), "caixa01").Issue(PaoDeQueijo, 2, 0, QString(), true);
    station.At(2, QTime(10, 7, 59), "caixa02")
        .Issue(Pastel, 2, 1, QStringLiteral("Erro ao gravar em COM1: dispositivo desconectado"));
    // The two pães de queijo cancelled above are taken back and sold again.
    station.At(2, QTime(11, 0, 12), "caixa01");
    catalogue.AddToCounter(catalogue.DataSet().FindId(PaoDeQueijo), -2);
    station.At(2, QTime(11, 0, 30), "caixa01").Sell(PaoDeQueijo, 2);
    station.At(2, QTime(12, 45, 3), "caixa02");
    PrintedVoucher copy;
    copy.series.product = {true, Pastel, QStringLiteral("Pastel"), 12345000};
    copy.series.station = QStringLiteral("CAIXA01");
    copy.series.empresa = QStringLiteral("Pastelaria Central");
    copy.series.first = 42;
    copy.series.count = 3;
    copy.number = 43;
    catalogue.RecordReprint(copy);
    station.At(2, QTime(18, 40, 5), "caixa01");
    catalogue.CloseDay();

    station.At(13, QTime(7, 59, 58), "caixa02").Sell(Pastel, 4);
    station.At(13, QTime(12, 0, 0), "caixa01").Sell(PaoDeQueijo, 5);
    station.At(13, QTime(23, 59, 59), "caixa01").Sell(Pastel, 1);
    SetComputerNameOverride(QString());
    SetFixedClock(QDateTime());
}

QString CashierDaysJournal(const QString& folder)
{
    return Journal::FileFor(folder, QDate(2027, 1, 1));
}

QDateTime AfterCashierDays()
{
    return QDateTime(QDate(2027, 1, 14), QTime(8, 0));
}
