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

#include <gtest/gtest.h>

namespace {

// A page that draws drawing objects over its content, as the program's page
// does when it is written.
class ObjectsPage : public plat::PDFPage
{
public:
    void draw(plat::PageCanvas& canvas, plat::PDFDisplayBox box) override
    {
        plat::PDFPage::draw(canvas, box);
        for (const auto& s : objects)
            s->drawWithBox(canvas, box);
    }
    QList<std::shared_ptr<VRL_Shape>> objects;
};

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
    auto embedded = VRL_PDFPageShape::create(nullptr, QRectF(306, 396, 306, 396), *source->pageAtIndex(0));
    auto oval = VRL_Oval::create(nullptr, QRectF(200, 300, 80, 40));
    oval->setHasCallout(true);
    oval->setupCallout();
    page->objects = { rect, line, box, embedded, oval };

    const QString path = plat::Paths::tempFilePath(QStringLiteral("shapes-saved.pdf"));
    QString error;
    ASSERT_TRUE(doc.writeToFile(path, {}, &error)) << error.toStdString();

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
    EXPECT_FALSE(where.isNull());

    // The rectangle is drawn into the page content: red at its middle.
    plat::PDFRenderOptions options;
    options.box = plat::PDFDisplayBox::Media;
    options.annotations = false;
    options.transparent = false;
    const QImage img = reopened->pageAtIndex(0)->render(options).value();
    ASSERT_FALSE(img.isNull());
    const QColor c = img.pixelColor(100, img.height() - 100);
    EXPECT_GT(c.red(), 200);
    EXPECT_LT(c.green(), 60);
    const QColor outside = img.pixelColor(20, img.height() - 20);
    EXPECT_EQ(outside, QColor(Qt::white));
}
