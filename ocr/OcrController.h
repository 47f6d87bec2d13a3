// Recognising a document's pages and finalising the results.
//
// One object per document (its child). A request names the languages, the
// pages (0 every page, 1 the selected pages, 2 the page shown), the image
// filters, the resolution of finalised pages, whether to straighten pages
// first, the page boxes whose areas are recognised, whether the user
// corrects the results before they are finalised, and what finalisation
// makes (0 searchable pages, 1 text-only pages, 2 a rich-text file).
//
// The run recognises the pages on workers (one engine per worker, several
// pages at once, bounded by cores and memory), shows its progress in the
// document's progress ribbon with its Cancel (the bar counts the pages
// prepared and finished), and attaches each page's result on the main thread
// as it is finished. A cancel stops the engines in the middle of the pages in
// hand, whose results are dropped, and starts no other page; the pages
// finished before it go on to correction or finalisation, and the user is
// told which pages those are; when there are none the run ends with the
// document as it was. A page the run straightened and whose result is not
// kept is put back as it was; the others stay straightened as one step the
// user can undo. An engine that cannot start ends the run with a message
// naming what is missing; whatever else goes wrong with a page (nothing a
// worker throws leaves it) leaves that page as it was, with a message naming
// it. A closing document stops the run before it touches the document again.
//
// Finalising keeps each recognised page's own content (its images at their
// own resolution and encoding, its text and drawings) and adds the words as
// invisible text beneath it (searchable pages), or shows the words alone in
// black (text-only pages); the new pages take the old ones' places as one
// step the user can undo.
#pragma once

#include "document/PDFVarnelDocument.h"

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <memory>

#include <QComboBox>
#include <QTextEdit>

class VRL_OCRPageElement;
class VRL_PDFPage;
class VRL_PageObject;
class VRL_PDFView;

struct VRL_OCRRequest
{
    enum Pages { AllPages = 0, SelectedPages = 1, ShownPage = 2 };
    enum Target { Searchable = 0, TextOnly = 1, RichText = 2 };

    QStringList languages { QStringLiteral("eng") };
    int affectedPagesType = AllPages;
    QVariantMap filters;
    // The resolution pages that are not scans are drawn at to be read:
    // 1 low, 2 medium, 3 high (recognitionScale); 0: the setting. Scans are
    // read at the engine's own resolution and keep their images.
    unsigned targetDPIFactor = 0;
    bool autoDeskew = false;
    QList<int> displayBoxes { 0 };
    bool allowCorrections = false;
    int targetOperation = Searchable;

    // The request the settings describe (the set-up sheet's choices).
    static VRL_OCRRequest fromDefaults();
};

class VRL_OCRController : public QObject
{
    Q_OBJECT
public:
    static VRL_OCRController* install(PDFVarnelDocument* document);
    static void installForEveryDocument();
    static VRL_OCRController* of(const PDFVarnelDocument* document);
    ~VRL_OCRController() override;

    // The menu commands: the run with the settings, finalise, cancel.
    static QStringList commandNames();

    PDFVarnelDocument* document() const { return m_document; }
    std::shared_ptr<VRL_PDFDocument> ocrWindowRequestsSourceDocument() const;

    // Starts the run and returns at once (main thread); false when nothing
    // was started (no document, another operation or run under way).
    bool userDidRequestOCR(const VRL_OCRRequest& request);

    bool ocrModeActive() const { return m_ocrModeActive; }
    bool isRunning() const { return m_running; }
    bool isFinalizing() const { return m_finalizing; }
    QList<qint64> rowIndexesToUseForOCR() const { return m_rows; }
    unsigned targetDPIFactor() const { return m_targetDPIFactor; }
    int ocrTarget() const { return m_ocrTarget; }
    // Why the last run or finalisation failed, empty when it did not.
    QString lastError() const { return m_lastError; }
    // What the last run said of its pages: which a cancel left recognised
    // and which not, and which gave no text (empty when all gave text).
    QString lastNotice() const { return m_lastNotice; }
    // Whether the page shows a scan: an image covers it. A scan is read at
    // the engine's own resolution and keeps its image when finalised.
    static bool isScannedPage(const VRL_PDFPage& page);
    // Pixels per point a page is drawn at to be read: the engine's own for
    // a scan, else 300 dots per inch at factor 1, 150 more for each step.
    static double recognitionScale(const VRL_PDFPage& page, unsigned factor);
    // Whether the resolution factor changes anything for the pages a run of
    // that page choice (VRL_OCRRequest::Pages) would read: some are no scans.
    bool resolutionMattersFor(int affectedPagesType) const;
    // Pages at most recognised at once.
    static int maximumWorkers();
    static void setMaximumWorkers(int workers);

