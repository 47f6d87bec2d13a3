// Page thumbnails of the document shown in a PDFView: rendered in the
// background at the chosen size (only the thumbnails in sight), single or
// multiple selection, a click goes to the page.
#pragma once

#include <QColor>
#include <QHash>
#include <QListWidget>
#include <QPointer>
#include <memory>
#include <vector>

class QThreadPool;

namespace plat {

class PDFDocument;
class PDFPage;
class PDFView;
class RenderCancel;

namespace PDFThumbnailViewNotification {
inline const QString DocumentEdited = QStringLiteral("PDFThumbnailViewDocumentEditedNotification");
}

class PDFThumbnailView : public QListWidget {
    Q_OBJECT
public:
    explicit PDFThumbnailView(QWidget* parent = nullptr);
    ~PDFThumbnailView() override;

    // Attaches to a page view (nullptr detaches): follows its document and page.
    void setPDFView(PDFView* view);
    PDFView* pdfView() const { return view_; }

    QSize thumbnailSize() const { return thumbSize_; }
    void setThumbnailSize(const QSize& size);
    bool allowsMultipleSelection() const { return selectionMode() == QAbstractItemView::ExtendedSelection; }
    void setAllowsMultipleSelection(bool on);
    QColor backgroundColor() const;
    void setBackgroundColor(const QColor& color);

    // Selected pages in document order.
    std::vector<std::shared_ptr<PDFPage>> selectedPages() const;
    // Pages waiting for or in rendering (tests wait for 0).
    int pendingThumbnails() const { return int(jobs_.size()); }
    // The rendered thumbnail of a page (null until rendered).
    QImage thumbnailForPage(const PDFPage* page) const;

    // Rebuilds the list from the view's document.
    void reload();

signals:
    void selectedPagesChanged();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void requestVisible();
    void render(int row);

    QPointer<PDFView> view_;
    std::shared_ptr<PDFDocument> document_;
    std::vector<std::shared_ptr<PDFPage>> pages_;
    QSize thumbSize_{96, 128};
    QThreadPool* pool_ = nullptr;
    QHash<const PDFPage*, std::shared_ptr<RenderCancel>> jobs_;
    QHash<const PDFPage*, QImage> images_;
    QList<QMetaObject::Connection> connections_;
    bool syncing_ = false;
};

}  // namespace plat
