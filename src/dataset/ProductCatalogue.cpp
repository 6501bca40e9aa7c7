#include "dataset/ProductCatalogue.h"

#include "common/AppError.h"
#include "common/AppInfo.h"
#include "common/Clock.h"
#include "common/TextUtils.h"
#include "dataset/CashierPeriod.h"
#include "dataset/CatalogueLock.h"
#include "dataset/ProdutoText.h"
#include "journal/Journal.h"

#include <QFile>
#include <QFileInfo>

ProductCatalogue::ProductCatalogue(QObject* parent, JournalDisk& disk)
    : QObject(parent), m_store(m_data, disk), m_sales(QString(), disk),
      m_voucherKey(QString(), disk)
{
    m_store.FoldJournalToo(m_voucherKey);
    m_store.SetWarningHandler([this](const QString& message) { emit warning(message); });
    // Within this process the loaded product is followed by identity, Ids can repeat in
    // an old file; across a fresh read of the file only its Id can find it.
    connect(&m_data, &TProductDataSet::recordRemoved, this, [this](int row) {
        if (row == m_loaded.row)
            m_loaded = RowRef();
        else if (row < m_loaded.row)
            --m_loaded.row;
    });
    connect(&m_data, &TProductDataSet::recordInserted, this, [this](int row) {
        if (m_loaded.row >= 0 && row <= m_loaded.row)
            ++m_loaded.row;
    });
    connect(&m_data, &TProductDataSet::recordsReset, this, [this] {
        if (m_loaded.row < 0)
            return;
        m_loaded.row = m_data.Follow(m_loaded);
        if (m_loaded.row < 0)
            m_loadedGone = true;
    });
}

ProductCatalogue::~ProductCatalogue() = default;

QString ProductCatalogue::ChangedElsewhereMessage()
{
    return QStringLiteral("O produto foi alterado ou excluído em outro computador. "
                          "Confira a lista de produtos e tente novamente.");
}

void ProductCatalogue::Open(const QString& fileName)
{
    m_loaded = RowRef();
    m_loadedGone = false;
    m_sales.SetFolder(QFileInfo(fileName).absolutePath());
    m_voucherKey.SetCatalogueFile(fileName);
    m_store.Open(fileName);
}

void ProductCatalogue::Close()
{
    // Whatever cannot be written now waits for the next run: a write without the lock
    // could undo another station's.
    if (m_store.Readable() && m_data.Active() && !QFile::exists(m_store.FileName()))
        Transaction([] {});
    // The rows are dropped after the write above, which needs them.
    m_data.Close();
    m_store.Close();
}

bool ProductCatalogue::Refresh()
{
    return m_store.Refresh();
}

void ProductCatalogue::Transaction(const std::function<void()>& change,
                                   const std::function<QVector<JournalEvent>()>& journal)
{
    // Copied before the store begins, since the change and the dataset's signals both move
    // m_loaded. The second callback puts the selection back to these values.
    const RowRef loaded = m_loaded;
    const bool loadedGone = m_loadedGone;
    m_store.Transaction(
        change,
        [&] {
            m_loaded = loaded;
            m_loadedGone = loadedGone;
        },
        journal);
}

JournalEvent ProductCatalogue::Event(JournalKind kind) const
{
    JournalEvent event;
    event.when = ClockNow();
    event.station = ComputerNameCapitalized().toUpper();
    event.kind = kind;
    return event;
}

JournalEvent ProductCatalogue::Event(JournalKind kind, const VoucherProduct& product) const
{
    JournalEvent event = Event(kind);
    event.product = product;
    return event;
}

