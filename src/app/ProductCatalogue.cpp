/*
 * Guards a product data set with two pieces of state: whether its file could be read, and which
 * row was last loaded for editing. Changes pass RequireReadable first, then edit the data set,
 * then go to disk through Persist. LoadCurrent picks the row that SaveProduct and DeleteLoaded act
 * on later, and the data set's signals keep that row number on the same record in between.
 */
#include "app/ProductCatalogue.h"

#include "common/AppError.h"

#include <QFileInfo>

ProductCatalogue::ProductCatalogue(QObject* parent) : QObject(parent)
{
    // The loaded product is followed by identity, not by Id: Ids can repeat.
    connect(&m_data, &TProductDataSet::recordRemoved, this, [this](int row) {
        // With row 5 loaded, removing row 2 makes it 4, and removing row 5 itself leaves nothing
        // loaded.
        if (row == m_loadedRow)
            m_loadedRow = -1;
        else if (row < m_loadedRow)
            --m_loadedRow;
    });
    connect(&m_data, &TProductDataSet::recordInserted, this, [this](int row) {
        // An insertion at the loaded row itself also pushes that record down: loaded 3, inserted
        // at 3, now 4.
        if (m_loadedRow >= 0 && row <= m_loadedRow)
            ++m_loadedRow;
    });
    connect(&m_data, &TProductDataSet::recordsReset, this, [this] { m_loadedRow = -1; });
}

ProductCatalogue::~ProductCatalogue() = default;

void ProductCatalogue::Open(const QString& fileName)
{
    m_fileName = fileName;
    // Set afresh on each call, so that an earlier failed Open does not go on blocking changes.
    m_readable = true;
    try {
        m_data.Open(fileName);
    } catch (const AppError&) {
        m_readable = false;
        throw;
    }
}

void ProductCatalogue::Close()
{
    // After a failed Open the data set's Close is skipped, since it may write the file that could
    // not be read.
    if (m_readable && m_data.Active())
        m_data.Close();
}

void ProductCatalogue::RequireReadable() const
{
    if (!m_readable)
        throw AppError(
            QStringLiteral("O arquivo %1 não pôde ser lido ao iniciar o programa; "
                           "para não perdê-lo, nenhuma alteração é gravada nesta execução.")
                .arg(m_fileName));
}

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

void ProductCatalogue::Persist()
{
    if (m_data.Changed())
        m_data.SaveToFile();
}

ProductCatalogue::Product ProductCatalogue::LoadCurrent()
{
    Product product;
    if (!m_readable || m_data.IsEmpty()) {
        m_loadedRow = -1;
        return product;
    }
    m_loadedRow = m_data.RecNo();
    product.id = m_data.AsInteger(ProductField::Id);
    product.description = m_data.AsString(ProductField::Produto);
    product.price = m_data.AsFloat(ProductField::Preco);
    return product;
}

qint32 ProductCatalogue::IdFromTime(QTime time)
{
    // 14:05:09.007 gives 140509007, and the latest time, 235959999, still fits a qint32. Exact
    // midnight or an invalid time gives 0, which UniqueId steps past.
    return time.toString(QStringLiteral("hhmmsszzz")).toInt();
}

qint32 ProductCatalogue::UniqueId(qint32 wanted, int exceptRow) const
{
    qint32 id = wanted;
    while (id == 0 || m_data.IdTaken(id, exceptRow))
        ++id;
    return id;
}

qint32 ProductCatalogue::SaveProduct(const QString& description, double price, QTime now)
{
    // Checked before RequireReadable, so an empty entry is ignored without an error. The 0
    // returned cannot be mistaken for a product, because UniqueId does not give 0.
    if (description.isEmpty() || price == 0)
        return 0;
    RequireReadable();
    const int row = m_loadedRow;
    if (row >= 0) {
        m_data.SetRecNo(row);
        m_data.Edit();
    } else {
        m_data.Append();
    }
    // An edited product gets a new Id as well; its own row is passed as the exception so that its
    // present Id does not count as taken.
    const qint32 id = UniqueId(IdFromTime(now), row);
    PostEdit([&] {
        m_data.SetAsInteger(ProductField::Id, id);
        m_data.SetAsString(ProductField::Produto, description);
        m_data.SetAsFloat(ProductField::Preco, price);
    });
    // From here the product exists: should the write fail, saving again reaches it
    // instead of adding it twice.
    m_loadedRow = m_data.RecNo();
    Persist();
    return id;
}

void ProductCatalogue::DeleteLoaded()
{
    if (m_loadedRow < 0)
        return;
    RequireReadable();
    m_data.SetRecNo(m_loadedRow);
    m_data.Delete();
    Persist();
}

void ProductCatalogue::DeleteCurrent()
{
    RequireReadable();
    if (m_data.IsEmpty())
        return;
    m_data.Delete();
    Persist();
}

void ProductCatalogue::ResetCounters()
{
    RequireReadable();
    m_data.First();
    while (!m_data.Eof()) {
        m_data.Edit();
        PostEdit([&] { m_data.SetAsInteger(ProductField::Contador, 0); });
        m_data.Next();
    }
    m_data.First();
    Persist();
}

void ProductCatalogue::AddToCounter(int row, qint32 delta)
{
    RequireReadable();
    m_data.SetRecNo(row);
    m_data.Edit();
    // The sum is taken in 64 bits, because 2147483647 + 1 would overflow a 32-bit addition.
    PostEdit([&] {
        m_data.SetAsInteger(ProductField::Contador,
                            qint64(m_data.AsInteger(ProductField::Contador)) + delta);
    });
    Persist();
}
