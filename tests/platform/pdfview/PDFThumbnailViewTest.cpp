// Thumbnails follow the page view; selection drives selectedPages and the view.
#include "platform/pdf/PDFDocument.h"
#include "platform/pdf/PDFPage.h"
#include "platform/pdfview/PDFThumbnailView.h"
#include "platform/pdfview/PDFView.h"

#include <QBuffer>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTest>
#include <gtest/gtest.h>

using namespace plat;

namespace {
std::shared_ptr<PDFDocument> thumbDoc(int pages)
{
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    QPdfWriter w(&buf);
    w.setResolution(72);
    w.setPageSize(QPageSize(QSizeF(612, 792), QPageSize::Point));
    w.setPageMargins(QMarginsF(0, 0, 0, 0));
    QPainter p(&w);
    for (int i = 0; i < pages; ++i) {
        if (i > 0)
            w.newPage();
        p.fillRect(QRectF(0, 0, 612, 396), Qt::black);  // top half black
    }
    p.end();
    return PDFDocument::fromData(bytes);
}
}  // namespace

TEST(PDFThumbnailView, FollowsViewSelectsAndRendersInBackground)
{
    auto doc = thumbDoc(6);
    ASSERT_TRUE(doc);
    PDFView view;
    view.resize(600, 500);
    PDFThumbnailView thumbs;
    thumbs.resize(160, 500);
    thumbs.setThumbnailSize(QSize(60, 80));
    thumbs.setPDFView(&view);
    thumbs.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&thumbs));
    view.setDocument(doc);
    EXPECT_EQ(thumbs.count(), 6);
    ASSERT_EQ(thumbs.selectedPages().size(), 1u);
    EXPECT_EQ(thumbs.selectedPages().front(), doc->pageAtIndex(0));

    // The view's page change selects its thumbnail; a thumbnail click goes to its page.
    view.goToPage(doc->pageAtIndex(3));
    ASSERT_EQ(thumbs.selectedPages().size(), 1u);
    EXPECT_EQ(thumbs.selectedPages().front(), doc->pageAtIndex(3));
    thumbs.setCurrentRow(1, QItemSelectionModel::ClearAndSelect);
    EXPECT_EQ(view.currentPage(), doc->pageAtIndex(1));

    // Multiple selection, in document order.
    thumbs.setAllowsMultipleSelection(true);
    thumbs.item(4)->setSelected(true);
    thumbs.item(0)->setSelected(true);
    const auto sel = thumbs.selectedPages();
    ASSERT_EQ(sel.size(), 3u);
    EXPECT_EQ(sel[0], doc->pageAtIndex(0));
    EXPECT_EQ(sel[2], doc->pageAtIndex(4));

    // Thumbnails render at the chosen size: top half dark, bottom half white.
    thumbs.viewport()->repaint();
    ASSERT_TRUE(QTest::qWaitFor([&] { return thumbs.pendingThumbnails() == 0 && !thumbs.thumbnailForPage(doc->pageAtIndex(0).get()).isNull(); }, 20000));
    const QImage img = thumbs.thumbnailForPage(doc->pageAtIndex(0).get());
    EXPECT_LE(img.width(), 60);
    EXPECT_LE(img.height(), 80);
    EXPECT_GE(img.width(), 59);
    EXPECT_LT(qGray(img.pixel(img.width() / 2, 10)), 40);
    EXPECT_GT(qGray(img.pixel(img.width() / 2, img.height() - 8)), 220);

    // Detached, the list empties.
    thumbs.setPDFView(nullptr);
    EXPECT_EQ(thumbs.count(), 0);
}
