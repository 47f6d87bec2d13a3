// Damaged files of our own making: opening repairs what it can, a document
// that opened can be saved, and pages the renderer cannot draw say why.
#include "PdfTestUtil.h"
#include "platform/pdf/Engine.h"
#include "platform/pdf/PDFAnnotation.h"
#include "platform/pdf/PDFAnnotationMarkup.h"
#include "platform/pdf/PDFDocument.h"
#include "platform/pdf/PDFPage.h"
#include "platform/pdf/PageCanvas.h"
#include "platform/pdf/Render.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace plat;

namespace {

// A catalog, a one-page tree and a 200 x 200 page whose content (object 4)
// fills its lower left quarter with colour (r g b, 0..1).
QList<QByteArray> onePage(const QByteArray& colour)
{
    const QByteArray content = colour + " rg 0 0 100 100 re f";
    return { "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R >>",
        "<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content + "\nendstream" };
}

// onePage() in red, updated to blue by an incremental section whose /Prev
// points at that section itself: following the chain never reaches the
// first section, which holds the catalog.
QByteArray prevLoop()
{
    QByteArray out = pdftest::rawPdf(onePage("1 0 0"));
    const QByteArray content = "0 0 1 rg 0 0 100 100 re f";
    const qsizetype object = out.size();
    out += "4 0 obj\n<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content
        + "\nendstream\nendobj\n";
    const qsizetype xref = out.size();
    out += "xref\n4 1\n" + QByteArray::number(object).rightJustified(10, '0')
        + " 00000 n \ntrailer\n<< /Size 5 /Root 1 0 R /Prev " + QByteArray::number(xref) + " >>\nstartxref\n"
        + QByteArray::number(xref) + "\n%%EOF\n";
    return out;
}

// One page; the catalog refers to arrays nested 200,000 deep (object 5).
QByteArray deeplyNestedArrays()
{
    QList<QByteArray> objects = onePage("0 1 0");
    objects[0] = "<< /Type /Catalog /Pages 2 0 R /Deep 5 0 R >>";
    objects << QByteArray(200000, '[') + QByteArray(200000, ']');
    return pdftest::rawPdf(objects);
}

// One page whose dictionary holds an entry under the empty name "/" (a
// fuzzing finding: it was written run together with its value, "/null",
// and the page could not be read again), and the entries given.
QByteArray emptyKey(const QByteArray& more = {})
{
    QList<QByteArray> objects = onePage("0 0 1");
    objects[2] = "<< /Type /Page /Parent 2 0 R / null /MediaBox [0 0 200 200] /Contents 4 0 R " + more + ">>";
    return pdftest::rawPdf(objects);
}

// onePage() in white with a red squiggly underline (object 5, without an
// appearance) of the given /QuadPoints (upper left, upper right, lower left,
// lower right) in /Rect [10 10 190 190].
QByteArray squigglyPage(const QByteArray& quadPoints)
{
    QList<QByteArray> objects = onePage("1 1 1");
    objects[2] = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R /Annots [5 0 R] >>";
    objects += "<< /Type /Annot /Subtype /Squiggly /Rect [10 10 190 190] /C [1 0 0] /QuadPoints ["
        + quadPoints + "] >>";
    return pdftest::rawPdf(objects);
}

// A text line's squiggly underline (20..180 wide, 12 high at y 150).
const QByteArray kLineQuad = "20 162 180 162 20 150 180 150";

// A 200 x 200 page with a comb text field of the given /MaxLen (blue
// border, yellow background, no value) across y 100..130.
QByteArray combFieldPage(int cells)
{
    const QByteArray content = "0 0 m";
    return pdftest::rawPdf(
        { "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [5 0 R] /DA (/Helv 0 Tf 0 g) >> >>",
            "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R /Annots [5 0 R] >>",
            "<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content + "\nendstream",
            "<< /Type /Annot /Subtype /Widget /FT /Tx /T (code) /Ff 16777216 /MaxLen "
                + QByteArray::number(cells)
                + " /MK << /BC [0 0 1] /BG [1 1 0.5] >> /Rect [10 100 190 130] /DA (/Helv 0 Tf 0 g) /P 3 0 R "
                  ">>" });
}

// onePage() in blue whose cross-reference table seems sound but gives
// object 6 a place where no object starts: loading it makes MuPDF repair
// the file, and the repair finds a later catalog (object 1 again) with an
// empty page tree (object 5).
QByteArray repairedIntoAnEmptyTree()
{
    QList<QByteArray> objects = onePage("0 0 1");
    objects += "<< /Type /Pages /Kids [] /Count 0 >>";
    objects += "(sixth)";
    QByteArray out = pdftest::rawPdf(objects);
    const QByteArray later = "1 0 obj\n<< /Type /Catalog /Pages 5 0 R >>\nendobj\n";
    const qsizetype xref = out.indexOf("xref\n");
    out.insert(xref, later);
    const qsizetype start = out.indexOf("startxref\n") + 10;
    out.replace(start, out.indexOf('\n', start) - start, QByteArray::number(xref + later.size()));
    // The sixth entry (each is 20 bytes) ends where the trailer starts.
    out.replace(out.indexOf("trailer") - 20, 10, "0000000003");
    return out;
}

QString qpdfCheck(const QString& path)
{
    QProcess p;
    p.start(QStringLiteral("qpdf"), { QStringLiteral("--check"), path });
    if (!p.waitForFinished(60000))
        return QStringLiteral("qpdf timed out");
    // Exit code 3: warnings only (the file is good).
    return p.exitCode() == 0 || p.exitCode() == 3
        ? QString()
        : QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
}

QColor colourAt(PDFPage& page, int x, int y)
{
    const QImage img = page.contentImage(PDFDisplayBox::Media, 72, false).value();
    return img.pixelColor(x, img.height() - 1 - y);
}

} // namespace

// An opening that fails (here page-tree flattening, before any repair ran)
// gets one repair attempt, from memory and from a file alike.
TEST(MalformedFiles, EveryOpeningFailureGetsARepairAttempt)
{
    const QByteArray data = prevLoop();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("prev-loop.pdf"));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(data);
    }
    for (const bool fromFile : { false, true }) {
        SCOPED_TRACE(fromFile ? "file" : "data");
        QString error;
        auto d = fromFile ? PDFDocument::fromFile(path, &error) : PDFDocument::fromData(data, &error);
        ASSERT_TRUE(d) << error.toStdString();
        EXPECT_TRUE(d->wasRepaired());
        ASSERT_EQ(d->pageCount(), 1);
        // The page's content is drawn (the first section's red or the
        // update's blue, whichever the rebuilt table keeps).
        const QColor c = colourAt(*d->pageAtIndex(0), 50, 50);
        EXPECT_TRUE(c == QColor(Qt::red) || c == QColor(Qt::blue)) << c.name().toStdString();
        EXPECT_EQ(colourAt(*d->pageAtIndex(0), 150, 150), QColor(Qt::white));
    }
    // Repair does not make anything of what is not a PDF at all.
    QString error;
    EXPECT_FALSE(PDFDocument::fromData("%PDF-1.7\nnothing here\n", &error));
    EXPECT_FALSE(error.isEmpty());
}

