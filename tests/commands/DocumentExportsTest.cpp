/*
 * Runs the export writers on small generated PDFs and on corpus files, then reads the written
 * files back to check page content, names, size and soundness. A typical test opens a document in
 * a temporary folder, calls one writer with a base path below the output folder, and compares the
 * returned outcome with what is on disk. The outcome separates a refusal of the whole run (error)
 * from files that could not be written (failures), and the tests check both. Tests that depend on
 * a corpus file skip or fall back to a generated document when it is absent. The permission gate
 * and the form data import are tested here too.
 */
#include "commands/DocumentExports.h"
#include "commands/PermissionGate.h"
#include "document/DocumentProgress.h"
#include "document/PDFVarnelDocument.h"
#include "model/VRL_PDFDocument.h"
#include "model/VRL_PDFPage.h"
#include "platform/pdf/PDFAnnotationWidgets.h"
#include "platform/pdf/PDFDestination.h"
#include "platform/pdf/PDFOutline.h"
#include "platform/pdf/PDFPage.h"
#include "platform/testing/EventPump.h"
#include "platform/testing/TestFiles.h"
#include "platform/undo/UndoManager.h"
#include "tests/support/Corpus.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUrl>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <thread>

using namespace VRL_DocumentExports;

namespace {

const QString kPdf = QStringLiteral("com.adobe.pdf");

// Numbers start at 1, so the page at index i reads "Page i+1". The tests recognise a page by this
// text after it has moved to another file.
QStringList pageTexts(int n)
{
    QStringList texts;
    for (int i = 1; i <= n; ++i)
        texts << QStringLiteral("Page %1").arg(i);
    return texts;
}

// The first line of each page's text of a written PDF.
QStringList writtenPages(const QString& path)
{
    QStringList pages;
    const auto pdf = VRL_PDFDocument::fromFile(path);
    // An unreadable file gives a marker instead of an empty list, so a comparison fails with a
    // telling text and cannot match a list that is expected to be empty.
    if (!pdf)
        return { QStringLiteral("<unreadable>") };
    for (int i = 0; i < pdf->pageCount(); ++i)
        pages << pdf->pageAtIndex(i)->string().split(QLatin1Char('\n')).value(0).trimmed();
    return pages;
}

// Hidden files are listed as well, so a temporary file left by a writer shows up. The list is
// sorted by name, and expected lists have to be in that order: "A 2.pdf" comes before "A.pdf"
// because a space sorts before a full stop.
QStringList filesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

// Source files and filters go directly into dir and the writers work in the out folder below it,
// so a listing of out holds nothing but output. googletest builds a new fixture for each test, and
// the temporary folder is removed with it.
class DocumentExports : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so no writer works on an
        // invalid path.
        ASSERT_TRUE(dir.isValid());
        out = dir.filePath(QStringLiteral("out"));
        ASSERT_TRUE(QDir().mkpath(out));
    }

    // A document read from a file of n pages "Page 1" … "Page n".
    std::unique_ptr<PDFVarnelDocument> open(int n, const QString& name = QStringLiteral("Report.pdf"))
    {
        const QString path = dir.filePath(name);
        EXPECT_TRUE(plat::testing::writeFile(path, plat::testing::makePdf(pageTexts(n))));
        return openFile(path);
    }
    std::unique_ptr<PDFVarnelDocument> openFile(const QString& path)
    {
        // The checks here are EXPECT and not ASSERT, because ASSERT returns without a value and
        // cannot be used in a function that returns a document.
        auto document = std::make_unique<PDFVarnelDocument>();
        plat::Error error;
        EXPECT_TRUE(document->readFromUrl(QUrl::fromLocalFile(path), kPdf, &error))
            << error.toString().toStdString();
        document->setFileUrl(QUrl::fromLocalFile(path));
        return document;
    }
    // Meant for PDF files, since qpdf is the judge. Tests that also write images have to keep
    // those paths out.
    void expectSound(const QStringList& paths)
    {
        for (const QString& p : paths)
            EXPECT_TRUE(plat::testing::qpdfCheck(p).passed()) << p.toStdString();
    }

    QTemporaryDir dir;
    QString out;
};

} // namespace

TEST_F(DocumentExports, ExplodeWritesGroupsOfNPages)
{
    // Seven pages in groups of three give 1-3, 4-6 and a rest of one page. A group of one page is
    // named by a single number, "Report 7", and not by a range.
    auto doc = open(7);
    const VRL_FilesOutcome outcome
        = explode(*doc, QDir(out).filePath(QStringLiteral("Report.pdf")), 3, 1, false, true);
    EXPECT_TRUE(outcome.ok);
    EXPECT_TRUE(outcome.failures.isEmpty());
    EXPECT_EQ(filesIn(out), QStringList({ "Report 1-3.pdf", "Report 4-6.pdf", "Report 7.pdf" }));
    EXPECT_EQ(
        writtenPages(QDir(out).filePath("Report 4-6.pdf")), QStringList({ "Page 4", "Page 5", "Page 6" }));
    EXPECT_EQ(writtenPages(QDir(out).filePath("Report 7.pdf")), QStringList({ "Page 7" }));
    // The page text alone would not show a damaged file structure, so the files also go through
    // qpdf.
    expectSound(outcome.written);
    // The document is left as it was and not busy.
    EXPECT_EQ(doc->countOfPages(), 7);
    EXPECT_FALSE(doc->longWindedOperationInProgress());
    EXPECT_FALSE(doc->renderTargetIsExternal());
}

