#include "dataset/CatalogueStore.h"

#include "common/AppError.h"
#include "dataset/CatalogueLock.h"

#include <QFile>
#include <QFileInfo>

void CatalogueStore::Open(const QString& fileName)
{
    m_fileName = fileName;
    m_readable = true;
    m_generation = NoGeneration;
    m_stamp = FileStamp::Unknown();
    m_rows.Close();
    try {
        CatalogueFile file = ReadCatalogueFile(fileName);
        m_rows.Load(std::move(file.records));
        m_stamp = file.stamp;
    } catch (const AppError&) {
        m_readable = false;
        throw;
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
    const bool upToDate =
        lock.Generation() != CatalogueLock::Unknown && m_generation == lock.Generation();
    if (!upToDate)
        m_stamp = FileStamp::Unknown();
    Refresh();
    const bool missing = !QFile::exists(m_fileName);
    // The rows held here may be older than the file that was deleted: written back, they
    // would give out its numbers again. A new folder has no known generation yet.
    if (missing && !upToDate && lock.Generation() != CatalogueLock::Unknown)
        throw AppError(MissingFileMessage());
    m_generation = lock.Generation();
    const QVector<TProductRecord> before = m_rows.Records();
    try {
        change();
        if (m_rows.DataState() != TProductDataSet::State::Browse)
            m_rows.Post();
        QVector<JournalEvent> events = journal ? journal() : QVector<JournalEvent>();
        if (!events.isEmpty())
            Journal::Append(JournalFile(events.first().when), events);
        if (m_rows.Changed() || missing) {
            // Raised first: should the write then fail, the others only read once more,
            // and this station, whose rows go back to the file's, is still the last writer.
            lock.Advance();
            m_generation = lock.Generation();
            try {
                WriteCatalogueFile(m_fileName, m_rows.Records(),
                                   [&lock] { return lock.CheckHeld(); });
            } catch (...) {
                // The old file may or may not still be there; only a fresh look can tell.
                m_stamp = FileStamp::Unknown();
                if (!events.isEmpty())
                    VoidEvents(events);
                throw;
            }
            m_stamp = FileStamp::Of(m_fileName);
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
}

void CatalogueStore::Record(const QVector<JournalEvent>& events) const
{
    if (events.isEmpty())
        return;
    RequireReadable();
    const CatalogueLock lock(m_fileName);
    Journal::Append(JournalFile(events.first().when), events, false);
}

void CatalogueStore::VoidEvents(QVector<JournalEvent> events) const
{
    // The change those lines record did not happen; a reader that finds no such line reads
    // its numbers as used and not printed, never as printed.
    for (JournalEvent& event : events) {
        event.detail = QStringLiteral("não gravado: %1").arg(event.kind);
        event.kind = QStringLiteral("Desfeito");
    }
    try {
        Journal::Append(JournalFile(events.first().when), events);
    } catch (const AppError&) {
    }
}
