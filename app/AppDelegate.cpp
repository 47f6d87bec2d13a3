#include "app/AppDelegate.h"

#include "app/AboutWindow.h"
#include "app/BookmarkCells.h"
#include "app/BookmarksWindow.h"
#include "app/FirstRun.h"
#include "app/MainMenu.h"
#include "app/NoteIcons.h"
#include "app/PreferencesWindow.h"
#include "app/StartUpDialog.h"
#include "canvas/VRL_PDFView.h"
#include "document/DocumentWindow.h"
#include "document/PDFVarnelDocument.h"
#include "foundation/NotFoundTransformer.h"
#include "foundation/widgets/MetricsTextField.h"
#include "imposition/editors/ImpositionEditors.h"
#include "outlines/OutlineView.h"
#include "pagetools/PageTools.h"

#include "platform/base/Beep.h"
#include "platform/base/Dispatch.h"
#include "platform/base/Paths.h"
#include "platform/l10n/Strings.h"
#include "platform/stubs/Services.h"
#include "platform/ui/ActionDispatcher.h"
#include "platform/ui/Alert.h"
#include "platform/ui/Application.h"
#include "platform/ui/Document.h"
#include "platform/ui/DocumentController.h"
#include "platform/ui/Error.h"
#include "platform/ui/KitStyle.h"
#include "platform/ui/MenuBuilder.h"
#include "platform/ui/ResponderChain.h"
#include "platform/ui/WindowCloseKeys.h"
#include "platform/ui/WindowController.h"
#include "platform/ui/WindowPlacement.h"
#include "platform/ui/Workspace.h"

#include "platform/base/FileBookmark.h"
#include "platform/store/UserDefaults.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QLoggingCategory>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QScreen>
#include <QStyle>
#include <QUrl>

namespace {

VRL_AppDelegate* s_shared = nullptr;

QString localized(const char* key)
{
    return plat::tr(plat::kDefaultStringsTable, key);
}

// Settings through the user defaults.
namespace settings {
bool has(const QString& key)
{
    return plat::UserDefaults::standard().object(key).isValid();
}
bool boolFor(const QString& key)
{
    return plat::UserDefaults::standard().boolFor(key);
}
QString stringFor(const QString& key)
{
    return plat::UserDefaults::standard().stringFor(key);
}
void setBool(const QString& key, bool v)
{
    plat::UserDefaults::standard().setBool(key, v);
}
void setString(const QString& key, const QString& v)
{
    plat::UserDefaults::standard().setString(key, v);
}
} // namespace settings

} // namespace

VRL_AppDelegate::VRL_AppDelegate(QObject* parent)
    : plat::ApplicationDelegate(parent)
    , m_services(new VRL_AppServices(this))
    , m_ocr(new VRL_OCRLanguages(this, this))
{
    s_shared = this;
    setObjectName(QStringLiteral("VRL_AppDelegate"));
    plat::ResponderChain::setApplicationDelegate(this);
    // Escape and Ctrl+W close the About window, the preferences, palettes
    // and editors, which have no Close command of their own.
    plat::WindowCloseKeys::install();
    // Every window opens on the screen, also with a frame kept from a larger one.
    plat::WindowPlacement::install();
    // Document windows carry the program's menus.
    DocumentWindowController::setMenuBarFactory([this](QWidget* window, std::function<bool()> busy) {
        // The imposition sheets open over the window's document.
        VRL_ImpositionEditors::attachToWindow(window);
        return makeMenuBar(window, std::move(busy));
    });
    // Their page area is the editing canvas, with the shell's tools image.
    VRL_PDFView::setToolsImage(toolsImageForDarkBackground());
    DocumentWindowController::setCanvasFactory(
        [](PDFVarnelDocument* document) -> plat::PDFView* { return new VRL_PDFView(document); });
    // Their page list and the page tools' sheets.
    VRL_installPageTools();
    // Their outline list.
    VRL_installOutlineList();
    // Documents by session ID: the open documents of the shared controller
    // whose "sessionID" property is the one asked for.
    m_services->setDocumentLookup([](const QString& sessionID) -> QObject* {
        const plat::DocumentController* controller = plat::DocumentController::sharedIfAny();
        if (!controller)
            return nullptr;
        for (plat::Document* document : controller->documents())
            if (document && document->property("sessionID").toString() == sessionID)
                return document;
        return nullptr;
    });
    plat::SoftwareUpdater::shared().setAutomaticChecksSetting(
        { [] { return settings::boolFor(VRL_AutomaticUpdateChecksKey); },
            [](bool on) { settings::setBool(VRL_AutomaticUpdateChecksKey, on); } });
}

