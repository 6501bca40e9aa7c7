#pragma once

#include <QByteArray>
#include <QString>

// The shop's key for the vouchers' codes: a file of the data folder, made on first use and
// shared by every station on the folder. Whoever reads it can make codes, so it is readable
// and writable by its owner and the folder's group only; and since vouchers printed with it
// are checked with it, it must stay in the folder as long as they are handed in.
namespace VoucherKey {
QString FileFor(const QString& folder);
// The key of the folder of catalogueFile, made under the catalogue's lock when there is none
// yet. Raises AppError when it cannot be read or made, or is not a key.
QByteArray Load(const QString& catalogueFile);
} // namespace VoucherKey
