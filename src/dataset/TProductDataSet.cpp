/*
 * Keeps product rows in memory with a current row and a state that decides where field access
 * goes. Edit and Append copy a row into m_buffer, the setters reach that buffer through Target,
 * and Post writes it back over the current row; the getters go through Source, which picks the
 * buffer or the row. Moving to another row first passes through CheckBrowse, which posts a pending
 * edit. Values are converted between text, integer and floating point on the way in and out, with
 * an AppError when one does not fit.
 */
#include "dataset/TProductDataSet.h"

#include "common/AppError.h"
#include "dataset/ProdutoText.h"

#include <QLocale>
#include <cmath>
#include <limits>

namespace {

const char* FieldName(ProductField field)
{
    switch (field) {
    case ProductField::Id:
        return "Id";
    case ProductField::Produto:
        return "Produto";
    case ProductField::Preco:
        return "Preco";
    case ProductField::Contador:
        return "Contador";
    }
    return "";
}

// Takes 64 bits so that a value too large for the field is still intact when it is compared; the
// field serves only the message.
qint32 CheckInt32(qint64 value, ProductField field)
{
    constexpr qint64 Min = std::numeric_limits<qint32>::min();
    constexpr qint64 Max = std::numeric_limits<qint32>::max();
    if (value < Min || value > Max)
        throw AppError(
            QStringLiteral(
                "%1 não é um valor válido para o campo '%2'. O intervalo permitido é de %3 a %4")
                .arg(value)
                .arg(QLatin1String(FieldName(field)))
                .arg(Min)
                .arg(Max));
    return qint32(value);
}

// Rounds half to even, as the platform's conversions of floating-point values do.
qint64 RoundToInt64(double value)
{
    // With the default rounding mode 2.5 gives 2 and 3.5 gives 4. NaN and infinity pass through
    // unchanged and are refused by the finite check below.
    const double rounded = std::nearbyint(value);
    // 2^63 is exact as a double; anything at or beyond it does not fit.
    if (!std::isfinite(rounded) || rounded >= 9223372036854775808.0 ||
        rounded < -9223372036854775808.0)
        throw AppError(QStringLiteral("Valor de ponto flutuante fora do intervalo"));
    return qint64(rounded);
}

double CheckFinite(double value)
{
    if (!std::isfinite(value))
        throw AppError(QStringLiteral("'%1' is not a valid floating point value").arg(value));
    return value;
}

QLocale NumberLocale()
{
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale;
}

// Reads the number in the default locale, the one NumberLocale writes in, so text made by
// SetAsFloat for a description can be read back by AsFloat.
double TextToFloat(const QString& text)
{
    bool ok = false;
    const double value = QLocale().toDouble(text.trimmed(), &ok);
    if (!ok || !std::isfinite(value))
        throw AppError(QStringLiteral("'%1' is not a valid floating point value").arg(text));
    return value;
}

// Unlike TextToFloat this does not use the locale: digits with an optional sign pass, while group
// separators, a decimal part or empty text throw.
qint64 TextToInt(const QString& text)
{
    bool ok = false;
    const qint64 value = text.trimmed().toLongLong(&ok);
    if (!ok)
        throw AppError(QStringLiteral("'%1' não é um número inteiro válido").arg(text));
    return value;
}

const TProductRecord& EmptyRecord()
{
    // Static because Source hands out a reference to it. The four low bits of nulls are set, as
    // many as there are fields.
    static const TProductRecord record = [] {
        TProductRecord r;
        r.nulls = 0xF;
        return r;
    }();
    return record;
}

} // namespace

TProductDataSet::TProductDataSet(QObject* parent) : QObject(parent) {}

void TProductDataSet::Load(QVector<TProductRecord> records)
{
    // Closing first drops a pending edit and announces the end of the old rows before the new ones
    // arrive.
    if (Active())
        Close();
    m_changed = false;
    emit recordsAboutToBeReset();
    m_records = std::move(records);
    m_state = State::Browse;
    m_current = m_records.isEmpty() ? -1 : 0;
    m_eof = m_records.isEmpty();
    emit recordsReset();
    // Sent even if the row number is the same as before, since row 0 now holds a different record.
    emit currentChanged(m_current);
}

