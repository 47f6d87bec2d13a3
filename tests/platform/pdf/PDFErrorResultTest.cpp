// Failures of the layer come out as results, never as exceptions: the guard
// itself, drawing and text of a file whose content cannot be drawn, and page
// trees that promise more than they hold.
#include "platform/pdf/Engine.h"
#include "platform/pdf/PDFDocument.h"
#include "platform/pdf/PDFPage.h"
#include "platform/pdf/PDFResult.h"
#include "platform/pdf/PageCanvas.h"
#include "platform/pdf/TextPage.h"
#include "tests/support/Corpus.h"

#include <QPainter>
#include <gtest/gtest.h>
#include <new>

using namespace plat;

TEST(PDFErrorResult, GuardTurnsLayerErrorsIntoFailures)
{
    const PDFResult<int> fine = guardPDF("test", [] { return 7; });
    ASSERT_TRUE(fine.ok());
    EXPECT_EQ(fine.value(), 7);

    struct Case
    {
        const char* name;
        std::function<int()> body;
        int code;
    };
    const Case cases[] = {
        { "layer error", []() -> int { throw PDFError(PDFError::Limit, QStringLiteral("too big")); },
            PDFError::Limit },
        { "cancelled", []() -> int { throw PDFError(PDFError::Aborted, QStringLiteral("stopped")); },
            PDFError::Aborted },
        { "out of memory", []() -> int { throw std::bad_alloc(); }, PDFError::Memory },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PDFResult<int> r = guardPDF("test", c.body);
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.failure().code, c.code);
        EXPECT_FALSE(r.failure().message.isEmpty());
        EXPECT_EQ(r.failure().isCancelled(), c.code == PDFError::Aborted);
        EXPECT_EQ(r.valueOr(-1), -1);
        // Asking a failed result for its value hands the failure on.
        try {
            (void)r.value();
            ADD_FAILURE() << "a failed result gave a value";
        } catch (const PDFError& e) {
            EXPECT_EQ(e.code(), c.code);
        }
    }
    const PDFResult<void> none
        = guardPDF("test", [] { throw PDFError(PDFError::Syntax, QStringLiteral("bad")); });
    EXPECT_FALSE(none.ok());
    EXPECT_EQ(none.failure().code, PDFError::Syntax);
}

// Type3 glyphs that draw themselves: MuPDF stops with an error while
// drawing. Every public way to draw or read the page answers without
// throwing.
TEST(PDFErrorResult, ContentThatCannotBeDrawnGivesFailures)
{
    VARNEL_REQUIRE_CORPUS();
    const auto entry = varnel::test::corpusEntry(QStringLiteral("hostile-type3-content-cycle.pdf"));
    ASSERT_TRUE(entry);
    auto doc = PDFDocument::fromFile(entry->path);
    ASSERT_TRUE(doc);
    ASSERT_EQ(doc->pageCount(), 1);
    auto page = doc->pageAtIndex(0);
    ASSERT_TRUE(page);

    PDFRenderOptions o;
    o.scale = 0.5;
    o.timeoutMs = 20000;
    PDFResult<QImage> rendered(QImage {});
    EXPECT_NO_THROW(rendered = page->render(o));
    EXPECT_FALSE(rendered.ok());
    EXPECT_FALSE(rendered.failure().message.isEmpty());
    EXPECT_NO_THROW(EXPECT_FALSE(page->contentImage(PDFDisplayBox::Crop, 36, false).ok()));

    // Through a canvas: nothing escapes, the canvas keeps the failure.
    QImage target(100, 100, QImage::Format_ARGB32_Premultiplied);
    target.fill(Qt::white);
    {
        QPainter painter(&target);
        ScreenPageCanvas canvas(
            painter, page->displayTransform(PDFDisplayBox::Crop) * QTransform::fromScale(0.1, 0.1));
        EXPECT_NO_THROW(page->draw(canvas, PDFDisplayBox::Crop));
        EXPECT_TRUE(canvas.failure().has_value());
    }
    PDFResult<QImage> whole(QImage {});
    EXPECT_NO_THROW(whole = ScreenPageCanvas::renderPage(*page, PDFDisplayBox::Crop, 0.5, false));
    EXPECT_FALSE(whole.ok());

    EXPECT_NO_THROW((void)page->string());
    EXPECT_NO_THROW((void)page->selectionForRect(page->boundsForBox(PDFDisplayBox::Crop)));
    ASSERT_TRUE(page->textPage());
}

// The count a document reports is the count of pages that load; pages the
// tree promised but that cannot be read are reported as lost.
TEST(PDFErrorResult, PageTreesCountThePagesThatLoad)
{
    VARNEL_REQUIRE_CORPUS();
    struct Case
    {
        const char* file;
        int pages;
        int lost;
    };
    const Case cases[] = {
        { "hostile-deep-pages-tree.pdf", 0, 1 }, // the chain ends in a loop: its page is not in the tree
        { "hostile-pages-tree-loop.pdf", 1, 0 }, // a kid loops back to the root
        { "hostile-fake-page-count.pdf", 1, 0 }, // a count beyond belief is no promise
        { "hostile-outlines-loop.pdf", 30, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const auto entry = varnel::test::corpusEntry(QString::fromLatin1(c.file));
        ASSERT_TRUE(entry);
        auto doc = PDFDocument::fromFile(entry->path);
        ASSERT_TRUE(doc);
        EXPECT_EQ(doc->pageCount(), c.pages);
        EXPECT_EQ(doc->pagesLostOnLoad(), c.lost);
        for (int i = 0; i < doc->pageCount(); ++i)
            EXPECT_TRUE(doc->pageAtIndex(i)) << "page " << i;
        EXPECT_EQ(doc->pageCount(), c.pages);
        EXPECT_EQ(int(doc->pages().size()), c.pages);
    }
}
