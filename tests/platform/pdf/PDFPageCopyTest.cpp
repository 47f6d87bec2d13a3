// Pages moved or copied between documents: their go-to links and the radio
// groups their widgets belong to. Also the bound on the page caches.
#include "PdfTestUtil.h"
#include "platform/pdf/Engine.h"
#include "platform/pdf/PDFAnnotationLink.h"
#include "platform/pdf/PDFAnnotationWidgets.h"
#include "platform/pdf/PDFDocument.h"
#include "platform/pdf/PDFPage.h"
#include "platform/pdf/TextPage.h"

#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace plat;

namespace {

// A three-page PDF written by hand, so that it holds what the layer itself
// never writes: /Dest arrays, named destinations and a radio group whose two
// widgets (one on page 1, one on page 2) are kids of one field.
QByteArray linkedForm()
{
    const QList<QByteArray> objects = {
        /* 1 */ "<< /Type /Catalog /Pages 2 0 R /Names << /Dests 20 0 R >>"
                " /AcroForm << /Fields [14 0 R] /DA (/Helv 0 Tf 0 g) >> >>",
        /* 2 */ "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 /MediaBox [0 0 612 792] >>",
        /* 3 */
        "<< /Type /Page /Parent 2 0 R /Contents 6 0 R /Resources 9 0 R /Annots [10 0 R 11 0 R 12 0 R 13 0 R "
        "15 0 R] >>",
        /* 4 */ "<< /Type /Page /Parent 2 0 R /Contents 7 0 R /Resources 9 0 R /Annots [16 0 R 17 0 R] >>",
        /* 5 */ "<< /Type /Page /Parent 2 0 R /Contents 8 0 R /Resources 9 0 R >>",
        /* 6 */ "<< /Length 39 >>\nstream\nBT /F1 12 Tf 72 700 Td (Page one) Tj ET\nendstream",
        /* 7 */ "<< /Length 39 >>\nstream\nBT /F1 12 Tf 72 700 Td (Page two) Tj ET\nendstream",
        /* 8 */ "<< /Length 41 >>\nstream\nBT /F1 12 Tf 72 700 Td (Page three) Tj ET\nendstream",
        /* 9 */ "<< /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >>",
        /* 10 */
        "<< /Type /Annot /Subtype /Link /Rect [72 600 172 620] /Border [0 0 0] /Dest [4 0 R /XYZ 10 700 "
        "null] >>",
        /* 11 */
        "<< /Type /Annot /Subtype /Link /Rect [72 570 172 590] /Border [0 0 0] /A << /S /GoTo /D (three) >> "
        ">>",
        /* 12 */ "<< /Type /Annot /Subtype /Link /Rect [72 540 172 560] /Border [0 0 0] /Dest (toTwo) >>",
        /* 13 */
        "<< /Type /Annot /Subtype /Link /Rect [72 510 172 530] /Border [0 0 0] /A << /S /URI /URI "
        "(https://example.org/x) >> >>",
        /* 14 */ "<< /FT /Btn /Ff 49152 /T (group) /V /b /Kids [15 0 R 16 0 R] >>",
        /* 15 */
        "<< /Type /Annot /Subtype /Widget /Parent 14 0 R /P 3 0 R /Rect [72 400 92 420] /AS /Off"
        " /AP << /N << /a 18 0 R /Off 19 0 R >> >> >>",
        /* 16 */
        "<< /Type /Annot /Subtype /Widget /Parent 14 0 R /P 4 0 R /Rect [72 400 92 420] /AS /b"
        " /AP << /N << /b 18 0 R /Off 19 0 R >> >> >>",
        /* 17 */
        "<< /Type /Annot /Subtype /Link /Rect [72 600 172 620] /Border [0 0 0] /Dest [3 0 R /Fit] >>",
        /* 18 */
        "<< /Type /XObject /Subtype /Form /BBox [0 0 20 20] /Length 23 >>\nstream\n0 0 1 rg 4 4 12 12 re "
        "f\nendstream",
        /* 19 */ "<< /Type /XObject /Subtype /Form /BBox [0 0 20 20] /Length 0 >>\nstream\nendstream",
        /* 20 */ "<< /Names [(three) [5 0 R /FitH 500] (toTwo) << /D [4 0 R /Fit] >>] >>",
    };
    return pdftest::rawPdf(objects);
}

template <class T> std::vector<std::shared_ptr<T>> kindsOn(const std::shared_ptr<PDFPage>& page)
{
    std::vector<std::shared_ptr<T>> out;
    for (const auto& a : page->annotations())
        if (auto t = std::dynamic_pointer_cast<T>(a))
            out.push_back(t);
    return out;
}

// The links of the first page (to page 2, to page 3 by name, to page 2 by
// name, URL) and of the second (to page 1), and the radio group, as found in
// a document holding copies of source pages 1 and 2 at `one` and `two`.
void expectLinksAndGroup(const std::shared_ptr<PDFPage>& one, const std::shared_ptr<PDFPage>& two)
{
    auto links = kindsOn<PDFAnnotationLink>(one);
    ASSERT_EQ(links.size(), 4u);
    EXPECT_EQ(links[0]->destination().page(), two);
    EXPECT_EQ(links[0]->destination().point(), QPointF(10, 700));
    EXPECT_FALSE(links[1]->destination().isValid()); // its page did not come along
    EXPECT_EQ(links[1]->mouseUpAction(), nullptr);
    EXPECT_EQ(links[2]->destination().page(), two);
    EXPECT_EQ(links[3]->url(), QUrl(QStringLiteral("https://example.org/x")));
    auto back = kindsOn<PDFAnnotationLink>(two);
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0]->destination().page(), one);

    auto a = kindsOn<PDFAnnotationButtonWidget>(one), b = kindsOn<PDFAnnotationButtonWidget>(two);
    ASSERT_EQ(a.size(), 1u);
    ASSERT_EQ(b.size(), 1u);
    EXPECT_EQ(a[0]->controlType(), PDFWidgetRadioButtonControl);
    EXPECT_EQ(a[0]->fieldName(), b[0]->fieldName());
    EXPECT_EQ(b[0]->state(), 1);
    a[0]->setState(1); // the other member of the group turns off
    EXPECT_EQ(a[0]->state(), 1);
    EXPECT_EQ(b[0]->state(), 0);
}

} // namespace