void ProductCatalogue::RecordOutcome(const VoucherSeries& vouchers, int printed,
                                     const QString& failure, bool cancelled)
{
    if (vouchers.count <= 0)
        return;
    QVector<JournalEvent> events;
    if (printed > 0) {
        JournalEvent done = Event(JournalKind::Impresso, vouchers.product);
        done.first = vouchers.first;
        done.last = vouchers.Number(printed);
        done.count = printed;
        done.detail = QStringLiteral("%1 de %2").arg(printed).arg(vouchers.count);
        done.empresa = vouchers.empresa;
        done.sale = vouchers.sale;
        events << done;
    }
    if (printed < vouchers.count) {
        JournalEvent rest =
            Event(cancelled ? JournalKind::Cancelado : JournalKind::Falha, vouchers.product);
        rest.first = vouchers.Number(printed + 1);
        rest.last = vouchers.Last();
        rest.count = vouchers.count - printed;
        // The message's own mark of an error, no formula for a spreadsheet.
        rest.detail = failure.startsWith(u'@') ? failure.mid(1) : failure;
        // A voucher that had begun may be printed again as the original.
        rest.empresa = vouchers.empresa;
        rest.sale = vouchers.sale;
        events << rest;
    }
    try {
        m_store.Record(events);
    } catch (const AppError& error) {
        if (printed <= 0)
            throw;
        throw AppError(QStringLiteral("As fichas %1 a %2 de %3 foram impressas, mas o registro no "
                                      "movimento não pôde ser gravado agora; ele será gravado na "
                                      "próxima operação deste computador. %4")
                           .arg(StrZero(vouchers.first, 5), StrZero(vouchers.Number(printed), 5),
                                vouchers.product.produto.toUpper(), error.message()));
    }
}

JournalEvent ProductCatalogue::RecordDrawer(JournalKind kind, const JournalEvent::DrawerCash& cash,
                                            const QString& note)
{
    JournalEvent record;
    // A transaction, not a record kept for later: the cashier hands the money over, or signs
    // for it, only once it is written.
    Transaction([] {},
                [&] {
                    record = Event(kind);
                    record.drawer = cash;
                    record.detail = note;
                    return QVector<JournalEvent>{record};
                });
    return record;
}

void ProductCatalogue::RecordReprint(const PrintedVoucher& voucher)
{
    JournalEvent event = Event(JournalKind::Reimpressao, voucher.series.product);
    event.first = event.last = voucher.number;
    event.count = 1;
    event.empresa = voucher.series.empresa;
    event.sale = voucher.series.sale;
    m_store.Record({event});
}

void ProductCatalogue::RecordSettled(const PrintedVoucher& voucher, bool reissued)
{
    JournalEvent event =
        Event(reissued ? JournalKind::Reemitido : JournalKind::Confirmado, voucher.series.product);
    const QString here = event.station;
    // The sale of the station that issued it, whichever settles it.
    event.station = voucher.series.station;
    event.first = event.last = voucher.number;
    event.count = 1;
    event.empresa = voucher.series.empresa;
    event.sale = voucher.series.sale;
    event.detail = reissued ? QStringLiteral("impressa de novo: não tinha saído no papel")
                            : QStringLiteral("confirmada pelo operador");
    if (event.station != here)
        event.detail += QStringLiteral(" em ") + here;
    m_store.Record({event});
}

// The caller must already have called Edit or Append. The exception is passed on after the Cancel,
// so that it also ends the transaction around it.
void ProductCatalogue::PostEdit(const std::function<void()>& setFields)
{
    // A field that cannot be set leaves the record as it was, never half-edited.
    try {
        setFields();
    } catch (...) {
        m_data.Cancel();
        throw;
    }
    m_data.Post();
}

// For changes that must not go on without their product. GiveBack calls Follow directly instead,
// because there a missing row just means that nothing is given back.
int ProductCatalogue::RowOf(const RowRef& product) const
{
    const int row = m_data.Follow(product);
    if (row < 0)
        throw AppError(ChangedElsewhereMessage());
    return row;
}

// With no record to load, the result has an empty description and price 0, which SaveProduct
// ignores.
ProductCatalogue::Product ProductCatalogue::LoadCurrent()
{
    Product product;
    m_loadedGone = false;
    if (!m_store.Readable() || m_data.IsEmpty()) {
        m_loaded = RowRef();
        return product;
    }
    m_loaded = m_data.RefAt(m_data.RecNo());
    product.id = m_data.AsInteger(ProductField::Id);
    product.description = m_data.AsString(ProductField::Produto);
    product.price = m_data.AsFloat(ProductField::Preco);
    return product;
}

// Clearing the flag as well matters: the next save then appends a new product instead of raising
// for the one forgotten.
void ProductCatalogue::ForgetLoaded()
{
    m_loaded = RowRef();
    m_loadedGone = false;
}