TEST_F(DocumentExports, ExplodeRefusesZeroPagesPerFileAndKeepsExistingFilesUnasked)
{
    auto doc = open(4);
    const QString base = QDir(out).filePath(QStringLiteral("Report.pdf"));
    // Zero pages per file would never advance through the document. The run is refused as a whole,
    // which is reported in error, and the folder stays empty.
    const VRL_FilesOutcome zero = explode(*doc, base, 0, 1, false, true);
    EXPECT_FALSE(zero.ok);
    EXPECT_FALSE(zero.error.isNull());
    EXPECT_TRUE(filesIn(out).isEmpty());

    // Four pages by two need "Report 1-2.pdf" and "Report 3-4.pdf". Only the second name is taken,
    // so the run ends half done: one path in written, one entry in failures, and ok is false
    // although a file was written.
    const QString kept = QDir(out).filePath(QStringLiteral("Report 3-4.pdf"));
    ASSERT_TRUE(plat::testing::writeFile(kept, "keep me"));
    const VRL_FilesOutcome outcome = explode(*doc, base, 2, 1, false, false);
    EXPECT_FALSE(outcome.ok);
    EXPECT_EQ(outcome.failures.size(), 1);
    EXPECT_EQ(outcome.written, QStringList({ QDir(out).filePath("Report 1-2.pdf") }));
    QFile f(kept);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The content is compared because a file that had been overwritten would still exist under the
    // same name.
    EXPECT_EQ(f.readAll(), QByteArray("keep me"));
    // With the user's consent it is replaced.
    EXPECT_TRUE(explode(*doc, base, 2, 1, false, true).ok);
    EXPECT_EQ(writtenPages(kept), QStringList({ "Page 3", "Page 4" }));
}

TEST_F(DocumentExports, ExplodeByRepeatedLabelsWritesEveryPageUnderItsOwnName)
{
    auto doc = open(6);
    const auto pdf = doc->sourcePDFDocument();
    // Two pages labelled alike, one in another case, an unlabelled page whose
    // number another page carries as its label.
    const QStringList labels = { "iv", "iv", "IV", "", "4", "v" };
    // Index 3 has no label and would go by its number, 4, which is also the label of index 4.
    // Indexes 0 to 2 want "iv", "iv" and "IV", which are one name on a file system that ignores
    // case.
    for (int i = 0; i < labels.size(); ++i)
        pdf->varnelPageAtIndex(i)->setPrivateLabel(labels.at(i).isEmpty() ? QString() : labels.at(i));
    const QString base = QDir(out).filePath(QStringLiteral("Report.pdf"));
    // The first run may not replace anything and still has to succeed, so a clash between two
    // pages of one run must be settled by another name and not counted as an existing file. The
    // second run has to arrive at the same six names, otherwise the folder would hold more than
    // six files.
    for (const bool again : { false, true }) {
        SCOPED_TRACE(again ? "second run, replacing" : "first run");
        const VRL_FilesOutcome outcome = explode(*doc, base, 1, VRL_ExportNames::UsePageLabels, false, again);
        EXPECT_TRUE(outcome.ok) << outcome.failures.join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(outcome.failures.isEmpty());
        // This has to be an ASSERT, as the loop below indexes written up to 5.
        ASSERT_EQ(outcome.written.size(), 6);
        EXPECT_EQ(filesIn(out).size(), 6);
        EXPECT_TRUE(QFile::exists(QDir(out).filePath("Report iv.pdf")));
        EXPECT_TRUE(QFile::exists(QDir(out).filePath("Report v.pdf")));
        // Each file holds its own page.
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(
                writtenPages(outcome.written.at(i)), QStringList { QStringLiteral("Page %1").arg(i + 1) })
                << outcome.written.at(i).toStdString();
    }
}

TEST_F(DocumentExports, ExplodeByPageLabelsOfACorpusFile)
{
    // Generated files have no labels of their own, so this test takes a real document with 117
    // pages. Groups of 50 give the index ranges 0-49, 50-99 and 100-116.
    const auto entry = varnel::test::corpusEntry(QStringLiteral("geotopo-book-117-pages.pdf"));
    if (!entry)
        GTEST_SKIP() << "corpus file missing";
    auto doc = openFile(entry->path);
    const VRL_FilesOutcome outcome = explode(*doc, QDir(out).filePath(QStringLiteral("Book.pdf")), 50,
        VRL_ExportNames::UsePageLabels, false, true);
    ASSERT_TRUE(outcome.ok);
    ASSERT_EQ(outcome.written.size(), 3);
    const auto pdf = doc->sourcePDFDocument();
    int total = 0;
    for (int k = 0; k < 3; ++k) {
        // For the last group k * 50 + 49 is 149, which the minimum cuts back to the last index,
        // 116. Both labels go into one arg call, so a percent sign in the first label cannot be
        // taken for the second placeholder.
        const QString expected = QStringLiteral("Book %1-%2.pdf")
                                     .arg(pdf->varnelPageAtIndex(k * 50)->label(),
                                         pdf->varnelPageAtIndex(std::min(k * 50 + 49, 116))->label());
        EXPECT_EQ(QFileInfo(outcome.written.at(k)).fileName(), expected);
        const auto written = VRL_PDFDocument::fromFile(outcome.written.at(k));
        ASSERT_TRUE(written);
        total += written->pageCount();
        // qpdf exits with 3 when it has warnings but no errors. That is accepted here, while other
        // exit codes fail.
        EXPECT_TRUE(plat::testing::qpdfCheck(outcome.written.at(k)).exitCode == 0
            || plat::testing::qpdfCheck(outcome.written.at(k)).exitCode == 3);
    }
    // 50 + 50 + 17 pages: the short last group must not be dropped or filled up.
    EXPECT_EQ(total, 117);
}

TEST_F(DocumentExports, EvenAndOddPages)
{
    // Odd and even go by the page number, not the index: indexes 0, 2 and 4 are pages 1, 3 and 5.
    // With five pages the two files differ in length.
    auto doc = open(5);
    const VRL_FilesOutcome outcome
        = exportEvenOdd(*doc, QDir(out).filePath(QStringLiteral("Report.pdf")), true);
    EXPECT_TRUE(outcome.ok);
    EXPECT_EQ(writtenPages(QDir(out).filePath("Report [Odd Pages].pdf")),
        QStringList({ "Page 1", "Page 3", "Page 5" }));
    EXPECT_EQ(
        writtenPages(QDir(out).filePath("Report [Even Pages].pdf")), QStringList({ "Page 2", "Page 4" }));
    expectSound(outcome.written);

    // A failed write of either file is reported.
    const VRL_FilesOutcome failed
        = exportEvenOdd(*doc, dir.filePath(QStringLiteral("no such folder/Report.pdf")), true);
    EXPECT_FALSE(failed.ok);
    // One entry for each of the two files, so the failure of one write does not keep the other
    // from being tried.
    EXPECT_EQ(failed.failures.size(), 2);
}

