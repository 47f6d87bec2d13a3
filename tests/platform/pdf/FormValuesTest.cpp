// Writing form values: the stored value and the shown state agree, every
// reader shows the new values, and the file's own on-state appearances stay.
#include "PdfTestUtil.h"
#include "platform/pdf/PDFAnnotationWidgets.h"
#include "platform/pdf/PDFDocument.h"
#include "platform/pdf/PDFPage.h"
#include "platform/testing/FormFixture.h"

#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace plat;

namespace {

QString run(const QString& tool, const QStringList& args)
{
    QProcess p;
    p.start(tool, args);
    if (!p.waitForFinished(60000))
        return QStringLiteral("timed out");
    return QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
}

template <class T> std::shared_ptr<T> field(const PDFDocument& doc, const QString& name)
{
    for (int i = 0; i < doc.pageCount(); ++i)
        for (const auto& a : doc.pageAtIndex(i)->annotations())
            if (auto w = std::dynamic_pointer_cast<T>(a); w && w->fieldName() == name)
                return w;
    return nullptr;
}

std::shared_ptr<PDFAnnotationButtonWidget> radio(const PDFDocument& doc, const QString& onState)
{
    for (const auto& a : doc.pageAtIndex(0)->annotations())
        if (auto b = std::dynamic_pointer_cast<PDFAnnotationButtonWidget>(a);
            b && b->fieldName() == QLatin1String("colour") && b->onStateValue() == onState)
            return b;
    return nullptr;
}

// Dark pixels of an image inside a rectangle of page points (y up, 400 pt page).
int darkPixels(const QImage& image, const QRectF& pagePoints, double scale)
{
    const QRect r(int(pagePoints.left() * scale), int((400 - pagePoints.bottom()) * scale),
        int(pagePoints.width() * scale), int(pagePoints.height() * scale));
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (image.valid(x, y) && qGray(image.pixel(x, y)) < 100 && qAlpha(image.pixel(x, y)) > 128)
                ++n;
    return n;
}

} // namespace

TEST(FormValues, TheFieldKindsAreReadAsTheFileStoresThem)
{
    auto doc = PDFDocument::fromData(plat::testing::formPdf());
    ASSERT_TRUE(doc);
    auto name = field<PDFAnnotationTextWidget>(*doc, QStringLiteral("name"));
    auto pin = field<PDFAnnotationTextWidget>(*doc, QStringLiteral("pin"));
    auto locked = field<PDFAnnotationTextWidget>(*doc, QStringLiteral("locked"));
    auto size = field<PDFAnnotationChoiceWidget>(*doc, QStringLiteral("size"));
    auto fruit = field<PDFAnnotationChoiceWidget>(*doc, QStringLiteral("fruit"));
    ASSERT_TRUE(name && pin && locked && size && fruit);
    EXPECT_FALSE(name->isReadOnly());
    EXPECT_TRUE(locked->isReadOnly());
    EXPECT_TRUE(pin->isPassword());
    EXPECT_FALSE(name->isPassword());
    EXPECT_EQ(pin->maximumLength(), 4);
    EXPECT_TRUE(size->isEditable());
    EXPECT_FALSE(size->allowsMultipleSelection());
    EXPECT_EQ(size->choices(), (QStringList { "Small", "Medium", "Large" }));
    EXPECT_EQ(size->exportValues(), (QStringList { "s", "m", "l" }));
    EXPECT_EQ(size->selectedValues(), QStringList { "m" });
    EXPECT_TRUE(fruit->allowsMultipleSelection());
    EXPECT_FALSE(fruit->isEditable());
    EXPECT_EQ(fruit->exportValues(), fruit->choices());
    EXPECT_EQ(fruit->selectedValues(), QStringList { "Banana" });
    // The radio group's widgets know each other; a lone field has none.
    auto red = radio(*doc, QStringLiteral("red"));
    auto blue = radio(*doc, QStringLiteral("blue"));
    ASSERT_TRUE(red && blue);
    ASSERT_EQ(red->otherWidgetsOfField().size(), 1u);
    EXPECT_EQ(red->otherWidgetsOfField().front(), blue);
    EXPECT_TRUE(name->otherWidgetsOfField().empty());
    EXPECT_EQ(doc->pageAtIndex(0)->annotationTabOrder(), 0);
}

