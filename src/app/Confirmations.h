#pragma once

#include <QString>

// A Yes/No question in the program's message dialog; true only for Yes.
bool ConfirmYes(const QString& question);
// The grid's own question before Ctrl+Delete ("Delete record?", OK and Cancel); true for OK.
bool ConfirmDeleteRecord();
