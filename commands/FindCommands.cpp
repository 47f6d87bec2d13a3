/*
 * Keeps a document's search category, the menu that chooses it and the count of hits in step. One
 * object lives as a child of each document it is installed into, answers the category command, and
 * listens for the end of finds to refresh the count. Choosing a category stops the running find,
 * empties the results and searches again for the text still in the field. The window and its
 * controls may be absent, so they are tested before use.
 */
#include "commands/FindCommands.h"

#include "canvas/DocumentCanvas.h"
#include "commands/MenuValidation.h"
#include "document/DocumentWindow.h"
#include "model/VRL_PDFDocument.h"
#include "platform/l10n/Strings.h"
#include "platform/notify/NotificationCenter.h"
#include "platform/pdf/PDFTypes.h"
#include "platform/pdfview/PDFView.h"
#include "platform/ui/MenuItemState.h"
#include "platform/ui/ResponderChain.h"
#include "platform/ui/SearchField.h"
#include "platform/ui/UserInterfaceItem.h"

#include <QAction>
#include <QLabel>
#include <QMenu>

namespace {

QString text(const char* s)
{
    return plat::tr(plat::kDefaultStringsTable, s);
}

} // namespace

VRL_FindCommands::VRL_FindCommands(PDFVarnelDocument* document)
    : QObject(document)
    , m_document(document)
{
    // The install method finds an existing object by this name, so the two strings must stay the
    // same.
    setObjectName(QStringLiteral("VRL_FindCommands"));
    plat::ResponderChain::registerHandler(
        document, QStringLiteral("setSearchCategoryFrom"),
        [this](QObject* sender) {
            // The category travels in the action's tag; a sender that is not an action is ignored.
            if (auto* action = qobject_cast<QAction*>(sender))
                setSearchCategory(plat::MenuItemState::tag(action));
        },
        [this](plat::UserInterfaceItem& item) {
            if (!m_document)
                return false;
            // The check mark is brought up to date whether or not the validation then allows the
            // item.
            item.setState(item.tag() == m_document->searchCategory() ? Qt::Checked : Qt::Unchecked);
            return VRL_MenuValidation::validateDocumentItem(m_document, nullptr, item);
        });
    // The count follows every page of a page find, and the end of either find.
    auto& center = plat::NotificationCenter::defaultCenter();
    const auto count = [this](const plat::Notification& n) {
        // The observers below name no sender, so this test drops finds in other PDFs. It asks for
        // the source PDF at each notification, so it stays right if the document's source is
        // replaced.
        const auto pdf = m_document ? m_document->sourcePDFDocument() : nullptr;
        if (pdf && n.sender == static_cast<const plat::PDFDocument*>(pdf.get()))
            updateFoundLabel();
    };
    center.observeOnMain(this, plat::PDFNotification::DidEndPageFind, nullptr, count);
    center.observeOnMain(this, plat::PDFNotification::DidEndFind, nullptr, count);
    center.observeOnMain(this, VRL_FindInAnnotationsNotification::DidEnd, nullptr, count);
    // The hits still on their way when a page find ends join the list then.
    connect(document, &PDFVarnelDocument::findEnded, this, [this] { updateFoundLabel(); });
}

// A repeated call returns the object already there, as a second one would register the handler and
// the observers again. A new object belongs to the document and is deleted with it.
VRL_FindCommands* VRL_FindCommands::install(PDFVarnelDocument* document)
{
    if (!document)
        return nullptr;
    if (auto* existing = document->findChild<VRL_FindCommands*>(
            QStringLiteral("VRL_FindCommands"), Qt::FindDirectChildrenOnly))
        return existing;
    return new VRL_FindCommands(document);
}

DocumentWindowController* VRL_FindCommands::windowController() const
{
    return VRL_loadedDocumentWindow(m_document);
}

