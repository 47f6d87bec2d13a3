// What a page's text keeps in memory: a small record per character (its box,
// the quad only where the text is turned), and a share of the page cache of
// its own, so reading every page once does not fill the cache with texts.
#include "PdfTestUtil.h"
#include "platform/pdf/Engine.h"
#include "platform/pdf/PDFDocument.h"
#include "platform/pdf/PDFPage.h"
#include "platform/pdf/PageCache.h"
#include "platform/pdf/TextPage.h"
#include "platform/testing/TestFiles.h"

#include <gtest/gtest.h>

using namespace plat;

static_assert(sizeof(TextPage::Char) <= 24, "a character's record stays small");

// Upright text keeps boxes only, which read back as the quads they were; a
// turned line keeps each character's quad as read, its box around it.
TEST(TextPageMemory, QuadsAreKeptOnlyForTurnedText)
{
    const QStringList lines { QStringLiteral("upright words here") };
    for (const double skew : { 0.0, 30.0 }) {
        SCOPED_TRACE(skew);
        auto doc = PDFDocument::fromData(plat::testing::linesPdf({ lines }, plat::testing::kLetter, skew));
        ASSERT_TRUE(doc);
        auto tp = doc->pageAtIndex(0)->textPage();
        ASSERT_TRUE(tp);
        ASSERT_TRUE(tp->string().contains(QStringLiteral("upright"))) << tp->string().toStdString();
        const qint64 u = tp->string().indexOf(QLatin1Char('u'));
        const TextPage::Quad q = tp->quadOf(u);
        ASSERT_FALSE(q.isEmpty());
        const QRectF box = tp->boundsOf(u);
        EXPECT_GT(box.width(), 1);
        EXPECT_GT(box.height(), 1);
        // The quad lies in its box either way.
        EXPECT_TRUE(box.adjusted(-0.01, -0.01, 0.01, 0.01).contains(q.boundingRect())) << skew;
        // Reading direction: from the first corner to the second.
        const QPointF along = q.p[1] - q.p[0];
        const double angle = std::atan2(along.y(), along.x()) * 180 / M_PI;
        if (skew == 0) {
            EXPECT_TRUE(tp->m_turned.empty());
            EXPECT_NEAR(angle, 0, 0.5);
            EXPECT_GT(q.p[0].y(), q.p[3].y()); // the top first (y grows upwards)
        } else {
            EXPECT_FALSE(tp->m_turned.empty());
            EXPECT_NEAR(std::abs(angle), 30, 1.0) << angle;
        }
        // One style for the one run of text.
        EXPECT_LE(tp->styles().size(), 2u);
        EXPECT_GT(tp->styleOf(tp->chars()[size_t(u)]).size, 0);
    }
}

// Going once through every page's text keeps at most the texts' share; the
// drawings cached meanwhile stay.
TEST(TextPageMemory, ReadingEveryPageKeepsTheTextsWithinTheirShare)
{
    PageCache& cache = PageCache::instance();
    const std::size_t share = cache.textLimit();
    const std::size_t limit = Engine::cacheLimit();
    Engine::setCacheLimit(0); // start empty
    Engine::setCacheLimit(limit);
    QStringList texts;
    for (int i = 0; i < 16; ++i)
        texts << QStringLiteral("Page %1 with some words on it").arg(i);
    auto doc = PDFDocument::fromData(pdftest::makePdf(texts));
    ASSERT_TRUE(doc);
    PDFRenderOptions o;
    o.scale = 0.5;
    ASSERT_TRUE(doc->pageAtIndex(0)->render(o).ok());
    const std::size_t drawing = Engine::cacheInUse();
    ASSERT_GT(drawing, 0u);

    const std::size_t one = doc->pageAtIndex(0)->textPage()->bytes();
    cache.setTextLimit(one * 3);
    for (int i = 0; i < doc->pageCount(); ++i) {
        EXPECT_TRUE(doc->pageAtIndex(i)->string().startsWith(QStringLiteral("Page %1").arg(i)));
        EXPECT_LE(cache.textBytesInUse(), one * 3 + one / 2);
    }
    EXPECT_GT(cache.textBytesInUse(), 0u);
    EXPECT_GE(Engine::cacheInUse() - cache.textBytesInUse(), drawing);
    // The newest text is served from the cache.
    auto last = doc->pageAtIndex(15)->textPage();
    EXPECT_EQ(doc->pageAtIndex(15)->textPage(), last);
    cache.setTextLimit(share);
    Engine::setCacheLimit(0);
    Engine::setCacheLimit(limit);
}

// A page that paints a large gradient ("sh") and fills a word with a
// gradient pattern. Reading its text does not load the painted gradient
// (its sampled function alone is 64K samples of three colours, kept as
// floats), yet reads the word the pattern fills.
TEST(TextPageMemory, ReadingTextLeavesPaintedGradientsUnread)
{
    const int samples = 65536;
    // Deflated zeros: a small file for a large function.
    const QByteArray zeros = qCompress(QByteArray(samples * 3, '\0')).mid(4);
    const QByteArray content = "/Sh0 sh\n"
                               "BT /F1 18 Tf 72 700 Td (Plain words) Tj ET\n"
                               "/Pattern cs /P0 scn BT /F1 18 Tf 72 650 Td (Gradient words) Tj ET\n";
    const QByteArray pdf = plat::testing::rawPdf({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R"
        " /Resources << /Font << /F1 5 0 R >> /Shading << /Sh0 6 0 R >> /Pattern << /P0 8 0 R >> >> >>",
        "<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content + "\nendstream",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
        "<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 612 0] /Function 7 0 R /Extend [true true] >>",
        "<< /FunctionType 0 /Domain [0 1] /Range [0 1 0 1 0 1] /Size [" + QByteArray::number(samples)
            + "] /BitsPerSample 8 /Filter /FlateDecode /Length " + QByteArray::number(zeros.size())
            + " >>\nstream\n" + zeros + "\nendstream",
        "<< /PatternType 2 /Shading << /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 612 0]"
        " /Function << /FunctionType 2 /Domain [0 1] /C0 [1 0 0] /C1 [0 0 1] /N 1 >> >> >>",
    });
    const bool inBackground = Engine::checksPageTreesInBackground();
    Engine::setChecksPageTreesInBackground(false);
    const std::size_t samplesBytes = std::size_t(samples) * 3 * sizeof(float);
    // Drawn, the page loads the gradient (and the drawing keeps it).
    auto drawn = PDFDocument::fromData(pdf);
    ASSERT_TRUE(drawn);
    std::size_t before = Engine::memoryInUse();
    PDFRenderOptions o;
    o.scale = 0.1;
    ASSERT_TRUE(drawn->pageAtIndex(0)->render(o).ok());
    EXPECT_GT(Engine::memoryInUse() - before, samplesBytes);
    // Read for its text, a copy of the page keeps far less.
    auto read = PDFDocument::fromData(pdf);
    ASSERT_TRUE(read);
    before = Engine::memoryInUse();
    auto tp = read->pageAtIndex(0)->textPage();
    ASSERT_TRUE(tp);
    const std::size_t kept = Engine::memoryInUse() - before;
    EXPECT_TRUE(tp->string().contains(QStringLiteral("Plain words"))) << tp->string().toStdString();
    EXPECT_TRUE(tp->string().contains(QStringLiteral("Gradient words"))) << tp->string().toStdString();
    EXPECT_LT(kept, samplesBytes / 2) << kept;
    Engine::setChecksPageTreesInBackground(inBackground);
}
