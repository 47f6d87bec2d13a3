// What reading and writing a file must not do to its text: rewrite the
// appearances it has, cut entries at a NUL character; and text sized to fit
// its box, check marks sized to theirs.
#include "PdfTestUtil.h"
#include "platform/pdf/PDFAnnotationNotes.h"
#include "platform/pdf/PDFAnnotationWidgets.h"
#include "platform/pdf/PDFDocument.h"
#include "platform/pdf/PDFPage.h"
#include "tests/support/AppearanceReaders.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace plat;

namespace appearance_faults {

// The box around the dark pixels of an image in page points (y up).
QRectF inkExtent(const QImage& image, int dpi, double pageHeight)
{
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 110)
                box |= QRect(x, y, 1, 1);
    const double k = 72.0 / dpi;
    return box.isEmpty()
        ? QRectF()
        : QRectF(box.left() * k, pageHeight - (box.bottom() + 1) * k, box.width() * k, box.height() * k);
}

// A form whose pop-up choice (its value "two" drawn in its appearance)
// asks readers to make appearances; a text field beside it has only an
// empty one.
QByteArray formWithItsOwnAppearances()
{
    const QByteArray shown = "/Tx BMC BT /Helv 12 Tf 2 6 Td (two) Tj ET EMC";
    const QByteArray empty = "/Tx BMC EMC";
    return plat::testing::rawPdf({ "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [4 0 R 5 0 R] "
                                   "/NeedAppearances true /DA (/Helv 12 Tf 0 g) /DR << /Font << /Helv 8 0 R "
                                   ">> >> >> >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 400] /Annots [4 0 R 5 0 R] >>",
        "<< /Type /Annot /Subtype /Widget /F 4 /P 3 0 R /FT /Ch /Ff 131072 /T (choice) /Opt [(one) (two)] "
        "/V (two) /Rect [100 300 300 324] /DA (/Helv 12 Tf 0 g) /AP << /N 6 0 R >> >>",
        "<< /Type /Annot /Subtype /Widget /F 4 /P 3 0 R /FT /Tx /T (text) /V (Filled) "
        "/Rect [100 200 300 224] /DA (/Helv 12 Tf 0 g) /AP << /N 7 0 R >> >>",
        "<< /Type /XObject /Subtype /Form /BBox [0 0 200 24] /Resources << /Font << /Helv 8 0 R >> >> "
        "/Length "
            + QByteArray::number(shown.size()) + " >>\nstream\n" + shown + "\nendstream",
        "<< /Type /XObject /Subtype /Form /BBox [0 0 200 24] /Length " + QByteArray::number(empty.size())
            + " >>\nstream\n" + empty + "\nendstream",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>" });
}

} // namespace appearance_faults

using namespace appearance_faults;

// Reading a file changes no appearance it has: the choice keeps the drawing
// the file made of its value (it stays when written), while the field whose
// appearance shows nothing gets one that shows its value.
TEST(AppearanceFaults, OpeningAFileKeepsTheAppearancesItHas)
{
    QTemporaryDir dir;
    auto doc = PDFDocument::fromData(formWithItsOwnAppearances());
    ASSERT_TRUE(doc);
    ASSERT_EQ(doc->pageAtIndex(0)->annotations().size(), 2u);
    const QString path = dir.filePath(QStringLiteral("read.pdf"));
    ASSERT_TRUE(doc->writeToFile(path));
    const QString choice = varnel::test::readerOutput(QStringLiteral("mutool"),
        { QStringLiteral("show"), QStringLiteral("-b"), path,
            QStringLiteral("trailer/Root/AcroForm/Fields/1/AP/N") });
    EXPECT_TRUE(choice.contains(QStringLiteral("2 6 Td (two) Tj"))) << choice.toStdString();
    EXPECT_EQ(varnel::test::mutoolPageText(path), QStringLiteral("twoFilled"));
}

// Text sized to fit (0 Tf) stays inside its field in every reader, a
// line of Chinese in a field 8 points high as much as a long Latin one;
// text of a fixed size too large for its field stays in it too, cut at its
// edges; and a
// check box's tick sized to fit fills its box.
TEST(AppearanceFaults, TextAndTicksFitTheirBoxes)
{
    QTemporaryDir dir;
    struct Case
    {
        const char* da;
        QRectF box;
        const char* text;
    };
    const Case cases[] = {
        { "/Helv 0 Tf 0 g", QRectF(50, 330, 160, 8), "你好世界，你好" },
        { "/Helv 12 Tf 0 g", QRectF(50, 300, 160, 8), "你好世界，你好" },
        { "/Helv 0 Tf 0 g", QRectF(50, 250, 120, 20), "A rather long value for a small field" },
        { "/Helv 24 Tf 0 g", QRectF(50, 200, 200, 10), "Привет, мир" },
    };
    const QRectF tickBox(100, 60, 60, 60);
    QList<QByteArray> objects {
        "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [4 0 R 5 0 R 6 0 R 7 0 R 8 0 R] "
        "/DR << /Font << /Helv 9 0 R >> >> >> >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 400] /Annots [4 0 R 5 0 R 6 0 R 7 0 R 8 0 R] >>"
    };
    auto rect = [](const QRectF& r) {
        return "[" + QByteArray::number(r.left()) + ' ' + QByteArray::number(r.top()) + ' '
            + QByteArray::number(r.right()) + ' ' + QByteArray::number(r.bottom()) + ']';
    };
    for (int i = 0; i < 4; ++i)
        objects << "<< /Type /Annot /Subtype /Widget /F 4 /P 3 0 R /FT /Tx /T (f" + QByteArray::number(i)
                + ") /Rect " + rect(cases[i].box) + " /DA (" + cases[i].da + ") >>";
    objects << "<< /Type /Annot /Subtype /Widget /F 4 /P 3 0 R /FT /Btn /T (tick) /V /Off /AS /Off /Rect "
            + rect(tickBox) + " /DA (/ZaDb 0 Tf 0 g) >>";
    objects << "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>";
    auto doc = PDFDocument::fromData(plat::testing::rawPdf(objects));
    ASSERT_TRUE(doc);
    const auto annotations = doc->pageAtIndex(0)->annotations();
    ASSERT_EQ(annotations.size(), 5u);
    for (int i = 0; i < 4; ++i) {
        auto field = std::dynamic_pointer_cast<PDFAnnotationTextWidget>(annotations[size_t(i)]);
        ASSERT_TRUE(field);
        field->setStringValue(QString::fromUtf8(cases[i].text));
    }
    auto tick = std::dynamic_pointer_cast<PDFAnnotationButtonWidget>(annotations[4]);
    ASSERT_TRUE(tick);
    tick->setState(1);
    const QString path = dir.filePath(QStringLiteral("fit.pdf"));
    ASSERT_TRUE(doc->writeToFile(path));

    const int dpi = 144;
    const double scale = dpi / 72.0;
    for (const auto& [who, page] : varnel::test::drawnByTheReaders(path, dir, dpi)) {
        ASSERT_FALSE(page.isNull()) << who;
        for (const Case& c : cases) {
            // The field with a margin around it, where any ink of its text would be.
            const QRectF around = c.box.adjusted(-10, -10, 10, 10);
            const QImage part = page.copy(QRectF(around.left() * scale, (400 - around.bottom()) * scale,
                around.width() * scale, around.height() * scale)
                                              .toRect());
            QRectF ink = inkExtent(part, dpi, around.height());
            ink.translate(around.left(), around.top());
            ASSERT_FALSE(ink.isEmpty()) << who << " draws nothing of " << c.text;
            EXPECT_TRUE(c.box.adjusted(-0.6, -0.6, 0.6, 0.6).contains(ink))
                << who << " draws " << c.text << " outside its field: " << ink.x() << "," << ink.y() << " "
                << ink.width() << "x" << ink.height();
            EXPECT_GT(ink.height(), c.box.height() / 3) << who << ": " << c.text;
        }
        const QImage box
            = page.copy(QRectF((tickBox.left() + 2) * scale, (400 - tickBox.bottom() + 2) * scale,
                (tickBox.width() - 4) * scale, (tickBox.height() - 4) * scale)
                            .toRect());
        EXPECT_GT(inkExtent(box, dpi, tickBox.height() - 4).height(), 20)
            << who << ": the tick keeps a fixed size in a box of 60 points";
    }
}

// A NUL character in a Document Info entry or an annotation's contents
// comes back with what follows it.
TEST(AppearanceFaults, ANulCharacterCutsNothingOff)
{
    QTemporaryDir dir;
    const QString withNul = QStringLiteral("before") + QChar(0) + QStringLiteral("after ü");
    auto doc = PDFDocument::fromData(pdftest::makePdf({ QStringLiteral("one") }));
    ASSERT_TRUE(doc);
    doc->setDocumentAttributes({ { PDFDocumentAttribute::Title, withNul } });
    auto note = std::make_shared<PDFAnnotation>(QRectF(100, 100, 50, 50), QStringLiteral("Square"));
    doc->pageAtIndex(0)->addAnnotation(note);
    note->setContents(withNul);
    EXPECT_EQ(note->contents(), withNul);
    const QString path = dir.filePath(QStringLiteral("nul.pdf"));
    ASSERT_TRUE(doc->writeToFile(path));
    auto back = PDFDocument::fromFile(path);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->documentAttributes().value(PDFDocumentAttribute::Title).toString(), withNul);
    EXPECT_EQ(back->pageAtIndex(0)->annotations().front()->contents(), withNul);
}