VRL_AppDelegate::~VRL_AppDelegate()
{
    if (s_shared == this)
        s_shared = nullptr;
    DocumentWindowController::setMenuBarFactory({});
    DocumentWindowController::setCanvasFactory({});
    VRL_uninstallPageTools();
    VRL_uninstallOutlineList();
    // The bookmarks window's controller reads the user's bookmarks from this
    // delegate: it goes while the delegate is whole.
    delete m_bookmarksWindow.data();
    delete m_window;
}

VRL_AppDelegate* VRL_AppDelegate::shared()
{
    return s_shared;
}

void VRL_AppDelegate::installWorkerFailureAlert()
{
    plat::Dispatch::setFailureHandler([](const QString& job, const QString& error) {
        QWidget* window = QApplication::activeWindow();
        if (!window)
            return; // logged by the guard
        auto* alert = new plat::Alert;
        alert->setAlertStyle(plat::Alert::Style::Warning);
        alert->setMessageText(plat::tr(plat::kDefaultStringsTable, "An operation stopped with an error."));
        alert->setInformativeText(QStringLiteral("%1: %2").arg(job, error));
        alert->addButton(plat::Alert::localizedOK());
        alert->beginSheet(window, [](int) {});
    });
}

void VRL_AppDelegate::registerDocumentTypes(plat::DocumentController* controller)
{
    if (!controller)
        return;
    controller->registerDocumentType({ QStringLiteral("com.adobe.pdf"),
        plat::tr(plat::kDefaultStringsTable, "PDF Document"), { QStringLiteral("pdf") }, false, true });
    controller->registerDocumentType(
        { QStringLiteral("com.ostrelle.vrldoc"), plat::tr(plat::kDefaultStringsTable, "PDF Varnel Document"),
            { QStringLiteral("pdfd") }, true, false });
    controller->setDocumentFactory([](const QString&) -> plat::Document* { return new PDFVarnelDocument; });
}

// ---------------------------------------------------------------------------
// Launch

void VRL_AppDelegate::applicationWillFinishLaunching()
{
    // The factory table is in place before any launch step reads a setting.
    VRL_AppServices::setupUserDefaults();
    // Documents named at launch open before the launch finishes: their
    // panels show lengths in the user's units from the first fill.
    setupFormatters();

    plat::MovePrompt::offerToMoveToApplicationsFolderIfNeeded();

    auto& analytics = plat::AnalyticsClient::shared();
    analytics.setLogHandler([](const QString&) {});
    analytics.configure(settings::stringFor(QStringLiteral("VRL_AnalyticsAccountName")),
        settings::stringFor(QStringLiteral("VRL_AnalyticsDeveloperSecret")));
    analytics.fireEvent(QStringLiteral("FirstRun"), true,
        { [] { return settings::boolFor(QStringLiteral("VRL_AnalyticsFirstRunEventRecorded")); },
            [](bool v) { settings::setBool(QStringLiteral("VRL_AnalyticsFirstRunEventRecorded"), v); } });
    TQIntegerValueToNotFoundTransformer::registerNamedTransformer();
    if (m_registerTransformers)
        m_registerTransformers();
    buildApplicationWindow();
}

