#include "dataset/CatalogueStore.h"

#include "common/AppError.h"
#include "common/AppInfo.h"
#include "common/Clock.h"
#include "dataset/CashierPeriod.h"
#include "dataset/CatalogueLock.h"
#include "dataset/ProdutoText.h"
#include "journal/Journal.h"
#include "journal/JournalUndo.h"

#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <algorithm>

CatalogueStore::CatalogueStore(TProductDataSet& rows, JournalDisk& disk)
    : m_rows(rows), m_disk(disk), m_journal(disk), m_floors(QString(), disk)
{
    m_journal.SetCloses(CashierPeriods::CloseOf, [this] {
        return CashierPeriods::LastClose(QFileInfo(m_fileName).absolutePath(), ClockNow(), m_disk);
    });
    m_journal.SetAppendHandler(
        [this](const QString& path, qint64 offset, const QByteArray& bytes,
               const JournalDisk::Info& after) { m_floors.Told(path, offset, bytes, after); });
    m_journal.SetWarningHandler([this](const QString& message) {
        if (m_warn)
            m_warn(message);
        else
            throw JournalNotFlushed(message);
    });
}

void CatalogueStore::Open(const QString& fileName)
{
    m_fileName = fileName;
    m_readable = true;
    m_generation = NoGeneration;
    m_stamp = FileStamp::Unknown();
    m_sawFile = false;
    m_floors.SetFolder(QFileInfo(fileName).absolutePath());
    m_journal.SetFolder(QFileInfo(fileName).absolutePath());
    m_rows.Close();
    try {
        CatalogueFile file = ReadCatalogueFile(fileName);
        m_rows.Load(std::move(file.records));
        m_stamp = file.stamp;
        m_sawFile = file.stamp.exists;
    } catch (const AppError&) {
        m_readable = false;
        throw;
    }
    // A close whose lines are in the journal but whose counters a crash kept from the
    // catalogue is finished now, before a counter is shown.
    if (m_journal.ResetUnfinished()) {
        Transaction([] {});
        m_journal.FinishReset();
    }
}

void CatalogueStore::RequireReadable() const
{
    if (!m_readable)
        throw AppError(
            QStringLiteral("O arquivo %1 não pôde ser lido ao iniciar o programa; "
                           "para não perdê-lo, nenhuma alteração é gravada nesta execução.")
                .arg(m_fileName));
}

bool CatalogueStore::Refresh()
{
    if (!m_readable || !m_rows.Active())
        return false;
    if (m_rows.DataState() != TProductDataSet::State::Browse)
        m_rows.Post();
    if (FileStamp::Of(m_fileName) == m_stamp)
        return false;
    CatalogueFile file = ReadCatalogueFile(m_fileName);
    if (!file.stamp.exists) {
        // Gone from the folder: whether the rows held here may go back is for the next
        // transaction to tell.
        m_stamp = file.stamp;
        return false;
    }
    m_rows.ReplaceRecords(std::move(file.records));
    m_stamp = file.stamp;
    m_sawFile = true;
    return true;
}

QString CatalogueStore::MissingFileMessage() const
{
    return QStringLiteral("O arquivo %1 foi apagado e outro computador alterou o cadastro de "
                          "produtos depois da última leitura deste; para não emitir números "
                          "repetidos nem perder produtos, nenhuma alteração é gravada. "
                          "Restaure o arquivo a partir de uma cópia de segurança.")
        .arg(m_fileName);
}

QString CatalogueStore::JournalFile(const QDateTime& when) const
{
    return Journal::FileFor(QFileInfo(m_fileName).absolutePath(), when.date());
}

void CatalogueStore::Transaction(const std::function<void()>& change,
                                 const std::function<void()>& undo,
                                 const std::function<QVector<JournalEvent>()>& journal)
{
    RequireReadable();
    CatalogueLock lock(m_fileName);
    // Only a generation that is known and that this station saw last vouches for its rows.
    const bool known = lock.Generation() != CatalogueLock::Unknown;
    const bool upToDate = known && m_generation == lock.Generation();
    if (!upToDate)
        m_stamp = FileStamp::Unknown();
    Refresh();
    const bool missing = !QFile::exists(m_fileName);
    // The rows held here may be older than the file that was deleted: written back, they
    // would lose the products added since. A lock file made anew tells nothing of the
    // folder's history, so then only a station that never saw a catalogue here makes one.
    if (missing && !upToDate && (known || m_sawFile))
        throw AppError(MissingFileMessage());
    m_generation = lock.Generation();
    const QVector<TProductRecord> before = m_rows.Records();
    m_lastSequence = 0;
    QString notSynced;
    bool closing = false;
    try {
        WritePending();
        QVector<JournalEvent> events = RaiseToFloors(closing);
        change();
        if (m_rows.DataState() != TProductDataSet::State::Browse)
            m_rows.Post();
        if (journal)
            events += journal();
        closing = closing || std::any_of(events.cbegin(), events.cend(), [](const JournalEvent& e) {
                      return JournalKinds::EndsCounters(e.kind);
                  });
        const bool writes = m_rows.Changed() || missing;
        // However the transaction ends, its flush is heard here and not by the next one's.
        const auto heard = qScopeGuard([this] {
            try {
                m_journal.AwaitFlush();
            } catch (const AppError&) {
            }
        });
        if (!events.isEmpty()) {
            try {
                // Where the catalogue is written, the lines are flushed while it is, and on
                // disk before it replaces the old one.
                m_lastSequence =
                    writes ? m_journal.AppendFlushing(events) : m_journal.Append(events);
            } catch (const JournalNotFlushed&) {
                // In the file but maybe not on disk: the change is not made, so say so.
                VoidEvents(events);
                throw;
            }
        }
        if (writes) {
            // Raised first: should the write then fail, the others only read once more,
            // and this station, whose rows go back to the file's, is still the last writer.
            lock.Advance();
            m_generation = lock.Generation();
            try {
                WriteCatalogueFile(m_fileName, m_rows.Records(), [&] {
                    lock.RequireHeld();
                    m_journal.AwaitFlush();
                });
            } catch (const CatalogueNotSynced& error) {
                // The new file is the catalogue now: undoing the rows and the journal's
                // lines would say otherwise.
                notSynced = error.message();
            } catch (...) {
                // The old file may or may not still be there; only a fresh look can tell.
                m_stamp = FileStamp::Unknown();
                if (!events.isEmpty()) {
                    // A flush that failed too is taken over by the lines that void them,
                    // whose own flush puts both on disk or fails.
                    try {
                        m_journal.AwaitFlush();
                    } catch (const AppError&) {
                    }
                    VoidEvents(events);
                }
                throw;
            }
            m_stamp = FileStamp::Of(m_fileName);
            m_sawFile = true;
            m_rows.MarkUnchanged();
        }
    } catch (...) {
        if (m_rows.DataState() != TProductDataSet::State::Browse)
            m_rows.Cancel();
        if (m_rows.Changed()) {
            m_rows.ReplaceRecords(before);
            if (undo)
                undo();
        }
        throw;
    }
    // The catalogue now holds the counters a reset or close left, or those it was brought to.
    if (closing) {
        try {
            m_journal.FinishReset();
        } catch (const AppError& error) {
            // Only asks the next start to look again.
            if (m_warn)
                m_warn(error.message());
        }
    }
    if (!notSynced.isEmpty() && m_warn)
        m_warn(notSynced);
}

