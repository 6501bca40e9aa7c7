#pragma once

#include <QString>

// The executable's directory, ending with "/".
QString AppPath();
// The host name with its first character ASCII-upper-cased and the rest ASCII-lower-cased;
// empty when the name cannot be read.
QString ComputerNameCapitalized();

// Seams for tests: a non-null value replaces what the system reports; a null QString
// restores it. The computer name given is the raw name, before capitalising.
void SetAppPathOverride(const QString& path);
void SetComputerNameOverride(const QString& name);