TEST_F(DocumentExports, ExplodeByOutlines)
{
    auto doc = open(12);
    const auto pdf = doc->sourcePDFDocument();
    auto root = std::make_shared<plat::PDFOutline>();
    // Pairs of title and page index. A group runs up to the page before the next entry and the
    // last one to the end of the document: indexes 0-2, 3-7, 8-9 and 10-11, so 3, 5, 2 and 2
    // pages.
    const std::pair<QString, int> entries[] = { { "A", 0 }, { "B", 3 }, { "../B", 8 }, { "A", 10 } };
    for (const auto& [title, page] : entries) {
        auto entry = std::make_shared<plat::PDFOutline>();
        entry->setLabel(title);
        entry->setDestination(plat::PDFDestination(pdf->pageAtIndex(page)));
        root->insertChild(entry, root->numberOfChildren());
    }
    // The outline has to be in place before outlineRows is called, because the plan is built from
    // those rows.
    pdf->setOutlineRoot(root);
    const QList<VRL_ExportNames::OutlineRow> rows = outlineRows(*doc);
    ASSERT_EQ(rows.size(), 4);
    EXPECT_EQ(rows.at(1).pageIndex, 3);
    const VRL_ExportNames::OutlinePlan plan = VRL_ExportNames::outlineGroups(out, rows, {}, 12, false);
    const VRL_FilesOutcome outcome = explodeOutlines(*doc, plan, true);
    EXPECT_TRUE(outcome.ok);
    // The slash in "../B" becomes a hyphen, so the title cannot lead out of the folder. The second
    // "A" gets a number instead of replacing the first.
    EXPECT_EQ(filesIn(out), QStringList({ "..-B.pdf", "A 2.pdf", "A.pdf", "B.pdf" }));
    EXPECT_EQ(writtenPages(QDir(out).filePath("A.pdf")), QStringList({ "Page 1", "Page 2", "Page 3" }));
    EXPECT_EQ(writtenPages(QDir(out).filePath("B.pdf")).size(), 5);
    EXPECT_EQ(writtenPages(QDir(out).filePath("..-B.pdf")).size(), 2);
    EXPECT_EQ(writtenPages(QDir(out).filePath("A 2.pdf")), QStringList({ "Page 11", "Page 12" }));
    expectSound(outcome.written);
}

TEST_F(DocumentExports, SelectedPagesAsOnePDF)
{
    auto doc = open(6);
    const QString path = QDir(out).filePath(QStringLiteral("Report 2-5.pdf"));
    // The indexes are given as 4, 1 and the pages are expected as 2, 5: the file follows the order
    // of the document, not the order of the request.
    const VRL_FilesOutcome outcome = exportPages(*doc, { 4, 1 }, path);
    EXPECT_TRUE(outcome.ok);
    EXPECT_EQ(writtenPages(path), QStringList({ "Page 2", "Page 5" }));
    expectSound({ path });
    // An empty selection is an error with a reason for the user, and no empty PDF may be left
    // behind.
    const VRL_FilesOutcome none = exportPages(*doc, {}, QDir(out).filePath(QStringLiteral("none.pdf")));
    EXPECT_FALSE(none.ok);
    EXPECT_EQ(none.error.localizedFailureReason, QStringLiteral("You first need to select pages to export."));
    EXPECT_FALSE(QFile::exists(QDir(out).filePath(QStringLiteral("none.pdf"))));
}

TEST_F(DocumentExports, BitmapsInEveryFormatAtTheirResolution)
{
    auto doc = open(3);
    struct Case
    {
        VRL_PDFPage::BitmapType type;
        int dpi;
    };
    const Case cases[] = {
        { VRL_PDFPage::BitmapType::TIFF, 72 },
        { VRL_PDFPage::BitmapType::BMP, 72 },
        { VRL_PDFPage::BitmapType::GIF, 72 },
        { VRL_PDFPage::BitmapType::JPEG, 150 },
        { VRL_PDFPage::BitmapType::PNG, 150 },
        { VRL_PDFPage::BitmapType::JPEG2000, 72 },
    };
    for (const Case& c : cases) {
        const QString base = QDir(out).filePath(QStringLiteral("Report"));
        const VRL_FilesOutcome outcome = exportBitmaps(*doc, { 0, 2 }, base, c.type, c.dpi, false, true);
        const QString ext = bitmapExtension(c.type);
        ASSERT_TRUE(outcome.ok) << ext.toStdString() << " " << outcome.failures.join("; ").toStdString();
        // File names carry the page number and not the position in the selection: indexes 0 and 2
        // give " 1" and " 3". The extension comes from bitmapExtension, not from the base path.
        ASSERT_EQ(outcome.written,
            QStringList({ base + QStringLiteral(" 1.") + ext, base + QStringLiteral(" 3.") + ext }));
        for (const QString& path : outcome.written) {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            // Twelve bytes are the whole signature box of a JPEG 2000 file: four of length, four
            // of type and four of content. The type is therefore at offset 4.
            const QByteArray head = f.read(12);
            EXPECT_FALSE(head.isEmpty());
            QImageReader reader(path);
            if (reader.canRead()) {
                // A page of 612 by 792 points keeps those numbers in pixels at 72 dpi and becomes
                // 1275 by 1650 at 150 dpi.
                EXPECT_EQ(reader.size(), QSize(qRound(612.0 * c.dpi / 72.0), qRound(792.0 * c.dpi / 72.0)))
                    << path.toStdString();
            } else if (c.type == VRL_PDFPage::BitmapType::JPEG2000) {
                // Qt reads no JPEG 2000: check the signature box.
                EXPECT_EQ(head.mid(4, 4), QByteArray("jP  "));
            } else {
                ADD_FAILURE() << "unreadable " << path.toStdString();
            }
        }
    }
    // A resolution past the layer's largest bitmap is refused before any work.
    const int maximum = maximumBitmapResolution(*doc, { 0 });
    EXPECT_GT(maximum, 150);
    // One above the reported maximum is the smallest value that has to be refused, so this checks
    // the limit itself and that exportBitmaps agrees with maximumBitmapResolution.
    const VRL_FilesOutcome huge = exportBitmaps(*doc, { 0 }, QDir(out).filePath(QStringLiteral("Huge")),
        VRL_PDFPage::BitmapType::PNG, maximum + 1, false, true);
    EXPECT_FALSE(huge.ok);
    EXPECT_FALSE(huge.error.isNull());
    EXPECT_FALSE(QFile::exists(QDir(out).filePath(QStringLiteral("Huge 1.png"))));
}