void VRL_AppDelegate::applicationDidFinishLaunching()
{
    plat::CrashReporter::shared().configure(QStringLiteral("PDF Varnel"));
    setupObjectProperties();
    VRL_MainMenu::localizeMenuBarMenus(m_menuBar);

    auto& updater = plat::SoftwareUpdater::shared();
    VRL_FirstRun::State state;
    state.firstRunKeyPresent = settings::has(QStringLiteral("VRL_FirstRun"));
    state.automaticChecks = updater.automaticallyChecksForUpdates();
    state.showAskAutoUpdateDialog = settings::boolFor(QStringLiteral("VRL_ShowAskAutoUpdateDialog"));
    state.hasAgreedToEULA = settings::boolFor(QStringLiteral("VRL_HasAgreedToEULA"));
    state.showWelcomeScreen = settings::boolFor(QStringLiteral("ShowWelcomeScreenUponStartup"));
    if (VRL_FirstRun::showsAtLaunch(state))
        showWelcomeScreen();
    settings::setString(QStringLiteral("VRL_FirstRun"), QStringLiteral("NO"));

    if (updater.automaticallyChecksForUpdates())
        updater.checkForUpdatesInBackground();

    const QString urlBookmarks = applicationSupportDirectory() + QStringLiteral("/PDF Varnel/URLBookmarks");
    if (QFileInfo(urlBookmarks).isDir())
        cullOutdatedAndInvalidURLBookmarks(urlBookmarks);
    else
        QDir().mkpath(urlBookmarks);

    restoreUserBookmarks();
    plat::CrashReporter::shared().start();
}

namespace {
// What the launch did, for packagers and for tests of the installed program:
// QT_LOGGING_RULES="varnel.launch.debug=true".
Q_LOGGING_CATEGORY(lcLaunch, "varnel.launch", QtInfoMsg)
} // namespace

bool VRL_AppDelegate::applicationOpenFile(const QString& path)
{
    auto* controller = plat::DocumentController::shared();
    const QUrl url = QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath());
    if (!settings::boolFor(QStringLiteral("AccumulateDocumentsIntoSingleFile")) || !m_importer) {
        // One document per file; a file already open is brought forward. A
        // file that cannot be opened says which and why.
        return controller->openDocument(url, true,
                   [](plat::Document* document, bool, const plat::Error& error) {
                       if (!document && !error.isNull())
                           plat::presentError(nullptr, error);
                       if (document)
                           qCDebug(lcLaunch).noquote()
                               << "opened" << document->fileUrl().toLocalFile() << "in"
                               << document->windowControllers().size() << "window(s); resources from"
                               << plat::Paths::resourceDir();
                   })
            != nullptr;
    }

    // Gather the file into the document opened last (an untitled one when
    // none is open).
    if (controller->documents().isEmpty()) {
        plat::Error error;
        if (!controller->openUntitledDocument(true, &error)) {
            plat::presentError(nullptr, error);
            return false;
        }
    }
    if (controller->documents().isEmpty())
        return false;
    m_importer(controller->documents().constLast(), url.toLocalFile());
    return true;
}

// ---------------------------------------------------------------------------
// Services

QImage VRL_AppDelegate::noteIconImageForNoteType(int type)
{
    const QString name = noteIconNameForType(type);
    return name.isEmpty() ? QImage() : VRL_NoteIcons::image(name);
}

QImage VRL_AppDelegate::toolsImageForDarkBackground()
{
    static const QImage image = [] {
        QImage inverted = VRL_NoteIcons::actionTemplateImage();
        // Colours inverted, transparency kept (on straight, not premultiplied, pixels).
        inverted = inverted.convertToFormat(QImage::Format_ARGB32);
        inverted.invertPixels(QImage::InvertRgb);
        return inverted;
    }();
    return image;
}

