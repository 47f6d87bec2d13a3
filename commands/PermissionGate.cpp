/*
 * Maps each command to the permission it needs and asks for a password when the PDF withholds it.
 * Two tables do the mapping: one for the first attempt, one for the repeat after an unlock, which
 * asks at least as much for each command. The refusal error and the sheet both rest on the first
 * table, so a writer and the gate agree on when a command is barred. No state is kept between
 * calls; the sheet's callback carries what the repeat needs.
 */
#include "commands/PermissionGate.h"

#include "document/PasswordSheet.h"
#include "platform/base/Dispatch.h"
#include "platform/l10n/Strings.h"
#include "platform/pdf/PDFDocument.h"

namespace VRL_PermissionGate {

namespace {

QString tr(const char* s)
{
    return plat::tr(plat::kDefaultStringsTable, s);
}

// The owner, or a user of a file that withholds nothing: writing a copy
// then takes away no restriction.
bool mayWriteCopies(const plat::PDFDocument& pdf)
{
    return pdf.grantsEveryPermission();
}

bool copyAndPrint(const plat::PDFDocument& pdf)
{
    return pdf.allowsCopying() && pdf.allowsPrinting();
}

} // namespace

bool entryAllowed(const plat::PDFDocument& pdf, Command command)
{
    // With no default case, a value outside the enumeration drops through to false and is denied.
    switch (command) {
    case Command::Copy:
    case Command::ExportSpeech:
    case Command::ExportText:
        return pdf.allowsCopying();
    case Command::Print:
        return pdf.allowsPrinting();
    case Command::ExportBitmaps:
        return copyAndPrint(pdf);
    case Command::SaveAs:
    case Command::ExportSelectedPages:
    case Command::Explode:
    case Command::ExportEvenOdd:
    case Command::ExplodeOutlines:
        return mayWriteCopies(pdf);
    }
    return false;
}

bool rerunAllowed(const plat::PDFDocument& pdf, Command command)
{
    switch (command) {
    case Command::Copy:
        return pdf.allowsCopying();
    case Command::Print:
        return pdf.allowsPrinting();
    // Speech and text need copying alone on entry but printing as well here, so an unlock that
    // grants only copying ends in the beep.
    case Command::ExportSpeech:
    case Command::ExportText:
    case Command::ExportBitmaps:
        return copyAndPrint(pdf);
    case Command::SaveAs:
    case Command::ExportSelectedPages:
    case Command::Explode:
    case Command::ExportEvenOdd:
    case Command::ExplodeOutlines:
        return mayWriteCopies(pdf);
    }
    return false;
}

QString message(Command command)
{
    switch (command) {
    case Command::Copy:
        return tr("Without the proper password you do not have permission to copy from this document.");
    case Command::Print:
        return tr("Without the proper password you do not have permission to print this document.");
    case Command::SaveAs:
        return tr("Without the proper password you do not have permission to save this document.");
    default:
        return tr("Without the proper password you do not have permission to export from this document.");
    }
}

plat::Error refusal(const plat::PDFDocument& pdf, Command command)
{
    if (entryAllowed(pdf, command))
        return {};
    return plat::Error(QStringLiteral("PDF Varnel"), -3, message(command));
}

bool passOrAsk(QWidget* window, const std::shared_ptr<plat::PDFDocument>& pdf, Command command,
    const std::function<void()>& rerun)
{
    // A null PDF passes, as there are no permissions to check.
    if (!pdf || entryAllowed(*pdf, command))
        return true;
    // Held weakly, so an open sheet does not keep the document alive; if it has gone by the time
    // of the callback, nothing runs.
    std::weak_ptr<plat::PDFDocument> weak = pdf;
    VRL_EnterPasswordSheet::begin(window, message(command), [weak, command, rerun](const QString& password) {
        const std::shared_ptr<plat::PDFDocument> locked = weak.lock();
        if (!locked)
            return;
        // The result of the unlock is not looked at: the permissions read afterwards decide, so a
        // password that changes nothing leads to the beep.
        locked->unlockWithPassword(password);
        if (rerunAllowed(*locked, command))
            plat::Dispatch::mainAsync(rerun);
        else
            VRL_EnterPasswordSheet::beep();
    });
    // The caller must stop here; the command comes back only through rerun.
    return false;
}

} // namespace VRL_PermissionGate