TEST_F(DocumentExports, EachBitmapHoldsItsOwnPageOnWhiteOrTransparent)
{
    auto doc = open(12);
    const auto pdf = doc->sourcePDFDocument();
    // Indexes 3 and 4 are missing on purpose. A writer that counted files instead of using the
    // index would put wrong pages or names from the fourth file on. The numbers 1 to 12 also mix
    // one and two digits.
    const std::set<qint64> pages { 0, 1, 2, 5, 6, 7, 8, 9, 10, 11 };
    for (const bool transparent : { false, true }) {
        const QString base
            = QDir(out).filePath(transparent ? QStringLiteral("Clear") : QStringLiteral("White"));
        const VRL_FilesOutcome outcome
            = exportBitmaps(*doc, pages, base, VRL_PDFPage::BitmapType::PNG, 54, transparent, true);
        ASSERT_TRUE(outcome.ok) << outcome.failures.join("; ").toStdString();
        // bitmapPaths has to predict the very names and order that the export produces. The loop
        // below relies on it when it pairs written paths with indexes by position.
        ASSERT_EQ(outcome.written, bitmapPaths(base, pages, VRL_PDFPage::BitmapType::PNG));
        int k = 0;
        for (qint64 index : pages) {
            const QImage written(outcome.written.at(k++));
            ASSERT_FALSE(written.isNull());
            // The page's own image, drawn the same way, pixel for pixel.
            const QImage expected = pdf->varnelPageAtIndex(index)->imageRepresentationForBox(
                plat::PDFDisplayBox::Media, 54 / 72.0, transparent ? QColor() : QColor(Qt::white));
            // 54 dpi is a scale of 0.75, and 612 by 792 points become 459 by 594 pixels.
            ASSERT_EQ(written.size(), QSize(459, 594));
            EXPECT_EQ(written.hasAlphaChannel(), transparent) << index;
            // Both images are brought to one format before the comparison, because QImage equality
            // also depends on the format and a PNG read back may have another one than the
            // rendered page.
            const QImage::Format format = transparent ? QImage::Format_ARGB32 : QImage::Format_RGB32;
            EXPECT_TRUE(written.convertToFormat(format) == expected.convertToFormat(format))
                << "page " << index + 1 << (transparent ? " transparent" : " on white");
            // The top left corner lies in the empty margin, so it shows the background: alpha 0
            // when transparent, 255 on white.
            EXPECT_EQ(qAlpha(written.pixel(0, 0)), transparent ? 0 : 255);
        }
    }
    // Two runs of ten pages make 20 files. Hidden files are counted, so a leftover with a leading
    // dot would be noticed.
    EXPECT_EQ(filesIn(out).size(), 2 * int(pages.size())) << "no temporary file left behind";
}

// GIF keeps a transparent background too: the page's empty parts are the
// colour map's transparent entry, what the page shows stays opaque.
TEST_F(DocumentExports, AGifKeepsATransparentBackground)
{
    auto doc = open(1);
    // Scale 1 equals the 72 dpi of the exports below, so a position found in this image is valid
    // in the written files too.
    const QImage page = doc->sourcePDFDocument()->varnelPageAtIndex(0)->imageRepresentationForBox(
        plat::PDFDisplayBox::Media, 1, QColor());
    QPoint ink(-1, -1);
    // Finds the first fully opaque pixel, row by row; both loops stop once ink is set. Half
    // transparent edge pixels are passed over, because GIF pixels are either transparent or opaque
    // and an edge could go either way.
    for (int y = 0; y < page.height() && ink.x() < 0; ++y)
        for (int x = 0; x < page.width() && ink.x() < 0; ++x)
            if (qAlpha(page.pixel(x, y)) == 255)
                ink = QPoint(x, y);
    ASSERT_GE(ink.x(), 0) << "the page shows something";
    for (const bool transparent : { false, true }) {
        const QString base
            = QDir(out).filePath(transparent ? QStringLiteral("Clear") : QStringLiteral("White"));
        const VRL_FilesOutcome outcome
            = exportBitmaps(*doc, { 0 }, base, VRL_PDFPage::BitmapType::GIF, 72, transparent, true);
        ASSERT_TRUE(outcome.ok) << outcome.failures.join("; ").toStdString();
        const QImage written(outcome.written.value(0));
        ASSERT_FALSE(written.isNull());
        EXPECT_EQ(written.hasAlphaChannel(), transparent);
        EXPECT_EQ(qAlpha(written.pixel(0, 0)), transparent ? 0 : 255);
        // Checked in both runs: making the background transparent must not take the page's content
        // with it.
        EXPECT_EQ(qAlpha(written.pixel(ink)), 255);
    }
}

