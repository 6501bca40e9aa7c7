#pragma once

#include <QString>

class ProductCatalogue;

// The question before the shop's key is replaced at the operator's word, naming its file.
QString NewVoucherKeyQuestion(const QString& keyFile);
// Asks it, "Não" preselected, and on "Sim" replaces the key of catalogue's folder, journaled,
// and says so with the new key's fingerprint. Raises what the renewal raises; the old key
// then stays where it could not be replaced.
void AskAndRenewVoucherKey(ProductCatalogue& catalogue);