// 14:05:09.123 gives 140509123, and 09:05:07.008 gives 90507008 as the leading zero drops. The
// largest, 235959999, fits in 32 bits. Midnight exactly gives 0, which UniqueId moves on to 1.
qint32 ProductCatalogue::IdFromTime(QTime time)
{
    return time.toString(QStringLiteral("hhmmsszzz")).toInt();
}

// Counts up from wanted to the first free Id: if 140509123 is taken, 140509124 is tried next.
// exceptRow is the row being edited, whose own Id does not count as taken; -1 for a new product.
qint32 ProductCatalogue::UniqueId(qint32 wanted, int exceptRow) const
{
    qint32 id = wanted;
    while (id == 0 || m_data.IdTaken(id, exceptRow))
        ++id;
    return id;
}

qint32 ProductCatalogue::SaveProduct(const QString& description, double price, QTime now)
{
    if (description.isEmpty() || price == 0)
        return 0;
    qint32 id = 0;
    int row = -1;
    // The product as it was, so that the journal follows its numbers to the new Id and
    // keeps the change of price.
    JournalEvent saved = Event(JournalKind::Alterado);
    Transaction(
        [&] {
            if (m_loadedGone)
                throw AppError(ChangedElsewhereMessage());
            row = m_loaded.row;
            saved.detail = QStringLiteral("novo produto");
            if (row >= 0) {
                m_data.SetRecNo(row);
                if (!m_data.IsNull(ProductField::Id))
                    saved.previousId = m_data.AsInteger(ProductField::Id);
                saved.detail =
                    QStringLiteral("antes: %1 a %2")
                        .arg(m_data.AsString(ProductField::Produto),
                             Journal::MoneyText(m_data.IsNull(ProductField::Preco)
                                                    ? 0
                                                    : m_data.AsCurrency(ProductField::Preco)));
                m_data.Edit();
            } else {
                m_data.Append();
            }
            id = UniqueId(IdFromTime(now), row);
            PostEdit([&] {
                m_data.SetAsInteger(ProductField::Id, id);
                m_data.SetAsString(ProductField::Produto, description);
                m_data.SetAsFloat(ProductField::Preco, price);
            });
            row = m_data.RecNo();
            saved.product.hasId = true;
            saved.product.id = id;
            saved.product.produto = m_data.AsString(ProductField::Produto);
            saved.product.precoCurrency = m_data.AsCurrency(ProductField::Preco);
        },
        [&] { return QVector<JournalEvent>{saved}; });
    m_loaded = m_data.RefAt(row);
    return id;
}

void ProductCatalogue::DeleteLoaded()
{
    if (m_loaded.row < 0 && !m_loadedGone)
        return;
    Transaction([&] {
        if (m_loadedGone)
            throw AppError(ChangedElsewhereMessage());
        // Tested again because the product may have been unloaded since the check before the
        // transaction. After the deletion, the recordRemoved handler clears m_loaded.
        if (m_loaded.row < 0)
            return;
        m_data.SetRecNo(m_loaded.row);
        m_data.Delete();
    });
}

void ProductCatalogue::DeleteRecord(const RowRef& product)
{
    if (product.row < 0)
        return;
    Transaction([&] {
        m_data.SetRecNo(RowOf(product));
        m_data.Delete();
    });
}

void ProductCatalogue::ResetCounters(JournalKind kind)
{
    QVector<JournalEvent> events;
    Transaction(
        [&] {
            // What each counter stood at, so the journal keeps the day that the reset ends.
            for (const TProductRecord& record : m_data.Records()) {
                JournalEvent event = Event(kind);
                event.product.hasId = !record.isNull(ProductField::Id);
                event.product.id = record.id;
                event.product.produto = ProdutoToText(record.produto);
                event.product.precoCurrency = record.isNull(ProductField::Preco)
                                                  ? 0
                                                  : TProductDataSet::ToCurrency(record.preco);
                event.last = record.contador;
                events << event;
            }
            // Even a catalogue without products has its reset or close on record.
            if (events.isEmpty())
                events << Event(kind);
            if (kind == JournalKind::Fechamento)
                events << CloseSummary();
            m_data.First();
            while (!m_data.Eof()) {
                m_data.Edit();
                PostEdit([&] { m_data.SetAsInteger(ProductField::Contador, 0); });
                m_data.Next();
            }
            m_data.First();
        },
        [&] { return events; });
}