TEST_F(DocumentExports, CancelledBitmapExportKeepsTheFilesBeforeIt)
{
    auto doc = open(40);
    const QString base = QDir(out).filePath(QStringLiteral("Report"));
    std::set<qint64> all;
    for (qint64 i = 0; i < 40; ++i)
        all.insert(i);
    const QStringList expected = bitmapPaths(base, all, VRL_PDFPage::BitmapType::PNG);
    // As the command runs it: on a worker, the ribbon on the main thread.
    VRL_FilesOutcome outcome;
    // The worker sets this after it has stored outcome, and the main thread reads outcome after
    // the join, so the plain variable needs no lock.
    std::atomic<bool> done { false };
    std::thread worker([&] {
        outcome = exportBitmaps(*doc, all, base, VRL_PDFPage::BitmapType::PNG, 150, false, true);
        done = true;
    });
    bool cancelled = false;
    const bool finished = plat::EventPump::until(
        [&] {
            // The request waits for the first file, so that at least one is written before the
            // cancel. The flag keeps it from being sent again at each later poll.
            if (!cancelled && QFile::exists(expected.first())) {
                doc->progress()->setUserCancelRequested(true);
                cancelled = true;
            }
            return done.load();
        },
        120000);
    // The join comes before the assertion. A failed ASSERT returns from the test, and destroying a
    // thread that is still joinable ends the whole process.
    worker.join();
    ASSERT_TRUE(finished);
    // Cancelling is an outcome of its own: the pages not reached do not count as failures.
    EXPECT_TRUE(outcome.cancelled);
    EXPECT_TRUE(outcome.failures.isEmpty());
    ASSERT_FALSE(outcome.written.isEmpty());
    // Forty pages at 150 dpi are meant to leave enough work after the first file for the cancel to
    // take effect before the end.
    ASSERT_LT(outcome.written.size(), 40);
    // The files written are the first pages', in order, and nothing else.
    EXPECT_EQ(outcome.written, expected.mid(0, outcome.written.size()));
    QStringList names;
    for (const QString& path : outcome.written)
        names << QFileInfo(path).fileName();
    // written is in page order, while the folder listing is in name order, where "Report 10.png"
    // comes before "Report 2.png". Sorting the names makes the two comparable.
    names.sort();
    EXPECT_EQ(filesIn(out), names);
    EXPECT_FALSE(doc->longWindedOperationInProgress());
}

namespace {

// Pixels whose channels differ: colour left in a page image.
int colouredPixels(const QImage& image)
{
    int count = 0;
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < rgb.height(); ++y)
        for (int x = 0; x < rgb.width(); ++x) {
            const QRgb p = rgb.pixel(x, y);
            // A difference of up to 3 is taken as rounding: 120, 118, 117 counts as gray, 200,
            // 190, 190 as coloured. The condition adds 1 or 0.
            count += std::abs(qRed(p) - qGreen(p)) > 3 || std::abs(qGreen(p) - qBlue(p)) > 3;
        }
    return count;
}

// The first page of a written PDF, or a written image, as an image.
QImage firstImage(const QString& path)
{
    if (!path.endsWith(QLatin1String(".pdf")))
        return QImage(path);
    const auto pdf = VRL_PDFDocument::fromFile(path);
    // A file that cannot be read or has no pages gives a null image, which the caller has to check
    // before counting pixels.
    if (!pdf || pdf->pageCount() == 0)
        return {};
    plat::PDFRenderOptions options;
    // Half size is enough to see whether colour is left and keeps the many renderings of the
    // filter test quick.
    options.scale = 0.5;
    options.transparent = false;
    options.opaqueRGB = true;
    const auto image = pdf->pageAtIndex(0)->render(options);
    return image ? image.value() : QImage();
}

} // namespace

TEST_F(DocumentExports, TheChosenFilterAppliesToEveryExport)
{
    auto doc = open(4);
    const auto pdf = doc->sourcePDFDocument();
    auto root = std::make_shared<plat::PDFOutline>();
    auto entry = std::make_shared<plat::PDFOutline>();
    entry->setLabel(QStringLiteral("A"));
    // One entry at index 1 is enough to give the outline export a group to write.
    entry->setDestination(plat::PDFDestination(pdf->pageAtIndex(1)));
    root->insertChild(entry, 0);
    pdf->setOutlineRoot(root);
    const QString gray = dir.filePath(QStringLiteral("gray.qfilter"));
    const QString broken = dir.filePath(QStringLiteral("broken.qfilter"));
    // A filter file has its name on the first line and settings after it. "sepia" is not a colour
    // setting that is accepted, which makes the second file one that is no filter. Both lie
    // outside the output folder.
    ASSERT_TRUE(plat::testing::writeFile(gray, "Gray\ncolour = gray\n"));
    ASSERT_TRUE(plat::testing::writeFile(broken, "Broken\ncolour = sepia\n"));

    using Run = std::function<VRL_FilesOutcome(const QDir&, const QString&)>;
    const std::pair<const char*, Run> exports[] = {
        { "selected pages",
            [&](const QDir& d, const QString& f) {
                return exportPages(*doc, { 0, 2 }, d.filePath("Sel.pdf"), f);
            } },
        { "explode",
            [&](const QDir& d, const QString& f) {
                return explode(*doc, d.filePath("Report.pdf"), 2, 1, false, true, f);
            } },
        { "even and odd",
            [&](const QDir& d, const QString& f) {
                return exportEvenOdd(*doc, d.filePath("Report.pdf"), true, f);
            } },
        { "outlines",
            [&](const QDir& d, const QString& f) {
                // The plan is made anew in each run because its paths contain the folder of that
                // run.
                const auto plan = VRL_ExportNames::outlineGroups(d.path(), outlineRows(*doc), {}, 4, false);
                return explodeOutlines(*doc, plan, true, f);
            } },
        { "bitmaps",
            [&](const QDir& d, const QString& f) {
                return exportBitmaps(
                    *doc, { 0, 3 }, d.filePath("Report"), VRL_PDFPage::BitmapType::PNG, 36, false, true, f);
            } },
    };
    // No filter and a file that is no filter keep the colours; the gray
    // filter takes them out of every file.
    const std::pair<QString, bool> filters[] = { { QString(), true }, { broken, true }, { gray, false } };
    int run = 0;
    for (const auto& [name, work] : exports) {
        for (const auto& [filter, coloured] : filters) {
            // Five exports with three filters make 15 runs, each in a folder of its own, so no
            // file of an earlier run can be in the way or be mistaken for a new one.
            const QDir folder(QDir(out).filePath(QString::number(++run)));
            ASSERT_TRUE(folder.mkpath(QStringLiteral(".")));
            const VRL_FilesOutcome outcome = work(folder, filter);
            // This holds for the broken filter too: the export goes through without a filter and
            // does not fail.
            ASSERT_TRUE(outcome.ok) << name << " " << outcome.failures.join("; ").toStdString();
            ASSERT_FALSE(outcome.written.isEmpty()) << name;
            for (const QString& path : outcome.written) {
                const QImage image = firstImage(path);
                ASSERT_FALSE(image.isNull()) << path.toStdString();
                EXPECT_EQ(colouredPixels(image) > 0, coloured) << name << " " << path.toStdString();
            }
            // qpdf cannot judge images. Looking at the first path is enough, as one run writes
            // files of a single kind.
            if (!outcome.written.first().endsWith(QLatin1String(".png")))
                expectSound(outcome.written);
        }
    }
    // The document keeps its colours.
    EXPECT_GT(colouredPixels(doc->sourcePDFDocument()->varnelPageAtIndex(0)->imageRepresentationForBox(
                  plat::PDFDisplayBox::Media, 0.5, QColor(Qt::white))),
        0);
}

