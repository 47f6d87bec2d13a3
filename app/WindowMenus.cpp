// The menu bars of the program's windows: every document window carries its
// own, the small application window holds one while no document is open.
// Open Recent lists the recent documents, the Window menu the open document
// windows.
#include "app/AppDelegate.h"
#include "app/MainMenu.h"

#include "platform/store/PlistValue.h"
#include "platform/store/UserDefaults.h"
#include "platform/ui/ActionDispatcher.h"
#include "platform/ui/Document.h"
#include "platform/ui/DocumentController.h"
#include "platform/ui/MenuBuilder.h"
#include "platform/ui/WindowController.h"

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>

namespace {

// Holds a list of local paths as plain strings, written and read by the store that
// setupRecentDocuments installs.
const QString kRecentKey = QStringLiteral("VRL_RecentDocuments");
// Property that marks the items added here, so a refill removes just those and leaves the menu's
// fixed entries alone.
const char* const kDynamic = "vrl_dynamicItem";

void removeDynamicItems(QMenu* menu)
{
    // actions() returns a list by value, so removing items does not disturb the loop. Deletion is
    // put off to the event loop, as an action may still be in the middle of delivering its signal.
    for (QAction* a : menu->actions()) {
        if (a->property(kDynamic).toBool()) {
            menu->removeAction(a);
            a->deleteLater();
        }
    }
}

// Inserts in front of the given action, or at the end of the menu when it is null.
QAction* dynamicAction(QMenu* menu, const QString& title, QAction* before)
{
    auto* a = new QAction(title, menu);
    a->setProperty(kDynamic, true);
    menu->insertAction(before, a);
    return a;
}

} // namespace

// Rebuilds the recent entries each time the menu is about to show. With no shared controller the
// old entries are still removed, leaving just the fixed ones.
void VRL_AppDelegate::fillOpenRecentMenu(QMenu* menu)
{
    if (!menu)
        return;
    removeDynamicItems(menu);
    auto* controller = plat::DocumentController::sharedIfAny();
    if (!controller)
        return;
    // Taken after the old entries are gone, so it is the first fixed item. Inserting each entry
    // before it keeps the list's order: paths A and B give A, B, a separator, then the fixed
    // items.
    QAction* first = menu->actions().isEmpty() ? nullptr : menu->actions().constFirst();
    const QList<QUrl> urls = controller->recentDocumentUrls();
    for (const QUrl& url : urls) {
        const QString path = url.toLocalFile();
        QAction* a = dynamicAction(menu, QFileInfo(path).fileName(), first);
        a->setToolTip(path);
        a->setStatusTip(path);
        // With the controller as context the connection ends with it, so the captured pointer is
        // not used after its deletion.
        QObject::connect(a, &QAction::triggered, controller, [controller, url] {
            controller->openDocument(url, true, [](plat::Document*, bool, const plat::Error& error) {
                if (!error.isNull())
                    plat::presentError(nullptr, error);
            });
        });
    }
    if (!urls.isEmpty())
        dynamicAction(menu, QString(), first)->setSeparator(true);
}

// Appends one entry for each loaded, unclosed document window, so a document with two windows
// appears twice under the same name. The entry of the window that holds current is ticked; with a
// null current none is.
void VRL_AppDelegate::fillWindowMenu(QMenu* menu, QWidget* current)
{
    if (!menu)
        return;
    removeDynamicItems(menu);
    auto* controller = plat::DocumentController::sharedIfAny();
    if (!controller)
        return;
    bool first = true;
    for (plat::Document* document : controller->documents()) {
        for (plat::WindowController* wc : document->windowControllers()) {
            if (!wc->isWindowLoaded() || wc->isClosed())
                continue;
            QWidget* window = wc->window();
            // The separator is added with the first entry found, so a menu without document
            // windows gets no stray line.
            if (first) {
                dynamicAction(menu, QString(), nullptr)->setSeparator(true);
                first = false;
            }
            QAction* a = dynamicAction(menu, document->displayName(), nullptr);
            a->setCheckable(true);
            a->setChecked(current && window == current->window());
            // The window may be deleted while its entry still exists; the guarded pointer then
            // turns the click into nothing.
            QPointer<QWidget> target(window);
            QObject::connect(a, &QAction::triggered, menu, [target] {
                if (!target)
                    return;
                if (target->isMinimized())
                    target->showNormal();
                target->raise();
                target->activateWindow();
            });
        }
    }
}

