// A page's boxes, rotation and user unit as read through the layer, which
// keeps them between changes: after every kind of change (and its undoing
// and redoing) they are what the written file says, and reading them does
// not wait for the document lock.
#include "PdfTestUtil.h"
#include "platform/pdf/PDFAnnotation.h"
#include "platform/pdf/PDFAnnotationShapes.h"
#include "platform/pdf/PDFDocument.h"
#include "platform/pdf/PDFPage.h"
#include "platform/testing/DocumentLockHolder.h"

#include <QDebug>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <functional>
#include <future>
#include <gtest/gtest.h>

using namespace plat;

namespace {

struct Geometry
{
    QRectF media, crop, bleed, trim, art;
    int rotation = 0;
    double userUnit = 1;
    QSizeF displaySize;
    bool operator==(const Geometry&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Geometry& g)
{
    QString s;
    QDebug(&s).nospace() << "media " << g.media << " crop " << g.crop << " bleed " << g.bleed << " trim "
                         << g.trim << " art " << g.art << " rotation " << g.rotation << " unit " << g.userUnit
                         << " display " << g.displaySize;
    return out << s.toStdString();
}

Geometry geometryOf(const PDFPage& page)
{
    return { page.boundsForBox(PDFDisplayBox::Media), page.boundsForBox(PDFDisplayBox::Crop),
        page.boundsForBox(PDFDisplayBox::Bleed), page.boundsForBox(PDFDisplayBox::Trim),
        page.boundsForBox(PDFDisplayBox::Art), page.rotation(), page.userUnit(),
        page.displaySize(PDFDisplayBox::Crop) };
}

// The geometry of the document's first pages as it answers it.
std::vector<Geometry> readPages(const PDFDocument& doc)
{
    std::vector<Geometry> out;
    for (int i = 0; i < std::min(doc.pageCount(), 8); ++i)
        if (const auto page = doc.pageAtIndex(i))
            out.push_back(geometryOf(*page));
    return out;
}

// The same as the written file gives it to a fresh reader.
std::vector<Geometry> filePages(PDFDocument& doc)
{
    auto data = doc.dataRepresentation();
    if (!data)
        return {};
    auto fresh = PDFDocument::fromData(data.value());
    return fresh ? readPages(*fresh) : std::vector<Geometry> {};
}

// Three pages under a tree that gives them what they lack: the root a crop
// box and a quarter turn, a node below it a smaller media box and a half
// turn. Page 2 has its own media box, turn, trim box and user unit.
QByteArray inheritingTree()
{
    return pdftest::rawPdf({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R 6 0 R] /Count 3 /MediaBox [0 0 612 792] /CropBox [10 10 600 780]"
        " /Rotate 90 >>",
        "<< /Type /Pages /Parent 2 0 R /Kids [4 0 R 5 0 R] /Count 2 /MediaBox [0 0 300 400] /Rotate 180 >>",
        "<< /Type /Page /Parent 3 0 R >>",
        "<< /Type /Page /Parent 3 0 R /MediaBox [0 0 500 500] /Rotate 270 /TrimBox [50 50 450 450]"
        " /UserUnit 2 >>",
        "<< /Type /Page /Parent 2 0 R >>",
    });
}

struct Subject
{
    std::shared_ptr<PDFDocument> doc;
    std::shared_ptr<PDFPage> held; // a page of another document, or one taken out
};

struct Change
{
    const char* name;
    std::function<QByteArray()> file;
    std::function<void(Subject&)> apply;
    std::function<void(Subject&)> undo; // empty: the change is not undone
    // What the changed page must read, beyond agreeing with the file: the
    // page's index then and its geometry.
    int page;
    std::optional<Geometry> expected;
};

PDFPage& pageAt(Subject& s, int index)
{
    auto page = s.doc->pageAtIndex(index);
    if (!page)
        throw std::runtime_error("no such page");
    return *page;
}

TEST(PDFPageGeometry, ReadingsAfterEveryChangeAndItsUndoAreTheFiles)
{
    const QRectF letter(0, 0, 612, 792);
    const QRectF square(0, 0, 200, 200);
    const std::vector<Change> changes {
        { "crop box set", inheritingTree,
            [](Subject& s) { pageAt(s, 1).setBoundsForBox(QRectF(60, 60, 300, 300), PDFDisplayBox::Crop); },
            [](Subject& s) { pageAt(s, 1).setBoundsForBox(QRectF(10, 10, 490, 490), PDFDisplayBox::Crop); },
            -1, {} },
        // The crop box a page inherits goes too: the page shows its media box.
        { "inherited crop box removed", inheritingTree,
            [](Subject& s) { pageAt(s, 2).setBoundsForBox(QRectF(), PDFDisplayBox::Crop); },
            [](Subject& s) { pageAt(s, 2).setBoundsForBox(QRectF(10, 10, 590, 770), PDFDisplayBox::Crop); },
            2, Geometry { letter, letter, letter, letter, letter, 90, 1, QSizeF(792, 612) } },
        { "trim box removed", inheritingTree,
            [](Subject& s) { pageAt(s, 1).setBoundsForBox(QRectF(), PDFDisplayBox::Trim); },
            [](Subject& s) { pageAt(s, 1).setBoundsForBox(QRectF(50, 50, 400, 400), PDFDisplayBox::Trim); },
            -1, {} },
        { "media box set", inheritingTree,
            [](Subject& s) { pageAt(s, 0).setBoundsForBox(QRectF(0, 0, 250, 350), PDFDisplayBox::Media); },
            [](Subject& s) { pageAt(s, 0).setBoundsForBox(QRectF(0, 0, 300, 400), PDFDisplayBox::Media); },
            -1, {} },
        { "inherited rotation changed", inheritingTree, [](Subject& s) { pageAt(s, 0).setRotation(90); },
            [](Subject& s) { pageAt(s, 0).setRotation(180); }, -1, {} },
        // A page that has no turn and no crop box of its own does not take
        // those of the tree it arrives in.
        { "page from another document inserted", inheritingTree,
            [](Subject& s) { ASSERT_TRUE(s.doc->insertPage(s.held, 1).ok()); },
            [](Subject& s) { s.doc->removePageAtIndex(1); }, 1,
            Geometry { square, square, square, square, square, 0, 1, QSizeF(200, 200) } },
        { "page removed", inheritingTree, [](Subject& s) { s.held = s.doc->removePageAtIndex(0); },
            [](Subject& s) { ASSERT_TRUE(s.doc->insertPage(s.held, 0).ok()); }, -1, {} },
        { "pages exchanged", inheritingTree, [](Subject& s) { s.doc->exchangePageAtIndex(0, 2); },
            [](Subject& s) { s.doc->exchangePageAtIndex(0, 2); }, -1, {} },
        { "document read again from another file", inheritingTree,
            [](Subject& s) {
                ASSERT_TRUE(s.doc->readData(pdftest::makePdf({ "a", "b" })).ok());
            },
            [](Subject& s) { ASSERT_TRUE(s.doc->readData(inheritingTree()).ok()); }, -1, {} },
        // The full check of a large tree finds a kid that is no page and
        // reads the tree again; pages already made stay.
        { "page tree read again", [] { return plat::testing::largeTreeWithAnUnreadableLastPage(300); },
            [](Subject& s) {
                pageAt(s, 5).setRotation(270);
                EXPECT_EQ(s.doc->pagesLostOnLoad(), 1);
            },
            {}, 5, Geometry { square, square, square, square, square, 270, 1, QSizeF(200, 200) } },
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.name);
        Subject s;
        s.doc = PDFDocument::fromData(change.file());
        ASSERT_TRUE(s.doc);
        const auto other
            = PDFDocument::fromData(pdftest::drawPdf([](QPainter&, QPdfWriter&) {}, QSizeF(200, 200)));
        ASSERT_TRUE(other);
        s.held = other->pageAtIndex(0);
        // Read (and so kept) before the change, as a view keeps asking. (A
        // file written from the large tree now would have it read in full.)
        const auto before = readPages(*s.doc);
        if (change.undo) {
            ASSERT_EQ(before, filePages(*s.doc));
        }
        geometryOf(*s.held);

        change.apply(s);
        const auto after = readPages(*s.doc);
        EXPECT_EQ(after, filePages(*s.doc));
        if (change.expected) {
            ASSERT_LT(size_t(change.page), after.size());
            EXPECT_EQ(after[size_t(change.page)], *change.expected);
        }
        if (!change.undo)
            continue;
        change.undo(s);
        EXPECT_EQ(readPages(*s.doc), before) << "undone";
        EXPECT_EQ(readPages(*s.doc), filePages(*s.doc)) << "undone";
        change.apply(s);
        EXPECT_EQ(readPages(*s.doc), after) << "redone";
        EXPECT_EQ(readPages(*s.doc), filePages(*s.doc)) << "redone";
    }
}