JournalEvent ProductCatalogue::CloseSummary() const
{
    // Newest first: the period closed now, then the closed ones back to the last numbered.
    qint64 number = 0;
    qint64 total = 0;
    for (const CashierPeriod& period : CashierPeriods::NewestFirst(
             QFileInfo(m_store.FileName()).absolutePath(), ClockNow(), 12, m_store.Disk())) {
        if (period.closed && period.closeNumber > 0) {
            number = period.closeNumber;
            total += period.grandTotal;
            break;
        }
        total += period.amount;
    }
    JournalEvent summary = Event(JournalKind::Reducao);
    summary.first = summary.last = number + 1;
    summary.detail = QStringLiteral("FECHAMENTO DE CAIXA Nº %1; %2%3")
                         .arg(StrZero(number + 1, 4), CashierPeriods::GrandTotalLabel(),
                              Journal::MoneyText(total));
    return summary;
}

void ProductCatalogue::TakeNumbers(int row, qint32 count, Reservation& numbers)
{
    m_data.SetRecNo(row);
    const qint32 counter = m_data.AsInteger(ProductField::Contador);
    numbers.product = m_data.RefAt(row);
    numbers.vouchers.product = {numbers.product.hasId, numbers.product.id,
                                m_data.AsString(ProductField::Produto),
                                m_data.AsCurrency(ProductField::Preco)};
    numbers.vouchers.first = qint64(counter) + 1;
    if (count == 0)
        return;
    m_data.Edit();
    PostEdit([&] { m_data.SetAsInteger(ProductField::Contador, qint64(counter) + count); });
}

QByteArray ProductCatalogue::CodeKey(const QDateTime& when, const QString& station,
                                     QVector<JournalEvent>& events, QString& warning)
{
    // Under the transaction's lock, the key's fold up to the journal's end.
    m_store.FollowJournal(when);
    VoucherKey::ForIssue key = m_voucherKey.KeyForIssue(when, station);
    warning = key.warning;
    if (key.record)
        events << *key.record;
    return key.key;
}

ProductCatalogue::Reservation ProductCatalogue::Reserve(const RowRef& product, qint32 count,
                                                        bool coded)
{
    Reservation numbers;
    QString keyWarning;
    VoucherSeries& vouchers = numbers.vouchers;
    vouchers.count = count;
    vouchers.station = ComputerNameCapitalized().toUpper();
    Transaction([&] { TakeNumbers(RowOf(product), count, numbers); },
                [&] {
                    QVector<JournalEvent> events;
                    if (count == 0)
                        return events;
                    JournalEvent event = Event(
                        count > 0 ? JournalKind::Reserva : JournalKind::Reduzido, vouchers.product);
                    event.first = count > 0 ? vouchers.first : vouchers.first + count;
                    event.last = count > 0 ? vouchers.Last() : vouchers.first - 1;
                    event.count = count;
                    if (coded && count > 0)
                        numbers.codeKey = CodeKey(event.when, event.station, events, keyWarning);
                    // The vouchers of the open period whose numbers print again leave its total:
                    // the line's Valor takes them back, so that the column sums to the report's
                    // total.
                    if (count < 0)
                        event.reduced = CashierPeriods::ReducedWorth(
                            CashierPeriods::Current(QFileInfo(m_store.FileName()).absolutePath(),
                                                    ClockNow(), m_store.Disk()),
                            vouchers.product.id, event.first, event.last);
                    return events << event;
                });
    if (!keyWarning.isEmpty())
        emit warning(keyWarning);
    numbers.generation = m_store.Generation();
    if (count > 0)
        vouchers.issue = m_store.LastSequence();
    return numbers;
}

QByteArray ProductCatalogue::CodeKey()
{
    const QDateTime now = ClockNow();
    const CatalogueLock lock(FileName());
    m_store.FollowJournal(now);
    return m_voucherKey.KeyForHandIn(now);
}

void ProductCatalogue::GiveBack(const Reservation& reservation, int printed)
{
    GiveBack(QVector<Reservation>{reservation}, QVector<int>{printed});
}