// Every kind gets a new value; the saved file passes qpdf, shows the texts to
// pdftotext, keeps /V and /AS in step and the file's on-state names and
// appearances, and reads back with the same values.
TEST(FormValues, NewValuesAreSavedAndShownByEveryReader)
{
    QTemporaryDir dir;
    auto doc = PDFDocument::fromData(plat::testing::formPdf());
    ASSERT_TRUE(doc);
    field<PDFAnnotationTextWidget>(*doc, QStringLiteral("name"))
        ->setStringValue(QStringLiteral("Alice Smith"));
    field<PDFAnnotationTextWidget>(*doc, QStringLiteral("notes"))
        ->setStringValue(QStringLiteral("first\nsecond"));
    field<PDFAnnotationTextWidget>(*doc, QStringLiteral("city"))->setStringValue(QStringLiteral("Gotham"));
    field<PDFAnnotationChoiceWidget>(*doc, QStringLiteral("size"))
        ->setSelectedValues({ QStringLiteral("l") });
    field<PDFAnnotationChoiceWidget>(*doc, QStringLiteral("fruit"))
        ->setSelectedValues({ QStringLiteral("Apple"), QStringLiteral("Cherry") });
    field<PDFAnnotationButtonWidget>(*doc, QStringLiteral("agree"))->setState(1);
    radio(*doc, QStringLiteral("blue"))->setState(1);

    const QString path = dir.filePath(QStringLiteral("filled.pdf"));
    ASSERT_TRUE(doc->writeToFile(path));
    const auto check = plat::testing::qpdfCheck(path);
    if (check.ran) {
        EXPECT_TRUE(check.passed()) << check.report.toStdString();
    }
    const auto text = plat::testing::pdftotextText(path);
    if (text) {
        EXPECT_TRUE(text->contains(QStringLiteral("Alice Smith"))) << text->toStdString();
        EXPECT_TRUE(text->contains(QStringLiteral("second"))) << text->toStdString();
        EXPECT_TRUE(text->contains(QStringLiteral("Gotham"))) << text->toStdString();
        EXPECT_TRUE(text->contains(QStringLiteral("Cherry"))) << text->toStdString();
        EXPECT_FALSE(text->contains(QStringLiteral("Bob"))) << text->toStdString();
    }
    // The check box and the radio group as another reader sees them.
    const QString shown = run(QStringLiteral("mutool"),
        { QStringLiteral("show"), path, QStringLiteral("7"), QStringLiteral("8"), QStringLiteral("9"),
            QStringLiteral("10") });
    EXPECT_TRUE(shown.contains("/AS /Ja") && shown.contains("/V /Ja")) << shown.toStdString();
    EXPECT_TRUE(shown.contains("/V /blue") && shown.contains("/AS /blue")) << shown.toStdString();
    EXPECT_EQ(shown.count(QStringLiteral("/AS /Off")), 1) << shown.toStdString(); // red went off
    EXPECT_TRUE(shown.contains("/Ja ") && shown.contains("/red ")) << shown.toStdString();

    auto back = PDFDocument::fromFile(path);
    ASSERT_TRUE(back);
    EXPECT_EQ(field<PDFAnnotationTextWidget>(*back, QStringLiteral("name"))->stringValue(), "Alice Smith");
    EXPECT_EQ(field<PDFAnnotationTextWidget>(*back, QStringLiteral("notes"))->stringValue(), "first\nsecond");
    EXPECT_EQ(field<PDFAnnotationChoiceWidget>(*back, QStringLiteral("size"))->selectedValues(),
        QStringList { "l" });
    EXPECT_EQ(field<PDFAnnotationChoiceWidget>(*back, QStringLiteral("fruit"))->selectedValues(),
        (QStringList { "Apple", "Cherry" }));
    auto agree = field<PDFAnnotationButtonWidget>(*back, QStringLiteral("agree"));
    EXPECT_EQ(agree->state(), 1);
    EXPECT_EQ(agree->onStateValue(), QStringLiteral("Ja"));
    EXPECT_EQ(radio(*back, QStringLiteral("blue"))->state(), 1);
    EXPECT_EQ(radio(*back, QStringLiteral("red"))->state(), 0);

    // The check mark and the radio dot are drawn (from the file's own
    // appearances) where mutool draws them.
    auto page = back->pageAtIndex(0);
    PDFRenderOptions options;
    options.scale = 2;
    options.transparent = false;
    const auto image = page->render(options);
    ASSERT_TRUE(image.ok());
    const QString png = dir.filePath(QStringLiteral("page.png"));
    run(QStringLiteral("mutool"),
        { QStringLiteral("draw"), QStringLiteral("-r"), QStringLiteral("144"), QStringLiteral("-o"), png,
            path, QStringLiteral("1") });
    const QImage reference(png);
    ASSERT_FALSE(reference.isNull());
    for (const QRectF& box : { QRectF(100, 240, 15, 15), QRectF(140, 210, 15, 15) }) {
        const int ours = darkPixels(image.value(), box, 2), theirs = darkPixels(reference, box, 2);
        EXPECT_GT(theirs, 10);
        EXPECT_NEAR(ours, theirs, theirs / 5 + 3);
    }
    EXPECT_EQ(darkPixels(image.value(), QRectF(100, 210, 15, 15), 2), 0); // red is off
}

