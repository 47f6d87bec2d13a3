// The page model on real-world files of the shared corpus: set-up records
// labels and boxes as the file has them, rotated pages count, page copies
// keep the program's state and write into a sound file, links go, a scanned
// page gives a plausible skew angle.
#include "tests/model/ModelCoreFixtures.h"

#include "platform/pdf/PDFAnnotationLink.h"
#include "tests/support/Corpus.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryDir>
#include <cmath>

using modeltest::TestObject;
using plat::PDFDisplayBox;

namespace {

// Opens a corpus file by name and makes its pages ready for the tests. The result is null when the
// corpus has no such entry or the file can't be opened, so callers assert on it first.
std::shared_ptr<VRL_PDFDocument> openCorpusFile(const QString& name)
{
    const auto entry = varnel::test::corpusEntry(name);
    if (!entry)
        return nullptr;
    // Has to come before the file is read, so that the pages are created as the program's page
    // class.
    VRL_installClassSubstitution();
    QString error;
    auto doc = VRL_PDFDocument::fromFile(entry->path, &error);
    if (doc)
        for (const auto& page : *doc) {
            page->finishSetup();
            // The name up to its first dot, so "page-boxes.pdf" gives "page-boxes". The
            // $sourceName token in a page label is filled from this.
            page->setPrivSourceName(name.section(QLatin1Char('.'), 0, 0));
        }
    return doc;
}

bool qpdfAccepts(const QString& path, std::string* output)
{
    QProcess qpdf;
    qpdf.start(QStringLiteral("qpdf"), { QStringLiteral("--check"), path });
    // Gives qpdf two minutes. On a timeout or a failed start the output stays untouched, so the
    // caller's report is empty.
    if (!qpdf.waitForFinished(120000))
        return false;
    *output = (qpdf.readAllStandardOutput() + qpdf.readAllStandardError()).toStdString();
    // The exit status is asked first because the exit code means nothing after a crash.
    return qpdf.exitStatus() == QProcess::NormalExit && qpdf.exitCode() == 0;
}

} // namespace

TEST(ModelCoreCorpus, LabelsAndBoxesAsTheFileHasThem)
{
    VARNEL_REQUIRE_CORPUS();
    auto labels = openCorpusFile(QStringLiteral("page-labels-test.pdf"));
    ASSERT_TRUE(labels);
    ASSERT_GT(labels->pageCount(), 3);
    QStringList seen;
    for (const auto& page : *labels) {
        // Asks the document for the label by index, and compares both the stored private label and
        // the displayed one with it.
        const QString platform = labels->labelForPageIndex(qint64(page->rawIndexInDocument()));
        EXPECT_EQ(page->privateLabel(), platform);
        EXPECT_EQ(page->label(), platform);
        seen << page->label();
    }
    // The file's labels are not just the page numbers.
    EXPECT_NE(seen.first(), QStringLiteral("1"));

    auto boxes = openCorpusFile(QStringLiteral("page-boxes.pdf"));
    ASSERT_TRUE(boxes);
    for (const auto& page : *boxes) {
        // Goes through all five display boxes, 0 to 4: right after set-up the recorded original of
        // each must equal the current one.
        for (int b = 0; b < 5; ++b)
            EXPECT_EQ(page->originalBoundsForBox(PDFDisplayBox(b)), page->boundsForBox(PDFDisplayBox(b)));
        EXPECT_EQ(page->rawScale(), QSizeF(1, 1));
    }

    auto rotated = openCorpusFile(QStringLiteral("rotated-20-pages.pdf"));
    ASSERT_TRUE(rotated);
    quint64 turned = 0;
    for (const auto& page : *rotated)
        if (page->rotation() != 0)
            ++turned;
    // Without this check a file that has no rotated pages would pass the comparison below as 0
    // equals 0.
    EXPECT_GT(turned, 0u);
    EXPECT_EQ(rotated->numberOfRotatedPages(), turned);
}

