#pragma once

#include "payment/PixCharge.h"

#include <QString>

// The settings of the company page.
struct CompanySettings
{
    QString empresa;
    bool columns48 = false;
    bool imprPreco = false;
    // The shop's PIX account, as the operator typed it.
    QString chavePix;
    QString recebedorPix;
    QString cidadePix;
    bool comprovanteVenda = false;
    bool abrirGaveta = false;
};

CompanySettings LoadCompanySettings();
// Writes NumCol, Empresa and ImprPreco in that order, then each sale setting that differs
// from what the file gives, so that a station that sells nothing keeps its file as it was.
// A PIX key that is no key of its kind, or one whose code cannot be made (no name, no city),
// raises before anything is written; so does the settings store's error, at the key that
// failed, leaving the earlier keys written.
void SaveCompanySettings(const CompanySettings& settings);

// The shop's PIX account as saved, with no amount yet.
PixCharge ShopPixAccount();
