// The password gate of the commands that take content out of a PDF whose
// owner restricted it: copying, printing, Save As and every export. Each
// command states the permission it needs; without it, the gate asks for the
// password on a sheet, unlocks the PDF with it and runs the command again
// when the unlocked PDF now allows it (else it beeps). The writers check the
// same permission themselves (refusal()), so a caller that never shows the
// sheet cannot get around it.
#pragma once

#include "platform/ui/Error.h"

#include <QString>

#include <functional>
#include <memory>

class QWidget;

namespace plat {
class PDFDocument;
}

namespace VRL_PermissionGate {

enum class Command {
    Copy,
    Print,
    SaveAs,
    ExportSpeech,
    ExportText,
    ExportBitmaps,
    ExportSelectedPages,
    Explode,
    ExportEvenOdd,
    ExplodeOutlines,
};

// Whether the command may run on the PDF as it is now.
bool entryAllowed(const plat::PDFDocument& pdf, Command command);
// Whether, after an unlock, the command is sent again.
bool rerunAllowed(const plat::PDFDocument& pdf, Command command);
// The sheet's explanation for the command.
QString message(Command command);
// The error a writer returns when the PDF does not allow the command; a
// null error when it does.
plat::Error refusal(const plat::PDFDocument& pdf, Command command);

// True when the PDF allows the command now: the caller goes on. Otherwise
// begins the password sheet on the window and answers false; after OK the
// PDF is unlocked with the typed password and `rerun` (the command sent
// again) runs from the main queue when the rerun condition holds, else the
// beep sounds. Cancel does nothing.
bool passOrAsk(QWidget* window, const std::shared_ptr<plat::PDFDocument>& pdf, Command command,
    const std::function<void()>& rerun);

} // namespace VRL_PermissionGate
