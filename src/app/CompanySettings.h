#pragma once

#include <QString>

// The three settings of the company page.
struct CompanySettings
{
    QString empresa;
    bool columns48 = false;
    bool imprPreco = false;
};

CompanySettings LoadCompanySettings();
// Writes NumCol, Empresa and ImprPreco in that order; raises the settings store's error at
// the key that failed, leaving the earlier keys written.
void SaveCompanySettings(const CompanySettings& settings);
