// PDFVarnelDocument: the document object of one open file. It is the delegate
// of the PDF documents it shows (VRL_DocumentDelegate), chooses the program's
// annotation classes, owns the undo manager its pages register on, and keeps
// the per-document settings that the page drawing reads: grid, printer's
// marks and bars, page labels, watermarks and the rendering switches.
//
// A new document copies its settings from the user defaults (whose factory
// values the first document registers) and gets a new UUID string as its
// session identifier. The settings are kept as whole values (grid, printer's
// marks, page labels, rendering switches, watermarks) under one lock; a
// drawing reads one copy of them (drawingSettings()), so no drawing thread
// reads a value while the main thread changes it.
#pragma once

#include "document/DocumentWorkingSettings.h"
#include "document/PrintAccessory.h"
#include "document/SaveOptions.h"
#include "document/SearchResults.h"
#include "model/DocumentDelegate.h"
#include "platform/ui/Document.h"
#include "platform/ui/PrintController.h"

#include <QColor>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QPointF>
#include <QPointer>
#include <QSizeF>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace plat {
class KeyedArchiver;
class KeyedUnarchiver;
class PDFAnnotation;
class PDFOutline;
class PDFDocument;
class PDFPage;
class PDFSelection;
class PDFView;
class PrintInfo;
class PrintSubmitter;
class SavePanel;
class SerialQueue;
class UserDefaults;
} // namespace plat

class DocumentProgress;
class DocumentWindowController;
class VRL_ImposedPDFDocument;
class VRL_PDFDocument;
class VRL_PDFPage;
class VRL_PageObject;
class VRL_Watermark;

// Posted (object: the document, no user info) after every page insertion,
// removal and move; it may arrive on any thread.
inline const QString VRL_DocumentNumberOfPagesChangedNotification
    = QStringLiteral("varnelDocumentNumberOfPagesChanged");