// Text drawn in the standard symbol fonts (a check mark in ZapfDingbats, a
// Greek letter in Symbol) looks as in other readers.
TEST(FormValues, SymbolFontsDrawTheirOwnGlyphs)
{
    QTemporaryDir dir;
    const QByteArray content = "BT /ZaDb 30 Tf 10 10 Td (4) Tj ET BT /Sy 30 Tf 60 10 Td (a) Tj ET";
    const QByteArray pdf = plat::testing::rawPdf(
        { "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 50] /Contents 4 0 R /Resources << /Font << "
            "/ZaDb 5 0 R "
            "/Sy 6 0 R >> >> >>",
            "<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content + "\nendstream",
            "<< /Type /Font /Subtype /Type1 /BaseFont /ZapfDingbats >>",
            "<< /Type /Font /Subtype /Type1 /BaseFont /Symbol >>" });
    const QString path = dir.filePath(QStringLiteral("symbols.pdf"));
    ASSERT_TRUE(plat::testing::writeFile(path, pdf));
    auto doc = PDFDocument::fromFile(path);
    ASSERT_TRUE(doc);
    PDFRenderOptions options;
    options.scale = 2;
    options.transparent = false;
    const auto image = doc->pageAtIndex(0)->render(options);
    ASSERT_TRUE(image.ok());
    const QString png = dir.filePath(QStringLiteral("ref.png"));
    run(QStringLiteral("mutool"),
        { QStringLiteral("draw"), QStringLiteral("-r"), QStringLiteral("144"), QStringLiteral("-o"), png,
            path });
    QImage reference(png);
    ASSERT_FALSE(reference.isNull());
    const QImage ours = image.value().convertToFormat(QImage::Format_RGB32);
    reference = reference.convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(ours.size(), reference.size());
    // The same glyphs: almost every pixel agrees.
    int differing = 0, inked = 0;
    for (int y = 0; y < ours.height(); ++y)
        for (int x = 0; x < ours.width(); ++x) {
            const bool a = qGray(ours.pixel(x, y)) < 128, b = qGray(reference.pixel(x, y)) < 128;
            inked += b;
            differing += a != b;
        }
    EXPECT_GT(inked, 100);
    EXPECT_LT(differing, inked / 10) << "differing " << differing << " of " << inked;
}

// A form that asks its readers to make the appearances (as word-processor
// exports do, their own being empty) shows its stored values when drawn, and
// the saved file shows them in other readers; an empty field stays empty and
// a form that does not ask keeps the appearances it has.
TEST(FormValues, StoredValuesShowWhenTheFormAsksForAppearances)
{
    QTemporaryDir dir;
    const QByteArray empty = "/Tx BMC\nEMC";
    auto form = [&](bool asks) {
        return plat::testing::rawPdf({ "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [4 0 R 5 0 R] "
                                       "/DA (/Helv 0 Tf 0 g) /DR << /Font << /Helv 7 0 R >> >>"
                + QByteArray(asks ? " /NeedAppearances true" : "") + " >> >>",
            "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 400] /Annots [4 0 R 5 0 R] >>",
            "<< /Type /Annot /Subtype /Widget /F 4 /P 3 0 R /FT /Tx /T (first) /Rect [100 300 300 330] "
            "/DA (/Helv 20 Tf 0 g) /V <FEFF0041006C006900630065> /AP << /N 6 0 R >> >>",
            "<< /Type /Annot /Subtype /Widget /F 4 /P 3 0 R /FT /Tx /T (last) /Rect [100 200 300 230] "
            "/DA (/Helv 20 Tf 0 g) /V <FEFF> /AP << /N 6 0 R >> >>",
            "<< /Type /XObject /Subtype /Form /BBox [0 0 200 30] /Length " + QByteArray::number(empty.size())
                + " >>\nstream\n" + empty + "\nendstream",
            "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>" });
    };
    for (const bool asks : { true, false }) {
        SCOPED_TRACE(asks);
        const QString path = dir.filePath(asks ? QStringLiteral("asks.pdf") : QStringLiteral("plain.pdf"));
        ASSERT_TRUE(plat::testing::writeFile(path, form(asks)));
        auto doc = PDFDocument::fromFile(path);
        ASSERT_TRUE(doc);
        // The page's fields are read (as a view does to find them), then drawn.
        EXPECT_EQ(field<PDFAnnotationTextWidget>(*doc, QStringLiteral("first"))->stringValue(),
            QStringLiteral("Alice"));
        PDFRenderOptions options;
        options.scale = 2;
        options.transparent = false;
        const auto image = doc->pageAtIndex(0)->render(options);
        ASSERT_TRUE(image.ok());
        const int first = darkPixels(image.value(), QRectF(101, 301, 198, 28), 2);
        EXPECT_EQ(first > 50, asks) << first;
        EXPECT_EQ(darkPixels(image.value(), QRectF(101, 201, 198, 28), 2), 0);
        if (!asks)
            continue;
        const QString saved = dir.filePath(QStringLiteral("saved.pdf"));
        ASSERT_TRUE(doc->writeToFile(saved));
        const QString text = run(QStringLiteral("mutool"),
            { QStringLiteral("draw"), QStringLiteral("-F"), QStringLiteral("txt"), QStringLiteral("-o"),
                QStringLiteral("-"), saved, QStringLiteral("1") });
        EXPECT_TRUE(text.contains(QStringLiteral("Alice"))) << text.toStdString();
    }
}