TEST(PDFPageGeometry, KeptReadingsDoNotWaitForTheDocumentLock)
{
    auto doc = PDFDocument::fromData(inheritingTree());
    ASSERT_TRUE(doc);
    auto page = doc->pageAtIndex(1);
    ASSERT_TRUE(page);
    page->addAnnotation(std::make_shared<PDFAnnotationSquare>(QRectF(10, 10, 50, 50)));
    const Geometry known = geometryOf(*page);
    ASSERT_EQ(page->annotations().size(), 1u);

    plat::testing::DocumentLockHolder holder(doc);
    // What a paint asks of a page it has shown before, while a render holds
    // the document: it answers without waiting (a wait would last until the
    // holder is released below, long after this limit).
    auto reading = std::async(std::launch::async, [page] {
        auto annotations = page->annotations();
        return std::make_pair(geometryOf(*page), annotations.size());
    });
    const bool prompt = reading.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    holder.release();
    EXPECT_TRUE(prompt) << "the reading waited for the document lock";
    const auto [geometry, annotations] = reading.get();
    EXPECT_EQ(geometry, known);
    EXPECT_EQ(geometry.rotation, 270);
    EXPECT_EQ(geometry.displaySize, QSizeF(980, 980));
    EXPECT_EQ(annotations, 1u);
}

} // namespace

