// Open documents drawn, copied, changed and saved at once never wait for
// ever on MuPDF's locks: what MuPDF keeps of one document's objects is never
// compared with another's, and a lock asked for again by its holder is let
// through (Engine::lockReentries counts it). Also the stress test of several
// documents drawn on threads of their own while pages are pasted, resized,
// turned and saved; VARNEL_STRESS_SECONDS makes it run longer (outside CI,
// under ThreadSanitizer).
#include "PdfTestUtil.h"
#include "platform/pdf/Engine.h"
#include "platform/pdf/PDFDocument.h"
#include "platform/pdf/PDFPage.h"
#include "platform/testing/Watchdog.h"
#include "tests/support/Corpus.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <atomic>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>

using namespace plat;
using namespace std::chrono_literals;

namespace {

// One page that shows text in a font written inline in its resources; the
// page is object `pageNumber` (the objects before it are fillers), so that
// the font dictionary's parent lies that far into the file's table.
QByteArray inlineFontPdf(int pageNumber)
{
    QList<QByteArray> objects { "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [" + QByteArray::number(pageNumber) + " 0 R] /Count 1 >>",
        "<< /Length 42 >>\nstream\nBT /F1 24 Tf 20 100 Td (Inline font) Tj ET\nendstream" };
    while (objects.size() < pageNumber - 1)
        objects += "0";
    objects += "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 3 0 R"
               " /Resources << /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica"
               " /Encoding /WinAnsiEncoding >> >> >> >>";
    return pdftest::rawPdf(objects);
}

bool drawsInk(const std::shared_ptr<PDFPage>& page)
{
    PDFRenderOptions o;
    o.transparent = false;
    const QImage image = page->render(o).valueOr(QImage());
    if (image.isNull())
        return false;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 128)
                return true;
    return false;
}

} // namespace

// Each document's inline font is its own: drawing one, then the other (whose
// font dictionary's parent lies past the end of the first document's table)
// once waited for ever inside MuPDF's store, in either order.
TEST(DocumentsApart, EqualInlineFontsOfTwoDocumentsDrawInEitherOrder)
{
    const quint64 reentries = Engine::lockReentries();
    const plat::testing::Watchdog watchdog(60s, "drawing two documents with equal inline fonts");
    for (const bool smallFirst : { true, false }) {
        SCOPED_TRACE(smallFirst ? "small first" : "large first");
        auto small = PDFDocument::fromData(inlineFontPdf(4));
        auto large = PDFDocument::fromData(inlineFontPdf(90));
        ASSERT_TRUE(small && large);
        auto first = (smallFirst ? small : large)->pageAtIndex(0);
        auto second = (smallFirst ? large : small)->pageAtIndex(0);
        EXPECT_TRUE(drawsInk(first));
        EXPECT_TRUE(drawsInk(second));
        // Both again, and the first saved and read back: its table is its own.
        EXPECT_TRUE(drawsInk(first));
        const auto written = small->dataRepresentation();
        ASSERT_TRUE(written.ok());
        auto reread = PDFDocument::fromData(written.value());
        ASSERT_TRUE(reread);
        EXPECT_TRUE(drawsInk(reread->pageAtIndex(0)));
    }
    EXPECT_EQ(Engine::lockReentries(), reentries);
}