// A password field's value is kept in the file, but its appearance shows one
// mask character for each character, whichever way it is drawn (MuPDF for the
// standard fonts, the layer for the others) and wherever the field keeps its
// value (on the widget, or on a parent field with the widget as its kid).
TEST(FormValues, APasswordFieldShowsItsValueMasked)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray kidForm = plat::testing::rawPdf({
        "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [5 0 R] /DA (/Helv 0 Tf 0 g) "
        "/DR << /Font << /Helv 6 0 R >> >> >> >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 400] /Annots [4 0 R] >>",
        "<< /Type /Annot /Subtype /Widget /F 4 /P 3 0 R /Parent 5 0 R /Rect [100 120 260 138] "
        "/DA (/Helv 10 Tf 0 g) >>",
        "<< /FT /Tx /T (pin) /Ff 8192 /Kids [4 0 R] >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
    });
    struct Case
    {
        const char* name;
        QByteArray pdf;
        QString font; // empty: the file's own
    };
    const Case cases[] = {
        { "standard font", plat::testing::formPdf(), {} },
        { "font drawn by the layer", plat::testing::formPdf(), QStringLiteral("DejaVu Sans") },
        { "value on the parent field", kidForm, {} },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QStringLiteral("form.pdf"));
        ASSERT_TRUE(plat::testing::writeFile(path, c.pdf));
        auto doc = PDFDocument::fromFile(path);
        ASSERT_TRUE(doc);
        auto pin = field<PDFAnnotationTextWidget>(*doc, QStringLiteral("pin"));
        ASSERT_TRUE(pin && pin->isPassword());
        if (!c.font.isEmpty())
            pin->setFont(QFont(c.font, 10));
        pin->setStringValue(QStringLiteral("7319"));
        EXPECT_EQ(pin->stringValue(), QStringLiteral("7319"));

        const QString saved = dir.filePath(QStringLiteral("saved.pdf"));
        ASSERT_TRUE(doc->writeToFile(saved));
        auto reread = PDFDocument::fromFile(saved);
        ASSERT_TRUE(reread);
        EXPECT_EQ(field<PDFAnnotationTextWidget>(*reread, QStringLiteral("pin"))->stringValue(),
            QStringLiteral("7319"));
        const QString drawn = run(QStringLiteral("mutool"),
            { QStringLiteral("draw"), QStringLiteral("-F"), QStringLiteral("txt"), QStringLiteral("-o"),
                QStringLiteral("-"), saved, QStringLiteral("1") });
        const auto text = plat::testing::pdftotextText(saved);
        ASSERT_TRUE(text);
        for (const QString& shown : { drawn, *text }) {
            EXPECT_FALSE(shown.contains(QStringLiteral("7319"))) << shown.toStdString();
            EXPECT_TRUE(shown.contains(QStringLiteral("****"))) << shown.toStdString();
        }
    }
}

