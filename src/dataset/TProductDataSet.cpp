#include "dataset/TProductDataSet.h"

#include "common/AppError.h"

TProductDataSet::TProductDataSet(QObject* parent) : QObject(parent) {}
TProductDataSet::~TProductDataSet() = default;
void TProductDataSet::Open(const QString& fileName)
{
    m_fileName = fileName;
    m_state = State::Browse;
}
void TProductDataSet::SetRecNo(int) {}
bool TProductDataSet::Locate(qint32)
{
    return false;
}
int TProductDataSet::FindId(qint32) const
{
    return -1;
}
void TProductDataSet::Edit() {}
void TProductDataSet::Append() {}
void TProductDataSet::Post() {}
void TProductDataSet::Cancel() {}
void TProductDataSet::Delete() {}
void TProductDataSet::First() {}
void TProductDataSet::Next() {}
void TProductDataSet::SetAsString(ProductField, const QString&) {}
void TProductDataSet::SetAsFloat(ProductField, double) {}
void TProductDataSet::SetAsInteger(ProductField, qint64) {}
void TProductDataSet::SetNull(ProductField) {}
bool TProductDataSet::IsNull(ProductField) const
{
    return true;
}
QString TProductDataSet::AsString(ProductField) const
{
    return {};
}
qint32 TProductDataSet::AsInteger(ProductField) const
{
    return 0;
}
double TProductDataSet::AsFloat(ProductField) const
{
    return 0;
}
qint64 TProductDataSet::AsCurrency(ProductField) const
{
    return 0;
}
QVariant TProductDataSet::Value(int, ProductField) const
{
    return {};
}
void TProductDataSet::SaveToFile() {}
void TProductDataSet::Close()
{
    m_state = State::Inactive;
}
bool TProductDataSet::IdTaken(qint32, int) const
{
    return false;
}
void TProductDataSet::CheckActive() const {}
void TProductDataSet::CheckBrowse() {}
void TProductDataSet::SetCurrent(int) {}
TProductRecord& TProductDataSet::Target(ProductField)
{
    return m_buffer;
}
const TProductRecord& TProductDataSet::Source() const
{
    return m_buffer;
}
