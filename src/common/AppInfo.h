#pragma once

#include <QString>

// Where the program keeps Produtos.xml, its settings file and FILE.TXT when no folder is
// named on the command line. Built from source it runs from its build folder or a copied
// folder and keeps them beside itself; installed as the package it lives in a folder the
// operator may not write to, so it keeps them in the operator's data folder.
enum class DataFolderRule
{
    BesideProgram,
    OperatorDataHome
};

// The rule this build was made with (the package is built with FICHAS_PACKAGED).
DataFolderRule BuiltDataFolderRule();
// The folder a rule gives, without a trailing "/": the executable's directory, or "fichas"
// in the XDG data home (~/.local/share/fichas). Nothing is created here.
QString DefaultDataFolder(DataFolderRule rule);

// The folder of the program's files, ending with "/": the one named with
// SetAppPathOverride, else DefaultDataFolder(BuiltDataFolderRule()).
QString AppPath();
// The host name with its first character ASCII-upper-cased and the rest ASCII-lower-cased;
// empty when the name cannot be read.
QString ComputerNameCapitalized();

// Names the folder of the program's files (the --data-dir option, and tests); a null
// QString goes back to the build's default. The computer name given is the raw name,
// before capitalising; a null QString restores the host name.
void SetAppPathOverride(const QString& path);
void SetComputerNameOverride(const QString& name);
