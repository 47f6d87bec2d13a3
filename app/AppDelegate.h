// VRL_AppDelegate: the one application delegate. It runs the program's part
// of the launch, offers the application-wide services (folders, the length
// formatter, last-used drawing styles, the clipboard cache, note icons, the
// OCR language catalogue and downloads, user bookmarks) and answers the menu
// commands that open the program's windows. It is the last responder of
// every responder chain: its public slots are commands.
//
// Documents: files open through the shared document controller of the UI
// kit; the document class is registered with it by the program's main
// routine. What the shell needs of an open document beyond the kit's document
// (going to a page, appending a file's pages) comes through hooks that the
// main routine installs (setPageShower, setFileImporter).
#pragma once

#include "app/BookmarksTree.h"
#include "app/OcrLanguages.h"
#include "app/services/AppServices.h"
#include "platform/ui/ApplicationDelegate.h"

#include <QColor>
#include <QFont>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariantList>

#include <functional>
#include <memory>

#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

namespace plat {
class ActionDispatcher;
class Document;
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
    VRL_OCRLanguages* ocrLanguages() const { return m_ocr; }
    VRL_BookmarkList* userBookmarks() { return m_userBookmarks ? &*m_userBookmarks : nullptr; }
    void setupFormatters() { m_services->setupFormatters(); }
    void setupObjectProperties() { m_services->setupObjectProperties(); }
    void restoreUserBookmarks(const QString& path = VRL_UserBookmarksFile::defaultPath());
    void cullOutdatedAndInvalidURLBookmarks(const QString& folder);

    // ---- windows
    QMainWindow* applicationWindow() const { return m_window; }
    QMenuBar* menuBar() const { return m_menuBar; }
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
    void openDocument();
    void terminate();

private:
    void buildApplicationWindow();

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
};
