// The template editor's form as data: every field reaches its own setting
// and no other, typed grid values the template cannot hold are refused with
// a message, and the check boxes and registration positions map their flags.
#include "imposition/editors/TemplateForm.h"

#include "imposition/ImpositionTemplate.h"

#include <gtest/gtest.h>

#include <QSet>

using namespace TemplateForm;

// Drives the form through apply(), which takes a template, a field name and a typed QVariant and
// answers with an ImpositionStatus. The tables give each row a new template, so a row cannot lean
// on what an earlier one set. Accepted values are read back through the template's own getters,
// and refused ones must leave the template as it was before the call. The check boxes and pop-ups
// are walked as lists instead, all on one template, so a setting that disturbs a later one shows
// up. The margin tests also use marginsProblem(), whose text is empty while the margins fit the
// sheet.
TEST(TemplateForm, TypedValuesReachTheirSettingAndKeepTheRest)
{
    struct Case
    {
        const char* field;
        QVariant typed;
        std::function<bool(const VRL_ImpositionTemplate&)> check;
    };
    // Whole sizes and rectangles are compared, so a value landing in the wrong part fails: width
    // 600 must leave the height at 842. The margin rectangles hold left, bottom, right and top in
    // that order, so a top margin of 9 reads QRectF(0, 0, 0, 9).
    const Case cases[] = {
        { "sheetWidthTextField", 600, [](const auto& t) { return t.sheetSize() == QSizeF(600, 842); } },
        { "sheetHeightTextField", 700, [](const auto& t) { return t.sheetSize() == QSizeF(595, 700); } },
        { "bottomMarginFrontTextField", 12,
            [](const auto& t) { return t.sheetMarginsOddPages() == QRectF(0, 12, 0, 0); } },
        { "topMarginBackTextField", 9,
            [](const auto& t) { return t.sheetMarginsEvenPages() == QRectF(0, 0, 0, 9); } },
        { "sheetsPerSignatureTextField", 3, [](const auto& t) { return t.sheetsPerSignature() == 3; } },
        { "registrationMarkInnerCircleTextField", 7.5,
            [](const auto& t) { return t.registrationMarkInnerCircleDiameter() == 7.5; } },
        { "fitPageToSlotVerticalPercentageTextField", 50,
            [](const auto& t) { return t.contentScaling() == QPointF(1, 0.5); } },
        { "displayBoxesTrimBoxRightTextField", 4,
            [](const auto& t) { return t.trimBoxBounds() == QRectF(0, 0, 4, 0); } },
        { "rowsTextField", 3, [](const auto& t) { return t.rows() == 3 && t.columns() == 1; } },
        { "columnsTextField", 0, [](const auto& t) { return t.columns() == 0; } },
        { "nameTextField", QStringLiteral("Cards"),
            [](const auto& t) { return t.name() == QStringLiteral("Cards"); } },
    };
    for (const Case& c : cases) {
        VRL_ImpositionTemplate t;
        const ImpositionStatus s = apply(t, QString::fromLatin1(c.field), c.typed);
        EXPECT_TRUE(s.ok()) << c.field << ": " << s.error.toStdString();
        EXPECT_TRUE(c.check(t)) << c.field;
        // The field reads back in the unit that was typed: 50 percent is a factor of 0.5 in the
        // template, yet value() must give 50 again.
        EXPECT_EQ(textField(QString::fromLatin1(c.field))->value(t).toDouble(), c.typed.toDouble())
            << c.field;
    }
    // Every field has its own name; an unknown field changes nothing.
    QSet<QString> names;
    for (const Field& f : textFields())
        EXPECT_TRUE(!names.contains(f.name) && (names.insert(f.name), true)) << f.name.toStdString();
    // A field added to the form or taken from it changes this count.
    EXPECT_EQ(names.size(), 64);
    VRL_ImpositionTemplate t;
    EXPECT_TRUE(apply(t, QStringLiteral("noSuchField"), 5).ok());
}

TEST(TemplateForm, GridValuesBeyondTheTemplateAreRefusedWithAMessage)
{
    struct Case
    {
        const char* field;
        QVariant typed;
    };
    // 65537 is 65536 + 1, so 16 bits would keep 1, and 70000 would become 4464. Both must be
    // refused rather than cut down.
    const Case cases[] = {
        { "rowsTextField", 101 },
        { "columnsTextField", 65537 },
        { "columnsTextField", -1 },
        { "rowGroupsTextField", 65537 },
        { "sheetsPerSignatureTextField", 70000 },
        { "sheetsPerSignatureTextField", QStringLiteral("many") },
    };
    for (const Case& c : cases) {
        VRL_ImpositionTemplate t;
        t.setSheetsPerSignature(2);
        t.setRowGroupingBy(1);
        const ImpositionStatus s = apply(t, QString::fromLatin1(c.field), c.typed);
        EXPECT_FALSE(s.ok()) << c.field << " " << c.typed.toString().toStdString();
        // 65537 cut to 16 bits is 1, the same as the value already there, so for that input the
        // refused status above is the telling check.
        EXPECT_EQ(t.rows(), 1);
        EXPECT_EQ(t.columns(), 1);
        EXPECT_EQ(t.sheetsPerSignature(), 2) << "never the low 16 bits";
        EXPECT_EQ(t.rowGroupingBy(), 1);
    }
}

