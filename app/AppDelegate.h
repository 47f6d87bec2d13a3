// VRL_AppDelegate: the one application delegate. It runs the program's part
// of the launch, offers the application-wide services (folders, the length
// formatter, last-used drawing styles, the clipboard cache, note icons, the
// OCR language catalogue and downloads, user bookmarks) and answers the menu
// commands that open the program's windows. It is the last responder of
// every responder chain: its public slots are commands.
//
// Documents: the document class belongs to the document core, which is not
// built yet. The delegate opens files through a replaceable hook,
// setDocumentOpener(); until one is installed, a file handed over is refused
// with the open-failure message.
#pragma once

#include "app/BookmarksTree.h"
#include "app/OcrLanguages.h"
#include "foundation/MetricsFormatter.h"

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
}

// The last-used drawing styles new objects take.
struct VRL_LastUsedStyles
{
    std::optional<QColor> textColor, fillColor, strokeColor, highlightStrokeColor, strikethroughStrokeColor,
        underlineStrokeColor;
    bool drawsFill = false;
    quint64 strokeStyle = 0;
    double lineWidth = 0;
    QVariantList dashPattern;
    double horizontalCornerRadius = 0, verticalCornerRadius = 0, strokePatternPhase = 0;
    double opacity = 0;
    int fillBlendMode = 0;
    bool usesEvenOddRule = false, linkStrokePatternToLineWidth = false;
    quint64 lineJoinStyle = 0, lineCapStyle = 0;
    quint64 numberOfPolygonSides = 0;
    std::optional<QFont> formFieldFont;
    bool hasCallout = false, hasCalloutKnee = false;
};

class VRL_AppDelegate : public QObject
{
    Q_OBJECT
public:
    // Opens a file as a document; true when it opened.
    using DocumentOpener = std::function<bool(const QString& path, quint64 pageIndex)>;

    explicit VRL_AppDelegate(QObject* parent = nullptr);
    ~VRL_AppDelegate() override;
    static VRL_AppDelegate* shared();

    // ---- launch
    void applicationWillFinishLaunching();
    void applicationDidFinishLaunching();
    bool applicationShouldOpenUntitledFile() const { return false; }
    bool applicationOpenFile(const QString& path);
    void setDocumentOpener(DocumentOpener opener) { m_opener = std::move(opener); }

    // ---- services
    static QString applicationSupportDirectory();
    static QString applicationTempDirectory();
    static QString noteIconNameForType(int type);
    TQMetricsFormatter* metricsFormatter() const { return m_formatter.get(); }
    VRL_LastUsedStyles& lastUsedStyles() { return m_styles; }
    QVariantList pasteBoardCache() const { return m_pasteBoardCache; }
    void setPasteBoardCache(const QVariantList& items) { m_pasteBoardCache = items; }
    VRL_OCRLanguages* ocrLanguages() const { return m_ocr; }
    VRL_BookmarkList* userBookmarks() { return m_userBookmarks ? &*m_userBookmarks : nullptr; }
    void setupFormatters();
    void setupObjectProperties();
    void restoreUserBookmarks(const QString& path = VRL_UserBookmarksFile::defaultPath());
    void cullOutdatedAndInvalidURLBookmarks(const QString& folder);

    // ---- windows
    QMainWindow* applicationWindow() const { return m_window; }
    QMenuBar* menuBar() const { return m_menuBar; }
    void setupUserBookmarksMenu();
    void openUserBookmark(const VRL_BookmarkPtr& item);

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

    std::unique_ptr<TQMetricsFormatter> m_formatter;
    VRL_LastUsedStyles m_styles;
    QVariantList m_pasteBoardCache;
    VRL_OCRLanguages* m_ocr;
    std::optional<VRL_BookmarkList> m_userBookmarks;
    plat::ActionDispatcher* m_dispatcher = nullptr;
    QPointer<QMainWindow> m_window;
    QPointer<QMenuBar> m_menuBar;
    QPointer<QMenu> m_bookmarksMenu;
    DocumentOpener m_opener;
};
