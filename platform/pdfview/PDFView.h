// The PDF page view: shows a document's pages in one of four display modes,
// zooms, navigates with a history, converts between view and page space,
// selects text with the mouse and renders the visible pages on worker threads.
//
// Spaces: "view" points are viewport pixels (origin at the viewport's top-left
// corner); "page" points are the page's PDF user space (points, y up,
// unrotated). Document space is the laid-out pages at the current scale, in
// pixels, before scrolling.
//
// Subclasses add drawing per page by overriding drawPage() (around the page
// image) and drawPagePost() (above everything the view draws); both get a
// painter whose world transform maps the page's user space to the viewport.
#pragma once

#include "platform/pdf/PDFDestination.h"
#include "platform/pdf/PDFSelection.h"
#include "platform/pdf/PDFTypes.h"

#include <QAbstractScrollArea>
#include <QHash>
#include <QImage>
#include <QPointer>
#include <QRectF>
#include <QTransform>
#include <QVariantMap>
#include <memory>
#include <vector>

class QThreadPool;
class QLineEdit;
class QWidget;

namespace plat {

class PDFDocument;
class PDFPage;
class RenderCancel;
class PDFView;

enum class PDFDisplayMode { SinglePage = 0, SinglePageContinuous = 1, TwoUp = 2, TwoUpContinuous = 3 };

// Notification names posted by the view (sender: the view).
namespace PDFViewNotification {
inline const QString PageChanged = QStringLiteral("PDFViewPageChangedNotification");
inline const QString ScaleChanged = QStringLiteral("PDFViewScaleChangedNotification");
inline const QString DocumentChanged = QStringLiteral("PDFViewDocumentChangedNotification");
inline const QString DisplayModeChanged = QStringLiteral("PDFViewDisplayModeChangedNotification");
inline const QString DisplayBoxChanged = QStringLiteral("PDFViewDisplayBoxChangedNotification");
inline const QString SelectionChanged = QStringLiteral("PDFViewSelectionChangedNotification");
}  // namespace PDFViewNotification

// Keys of restorableState().
namespace PDFViewStateKey {
inline const QString DisplayBox = QStringLiteral("displayBox");
inline const QString ScaleFactor = QStringLiteral("scaleFactor");
inline const QString AutoScales = QStringLiteral("autoScales");
inline const QString DisplayMode = QStringLiteral("displayMode");
inline const QString DisplaysPageBreaks = QStringLiteral("displaysPageBreaks");
inline const QString DisplaysAsBook = QStringLiteral("displaysAsBook");
}  // namespace PDFViewStateKey

class PDFViewDelegate {
public:
    virtual ~PDFViewDelegate() = default;
    // The scale the view will use when asked for `scale` (clamp it here).
    virtual double willChangeScaleFactor(PDFView&, double scale) { return scale; }
};

class PDFView : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit PDFView(QWidget* parent = nullptr);
    ~PDFView() override;

    // ---- document ------------------------------------------------------------
    // Shows the document, or nothing for nullptr. A locked document shows a
    // password field until it is unlocked.
    void setDocument(std::shared_ptr<PDFDocument> document);
    std::shared_ptr<PDFDocument> document() const { return document_; }
    void setDelegate(PDFViewDelegate* delegate) { delegate_ = delegate; }
    PDFViewDelegate* delegate() const { return delegate_; }

    // ---- layout ----------------------------------------------------------------
    PDFDisplayMode displayMode() const { return mode_; }
    void setDisplayMode(PDFDisplayMode mode);
    bool displaysPageBreaks() const { return pageBreaks_; }
    void setDisplaysPageBreaks(bool on);
    bool displaysAsBook() const { return asBook_; }
    void setDisplaysAsBook(bool on);
    PDFDisplayBox displayBox() const { return box_; }
    void setDisplayBox(PDFDisplayBox box);
    // Recomputes the page layout (after page or box changes in the document).
    void layoutDocumentView();
    // The widget the pages are drawn in (the viewport).
    QWidget* documentView() const;
    // Size of the laid-out document at the current scale, in pixels.
    QSizeF documentSize() const;

