/*
 * Asks the program's confirmation questions through its message dialogs and reduces the button
 * pressed to a bool, or to an optional where leaving without an answer matters. In the bool forms,
 * any result but Yes or OK counts as a refusal.
 */
#include "app/Confirmations.h"

#include "common/widgets/MessDlgs.h"

bool ConfirmYes(const QString& question)
{
    const TMessDlgButtons yesNo = MessDlgButtonBit(dbYes) | MessDlgButtonBit(dbNo);
    return MessDlg(question, dkConfirmation, yesNo, 0) == mrYes;
}

bool ConfirmYesDefaultNo(const QString& question)
{
    const TMessDlgButtons yesNo = MessDlgButtonBit(dbYes) | MessDlgButtonBit(dbNo);
    return MessDlgDefault(question, dkConfirmation, yesNo, dbNo) == mrYes;
}

bool ConfirmDeleteRecord()
{
    const TMessDlgButtons okCancel = MessDlgButtonBit(dbOK) | MessDlgButtonBit(dbCancel);
    // The grid's own question, in the English of the grid it stands for.
    return MessDlgLang(QStringLiteral("Delete record?"), dkConfirmation, okCancel, 0, lgEnglish) ==
           mrOk;
}

std::optional<bool> AskYesNoDeliberately(const QString& question)
{
    const TMessDlgButtons yesNo = MessDlgButtonBit(dbYes) | MessDlgButtonBit(dbNo);
    const int answer = MessDlgNoDefault(question, dkConfirmation, yesNo);
    // Closing the dialog gives neither result, and the caller must tell that apart from a No.
    if (answer != mrYes && answer != mrNo)
        return std::nullopt;
    return answer == mrYes;
}