void VRL_AppDelegate::setInspectorPanel(QWidget* panel)
{
    if (m_inspectorPanel)
        m_inspectorPanel->removeEventFilter(this);
    m_inspectorPanel = panel;
    m_inspectorPanelVisible = panel && panel->isVisible();
    if (panel)
        panel->installEventFilter(this);
}

bool VRL_AppDelegate::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_inspectorPanel && m_inspectorPanel) {
        if (event->type() == QEvent::Show) {
            m_inspectorPanelVisible = true;
            m_inspectorPanelHasBeenShown = true;
        } else if (event->type() == QEvent::Hide) {
            m_inspectorPanelVisible = false;
        }
    }
    return plat::ApplicationDelegate::eventFilter(watched, event);
}

void VRL_AppDelegate::toggleInspectorPanelVisibility()
{
    QWidget* panel = m_inspectorPanel;
    if (!panel)
        return;
    if (panel->isVisible()) {
        panel->close();
        return;
    }
    QWidget* documentWindow = nullptr;
    if (m_currentDocumentWindow) {
        documentWindow = m_currentDocumentWindow();
    } else if (plat::Document* document = plat::DocumentController::shared()->currentDocument()) {
        const auto controllers = document->windowControllers();
        if (!controllers.isEmpty() && controllers.first())
            documentWindow = controllers.first()->window();
    }
    const bool place = !m_inspectorPanelHasBeenShown && documentWindow;
    panel->show();
    if (place) {
        // Beside the document window's right edge when it fits on the screen,
        // else against the screen's right edge; tops aligned. Placed once
        // shown, when the panel's frame is known.
        const QRect doc = documentWindow->frameGeometry();
        const QScreen* screen = panel->screen() ? panel->screen() : QGuiApplication::primaryScreen();
        const QRect visible = screen ? screen->availableGeometry() : QRect(0, 0, 1920, 1080);
        const int docRight = doc.x() + doc.width();
        const int visibleRight = visible.x() + visible.width();
        const int width = panel->frameGeometry().width();
        const int x = visibleRight - 2 > docRight + width ? docRight + 2 : visibleRight - width - 1;
        panel->move(x, doc.y());
    }
}

void VRL_AppDelegate::restoreUserBookmarks(const QString& path)
{
    m_userBookmarks = VRL_UserBookmarksFile::load(path);
}

void VRL_AppDelegate::cullOutdatedAndInvalidURLBookmarks(const QString& folder)
{
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (QFileInfo(path).suffix() != QLatin1String("alias"))
            continue;
        bool gone = false;
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue; // unreadable now, perhaps readable later: kept
        const auto bookmark = plat::FileBookmark::fromData(file.read(1 << 20));
        if (!bookmark) {
            gone = true; // not bookmark data at all
        } else if (!bookmark->resolve()) {
            // Deleted only when the file is positively gone: its folder is
            // there (the volume is mounted) and holds no such file.
            gone = QFileInfo(QFileInfo(bookmark->path()).absolutePath()).isDir();
        }
        if (!gone)
            continue;
        const QString base = QFileInfo(path).completeBaseName();
        const QString prefix = base.section(QLatin1Char('_'), 0, 0);
        QFile::remove(path);
        QFile::remove(QDir(folder).filePath(prefix + QStringLiteral("_restorationData.plist")));
    }
}

// ---------------------------------------------------------------------------
// Windows and the menu bar

