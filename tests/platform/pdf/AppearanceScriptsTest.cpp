// Free text, text fields, choice fields and push-button captions in the
// world's scripts: every reader draws, extracts and finds the letters typed,
// in fonts the written file carries.
#include "PdfTestUtil.h"
#include "platform/base/Log.h"
#include "platform/pdf/PDFAnnotationNotes.h"
#include "platform/pdf/PDFAnnotationWidgets.h"
#include "platform/pdf/PDFDocument.h"
#include "platform/pdf/PDFPage.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace plat;

namespace appearance_scripts {

struct Script
{
    const char* name;
    const char* text;
    bool popplerExtracts = true; // poppler's pdftotext gives the text back in order
};

const Script kScripts[] = {
    { "Polish", "Zażółć gęślą jaźń" },
    { "Czech", "Příliš žluťoučký kůň" },
    { "Cyrillic", "Съешь ещё мягких булок" },
    { "Greek", "Καλημέρα μου κόσμε" },
    { "Hebrew", "שלום עולם" },
    { "Arabic", "مرحبا بالعالم" },
    // pdftotext orders a vowel sign drawn under its consonant after the
    // next letter (it sorts by position); MuPDF reads the order shown.
    { "Devanagari", "नमस्ते दुनिया", false },
    { "Thai", "สวัสดีชาวโลก" },
    { "Chinese", "你好世界" },
    { "Japanese", "こんにちは世界" },
    { "Korean", "안녕하세요 세계" },
    { "Arrows and maths", "→ ← ↑ ≤ ≥ ∑" },
};

// Where each place lies on the letter page (user space, y up).
const QRectF kFreeText(50, 680, 420, 40);
const QRectF kTextField(50, 620, 420, 30);
const QRectF kCombo(50, 560, 420, 30);
const QRectF kList(50, 470, 420, 60);
const QRectF kButton(50, 410, 420, 30);

// The five places showing text, made through the layer's own calls.
void addPlaces(PDFPage& page, const QString& text)
{
    auto freeText = std::make_shared<PDFAnnotationFreeText>(kFreeText);
    page.addAnnotation(freeText);
    freeText->setContents(text);
    auto field = std::make_shared<PDFAnnotationTextWidget>(kTextField);
    page.addAnnotation(field);
    field->setMultiline(false);
    field->setStringValue(text);
    auto combo = std::make_shared<PDFAnnotationChoiceWidget>(kCombo);
    page.addAnnotation(combo);
    combo->setChoices({ QStringLiteral("Other"), text });
    combo->setStringValue(text);
    auto list = std::make_shared<PDFAnnotationChoiceWidget>(kList, true);
    page.addAnnotation(list);
    list->setChoices({ text, QStringLiteral("Other") });
    list->setSelectedValues({ text });
    auto button = std::make_shared<PDFAnnotationButtonWidget>(kButton, PDFWidgetPushButtonControl);
    page.addAnnotation(button);
    button->setCaption(text);
}

// Dark pixels of an image inside a rectangle of page points (y up).
int inkIn(const QImage& image, const QRectF& points, double scale, double pageHeight)
{
    const QRect r(int(points.left() * scale), int((pageHeight - points.bottom()) * scale),
        int(points.width() * scale), int(points.height() * scale));
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (image.valid(x, y) && qGray(image.pixel(x, y)) < 110)
                ++n;
    return n;
}

// Text as extraction gives it, without spaces and line breaks (readers
// split lines and runs of right-to-left text their own ways).
QString squeezed(QString s)
{
    return s.remove(QRegularExpression(QStringLiteral("\\s")));
}

} // namespace appearance_scripts

using namespace appearance_scripts;

// Each script in each place: the written file passes qpdf's check; MuPDF's
// and poppler's text extraction give the text back for all five places;
// every font the appearances use is embedded (a standard font only for text
// its WinAnsi encoding holds); and the program, MuPDF and poppler draw ink
// where the text is, about as much as one another.
TEST(AppearanceScripts, EveryScriptInEveryPlaceReachesEveryReader)
{
    QTemporaryDir dir;
    for (const Script& script : kScripts) {
        SCOPED_TRACE(script.name);
        const QString text = QString::fromUtf8(script.text);
        auto doc = PDFDocument::fromData(pdftest::makePdf({ QString() }));
        ASSERT_TRUE(doc);
        auto page = doc->pageAtIndex(0);
        {
            // No character is left to the missing-glyph box.
            LogCapture log;
            addPlaces(*page, text);
            EXPECT_FALSE(log.contains(QStringLiteral("No font of this machine"))) << "boxes drawn";
        }
        const QString path = dir.filePath(QStringLiteral("%1.pdf").arg(QString::fromLatin1(script.name)));
        QString error;
        ASSERT_TRUE(doc->writeToFile(path, {}, &error)) << error.toStdString();

        int code = -1;
        const QString check
            = pdftest::runTool(QStringLiteral("qpdf"), { QStringLiteral("--check"), path }, &code);
        EXPECT_EQ(code, 0) << check.toStdString();

        const QString wanted = squeezed(text);
        const QString mu = squeezed(pdftest::runTool(QStringLiteral("mutool"),
            { QStringLiteral("draw"), QStringLiteral("-F"), QStringLiteral("txt"), QStringLiteral("-o"),
                QStringLiteral("-"), path, QStringLiteral("1") }));
        EXPECT_EQ(mu.count(wanted), 5) << "mutool: " << mu.toStdString();
        const QString poppler = squeezed(pdftest::runTool(QStringLiteral("pdftotext"),
            { QStringLiteral("-enc"), QStringLiteral("UTF-8"), path, QStringLiteral("-") }));
        if (script.popplerExtracts) {
            EXPECT_EQ(poppler.count(wanted), 5) << "pdftotext: " << poppler.toStdString();
        }

        const QStringList fonts = pdftest::runTool(QStringLiteral("pdffonts"), { path })
                                      .split(QLatin1Char('\n'), Qt::SkipEmptyParts)
                                      .mid(2);
        EXPECT_FALSE(fonts.isEmpty());
        for (const QString& line : fonts) {
            const QStringList f = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
            ASSERT_GE(f.size(), 6) << line.toStdString();
            // name, type (words), encoding, emb, sub, uni, object number and generation
            const qsizetype n = f.size();
            const bool standard = f[0] == QLatin1String("Helvetica") && f[n - 6] == QLatin1String("WinAnsi");
            EXPECT_TRUE(standard || (f[n - 5] == QLatin1String("yes") && f[n - 3] == QLatin1String("yes")))
                << line.toStdString();
        }

        const double height = page->boundsForBox(PDFDisplayBox::Media).height();
        const auto drawn = pdftest::drawnByEveryReader(path, dir, 100);
        const QImage& own = drawn.front().second;
        for (const QRectF& place : { kFreeText, kTextField, kCombo, kList, kButton }) {
            const int mine = inkIn(own, place.adjusted(2, 2, -2, -2), 100 / 72.0, height);
            EXPECT_GT(mine, 40) << "the program draws no text at " << place.y();
            for (const auto& [who, image] : drawn) {
                ASSERT_FALSE(image.isNull()) << who;
                const int theirs = inkIn(image, place.adjusted(2, 2, -2, -2), 100 / 72.0, height);
                EXPECT_GT(theirs, mine / 2) << who << " at " << place.y();
                EXPECT_LT(theirs, mine * 2) << who << " at " << place.y();
            }
        }
    }
}
