// Free text, text fields, choice fields and push-button captions in the
// world's scripts: every reader draws, extracts and finds the letters typed,
// in fonts the written file carries.
#include "PdfTestUtil.h"
#include "platform/base/Log.h"
#include "platform/pdf/PDFAnnotationNotes.h"
#include "platform/pdf/PDFAnnotationWidgets.h"
#include "platform/pdf/PDFDocument.h"
#include "platform/pdf/PDFPage.h"
#include "tests/support/AppearanceReaders.h"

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
    { "Emoji", "thumbs up 👍 and 👌" },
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

        const auto check = plat::testing::qpdfCheck(path);
        EXPECT_TRUE(check.ran && check.passed()) << check.report.toStdString();

        const QString wanted = varnel::test::withoutWhiteSpace(text);
        const QString mu = varnel::test::mutoolPageText(path);
        EXPECT_EQ(mu.count(wanted), 5) << "mutool: " << mu.toStdString();
        if (script.popplerExtracts) {
            const QString poppler = varnel::test::popplerPageText(path);
            EXPECT_EQ(poppler.count(wanted), 5) << "pdftotext: " << poppler.toStdString();
        }
        const QStringList unshown = varnel::test::fontsReadersCannotShow(path);
        EXPECT_TRUE(unshown.isEmpty()) << unshown.join(QLatin1Char('\n')).toStdString();

        const double height = page->boundsForBox(PDFDisplayBox::Media).height();
        const auto drawn = varnel::test::drawnByTheReaders(path, dir, 100);
        for (const QRectF& place : { kFreeText, kTextField, kCombo, kList, kButton }) {
            const QRectF inside = place.adjusted(2, 2, -2, -2);
            const int mine = varnel::test::inkInPlace(drawn.front().second, inside, 100, height);
            EXPECT_GT(mine, 40) << "the program draws no text at " << place.y();
            for (const auto& [who, image] : drawn) {
                ASSERT_FALSE(image.isNull()) << who;
                const int theirs = varnel::test::inkInPlace(image, inside, 100, height);
                EXPECT_GT(theirs, mine / 2) << who << " at " << place.y();
                EXPECT_LT(theirs, mine * 2) << who << " at " << place.y();
            }
        }
    }
}

// Three fields filled one after another, each needing glyphs of the
// fallback fonts the ones before did not: the file carries one subset of
// each font, and every field still reads back.
TEST(AppearanceScripts, FieldsFilledInTurnShareOneSubsetOfEachFont)
{
    QTemporaryDir dir;
    auto doc = PDFDocument::fromData(pdftest::makePdf({ QString() }));
    ASSERT_TRUE(doc);
    auto page = doc->pageAtIndex(0);
    const QStringList values = { QStringLiteral("Καλημέρα שלום 你好"), QStringLiteral("κόσμε עולם 世界"),
        QStringLiteral("Ωμέγα ירושלים 北京") };
    for (int i = 0; i < 3; ++i) {
        auto field = std::make_shared<PDFAnnotationTextWidget>(QRectF(50, 680 - 60 * i, 420, 30));
        page->addAnnotation(field);
        field->setMultiline(false);
        field->setStringValue(values[i]);
    }
    const QString path = dir.filePath(QStringLiteral("fields.pdf"));
    QString error;
    ASSERT_TRUE(doc->writeToFile(path, {}, &error)) << error.toStdString();
    const auto check = plat::testing::qpdfCheck(path);
    EXPECT_TRUE(check.ran && check.passed()) << check.report.toStdString();
    const QStringList repeated = varnel::test::fontsWrittenMoreThanOnce(path);
    EXPECT_TRUE(repeated.isEmpty()) << repeated.join(QLatin1Char(' ')).toStdString();
    const QString mu = varnel::test::mutoolPageText(path);
    for (const QString& value : values)
        EXPECT_TRUE(mu.contains(varnel::test::withoutWhiteSpace(value))) << mu.toStdString();
}
