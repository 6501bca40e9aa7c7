#include "BusyMonth.h"

#include "journal/Journal.h"

#include <QFile>
#include <cstring>
#include <random>

namespace {

constexpr int Lines = BusyMonthLines;
constexpr int Stations = 4;
constexpr int ProductCount = 40;

struct Product
{
    qint32 id = 0;
    QString produto;
    qint64 preco = 0;
    qint64 counter = 0;
};

// One issue whose outcome a station has still to write.
struct Pending
{
    int product = -1;
    qint64 first = 0;
    qint32 count = 0;
};

// A month as four stations write it: each issue's reservation and, a few other stations'
// lines later, its outcome; mostly printed, some cancelled, some stopped part-way with the
// rest given back when nobody took numbers since; now and then a second copy; three counter
// resets in the month, and a close at the end of every day but today.
} // namespace

QByteArray GenerateBusyMonth()
{
    std::mt19937 draw(20261231);
    QVector<Product> products;
    for (int i = 0; i < ProductCount; ++i)
        products.append({100000000 + i * 100,
                         QStringLiteral("Produto nº %1 – pão de queijo").arg(i),
                         qint64(5000 + (i % 12) * 2500), 0});
    QVector<Pending> pending(Stations);
    QByteArray bytes = "\xEF\xBB\xBF" + Journal::Header();
    JournalChain chain;
    int lines = 0;
    const auto write = [&](const JournalEvent& e) {
        bytes += Journal::Line(e, chain);
        ++lines;
    };
    const auto event = [&](const QDateTime& when, int station, JournalKind kind, int p) {
        JournalEvent e;
        e.when = when;
        e.station = QStringLiteral("CAIXA%1").arg(station + 1, 2, 10, QLatin1Char('0'));
        e.kind = kind;
        if (p >= 0) {
            e.product.hasId = true;
            e.product.id = products[p].id;
            e.product.produto = products[p].produto;
            e.product.precoCurrency = products[p].preco;
        }
        return e;
    };
    const auto outcome = [&](const QDateTime& when, int station) {
        Pending& issue = pending[station];
        Product& product = products[issue.product];
        const qint64 last = issue.first + issue.count - 1;
        const unsigned roll = draw() % 100;
        int printed = issue.count;
        if (roll < 3)
            printed = 0;
        else if (roll < 6)
            printed = int(draw() % unsigned(issue.count));
        if (printed > 0) {
            JournalEvent e = event(when, station, JournalKind::Impresso, issue.product);
            e.first = issue.first;
            e.last = issue.first + printed - 1;
            e.count = printed;
            e.detail = QStringLiteral("%1 de %2").arg(printed).arg(issue.count);
            e.empresa = QStringLiteral("Pastelaria São João");
            write(e);
        }
        if (printed < issue.count) {
            const bool cancelled = roll < 3;
            // The voucher that had begun keeps its number.
            const qint64 back = issue.first + printed + 1;
            if (!cancelled && back <= last && product.counter == last) {
                JournalEvent e = event(when, station, JournalKind::Devolvido, issue.product);
                e.first = back;
                e.last = last;
                e.count = qint32(last - back + 1);
                write(e);
                product.counter = back - 1;
            }
            JournalEvent e =
                event(when, station, cancelled ? JournalKind::Cancelado : JournalKind::Falha,
                      issue.product);
            e.first = issue.first + printed;
            e.last = last;
            e.count = qint32(last - e.first + 1);
            e.detail = cancelled ? QString() : QStringLiteral("Erro ao imprimir: conexão perdida");
            write(e);
        }
        issue.product = -1;
    };
    const auto resetAll = [&](const QDateTime& when, int station, JournalKind kind) {
        for (int s = 0; s < Stations; ++s)
            if (pending[s].product >= 0)
                outcome(when, s);
        for (int p = 0; p < ProductCount; ++p) {
            JournalEvent e = event(when, station, kind, p);
            e.last = products[p].counter;
            write(e);
            products[p].counter = 0;
        }
    };

    const int days = BusyMonthNow.date().day();
    const int perDay = Lines / days;
    for (int day = 1; day <= days; ++day) {
        const QDate date(BusyMonthNow.date().year(), BusyMonthNow.date().month(), day);
        const int dayEnd = day == days ? Lines : lines + perDay;
        const int resetAt = day % 10 == 5 ? lines + perDay / 2 : -1;
        bool reset = false;
        int step = 0;
        while (lines < dayEnd - (day == days ? 0 : ProductCount + Stations * 2)) {
            const QDateTime when(date, QTime(8, 0).addSecs(step++ * 12 * 3600 / perDay));
            const int station = int(draw() % Stations);
            if (resetAt >= 0 && lines >= resetAt && !reset) {
                resetAll(when, station, JournalKind::Zerado);
                reset = true;
            } else if (pending[station].product >= 0) {
                outcome(when, station);
            } else if (draw() % 200 == 0) {
                const int p = int(draw() % ProductCount);
                JournalEvent e = event(when, station, JournalKind::Reimpressao, p);
                e.first = e.last = qMax<qint64>(products[p].counter, 1);
                e.count = 1;
                write(e);
            } else {
                const int p = int(draw() % ProductCount);
                const qint32 count = qint32(1 + (draw() % 10 == 0 ? draw() % 5 : 0));
                JournalEvent e = event(when, station, JournalKind::Reserva, p);
                e.first = products[p].counter + 1;
                e.last = products[p].counter + count;
                e.count = count;
                write(e);
                products[p].counter += count;
                pending[station] = {p, e.first, count};
            }
        }
        if (day < days)
            resetAll(QDateTime(date, QTime(22, 30)), 0, JournalKind::Fechamento);
    }
    return bytes;
}

bool WriteBusyMonth(const QString& folder)
{
    QFile month(Journal::FileFor(folder, BusyMonthNow.date()));
    const QByteArray bytes = GenerateBusyMonth();
    return month.open(QIODevice::WriteOnly) && month.write(bytes) == bytes.size();
}

qsizetype ReadBareLines(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray bytes = file.readAll();
    qsizetype lines = 0;
    for (const char* at = bytes.constData(); at < bytes.constEnd(); ++lines) {
        at = static_cast<const char*>(std::memchr(at, '\n', size_t(bytes.constEnd() - at)));
        if (!at)
            break;
        ++at;
    }
    return lines;
}