class PDFVarnelDocument : public plat::Document,
                          public VRL_DocumentDelegate,
                          public VRL_UndoHost,
                          public VRL_CanvasHost,
                          public VRL_DrawingSettingsSource
{
    Q_OBJECT
    Q_PROPERTY(bool showGrid READ showGrid WRITE setShowGrid NOTIFY gridChanged)
    Q_PROPERTY(bool gridOnTop READ gridOnTop WRITE setGridOnTop NOTIFY gridChanged)
    Q_PROPERTY(bool snapToGrid READ snapToGrid WRITE setSnapToGrid NOTIFY gridChanged)
    Q_PROPERTY(QSizeF gridSize READ gridSize WRITE setGridSize NOTIFY gridChanged)
    Q_PROPERTY(QPointF gridOffset READ gridOffset WRITE setGridOffset NOTIFY gridChanged)
    Q_PROPERTY(
        double gridSizeHorizontal READ gridSizeHorizontal WRITE setGridSizeHorizontal NOTIFY gridChanged)
    Q_PROPERTY(double gridSizeVertical READ gridSizeVertical WRITE setGridSizeVertical NOTIFY gridChanged)
    Q_PROPERTY(double gridOffsetHorizontal READ gridOffsetHorizontal WRITE setGridOffsetHorizontal NOTIFY
            gridChanged)
    Q_PROPERTY(
        double gridOffsetVertical READ gridOffsetVertical WRITE setGridOffsetVertical NOTIFY gridChanged)
    Q_PROPERTY(qulonglong gridStepsHorizontal READ gridStepsHorizontal WRITE setGridStepsHorizontal NOTIFY
            gridChanged)
    Q_PROPERTY(
        qulonglong gridStepsVertical READ gridStepsVertical WRITE setGridStepsVertical NOTIFY gridChanged)
    Q_PROPERTY(QColor gridStepColor READ gridStepColor WRITE setGridStepColor NOTIFY gridChanged)
    Q_PROPERTY(QColor gridSizeColor READ gridSizeColor WRITE setGridSizeColor NOTIFY gridChanged)
    Q_PROPERTY(
        int pageLabelMode READ pageLabelModeValue WRITE setPageLabelMode NOTIFY pageLabelSettingsChanged)
    Q_PROPERTY(QString pageLabelFontName READ pageLabelFontName WRITE setPageLabelFontName NOTIFY
            pageLabelSettingsChanged)
    Q_PROPERTY(double pageLabelFontSize READ pageLabelFontSize WRITE setPageLabelFontSize NOTIFY
            pageLabelSettingsChanged)
    Q_PROPERTY(qulonglong pageLabelOddPagesJustification READ pageLabelOddPagesJustification WRITE
            setPageLabelOddPagesJustification NOTIFY pageLabelSettingsChanged)
    Q_PROPERTY(qulonglong pageLabelEvenPagesJustification READ pageLabelEvenPagesJustification WRITE
            setPageLabelEvenPagesJustification NOTIFY pageLabelSettingsChanged)
    Q_PROPERTY(double pageLabelHorizontalMargin READ pageLabelHorizontalMargin WRITE
            setPageLabelHorizontalMargin NOTIFY pageLabelSettingsChanged)
    Q_PROPERTY(double pageLabelVerticalMargin READ pageLabelVerticalMargin WRITE setPageLabelVerticalMargin
            NOTIFY pageLabelSettingsChanged)
    Q_PROPERTY(double pageLabelOpacity READ pageLabelOpacity WRITE setPageLabelOpacity NOTIFY
            pageLabelSettingsChanged)
    Q_PROPERTY(bool drawsBleedMarks READ drawsBleedMarks WRITE setDrawsBleedMarks NOTIFY marksChanged)
    Q_PROPERTY(bool drawsTrimMarks READ drawsTrimMarks WRITE setDrawsTrimMarks NOTIFY marksChanged)
    Q_PROPERTY(bool drawsRegistrationMarks READ drawsRegistrationMarks WRITE setDrawsRegistrationMarks NOTIFY
            marksChanged)
    Q_PROPERTY(bool drawsColorsBar READ drawsColorsBar WRITE setDrawsColorsBar NOTIFY marksChanged)
    Q_PROPERTY(bool drawsGraysBar READ drawsGraysBar WRITE setDrawsGraysBar NOTIFY marksChanged)
    Q_PROPERTY(
        bool drawPagesMirrored READ drawPagesMirrored WRITE setDrawPagesMirrored NOTIFY renderingChanged)
    Q_PROPERTY(QString sessionID READ sessionID CONSTANT)

public:
    explicit PDFVarnelDocument(QObject* parent = nullptr);
    // Settings read from the given defaults (tests); the factory values are
    // registered in the standard defaults all the same.
    PDFVarnelDocument(plat::UserDefaults& defaults, QObject* parent = nullptr);
    ~PDFVarnelDocument() override;

    // Registers the factory defaults, once per run, and installs the
    // program's PDF types; every constructor calls it first.
    static void initialize();

    // ---- the PDF document
    std::shared_ptr<VRL_PDFDocument> sourcePDFDocument() const;
    // Makes the document the PDF's delegate (and drops the old PDF's).
    void setSourcePDFDocument(std::shared_ptr<VRL_PDFDocument> document);
    // Applies the page records of a package's state archive to the PDF's pages.
    void restorePageDataWithUnarchiver(plat::KeyedUnarchiver& unarchiver, VRL_PDFDocument& document);

    // ---- reading, writing and the window (PDFVarnelDocumentFiles.cpp)
    // "com.adobe.pdf": opens the file as the program's PDF document, becomes
    // its delegate and sets its pages up (setupPages). A file that cannot be
    // read, holds no readable page, or another type fails with an error
    // (domain "PDF Varnel", code -1, "Failed to open document.") whose reason
    // names the file and says why in plain words; the document then keeps
    // neither a PDF nor the file's location.
    bool readFromUrl(const QUrl& url, const QString& type, plat::Error* error) override;
    // The plain-words reason a file cannot be opened (the file named), from
    // what the file holds and what the PDF layer said.
    static QString openFailureReason(const QString& path, const QString& layerReason);
    // Why a write into the folder failed, from the system's reason: a full
    // disk names the folder, a file size limit says so.
    static QString writeFailureReason(const QString& systemReason, const QString& folder);
    // Gives every page its source name (the PDF's title without a file-name
    // extension, else the file name without its extension) and its final
    // set-up, then clears the undo history.
    void setupPages();
    static QString sourceNameForPDF(const VRL_PDFDocument& pdf, const QString& path);
    // "com.adobe.pdf": writes the PDF with the save options (program drawing
    // put into the pages) atomically. A failure fills the error only: the
    // caller presents it, once.
    bool writeToUrl(const QUrl& url, const QString& type, plat::Error* error) override;
    // Writes the PDF to path with the document's save options, the
    // program's name as creator and every page drawn for an external target;
    // false and the reason in plain words on failure. The filter is the save
    // options' unless an export panel chose one (an empty path: none).
    bool writePDFDocument(VRL_PDFDocument& pdf, const QString& path, QString* reason,
        const std::optional<QString>& filterPath = std::nullopt);
    VRL_SaveOptions saveOptions() const;
    void setSaveOptions(const VRL_SaveOptions& options);
    // Reads the file again into a new PDF; only when that succeeds does it
    // replace the document's PDF (undo history cleared, pages set up, the
    // views shown it). A file that cannot be read is reported in the error
    // and the document stays as it was.
    bool revertToContentsOfUrl(const QUrl& url, const QString& type, plat::Error* error) override;
    // Pages of the file that could not be read when it opened are not
    // dropped from it unasked: writing over that file fails until the user
    // agreed (setMayDropUnreadablePages); another file can always be written.
    // What the window tells the user once the document is open (pages of the
    // file that could not be read); empty when there is nothing to tell.
    QString openWarning() const;
    // The PDF read its page tree again after the file opened (a large
    // file's page found not to load): the page lists follow.
    void pagesReadAgain();
    // The user's consent to write over the file without its unreadable pages.
    bool mayDropUnreadablePages() const { return m_mayDropUnreadablePages; }
    void setMayDropUnreadablePages(bool on) { m_mayDropUnreadablePages = on; }
    // One window showing the PDF in the page view (an empty PDF when untitled).
    void makeWindowControllers() override;
    // Cancels a running find in note texts and waits for it before closing.
    void close() override;
    // Save As needs owner rights: without them it asks for the owner
    // password first and starts again once the PDF is unlocked.
    bool prepareSavePanel(plat::SavePanel* panel) override;
    // Saving over the file that lost pages when it opened asks first.
    ReplaceQuestion replaceQuestion(const QUrl& url) const override;
    void agreeToReplace(const QUrl& url) override;
    // Whether writing at url replaces the file read with fewer pages.
    bool wouldDropUnreadablePages(const QUrl& url) const;
    // Puts the options accessory into the panel; the options it shows become
    // the document's when the panel accepts a name (SaveOptionsAccessory.cpp).
    bool prepareSaveOptionsAccessory(plat::SavePanel* panel);

    // ---- the window state kept from one opening of the file to the next
    // (PDFVarnelDocumentRestoration.cpp); main thread. The cache folder
    // ("PDF Varnel/URLBookmarks" in the user's data folder).
    static QString bookmarkFolderPath();
    // Writes a bookmark file of the document's file into the cache and
    // returns its new UUID; nothing without a file or when the write fails.
    std::optional<QString> UUIDForSavedBookmark();
    // Writes the state archive of the document and its window under the
    // UUID (nothing without a file URL or a UUID).
    void cacheWindowRestorationDataWithUUID(const std::optional<QString>& uuid);
    // Both steps, as the window does when it closes.
    void cacheWindowStateOnClose();
    // Finds the cache entry of the document's file, applies it and deletes
    // it; nothing while Shift or Option (Alt) is held. True when a state
    // was applied.
    bool restoreCachedWindowRestorationState();
    // The state keys of the document, its window and the canvas.
    void encodeRestorableState(plat::KeyedArchiver& coder);
    // Applies a state archive (see restoreCachedWindowRestorationState);
    // a measurements panel that was shown opens again once the window is
    // set up.
    void myRestoreStateWithCoder(plat::KeyedUnarchiver& coder);
    // Whether the measurements panel is shown over the canvas.
    bool measurementsWindowShown() const;
    // The PDF was unlocked with a password: the window shows its pages and
    // outline now (pdfDidUnlock).
    void documentDidUnlock(plat::PDFDocument& document) override;
    // The pages of a file in a window can be read (it opened, or it was
    // unlocked): a PDF file's rotated pages are normalised in the background.
    void pagesBecameReadable();
    // The document's file was protected with a password (its PDF as read,
    // or the one it replaced in a reset).
    bool sourceWasProtected() const;
    bool performingPrivateRestore() const { return m_performingPrivateRestore; }
    bool performedSystemRestore() const { return m_performedSystemRestore; }

    // ---- printing (PDFVarnelDocumentPrinting.cpp); main thread. Prints
    // the PDF through the print dialog, with the program's content drawn
    // into every page as for a file; the options tab sets rotation and
    // scaling (kept for the next print) and "Print Annotations Only" (this
    // print only). A PDF that forbids printing asks for its password first.
    void printDocument();
    // Makes the options tab once and gives it the document.
    TQPrintAccessoryViewController* preparePrintAccessoryView();
    TQPrintAccessoryViewController* printAccessoryViewController() const { return m_printAccessory; }
    // The print under way (its dialog shown or its job running), or none.
    plat::PrintController* currentPrintOperation() const { return m_currentPrint; }
    // The print settings of the document's prints (paper, printer, choices).
    plat::PrintInfo& printInfo();
    // The end of a print, printed or not: both render switches go off.
    void printOperationDidRun(bool success, const QString& error);
    // Tests: where print jobs go instead of CUPS.
    void setPrintSubmitter(std::shared_ptr<plat::PrintSubmitter> submitter);

    // ---- find, and its results list (PDFVarnelDocumentFind.cpp); main
    // thread. A find empties the results, lists each hit as it comes and,
    // once a page-text find ends, shows every hit highlighted on the canvas.
    QList<VRL_SearchHit> searchResults() const { return m_searchResults; }
    void appendSearchResult(const VRL_SearchHit& hit);
    void clearSearchResults();
    // The term of the find under way or done last (the search field's text).
    QString searchString() const { return m_searchString; }
    // 0 the page text, otherwise the annotation texts.
    int searchCategory() const { return m_searchCategory; }
    void setSearchCategory(int category) { m_searchCategory = category; }
    void doFindStringOnPages(const QString& term);
    void doFindStringInAnnotations(const QString& term);
    // The find of the search category, as the search field sends it.
    void findString(const QString& term);
    void abortFind();
    // Whether a find runs (its results list shows a spinner meanwhile).
    bool isSearching() const { return m_searching; }
    // Find menu commands by the sender's tag: none or 1 shows the results
    // and the search field, 2 the next hit, 3 the previous one, 7 finds the
    // text selected on the canvas.
    Q_INVOKABLE void performFindPanelAction(QObject* sender = nullptr);
    void performFindPanelActionWithTag(int tag);
    // Recolours a text hit and shows it again on the canvas.
    void setSearchResultColor(qint64 row, const QColor& color);
    // Makes a text hit the canvas's selection and scrolls to it.
    void showTextSearchResult(qint64 row);
    // Takes the canvas to an annotation and flashes it.
    void showAnnotationSearchResult(const std::shared_ptr<plat::PDFAnnotation>& annotation);
    void didMatchString(const plat::PDFSelection& selection) override;

    // ---- find in note texts
    void didMatchAnnotationString(const std::shared_ptr<plat::PDFAnnotation>& annotation) override;
    QList<std::shared_ptr<plat::PDFAnnotation>> annotationSearchResults() const;
    void clearAnnotationSearchResults();

    // ---- the pages collection (PDFVarnelDocumentPages.cpp); main thread
    // but insertObjectInPagesAtIndex.
    qint64 countOfPages() const;
    // nullptr out of range (and for PDFNotFound).
    std::shared_ptr<VRL_PDFPage> objectInPagesAtIndex(qint64 index) const;
    // From any thread: off the main thread the caller waits until the main
    // thread has inserted the page. Never call it while holding the PDF
    // document's lock.
    void insertObjectInPagesAtIndex(const std::shared_ptr<VRL_PDFPage>& page, qint64 index);
    void reallyInsertObjectInPagesAtIndex(const std::shared_ptr<VRL_PDFPage>& page, qint64 index);
    // Removes the page with the outlines and links aiming at it, one undo
    // group "Remove page(s)".
    void removeObjectFromPagesAtIndex(qint64 index);
    void moveObjectIntoPagesAtIndex(const std::shared_ptr<VRL_PDFPage>& page, qint64 index);
    void moveObjectOutOfPagesAtIndex(qint64 index);
    // "label" or "sourceName"; digits compare as numbers.
    void sortPagesByKey(const QString& key, bool ascending);
    void arrangePagesInOrder(const QList<std::shared_ptr<VRL_PDFPage>>& pages);
    // Reverses the order of the pages among the positions they hold, undoably.
    void reverseOrderOfPagesInArray(const QList<std::shared_ptr<VRL_PDFPage>>& pages);
    QList<std::shared_ptr<plat::PDFAnnotation>> collectLinksDestinedToPage(const plat::PDFPage* page) const;
    std::shared_ptr<VRL_PDFPage> pageForLabel(const QString& label) const;
    QHash<QString, std::shared_ptr<VRL_PDFPage>> pageLabelsDictionary() const;
    // ---- the outline tree (PDFVarnelDocumentOutlines.cpp); main thread.
    // Undoable removal and insertion of one outline. Removing without the
    // children leaves them in the outline's place; undo puts them back
    // under it.
    void removeOutline(
        const std::shared_ptr<plat::PDFOutline>& outline, bool includingChildren, bool multiple);
    void insertOutline(const std::shared_ptr<plat::PDFOutline>& outline,
        const std::shared_ptr<plat::PDFOutline>& parent, qint64 index);
    // A parentless copy without children aimed at the page of the same index
    // in this document; null when that page is not in this document.
    std::shared_ptr<plat::PDFOutline> cloneOfOutline(const plat::PDFOutline& outline) const;
    // Grafts copies of the other tree's items (with their children) into
    // target after pages were inserted at index; page is the page that stood
    // at index before (null when the pages were appended). Undoable.
    void insertRootOutline(const std::shared_ptr<plat::PDFOutline>& otherRoot,
        const std::shared_ptr<plat::PDFOutline>& target, qint64 index,
        const std::shared_ptr<plat::PDFPage>& page);
    // A new outline titled and aimed after a dropped text (its first or
    // last word may name a page label); not inserted. Gives the PDF an empty
    // root when it has none.
    std::shared_ptr<plat::PDFOutline> outlineForString(const QString& text);
    // The PDF's root outline, made empty when it has none (null without a PDF).
    std::shared_ptr<plat::PDFOutline> makeOutlineRootIfNeeded();
    // The page's position in the page list (its index in the PDF), kept by
    // the main thread on every page change; -1 for a page not in the list.
    qint64 pageListIndexOfPage(const plat::PDFPage* page) const override;

    // ---- undoable command pairs (PDFVarnelDocumentCommands.cpp)
    // An index of the page's annotations (putBackAt, 0 or more) puts back
    // there an annotation whose removal is undone, as it was.
    void undoableAddAnnotation(const std::shared_ptr<plat::PDFAnnotation>& annotation,
        const std::shared_ptr<plat::PDFPage>& page, bool multiple, qint64 putBackAt = -1);
    void undoableRemoveAnnotation(const std::shared_ptr<plat::PDFAnnotation>& annotation, bool multiple);
    void undoableNoFeedbackAddAnnotation(const std::shared_ptr<plat::PDFAnnotation>& annotation,
        const std::shared_ptr<plat::PDFPage>& page, bool multiple, qint64 putBackAt = -1);
    void undoableNoFeedbackRemoveAnnotation(
        const std::shared_ptr<plat::PDFAnnotation>& annotation, bool multiple);
    void undoableAddMarkup(
        const std::shared_ptr<plat::PDFAnnotation>& annotation, const std::shared_ptr<plat::PDFPage>& page);
    void undoableRemoveMarkup(
        const std::shared_ptr<plat::PDFAnnotation>& annotation, const std::shared_ptr<plat::PDFPage>& page);
    // Appends the object on top (index -1) or puts it at a position of the
    // page's list (undoing a removal puts it back where it was).
    void undoableAddShape(const std::shared_ptr<VRL_PageObject>& object,
        const std::shared_ptr<VRL_PDFPage>& page, bool multiple, qint64 index = -1);
    void undoableRemoveShape(const std::shared_ptr<VRL_PageObject>& object, bool multiple);
    // The localised kind name of a drawing object's exact class.
    static QString kindNameForObject(const VRL_PageObject& object);
    void undoableSetBoundsOfAnnotation(
        const QRectF& bounds, const std::shared_ptr<plat::PDFAnnotation>& annotation);
    void undoableSetBoundsOfObject(const QRectF& bounds, const std::shared_ptr<VRL_PageObject>& object);
    void undoableSetDocumentAttributes(const QVariantMap& attributes);

    // ---- the editing canvas as the commands see it: tool mode (0 text, 1
    // annotation, 2 crop and shift, 3 split pages, 4 free rotation), the
    // object selection with its active object, and the page list. Until a
    // canvas installs hooks the document keeps this state itself.
    struct Selectable
    {
        std::shared_ptr<plat::PDFAnnotation> annotation;
        std::shared_ptr<VRL_PageObject> object;
        const void* identity() const
        {
            return annotation ? static_cast<const void*>(annotation.get())
                              : static_cast<const void*>(object.get());
        }
        bool isNull() const { return !annotation && !object; }
    };
    struct EditingHooks
    {
        std::function<int()> viewMode;
        std::function<void(int)> setViewMode;
        std::function<Selectable()> activeObject;
        std::function<void()> clearActiveObject;
        std::function<QList<Selectable>()> selectedObjects;
        std::function<void(const Selectable&, bool shiftKeyDown, bool canRemoveAll)> selectObject;
        // An object that left its page leaves the selection (and stops
        // being the active object).
        std::function<void(const Selectable&)> deselectRemovedObject;
        std::function<void(plat::PDFPage&)> annotationsChangedOnPage;
        std::function<void()> reloadPageLists;
        std::function<void(qint64 row)> selectPageListRow;
        std::function<void(qint64 index)> goToPage;
        // The rows selected in the page list (or the thumbnail view when its
        // tab is shown), ascending; and whether the canvas has the keyboard
        // focus (rotation then turns the selected objects).
        std::function<QList<qint64>()> selectedPageRows;
        std::function<bool()> canvasHasKeyboardFocus;
        // The page list's scroll position, kept across a rebuild of the pages.
        std::function<int()> pageListScrollPosition;
        std::function<void(int)> setPageListScrollPosition;
        // Whether the measurements panel is shown over the canvas (the page
        // tools keep it; "toggleShowMeasurements" shows and hides it).
        std::function<bool()> measurementsWindowShown;
    };
    void setEditingHooks(EditingHooks hooks);
    const EditingHooks& editingHooks() const { return m_editing; }
    int canvasViewMode() const;
    void setCanvasViewMode(int mode);
    Selectable canvasActiveObject() const;
    QList<Selectable> canvasSelectedObjects() const;
    // The selection rule of a press (see the canvas): without Shift an
    // unselected object empties the selection first when canRemoveAll; an
    // unselected object joins and becomes active; with Shift a selected one
    // leaves; a null object deactivates (and with canRemoveAll empties).
    void canvasSelectObject(const Selectable& object, bool shiftKeyDown, bool canRemoveAll);
    // Whether annotation adds and removes also tell the canvas that the
    // page's annotations changed.
    bool trackAnnotationChanges() const { return m_trackAnnotationChanges; }
    void setTrackAnnotationChanges(bool on) { m_trackAnnotationChanges = on; }

    // ---- the shell's hooks into open documents: going to a bookmark's
    // page, "Add Bookmark…". The program installs where "Add Bookmark…"
    // puts a bookmark (the shell's user bookmarks); the page shower of the
    // shell calls showPageAtIndex(). (Handed-over files gathered into one
    // document go through the document's import commands.)
    using BookmarkAdder = std::function<void(const QString& name, const QUrl& url, quint64 pageIndex)>;
    static void setBookmarkAdder(BookmarkAdder adder);
    // The page the window shows (the first page without a window).
    qint64 currentPageIndex() const;
    void showPageAtIndex(quint64 rawIndex);

    // ---- VRL_DocumentDelegate / PDFDocumentDelegate and its roles
    QString classForAnnotationClass(const QString& platformClass) override;
    VRL_UndoHost* undoHost() const override { return const_cast<PDFVarnelDocument*>(this); }
    VRL_CanvasHost* canvasHost() const override { return const_cast<PDFVarnelDocument*>(this); }
    const VRL_DrawingSettingsSource* drawingSettingsSource() const override { return this; }
    plat::UndoManager* undoManager() const override { return plat::Document::undoManager(); }
    QString sessionID() const { return m_sessionID; }
    // One copy of everything a drawing of the pages reads (any thread).
    VRL_DocumentDrawingSettings drawingSettings() const override;

    // ---- the settings, each group as one value. Setting a group notifies
    // its signal once when something changed; redrawing and undo are the
    // callers' business (the undoable setters below).
    VRL_GridSettings gridSettings() const;
    void setGridSettings(const VRL_GridSettings& settings);
    // finishingMarksLineWidth is read from the user defaults at every call.
    VRL_PrinterMarkSettings printerMarkSettings() const;
    void setPrinterMarkSettings(const VRL_PrinterMarkSettings& settings);
    VRL_PageLabelSettings pageLabelSettings() const;
    void setPageLabelSettings(const VRL_PageLabelSettings& settings);
    VRL_RenderingSwitches renderingSwitches() const;
    void setRenderingSwitches(const VRL_RenderingSwitches& switches);

    // ---- rendering switches
    bool renderTargetIsExternal() const { return renderingSwitches().renderTargetIsExternal; }
    void setRenderTargetIsExternal(bool on);
    bool renderAnnotationsOnly() const { return renderingSwitches().renderAnnotationsOnly; }
    void setRenderAnnotationsOnly(bool on);
    bool drawPagesMirrored() const { return renderingSwitches().drawPagesMirrored; }
    void setDrawPagesMirrored(bool on);

    // The document's watermarks in drawing order, replaced as a whole; a
    // drawing gets copies taken when the list is set.
    QList<std::shared_ptr<VRL_Watermark>> watermarks() const;
    void setWatermarks(const QList<std::shared_ptr<VRL_Watermark>>& watermarks);
    // One watermark in or out at the index (clamped to the list), the
    // others and their drawn copies left as they are.
    void insertWatermark(const std::shared_ptr<VRL_Watermark>& watermark, qsizetype index);
    std::shared_ptr<VRL_Watermark> removeWatermarkAtIndex(qsizetype index);

    // ---- page labels (single values of pageLabelSettings(), for bindings)
    qint64 pageLabelMode() const { return pageLabelSettings().mode; }
    int pageLabelModeValue() const { return pageLabelSettings().mode; }
    void setPageLabelMode(int mode);
    quint64 pageLabelOddPagesJustification() const { return pageLabelSettings().oddPagesJustification; }
    void setPageLabelOddPagesJustification(qulonglong j);
    quint64 pageLabelEvenPagesJustification() const { return pageLabelSettings().evenPagesJustification; }
    void setPageLabelEvenPagesJustification(qulonglong j);
    double pageLabelHorizontalMargin() const { return pageLabelSettings().horizontalMargin; }
    void setPageLabelHorizontalMargin(double v);
    double pageLabelVerticalMargin() const { return pageLabelSettings().verticalMargin; }
    void setPageLabelVerticalMargin(double v);
    double pageLabelFontSize() const { return pageLabelSettings().fontSize; }
    void setPageLabelFontSize(double v);
    double pageLabelOpacity() const { return pageLabelSettings().opacity; }
    void setPageLabelOpacity(double v);
    QString pageLabelFontName() const { return pageLabelSettings().fontName; }
    void setPageLabelFontName(const QString& name);

    // Each registers itself with the current value, stores the new one and
    // redraws the canvas; the caller names the action.
    void undoableSetPageLabelMode(int mode);
    void undoableSetPageLabelFontName(const QString& name);
    void undoableSetPageLabelFontSize(double size);
    void undoableSetPageLabelEvenPagesJustification(quint64 j);
    void undoableSetPageLabelOddPagesJustification(quint64 j);
    void undoableSetPageLabelHorizontalMargin(double v);
    void undoableSetPageLabelVerticalMargin(double v);
    void undoableSetPageLabelOpacity(double v);

    // ---- printer's marks and bars (single values of printerMarkSettings())
    bool drawsBleedMarks() const { return printerMarkSettings().drawsBleedMarks; }
    void setDrawsBleedMarks(bool on);
    bool drawsTrimMarks() const { return printerMarkSettings().drawsTrimMarks; }
    void setDrawsTrimMarks(bool on);
    bool drawsRegistrationMarks() const { return printerMarkSettings().drawsRegistrationMarks; }
    void setDrawsRegistrationMarks(bool on);
    bool drawsColorsBar() const { return printerMarkSettings().drawsColorsBar; }
    void setDrawsColorsBar(bool on);
    bool drawsGraysBar() const { return printerMarkSettings().drawsGraysBar; }
    void setDrawsGraysBar(bool on);
    void undoableSetDrawsBleedMarks(bool on);
    void undoableSetDrawsTrimMarks(bool on);
    void undoableSetDrawsRegistrationMarks(bool on);
    void undoableSetDrawsColorsBar(bool on);
    void undoableSetDrawsGraysBar(bool on);

    bool fillsRegistrationMarksInnerCircle() const
    {
        return printerMarkSettings().fillsRegistrationMarksInnerCircle;
    }
    quint64 drawnRegistrationMarks() const { return printerMarkSettings().drawnRegistrationMarks; }
    QList<QColor> colorBarColors() const { return printerMarkSettings().colorBarColors; }
    QList<QColor> grayBarColors() const { return printerMarkSettings().grayBarColors; }

    // The geometry of marks and bars, by the name of its setting (for the
    // mark settings sheet and scripting): "bleedMarkHorizontalGap", ...
    // False for an unknown name.
    bool setMarkGeometry(const QString& name, double value);

    // "FinishingMarksLineWidth" from the user defaults, at every call.
    double finishingMarksLineWidth() const;

    // ---- grid
    bool showGrid() const;
    void setShowGrid(bool on);
    bool gridOnTop() const;
    void setGridOnTop(bool on);
    bool snapToGrid() const;
    void setSnapToGrid(bool on);
    QSizeF gridSize() const;
    void setGridSize(const QSizeF& size);
    QPointF gridOffset() const;
    void setGridOffset(const QPointF& offset);
    double gridSizeHorizontal() const { return gridSize().width(); }
    void setGridSizeHorizontal(double v);
    double gridSizeVertical() const { return gridSize().height(); }
    void setGridSizeVertical(double v);
    double gridOffsetHorizontal() const { return gridOffset().x(); }
    void setGridOffsetHorizontal(double v);
    double gridOffsetVertical() const { return gridOffset().y(); }
    void setGridOffsetVertical(double v);
    qulonglong gridStepsHorizontal() const;
    void setGridStepsHorizontal(qulonglong n);
    qulonglong gridStepsVertical() const;
    void setGridStepsVertical(qulonglong n);
    QColor gridStepColor() const;
    void setGridStepColor(const QColor& c);
    QColor gridSizeColor() const;
    void setGridSizeColor(const QColor& c);

    // ---- canvas hooks (the canvas sets them when the window loads)
    struct CanvasHooks
    {
        std::function<plat::PDFDisplayBox()> displayBox;
        std::function<void(plat::PDFDisplayBox)> setDisplayBox;
        std::function<double()> scaleFactor;
        std::function<void()> layoutDocumentView;
        std::function<void()> setNeedsDisplay;
        std::function<VRL_PageObject*()> textBoxBeingEdited;
        std::function<void(VRL_PageObject&)> endEditingTextBox;
        std::function<bool()> showsImposedDocument;
        // The canvas's own part of the cached window state; without them
        // the page view's part (page, box, scale, layout) is kept.
        std::function<void(plat::KeyedArchiver&)> encodeRestorableState;
        std::function<void(plat::KeyedUnarchiver&)> restoreState;
        // Flashes a rectangle of a page (a found annotation).
        std::function<void(const QRectF&, const std::shared_ptr<plat::PDFPage>&)> flashRect;
    };
    void setCanvasHooks(CanvasHooks hooks);
    bool hasPreviewCanvas() const override;
    plat::PDFDisplayBox canvasDisplayBox() const override;
    // Pages drawn with the page frame of the imposition template while the
    // canvas shows the imposed document (set with the template).
    void setImposedPageFrame(const VRL_PageFrameSettings& frame);
    double canvasScaleFactor() const override;
    void layoutDocumentView() override;
    void setCanvasNeedsDisplay() override;
    // Lays the canvas out later on the main queue; returns at once.
    void refreshLayouts() override;
    VRL_PageObject* textBoxBeingEdited() const override;
    void endEditingTextBox(VRL_PageObject& box) override;
    bool canvasShowsImposedDocument() const override;

    // ---- working values of the open document (tools, print and export
    // choices, the booklet record); main thread
    VRL_DocumentWorkingSettings& workingSettings() { return m_working; }
    const VRL_DocumentWorkingSettings& workingSettings() const { return m_working; }
    // The printing sheet: the stored size while it is fixed, else the paper
    // of the print settings. Setting stores the size and fixes it, with undo
    // (no action name); the margins have plain setters.
    QSizeF sheetSize() const;
    void setSheetSize(const QSizeF& size);
    QRectF sheetMarginsOdd() const { return m_working.sheetMarginsOdd; }
    void setSheetMarginsOdd(const QRectF& margins) { m_working.sheetMarginsOdd = margins; }
    QRectF sheetMarginsEven() const { return m_working.sheetMarginsEven; }
    void setSheetMarginsEven(const QRectF& margins) { m_working.sheetMarginsEven = margins; }
    // The imposed document of the imposition sheet open over the document
    // (none otherwise); the sheet sets it when it begins and clears it when
    // it ends. Main thread.
    std::shared_ptr<VRL_ImposedPDFDocument> imposedPDFDocument() const { return m_imposedPDFDocument; }
    void setImposedPDFDocument(std::shared_ptr<VRL_ImposedPDFDocument> document);
    // The imposed document's sheet sides were laid out again.
    void imposedPDFDocumentDidLayout();

    // ---- busy and progress (every long operation reports through it)
    DocumentProgress* progress() const { return m_progress; }
    bool longWindedOperationInProgress() const;
    bool userCancelRequested() const;
    // A window may not close while the document saves or is busy.
    bool isBusy() const override { return longWindedOperationInProgress(); }

    // ---- page geometry commands (PDFVarnelDocumentGeometry.cpp); main thread
    // The page indexes the commands act on: the selected rows of the page
    // list, else the page shown alone.
    QList<qint64> indexSetWithSelectedPages() const;
    // The indexes of the pages selected in the side list that shows (the
    // thumbnails while their tab is active, else the page list), ascending;
    // none when no page is selected.
    QList<qint64> selectedPageIndexes() const;
    QList<std::shared_ptr<VRL_PDFPage>> selectedPages() const;
    // With the canvas focused, turns its selected objects (not those inside
    // a group) by 22.5 degrees ("Set rotation"); else the selected pages by a
    // quarter turn ("Rotate page(s) Left" / "Rotate page(s) right").
    void rotateLeft();
    void rotateRight();
    // Turns the pages at the indexes by the degrees (truncated), undoably,
    // and puts the page list's selection and scroll position back; done
    // (main thread) at the end.
    void rotatePagesWithIndexes(
        const QList<qint64>& indexes, double degrees, std::function<void()> done = {});
    void undoableRotatePage(const std::shared_ptr<VRL_PDFPage>& page, int degrees);
    // The unnamed undoable primitive of every box change.
    void xSetBoundsForBoxOfPage(const QRectF& bounds, int box, const std::shared_ptr<VRL_PDFPage>& page);
    // "Media Box" ... "Art Box"; "Invalid Display Box" (and a log line) else.
    static QString nameOfDisplayBox(int box);
    // "Set Crop Box of page 3 to (…)" in the user's unit; empty without a page.
    QString actionNameForBoundsOfBoxOfPage(const QRectF& bounds, int box, const VRL_PDFPage* page) const;
    // False (nothing changed or registered) for a rectangle without area.
    bool undoableSetBoundsForBoxOfPage(
        const QRectF& bounds, int box, const std::shared_ptr<VRL_PDFPage>& page);
    // Copies the source page's box and scaling settings to the other pages.
    void undoableSetDisplayBoxOfPagesToThatOfPage(int box, const QList<std::shared_ptr<VRL_PDFPage>>& pages,
        const std::shared_ptr<VRL_PDFPage>& source);
    void undoableSetDisplayBoxOfSelectedPagesToThatOfPage(
        int box, const std::shared_ptr<VRL_PDFPage>& source);
    // Sets the box of every page; when mirroring, pages whose index parity
    // differs from controllingSide get the rectangle mirrored about the
    // media box's vertical centre line.
    void undoableSetDisplayBoxOfPagesToBounds(int box, const QList<std::shared_ptr<VRL_PDFPage>>& pages,
        const QRectF& bounds, bool mirrorOnOppositePages, const QRectF& mediaBoxBounds, int controllingSide);
    void undoableSetDisplayBoxOfSelectedPagesToBounds(int box, const QRectF& bounds,
        bool mirrorOnOppositePages, const QRectF& mediaBoxBounds, int controllingSide);
    // The rectangle mirrored about the media box's vertical centre line.
    static QRectF mirroredBounds(const QRectF& bounds, const QRectF& mediaBoxBounds);
    void undoableSetPageScalesToCurrentMediaBox(const std::shared_ptr<VRL_PDFPage>& page, bool on);
    void undoableSetPageScalesProportionatelyToCurrentMediaBox(
        const std::shared_ptr<VRL_PDFPage>& page, bool on);
    void undoableSetPageProportionateContentScalingAlignment(
        const std::shared_ptr<VRL_PDFPage>& page, qint64 alignment);
    // The end of the alert about a changed media box: 1 shows the media box.
    void mediaBoxChangedAlertDidEnd(int returnCode);
    // The boxes outlined on screen (bits 1 crop, 2 bleed, 4 trim, 8 art).
    quint64 onScreenDisplayBoxes() const { return m_working.onScreenDisplayBoxes; }
    void showDisplayBoxOnScreen(quint64 bit);
    void showAllDisplayBoxesOnScreen();
    void showNoDisplayBoxesOnScreen();
    void undoableRedrawPDFView();

    // ---- page labels and source names (PDFVarnelDocumentLabels.cpp)
    // Style 0 arabic, 1 lower and 2 upper roman, 3 lower and 4 upper letters.
    void relabelSelectedPages(int numeralStyle, const QString& startValue, const QString& prefix,
        const QString& suffix, bool incorporatePageIndex);
    void renameSourceNameOfSelectedPagesTo(const QString& name);
    void undoableSetLabelOfPage(const QString& label, const std::shared_ptr<VRL_PDFPage>& page);
    void undoableSetSourceNameOfPage(const QString& name, const std::shared_ptr<VRL_PDFPage>& page);
    // The value a relabelling starts from (see relabelSelectedPages).
    static qint64 relabelStartValue(int numeralStyle, const QString& startValue);

    // ---- normalising rotated pages (PDFVarnelDocumentNormalize.cpp)
    // True while rotated pages are being replaced (the outline list then
    // shows no outlines).
    bool rotatingPages() const { return m_rotatingPages.load(); }
    // Replaces every rotated page by an upright copy that shows the same
    // (the page's own drawing put into its content), keeping its source name
    // followed by " (normalized)", its label as shown (frozen) and the
    // outlines and links that lead to it (at the same place of its content),
    // then resets the document. Without rotated pages nothing happens.
    // Blocking: from a worker (each page is swapped on the main thread) or
    // the main thread. More than 20 rotated pages show the progress ribbon
    // and can be cancelled between pages.
    void normalizeRotatedPages();
    // normalizeRotatedPages() on a worker; done runs on the main thread.
    void beginNormalizingRotatedPages(std::function<void()> done = {});
    // Running background work of the document (tests, closing).
    bool waitForBackgroundWork(int timeoutMs);
    // Work on a worker that reads this document, begun and ended on the main
    // thread: the document that goes (its window closed, the program quit)
    // asks it to stop and waits for its end first.
    void beginBackgroundWork() { ++m_backgroundJobs; }
    void endBackgroundWork() { --m_backgroundJobs; }

    // ---- the reset (PDFVarnelDocumentReset.cpp)
    // Writes the PDF (the program's drawing of each page put into the pages)
    // to a uniquely named file in the private temporary folder and reads it
    // back as the document's PDF: source names and raw labels kept, undo history emptied, document marked
    // changed. What the document draws over every page (watermarks, page labels, printer's marks, mirroring)
    // stays its settings and is not put into the pages. The temporary files are removed however it ends. A
    // failure keeps the PDF, undo history and change state, is presented (domain "PDF Varnel", code -1,
    // failureText as description) and returned. Blocking: from a worker (the views and the model change on
    // the main thread) or the main thread.
    plat::Error resetSourceDocumentBySavingAndReadingBackIn(
        const QString& progressMessage, const QString& completionMessage, const QString& failureText);

    // ---- packages (PDFVarnelDocumentPackage.cpp)
    // Reads a package's state archive ("data.varnel", or the package folder)
    // and applies it: page records, save count, outline generation and
    // printer's mark settings. False (nothing applied) when it is missing or
    // not a readable archive.
    bool unarchiveDocumentStateFromUrl(const QUrl& url);
    // "master.pdf" inside the package.
    static QString packagePDFPath(const QString& packagePath);
    quint64 saveCount() const { return m_saveCount; }
    struct OutlineGenerationSettings
    {
        QVariantList specialTerms;
        quint64 startIndex = 0;
        quint64 endIndex = 0;
        qint32 indentationStyle = 0;
        qint32 pageIndexLocation = 0;
        bool guessTargetPoints = false;
        double linkHeightInset = 0;
        double evenPagesOffset = 0;
        QList<QRectF> interestingRects;
    };
    OutlineGenerationSettings outlineGenerationSettings() const { return m_outlineGeneration; }
    void setOutlineGenerationSettings(const OutlineGenerationSettings& s) { m_outlineGeneration = s; }
    // What the last auto-link and index linking runs were given (kept while
    // the document is open; not saved).
    struct AutoLinkSettings
    {
        QString formula;
        bool linkWholeMatch = false;
        qint32 captureOrder = 0;
        QString pattern; // null: links to labelled pages
        QString pageRanges;
        QString indexSkipExpression;
    };
    AutoLinkSettings autoLinkSettings() const { return m_autoLink; }
    void setAutoLinkSettings(const AutoLinkSettings& s) { m_autoLink = s; }

    // ---- resizing, free rotation and deskew (PDFVarnelDocumentResize.cpp)
    // Resizes every page to the paper (turned to each page's orientation),
    // with or without scaling the content, then resets the document (on a
    // worker; done on the main thread with the reset's error). An unknown
    // paper code is refused with an error and changes nothing.
    plat::Error resizePagesToSheetSize(
        int paperCode, bool scale, std::function<void(const plat::Error&)> done = {});
    // The media box becomes the crop box; crop, bleed and art boxes unset.
    void resizeAllPagesToCropBox(std::function<void(const plat::Error&)> done = {});
    // The dialog that confirms a resize from the menu (the page tools
    // install it): it calls resizePagesToSheetSize when the user agrees.
    using ResizeDialogPresenter = std::function<void(PDFVarnelDocument&, int paperCode, bool scale)>;
    static void setResizeDialogPresenter(ResizeDialogPresenter presenter);
    // Turns the pages' contents to the angle (absolute), one undo group
    // "Free rotate" when undoable. Any thread: the model changes on the
    // main thread.
    void rotatePagesToAngle(double degrees, const QList<std::shared_ptr<VRL_PDFPage>>& pages, bool undoable);
    // Straightens the pages by the skew measured in their image of the box
    // (on the calling thread), one undo group "Deskew pages" when undoable.
    void autoDeskewPages(
        const QList<std::shared_ptr<VRL_PDFPage>>& pages, plat::PDFDisplayBox box, bool undoable);
    // The same two on a worker, after every turn queued before (one queue per
    // document: a later preview or commit never overtakes an earlier one);
    // they return at once. done runs on the main thread once the pages have
    // turned (also when the document was closing and turned nothing).
    void queueRotatePagesToAngle(double degrees, const QList<std::shared_ptr<VRL_PDFPage>>& pages,
        bool undoable, std::function<void()> done = {});
    void queueAutoDeskewPages(const QList<std::shared_ptr<VRL_PDFPage>>& pages, plat::PDFDisplayBox box,
        bool undoable, std::function<void()> done = {});
    // The selected pages with the canvas's box, queued as above (done as
    // there).
    void deskewPages(std::function<void()> done = {});

    // The stored settings (defined with the document's code).
    struct Settings;

public slots:
    // "Add Bookmark…": asks for a name and adds a user bookmark for the
    // document's file at the page shown.
    void addBookmark(QObject* sender = nullptr);

    // The menu's page geometry commands (the sender's tag: a paper code, a
    // box number 1-4).
    void rotateLeft(QObject* sender);
    void rotateRight(QObject* sender);
    // With "VRL_ShowStandardPageResizingAlertSheet" on and a resize dialog
    // installed, the dialog asks first; the Option key (or the menu's
    // " (Scaling)" item) scales the content.
    void resizePages(QObject* sender);
    void resizePagesToCropBox(QObject* sender);
    void deskew(QObject* sender);
    void toggleDisplayBoxBounds(QObject* sender);
    void showAllDisplayBoxBounds(QObject* sender);
    void hideAllDisplayBoxBounds(QObject* sender);
    // "Page Setup…": the page setup dialog on the document's print
    // settings, which the next print starts with.
    void runPageLayout(QObject* sender = nullptr);

signals:
    // Hits joined the find results at the end, the first of them at row;
    // or the results were emptied.
    void searchResultAppended(qint64 row);
    void searchResultsCleared();
    void findStarted();
    void searchingChanged(bool searching);
    // The document's PDF was unlocked (main thread).
    void pdfDidUnlock();
    void findEnded();
    // The results list and the search field are to be shown (tag 1).
    void searchFieldFocusRequested();
    // The results list is to choose this row (next and previous hit).
    void searchResultRowRequested(qint64 row);
    void pagesChanged();
    void annotationSearchResultsChanged();
    void gridChanged();
    void pageLabelSettingsChanged();
    void marksChanged();
    void renderingChanged();
    void watermarksChanged();
    // The outline tree changed (an outline added, removed, moved or edited).
    void outlinesChanged();
    // Another imposed document (or none) is the document's.
    void imposedPDFDocumentChanged();
    // The imposed document's sheet sides were made anew.
    void imposedSheetsChanged();

private:
    void loadSettings(plat::UserDefaults& defaults);
    template <class T, class Setter> void registerSetting(T old, Setter setter);
    // Changes one group of settings under the lock; emits the signal when
    // the group changed.
    template <class Group, class Change>
    void changeGroup(Group Settings::*group, Change change, void (PDFVarnelDocument::*signal)());

    mutable std::mutex m_mutex;
    std::unique_ptr<Settings> m_s;
    QString m_sessionID;
    bool m_mayDropUnreadablePages = false;
    std::shared_ptr<VRL_PDFDocument> m_pdf;
    CanvasHooks m_canvas;
    DocumentProgress* m_progress = nullptr;
    VRL_DocumentWorkingSettings m_working;
    std::shared_ptr<VRL_ImposedPDFDocument> m_imposedPDFDocument;

    // Finding (PDFVarnelDocumentFind.cpp).
    plat::PDFView* canvasView() const;
    void highlightSearchResults();
    QList<VRL_SearchHit> m_searchResults;
    QString m_searchString;
    int m_searchCategory = 0;
    qint64 m_searchRow = -1;
    std::shared_ptr<std::atomic<quint64>> m_findGeneration = std::make_shared<std::atomic<quint64>>(0);
    bool m_findObserved = false;
    // Page-text hits on their way from the find's thread to the list, with
    // the generation of the find that made them: the first hit of a find
    // goes at once, later ones in batches handed over at growing intervals.
    struct PendingTextHits
    {
        std::mutex mutex;
        quint64 generation = 0;
        std::vector<plat::PDFSelection> hits;
        bool handOverScheduled = false;
        int handOvers = 0; // of this generation
    };
    std::shared_ptr<PendingTextHits> m_pendingHits = std::make_shared<PendingTextHits>();
    void appendPendingTextHits();
    void setSearching(bool searching);
    bool m_searching = false;
    bool m_annotationFindObserved = false;

    // Printing (PDFVarnelDocumentPrinting.cpp).
    std::unique_ptr<plat::PrintInfo> m_printInfo;
    QPointer<TQPrintAccessoryViewController> m_printAccessory;
    QPointer<plat::PrintController> m_currentPrint;
    std::shared_ptr<plat::PrintSubmitter> m_printSubmitter;

    // The window state cache (PDFVarnelDocumentRestoration.cpp).
    DocumentWindowController* documentWindow() const;
    bool m_performingPrivateRestore = false;
    bool m_performedSystemRestore = false;

    // Opening, saving, finding (PDFVarnelDocumentFiles.cpp).
    std::shared_ptr<VRL_PDFDocument> readPDF(const QUrl& url, const QString& type, plat::Error* error) const;
    void showPDFInWindows();
    VRL_SaveOptions m_saveOptions; // under m_mutex
    QList<std::shared_ptr<plat::PDFAnnotation>> m_annotationSearchResults; // under m_mutex

    // Pages (PDFVarnelDocumentPages.cpp).
    void pagesDidChange(bool countChanged);
    void exchangePages(qint64 a, qint64 b);

    // Geometry, labels, normalising, the reset (their files).
    void detachCanvas();
    void turnPages(const QList<std::shared_ptr<VRL_PDFPage>>& pages, bool undoable,
        const std::function<double(VRL_PDFPage&)>& angleOf, const QString& actionName,
        const QString& progressText, const QString& endText);
    plat::Error resetSourceDocument(
        const QString& progressMessage, const QString& completionMessage, const QString& failureText);
    void resetWithProgress(const QString& failureText, std::function<void(const plat::Error&)> done);
    void queuePageTurn(std::function<void()> turn, std::function<void()> done);
    std::atomic<bool> m_rotatingPages { false };
    std::atomic<int> m_backgroundJobs { 0 };
    std::unique_ptr<plat::SerialQueue> m_pageTurns;
    // What the file read had and a reset's copy has not: pages that could not
    // be read, and its protection (saving over it stays refused as before).
    int m_pagesLostOnLoadOfFile = 0;
    bool m_sourceWasEncrypted = false;
    quint64 m_saveCount = 0;
    OutlineGenerationSettings m_outlineGeneration;
    AutoLinkSettings m_autoLink;

    // Commands (PDFVarnelDocumentCommands.cpp).
    void nameAction(const QString& name);
    void nameBoundsChange(const QRectF& old, const QRectF& bounds);
    // A removed object stops being the active one, and leaves the selection
    // the document keeps while no canvas holds it.
    void forgetActiveObject(const Selectable& removed);
    void forgetSelectedObject(const Selectable& removed);
    EditingHooks m_editing;
    int m_viewMode = 0;
    QList<Selectable> m_selection;
    Selectable m_activeObject;
    bool m_trackAnnotationChanges = false;
};