void ProductCatalogue::GiveBack(const QVector<Reservation>& reservations,
                                const QVector<int>& printed)
{
    QVector<qsizetype> back;
    for (qsizetype i = 0; i < reservations.size(); ++i)
        if (reservations[i].vouchers.count > 0 && printed[i] < reservations[i].vouchers.count)
            back << i;
    if (back.isEmpty())
        return;
    QVector<qsizetype> givenBack;
    Transaction(
        [&] {
            givenBack.clear();
            for (const qsizetype i : std::as_const(back)) {
                const Reservation& reservation = reservations[i];
                // Any write since, even one that left this counter where the reservation put
                // it (a reset and new issues), may have printed these numbers elsewhere.
                if (m_store.Generation() != reservation.generation)
                    return;
                const int row = m_data.Follow(reservation.product);
                if (row < 0)
                    continue;
                m_data.SetRecNo(row);
                const VoucherSeries& vouchers = reservation.vouchers;
                if (m_data.AsInteger(ProductField::Contador) != vouchers.Last())
                    continue;
                m_data.Edit();
                PostEdit([&] {
                    m_data.SetAsInteger(ProductField::Contador, vouchers.Number(printed[i]));
                });
                givenBack << i;
            }
        },
        [&] {
            QVector<JournalEvent> events;
            for (const qsizetype i : std::as_const(givenBack)) {
                const VoucherSeries& vouchers = reservations[i].vouchers;
                JournalEvent event = Event(JournalKind::Devolvido, vouchers.product);
                event.first = vouchers.Number(printed[i] + 1);
                event.last = vouchers.Last();
                event.count = vouchers.count - printed[i];
                event.sale = vouchers.sale;
                events << event;
            }
            return events;
        });
}

ProductCatalogue::SaleReservation ProductCatalogue::ReserveSale(const QVector<SaleLine>& lines,
                                                                const JournalEvent::Payment& paid,
                                                                const QString& empresa,
                                                                const QString& detail, bool coded)
{
    SaleReservation sale;
    QString keyWarning;
    const QString station = ComputerNameCapitalized().toUpper();
    Transaction(
        [&] {
            sale.items.clear();
            // Under the lock, so that no other station gives the same number.
            m_sales.Update(ClockNow());
            sale.number = m_sales.Last() + 1;
            for (const SaleLine& line : lines) {
                const int row = RowOf(line.product);
                m_data.SetRecNo(row);
                const QString produto = m_data.AsString(ProductField::Produto);
                // The customer paid what the sale showed; another station's new price is for
                // the next sale.
                if (m_data.AsCurrency(ProductField::Preco) != line.price)
                    throw AppError(QStringLiteral("O preço de %1 foi alterado em outro computador. "
                                                  "Confira a venda e tente novamente.")
                                       .arg(UpperCaseAccents(produto)));
                Reservation numbers;
                numbers.vouchers.count = line.count;
                numbers.vouchers.station = station;
                numbers.vouchers.sale = sale.number;
                TakeNumbers(row, line.count, numbers);
                sale.items << numbers;
            }
        },
        [&] {
            JournalEvent record = Event(JournalKind::Venda);
            record.sale = sale.number;
            record.paid = paid;
            record.detail = detail;
            record.empresa = empresa;
            sale.when = record.when;
            QVector<JournalEvent> events;
            if (coded)
                sale.codeKey = CodeKey(record.when, record.station, events, keyWarning);
            const qsizetype at = events.size();
            events << record;
            for (const Reservation& numbers : std::as_const(sale.items)) {
                const VoucherSeries& vouchers = numbers.vouchers;
                JournalEvent event = Event(JournalKind::Reserva, vouchers.product);
                event.first = vouchers.first;
                event.last = vouchers.Last();
                event.count = vouchers.count;
                event.sale = sale.number;
                events << event;
                events[at].count += vouchers.count;
            }
            return events;
        });
    if (!keyWarning.isEmpty())
        emit warning(keyWarning);
    // Each line's reservation is one of the transaction's last lines, in order.
    const quint64 generation = m_store.Generation();
    const qint64 last = m_store.LastSequence();
    for (qsizetype i = 0; i < sale.items.size(); ++i) {
        sale.items[i].generation = generation;
        sale.items[i].vouchers.issue = last - (sale.items.size() - 1 - i);
    }
    return sale;
}
