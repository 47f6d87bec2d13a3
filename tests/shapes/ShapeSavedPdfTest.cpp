// Drawing objects written into a saved PDF: the file passes qpdf's check and
// the objects are page content when it is opened again (vector: an embedded
// page keeps its text, a text box's words can be extracted).
#include "shapes/Line.h"
#include "shapes/PDFPageShape.h"
#include "shapes/ShapeKinds.h"
#include "shapes/TextBox.h"

#include "platform/base/Paths.h"
#include "platform/pdf/PDFDocument.h"
#include "platform/pdf/PDFPage.h"
#include "platform/pdf/PageCanvas.h"
#include "tests/platform/pdf/PdfTestUtil.h"

#include <QProcess>
#include <QStandardPaths>

#include <algorithm>
#include <cstdlib>

#include <gtest/gtest.h>

namespace {

// A page that draws drawing objects over its content, as the program's page
// does when it is written.
class ObjectsPage : public plat::PDFPage
{
public:
    // Draws the page's own content first and then the objects in list order, so a later object
    // lies over an earlier one. The blend tests depend on this: their backdrop must already be
    // painted when a blended fill is drawn over it.
    void draw(plat::PageCanvas& canvas, plat::PDFDisplayBox box) override
    {
        plat::PDFPage::draw(canvas, box);
        for (const auto& s : objects)
            s->drawWithBox(canvas, box);
    }
    // The list order is the painting order, and the shared pointers keep the shapes alive for as
    // long as the page can be drawn or written.
    QList<std::shared_ptr<VRL_Shape>> objects;
};

// Runs a program to its end and returns its standard output followed by its error output, so a
// failed check can print the tool's own message. If the program does not finish within 60 seconds
// or cannot be started, the text is "timed out" and exitCode is left untouched. Callers therefore
// start their code at -1, which then fails the comparison with 0.
QString run(const QString& program, const QStringList& args, int* exitCode = nullptr)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(60000))
        return QStringLiteral("timed out");
    if (exitCode)
        *exitCode = p.exitCode();
    return QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
}

} // namespace

