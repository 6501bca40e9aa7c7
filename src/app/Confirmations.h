#pragma once

#include "journal/JournalEvent.h"

#include <QString>
#include <QVector>
#include <optional>

// A Yes/No question in the program's message dialog; true only for Yes.
bool ConfirmYes(const QString& question);
// The same with "Não" as the default and focused button, for a question whose hasty Enter
// would do harm.
bool ConfirmYesDefaultNo(const QString& question);
// The grid's own question before Ctrl+Delete ("Delete record?", OK and Cancel); true for OK.
bool ConfirmDeleteRecord();
// A Yes/No question that only a deliberate answer closes: neither button is the default,
// Enter and Escape do nothing, "S" and "N" answer. Nothing when closed without an answer.
std::optional<bool> AskYesNoDeliberately(const QString& question);
// Before a close over altered lines of the period, which its totals leave out: how many and
// which, and whether to close all the same ("Não" the default). True when there are none.
bool ConfirmCloseOverUnreadable(const QVector<JournalEvent>& unreadable);
