// Page thumbnails of the document shown in a PDFView: rendered in the
// background at the chosen size (only the thumbnails in sight), single or
// multiple selection, a click goes to the page.
//
// Drag and drop edits the document through its page operations (the view
// never edits the document itself): thumbnails dragged within the view move
// their pages; pages dragged from another document's thumbnail view, and PDF
// files dropped from the desktop, are copied in at the drop position. Each
// edit the operations announce (PDFPageOperations' PagesChanged, also after
// undo and redo) emits documentEdited() and posts
// PDFThumbnailViewDocumentEditedNotification (sender: the thumbnail view); the
// page view is laid out again and the pages put in place are selected.
//
// Without operations set, the view uses PDFDocumentPageOperations on its
// document, recording on the view's undo manager: each edit is one undo step
// that puts the pages back in their former order (pages that came in leave
// again); redo does the edit again with the same page objects. Without an undo
// manager the edits cannot be undone.
#pragma once

#include <QColor>
#include <QHash>
#include <QListWidget>
#include <QMimeData>
#include <QPointer>
#include <memory>
#include <vector>

class QThreadPool;

namespace plat {

class PDFDocument;
class PDFDocumentPageOperations;
class PDFPage;
class PDFPageOperations;
class PDFView;
class RenderCancel;
class UndoManager;

namespace PDFThumbnailViewNotification {
inline const QString DocumentEdited = QStringLiteral("PDFThumbnailViewDocumentEditedNotification");
}

// Pages dragged out of a thumbnail view. The pages travel as objects (within
// this process); the format's data lists their indices for other readers.
class PDFPagesMimeData : public QMimeData
{
    Q_OBJECT
public:
    static QString mimeType() { return QStringLiteral("application/x-varnel-pdf-pages"); }
    PDFPagesMimeData(
        const std::shared_ptr<PDFDocument>& document, const std::vector<std::shared_ptr<PDFPage>>& pages);
    std::shared_ptr<PDFDocument> document() const { return m_document.lock(); }
    // The pages still alive, in the order dragged.
    std::vector<std::shared_ptr<PDFPage>> pages() const;

private:
    std::weak_ptr<PDFDocument> m_document;
    std::vector<std::weak_ptr<PDFPage>> m_pages;
};

class PDFThumbnailView : public QListWidget
{
    Q_OBJECT
public:
    explicit PDFThumbnailView(QWidget* parent = nullptr);
    ~PDFThumbnailView() override;

    // Attaches to a page view (nullptr detaches): follows its document and page.
    void setPDFView(PDFView* view);
    PDFView* pdfView() const { return m_view; }

    QSize thumbnailSize() const { return m_thumbSize; }
    void setThumbnailSize(const QSize& size);
    bool allowsMultipleSelection() const { return selectionMode() == QAbstractItemView::ExtendedSelection; }
    void setAllowsMultipleSelection(bool on);
    QColor backgroundColor() const;
    void setBackgroundColor(const QColor& color);

    // Selected pages in document order.
    std::vector<std::shared_ptr<PDFPage>> selectedPages() const;
    // Pages waiting for or in rendering (tests wait for 0).
    int pendingThumbnails() const { return int(m_jobs.size()); }
    // The rendered thumbnail of a page (null until rendered).
    QImage thumbnailForPage(const PDFPage* page) const;

    // The undo manager drops register their steps on when the view uses its
    // own page operations (none by default; not owned).
    UndoManager* undoManager() const;
    void setUndoManager(UndoManager* manager);
    // The operations drops go through (the document's own pages collection);
    // used while their document is the one shown. nullptr: the view's own.
    void setPageOperations(std::shared_ptr<PDFPageOperations> operations);
    // The operations in use for the document shown (nullptr without one).
    PDFPageOperations* pageOperations() const;

    // Rebuilds the list from the view's document.
    void reload();

    // Drag and drop of pages (on by default).
    bool allowsDragging() const { return m_allowsDragging; }
    void setAllowsDragging(bool on);
    // What a drag of these pages carries (the caller owns it).
    QMimeData* mimeDataForPages(const std::vector<std::shared_ptr<PDFPage>>& pages) const;
    // Whether data can be dropped here: pages of a thumbnail view, or PDF files.
    bool canDropMimeData(const QMimeData* data) const;
    // Puts the pages of data at index (0 = before the first page, count() =
    // after the last): pages of this document move there, others are copied.
    // True when the document changed.
    bool dropMimeDataAtIndex(const QMimeData* data, int index);
    // Insertion index for a drop at a viewport position.
    int dropIndexForPosition(const QPoint& viewportPos) const;
    // Whether the pane is narrow enough for one thumbnail a row.
    bool oneThumbnailARow() const;

signals:
    void selectedPagesChanged();
    // The document's pages were changed by drag and drop.
    void documentEdited();

protected:
    void paintEvent(QPaintEvent* event) override;
    void startDrag(Qt::DropActions supportedActions) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void requestVisible();
    void render(int row);
    // The image of the page (null: of every page) is drawn again.
    void pageImageChanged(const PDFPage* page);
    void finishEdit(const std::vector<std::shared_ptr<PDFPage>>& placed);
    // Follows the page edits announced for the document shown.
    void observeDocument();
    Qt::DropAction dropActionFor(const QMimeData* data) const;

    QPointer<PDFView> m_view;
    QPointer<UndoManager> m_undoManager;
    std::shared_ptr<PDFDocument> m_document;
    std::shared_ptr<PDFPageOperations> m_operations; // set from outside
    std::shared_ptr<PDFDocumentPageOperations> m_ownOperations; // on m_document
    const PDFDocument* m_observed = nullptr; // the document whose edits are followed
    std::vector<std::shared_ptr<PDFPage>> m_pages;
    QSize m_thumbSize { 96, 128 };
    QThreadPool* m_pool = nullptr;
    // A job, and the page version it draws.
    struct Job
    {
        std::shared_ptr<RenderCancel> cancel;
        quint64 version = 0;
    };
    QHash<const PDFPage*, Job> m_jobs;
    QHash<const PDFPage*, QImage> m_images;
    // The page version each image shows; 0 for an image out of date for
    // another reason (what is drawn over the page changed). An image out of
    // date stays shown until its replacement comes.
    QHash<const PDFPage*, quint64> m_imageVersions;
    QList<QMetaObject::Connection> m_connections;
    bool m_syncing = false;
    bool m_allowsDragging = true;
    int m_dropIndex = -1; // shown while a drag is over the view
};

} // namespace plat