void VRL_AppDelegate::buildApplicationWindow()
{
    // On this desktop menus live in windows: the application window holds the
    // menu bar while no document window is open. It is made at every launch,
    // before any document window: it takes the kit's style first, whose menu
    // bar icons are drawn (Qt's own would read PNG files, which loads every
    // image-format plugin before the first window shows).
    plat::KitStyle::install();
    m_window = new QMainWindow;
    m_window->setObjectName(QStringLiteral("VRL_ApplicationWindow"));
    m_window->setWindowTitle(QStringLiteral("PDF Varnel"));
    m_dispatcher = new plat::ActionDispatcher(m_window);
    m_menuBar = VRL_MainMenu::buildMenuBar(m_dispatcher, m_window);
    m_window->setMenuBar(m_menuBar);
    auto* label = new QLabel(localized("Open a PDF document with File > Open…"), m_window);
    label->setAlignment(Qt::AlignCenter);
    m_window->setCentralWidget(label);
    m_window->resize(720, 420);
    if (QMenu* recent
        = plat::MenuBuilder::findMenu(m_menuBar, { QStringLiteral("File"), QStringLiteral("Open Recent") }))
        connect(recent, &QMenu::aboutToShow, this, [recent] { fillOpenRecentMenu(recent); });
    if (QMenu* windows = plat::MenuBuilder::findMenu(m_menuBar, { QStringLiteral("Window") }))
        connect(windows, &QMenu::aboutToShow, this, [this, windows] { fillWindowMenu(windows, m_window); });
    setupRecentDocuments();
    m_bookmarksMenu = plat::MenuBuilder::findMenu(m_menuBar, { QStringLiteral("Bookmarks") });
    if (m_bookmarksMenu)
        connect(m_bookmarksMenu, &QMenu::aboutToShow, this, &VRL_AppDelegate::setupUserBookmarksMenu);
}

void VRL_AppDelegate::setupUserBookmarksMenu()
{
    QMenu* menu = m_bookmarksMenu;
    if (!menu)
        return;
    while (menu->actions().size() >= 4) {
        QAction* a = menu->actions().at(3);
        menu->removeAction(a);
        a->deleteLater();
    }
    if (!m_userBookmarks)
        return;
    const QIcon folderIcon(tintedImageWithColor(
        QIcon::fromTheme(QStringLiteral("folder"), QApplication::style()->standardIcon(QStyle::SP_DirIcon))
            .pixmap(16, 16),
        QColor(Qt::gray)));
    std::function<void(QMenu*, const VRL_BookmarkList&)> add
        = [&](QMenu* into, const VRL_BookmarkList& items) {
              for (const VRL_BookmarkPtr& item : items) {
                  if (item->isFolder()) {
                      QMenu* sub = into->addMenu(item->name().value_or(QString()));
                      sub->setIcon(folderIcon);
                      add(sub, item->children());
                  } else if (item->isSeparator()) {
                      into->addSeparator();
                  } else {
                      QAction* a = into->addAction(item->name().value_or(QString()));
                      a->setData(QVariant::fromValue(item));
                      connect(a, &QAction::triggered, this, [this, item] { openUserBookmark(item); });
                  }
              }
          };
    add(menu, *m_userBookmarks);
}

void VRL_AppDelegate::openUserBookmark(const VRL_BookmarkPtr& item)
{
    if (!item)
        return;
    // A bookmark whose file was missing at launch may find it now.
    item->resolveStoredUrl();
    if (item->url().isEmpty() || !item->url().isLocalFile()) {
        plat::Beep::play();
        auto* alert = new plat::Alert(this);
        alert->setTitle(QStringLiteral("PDF Varnel"));
        alert->setMessageText(localized("Invalid bookmark."));
        alert->addButton(localized("OK"));
        alert->beginSheet(nullptr, [](int) {});
        return;
    }
    const quint64 pageIndex = item->pageIndex();
    plat::DocumentController::shared()->openDocument(
        item->url(), true, [this, pageIndex](plat::Document* document, bool, const plat::Error& error) {
            if (!document && !error.isNull())
                plat::presentError(nullptr, error);
            if (document && m_pageShower)
                m_pageShower(document, pageIndex);
        });
}

VRL_PreferencesController* VRL_AppDelegate::preferencesController() const
{
    return m_preferences.data();
}

VRL_BookmarksWindowController* VRL_AppDelegate::bookmarksWindowController() const
{
    return m_bookmarksWindow.data();
}