void TProductDataSet::ReplaceRecords(QVector<TProductRecord> records)
{
    CheckBrowse();
    // Taken before the rows are moved over, because the Id has to be read from the old row.
    const RowRef current = RefAt(m_current);
    emit recordsAboutToBeReset();
    m_records = std::move(records);
    m_changed = false;
    int row = Follow(current);
    if (row < 0 && !m_records.isEmpty())
        row = qBound(0, m_current, RecordCount() - 1);
    m_current = row;
    m_eof = m_records.isEmpty();
    emit recordsReset();
    emit currentChanged(m_current);
}

TProductDataSet::RowRef TProductDataSet::RefAt(int row) const
{
    RowRef ref;
    if (row < 0 || row >= RecordCount())
        return ref;
    ref.row = row;
    ref.hasId = !m_records[row].isNull(ProductField::Id);
    ref.id = m_records[row].id;
    return ref;
}

// The old position is tried before the search so that, among rows sharing an Id, the current one
// is kept instead of jumping to the first.
int TProductDataSet::Follow(const RowRef& ref) const
{
    if (ref.row < 0)
        return -1;
    if (ref.row < RecordCount()) {
        const TProductRecord& record = m_records[ref.row];
        const bool hasId = !record.isNull(ProductField::Id);
        if (hasId == ref.hasId && (!hasId || record.id == ref.id))
            return ref.row;
    }
    return ref.hasId ? FindId(ref.id) : -1;
}

void TProductDataSet::CheckActive() const
{
    if (!Active())
        throw AppError(QStringLiteral("Operação impossível: o cadastro de produtos está fechado"));
}

// On return the state is Browse, so callers may change m_current or m_buffer without losing edits.
// Throws when the set is closed.
void TProductDataSet::CheckBrowse()
{
    CheckActive();
    if (m_state != State::Browse)
        Post();
}

// Stays silent when the row number does not change. Callers that put another record under the same
// number set m_current to -1 beforehand.
void TProductDataSet::SetCurrent(int row)
{
    if (row == m_current)
        return;
    m_current = row;
    emit currentChanged(row);
}

void TProductDataSet::SetRecNo(int row)
{
    CheckBrowse();
    if (row < 0 || row >= RecordCount())
        throw AppError(QStringLiteral("O registro %1 não existe").arg(row));
    m_eof = false;
    SetCurrent(row);
}

int TProductDataSet::FindId(qint32 id) const
{
    for (int row = 0; row < RecordCount(); ++row) {
        const TProductRecord& record = m_records[row];
        // The null test is needed because SetNull only marks a number as null and leaves its old
        // value in the record.
        if (!record.isNull(ProductField::Id) && record.id == id)
            return row;
    }
    return -1;
}

// A miss leaves the current row and m_eof alone, though a pending edit has been posted by then.
bool TProductDataSet::Locate(qint32 id)
{
    CheckBrowse();
    const int row = FindId(id);
    if (row < 0)
        return false;
    m_eof = false;
    SetCurrent(row);
    return true;
}

// Looks at the stored rows, not at the edit buffer. While a row is being edited, pass its number
// as exceptRow so that its own stored Id does not count; -1 leaves no row out.
bool TProductDataSet::IdTaken(qint32 id, int exceptRow) const
{
    for (int row = 0; row < RecordCount(); ++row) {
        const TProductRecord& record = m_records[row];
        if (row != exceptRow && !record.isNull(ProductField::Id) && record.id == id)
            return true;
    }
    return false;
}

void TProductDataSet::Edit()
{
    CheckActive();
    if (m_state != State::Browse)
        return;
    // With no row to edit, editing starts a new record instead, so the state becomes Insert and
    // Cancel will remove the row again.
    if (m_records.isEmpty()) {
        emit recordAboutToBeInserted(0);
        m_records.append(TProductRecord::NewRecord());
        m_buffer = m_records.last();
        m_state = State::Insert;
        m_eof = false;
        emit recordInserted(0);
        m_current = -1;
        SetCurrent(0);
        return;
    }
    m_buffer = m_records[m_current];
    m_state = State::Edit;
}