// A filter that downsamples images makes the page images show the page's
// images at its size: one-pixel stripes of black and white, drawn pixel for
// pixel without a filter, blur to gray when the image is halved first.
TEST_F(DocumentExports, BitmapFilterDrawsThePagesImagesDownsampled)
{
    // One byte per pixel, 3200 by 40: even columns are black and odd ones white.
    QByteArray stripes;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 3200; ++x)
            stripes.append(x % 2 ? '\xff' : '\x00');
    // qCompress puts four bytes with the length before the zlib data. FlateDecode expects the bare
    // zlib stream, so they are cut off.
    const QByteArray flate = qCompress(stripes, 9).mid(4);
    // An image fills the unit square, and the matrix stretches it to 320 by 40 points, the whole
    // page.
    const QByteArray content = "q 320 0 0 40 0 0 cm /Im0 Do Q";
    const QString path = dir.filePath(QStringLiteral("Stripes.pdf"));
    // The references in the text need the objects in this order: 1 catalog, 2 page tree, 3 page, 4
    // content, 5 image. Moving an entry would break them.
    ASSERT_TRUE(plat::testing::writeFile(path,
        plat::testing::rawPdf({
            "<< /Type /Catalog /Pages 2 0 R >>",
            "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 320 40] /Contents 4 0 R /Resources << /XObject << "
            "/Im0 5 0 R >> >> >>",
            "<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content + "\nendstream",
            "<< /Type /XObject /Subtype /Image /Width 3200 /Height 40 /ColorSpace /DeviceGray "
            "/BitsPerComponent 8 /Filter /FlateDecode /Length "
                + QByteArray::number(flate.size()) + " >>\nstream\n" + flate + "\nendstream",
        })));
    auto doc = openFile(path);
    const QString halve = dir.filePath(QStringLiteral("halve.qfilter"));
    // The image is 3200 pixels wide, so a limit of 1600 halves it. A black and a white column then
    // merge into one gray pixel.
    ASSERT_TRUE(plat::testing::writeFile(halve, "Halve\nimage-max-size = 1600\n"));
    // The mean step from one pixel to the next along the middle row.
    const auto meanStep = [](const QImage& image) {
        const int y = image.height() / 2;
        qint64 sum = 0;
        // Starts at 1 because each pixel is compared with its left neighbour, which gives width -
        // 1 steps to divide by.
        for (int x = 1; x < image.width(); ++x)
            sum += std::abs(qGray(image.pixel(x, y)) - qGray(image.pixel(x - 1, y)));
        return double(sum) / (image.width() - 1);
    };
    int run = 0;
    for (const auto& [filter, sharp] : { std::pair { QString(), true }, std::pair { halve, false } }) {
        const QDir folder(QDir(out).filePath(QString::number(++run)));
        ASSERT_TRUE(folder.mkpath(QStringLiteral(".")));
        const VRL_FilesOutcome outcome = exportBitmaps(
            *doc, { 0 }, folder.filePath("Stripes"), VRL_PDFPage::BitmapType::PNG, 720, false, true, filter);
        ASSERT_TRUE(outcome.ok) << outcome.failures.join("; ").toStdString();
        const QImage image(outcome.written.value(0));
        // 720 dpi is ten pixels per point: 320 points become 3200 pixels, one for each image
        // column. Any other resolution would blur the stripes even without a filter.
        ASSERT_EQ(image.size(), QSize(3200, 400));
        if (sharp) {
            // Untouched stripes change by 255 at each step, while the halved image is nearly even.
            // The limits 200 and 20 leave room for interpolation.
            EXPECT_GT(meanStep(image), 200);
        } else {
            EXPECT_LT(meanStep(image), 20);
            // A small step alone would also fit an all black or all white image, so the middle has
            // to be near 128 as well.
            EXPECT_NEAR(qGray(image.pixel(1600, 200)), 128, 20);
        }
    }
}

