/*
 * Edits the save options in the Save As panel and passes them to the document once the checks have
 * succeeded. prepareSaveOptionsAccessory() fills the controls from the document's options and
 * installs a validator on the panel. The validator reads the controls through options(), runs the
 * name check, asks for consent if a protected source would be written without passwords, and then
 * calls setSaveOptions(). Consent comes back through a sheet, so the run that asks refuses the
 * save and the sheet's callback accepts the dialog again.
 */
#include "document/SaveOptionsAccessory.h"
#include "document/DocumentStrings.h"

#include "document/PDFVarnelDocument.h"
#include "document/PanelNameCheck.h"
#include "model/VRL_PDFDocument.h"
#include "platform/l10n/Strings.h"
#include "platform/ui/Alert.h"
#include "platform/ui/FilePanelDialog.h"
#include "platform/ui/SavePanel.h"
#include "platform/ui/Sheet.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>

#include <memory>
#include <optional>
#include <utility>

namespace {

using VRL_DocumentStrings::text;

} // namespace

VRL_SaveOptionsAccessory::VRL_SaveOptionsAccessory(const VRL_SaveOptions& options, QWidget* parent)
    : QWidget(parent)
    , m_initial(options)
{
    setObjectName(QStringLiteral("SaveDocumentAsOptionsAccessory"));
    auto* form = new QFormLayout(this);
    m_filters = new VRL_FilterPopUp(options.filterPath, this);
    form->addRow(new QLabel(text("Filter:"), this), m_filters);
    // An unset password and an empty one look the same in the field; options() uses m_initial to
    // tell them apart.
    m_owner = new QLineEdit(options.ownerPassword.value_or(QString()), this);
    m_owner->setObjectName(QStringLiteral("ownerPassword"));
    m_owner->setEchoMode(QLineEdit::Password);
    // Both passwords may stay empty: the file is then written unprotected
    // (the panel asks first when the document's file was protected).
    form->addRow(new QLabel(text("Owner password (optional):"), this), m_owner);
    m_user = new QLineEdit(options.userPassword.value_or(QString()), this);
    m_user->setObjectName(QStringLiteral("userPassword"));
    m_user->setEchoMode(QLineEdit::Password);
    form->addRow(new QLabel(text("User password (optional):"), this), m_user);
    m_require = new QCheckBox(text("Require password to open document"), this);
    m_require->setChecked(options.requirePasswordToOpenDocument);
    form->addRow(m_require);
    m_printing = new QCheckBox(text("Allow Printing"), this);
    m_printing->setChecked(options.allowPrinting);
    form->addRow(m_printing);
    m_copying = new QCheckBox(text("Allow Copying"), this);
    m_copying->setChecked(options.allowCopying);
    form->addRow(m_copying);
}

VRL_SaveOptions VRL_SaveOptionsAccessory::options() const
{
    VRL_SaveOptions o = m_initial;
    // A field the user left empty counts as set to nothing only when the
    // option was set before; otherwise it stays unset.
    o.ownerPassword = m_owner->text().isEmpty() && !m_initial.ownerPassword
        ? std::nullopt
        : std::optional<QString>(m_owner->text());
    // Example: next to an owner password, a user password that was unset and stays blank remains
    // absent, and VRL_writerOptions() forbids copying and printing. One that was set and is now
    // cleared becomes the empty string, and the permissions keep their defaults.
    o.userPassword = m_user->text().isEmpty() && !m_initial.userPassword
        ? std::nullopt
        : std::optional<QString>(m_user->text());
    o.requirePasswordToOpenDocument = m_require->isChecked();
    o.allowPrinting = m_printing->isChecked();
    o.allowCopying = m_copying->isChecked();
    o.filterPath = m_filters->filterPath();
    o.chosen = true;
    return o;
}

bool PDFVarnelDocument::prepareSaveOptionsAccessory(plat::SavePanel* panel)
{
    auto* accessory = new VRL_SaveOptionsAccessory(saveOptions());
    panel->setAccessoryView(accessory);
    QPointer<PDFVarnelDocument> self(this);
    QPointer<VRL_SaveOptionsAccessory> guard(accessory);
    // The options and path the user agreed to write without protection.
    auto agreed = std::make_shared<std::optional<std::pair<QString, VRL_SaveOptions>>>();
    // agreed is shared because the validator and the alert's callback both hold it: the callback
    // writes what a later validator run reads.
    panel->setValidator([self, guard, panel, agreed](const QString& path) {
        if (!self || !guard)
            return true;
        const VRL_SaveOptions chosen = guard->options();
        if (!VRL_PanelNameCheck::confirm(
                panel, path, text("Save"), VRL_PanelNameCheck::contextFor(path, self.data(), chosen)))
            return false;
        // A file read protected, written without a password, loses its
        // protection: the user says so before anything is written.
        const plat::PDFWriteOptions writer = VRL_writerOptions(chosen);
        const bool unprotected = writer.ownerPassword.isEmpty() && writer.userPassword.isEmpty();
        // Consent holds for this exact path and these options. If the user then changes the name,
        // a check box or the filter, the pair differs and an unprotected save is asked about
        // again.
        const bool agreedToThis = *agreed && (*agreed)->first == path && (*agreed)->second == chosen;
        if (unprotected && self->sourceWasProtected() && !agreedToThis) {
            auto* alert = new plat::Alert;
            alert->setObjectName(QStringLiteral("unprotectedSaveAlert"));
            alert->setAlertStyle(plat::Alert::Style::Warning);
            alert->setMessageText(text("Save the document without password protection?"));
            alert->setInformativeText(text("The document was protected with a password. Without an owner or "
                                           "user password the new file can be opened, printed and copied "
                                           "by anyone."));
            alert->addButton(text("Save Without Protection"));
            alert->addButton(text("Cancel"));
            QPointer<plat::SavePanel> owner(panel);
            // The sheet can end after this run has returned false, so the panel is watched and
            // checked again before use.
            alert->beginSheet(panel->dialog(), [owner, agreed, path, chosen](int code) {
                if (code != plat::Sheet::FirstButton || !owner || !owner->dialog())
                    return;
                *agreed = std::make_pair(path, chosen);
                // The pair is stored before accept(), so a validator run that accept() starts
                // finds the consent and can get as far as setSaveOptions().
                owner->dialog()->accept();
            });
            return false;
        }
        self->setSaveOptions(chosen);
        return true;
    });
    return true;
}

// The flag is enough on its own, so the answer stays true even when there is no source PDF at hand
// or it does not report encryption.
bool PDFVarnelDocument::sourceWasProtected() const
{
    const auto pdf = sourcePDFDocument();
    return m_sourceWasEncrypted || (pdf && pdf->isEncrypted());
}
