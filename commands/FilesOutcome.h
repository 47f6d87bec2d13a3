// What a command that writes or reads files reports when it ends: whether
// every file went through, which were written, and one line for each that did
// not. The import and export commands report through it.
#pragma once

#include "platform/ui/Error.h"

#include <QStringList>

struct VRL_FilesOutcome
{
    // Every file was written or taken in (or the user cancelled before the
    // rest).
    bool ok = false;
    bool cancelled = false;
    QStringList written;
    // One line per file that was not written or taken in: its name and why.
    QStringList failures;
    // One line per file taken in without some of its parts (an import that
    // succeeded tells them as a notice, not as an error).
    QStringList notices;
    // Why nothing was done at all (no permission, nothing to export).
    plat::Error error;
};
