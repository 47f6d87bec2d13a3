// The PDF service: on this desktop, a desktop entry "Open PDF in PDF Varnel"
// for application/pdf in the user's applications folder, so that other
// programs (and the print dialog's "open with") can hand PDF files to the
// program, which receives them as files to open.
#pragma once

#include <QString>

namespace VRL_PDFService {

enum class Outcome {
    Installed, // "Successfully installed PDF Varnel as a PDF service."
    AlreadyInstalled, // "PDF Varnel is already installed as a PDF service"
    CannotCreateFolder, // "Could not create the "PDF Services" Services directory"
    Failed, // "Could not install PDF Varnel as a PDF service."
    NoFolder, // no applications folder: nothing is shown
};

// The file name of the entry inside the applications folder.
QString entryFileName();

// The user's applications folder (XDG data home + "applications").
QString applicationsFolder();

// Installs the entry in `folder` for the program at `executable`, with the
// entry's visible name `name` (the localised "Open PDF in PDF Varnel"). An
// entry of ours whose program still exists counts as installed; an entry of
// ours pointing to a program that is gone is replaced; a file of that name
// that is not ours is left alone and the installation fails.
Outcome install(const QString& folder, const QString& executable, const QString& name);

// The English text shown for an outcome (empty for NoFolder); the caller
// localises it through the default strings table.
QString message(Outcome outcome);

// The entry's text (exposed for tests).
QString entryText(const QString& executable, const QString& name);

} // namespace VRL_PDFService
