// VRL_AppDelegate: the one application delegate. It runs the program's part
// of the launch, offers the application-wide services (folders, the length
// formatter, last-used drawing styles, the clipboard cache, note icons, the
// OCR language catalogue and downloads, user bookmarks) and answers the menu
// commands that open the program's windows. It is the last responder of
// every responder chain: its public slots are commands.
//
// Documents: files open through the shared document controller of the UI
// kit; the document class is registered with it by the program's main
// routine (registerDocumentTypes). What the shell needs of an open document beyond the kit's document
// (going to a page, appending a file's pages) comes through hooks that the
// main routine installs (setPageShower, setFileImporter).
#pragma once

#include "app/BookmarksTree.h"
#include "app/OcrLanguages.h"
#include "platform/ui/ApplicationDelegate.h"
#include "services/AppServices.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QUrl>
#include <QVariantList>

#include <functional>
#include <memory>

#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

namespace plat {
class ActionDispatcher;
class Document;
class DocumentController;
} // namespace plat
class VRL_BookmarksWindowController;
class VRL_PreferencesController;

// The setting under which the updater keeps whether it checks automatically.
inline const QString VRL_AutomaticUpdateChecksKey = QStringLiteral("SUEnableAutomaticChecks");

class VRL_AppDelegate : public plat::ApplicationDelegate
{
    Q_OBJECT
public:
    // Shows the page with the raw index of the document's PDF in its canvas
    // (nothing when there is no such page).
    using PageShower = std::function<void(plat::Document* document, quint64 rawPageIndex)>;
    // Appends the pages of the file at path after the document's last page;
    // the import runs in the background and reports its own failures.
    using FileImporter = std::function<void(plat::Document* document, const QString& path)>;

    explicit VRL_AppDelegate(QObject* parent = nullptr);
    ~VRL_AppDelegate() override;
    static VRL_AppDelegate* shared();

    // The program's document class and the types it opens: PDF files, which
    // it also saves, and its own packages (folders named *.pdfd), which it
    // reads but does not write.
    static void registerDocumentTypes(plat::DocumentController* controller);

    // Tells the user, in an alert over the active window, of a background
    // job that stopped with an error it could not tell itself (what a
    // worker throws is caught and handed to the main thread). Installed as
    // the program starts.
    static void installWorkerFailureAlert();

    // ---- launch
    void applicationWillFinishLaunching() override;
    void applicationDidFinishLaunching() override;
    bool applicationShouldOpenUntitledFile() override { return false; }
    bool applicationOpenFile(const QString& path) override;
    void setPageShower(PageShower shower) { m_pageShower = std::move(shower); }
    void setFileImporter(FileImporter importer) { m_importer = std::move(importer); }
    // Registers the value transformers of the higher layers (the watermark
    // transformers); run in the first launch step with the shell's own
    // transformer, before any window that binds through them is loaded.
    void setTransformerRegistration(std::function<void()> registration)
    {
        m_registerTransformers = std::move(registration);
    }

    // ---- services (those the lower layers use are the services object's)
    VRL_AppServices* services() const { return m_services; }
    static QString applicationSupportDirectory() { return VRL_AppServices::applicationSupportDirectory(); }
    static QString applicationTempDirectory() { return VRL_AppServices::applicationTempDirectory(); }
    static QString noteIconNameForType(int type) { return VRL_AppServices::noteIconNameForType(type); }
    TQMetricsFormatter* metricsFormatter() const { return m_services->metricsFormatter(); }
    std::shared_ptr<TQMetricsFormatter> sharedMetricsFormatter() const
    {
        return m_services->sharedMetricsFormatter();
    }
    VRL_LastUsedStyles& lastUsedStyles() { return m_services->lastUsedStyles(); }
    QVariantList pasteBoardCache() const { return m_services->pasteBoardCache(); }
    void setPasteBoardCache(const QVariantList& items) { m_services->setPasteBoardCache(items); }
    QObject* documentWithSessionID(const QString& sessionID) const
    {
        return m_services->documentWithSessionID(sessionID);
    }
    // The icon of a note type (0 … 6); a null image for any other code.
    static QImage noteIconImageForNoteType(int type);
    // The tools picture inverted for drawing over dark page areas; made once
    // and the same image afterwards.
    static QImage toolsImageForDarkBackground();

