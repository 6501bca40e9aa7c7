#include "app/Confirmations.h"

#include "common/widgets/MessDlgs.h"

bool ConfirmYes(const QString& question)
{
    const TMessDlgButtons yesNo = MessDlgButtonBit(dbYes) | MessDlgButtonBit(dbNo);
    return MessDlg(question, dkConfirmation, yesNo, 0) == mrYes;
}

bool ConfirmDeleteRecord()
{
    const TMessDlgButtons okCancel = MessDlgButtonBit(dbOK) | MessDlgButtonBit(dbCancel);
    return MessDlg(QStringLiteral("Delete record?"), dkConfirmation, okCancel, 0) == mrOk;
}