// A written page keeps no box beyond its media box: each is written as the
// layer reads it, clipped to the media box (the crop box where nothing of a
// box is left), whatever the page's dictionary still held.
TEST(PDFPageGeometry, WrittenBoxesLieWithinTheMediaBox)
{
    auto doc = PDFDocument::fromData(pdftest::rawPdf({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /CropBox [10 10 600 780]"
        " /TrimBox [50 50 450 450] /ArtBox [300 400 500 700] >>",
    }));
    ASSERT_TRUE(doc);
    doc->pageAtIndex(0)->setBoundsForBox(QRectF(0, 0, 250, 350), PDFDisplayBox::Media);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("shrunk.pdf"));
    ASSERT_TRUE(doc->writeToFile(path, {}));
    const auto check = plat::testing::qpdfCheck(path);
    if (check.ran) {
        EXPECT_TRUE(check.passed()) << check.report.toStdString();
    }

    const auto written = [&](const char* box) {
        QProcess mutool;
        mutool.start(QStringLiteral("mutool"),
            { QStringLiteral("show"), path,
                QStringLiteral("trailer/Root/Pages/Kids/1/") + QLatin1String(box) });
        if (!mutool.waitForFinished(30000))
            return QList<double>();
        QList<double> numbers;
        static const QRegularExpression number(QStringLiteral("-?[0-9.]+"));
        for (const auto& match : number.globalMatch(QString::fromLatin1(mutool.readAllStandardOutput())))
            numbers << match.captured(0).toDouble();
        return numbers;
    };
    if (written("MediaBox").isEmpty())
        GTEST_SKIP() << "mutool is not installed";
    EXPECT_EQ(written("MediaBox"), (QList<double> { 0, 0, 250, 350 }));
    EXPECT_EQ(written("CropBox"), (QList<double> { 10, 10, 250, 350 }));
    EXPECT_EQ(written("TrimBox"), (QList<double> { 50, 50, 250, 350 }));
    EXPECT_EQ(written("ArtBox"), (QList<double> { 10, 10, 250, 350 }));
    // A box the page does not have stays absent.
    EXPECT_TRUE(written("BleedBox").isEmpty());
}