// Builds a bar whose commands go through a dispatcher of its own, owned by the window. An empty
// busy function means that no gate is set. The submenus are looked up by their English titles, so
// this must happen before the bar is localized.
QMenuBar* VRL_AppDelegate::makeMenuBar(QWidget* window, std::function<bool()> busy)
{
    auto* dispatcher = new plat::ActionDispatcher(window);
    // While the document is busy only its Cancel command gets through, and
    // Quit, which asks first whether to stop the job (as closing does).
    if (busy)
        dispatcher->setGate([busy](const QString& command) {
            return command == QLatin1String("cancelOperation") || command == QLatin1String("terminate")
                || !busy();
        });
    QMenuBar* bar = VRL_MainMenu::buildMenuBar(dispatcher, window);
    QMenu* recent
        = plat::MenuBuilder::findMenu(bar, { QStringLiteral("File"), QStringLiteral("Open Recent") });
    QMenu* windows = plat::MenuBuilder::findMenu(bar, { QStringLiteral("Window") });
    QMenu* bookmarks = plat::MenuBuilder::findMenu(bar, { QStringLiteral("Bookmarks") });
    VRL_MainMenu::localizeMenuBarMenus(bar);
    if (recent)
        connect(recent, &QMenu::aboutToShow, this, [recent] { fillOpenRecentMenu(recent); });
    if (windows) {
        QPointer<QWidget> owner(window);
        connect(windows, &QMenu::aboutToShow, this, [windows, owner] { fillWindowMenu(windows, owner); });
    }
    // setupUserBookmarksMenu works on m_bookmarksMenu, so that member points to this bar's menu
    // during the call and is then put back. The menu already held there needs no such detour.
    if (bookmarks && bookmarks != m_bookmarksMenu) {
        connect(bookmarks, &QMenu::aboutToShow, this, [this, bookmarks] {
            QPointer<QMenu> keep = m_bookmarksMenu;
            m_bookmarksMenu = bookmarks;
            setupUserBookmarksMenu();
            m_bookmarksMenu = keep;
        });
    }
    // Validation and commands start in the window the bar belongs to.
    QPointer<QWidget> owner(window);
    dispatcher->setChainStart([owner]() -> QWidget* {
        if (!owner)
            return nullptr;
        // The focus widget counts only if it lies in this bar's window; otherwise the search for a
        // command's target starts at the window itself. Once the window is gone there is no start
        // at all.
        QWidget* focus = QApplication::focusWidget();
        return focus && focus->window() == owner ? focus : owner.data();
    });
    return bar;
}

// Shows the application window exactly when no document that is staying open has a loaded,
// unclosed window. A document that is closing is passed over even while still listed, and a
// missing controller counts as no documents.
void VRL_AppDelegate::updateApplicationWindowVisibility()
{
    auto* controller = plat::DocumentController::sharedIfAny();
    if (!m_window)
        return;
    bool anyDocumentWindow = false;
    for (plat::Document* document : controller ? controller->documents() : QList<plat::Document*>()) {
        if (document->isClosing())
            continue;
        for (plat::WindowController* wc : document->windowControllers())
            anyDocumentWindow |= wc->isWindowLoaded() && !wc->isClosed();
    }
    if (anyDocumentWindow)
        m_window->hide();
    else if (!m_window->isVisible())
        m_window->show();
}

void VRL_AppDelegate::setupRecentDocuments()
{
    // The program makes the shared controller before the launch; without
    // one there is nothing to keep.
    auto* controller = plat::DocumentController::sharedIfAny();
    if (!controller)
        return;
    // The first function reads the stored paths, the second writes them and synchronizes at once
    // instead of waiting for a later save.
    controller->setRecentDocumentsStore(
        [] { return plat::UserDefaults::standard().stringArrayFor(kRecentKey); },
        [](const QStringList& paths) {
            plat::PlistArray array;
            for (const QString& p : paths)
                array.emplace_back(p);
            auto& defaults = plat::UserDefaults::standard();
            defaults.setObject(kRecentKey, plat::PlistValue(std::move(array)));
            defaults.synchronize();
        });
    // The application window follows the documents: shown when the last one
    // went, hidden while one is open.
    connect(controller, &plat::DocumentController::documentAdded, this, [this](plat::Document* document) {
        connect(document, &plat::Document::willClose, this, [this] { updateApplicationWindowVisibility(); });
        // Queued so that the check runs after the code that added the document has returned to the
        // event loop; windows loaded in the meantime are then counted.
        QMetaObject::invokeMethod(
            this, [this] { updateApplicationWindowVisibility(); }, Qt::QueuedConnection);
    });
    connect(controller, &plat::DocumentController::documentRemoved, this,
        [this](plat::Document*) { updateApplicationWindowVisibility(); });
}

void VRL_AppDelegate::clearRecentDocuments()
{
    if (auto* controller = plat::DocumentController::sharedIfAny())
        controller->clearRecentDocuments();
}