// A comb field puts one character in each cell and a turned field turns its
// text, also where the layer draws the appearance (a font other than the
// standard ones) rather than MuPDF.
TEST(FormValues, CombAndTurnedFieldsDrawnByTheLayer)
{
    auto doc = PDFDocument::fromData(plat::testing::turnedFormPdf());
    ASSERT_TRUE(doc);
    struct Case
    {
        const char* name;
        QRectF rect; // page points
        bool upright; // the text runs up or down
    };
    const Case cases[] = {
        { "code", QRectF(100, 340, 180, 24), false },
        { "up", QRectF(40, 100, 24, 200), true },
        { "flip", QRectF(100, 200, 200, 24), false },
        { "down", QRectF(330, 100, 24, 200), true },
    };
    for (const auto& c : cases) {
        auto f = field<PDFAnnotationTextWidget>(*doc, QString::fromLatin1(c.name));
        ASSERT_TRUE(f) << c.name;
        f->setFont(QFont(QStringLiteral("DejaVu Sans"), 12));
        f->setStringValue(QStringLiteral("WMWM"));
    }
    PDFRenderOptions options;
    options.scale = 2;
    options.transparent = false;
    const auto image = doc->pageAtIndex(0)->render(options);
    ASSERT_TRUE(image.ok());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The box of the ink inside the field (away from its border).
        const QRectF inside = c.rect.adjusted(2, 2, -2, -2);
        QRect ink;
        const QRect px(int(inside.left() * 2), int((400 - inside.bottom()) * 2), int(inside.width() * 2),
            int(inside.height() * 2));
        for (int y = px.top(); y <= px.bottom(); ++y)
            for (int x = px.left(); x <= px.right(); ++x)
                if (qGray(image.value().pixel(x, y)) < 100)
                    ink |= QRect(x, y, 1, 1);
        ASSERT_FALSE(ink.isEmpty());
        if (c.upright)
            EXPECT_GT(ink.height(), 2 * ink.width());
        else
            EXPECT_GT(ink.width(), 2 * ink.height());
        if (QLatin1String(c.name) == QLatin1String("code")) {
            // Each of the first four of the six cells holds ink in its middle.
            QString cells;
            for (int i = 0; i < 6; ++i)
                cells += darkPixels(image.value(),
                             QRectF(inside.left() + (i + 0.25) * inside.width() / 6, inside.top() + 4,
                                 inside.width() / 12, inside.height() - 8),
                             2)
                        > 3
                    ? QLatin1Char('#')
                    : QLatin1Char('.');
            EXPECT_EQ(cells, QStringLiteral("####.."));
        }
    }
}

// A page taken out takes its fields with it from the written file: the form
// no longer lists them, and the page, reached before through its widgets, is
// not written at all. The live document keeps them for the page's return.
TEST(FormValues, FieldsOfAPageTakenOutAreNotWritten)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const auto fieldsAndPages = [](const QString& path) {
        QStringList names;
        const QString form = run(QStringLiteral("qpdf"),
            { QStringLiteral("--json"), QStringLiteral("--json-key=acroform"), path });
        static const QRegularExpression fullName(QStringLiteral("\"fullname\": \"([^\"]*)\""));
        for (auto m = fullName.globalMatch(form); m.hasNext();)
            names << m.next().captured(1);
        names.removeDuplicates();
        const QString objects = run(
            QStringLiteral("qpdf"), { QStringLiteral("--json"), QStringLiteral("--json-key=qpdf"), path });
        return std::make_pair(names, int(objects.count(QLatin1String("\"/Type\": \"/Page\""))));
    };

    auto doc = PDFDocument::fromData(plat::testing::formPdf());
    ASSERT_TRUE(doc);
    const auto first = doc->removePageAtIndex(0);
    const QString out = dir.filePath(QStringLiteral("second-page.pdf"));
    ASSERT_TRUE(doc->writeToFile(out));
    EXPECT_TRUE(run(QStringLiteral("qpdf"), { QStringLiteral("--check"), out })
                    .contains(QLatin1String("No syntax or stream encoding errors")));
    const auto [names, pages] = fieldsAndPages(out);
    EXPECT_EQ(names, QStringList { QStringLiteral("city") });
    EXPECT_EQ(pages, 1) << "the page taken out is not in the file";

    // Put back, the page writes with its fields again.
    ASSERT_TRUE(doc->insertPage(first, 0));
    const QString back = dir.filePath(QStringLiteral("both-pages.pdf"));
    ASSERT_TRUE(doc->writeToFile(back));
    const auto [namesBack, pagesBack] = fieldsAndPages(back);
    EXPECT_EQ(namesBack.size(), 10) << namesBack.join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(namesBack.contains(QStringLiteral("name")));
    EXPECT_EQ(pagesBack, 2);
}