// Several documents (two of them with inline fonts, and re-read copies of
// what is saved) drawn and thumbnailed on threads of their own while pages
// are pasted between them, resized, turned and saved.
TEST(DocumentsApart, DocumentsDrawnWhilePagesArePastedResizedTurnedAndSaved)
{
    VARNEL_REQUIRE_CORPUS();
    const QStringList files { QStringLiteral("page-labels-test.pdf"),
        QStringLiteral("form-field-types-libreoffice.pdf"), QStringLiteral("latex-minimal-document.pdf") };
    std::vector<std::shared_ptr<PDFDocument>> docs;
    for (const QString& f : files) {
        const auto entry = varnel::test::corpusEntry(f);
        ASSERT_TRUE(entry) << f.toStdString();
        varnel::test::noteCorpusFileUsed(*entry);
        docs.push_back(PDFDocument::fromFile(entry->path));
        ASSERT_TRUE(docs.back()) << f.toStdString();
    }
    docs.push_back(PDFDocument::fromData(inlineFontPdf(4)));
    docs.push_back(PDFDocument::fromData(inlineFontPdf(120)));

    const int seconds = qEnvironmentVariableIntValue("VARNEL_STRESS_SECONDS");
    const auto run = std::chrono::seconds(seconds > 0 ? seconds : 3);
    const quint64 reentries = Engine::lockReentries();
    const plat::testing::Watchdog watchdog(run + 90s, "the documents drawn while they change");

    // The pages the drawing threads take, handed over by the main thread
    // (a document's page list is the main thread's).
    std::mutex pagesMutex;
    std::vector<std::shared_ptr<PDFPage>> pages;
    const auto publish = [&] {
        std::vector<std::shared_ptr<PDFPage>> now;
        for (const auto& d : docs)
            for (qint64 i = 0; i < d->pageCount(); ++i)
                now.push_back(d->pageAtIndex(i));
        const std::lock_guard l(pagesMutex);
        pages.swap(now);
    };
    publish();

    std::atomic<bool> stop { false };
    std::atomic<int> drawn { 0 };
    std::vector<std::thread> drawers;
    for (int t = 0; t < 3; ++t)
        drawers.emplace_back([&, t] {
            for (size_t n = size_t(t); !stop; ++n) {
                std::shared_ptr<PDFPage> page;
                {
                    const std::lock_guard l(pagesMutex);
                    if (pages.empty())
                        continue;
                    page = pages[n % pages.size()];
                }
                PDFRenderOptions o;
                o.scale = t == 0 ? 0.2 : 0.6; // a thumbnail, a view
                o.timeoutMs = 20000;
                if (page->render(o).ok())
                    ++drawn;
                if (t == 2)
                    (void)page->contentImage(PDFDisplayBox::Media, 24, true);
            }
        });

    QTemporaryDir dir;
    QElapsedTimer clock;
    clock.start();
    int step = 0;
    while (clock.elapsed() < std::chrono::milliseconds(run).count()) {
        auto& from = docs[size_t(step) % docs.size()];
        auto& to = docs[size_t(step + 1) % docs.size()];
        switch (step % 5) {
        case 0: { // paste a copy of a page of one document into another
            if (auto copy = from->pageAtIndex(0)->copy(); copy.ok()) {
                EXPECT_TRUE(to->insertPage(copy.value(), to->pageCount()).ok());
            }
            break;
        }
        case 1: { // resize a page
            auto page = to->pageAtIndex(to->pageCount() - 1);
            page->setBoundsForBox(QRectF(0, 0, 420 + step % 7, 595), PDFDisplayBox::Media);
            break;
        }
        case 2: { // turn a page
            auto page = from->pageAtIndex(step % from->pageCount());
            page->setRotation((page->rotation() + 90) % 360);
            break;
        }
        case 3: { // save, and open what was saved beside the others
            const auto written = from->dataRepresentation();
            ASSERT_TRUE(written.ok()) << written.failure().message.toStdString();
            auto reread = PDFDocument::fromData(written.value());
            ASSERT_TRUE(reread);
            EXPECT_EQ(reread->pageCount(), from->pageCount());
            docs[size_t(step) % docs.size()] = reread;
            break;
        }
        case 4: { // keep the documents small
            if (to->pageCount() > 24)
                to->removePageAtIndex(to->pageCount() - 1);
            EXPECT_TRUE(to->writeToFile(dir.filePath(QStringLiteral("saved.pdf"))));
            break;
        }
        }
        ++step;
        publish();
    }
    stop = true;
    for (auto& t : drawers)
        t.join();
    EXPECT_GT(drawn.load(), 0);
    EXPECT_GT(step, 5);
    EXPECT_EQ(Engine::lockReentries(), reentries);
    const auto check = plat::testing::qpdfCheck(dir.filePath(QStringLiteral("saved.pdf")));
    if (check.ran) {
        EXPECT_TRUE(check.passed()) << check.report.toStdString();
    }
}