// A page box far beyond what can be drawn is too large, not empty.
TEST(MalformedFiles, PagesTooLargeToRenderSaySo)
{
    const QByteArray boxes[] = { "[-2147483648 -2147483648 2147483647 2147483647]",
        "[-2147483648.0 -2147483648.0 2147483648.0 2147483648.0]", "[0 0 2147483647 100]",
        "[0 0 3000000 200]" };
    for (const QByteArray& box : boxes) {
        SCOPED_TRACE(box.toStdString());
        QList<QByteArray> objects = onePage("0 0 1");
        objects[2] = "<< /Type /Page /Parent 2 0 R /MediaBox " + box + " /Contents 4 0 R >>";
        auto d = PDFDocument::fromData(pdftest::rawPdf(objects));
        ASSERT_TRUE(d);
        auto page = d->pageAtIndex(0);
        ASSERT_TRUE(page);
        auto expectTooLarge = [](const std::function<void()>& render) {
            try {
                render();
                ADD_FAILURE() << "rendered";
            } catch (const PDFError& e) {
                EXPECT_TRUE(e.message().contains(QStringLiteral("too large"))) << e.message().toStdString();
                EXPECT_FALSE(e.message().contains(QStringLiteral("no area"))) << e.message().toStdString();
            }
        };
        expectTooLarge([&] { page->render({ PDFDisplayBox::Media, 1.0 }).value(); });
        expectTooLarge(
            [&] { ScreenPageCanvas::renderPage(*page, PDFDisplayBox::Media, 1.0, false).value(); });
    }
}

