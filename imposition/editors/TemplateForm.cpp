/*
 * Ties named form controls to the getters and setters of VRL_ImpositionTemplate through constant
 * tables that are built on first use. An edited text field enters at apply, which finds its row
 * with textField, checks lengths and percentages against the row's limits and then runs the row's
 * own function. Count rows check their value themselves. Margin, gutter and sheet-size rows are
 * wrapped by keepingRoom, which makes the change, measures it with roomExcess through roomRefusal
 * and puts the old values back on refusal. Check boxes and pop-ups have no way to refuse: their
 * functions write straight to the template.
 */
#include "imposition/editors/TemplateForm.h"

#include "imposition/ImpositionTemplate.h"
#include "platform/l10n/Strings.h"

#include <algorithm>
#include <cmath>

namespace TemplateForm {

namespace {

// Numbers are read from their fields at single precision.
double single(const QVariant& v)
{
    // The value goes through float and back, so 0.1 is stored as the nearest float, about
    // 0.1000000015. Something that is not a number would turn into 0 here without notice, which is
    // why apply tests the conversion before a row's function runs.
    return double(float(v.toDouble()));
}

// A whole number that a 16-bit setting can hold, or the message why not.
ImpositionResult<quint16> count16(const QVariant& v)
{
    // Text that does not convert also gives 0, which is a valid count, so only the flag tells an
    // empty or mistyped field from a typed 0.
    bool ok = false;
    const qint64 n = v.toLongLong(&ok);
    // The range is tested on the 64-bit number, before it is narrowed. Cast first, 65536 would
    // wrap to 0 and -1 would become 65535, and both would look valid.
    if (!ok || n < 0 || n > 0xffff)
        return ImpositionResult<quint16>::failure(
            plat::tr("Imposition", "Enter a whole number from 0 to 65535."));
    return { quint16(n), {} };
}

// Shared by the rows and columns fields. Only the conversion is checked here; the limit on the
// size is left to setRows and setColumns, whose status is passed on to the caller. The maximum in
// these two table rows is not tested by apply, since they are of kind Count.
ImpositionStatus grid(VRL_ImpositionTemplate& t, const QVariant& v, bool rows)
{
    bool ok = false;
    const qint64 n = v.toLongLong(&ok);
    if (!ok)
        return { plat::tr("Imposition", "Enter a whole number of rows or columns.") };
    return rows ? t.setRows(n) : t.setColumns(n);
}

// Slug lines may be moved that far to the left of or below their slot.
constexpr double kMinOffset = -9999;

// Builds one table row from a getter and a setter name. The lambdas capture nothing and get the
// template as an argument, so one shared table serves every template. The row's apply reports
// success whatever it is given: the low and high limits are only enforced by TemplateForm::apply,
// so calling the row's function directly skips them.
#define VRL_REAL(field, kind, title, low, high, getter, setter)                                              \
    Field                                                                                                    \
    {                                                                                                        \
        QStringLiteral(field), kind, title, low, high,                                                       \
            [](const VRL_ImpositionTemplate& t) { return QVariant(t.getter()); },                            \
            [](VRL_ImpositionTemplate& t, const QVariant& v) {                                               \
                t.setter(single(v));                                                                         \
                return ImpositionStatus {};                                                                  \
            }                                                                                                \
    }
// The minimum of 0 means that apply refuses a negative margin, gutter, sheet side or mark size
// before its setter is reached.
#define VRL_LENGTH(field, title, getter, setter)                                                             \
    VRL_REAL(field, Kind::Length, title, 0, kMaxLength, getter, setter)
// Differs from VRL_LENGTH only in its lower limit, so these are the length rows that accept a
// negative value.
#define VRL_OFFSET(field, title, getter, setter)                                                             \
    VRL_REAL(field, Kind::Length, title, kMinOffset, kMaxLength, getter, setter)
// Shown and typed in per cent, held as a factor.
#define VRL_PERCENT(field, title, getter, setter)                                                            \
    Field                                                                                                    \
    {                                                                                                        \
        QStringLiteral(field), Kind::Percent, title, 0, 100000,                                              \
            [](const VRL_ImpositionTemplate& t) { return QVariant(double(float(t.getter() * 100))); },       \
            [](VRL_ImpositionTemplate& t, const QVariant& v) {                                               \
                t.setter(single(v.toDouble() / 100));                                                        \
                return ImpositionStatus {};                                                                  \
            }                                                                                                \
    }
// The row does its own range check through count16, because apply leaves Count rows alone. On
// failure the setter is not called and the message becomes the status; on success the error is
// empty. The limits given here therefore have to agree with those in count16.
#define VRL_COUNT(field, title, getter, setter)                                                              \
    Field                                                                                                    \
    {                                                                                                        \
        QStringLiteral(field), Kind::Count, title, 0, 0xffff,                                                \
            [](const VRL_ImpositionTemplate& t) { return QVariant(qint64(t.getter())); },                    \
            [](VRL_ImpositionTemplate& t, const QVariant& v) {                                               \
                const auto n = count16(v);                                                                   \
                if (n.value)                                                                                 \
                    t.setter(*n.value);                                                                      \
                return ImpositionStatus { n.error };                                                         \
            }                                                                                                \
    }
// Expands to four rows separated by commas, so it can stand as one entry in the table. Names are
// pasted together: the prefix displayBoxesCropBox gives the field
// displayBoxesCropBoxLeftTextField, and cropBoxBounds gives the getter cropBoxBoundsLeft. The
// template must have all four getters and setters with these endings, or the table does not
// compile.
#define VRL_INSETS(prefix, box, getterPrefix, setterPrefix)                                                  \
    VRL_LENGTH(prefix "LeftTextField", box " Left:", getterPrefix##Left, setterPrefix##Left),                \
        VRL_LENGTH(prefix "TopTextField", box " Top:", getterPrefix##Top, setterPrefix##Top),                \
        VRL_LENGTH(prefix "RightTextField", box " Right:", getterPrefix##Right, setterPrefix##Right),        \
        VRL_LENGTH(prefix "BottomTextField", box " Bottom:", getterPrefix##Bottom, setterPrefix##Bottom)

// The setter's result, if it has one, is dropped, so use this only for a flag that can be switched
// at any time without a check.
#define VRL_CHECK(box, title, getter, setter)                                                                \
    CheckBox                                                                                                 \
    {                                                                                                        \
        QStringLiteral(box), title, [](const VRL_ImpositionTemplate& t) { return bool(t.getter()); },        \
            [](VRL_ImpositionTemplate& t, bool on) { t.setter(on); }                                         \
    }

// The gutters between the groups of columns and of rows of a sheet side.
QSizeF gutters(const VRL_ImpositionTemplate& t)
{
    // Rounds the number of groups up and takes one off, since gutters lie only between groups: 5
    // columns in groups of 2 make (5 + 1) / 2 = 3 groups and 2 gutters. The test for 0 is needed
    // twice over: a grouping of 0 would divide by zero, and a count of 0 would take 1 from an
    // unsigned 0 and wrap to a huge number.
    const auto between = [](quint64 count, quint64 grouping) {
        return grouping == 0 || count == 0 ? 0.0 : double((count + grouping - 1) / grouping - 1);
    };
    // The width is the sum of the gutters across the sheet and the height the sum down it. Either
    // is negative when its gutter is negative and there is more than one group.
    return { t.horizontalInterGroupGutter() * between(t.columns(), t.columnGroupingBy()),
        t.verticalInterGroupGutter() * between(t.rows(), t.rowGroupingBy()) };
}

// How far the margins and gutters reach past the sheet (or below 0): 0 when
// they leave room.
double roomExcess(const VRL_ImpositionTemplate& t)
{
    // The result is the largest single overrun in points, not a sum over the sides. roomRefusal
    // compares two such results, so a change to this measure also changes which edits are
    // accepted.
    const QSizeF sheet = t.sheetSize();
    const QSizeF between = gutters(t);
    // Starting from 0 keeps the result from going below 0 when there is room to spare. A negative
    // gutter counts by its size, so -5 gives at least 5, even if the sheet has a single group and
    // the gutter is not used.
    double excess = std::max({ 0.0, -t.horizontalInterGroupGutter(), -t.verticalInterGroupGutter() });
    // Front and back margins are both tested against the same sheet. The rectangles are not
    // positions: x is the left inset, y the top, width the right and height the bottom one.
    for (const QRectF& m : { t.sheetMarginsOddPages(), t.sheetMarginsEvenPages() }) {
        for (double inset : { m.x(), m.y(), m.width(), m.height() })
            excess = std::max(excess, -inset);
        // A sheet side of 0 is sized by the layout (step and repeat).
        if (sheet.width() > 0)
            excess = std::max(excess, m.x() + m.width() + std::max(0.0, between.width()) - sheet.width() + 1);
        // The 1 asks for at least one point of free space. On a height of 600, margins of 300 and
        // 299 give 599 - 600 + 1 = 0 and pass, while 300 and 300 give 1 and do not. Negative
        // gutters are raised to 0 first, so that they cannot make up for margins that are too
        // wide.
        if (sheet.height() > 0)
            excess
                = std::max(excess, m.y() + m.height() + std::max(0.0, between.height()) - sheet.height() + 1);
    }
    // 0 means that both sides have room and no inset or gutter is negative; anything above 0 is a
    // problem that marginsProblem can put into words.
    return excess;
}

// Margin, gutter and sheet-size fields: a value that leaves less room on the
// sheet than there is, and none at all, is refused (a template that already
// had too wide margins may still be mended step by step).
Field keepingRoom(Field f)
{
    // The capture copies the row's original function before the assignment replaces it, so the
    // wrapper calls the plain setter row and not itself. Inside the lambda, apply is this copy and
    // not TemplateForm::apply.
    f.apply = [apply = f.apply](VRL_ImpositionTemplate& t, const QVariant& v) {
        // The whole template is copied before the change, both to compare the room before and
        // after and to have the old values at hand for putting back.
        const VRL_ImpositionTemplate before(t);
        ImpositionStatus status = apply(t, v);
        // The room is only measured when the row's own function succeeded, so that its message is
        // not overwritten. An empty text from roomRefusal leaves the status ok.
        if (status.ok())
            status.error = roomRefusal(before, t);
        // Undoes the change by restoring the margins, gutters and sheet size, the settings that
        // the wrapped rows write. If a row with some other setting is ever wrapped, that setting
        // has to be restored here as well, or a refused value would stay in the template.
        if (!status.ok()) {
            t.setSheetMarginsOddPages(before.sheetMarginsOddPages());
            t.setSheetMarginsEvenPages(before.sheetMarginsEvenPages());
            t.setSheetSize(before.sheetSize());
            t.setHorizontalInterGroupGutter(before.horizontalInterGroupGutter());
            t.setVerticalInterGroupGutter(before.verticalInterGroupGutter());
        }
        return status;
    };
    return f;
}

} // namespace

// The rows are built on the first call and live until the program ends, so references and pointers
// to them stay valid. Only the rows for gutters, sheet sides and sheet margins go through
// keepingRoom; a new field that takes up room on the sheet needs the same wrapping.
const std::vector<Field>& textFields()
{
    static const std::vector<Field> fields = {
        Field { QStringLiteral("nameTextField"), Kind::Text, "Name:", 0, 0,
            [](const VRL_ImpositionTemplate& t) { return QVariant(t.name()); },
            [](VRL_ImpositionTemplate& t, const QVariant& v) {
                // Any text is accepted, an empty one included. The limits of 0 and 0 in this row
                // are placeholders, as apply does not look at them for Text.
                t.setName(v.toString());
                return ImpositionStatus {};
            } },
        Field { QStringLiteral("rowsTextField"), Kind::Count, "Rows:", 0, VRL_ImpositionTemplate::kMaxGrid,
            [](const VRL_ImpositionTemplate& t) { return QVariant(qint64(t.rows())); },
            [](VRL_ImpositionTemplate& t, const QVariant& v) { return grid(t, v, true); } },
        Field { QStringLiteral("columnsTextField"), Kind::Count, "Columns:", 0,
            VRL_ImpositionTemplate::kMaxGrid,
            [](const VRL_ImpositionTemplate& t) { return QVariant(qint64(t.columns())); },
            [](VRL_ImpositionTemplate& t, const QVariant& v) { return grid(t, v, false); } },
        VRL_COUNT("rowGroupsTextField", "Rows per Group:", rowGroupingBy, setRowGroupingBy),
        VRL_COUNT("columnGroupsTextField", "Columns per Group:", columnGroupingBy, setColumnGroupingBy),
        keepingRoom(VRL_LENGTH("columnGuttersTextField",
            "Gutter between Column Groups:", horizontalInterGroupGutter, setHorizontalInterGroupGutter)),
        keepingRoom(VRL_LENGTH("rowGuttersTextField", "Gutter between Row Groups:", verticalInterGroupGutter,
            setVerticalInterGroupGutter)),
        VRL_COUNT("sheetsPerSignatureTextField", "Sheets per Signature:", sheetsPerSignature,
            setSheetsPerSignature),
        VRL_LENGTH("sheetThicknessTextField", "Sheet Thickness:", sheetThickness, setSheetThickness),
        keepingRoom(VRL_LENGTH("sheetWidthTextField", "Sheet Width:", sheetWidth, setSheetWidth)),
        keepingRoom(VRL_LENGTH("sheetHeightTextField", "Sheet Height:", sheetHeight, setSheetHeight)),
        keepingRoom(VRL_LENGTH("leftMarginFrontTextField", "Front Margin Left:", sheetMarginOddPagesLeft,
            setSheetMarginOddPagesLeft)),
        keepingRoom(VRL_LENGTH("topMarginFrontTextField", "Front Margin Top:", sheetMarginOddPagesTop,
            setSheetMarginOddPagesTop)),
        keepingRoom(VRL_LENGTH("rightMarginFrontTextField", "Front Margin Right:", sheetMarginOddPagesRight,
            setSheetMarginOddPagesRight)),
        keepingRoom(VRL_LENGTH("bottomMarginFrontTextField",
            "Front Margin Bottom:", sheetMarginOddPagesBottom, setSheetMarginOddPagesBottom)),
        keepingRoom(VRL_LENGTH("leftMarginBackTextField", "Back Margin Left:", sheetMarginEvenPagesLeft,
            setSheetMarginEvenPagesLeft)),
        keepingRoom(VRL_LENGTH("topMarginBackTextField", "Back Margin Top:", sheetMarginEvenPagesTop,
            setSheetMarginEvenPagesTop)),
        keepingRoom(VRL_LENGTH("rightMarginBackTextField", "Back Margin Right:", sheetMarginEvenPagesRight,
            setSheetMarginEvenPagesRight)),
        keepingRoom(VRL_LENGTH("bottomMarginBackTextField", "Back Margin Bottom:", sheetMarginEvenPagesBottom,
            setSheetMarginEvenPagesBottom)),
        VRL_LENGTH("horizontalSlotSizeTextField", "Slot Width:", fixedSlotWidth, setFixedSlotWidth),
        VRL_LENGTH("verticalSlotSizeTextField", "Slot Height:", fixedSlotHeight, setFixedSlotHeight),
        VRL_PERCENT("fitPageToSlotHorizontalPercentageTextField", "Horizontal Scale (%):", contentScalingX,
            setContentScalingX),
        VRL_PERCENT("fitPageToSlotVerticalPercentageTextField", "Vertical Scale (%):", contentScalingY,
            setContentScalingY),
        VRL_LENGTH("slotFrameLineThicknessTextField", "Slot Frame Thickness:", slotFrameThickness,
            setSlotFrameThickness),
        VRL_LENGTH("pageFrameLineThicknessTextField", "Page Frame Thickness:", pageFrameThickness,
            setPageFrameThickness),
        VRL_LENGTH("horizontalBleedMarksLengthTextField",
            "Bleed Marks Horizontal Length:", bleedMarkHorizontalLength, setBleedMarkHorizontalLength),
        VRL_LENGTH("verticalBleedMarksLengthTextField",
            "Bleed Marks Vertical Length:", bleedMarkVerticalLength, setBleedMarkVerticalLength),
        VRL_LENGTH("horizontalBleedMarksGapTextField", "Bleed Marks Horizontal Gap:", bleedMarkHorizontalGap,
            setBleedMarkHorizontalGap),
        VRL_LENGTH("verticalBleedMarksGapTextField", "Bleed Marks Vertical Gap:", bleedMarkVerticalGap,
            setBleedMarkVerticalGap),
        VRL_LENGTH("horizontalBleedMarksInsetTextField",
            "Bleed Marks Horizontal Inset:", bleedMarkHorizontalInset, setBleedMarkHorizontalInset),
        VRL_LENGTH("verticalBleedMarksInsetTextField", "Bleed Marks Vertical Inset:", bleedMarkVerticalInset,
            setBleedMarkVerticalInset),
        VRL_LENGTH("horizontalTrimMarksLengthTextField",
            "Trim Marks Horizontal Length:", trimMarkHorizontalLength, setTrimMarkHorizontalLength),
        VRL_LENGTH("verticalTrimMarksLengthTextField", "Trim Marks Vertical Length:", trimMarkVerticalLength,
            setTrimMarkVerticalLength),
        VRL_LENGTH("horizontalTrimMarksGapTextField", "Trim Marks Horizontal Gap:", trimMarkHorizontalGap,
            setTrimMarkHorizontalGap),
        VRL_LENGTH("verticalTrimMarksGapTextField", "Trim Marks Vertical Gap:", trimMarkVerticalGap,
            setTrimMarkVerticalGap),
        VRL_LENGTH("horizontalTrimMarksInsetTextField",
            "Trim Marks Horizontal Inset:", trimMarkHorizontalInset, setTrimMarkHorizontalInset),
        VRL_LENGTH("verticalTrimMarksInsetTextField", "Trim Marks Vertical Inset:", trimMarkVerticalInset,
            setTrimMarkVerticalInset),
        VRL_LENGTH(
            "lineWidthTextField", "Marks Line Width:", finishingMarksLineWidth, setFinishingMarksLineWidth),
        VRL_LENGTH("registrationMarkInnerCircleTextField", "Registration Mark Inner Circle:",
            registrationMarkInnerCircleDiameter, setRegistrationMarkInnerCircleDiameter),
        VRL_LENGTH("registrationMarkOuterCircleTextField", "Registration Mark Outer Circle:",
            registrationMarkOuterCircleDiameter, setRegistrationMarkOuterCircleDiameter),
        VRL_LENGTH("registrationMarkCrossHairLengthTextField", "Registration Mark Crosshair Length:",
            registrationMarkCrosshairLength, setRegistrationMarkCrosshairLength),
        VRL_LENGTH("registrationMarkPageGapTextField",
            "Registration Mark Gap to Page:", registrationMarkPageGap, setRegistrationMarkPageGap),
        VRL_LENGTH("registrationMarkTrimMarkGapTextField", "Registration Mark Gap to Trim Marks:",
            registrationMarkTrimMarkGap, setRegistrationMarkTrimMarkGap),
        VRL_LENGTH("tintBarSquareSizeTextField", "Bar Square Size:", tintBarSquareSize, setTintBarSquareSize),
        VRL_LENGTH("tintBarMarkGapTextField", "Bar Gap to Marks:", tintBarMarkGap, setTintBarMarkGap),
        VRL_LENGTH("tintBarPageGapTextField", "Bar Gap to Page:", tintBarPageGap, setTintBarPageGap),
        VRL_OFFSET("slugLineHorizontalOffsetTextField",
            "Slug Line Horizontal Offset:", slugLineHorizontalOffset, setSlugLineHorizontalOffset),
        VRL_OFFSET("slugLineVerticalOffsetTextField", "Slug Line Vertical Offset:", slugLineVerticalOffset,
            setSlugLineVerticalOffset),
        VRL_INSETS("displayBoxesCropBox", "Crop Box", cropBoxBounds, setCropBoxBounds),
        VRL_INSETS("displayBoxesBleedBox", "Bleed Box", bleedBoxBounds, setBleedBoxBounds),
        VRL_INSETS("displayBoxesTrimBox", "Trim Box", trimBoxBounds, setTrimBoxBounds),
        VRL_INSETS("displayBoxesArtBox", "Art Box", artBoxBounds, setArtBoxBounds),
    };
    return fields;
}

// Searches the rows in order for an exact, case-sensitive match and returns a pointer into the
// shared table, which the caller must not delete. An unknown name gives null, so the result has to
// be tested before use.
const Field* textField(const QString& name)
{
    for (const Field& f : textFields())
        if (f.name == name)
            return &f;
    return nullptr;
}

// The special2x2UpCheckBox row calls setSplitHalves and nothing else. Setting up the 2x2 grid and
// its sequences belongs to activateSpecial2x2Up, declared in TemplateCommands.h, so applying this
// row is not the same as running that command.
const std::vector<CheckBox>& checkBoxes()
{
    static const std::vector<CheckBox> boxes = {
        VRL_CHECK("flipEvenRowsCheckBox", "Turn Even Rows", flipsEvenRows, setFlipsEvenRows),
        VRL_CHECK("flipOddRowsCheckBox", "Turn Odd Rows", flipsOddRows, setFlipsOddRows),
        VRL_CHECK("flipEvenColumnsCheckBox", "Turn Even Columns", flipsEvenColumns, setFlipsEvenColumns),
        VRL_CHECK("flipOddColumnsCheckBox", "Turn Odd Columns", flipsOddColumns, setFlipsOddColumns),
        VRL_CHECK("invertRowFlippingOnBacksideCheckBox", "Swap Turned Rows on the Back",
            reversesRowFlippingOnBackSide, setReversesRowFlippingOnBackSide),
        VRL_CHECK("invertColumnFlippingOnBacksideCheckBox", "Swap Turned Columns on the Back",
            reversesColumnFlippingOnBackSide, setReversesColumnFlippingOnBackSide),
        VRL_CHECK("frameSlotsCheckBox", "Frame Slots", framesSlots, setFramesSlots),
        VRL_CHECK("framePagesCheckBox", "Frame Pages", framesPages, setFramesPages),
        VRL_CHECK("userCommonBackCheckBox", "Common Back", usesCommonBack, setUsesCommonBack),
        VRL_CHECK("singleCommonBackAtEndCheckBox", "Single Common Back at the End", singleCommonBackAtEnd,
            setSingleCommonBackAtEnd),
        VRL_CHECK("special2x2UpCheckBox", "Special 2 × 2-Up Layout", splitHalves, setSplitHalves),
        VRL_CHECK("centerContentWithinSheetMarginsCheckBox", "Centre Contents within Sheet Margins",
            centersContentsWithinSheetMargins, setCentersContentsWithinSheetMargins),
        VRL_CHECK("startNewSheetAfterEachRuleCheckBox", "Start a New Sheet for Each Rule",
            sheetBreakForEachRule, setSheetBreakForEachRule),
        VRL_CHECK("applyAutoMirroredTrimBoxCheckBox", "Mirror Trim Box on Opposite Pages",
            autoApplyMirroredTrimBox, setAutoApplyMirroredTrimBox),
        VRL_CHECK("drawBleedMarksCheckBox", "Bleed Marks", drawsBleedMarks, setDrawsBleedMarks),
        VRL_CHECK("forceInnerBleedMarksCheckBox", "Inner Bleed Marks", forcesInnerBleedMarks,
            setForcesInnerBleedMarks),
        VRL_CHECK("drawCenterBleedMarksCheckBox", "Centre Bleed Marks", drawsCenterBleedMarks,
            setDrawsCenterBleedMarks),
        VRL_CHECK("drawTrimMarksCheckBox", "Trim Marks", drawsTrimMarks, setDrawsTrimMarks),
        VRL_CHECK(
            "forceInnerTrimMarksCheckBox", "Inner Trim Marks", forcesInnerTrimMarks, setForcesInnerTrimMarks),
        VRL_CHECK("drawCenterTrimMarksCheckBox", "Centre Trim Marks", drawsCenterTrimMarks,
            setDrawsCenterTrimMarks),
        VRL_CHECK("solidTrimMarksOnlyCheckBox", "Solid Trim Marks Only", forcesSolidTrimMarks,
            setForcesSolidTrimMarks),
        VRL_CHECK("deriveBleedAndTrimMarksFromSourcePagesCheckBox",
            "Marks from the Pages' Bleed and Trim Boxes", derivesMarksFromSourcePages,
            setDerivesMarksFromSourcePages),
        VRL_CHECK("baseAllMarksOnSlotBoundsCheckBox", "Place All Marks at the Slots' Edges",
            basesMarksOnSlotBounds, setBasesMarksOnSlotBounds),
        VRL_CHECK("drawRegistrationMarksCheckBox", "Registration Marks", drawsRegistrationMarks,
            setDrawsRegistrationMarks),
        VRL_CHECK("fillRegistrationMarkInnerCircleCheckBox", "Fill Inner Circle",
            fillsRegistrationMarksInnerCircle, setFillsRegistrationMarksInnerCircle),
        VRL_CHECK("drawColorBarCheckBox", "Colour Bar", drawsColorBar, setDrawsColorBar),
        VRL_CHECK("drawGrayscaleBarCheckBox", "Grey Bar", drawsGrayBar, setDrawsGrayBar),
        VRL_CHECK("drawSlugLineCheckBox", "Slug Line", drawSlugLine, setDrawSlugLine),
    };
    return boxes;
}

// The position of an item in the list is the number handed to the setter, so items may be renamed
// but not reordered, and new ones belong at the end. The index is passed on without a range check;
// the caller must supply one that lies within the items.
#define VRL_CHOICE(popup, title, getter, setter, ...)                                                        \
    Choice                                                                                                   \
    {                                                                                                        \
        QStringLiteral(popup), title, QStringList { __VA_ARGS__ },                                           \
            [](const VRL_ImpositionTemplate& t) { return int(t.getter()); },                                 \
            [](VRL_ImpositionTemplate& t, int index) { t.setter(index); }                                    \
    }
// The four page boxes share these three items, so their types run from 0, Not Set, to 2, Inset
// Media Box.
#define VRL_BOX_TYPE(popup, title, getter, setter)                                                           \
    VRL_CHOICE(popup, title, getter, setter, QStringLiteral("Not Set"), QStringLiteral("From Layout"),       \
        QStringLiteral("Inset Media Box"))

const std::vector<Choice>& choices()
{
    // An example of index and value: choosing Scale to Fit, the third slot size, calls
    // setSlotSizeMode(2). The alignments run down each column before moving right, so Top Left is
    // 1, Bottom Left 3, Top Center 4 and Bottom Right 9.
    static const std::vector<Choice> popups = {
        VRL_CHOICE("slotSizePopupButton", "Slot Size:", slotSizeMode, setSlotSizeMode,
            QStringLiteral("Share the Sheet"), QStringLiteral("Fixed Size"), QStringLiteral("Scale to Fit"),
            QStringLiteral("Page Size"), QStringLiteral("Scale Down Only")),
        VRL_CHOICE("fitPageToSlotPopupButton", "Page in Slot:", contentFit, setContentFit,
            QStringLiteral("Don't Scale"), QStringLiteral("Fit Proportionally"),
            QStringLiteral("Stretch to Fill"), QStringLiteral("Fit Width"), QStringLiteral("Fit Height"),
            QStringLiteral("Scale By")),
        VRL_CHOICE("slotAlignmentPopupButton", "Alignment in Slot:", alignmentWithinSlot,
            setAlignmentWithinSlot, QStringLiteral("None"), QStringLiteral("Top Left"),
            QStringLiteral("Middle Left"), QStringLiteral("Bottom Left"), QStringLiteral("Top Center"),
            QStringLiteral("Center"), QStringLiteral("Bottom Center"), QStringLiteral("Top Right"),
            QStringLiteral("Middle Right"), QStringLiteral("Bottom Right")),
        VRL_CHOICE("cutStackOptionsPopupButton", "Cut Stack:", cutStackType, setCutStackType,
            QStringLiteral("No Cut Stack"), QStringLiteral("Cut Stack Across"),
            QStringLiteral("Cut Stack Down")),
        VRL_BOX_TYPE("displayBoxesCropBoxTypePopupButton", "Crop Box:", cropBoxType, setCropBoxType),
        VRL_BOX_TYPE("displayBoxesBleedBoxTypePopupButton", "Bleed Box:", bleedBoxType, setBleedBoxType),
        VRL_BOX_TYPE("displayBoxesTrimBoxTypePopupButton", "Trim Box:", trimBoxType, setTrimBoxType),
        VRL_BOX_TYPE("displayBoxesArtBoxTypePopupButton", "Art Box:", artBoxType, setArtBoxType),
    };
    return popups;
}

const QStringList& registrationPositionCheckBoxes()
{
    // The order runs clockwise around the sheet from the top left: along the top, down the right
    // side, back along the bottom and up the left side. As the position is the bit number,
    // bottomRightRegistrationMarkCheckBox at index 6 stands for the value 64, and moving an entry
    // would tie its box to another mark.
    static const QStringList boxes = { QStringLiteral("topLeftRegistrationMarkCheckBox"),
        QStringLiteral("topCenterRegistrationMarkCheckBox"),
        QStringLiteral("topRightRegistrationMarkCheckBox"),
        QStringLiteral("rightTopRegistrationMarkCheckBox"),
        QStringLiteral("rightCenterRegistrationMarkCheckBox"),
        QStringLiteral("rightBottomRegistrationMarkCheckBox"),
        QStringLiteral("bottomRightRegistrationMarkCheckBox"),
        QStringLiteral("bottomCenterRegistrationMarkCheckBox"),
        QStringLiteral("bottomLeftRegistrationMarkCheckBox"),
        QStringLiteral("leftBottomRegistrationMarkCheckBox"),
        QStringLiteral("leftCenterRegistrationMarkCheckBox"),
        QStringLiteral("leftTopRegistrationMarkCheckBox") };
    return boxes;
}

// Words the reason for what roomExcess measures. The tests go from the most specific cause to the
// most general, so the order decides which message appears when several things are wrong at once.
QString marginsProblem(const VRL_ImpositionTemplate& t)
{
    if (roomExcess(t) <= 0)
        return {};
    // Negative insets come first because they raise the excess even on a sheet with plenty of
    // room, where a message about missing room would mislead. The margin fields refuse negative
    // entries in apply, so this concerns values that were set some other way.
    for (const QRectF& m : { t.sheetMarginsOddPages(), t.sheetMarginsEvenPages() })
        if (m.x() < 0 || m.y() < 0 || m.width() < 0 || m.height() < 0)
            return plat::tr("Imposition", "Margins cannot be negative.");
    if (t.horizontalInterGroupGutter() < 0 || t.verticalInterGroupGutter() < 0)
        return plat::tr("Imposition", "Gutters cannot be negative: the pages would overlap.");
    // Works on a copy with both gutters at 0 to find out whether the margins alone are too wide;
    // the caller's template is const and stays as it is.
    VRL_ImpositionTemplate withoutGutters(t);
    withoutGutters.setHorizontalInterGroupGutter(0);
    withoutGutters.setVerticalInterGroupGutter(0);
    // With a width of 600, margins of 250 and 250 and two gutters of 60, the excess is 620 - 600 +
    // 1 = 21. Without the gutters it is 0, so the message names both. Margins of 300 and 300 still
    // leave an excess of 1 without gutters, and the message below blames the margins only.
    if (roomExcess(withoutGutters) <= 0)
        return plat::tr("Imposition",
            "The margins and gutters leave no room on the sheet: together they must be less than its width "
            "and its height.");
    return plat::tr("Imposition",
        "The margins leave no room on the sheet: left and right together must be less than its width, top "
        "and "
        "bottom less than its height.");
}

QString roomRefusal(const VRL_ImpositionTemplate& before, const VRL_ImpositionTemplate& after)
{
    const double excess = roomExcess(after);
    // Both conditions are needed. On a width of 600, margins of 400 and 300 have an excess of 101;
    // lowering the left one to 350 still leaves 51 but is accepted, while raising it to 450 gives
    // 151 and is refused. An equal excess is accepted too, so that when front and back are equally
    // too wide, one can be corrected before the other.
    return excess > 0 && excess > roomExcess(before) ? marginsProblem(after) : QString();
}

ImpositionStatus apply(VRL_ImpositionTemplate& t, const QString& field, const QVariant& value)
{
    const Field* f = textField(field);
    // An unknown name returns an empty status, the same as success, so a caller cannot tell from
    // the result that nothing was applied.
    if (!f)
        return {};
    // Text has no range, and Count rows check whole numbers themselves with their own messages.
    // Lengths and percentages rely on this block, since their functions store whatever they are
    // given.
    if (f->kind != Kind::Text && f->kind != Kind::Count) {
        bool ok = false;
        const double v = value.toDouble(&ok);
        // The test for a finite number matters for NaN, which is neither below the minimum nor
        // above the maximum and would otherwise pass. Percentages are compared as typed, before
        // the row divides by 100, so the upper limit of 100000 allows a factor of 1000.
        if (!ok || !std::isfinite(v) || v < f->minimum || v > f->maximum)
            return { plat::tr("Imposition", "Enter a value from %1 to %2.").arg(f->minimum).arg(f->maximum) };
    }
    // Nothing has been written to the template up to this point. The row's function may still
    // refuse, as count16, the grid setters and keepingRoom do, and its status is returned
    // unchanged.
    return f->apply(t, value);
}

} // namespace TemplateForm