TEST_F(DocumentExports, TextExportReadsBackAsUtf16AndRtf)
{
    const auto entry = varnel::test::corpusEntry(QStringLiteral("latex-minimal-document.pdf"));
    std::unique_ptr<PDFVarnelDocument> doc = entry ? openFile(entry->path) : open(2);
    // The path asks for .rtf but the format is plain text: the format decides, and the extension
    // is replaced by .txt.
    const QString plain = QDir(out).filePath(QStringLiteral("Text.rtf"));
    const VRL_FilesOutcome outcome = exportText(*doc, plain, TextFormat::Plain, TextSource::All, nullptr);
    ASSERT_TRUE(outcome.ok);
    const QString txt = QDir(out).filePath(QStringLiteral("Text.txt"));
    EXPECT_EQ(outcome.written, QStringList({ txt }));
    QFile f(txt);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    ASSERT_GE(bytes.size(), 4);
    // FF FE is the byte order mark of little-endian UTF-16.
    EXPECT_EQ(quint8(bytes[0]), 0xFF);
    EXPECT_EQ(quint8(bytes[1]), 0xFE);
    // The mark is skipped and the remaining bytes are halved to get the number of 16-bit units.
    // Without a mark fromUtf16 takes the byte order of the host.
    const QString text = QString::fromUtf16(
        reinterpret_cast<const char16_t*>(bytes.constData() + 2), (bytes.size() - 2) / 2);
    // The expected text is the pages' text in document order, with a line break after each page,
    // the last one included.
    QString expected;
    for (qint64 i = 0; i < doc->countOfPages(); ++i)
        expected += doc->sourcePDFDocument()->pageAtIndex(i)->string() + QLatin1Char('\n');
    EXPECT_EQ(text, expected);
    if (entry) {
        // The words pdftotext finds are the words written.
        QProcess p;
        p.start(QStringLiteral("pdftotext"), { entry->path, QStringLiteral("-") });
        // When pdftotext is not installed or fails, this comparison is passed over and the test
        // goes on.
        if (p.waitForFinished(60000) && p.exitCode() == 0) {
            const QStringList words = QString::fromUtf8(p.readAllStandardOutput())
                                          .split(QRegularExpression("\\s+"), Qt::SkipEmptyParts);
            // Splitting at white space leaves out differences in line breaks and spacing between
            // the two programs.
            const QStringList ours = text.split(QRegularExpression("\\s+"), Qt::SkipEmptyParts);
            EXPECT_EQ(ours.mid(0, 20), words.mid(0, 20));
        }
    }

    // The base name has no extension here, and the rich format adds .rtf.
    const VRL_FilesOutcome rich = exportText(
        *doc, QDir(out).filePath(QStringLiteral("Text")), TextFormat::Rich, TextSource::All, nullptr);
    ASSERT_TRUE(rich.ok);
    QFile r(QDir(out).filePath(QStringLiteral("Text.rtf")));
    ASSERT_TRUE(r.open(QIODevice::ReadOnly));
    EXPECT_TRUE(r.readAll().startsWith("{\\rtf"));

    // No highlights, no selection: nothing is written.
    for (const TextSource source : { TextSource::Highlighted, TextSource::Selected }) {
        const VRL_FilesOutcome nothing = exportText(
            *doc, QDir(out).filePath(QStringLiteral("None.txt")), TextFormat::Plain, source, nullptr);
        EXPECT_FALSE(nothing.ok);
        EXPECT_EQ(nothing.error.localizedDescription, QStringLiteral("Nothing to export."));
    }
    EXPECT_FALSE(QFile::exists(QDir(out).filePath(QStringLiteral("None.txt"))));
}

TEST_F(DocumentExports, WritersCheckPermissionsThemselves)
{
    const auto entry = varnel::test::corpusEntry(QStringLiteral("enc-rc4-128-owner-only.pdf"));
    if (!entry)
        GTEST_SKIP() << "corpus file missing";
    auto doc = openFile(entry->path);
    const auto pdf = doc->sourcePDFDocument();
    ASSERT_TRUE(pdf);
    // Status 2 stands for owner rights, as the owner password below shows. The file opens without
    // a password but with less than that.
    ASSERT_NE(pdf->permissionsStatus(), 2);
    const QString base = QDir(out).filePath(QStringLiteral("Locked.pdf"));
    // The writers are called directly, without asking the gate first, so each refusal has to come
    // from the writer. It is reported in error, before a file is created.
    EXPECT_FALSE(explode(*doc, base, 10, 1, false, true).error.isNull());
    EXPECT_FALSE(exportEvenOdd(*doc, base, true).error.isNull());
    EXPECT_FALSE(exportPages(*doc, { 0 }, base).error.isNull());
    EXPECT_FALSE(
        exportBitmaps(*doc, { 0 }, base, VRL_PDFPage::BitmapType::PNG, 72, false, true).error.isNull());
    EXPECT_FALSE(exportText(*doc, base, TextFormat::Plain, TextSource::All, nullptr).error.isNull());
    EXPECT_TRUE(filesIn(out).isEmpty());
    // A wrong password changes nothing; the owner password opens every export.
    EXPECT_FALSE(pdf->unlockWithPassword(QStringLiteral("wrong")) && pdf->permissionsStatus() == 2);
    EXPECT_NE(pdf->permissionsStatus(), 2);
    pdf->unlockWithPassword(entry->ownerPassword);
    EXPECT_EQ(pdf->permissionsStatus(), 2);
    const VRL_FilesOutcome outcome = explode(*doc, base, 10, 1, false, true);
    EXPECT_TRUE(outcome.ok);
    // Three files of up to ten pages: the count also shows that the run covered the document and
    // did not stop after the first group.
    EXPECT_EQ(outcome.written.size(), 3);
}

TEST(PermissionGate, EntryAndRerunConditionsOverCorpusFiles)
{
    using C = VRL_PermissionGate::Command;
    const C all[] = { C::Copy, C::Print, C::SaveAs, C::ExportSpeech, C::ExportText, C::ExportBitmaps,
        C::ExportSelectedPages, C::Explode, C::ExportEvenOdd, C::ExplodeOutlines };
    // An unencrypted document must never be refused. This part comes before the corpus lookup and
    // therefore runs even when that file is missing.
    const auto plain = VRL_PDFDocument::fromData(plat::testing::makePdf({ "x" }));
    ASSERT_TRUE(plain);
    for (C c : all) {
        EXPECT_TRUE(VRL_PermissionGate::entryAllowed(*plain, c));
        EXPECT_TRUE(VRL_PermissionGate::refusal(*plain, c).isNull());
    }
    const auto entry
        = varnel::test::corpusEntry(QStringLiteral("enc-aes256-acrobat-user-view-owner-master.pdf"));
    if (!entry)
        GTEST_SKIP() << "corpus file missing";
    // Two documents of one file: unlocking one leaves the other as it was.
    const auto first = VRL_PDFDocument::fromFile(entry->path);
    const auto second = VRL_PDFDocument::fromFile(entry->path);
    ASSERT_TRUE(first && second);
    ASSERT_TRUE(first->unlockWithPassword(entry->userPassword));
    ASSERT_TRUE(second->unlockWithPassword(entry->userPassword));
    // Status 1 is what the user password gives, against 2 for the owner password.
    EXPECT_EQ(first->permissionsStatus(), 1);
    // The user password: no owner rights, so no PDF export.
    EXPECT_FALSE(VRL_PermissionGate::entryAllowed(*first, C::Explode));
    EXPECT_FALSE(VRL_PermissionGate::entryAllowed(*first, C::SaveAs));
    EXPECT_EQ(VRL_PermissionGate::message(C::Explode),
        QStringLiteral(
            "Without the proper password you do not have permission to export from this document."));
    // The owner password can be given after the user password on the same document, without
    // loading it again.
    first->unlockWithPassword(entry->ownerPassword);
    for (C c : all)
        EXPECT_TRUE(
            VRL_PermissionGate::entryAllowed(*first, c) && VRL_PermissionGate::rerunAllowed(*first, c));
    // The second document was opened with the user password only. Rights kept per file or shared
    // between documents would show up here.
    EXPECT_FALSE(VRL_PermissionGate::entryAllowed(*second, C::Explode));
}