// A document that opened can be saved: objects that cannot be read are
// written as null, each named in the write's warnings; the file passes
// qpdf's check, keeps the pages the document showed, and saves again.
TEST(MalformedFiles, DocumentsThatOpenCanBeSaved)
{
    struct Case
    {
        const char* name;
        QByteArray data;
        QString lost; // in the warnings; empty: nothing is lost
    };
    const Case cases[] = {
        { "nested arrays", deeplyNestedArrays(), QStringLiteral("Object 5 ") },
        { "sound file", pdftest::rawPdf(onePage("0 1 0")), QString() },
        { "empty key", emptyKey(), QString() },
        // Written through a copy of the document (its boxes are clipped
        // there), which kept the empty key (a fuzzing finding).
        { "empty key, crop box beyond the media box", emptyKey("/CropBox [-10 -10 300 300]"), QString() },
    };
    QTemporaryDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QString error;
        auto d = PDFDocument::fromData(c.data, &error);
        ASSERT_TRUE(d) << error.toStdString();
        const int pages = d->pageCount();
        ASSERT_GE(pages, 1);
        const QString path = dir.filePath(QString::fromLatin1(c.name) + QStringLiteral(".pdf"));
        ASSERT_TRUE(d->writeToFile(path, {}, &error)) << error.toStdString();
        const QStringList warnings = d->lastWriteWarnings();
        if (c.lost.isEmpty()) {
            EXPECT_TRUE(warnings.isEmpty()) << warnings.join(QLatin1Char('\n')).toStdString();
        } else {
            ASSERT_FALSE(warnings.isEmpty());
            EXPECT_TRUE(warnings.first().startsWith(c.lost)) << warnings.first().toStdString();
        }
        EXPECT_EQ(qpdfCheck(path), QString());
        auto reopened = PDFDocument::fromFile(path, &error);
        ASSERT_TRUE(reopened) << error.toStdString();
        EXPECT_EQ(reopened->pageCount(), pages);
        // Written again, nothing more is lost.
        EXPECT_TRUE(d->writeToFile(path, {}, &error)) << error.toStdString();
        EXPECT_TRUE(d->lastWriteWarnings().isEmpty());
        // A fresh document written to memory alike.
        auto fresh = PDFDocument::fromData(c.data, &error);
        ASSERT_TRUE(fresh) << error.toStdString();
        const PDFResult<QByteArray> bytes = fresh->dataRepresentation();
        ASSERT_TRUE(bytes.ok()) << bytes.failure().message.toStdString();
        EXPECT_EQ(fresh->lastWriteWarnings().isEmpty(), c.lost.isEmpty());
        QFile again(dir.filePath(QStringLiteral("memory.pdf")));
        ASSERT_TRUE(again.open(QIODevice::WriteOnly));
        again.write(bytes.value());
        again.close();
        EXPECT_EQ(qpdfCheck(again.fileName()), QString());
        auto fromMemory = PDFDocument::fromData(bytes.value(), &error);
        ASSERT_TRUE(fromMemory) << error.toStdString();
        EXPECT_EQ(fromMemory->pageCount(), pages);
    }
}