// Hundreds of kilobytes of text in a multi-line field and in free text are
// drawn as far as their boxes show them, not line by line over the whole.
TEST(AppearanceFaults, LongTextDrawsWhatTheBoxShows)
{
    auto doc = PDFDocument::fromData(pdftest::makePdf({ QString() }));
    ASSERT_TRUE(doc);
    auto page = doc->pageAtIndex(0);
    auto field = std::make_shared<PDFAnnotationTextWidget>(QRectF(50, 500, 300, 200));
    page->addAnnotation(field);
    auto freeText = std::make_shared<PDFAnnotationFreeText>(QRectF(50, 100, 300, 200));
    page->addAnnotation(freeText);
    QString text;
    for (int i = 0; text.size() < 300000; ++i)
        text += QStringLiteral("word%1 שלום ").arg(i);
    QElapsedTimer timer;
    timer.start();
    field->setStringValue(text);
    freeText->setContents(text);
    EXPECT_LT(timer.elapsed(), 60000);
    EXPECT_EQ(field->stringValue(), text);
    PDFRenderOptions options;
    options.transparent = false;
    const auto image = page->render(options);
    ASSERT_TRUE(image.ok());
    EXPECT_GT(varnel::test::inkInPlace(image.value(), QRectF(52, 502, 296, 196), 72, 792), 500);
}
