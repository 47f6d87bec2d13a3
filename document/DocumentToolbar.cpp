// The document window's toolbar as the user arranges it: which items it
// shows and in what order, chosen in the "Customize Toolbar" sheet and kept
// in the settings ("VRL_ToolbarItems") for every window opened afterwards.
#include "document/DocumentStrings.h"
#include "document/DocumentWindow.h"
#include "document/PDFVarnelDocument.h"

#include "platform/l10n/Strings.h"
#include "platform/store/PlistValue.h"
#include "platform/store/UserDefaults.h"
#include "platform/ui/Sheet.h"

#include <QAction>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

const QString kToolbarItemsKey = QStringLiteral("VRL_ToolbarItems");
// Name of the dynamic property that holds an item's identifier. Its value should be one of the
// names listed below, or the sheet leaves the item out.
const char* const kItemLabel = "vrl_englishLabel";

using VRL_DocumentStrings::text;

} // namespace

// These names are stored and compared untranslated; only the sheet translates them for display.
// Their order is also the default order.
QStringList DocumentWindowController::allToolbarItemIdentifiers()
{
    return { QStringLiteral("View Mode"), QStringLiteral("Markup"), QStringLiteral("View"),
        QStringLiteral("History"), QStringLiteral("Page"), QStringLiteral("Zoom"),
        QStringLiteral("Display Box"), QStringLiteral("Print"), QStringLiteral("Search") };
}

QStringList DocumentWindowController::defaultToolbarItemIdentifiers()
{
    return allToolbarItemIdentifiers();
}

QStringList DocumentWindowController::keptToolbarItemIdentifiers()
{
    const plat::UserDefaults& defaults = plat::UserDefaults::standard();
    // Tests for a stored value rather than an empty list, so a user who unchecked everything does
    // not get the defaults back.
    if (!defaults.hasStoredValue(kToolbarItemsKey))
        return defaultToolbarItemIdentifiers();
    return defaults.stringArrayFor(kToolbarItemsKey);
}

// The identifier is read once, here, so the property has to be set before the call. The action is
// kept because a toolbar shows and hides an added widget through its action.
void DocumentWindowController::addToolbarItem(QWidget* item)
{
    if (!m_toolbar || !item)
        return;
    QAction* action = m_toolbar->addWidget(item);
    m_toolbarItems.append({ item->property(kItemLabel).toString(), action });
}

QStringList DocumentWindowController::toolbarItemIdentifiers() const
{
    QStringList shown;
    if (!m_toolbar)
        return shown;
    // Walks the toolbar's actions because m_toolbarItems stays in the order of adding and does not
    // follow rearrangements.
    for (QAction* action : m_toolbar->actions())
        for (const auto& [identifier, item] : m_toolbarItems)
            if (item == action && action->isVisible())
                shown << identifier;
    return shown;
}

void DocumentWindowController::setToolbarItemIdentifiers(const QStringList& identifiers)
{
    if (!m_toolbar)
        return;
    // The chosen items first, in their order, then the others hidden.
    QList<QAction*> order;
    // Unknown identifiers match nothing and are dropped; a repeated one counts at its first place.
    for (const QString& identifier : identifiers)
        for (const auto& [id, action] : m_toolbarItems)
            if (id == identifier && !order.contains(action))
                order << action;
    for (const auto& [id, action] : m_toolbarItems) {
        // Visibility is set before the action is appended below; afterwards every action would be
        // in the list and none would be hidden.
        action->setVisible(order.contains(action));
        if (!order.contains(action))
            order << action;
    }
    if (m_toolbar->actions() == order)
        return;
    // Moved to the end one after the other, they end up in that order.
    for (QAction* action : order) {
        // From A, B, C to C, A, B: C is already last and stays, then A moves to give B, C, A, and
        // B moves to give C, A, B.
        if (m_toolbar->actions().constLast() == action)
            continue;
        m_toolbar->removeAction(action);
        m_toolbar->addAction(action);
    }
}