// A squiggly underline of a damaged file whose quadrilaterals have no height
// or are out of all proportion (MuPDF zigzags along them in steps of a
// seventh of their height) neither stalls loading its page nor adding a
// note beside it: it is drawn within bounds, its /QuadPoints kept, and the
// document saves and reopens.
TEST(MalformedFiles, DamagedSquigglyUnderlinesAreDrawnWithinBounds)
{
    const QByteArray cases[] = {
        "20 100 120 100 20 100 120 100", // no height
        "0 0.00001 150 0.00001 0 0 150 0", // 1e8 times longer than high
        "0 10 3e38 10 0 0 3e38 0", // longer than any number
        kLineQuad + " 20 100 120 100 20 100 120 100 5", // beside a sound one, a partial one after
    };
    for (const QByteArray& quads : cases) {
        SCOPED_TRACE(quads.toStdString());
        QElapsedTimer clock;
        clock.start();
        QString error;
        auto d = PDFDocument::fromData(squigglyPage(quads), &error);
        ASSERT_TRUE(d) << error.toStdString();
        auto page = d->pageAtIndex(0);
        ASSERT_TRUE(page);
        ASSERT_EQ(page->annotations().size(), 1u);
        auto squiggly = std::dynamic_pointer_cast<PDFAnnotationMarkup>(page->annotations().front());
        ASSERT_TRUE(squiggly);
        const std::vector<QPointF> before = squiggly->quadrilateralPoints();
        auto note = std::make_shared<PDFAnnotation>(QRectF(150, 20, 20, 20), QStringLiteral("Text"));
        note->setContents(QStringLiteral("beside"));
        ASSERT_TRUE(page->addAnnotation(note));
        ASSERT_TRUE(page->render({ PDFDisplayBox::Media, 1.0 }).ok());
        EXPECT_LT(clock.elapsed(), 3000);
        EXPECT_EQ(squiggly->quadrilateralPoints(), before);
        const PDFResult<QByteArray> bytes = d->dataRepresentation();
        ASSERT_TRUE(bytes.ok()) << bytes.failure().message.toStdString();
        EXPECT_LT(bytes.value().size(), 200000);
        auto reopened = PDFDocument::fromData(bytes.value(), &error);
        ASSERT_TRUE(reopened) << error.toStdString();
        ASSERT_EQ(reopened->pageAtIndex(0)->annotations().size(), 2u);
        EXPECT_LT(clock.elapsed(), 6000);
    }
}

// A sound quadrilateral of a squiggly underline drawn within bounds (for a
// damaged one beside it) looks exactly as MuPDF draws it alone.
TEST(MalformedFiles, SoundSquigglesLookTheSameBesideDamagedOnes)
{
    auto draw = [](const QByteArray& quads) {
        auto d = PDFDocument::fromData(squigglyPage(quads));
        EXPECT_TRUE(d);
        auto page = d->pageAtIndex(0);
        auto note = std::make_shared<PDFAnnotation>(QRectF(150, 20, 20, 20), QStringLiteral("Text"));
        page->addAnnotation(note);
        PDFRenderOptions o;
        o.box = PDFDisplayBox::Media;
        o.scale = 3.0;
        o.transparent = false;
        return page->render(o).value();
    };
    const QImage alone = draw(kLineQuad);
    const QImage beside = draw(kLineQuad + " 20 100 120 100 20 100 120 100");
    // The upper half (y 100..200 of the page) holds the line's squiggle only.
    const QRect line(0, 0, alone.width(), alone.height() / 2 - 6);
    int red = 0;
    for (int y = line.top(); y <= line.bottom(); ++y)
        for (int x = line.left(); x <= line.right(); ++x) {
            const QColor c = alone.pixelColor(x, y);
            red += c.red() > 200 && c.green() < 100;
            ASSERT_EQ(c, beside.pixelColor(x, y)) << x << "," << y;
        }
    EXPECT_GT(red, 200);
}