TEST(TemplateForm, CheckBoxesAndRegistrationPositions)
{
    VRL_ImpositionTemplate t;
    for (const CheckBox& box : checkBoxes()) {
        // The template is shared by the whole loop, so this also shows that no box ticked earlier
        // has switched this one on.
        EXPECT_FALSE(box.value(t)) << box.name.toStdString();
        box.apply(t, true);
        EXPECT_TRUE(box.value(t)) << box.name.toStdString();
    }
    EXPECT_TRUE(t.drawsTrimMarks());
    EXPECT_TRUE(t.splitHalves());
    // An assertion rather than an expectation, because at(10) below needs the list to be long
    // enough.
    ASSERT_EQ(registrationPositionCheckBoxes().size(), 12);
    EXPECT_EQ(registrationPositionCheckBoxes().at(0), QStringLiteral("topLeftRegistrationMarkCheckBox"));
    EXPECT_EQ(registrationPositionCheckBoxes().at(10), QStringLiteral("leftCenterRegistrationMarkCheckBox"));
}

TEST(TemplateForm, PopUpsSelectTheSettingsValueByIndex)
{
    VRL_ImpositionTemplate t;
    for (const Choice& choice : choices()) {
        EXPECT_LT(choice.value(t), choice.items.size())
            << choice.name.toStdString() << ": the default has an item";
        const int last = int(choice.items.size()) - 1;
        // The last index is the edge of the list: a setting that held fewer values than the pop-up
        // offers would not read back the same.
        choice.apply(t, last);
        EXPECT_EQ(choice.value(t), last) << choice.name.toStdString();
    }
    EXPECT_EQ(t.slotSizeMode(), 4);
    EXPECT_EQ(t.alignmentWithinSlot(), 9);
    EXPECT_EQ(t.cutStackType(), 2);
    EXPECT_EQ(t.artBoxType(), 2);
}

TEST(TemplateForm, LengthsOutsideTheirLimitsAndMarginsWithoutRoomAreRefused)
{
    struct Case
    {
        const char* what;
        const char* field;
        QVariant typed;
        bool ok;
    };
    // On a 595 x 842 sheet whose front margins are 100 left and 100 top.
    const Case cases[] = {
        { "room left", "rightMarginFrontTextField", 400, true },
        { "left and right as wide as the sheet", "rightMarginFrontTextField", 495, false },
        { "top and bottom higher than the sheet", "bottomMarginFrontTextField", 800, false },
        { "a negative margin", "leftMarginBackTextField", -1, false },
        { "a sheet narrower than the margins", "sheetWidthTextField", 90, false },
        { "a sheet sized by the layout", "sheetWidthTextField", 0, true },
        { "a slug line left of its slot", "slugLineHorizontalOffsetTextField", -30, true },
        { "a negative length", "horizontalTrimMarksLengthTextField", -3, false },
        { "an absurd length", "tintBarSquareSizeTextField", 1e12, false },
        { "not a number", "sheetThicknessTextField", QStringLiteral("thick"), false },
        { "a negative percentage", "fitPageToSlotHorizontalPercentageTextField", -50, false },
    };
    for (const Case& c : cases) {
        VRL_ImpositionTemplate t;
        t.setSheetMarginsOddPages(QRectF(100, 0, 0, 100));
        // Copied after the margins are set, so a refused row is compared with its own start and
        // not with a default template.
        const VRL_ImpositionTemplate before(t);
        const ImpositionStatus s = apply(t, QString::fromLatin1(c.field), c.typed);
        EXPECT_EQ(s.ok(), c.ok) << c.what << ": " << s.error.toStdString();
        if (!c.ok) {
            EXPECT_FALSE(s.error.isEmpty()) << c.what;
            EXPECT_EQ(t.dictionaryForSerialization(), before.dictionaryForSerialization()) << c.what;
            EXPECT_EQ(t.slugLineHorizontalOffset(), before.slugLineHorizontalOffset());
        }
    }
    // A template whose margins already leave no room may still be mended step by step.
    VRL_ImpositionTemplate t;
    // 400 + 400 is wider than 595. Left 300 brings the sum to 700, still too wide but better, so
    // it passes. Left 350 would raise it to 750 and is refused. Right 100 then gives 400, which
    // fits.
    t.setSheetMarginsOddPages(QRectF(400, 0, 400, 0));
    EXPECT_FALSE(marginsProblem(t).isEmpty());
    EXPECT_TRUE(apply(t, QStringLiteral("leftMarginFrontTextField"), 300).ok());
    EXPECT_FALSE(apply(t, QStringLiteral("leftMarginFrontTextField"), 350).ok());
    EXPECT_TRUE(apply(t, QStringLiteral("rightMarginFrontTextField"), 100).ok());
    EXPECT_TRUE(marginsProblem(t).isEmpty());
}