void VRL_FindCommands::setupSearchMenuTemplate(DocumentWindowController* window)
{
    plat::SearchField* field = window ? window->searchField() : nullptr;
    // Nothing is left to do when the field already has this menu; another field is given the same
    // menu without building it again.
    if (!field || (m_template && field->searchMenuTemplate() == m_template.data()))
        return;
    if (!m_template) {
        // The window owns the menu. When the window deletes it, m_template becomes null and the
        // next setup builds a new one.
        m_template = new QMenu(window->window());
        m_template->setObjectName(QStringLiteral("searchMenuTemplate"));
        const auto category = [this](const char* title, int tag) {
            QAction* action = m_template->addAction(text(title));
            action->setCheckable(true);
            plat::MenuItemState::setCommand(action, QStringLiteral("setSearchCategoryFrom"));
            plat::MenuItemState::setTag(action, tag);
            connect(action, &QAction::triggered, this, [this, tag] { setSearchCategory(tag); });
            return action;
        };
        m_onPages = category("Find on pages", 0);
        m_inAnnotations = category("Find in annotations", 1);
        m_template->addSeparator();
        const auto tagged = [this](const QString& title, int tag) {
            QAction* action = m_template->addAction(title);
            plat::MenuItemState::setTag(action, tag);
            return action;
        };
        tagged(text("Recent Searches"), plat::SearchField::RecentsTitleTag)->setEnabled(false);
        tagged(text("No recent searches"), plat::SearchField::NoRecentsTag)->setEnabled(false);
        tagged(text("Recents"), plat::SearchField::RecentsTag);
        QAction* separator = m_template->addSeparator();
        // Carries the tag of the "Recent Searches" title, so what the field does by that tag
        // covers both rows.
        plat::MenuItemState::setTag(separator, plat::SearchField::RecentsTitleTag);
        // "Clear" as a verb: its own key in the table.
        const QString clear = plat::tr("Localizable", "Clear (verb)");
        // Getting the key itself back means the table has no entry for it, and plain "Clear" is
        // shown instead of the key.
        tagged(clear == QLatin1String("Clear (verb)") ? QStringLiteral("Clear") : clear,
            plat::SearchField::ClearRecentsTag);
    }
    // Done even when the menu was built earlier.
    updateCategoryChecks();
    field->setMaximumRecents(kMaximumRecentSearches);
    field->setSearchMenuTemplate(m_template);
}

void VRL_FindCommands::updateCategoryChecks()
{
    const int category = m_document ? m_document->searchCategory() : 0;
    // The two actions exist only once the menu has been built, while the category can change
    // before that.
    if (m_onPages)
        m_onPages->setChecked(category == 0);
    if (m_inAnnotations)
        m_inAnnotations->setChecked(category != 0);
}

void VRL_FindCommands::setSearchCategory(int category)
{
    if (!m_document || (category != 0 && category != 1))
        return;
    // The order matters: the running find is stopped before the category changes, and both result
    // lists are emptied before the new search, so hits of the old category don't stay among the
    // new. Choosing the current category again takes the same path and repeats the search.
    m_document->abortFind();
    m_document->setSearchCategory(category);
    m_document->clearSearchResults();
    m_document->clearAnnotationSearchResults();
    updateCategoryChecks();
    DocumentWindowController* window = windowController();
    if (window && window->pdfView())
        window->pdfView()->clearSelection();
    // The field's text is searched again in the new category.
    const QString term = window && window->searchField() ? window->searchField()->text() : QString();
    // Called with an empty term too, when the field is empty or there is no window.
    m_document->findString(term);
    // Without a term there is no count to show, so the label is emptied directly.
    if (term.isEmpty() && window && window->listStatusLabel())
        window->listStatusLabel()->clear();
}

QString VRL_FindCommands::foundText(qint64 count)
{
    return QStringLiteral("%1 %2").arg(text("Found:")).arg(count);
}

void VRL_FindCommands::updateFoundLabel()
{
    DocumentWindowController* window = windowController();
    if (!m_document || !window || !window->listStatusLabel())
        return;
    // A term without hits reads "Found: 0", while no term at all leaves the label empty.
    window->listStatusLabel()->setText(
        m_document->searchString().isEmpty() ? QString() : foundText(m_document->searchResults().size()));
}
