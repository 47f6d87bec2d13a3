// The protection and filter a document is saved with. Save As sets them
// through its options accessory; they stay with the document and apply to
// every later save. Until they are set, a document read from an encrypted
// file is not written: its protection would be lost.
#pragma once

#include "platform/pdf/PDFDocument.h"

#include <QString>
#include <optional>

struct VRL_SaveOptions
{
    // Absent: never set; the empty string: set to nothing (the two differ in
    // the table of writerOptions()).
    std::optional<QString> ownerPassword;
    std::optional<QString> userPassword;
    // Granted to those who open the file with the user password.
    bool allowCopying = true;
    bool allowPrinting = true;
    // Only the save panel's name check reads it: with it on, a file name is
    // refused unless an owner password is given.
    bool requirePasswordToOpenDocument = false;
    // The chosen filter file (empty: none).
    QString filterPath;
    // True once Save As chose these options; before that a document read
    // from an encrypted file is written with that file's own protection.
    bool chosen = false;

    bool operator==(const VRL_SaveOptions&) const = default;
};

// The writer's options for the save options. With O the owner password when
// set and not empty, and U the user password:
//   O, U never set   owner O, user O, copying and printing forbidden
//   O, U empty       owner O, user O, permissions left at their default
//   O, U not empty   owner O, user U, allowCopying and allowPrinting
//   no O, U not empty  user U, allowCopying and allowPrinting
//   no O, no U       no protection
plat::PDFWriteOptions VRL_writerOptions(const VRL_SaveOptions& options);