// A comb text field of countless cells (MuPDF draws a divider for each)
// opens at once and looks as MuPDF draws one whose dividers cover the same
// area: a field of 9000 cells, each narrower than the border's width. Its
// /MaxLen stays.
TEST(MalformedFiles, CombFieldsOfCountlessCellsAreDrawnWithinBounds)
{
    auto draw = [](int cells, QByteArray* written) {
        auto d = PDFDocument::fromData(combFieldPage(cells));
        EXPECT_TRUE(d);
        auto page = d->pageAtIndex(0);
        PDFRenderOptions o;
        o.box = PDFDisplayBox::Media;
        o.scale = 2.0;
        o.transparent = false;
        const QImage image = page->render(o).value();
        if (written)
            *written = d->dataRepresentation().value();
        return image;
    };
    QElapsedTimer clock;
    clock.start();
    QByteArray written;
    const QImage countless = draw(2000000000, &written);
    EXPECT_LT(clock.elapsed(), 3000);
    EXPECT_TRUE(written.contains("/MaxLen 2000000000"));
    const QImage many = draw(9000, nullptr);
    int blue = 0;
    for (int y = 0; y < many.height(); ++y)
        for (int x = 0; x < many.width(); ++x) {
            const QColor a = many.pixelColor(x, y);
            blue += a.blue() > 200 && a.red() < 50;
            ASSERT_EQ(a, countless.pixelColor(x, y)) << x << "," << y;
        }
    EXPECT_GT(blue, 10000);
}

// A repair in the middle of a session (the first time the broken object is
// loaded) may rebuild the page tree from other objects than the pages
// shown were read from: a file written from that tree would lack them. The
// write fails and says why; the file it would have replaced stays as it was.
TEST(MalformedFiles, ARepairThatLosesThePagesShownIsNotWritten)
{
    const QByteArray data = repairedIntoAnEmptyTree();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("damaged.pdf"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(data);
    file.close();
    QString error;
    auto d = PDFDocument::fromFile(path, &error);
    ASSERT_TRUE(d) << error.toStdString();
    ASSERT_EQ(d->pageCount(), 1);
    EXPECT_FALSE(d->writeToFile(path, {}, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("damaged"))) << error.toStdString();
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), data);
    EXPECT_FALSE(d->dataRepresentation().ok());
    EXPECT_EQ(d->pageCount(), 1);
}

// A page whose /Parent chain comes back on itself and holds no media box
// (MuPDF's inherited lookup throws on the cycle) reads its boxes as a page
// without any: the default letter size (a fuzzing finding; before, reading
// its bounds threw out of the layer and ended the program).
TEST(MalformedFiles, PagesWhoseParentsCycleHaveBounds)
{
    QList<QByteArray> objects = onePage("0 0 1");
    objects[1] = "<< /Type /Pages /Kids [3 0 R] /Count 1 /Parent 5 0 R >>";
    objects[2] = "<< /Type /Page /Parent 2 0 R /Contents 4 0 R >>";
    objects += "<< /Type /Pages /Kids [2 0 R] /Count 1 /Parent 2 0 R >>";
    auto d = PDFDocument::fromData(pdftest::rawPdf(objects));
    ASSERT_TRUE(d);
    ASSERT_EQ(d->pageCount(), 1);
    auto page = d->pageAtIndex(0);
    ASSERT_TRUE(page);
    QRectF crop;
    EXPECT_NO_THROW(crop = page->boundsForBox(PDFDisplayBox::Crop));
    EXPECT_EQ(crop, QRectF(0, 0, 612, 792));
    EXPECT_NO_THROW((void)page->rotation());
}