void TProductDataSet::Append()
{
    CheckBrowse();
    const int row = RecordCount();
    emit recordAboutToBeInserted(row);
    // The new row joins the rows at once and counts in RecordCount before it is posted; what is
    // typed stays in m_buffer until Post.
    m_records.append(TProductRecord::NewRecord());
    m_buffer = m_records.last();
    m_state = State::Insert;
    m_eof = false;
    emit recordInserted(row);
    SetCurrent(row);
}

void TProductDataSet::Post()
{
    CheckActive();
    if (m_state == State::Browse)
        return;
    m_records[m_current] = m_buffer;
    // The state changes before the signal, so a slot that reads fields sees the stored row and one
    // that navigates does not post again.
    m_state = State::Browse;
    m_changed = true;
    emit recordChanged(m_current);
}

void TProductDataSet::Cancel()
{
    CheckActive();
    const State state = m_state;
    m_state = State::Browse;
    // A cancelled edit needs no more than the state change, because the stored row was never
    // touched.
    if (state != State::Insert)
        return;
    const int row = m_current;
    emit recordAboutToBeRemoved(row);
    m_records.removeAt(row);
    emit recordRemoved(row);
    m_current = -1;
    // An appended row is the last one, so the current row becomes the new last row, not the one
    // that was current before Append. With five rows and row 2 current, append and cancel end on
    // row 4.
    SetCurrent(qMin(row, RecordCount() - 1));
    m_eof = m_records.isEmpty();
}

void TProductDataSet::Delete()
{
    CheckActive();
    // Dropping an unposted row is a cancel, so it does not mark the set as changed.
    if (m_state == State::Insert) {
        Cancel();
        return;
    }
    m_state = State::Browse;
    if (m_records.isEmpty())
        throw AppError(QStringLiteral("Operação impossível: o cadastro de produtos está vazio"));
    const int row = m_current;
    emit recordAboutToBeRemoved(row);
    m_records.removeAt(row);
    m_changed = true;
    emit recordRemoved(row);
    // The following record moves up into the same row number, which SetCurrent would take for no
    // change. Deleting row 2 of five stays on 2; deleting row 4 goes to 3.
    m_current = -1;
    SetCurrent(qMin(row, RecordCount() - 1));
    m_eof = m_records.isEmpty();
}

void TProductDataSet::First()
{
    CheckBrowse();
    m_eof = m_records.isEmpty();
    SetCurrent(m_records.isEmpty() ? -1 : 0);
}

void TProductDataSet::Next()
{
    CheckBrowse();
    if (m_current + 1 < RecordCount()) {
        m_eof = false;
        SetCurrent(m_current + 1);
    } else {
        // The last row stays current and only the flag tells the end. With three rows a loop
        // visits 0, 1 and 2, and the third Next sets m_eof.
        m_eof = true;
    }
}

TProductRecord& TProductDataSet::Target(ProductField)
{
    CheckActive();
    if (m_state == State::Browse)
        throw AppError(QStringLiteral("O cadastro de produtos não está em edição nem em inclusão"));
    return m_buffer;
}

const TProductRecord& TProductDataSet::Source() const
{
    CheckActive();
    if (m_state != State::Browse)
        return m_buffer;
    // Browsing without a current row reads as a record of nulls instead of failing.
    return m_current < 0 ? EmptyRecord() : m_records[m_current];
}

void TProductDataSet::SetNull(ProductField field)
{
    TProductRecord& record = Target(field);
    record.setNull(field, true);
    if (field == ProductField::Produto)
        record.produto.clear();
}

void TProductDataSet::SetAsString(ProductField field, const QString& value)
{
    TProductRecord& record = Target(field);
    if (field == ProductField::Produto) {
        record.produto = StoreProduto(value);
        // Text made only of spaces is stripped to nothing by StoreProduto and so is stored as
        // null.
        record.setNull(field, record.produto.isEmpty());
        return;
    }
    if (value.trimmed().isEmpty()) {
        record.setNull(field, true);
        return;
    }
    if (field == ProductField::Preco)
        SetAsFloat(field, TextToFloat(value));
    else
        SetAsInteger(field, TextToInt(value));
}