void DocumentWindowController::runToolbarCustomizationPalette()
{
    // The search by object name keeps a second sheet from opening over one already up on this
    // window.
    QWidget* owner = window();
    if (!owner || !m_toolbar || owner->findChild<QDialog*>(QStringLiteral("customizeToolbarSheet")))
        return;
    auto* sheet = new QDialog(owner);
    sheet->setObjectName(QStringLiteral("customizeToolbarSheet"));
    sheet->setWindowTitle(text("Customize Toolbar"));
    auto* layout = new QVBoxLayout(sheet);
    layout->addWidget(
        new QLabel(text("Choose the items of the toolbar; drag them into the order you want."), sheet));
    auto* list = new QListWidget(sheet);
    list->setObjectName(QStringLiteral("toolbarItemsList"));
    list->setDragDropMode(QAbstractItemView::InternalMove);
    list->setDefaultDropAction(Qt::MoveAction);
    layout->addWidget(list);
    // The items shown, in their order, then the hidden ones.
    const auto fill = [list](const QStringList& shown) {
        // Cleared first because the same function fills the list at the start and again for the
        // default set.
        list->clear();
        QStringList order = shown;
        for (const QString& identifier : allToolbarItemIdentifiers())
            if (!order.contains(identifier))
                order << identifier;
        for (const QString& identifier : order) {
            // A shown item may carry an identifier outside the known set; it gets no row.
            if (!allToolbarItemIdentifiers().contains(identifier))
                continue;
            auto* row = new QListWidgetItem(text(identifier.toUtf8().constData()), list);
            // The row's text is translated, so the identifier travels separately for the result to
            // be stored.
            row->setData(Qt::UserRole, identifier);
            // Without the drop flag a row cannot be dropped onto another, only between rows, so
            // dragging reorders and does not overwrite.
            row->setFlags(
                Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsDragEnabled);
            row->setCheckState(shown.contains(identifier) ? Qt::Checked : Qt::Unchecked);
        }
    };
    fill(toolbarItemIdentifiers());
    auto* row = new QHBoxLayout;
    auto* defaults = new QPushButton(text("Use Default Set"), sheet);
    defaults->setObjectName(QStringLiteral("toolbarDefaultSetButton"));
    // Only refills the list: the toolbar and the settings stay as they are until the sheet is
    // accepted.
    connect(defaults, &QPushButton::clicked, sheet, [fill] { fill(defaultToolbarItemIdentifiers()); });
    row->addWidget(defaults);
    row->addStretch();
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, sheet);
    buttons->button(QDialogButtonBox::Ok)->setText(text("Done"));
    buttons->button(QDialogButtonBox::Cancel)->setText(text("Cancel"));
    connect(buttons, &QDialogButtonBox::accepted, sheet, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, sheet, &QDialog::reject);
    row->addWidget(buttons);
    layout->addLayout(row);

    // The sheet answers later, when the controller or the list may be gone; guarded pointers let
    // the handler notice.
    QPointer<DocumentWindowController> self(this);
    QPointer<QListWidget> rows(list);
    plat::Sheet::begin(sheet, owner, [self, rows](int code) {
        if (!self || !rows || code != plat::Sheet::OK)
            return;
        QStringList chosen;
        // Rows are read from top to bottom after any dragging, so their order becomes the
        // toolbar's order.
        for (int i = 0; i < rows->count(); ++i)
            if (rows->item(i)->checkState() == Qt::Checked)
                chosen << rows->item(i)->data(Qt::UserRole).toString();
        plat::PlistArray kept;
        for (const QString& identifier : chosen)
            kept.emplace_back(identifier);
        plat::UserDefaults::standard().setObject(kToolbarItemsKey, plat::PlistValue(std::move(kept)));
        // Rearranges this window at once; other windows already open are not touched here.
        self->setToolbarItemIdentifiers(chosen);
    });
}