TEST(ShapeSavedPdf, ObjectsBecomePageContent)
{
    auto source = plat::PDFDocument::fromData(pdftest::makePdf({ QStringLiteral("Embedded words") }));
    ASSERT_TRUE(source);

    plat::PDFDocument doc;
    auto page = std::make_shared<ObjectsPage>();
    doc.insertPage(page, 0);

    // A red square without outline from 50 to 150 on both axes. Its middle, (100, 100), is the
    // point read back from the rendered page at the end.
    auto rect = VRL_Rectangle::create(nullptr, QRectF(50, 50, 100, 100));
    rect->setDrawsFill(true);
    rect->setFillColor(QColor(255, 0, 0));
    rect->setStrokeStyle(0);
    auto line = VRL_Line::create(nullptr, QPointF(300, 50), QPointF(500, 50));
    line->setLineWidth(3);
    line->setEndShapeType(1);
    line->setEndShapeFillColor(Qt::black);
    auto box = VRL_TextBox::create(nullptr, QRectF(50, 600, 300, 60), QStringLiteral("Varnel drawing"),
        QFont(QStringLiteral("DejaVu Sans"), 18));
    // The target is the upper right quarter of a 612 by 792 page, with y counted upwards from the
    // bottom. The text selection after reopening uses the same rectangle.
    auto embedded = VRL_PDFPageShape::create(nullptr, QRectF(306, 396, 306, 396), *source->pageAtIndex(0));
    auto oval = VRL_Oval::create(nullptr, QRectF(200, 300, 80, 40));
    oval->setHasCallout(true);
    oval->setupCallout();
    // The line and the oval with its callout have no probe of their own below; they take part in
    // the write, the qpdf check and the reopening.
    page->objects = { rect, line, box, embedded, oval };

    const QString path = plat::Paths::tempFilePath(QStringLiteral("shapes-saved.pdf"));
    QString error;
    ASSERT_TRUE(doc.writeToFile(path, {}, &error)) << error.toStdString();

    // qpdf is optional: where it is not installed just this check is left out, and the rest of the
    // test still runs.
    if (!QStandardPaths::findExecutable(QStringLiteral("qpdf")).isEmpty()) {
        int code = -1;
        const QString out = run(QStringLiteral("qpdf"), { QStringLiteral("--check"), path }, &code);
        EXPECT_EQ(code, 0) << out.toStdString();
    }

    auto reopened = plat::PDFDocument::fromFile(path);
    ASSERT_TRUE(reopened);
    ASSERT_EQ(reopened->pageCount(), 1);
    const QString text = reopened->pageAtIndex(0)->string();
    EXPECT_TRUE(text.contains(QStringLiteral("Varnel drawing"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Embedded words"))) << text.toStdString();
    // The embedded page's text lies in the upper right quarter (scaled to half).
    const QRectF where
        = reopened->pageAtIndex(0)->selectionForRect(QRectF(306, 396, 306, 396)).string().isEmpty()
        ? QRectF()
        : QRectF(306, 396, 306, 396);
    // An empty selection was turned into a null rectangle above, so this holds only if some text
    // was found inside the quarter.
    EXPECT_FALSE(where.isNull());

    // The rectangle is drawn into the page content: red at its middle.
    plat::PDFRenderOptions options;
    options.box = plat::PDFDisplayBox::Media;
    // With annotations left out, the red found below has to come from the page content itself.
    options.annotations = false;
    // An opaque rendering gives unpainted paper a colour, the white that the last check expects.
    options.transparent = false;
    const QImage img = reopened->pageAtIndex(0)->render(options).value();
    ASSERT_FALSE(img.isNull());
    // Image rows count down from the top while page y counts up, so page point (100, 100) is read
    // at row height - 100.
    const QColor c = img.pixelColor(100, img.height() - 100);
    EXPECT_GT(c.red(), 200);
    // White paper would pass the check for red as well, because its red is 255; the low green is
    // what tells the fill from the paper.
    EXPECT_LT(c.green(), 60);
    const QColor outside = img.pixelColor(20, img.height() - 20);
    EXPECT_EQ(outside, QColor(Qt::white));
}

// A fill's blend mode reaches the saved file: another reader shows cyan
// multiplied over yellow as green, as the screen does, for every kind that
// fills (a turned rectangle keeps its turn across the blended layer).
TEST(ShapeSavedPdf, FillBlendModesAreKeptInTheFile)
{
    plat::PDFDocument doc;
    auto page = std::make_shared<ObjectsPage>();
    doc.insertPage(page, 0);
    // At 72 dots per inch one point is one pixel, so this 200 point page becomes a 200 by 200
    // image in both renderings and page coordinates can be used for pixels.
    page->setBoundsForBox(QRectF(0, 0, 200, 200), plat::PDFDisplayBox::Media);

    // The backdrop covers the whole page and goes into the list first, because multiply needs a
    // colour beneath it to work on.
    auto yellow = VRL_Rectangle::create(nullptr, QRectF(0, 0, 200, 200));
    yellow->setDrawsFill(true);
    yellow->setFillColor(Qt::yellow);
    yellow->setStrokeStyle(0);
    page->objects = { yellow };
    // Cyan (0, 255, 255) multiplied with yellow (255, 255, 0) gives (0, 255, 0), green. Painted
    // without the blend mode it would stay cyan.
    const QColor cyan(0, 255, 255);
    auto rect = VRL_Rectangle::create(nullptr, QRectF(20, 20, 60, 60));
    auto turned = VRL_Rectangle::create(nullptr, QRectF(120, 20, 60, 60));
    // Turned by 45 degrees about its middle (150, 50), the 60 point square reaches about 42 points
    // along the axes. The point (123, 23) is 27 away on both axes, and 27 + 27 = 54 is more than
    // 42, so it falls outside; without the turn the square would cover it.
    turned->setRotation(45);
    auto line = VRL_Line::create(nullptr, QPointF(20, 150), QPointF(80, 150));
    line->setLineWidth(12);
    // The stroke gets an invalid colour, so the green expected on the line has to come from its
    // blended fill.
    line->setStrokeColor(QColor());
    auto box = VRL_TextBox::create(nullptr, QRectF(120, 120, 60, 60), QString(), QFont());
    box->setStrokeStyle(0);
    // The element type is spelled out because the four pointers have different static types, from
    // which a plain braced list could not deduce a common one.
    for (const std::shared_ptr<VRL_Shape>& s :
        std::initializer_list<std::shared_ptr<VRL_Shape>> { rect, turned, line, box }) {
        s->setDrawsFill(true);
        s->setFillColor(cyan);
        s->setFillBlendMode(1); // multiply
        // The other three lose their outline, so that their fill alone colours the probes; the
        // line keeps the stroke style it was created with.
        if (s != line)
            s->setStrokeStyle(0);
        page->objects << s;
    }

    const QString path = plat::Paths::tempFilePath(QStringLiteral("shapes-blend.pdf"));
    QString error;
    ASSERT_TRUE(doc.writeToFile(path, {}, &error)) << error.toStdString();
    if (!QStandardPaths::findExecutable(QStringLiteral("qpdf")).isEmpty()) {
        int code = -1;
        const QString out = run(QStringLiteral("qpdf"), { QStringLiteral("--check"), path }, &code);
        EXPECT_EQ(code, 0) << out.toStdString();
    }
    // Skipping leaves the test here, so without pdftoppm the comparison with the screen rendering
    // is not made either; the qpdf check has already run.
    if (QStandardPaths::findExecutable(QStringLiteral("pdftoppm")).isEmpty())
        GTEST_SKIP() << "pdftoppm is not installed";
    // The stem has no extension because pdftoppm adds ".png" itself, and with -singlefile it adds
    // no page number.
    const QString stem = plat::Paths::tempFilePath(QStringLiteral("shapes-blend"));
    int code = -1;
    const QString out = run(QStringLiteral("pdftoppm"),
        { QStringLiteral("-r"), QStringLiteral("72"), QStringLiteral("-png"), QStringLiteral("-singlefile"),
            path, stem },
        &code);
    ASSERT_EQ(code, 0) << out.toStdString();
    const QImage other(stem + QStringLiteral(".png"));
    ASSERT_EQ(other.size(), QSize(200, 200));
    // This draws the page object in memory, not the saved file, so the two images come from
    // separate drawing paths.
    const QImage screen
        = plat::ScreenPageCanvas::renderPage(*page, plat::PDFDisplayBox::Media, 1.0, false).value();
    ASSERT_EQ(screen.size(), QSize(200, 200));

    struct Probe
    {
        const char* what;
        QPointF at; // page space
        QColor expected;
    };
    // The green probes lie where cyan covers the backdrop. The yellow ones show that the fill
    // stays within its shape, and that the turn was kept.
    const Probe probes[] = {
        { "rectangle", QPointF(50, 50), Qt::green },
        { "turned rectangle", QPointF(150, 50), Qt::green },
        { "corner outside the turned rectangle", QPointF(123, 23), Qt::yellow },
        { "line", QPointF(50, 150), Qt::green },
        { "text box", QPointF(150, 150), Qt::green },
        { "page", QPointF(100, 100), Qt::yellow },
    };
    // A tolerance of 40 per channel allows for small differences in colour conversion, yet still
    // separates green from cyan (blue 255) and from yellow (red 255).
    auto near = [](const QColor& a, const QColor& b) {
        return std::abs(a.red() - b.red()) < 40 && std::abs(a.green() - b.green()) < 40
            && std::abs(a.blue() - b.blue()) < 40;
    };
    for (const Probe& p : probes) {
        SCOPED_TRACE(p.what);
        // Row 199 is the last of 200 rows, so page y 50 is read at row 149.
        const QPoint pixel(int(p.at.x()), int(199 - p.at.y()));
        const QColor file = other.pixelColor(pixel), shown = screen.pixelColor(pixel);
        EXPECT_TRUE(near(file, p.expected)) << file.name().toStdString();
        EXPECT_TRUE(near(shown, p.expected)) << shown.name().toStdString();
    }
}

// Hue, saturation, colour and luminosity fills over four columns of colour:
// the saved file names each mode, another reader draws it as the screen
// draws the page, and neither shows the fill as plain painting.
TEST(ShapeSavedPdf, NonSeparableBlendModesDrawOnScreenAsInTheFile)
{
    plat::PDFDocument doc;
    auto page = std::make_shared<ObjectsPage>();
    doc.insertPage(page, 0);
    page->setBoundsForBox(QRectF(0, 0, 200, 200), plat::PDFDisplayBox::Media);
    const QColor columns[]
        = { QColor(220, 40, 40), QColor(40, 180, 60), QColor(50, 70, 200), QColor(240, 220, 60) };
    // Column i starts at x = i * 50, so the four of them fill the page width side by side as
    // backdrops for the blended rows.
    for (int i = 0; i < 4; ++i) {
        auto column = VRL_Rectangle::create(nullptr, QRectF(i * 50, 0, 50, 200));
        column->setDrawsFill(true);
        column->setFillColor(columns[i]);
        column->setStrokeStyle(0);
        page->objects << column;
    }
    struct Mode
    {
        // The number handed to setFillBlendMode; name is the value the same mode must have in the
        // saved file.
        int code;
        const char* name;
    };
    const Mode modes[] = { { 12, "Hue" }, { 13, "Saturation" }, { 14, "Color" }, { 15, "Luminosity" } };
    const QColor fill(200, 170, 150);
    for (int k = 0; k < 4; ++k) {
        // Row k runs from y 10 + k * 50 to 40 + k * 50 across all four columns, which leaves a 20
        // point gap between rows. It is appended after the columns so that it blends over them.
        auto row = VRL_Rectangle::create(nullptr, QRectF(0, 10 + k * 50, 200, 30));
        row->setDrawsFill(true);
        row->setFillColor(fill);
        row->setStrokeStyle(0);
        row->setFillBlendMode(modes[k].code);
        page->objects << row;
    }

    const QString path = plat::Paths::tempFilePath(QStringLiteral("shapes-nonseparable.pdf"));
    QString error;
    ASSERT_TRUE(doc.writeToFile(path, {}, &error)) << error.toStdString();
    if (QStandardPaths::findExecutable(QStringLiteral("mutool")).isEmpty())
        GTEST_SKIP() << "mutool is not installed";
    int code = -1;
    // The grep form of mutool show prints the objects in compact form, one to a line, so a blend
    // mode can be found as "/BM/Hue" without a space between key and value.
    const QString objects
        = run(QStringLiteral("mutool"), { QStringLiteral("show"), path, QStringLiteral("grep") }, &code);
    ASSERT_EQ(code, 0) << objects.toStdString();
    for (const Mode& m : modes)
        EXPECT_TRUE(objects.contains(QStringLiteral("/BM/%1").arg(QLatin1String(m.name)))) << m.name;
    const QString png = plat::Paths::tempFilePath(QStringLiteral("shapes-nonseparable.png"));
    const QString out = run(QStringLiteral("mutool"),
        { QStringLiteral("draw"), QStringLiteral("-q"), QStringLiteral("-r"), QStringLiteral("72"),
            QStringLiteral("-o"), png, path },
        &code);
    ASSERT_EQ(code, 0) << out.toStdString();
    const QImage file(png);
    ASSERT_EQ(file.size(), QSize(200, 200));
    const QImage screen
        = plat::ScreenPageCanvas::renderPage(*page, plat::PDFDisplayBox::Media, 1.0, false).value();
    ASSERT_EQ(screen.size(), QSize(200, 200));
    // The saved file opened again is shown as it was drawn before.
    const auto reopened = plat::PDFDocument::fromFile(path);
    ASSERT_TRUE(reopened);
    // The third image goes through the program's own reader: the saved file is parsed again and
    // drawn with the same settings as the page in memory.
    const QImage again = plat::ScreenPageCanvas::renderPage(
        *reopened->pageAtIndex(0), plat::PDFDisplayBox::Media, 1.0, false)
                             .value();
    ASSERT_EQ(again.size(), QSize(200, 200));

    // The largest difference in a single channel. For (200, 170, 150) against (220, 40, 40) the
    // differences are 20, 130 and 110, so the distance is 130.
    const auto distance = [](const QColor& a, const QColor& b) {
        return std::max(
            { std::abs(a.red() - b.red()), std::abs(a.green() - b.green()), std::abs(a.blue() - b.blue()) });
    };
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(modes[k].name);
        int blended = 0;
        for (int i = 0; i < 4; ++i) {
            // The middle of column i and row k: for i = 1 and k = 2 that is page point (75, 125),
            // read at row 74.
            const QPoint pixel(i * 50 + 25, 199 - (25 + k * 50));
            const QColor inFile = file.pixelColor(pixel), shown = screen.pixelColor(pixel),
                         opened = again.pixelColor(pixel);
            // The test computes no blended colour of its own; the renderings are held against each
            // other, with a much smaller tolerance than a comparison with ideal colours would
            // need.
            EXPECT_LE(distance(inFile, shown), 6)
                << "column " << i << ": file " << inFile.name().toStdString() << ", screen "
                << shown.name().toStdString();
            EXPECT_LE(distance(inFile, opened), 6)
                << "column " << i << ": file " << inFile.name().toStdString() << ", opened again "
                << opened.name().toStdString();
            // Adds one when the result is clearly neither the fill colour, which plain painting
            // would give, nor the bare column, which a missing fill would leave.
            blended += distance(inFile, fill) > 20 && distance(inFile, columns[i]) > 20;
        }
        // Two of the four columns are enough, which leaves room for columns where a blended colour
        // lies close to one of its two sources.
        EXPECT_GE(blended, 2);
    }
}