TEST(PDFPageCopy, LinksAndRadioGroupsFollowPagesIntoAnotherDocument)
{
    enum How { MoveInOrder, MoveReversed, CopyInOrder };
    for (How how : { MoveInOrder, MoveReversed, CopyInOrder }) {
        SCOPED_TRACE(int(how));
        auto src = PDFDocument::fromData(linkedForm());
        ASSERT_TRUE(src);
        ASSERT_EQ(src->pageCount(), 3);
        auto one = src->pageAtIndex(0), two = src->pageAtIndex(1);
        auto dst = Engine::newDocument();
        if (how == CopyInOrder) {
            one = one->copy().value();
            two = two->copy().value();
        }
        if (how == MoveReversed) {
            dst->insertPage(two, 0);
            dst->insertPage(one, 0);
        } else {
            dst->insertPage(one, 0);
            dst->insertPage(two, 1);
        }
        ASSERT_EQ(dst->pageCount(), 2);
        expectLinksAndGroup(dst->pageAtIndex(0), dst->pageAtIndex(1));

        // Written, checked and read back: the same links, still one group.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("copied.pdf"));
        ASSERT_TRUE(dst->writeToFile(path));
        const plat::testing::QpdfCheck check = plat::testing::qpdfCheck(path);
        EXPECT_TRUE(check.passed()) << check.report.toStdString();
        auto reread = PDFDocument::fromFile(path);
        ASSERT_TRUE(reread);
        ASSERT_EQ(reread->pageCount(), 2);
        auto r1 = reread->pageAtIndex(0), r2 = reread->pageAtIndex(1);
        auto links = kindsOn<PDFAnnotationLink>(r1);
        ASSERT_EQ(links.size(), 4u);
        EXPECT_EQ(links[0]->destination().page(), r2);
        EXPECT_EQ(links[1]->mouseUpAction(), nullptr);
        EXPECT_EQ(kindsOn<PDFAnnotationLink>(r2)[0]->destination().page(), r1);
        auto a = kindsOn<PDFAnnotationButtonWidget>(r1), b = kindsOn<PDFAnnotationButtonWidget>(r2);
        ASSERT_EQ(a.size(), 1u);
        ASSERT_EQ(b.size(), 1u);
        EXPECT_EQ(a[0]->fieldName(), QStringLiteral("group"));
        EXPECT_EQ(b[0]->fieldName(), QStringLiteral("group"));
        EXPECT_EQ(a[0]->state(), 1);
        b[0]->setState(1);
        EXPECT_EQ(a[0]->state(), 0);
    }
}