QVector<JournalEvent> CatalogueStore::RaiseToFloors(bool& finishesReset)
{
    finishesReset = false;
    QVector<JournalEvent> raised;
    if (CounterFloors::Off())
        return raised;
    const QDateTime now = ClockNow();
    m_floors.Update(now);
    if (m_floors.Empty() && !m_floors.LastReset())
        return raised;
    const int current = m_rows.RecNo();
    // Above the floor since a reset, while the record tells of a reset under way: its lines
    // are in the journal, but a crash kept them from the catalogue. Else a counter above its
    // floor is a copy from before that was restored, and a gap is no harm.
    const JournalEvent* reset = m_floors.LastReset();
    bool unfinished = false;
    if (reset) {
        for (int row = 0; row < m_rows.RecordCount() && !unfinished; ++row) {
            const TProductRecord& record = m_rows.Record(row);
            unfinished =
                !record.isNull(ProductField::Id) && m_floors.Floor(record.id) < record.contador;
        }
        unfinished = unfinished && m_journal.ResetUnfinished();
    }
    finishesReset = unfinished;
    for (int row = 0; row < m_rows.RecordCount(); ++row) {
        const TProductRecord& record = m_rows.Record(row);
        if (record.isNull(ProductField::Id))
            continue;
        const qint64 floor = m_floors.Floor(record.id);
        if (floor == record.contador || (floor < record.contador && !unfinished))
            continue;
        // Below: an old copy of the file was restored, or the file was written back from one.
        JournalEvent event;
        event.when = now;
        event.station = ComputerNameCapitalized().toUpper();
        event.kind = JournalKind::Elevado;
        event.product.hasId = true;
        event.product.id = record.id;
        event.product.produto = ProdutoToText(record.produto);
        event.product.precoCurrency =
            record.isNull(ProductField::Preco) ? 0 : TProductDataSet::ToCurrency(record.preco);
        event.first = record.contador;
        event.last = floor;
        event.count = qint32(floor - record.contador);
        event.detail =
            floor > record.contador
                ? QStringLiteral("contador %1 elevado a %2, o último número do movimento")
                      .arg(record.contador)
                      .arg(floor)
                : QStringLiteral("contador %1 posto em %2, o último número do movimento desde "
                                 "%3 de %4")
                      .arg(record.contador)
                      .arg(floor)
                      .arg(reset->kind == JournalKind::Fechamento ? QStringLiteral("o fechamento")
                                                                  : QStringLiteral("a zeragem"),
                           reset->when.toString(QStringLiteral("dd/MM/yyyy HH:mm")));
        raised << event;
        m_rows.SetRecNo(row);
        m_rows.Edit();
        m_rows.SetAsInteger(ProductField::Contador, floor);
        m_rows.Post();
    }
    if (!raised.isEmpty() && current >= 0 && current < m_rows.RecordCount())
        m_rows.SetRecNo(current);
    return raised;
}

void CatalogueStore::Record(const QVector<JournalEvent>& events)
{
    if (events.isEmpty())
        return;
    RequireReadable();
    try {
        const CatalogueLock lock(m_fileName);
        WritePending();
        m_journal.Append(events, false);
    } catch (const JournalNotFlushed&) {
        // The lines are in the file; their flush is the system's now.
    } catch (const AppError&) {
        m_pending += events;
        throw;
    }
}

void CatalogueStore::WritePending()
{
    if (m_pending.isEmpty())
        return;
    try {
        m_journal.Append(m_pending, false);
    } catch (const JournalNotFlushed&) {
    }
    m_pending.clear();
}

void CatalogueStore::Close()
{
    if (!m_pending.isEmpty() && m_readable) {
        const CatalogueLock lock(m_fileName);
        WritePending();
    }
    m_journal.Close();
}

void CatalogueStore::VoidEvents(QVector<JournalEvent> events)
{
    // The change those lines record did not happen.
    for (JournalEvent& event : events)
        event = JournalUndo::Of(event);
    try {
        m_journal.Append(events);
    } catch (const AppError&) {
    }
}