    // ---- the annotations panel
    // The shared annotations panel, installed by the layer that makes it; the
    // delegate follows its visibility.
    void setInspectorPanel(QWidget* panel);
    QWidget* inspectorPanel() const { return m_inspectorPanel; }
    bool inspectorPanelHasBeenShown() const { return m_inspectorPanelHasBeenShown; }
    void setInspectorPanelHasBeenShown(bool shown) { m_inspectorPanelHasBeenShown = shown; }
    bool inspectorPanelIsVisible() const { return m_inspectorPanelVisible; }
    // Closes the panel when it shows; otherwise shows it, the first time
    // beside the current document's window.
    void toggleInspectorPanelVisibility();
    // Where the document window's window is found (tests replace it); by
    // default the first window of the current document.
    void setCurrentDocumentWindow(std::function<QWidget*()> window)
    {
        m_currentDocumentWindow = std::move(window);
    }
    VRL_OCRLanguages* ocrLanguages() const { return m_ocr; }
    VRL_BookmarkList* userBookmarks() { return m_userBookmarks ? &*m_userBookmarks : nullptr; }
    void setupFormatters() { m_services->setupFormatters(); }
    void setupObjectProperties() { m_services->setupObjectProperties(); }
    void restoreUserBookmarks(const QString& path = VRL_UserBookmarksFile::defaultPath());
    void cullOutdatedAndInvalidURLBookmarks(const QString& folder);

    // ---- windows
    QMainWindow* applicationWindow() const { return m_window; }
    QMenuBar* menuBar() const { return m_menuBar; }
    // The program's menu bar for a window (document windows carry their own),
    // localised, with Open Recent, the Window menu and the user bookmarks
    // filled when they open. While busy() answers true every item of it is
    // disabled and its shortcuts beep.
    QMenuBar* makeMenuBar(QWidget* window, std::function<bool()> busy = {});
    // The small menu window shows only while no document is open.
    void updateApplicationWindowVisibility();
    // Recent documents kept in the user defaults under "VRL_RecentDocuments".
    void setupRecentDocuments();
    // Fills the Open Recent menu (items, then "Clear Menu") and the Window
    // menu (its commands, then one checkable item per document window).
    static void fillOpenRecentMenu(QMenu* menu);
    static void fillWindowMenu(QMenu* menu, QWidget* current);
    void setupUserBookmarksMenu();
    void openUserBookmark(const VRL_BookmarkPtr& item);
    VRL_PreferencesController* preferencesController() const;
    VRL_BookmarksWindowController* bookmarksWindowController() const;
    // Gives the top-level bookmark list (made empty when there is none).
    VRL_BookmarkList& ensureUserBookmarks();

public slots:
    void showAboutPanel();
    void showAppPreferencesPanel();
    void showWelcomeScreen();
    void checkForUpdates();
    void reportFeedback();
    void gotoLqHomePage();
    void gotoLqTutorialClipsPage();
    void showHelp();
    void editUserBookmarks();
    void addUserBookmark(const VRL_BookmarkPtr& item);
    void newDocument();
    void openDocument();
    void clearRecentDocuments();
    void terminate();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildApplicationWindow();
    // Opens a web page in the browser; tells the user, with the address,
    // when none could open it.
    void openWebPage(const QUrl& url);

    VRL_AppServices* m_services;
    VRL_OCRLanguages* m_ocr;
    std::optional<VRL_BookmarkList> m_userBookmarks;
    plat::ActionDispatcher* m_dispatcher = nullptr;
    QPointer<QMainWindow> m_window;
    QPointer<QMenuBar> m_menuBar;
    QPointer<QMenu> m_bookmarksMenu;
    PageShower m_pageShower;
    FileImporter m_importer;
    std::function<void()> m_registerTransformers;
    QPointer<VRL_PreferencesController> m_preferences;
    QPointer<VRL_BookmarksWindowController> m_bookmarksWindow;
    QPointer<QWidget> m_inspectorPanel;
    bool m_inspectorPanelHasBeenShown = false;
    bool m_inspectorPanelVisible = false;
    std::function<QWidget*()> m_currentDocumentWindow;
};
