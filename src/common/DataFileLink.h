#pragma once

#include <QString>
#include <sys/types.h>

// The data folder may be writable by other users (a file server's share). A symbolic link
// in place of one of its files is followed only when it belongs to the user running the
// program or to root, the rule Linux applies in shared sticky folders; anyone else's link
// could make this run overwrite a file of the operator's elsewhere.

// Empty when path may be used; otherwise the operator's message naming the foreign link.
// A chain of links is checked link by link.
QString ForeignLinkError(const QString& path);
// Raises AppError with ForeignLinkError's message when there is one.
void RequireNoForeignLink(const QString& path);
// open(2) on a file of the data folder: a file that is no link is opened without following
// anything (O_NOFOLLOW), so a link planted after a check is never followed; the operator's
// own link is followed. Raises AppError for a foreign link; otherwise open's result and errno.
int OpenDataFile(const QString& path, int flags, mode_t mode = 0);