    // ---- correction mode and finalisation (main thread)
    void setupSplitViewForOCRMode();
    void hideSplitViewForOCRMode();
    // The read-only pane beside the canvas with the shown page's text; it
    // follows the page the canvas shows and every correction.
    QTextEdit* ocrTextView() const { return m_textView; }
    void refreshOCRTextView();
    // The scope pop-up of the OCR tab above the canvas: symbols, words,
    // lines (item i selects scope 1 << i).
    QComboBox* ocrScopePopupMenu() const { return m_scopePopup; }
    void changeOCRSelectionScope(int item);
    void finalizeOCR();
    void cancelOCR();

    // Where the rich-text export asks for its file: answers with the chosen
    // path, or an empty one when the user cancelled (tests replace it).
    using SaveLocationChooser = std::function<void(QWidget* window, std::function<void(QString)> done)>;
    static void setSaveLocationChooser(SaveLocationChooser chooser);
    // How long the finished pages' progress stays up before the document is
    // free again (1 second; tests shorten it).
    static void setWrapUpDelay(int milliseconds);

signals:
    // The run ended (also when cancelled or failed); finalisation follows.
    void runFinished();
    // Finalisation or cancellation ended; correction mode is over.
    void finalized();

public:
    // A page the run straightened: its detached contents before and after.
    struct DeskewedPage
    {
        std::shared_ptr<VRL_PDFPage> page;
        std::shared_ptr<VRL_PageObject> before;
        double beforeAngle = 0;
        std::shared_ptr<VRL_PageObject> after;
        double afterAngle = 0;
    };

private:
    // The rows a run of that page choice reads, in order.
    QList<qint64> rowsFor(int affectedPagesType) const;
    explicit VRL_OCRController(PDFVarnelDocument* document);
    struct Run;
    void deskewForRun(Run& run, const std::shared_ptr<VRL_PDFPage>& page);
    void reportNotice(const QString& title, const QString& message);
    static void runJob(QPointer<VRL_OCRController> self, std::shared_ptr<Run> run);
    void endRun(const std::shared_ptr<Run>& run);
    void reportError(const QString& message);
    void redoDocumentPagesForOCRTarget(int target);
    void exportOCRTextToRTF();
    void startFinalizeProgress(qsizetype count);
    void endFinalize();
    QList<std::shared_ptr<VRL_PDFPage>> pagesWithResults() const;
    VRL_PDFView* canvas() const;
    void installOCRRibbonTab();
    void showOCRRibbonTab();
    void putAwayOCRRibbonTab();
    void scheduleTextViewRefresh();
    // The corrections' undo steps: their targets are followed from the start
    // of correction mode, so that a cancel can take the steps out again.
    void followCorrections();
    void noteCorrectionTargets();
    void dropCorrectionSteps();

    QPointer<PDFVarnelDocument> m_document;
    bool m_ocrModeActive = false;
    bool m_running = false;
    bool m_finalizing = false;
    QList<qint64> m_rows;
    unsigned m_targetDPIFactor = 1;
    int m_ocrTarget = 0;
    QString m_lastError;
    QString m_lastNotice;
    std::shared_ptr<Run> m_run;
    QPointer<QWidget> m_pane;
    QPointer<QTextEdit> m_textView;
    QPointer<QComboBox> m_scopePopup;
    bool m_refreshScheduled = false;
    // Every recognised element since correction mode began (kept alive, so
    // that no other object takes an address of the set meanwhile).
    QList<std::shared_ptr<VRL_OCRPageElement>> m_correctionElements;
    QSet<const void*> m_correctionTargets;
    QMetaObject::Connection m_correctionWatch;
};