    // ---- scale ---------------------------------------------------------------------
    double scaleFactor() const { return scale_; }
    // Turns auto-scaling off; the delegate may change the value.
    void setScaleFactor(double scale);
    bool autoScales() const { return autoScales_; }
    void setAutoScales(bool on);
    double scaleFactorForSizeToFit() const;
    double minScaleFactor() const { return minScale_; }
    double maxScaleFactor() const { return maxScale_; }
    void setMinScaleFactor(double s) { minScale_ = s; }
    void setMaxScaleFactor(double s) { maxScale_ = s; }
    void zoomIn();
    void zoomOut();
    bool canZoomIn() const;
    bool canZoomOut() const;

    // ---- navigation ------------------------------------------------------------------
    std::shared_ptr<PDFPage> currentPage() const;
    PDFDestination currentDestination() const;
    void goToPage(const std::shared_ptr<PDFPage>& page);
    void goToDestination(const PDFDestination& destination);
    // Scrolls so that rect (user space of page) is visible.
    void goToRect(const QRectF& rect, const std::shared_ptr<PDFPage>& page);
    bool canGoToFirstPage() const;
    bool canGoToLastPage() const;
    bool canGoToNextPage() const;
    bool canGoToPreviousPage() const;
    void goToFirstPage();
    void goToLastPage();
    void goToNextPage();
    void goToPreviousPage();
    bool canGoBack() const { return !back_.empty(); }
    bool canGoForward() const { return !forward_.empty(); }
    void goBack();
    void goForward();

    // ---- geometry ----------------------------------------------------------------------
    QPointF convertPointToPage(const QPointF& viewPoint, const PDFPage& page) const;
    QPointF convertPointFromPage(const QPointF& pagePoint, const PDFPage& page) const;
    QRectF convertRectToPage(const QRectF& viewRect, const PDFPage& page) const;
    QRectF convertRectFromPage(const QRectF& pageRect, const PDFPage& page) const;
    // Page's user space -> viewport pixels (identity when the page is not laid out).
    QTransform pageToViewTransform(const PDFPage& page) const;
    // The page under the view point; with nearest, the closest page when the
    // point is between pages (nullptr only without pages).
    std::shared_ptr<PDFPage> pageForPoint(const QPointF& viewPoint, bool nearest) const;
    // Rectangle of the page in viewport pixels (empty when not laid out).
    QRectF pageRectInView(const PDFPage& page) const;
    std::vector<std::shared_ptr<PDFPage>> visiblePages() const;

    // ---- selection --------------------------------------------------------------------
    const PDFSelection& currentSelection() const { return selection_; }
    void setCurrentSelection(const PDFSelection& selection);
    void setCurrentSelection(const PDFSelection& selection, bool animate);
    void clearSelection();
    void setHighlightedSelections(const std::vector<PDFSelection>& selections);
    const std::vector<PDFSelection>& highlightedSelections() const { return highlighted_; }
    void scrollSelectionToVisible();
    // Puts the selected text on the clipboard (not when the document forbids copying).
    bool copy();
    void selectAll();

    // ---- refresh and state -----------------------------------------------------------
    void annotationsChangedOnPage(const std::shared_ptr<PDFPage>& page);
    void setNeedsDisplay();
    QVariantMap restorableState() const;
    void restoreState(const QVariantMap& state);

