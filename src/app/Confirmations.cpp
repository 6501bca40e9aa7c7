#include "app/Confirmations.h"

#include "common/widgets/MessDlgs.h"

#include <algorithm>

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

bool ConfirmCloseOverUnreadable(const QVector<JournalEvent>& unreadable)
{
    if (unreadable.isEmpty())
        return true;
    const qsizetype count = unreadable.size();
    QString question =
        count == 1 ? QStringLiteral("Há 1 linha do movimento que não pode ser lida; ela ficará "
                                    "fora do fechamento. Fechar assim mesmo?")
                   : QStringLiteral("Há %1 linhas do movimento que não podem ser lidas; elas "
                                    "ficarão fora do fechamento. Fechar assim mesmo?")
                         .arg(count);
    // The lines themselves, so that they can be looked at first; a few are enough.
    constexpr qsizetype Named = 3;
    question += QStringLiteral("\n");
    for (qsizetype i = 0; i < std::min(count, Named); ++i)
        question += QStringLiteral("\n%1: %2").arg(unreadable[i].Where(), unreadable[i].why);
    if (count > Named)
        question += QStringLiteral("\n(e mais %1)").arg(count - Named);
    return ConfirmYesDefaultNo(question);
}