TEST(ModelCoreCorpus, CopiedPagesWriteIntoASoundFile)
{
    VARNEL_REQUIRE_CORPUS();
    auto source = openCorpusFile(QStringLiteral("annotation-link-text-popup.pdf"));
    auto boxes = openCorpusFile(QStringLiteral("page-boxes.pdf"));
    ASSERT_TRUE(source);
    ASSERT_TRUE(boxes);

    auto page = source->varnelPageAtIndex(0);
    // The tokens are stored unexpanded, so the label of a copy can tell its new place.
    page->setPrivateLabel(QStringLiteral("$sourceName p$currentPageNumber of $totalPages"));
    page->addShape(std::make_shared<TestObject>(QStringLiteral("mark")));
    const size_t annotationCount = page->annotations().size();
    // A page without annotations would make the comparison of counts after copying meaningless.
    ASSERT_GT(annotationCount, 0u);

    // Pages of two files gathered in a new document.
    auto target = std::make_shared<VRL_PDFDocument>();
    // Copies go into the new document, and the source pages stay where they are.
    target->insertPage(page->copy(), 0);
    for (const auto& p : *boxes)
        target->insertPage(p->copy(), target->pageCount());
    ASSERT_EQ(target->pageCount(), 1 + boxes->pageCount());
    auto first = target->varnelPageAtIndex(0);
    // The label is read after all pages have been inserted and shows the target's final page
    // count. The target had a single page when this copy went in, so the tokens are filled on
    // reading.
    EXPECT_EQ(first->label(), QStringLiteral("annotation-link-text-popup p1 of %1").arg(target->pageCount()));
    EXPECT_EQ(first->annotations().size(), annotationCount);
    // The one object is the drawing object added to the source page above, which the copy has
    // taken along.
    EXPECT_EQ(first->pageObjects().size(), 1);
    auto last = target->varnelPageAtIndex(target->pageCount() - 1);
    EXPECT_EQ(last->originalCropBox(), boxes->varnelPageAtIndex(boxes->pageCount() - 1)->originalCropBox());

    // Links go; the other annotations stay.
    const auto links = [](const VRL_PDFPage& p) {
        int n = 0;
        // Adds 1 for each annotation whose dynamic type is a link, whatever else is on the page.
        for (const auto& a : p.annotations())
            n += dynamic_cast<plat::PDFAnnotationLink*>(a.get()) != nullptr;
        return n;
    };
    // There must be links to begin with, or their absence after the removal would prove nothing.
    ASSERT_GT(links(*first), 0);
    first->removeLinkAnnotations();
    EXPECT_EQ(links(*first), 0);
    EXPECT_FALSE(first->annotations().empty());

    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("gathered.pdf"));
    QString error;
    ASSERT_TRUE(target->writeToFile(out, {}, &error)) << error.toStdString();
    std::string report;
    EXPECT_TRUE(qpdfAccepts(out, &report)) << report;
    auto reopened = VRL_PDFDocument::fromFile(out);
    ASSERT_TRUE(reopened);
    EXPECT_EQ(reopened->pageCount(), target->pageCount());
    // Comparing the extracted text shows that the page content, and not just the page count, has
    // survived writing and reading.
    EXPECT_EQ(reopened->varnelPageAtIndex(0)->string(), first->string());
}

TEST(ModelCoreCorpus, SkewOfAScannedPage)
{
    VARNEL_REQUIRE_CORPUS();
    auto scan = openCorpusFile(QStringLiteral("scan-huckfinn-chapter2-page.pdf"));
    ASSERT_TRUE(scan);
    const double angle = scan->varnelPageAtIndex(0)->autoDeskewAngleForBox(PDFDisplayBox::Crop);
    // Only plausibility is tested: the angle must be a real number and less than 10 either way. A
    // NaN is caught here with a clear message.
    EXPECT_TRUE(std::isfinite(angle));
    EXPECT_LT(std::abs(angle), 10.0);
}