TEST(PDFPageCopy, ACopyInItsOwnDocumentPointsAtItsPagesAndGetsAGroupOfItsOwn)
{
    auto doc = PDFDocument::fromData(linkedForm());
    ASSERT_TRUE(doc);
    auto original = doc->pageAtIndex(0);
    auto copy = original->copy().value();
    doc->insertPage(copy, 3);
    auto links = kindsOn<PDFAnnotationLink>(copy);
    ASSERT_EQ(links.size(), 4u);
    EXPECT_EQ(links[0]->destination().page(), doc->pageAtIndex(1));
    EXPECT_EQ(
        links[1]->destination().page(), doc->pageAtIndex(2)); // named destinations resolve in the source
    EXPECT_EQ(links[2]->destination().page(), doc->pageAtIndex(1));

    // The copied radio button is one field with a name no other field has:
    // turning it on leaves the original group alone.
    auto mine = kindsOn<PDFAnnotationButtonWidget>(copy);
    auto theirs = kindsOn<PDFAnnotationButtonWidget>(doc->pageAtIndex(1));
    ASSERT_EQ(mine.size(), 1u);
    ASSERT_EQ(theirs.size(), 1u);
    EXPECT_EQ(mine[0]->fieldName(), QStringLiteral("group 2"));
    mine[0]->setState(1);
    EXPECT_EQ(theirs[0]->state(), 1);
    EXPECT_EQ(kindsOn<PDFAnnotationButtonWidget>(original)[0]->state(), 0);
}

TEST(PDFPageCopy, PageCachesStayWithinTheirByteLimit)
{
    const std::size_t before = Engine::cacheLimit();
    EXPECT_EQ(before, std::size_t(64) << 20); // the default
    Engine::setCacheLimit(0); // start empty
    Engine::setCacheLimit(before);
    QStringList texts;
    for (int i = 0; i < 12; ++i)
        texts << QStringLiteral("Cached page %1").arg(i);
    auto doc = PDFDocument::fromData(pdftest::makePdf(texts));
    ASSERT_TRUE(doc);
    PDFRenderOptions o;
    o.scale = 0.5;

    // Room for everything: a second request is served from the cache.
    auto text = doc->pageAtIndex(0)->textPage();
    EXPECT_EQ(doc->pageAtIndex(0)->textPage(), text);
    ASSERT_TRUE(doc->pageAtIndex(0)->render(o).ok());
    const std::size_t one = Engine::cacheInUse();
    EXPECT_GT(one, 0u);

    // A limit of a few pages' worth: the least recently used go, the newest stay.
    Engine::setCacheLimit(one * 3);
    for (int i = 0; i < 12; ++i) {
        ASSERT_TRUE(doc->pageAtIndex(i)->render(o).ok());
        (void)doc->pageAtIndex(i)->textPage();
        EXPECT_LE(Engine::cacheInUse(), one * 3);
    }
    auto last = doc->pageAtIndex(11)->textPage();
    EXPECT_EQ(doc->pageAtIndex(11)->textPage(), last);
    text.reset();
    auto again = doc->pageAtIndex(0)->textPage(); // evicted: built anew, same content
    EXPECT_EQ(again->string(), QStringLiteral("Cached page 0"));

    // Nothing kept at all still works.
    Engine::setCacheLimit(0);
    EXPECT_EQ(Engine::cacheInUse(), 0u);
    EXPECT_FALSE(doc->pageAtIndex(3)->render(o).value().isNull());
    EXPECT_EQ(doc->pageAtIndex(3)->string(), QStringLiteral("Cached page 3"));
    EXPECT_EQ(Engine::cacheInUse(), 0u);
    Engine::setCacheLimit(before);
}