// A price keeps its full precision here; the two decimals appear only in AsString. Integer fields
// get the rounded value, so 7.6 is stored as 8.
void TProductDataSet::SetAsFloat(ProductField field, double value)
{
    TProductRecord& record = Target(field);
    CheckFinite(value);
    switch (field) {
    case ProductField::Preco:
        record.preco = value;
        record.setNull(field, false);
        break;
    case ProductField::Produto:
        SetAsString(field, NumberLocale().toString(value, 'g', QLocale::FloatingPointShortest));
        break;
    default:
        SetAsInteger(field, RoundToInt64(value));
    }
}

void TProductDataSet::SetAsInteger(ProductField field, qint64 value)
{
    TProductRecord& record = Target(field);
    switch (field) {
    case ProductField::Id:
        // Throws before the assignment, so a refused value leaves both the old number and its null
        // mark as they were.
        record.id = CheckInt32(value, field);
        break;
    case ProductField::Contador:
        record.contador = CheckInt32(value, field);
        break;
    case ProductField::Preco:
        record.preco = double(value);
        break;
    case ProductField::Produto:
        SetAsString(field, QString::number(value));
        // SetAsString has already set the null mark from the stored text.
        return;
    }
    record.setNull(field, false);
}

bool TProductDataSet::IsNull(ProductField field) const
{
    return Source().isNull(field);
}

QString TProductDataSet::AsString(ProductField field) const
{
    const TProductRecord& record = Source();
    if (record.isNull(field))
        return QString();
    switch (field) {
    case ProductField::Id:
        return QString::number(record.id);
    case ProductField::Contador:
        return QString::number(record.contador);
    case ProductField::Produto:
        return ProdutoToText(record.produto);
    case ProductField::Preco:
        // A money field's text: fixed with two decimals in the user's notation.
        return NumberLocale().toString(record.preco, 'f', 2);
    }
    return QString();
}

qint32 TProductDataSet::AsInteger(ProductField field) const
{
    const TProductRecord& record = Source();
    // Null reads as 0, so only IsNull tells the two apart.
    if (record.isNull(field))
        return 0;
    switch (field) {
    case ProductField::Id:
        return record.id;
    case ProductField::Contador:
        return record.contador;
    case ProductField::Preco:
        return CheckInt32(RoundToInt64(record.preco), field);
    case ProductField::Produto:
        return CheckInt32(TextToInt(ProdutoToText(record.produto)), field);
    }
    return 0;
}

double TProductDataSet::AsFloat(ProductField field) const
{
    const TProductRecord& record = Source();
    if (record.isNull(field))
        return 0;
    switch (field) {
    case ProductField::Id:
        return record.id;
    case ProductField::Contador:
        return record.contador;
    case ProductField::Preco:
        return record.preco;
    case ProductField::Produto:
        return TextToFloat(ProdutoToText(record.produto));
    }
    return 0;
}

qint64 TProductDataSet::AsCurrency(ProductField field) const
{
    if (IsNull(field))
        return 0;
    return ToCurrency(AsFloat(field));
}

qint64 TProductDataSet::ToCurrency(double value)
{
    // Rounding absorbs the small error of the binary product: 12.34 gives 123400. A result beyond
    // 64 bits throws.
    return RoundToInt64(value * 10000.0);
}

// Reads the stored rows, so an edit shows here only after Post. There is no check for a closed
// set, which has no rows and gives a null QVariant.
QVariant TProductDataSet::Value(int row, ProductField field) const
{
    if (row < 0 || row >= RecordCount())
        return QVariant();
    const TProductRecord& record = m_records[row];
    if (record.isNull(field))
        return QVariant();
    switch (field) {
    case ProductField::Id:
        return record.id;
    case ProductField::Contador:
        return record.contador;
    case ProductField::Preco:
        return record.preco;
    case ProductField::Produto:
        return ProdutoToText(record.produto);
    }
    return QVariant();
}

void TProductDataSet::Close()
{
    if (!Active())
        return;
    // Set before the signals so that slots already find the set inactive.
    m_state = State::Inactive;
    m_changed = false;
    emit recordsAboutToBeReset();
    m_records.clear();
    m_current = -1;
    m_eof = true;
    emit recordsReset();
}