TEST_F(DocumentExports, FormDataRoundTripsAndImportIsUndoable)
{
    const auto entry = varnel::test::corpusEntry(QStringLiteral("acrobat-form-resetform.pdf"));
    if (!entry)
        GTEST_SKIP() << "corpus file missing";
    auto doc = openFile(entry->path);
    const auto page = doc->sourcePDFDocument()->pageAtIndex(0);
    // Plain pointers to annotations of the page, used up to the end of the test while doc is
    // alive.
    plat::PDFAnnotationTextWidget* field = nullptr;
    plat::PDFAnnotationButtonWidget* box = nullptr;
    for (const auto& a : page->annotations()) {
        if (!field)
            field = dynamic_cast<plat::PDFAnnotationTextWidget*>(a.get());
        // Takes the first check box that has a value for its on state. The form need not have one,
        // so the later steps with box are conditional.
        if (auto* b = dynamic_cast<plat::PDFAnnotationButtonWidget*>(a.get());
            b && !box && b->controlType() == plat::PDFWidgetCheckBoxControl && !b->onStateValue().isEmpty())
            box = b;
    }
    ASSERT_TRUE(field);
    // The comma in the value forces the writer to quote it, which the exported line is checked for
    // below.
    field->setStringValue(QStringLiteral("Lyon, France"));
    if (box)
        box->setState(1);
    const QString csv = QDir(out).filePath(QStringLiteral("form.csv"));
    ASSERT_TRUE(exportFormData(*doc, csv).ok);
    QFile f(csv);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll());
    EXPECT_FALSE(text.endsWith(QLatin1Char('\n')));
    EXPECT_TRUE(text.contains(field->fieldName() + QStringLiteral(",\"Lyon, France\"")))
        << text.toStdString();

    // The values have to differ from the file before the import, otherwise an import that did
    // nothing would pass.
    field->setStringValue(QStringLiteral("changed"));
    if (box)
        box->setState(0);
    ASSERT_TRUE(importFormData(*doc, csv).isNull());
    plat::EventPump::endEvent();
    EXPECT_EQ(field->stringValue(), QStringLiteral("Lyon, France"));
    if (box) {
        EXPECT_EQ(box->state(), 1);
    }
    // One undo step puts the values before the import back.
    plat::UndoManager* um = doc->undoManager();
    ASSERT_TRUE(um && um->canUndo());
    EXPECT_EQ(um->undoActionName(), QStringLiteral("Import Form Data"));
    um->undo();
    // Undo goes back to the value directly before the import, "changed", and not to the one that
    // was exported.
    EXPECT_EQ(field->stringValue(), QStringLiteral("changed"));
    um->redo();
    EXPECT_EQ(field->stringValue(), QStringLiteral("Lyon, France"));

    // A file that cannot be read leaves the form as it is.
    EXPECT_FALSE(importFormData(*doc, QDir(out).filePath(QStringLiteral("missing.csv"))).isNull());
    // The failed import is tried after a redo, so the field holds a known value that would show a
    // partial change.
    EXPECT_EQ(field->stringValue(), QStringLiteral("Lyon, France"));
}

TEST_F(DocumentExports, FormDataLinesFollowTheirParsingRules)
{
    auto doc = open(1);
    const auto page = doc->sourcePDFDocument()->pageAtIndex(0);
    auto city = std::make_shared<plat::PDFAnnotationTextWidget>(QRectF(50, 50, 200, 20));
    auto note = std::make_shared<plat::PDFAnnotationTextWidget>(QRectF(50, 100, 200, 20));
    page->addAnnotation(city);
    page->addAnnotation(note);
    city->setFieldName(QStringLiteral("City"));
    note->setFieldName(QStringLiteral("Note"));
    // A value of its own beforehand, so that the test can tell a replaced text from one that was
    // never touched.
    note->setStringValue(QStringLiteral("left alone?"));
    // "City,Lyon" sorts before "City,Paris", so Paris is applied last although it comes first in
    // the text. From "Note,a, b" the field gets " b", with its leading space and without the "a".
    // The line without a comma and the unknown name "Other" must not disturb the rest.
    applyFormData(*doc, QStringLiteral("City,Paris\nCity,Lyon\nNote,a, b\nnonsense line\nOther,x\n"));
    // Sorted order: the last record of a name wins; an unquoted comma splits
    // at the last comma.
    EXPECT_EQ(city->stringValue(), QStringLiteral("Paris"));
    EXPECT_EQ(note->stringValue(), QStringLiteral(" b"));
    // A quoted value keeps its comma, and "(null)" stands for no value and empties the field. The
    // last line needs no line break at its end, which fits the files that exportFormData writes.
    applyFormData(*doc, QStringLiteral("City,\"(null)\"\nNote,\"x, y\""));
    EXPECT_EQ(city->stringValue(), QString());
    EXPECT_EQ(note->stringValue(), QStringLiteral("x, y"));
}