VRL_BookmarkList& VRL_AppDelegate::ensureUserBookmarks()
{
    if (!m_userBookmarks)
        m_userBookmarks = VRL_BookmarkList {};
    return *m_userBookmarks;
}

void VRL_AppDelegate::addUserBookmark(const VRL_BookmarkPtr& item)
{
    ensureUserBookmarks();
    if (!item)
        return;
    // The window controller is made without showing its window, so the tree
    // can grow while the window is closed.
    if (!m_bookmarksWindow)
        m_bookmarksWindow = new VRL_BookmarksWindowController(this, this);
    m_bookmarksWindow->addUserBookmark(item);
}

// ---------------------------------------------------------------------------
// Commands

void VRL_AppDelegate::showAboutPanel()
{
    VRL_AboutWindowController::showNew();
}

void VRL_AppDelegate::showAppPreferencesPanel()
{
    if (!m_preferences)
        m_preferences = new VRL_PreferencesController(this);
    m_preferences->showWindow();
}

void VRL_AppDelegate::showWelcomeScreen()
{
    // The dialog keeps itself alive until it has ended.
    auto* dialog = new TQStartUpDialogController;
    dialog->show();
}

void VRL_AppDelegate::checkForUpdates()
{
    auto* alert = new plat::Alert(this);
    alert->setTitle(QStringLiteral("PDF Varnel"));
    alert->setAlertStyle(plat::Alert::Style::Informational);
    alert->setMessageText(plat::SoftwareUpdater::updatesMessage());
    alert->beginSheet(nullptr, [](int) {});
}

void VRL_AppDelegate::reportFeedback()
{
    openWebPage(QUrl(QStringLiteral("https://www.ostrelle.com/support")));
}

void VRL_AppDelegate::gotoLqHomePage()
{
    openWebPage(QUrl(QStringLiteral("https://www.ostrelle.com/")));
}

void VRL_AppDelegate::gotoLqTutorialClipsPage()
{
    openWebPage(QUrl(QStringLiteral("https://www.ostrelle.com/pdfvarnel/tutorials")));
}

void VRL_AppDelegate::showHelp()
{
    openWebPage(QUrl(QStringLiteral("https://www.ostrelle.com/pdfvarnel/help")));
}

void VRL_AppDelegate::openWebPage(const QUrl& url)
{
    // The desktop may answer later, after this object is gone.
    QPointer<VRL_AppDelegate> self(this);
    plat::Workspace::shared()->openUrl(url, m_window, [self, url](bool opened) {
        if (opened || !self)
            return;
        // No browser took it: the user can still copy the address.
        auto* alert = new plat::Alert(self);
        alert->setTitle(QStringLiteral("PDF Varnel"));
        alert->setMessageText(localized("The web page could not be opened. No web browser is available."));
        alert->setInformativeText(url.toString());
        alert->beginSheet(nullptr, [](int) {});
        // The address can be selected and copied.
        if (QMessageBox* box = alert->messageBox())
            if (auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel")))
                label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    });
}

void VRL_AppDelegate::editUserBookmarks()
{
    if (!m_bookmarksWindow)
        m_bookmarksWindow = new VRL_BookmarksWindowController(this, this);
    m_bookmarksWindow->showWindow();
}

void VRL_AppDelegate::newDocument()
{
    plat::DocumentController::shared()->newDocument();
}

void VRL_AppDelegate::openDocument()
{
    // The panel goes on the window the user works in (the menu window is
    // hidden while documents are open).
    QWidget* active = QApplication::activeWindow();
    plat::DocumentController::shared()->runOpenPanel(active ? active : m_window.data());
}

void VRL_AppDelegate::terminate()
{
    // The normal quit path: documents with unsaved changes are offered for
    // saving first.
    if (auto* app = plat::Application::instance()) {
        app->terminate();
        return;
    }
    applicationShouldTerminate([](bool ok) {
        if (ok)
            QCoreApplication::quit();
    });
}
