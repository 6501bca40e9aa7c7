#pragma once

#include <QString>

// A Yes/No question in the program's message dialog; true only for Yes.
bool ConfirmYes(const QString& question);
// The same with "Não" as the default and focused button, for a question whose hasty Enter
// would do harm.
bool ConfirmYesDefaultNo(const QString& question);
// The grid's own question before Ctrl+Delete ("Delete record?", OK and Cancel); true for OK.
bool ConfirmDeleteRecord();