    // ---- rendering ------------------------------------------------------------------
    // Number of page renders queued or running (tests and benchmarks wait for 0).
    int pendingRenders() const { return int(jobs_.size()); }
    // Memory bound of the page image cache, in bytes.
    void setCacheLimit(qint64 bytes);
    qint64 cacheCost() const { return cacheCost_; }

signals:
    void documentChanged();
    void pageChanged();
    void scaleChanged();
    void selectionChanged();
    void renderFinished();

protected:
    // Drawing hooks; the painter maps the page's user space to the viewport.
    // drawPage draws the page (paper and rendered image): call the base to keep it.
    virtual void drawPage(const std::shared_ptr<PDFPage>& page, QPainter& painter);
    virtual void drawPagePost(const std::shared_ptr<PDFPage>& page, QPainter& painter);

    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    struct Slot {
        std::shared_ptr<PDFPage> page;
        QRectF rect;  // document points (unscaled), laid out
        int row = 0;
    };
    struct CacheEntry {
        QImage image;
        double scale = 0;
        quint64 version = 0;
        PDFDisplayBox box = PDFDisplayBox::Crop;
        quint64 lastUse = 0;
    };
    struct Job {
        std::shared_ptr<RenderCancel> cancel;
        double scale = 0;
        quint64 version = 0;
    };

    void relayout(bool keepPosition);
    void updateScrollBars();
    QPointF documentOrigin() const;  // viewport position of document (0,0)
    const Slot* slotFor(const PDFPage* page) const;
    int rowOfPage(const PDFPage* page) const;
    void setCurrentPageInternal(const std::shared_ptr<PDFPage>& page);
    void recomputeCurrentPage();
    void applyScale(double scale, bool fromAuto);
    void recordHistory();
    void goToDestinationInternal(const PDFDestination& destination);
    void scrollToDocumentPoint(const QPointF& docPixels);
    void requestRender(const std::shared_ptr<PDFPage>& page, double scale);
    void renderDone(const PDFPage* page, QImage image, double scale, quint64 version, PDFDisplayBox box);
    void cancelOffscreenJobs();
    void trimCache();
    void showPasswordField();
    void tryUnlock();
    PDFSelection selectionBetween(const std::shared_ptr<PDFPage>& a, const QPointF& pa, const std::shared_ptr<PDFPage>& b,
                                  const QPointF& pb) const;
    void drawSelection(QPainter& painter, const PDFPage& page, const PDFSelection& selection, const QColor& color);

    std::shared_ptr<PDFDocument> document_;
    PDFViewDelegate* delegate_ = nullptr;
    PDFDisplayMode mode_ = PDFDisplayMode::SinglePageContinuous;
    bool pageBreaks_ = true;
    bool asBook_ = false;
    PDFDisplayBox box_ = PDFDisplayBox::Crop;
    double scale_ = 1.0;
    bool autoScales_ = false;
    double minScale_ = 0.1;
    double maxScale_ = 20.0;

    std::vector<Slot> slots_;      // every page, laid out
    std::vector<QSizeF> rowSizes_; // points
    int shownRow_ = 0;             // the row shown in the non-continuous modes
    QSizeF docSize_;               // points, of what is shown
    double docTop_ = 0;            // points: top of what is shown (non-continuous modes)
    std::weak_ptr<PDFPage> current_;
    bool programmaticScroll_ = false;

    std::vector<PDFDestination> back_;
    std::vector<PDFDestination> forward_;

    PDFSelection selection_;
    std::vector<PDFSelection> highlighted_;
    std::shared_ptr<PDFPage> dragPage_;
    QPointF dragStart_;
    bool dragging_ = false;
    qint64 lastDoubleClickMs_ = -1;
    QPointF lastDoubleClickPos_;

    QThreadPool* pool_ = nullptr;
    QHash<const PDFPage*, CacheEntry> cache_;
    QHash<const PDFPage*, Job> jobs_;
    qint64 cacheCost_ = 0;
    qint64 cacheLimit_ = 256ll * 1024 * 1024;
    quint64 useCounter_ = 0;

    QWidget* passwordPanel_ = nullptr;
    QLineEdit* passwordField_ = nullptr;
};

}  // namespace plat
