#include "app/VoucherKeyRenewal.h"

#include "app/Confirmations.h"
#include "common/Clock.h"
#include "common/widgets/MessDlgs.h"
#include "dataset/ProductCatalogue.h"
#include "dataset/VoucherKey.h"

#include <QDir>
#include <QFileInfo>

QString NewVoucherKeyQuestion(const QString& keyFile)
{
    return QStringLiteral("Gerar uma nova chave das fichas em %1?\n\nTodas as fichas com código "
                          "impressas antes dela serão lidas como \"FICHA INVÁLIDA\" na Baixa de "
                          "Fichas. Guarde antes uma cópia do arquivo atual.")
        .arg(QDir::toNativeSeparators(keyFile));
}

void AskAndRenewVoucherKey(ProductCatalogue& catalogue)
{
    const QString file = VoucherKey::FileFor(QFileInfo(catalogue.FileName()).absolutePath());
    if (!ConfirmYesDefaultNo(NewVoucherKeyQuestion(file)))
        return;
    const QString fingerprint = VoucherKey(catalogue.FileName()).Renew(ClockNow());
    MessDlg(QStringLiteral("Nova chave das fichas gravada em %1 e registrada no movimento (%2).")
                .arg(QDir::toNativeSeparators(file), VoucherKey::DetailOf(fingerprint)),
            dkInformation, MessDlgButtonBit(dbOK), 0);
}
