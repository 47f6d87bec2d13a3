#include "imposition/editors/TemplateForm.h"

#include "imposition/ImpositionTemplate.h"
#include "platform/l10n/Strings.h"

namespace TemplateForm {

namespace {

// Numbers are read from their fields at single precision.
double single(const QVariant& v)
{
    return double(float(v.toDouble()));
}

// A whole number that a 16-bit setting can hold, or the message why not.
ImpositionResult<quint16> count16(const QVariant& v)
{
    bool ok = false;
    const qint64 n = v.toLongLong(&ok);
    if (!ok || n < 0 || n > 0xffff)
        return ImpositionResult<quint16>::failure(
            plat::tr("Imposition", "Enter a whole number from 0 to 65535."));
    return { quint16(n), {} };
}

ImpositionStatus grid(VRL_ImpositionTemplate& t, const QVariant& v, bool rows)
{
    bool ok = false;
    const qint64 n = v.toLongLong(&ok);
    if (!ok)
        return { plat::tr("Imposition", "Enter a whole number of rows or columns.") };
    return rows ? t.setRows(n) : t.setColumns(n);
}

#define VRL_REAL(field, kind, getter, setter)                                                                \
    Field                                                                                                    \
    {                                                                                                        \
        QStringLiteral(field), kind, [](const VRL_ImpositionTemplate& t) { return QVariant(t.getter()); },   \
            [](VRL_ImpositionTemplate& t, const QVariant& v) {                                               \
                t.setter(single(v));                                                                         \
                return ImpositionStatus {};                                                                  \
            }                                                                                                \
    }
#define VRL_LENGTH(field, getter, setter) VRL_REAL(field, Kind::Length, getter, setter)
#define VRL_NUMBER(field, getter, setter) VRL_REAL(field, Kind::Number, getter, setter)
#define VRL_COUNT(field, getter, setter)                                                                     \
    Field                                                                                                    \
    {                                                                                                        \
        QStringLiteral(field), Kind::Count,                                                                  \
            [](const VRL_ImpositionTemplate& t) { return QVariant(qint64(t.getter())); },                    \
            [](VRL_ImpositionTemplate& t, const QVariant& v) {                                               \
                const auto n = count16(v);                                                                   \
                if (n.value)                                                                                 \
                    t.setter(*n.value);                                                                      \
                return ImpositionStatus { n.error };                                                         \
            }                                                                                                \
    }
#define VRL_INSETS(prefix, getterPrefix, setterPrefix)                                                       \
    VRL_LENGTH(prefix "LeftTextField", getterPrefix##Left, setterPrefix##Left),                              \
        VRL_LENGTH(prefix "TopTextField", getterPrefix##Top, setterPrefix##Top),                             \
        VRL_LENGTH(prefix "RightTextField", getterPrefix##Right, setterPrefix##Right),                       \
        VRL_LENGTH(prefix "BottomTextField", getterPrefix##Bottom, setterPrefix##Bottom)

#define VRL_CHECK(box, getter, setter)                                                                       \
    CheckBox                                                                                                 \
    {                                                                                                        \
        QStringLiteral(box), [](const VRL_ImpositionTemplate& t) { return bool(t.getter()); },               \
            [](VRL_ImpositionTemplate& t, bool on) { t.setter(on); }                                         \
    }

} // namespace

const std::vector<Field>& textFields()
{
    static const std::vector<Field> fields = {
        Field { QStringLiteral("nameTextField"), Kind::Text,
            [](const VRL_ImpositionTemplate& t) { return QVariant(t.name()); },
            [](VRL_ImpositionTemplate& t, const QVariant& v) {
                t.setName(v.toString());
                return ImpositionStatus {};
            } },
        Field { QStringLiteral("rowsTextField"), Kind::Count,
            [](const VRL_ImpositionTemplate& t) { return QVariant(qint64(t.rows())); },
            [](VRL_ImpositionTemplate& t, const QVariant& v) { return grid(t, v, true); } },
        Field { QStringLiteral("columnsTextField"), Kind::Count,
            [](const VRL_ImpositionTemplate& t) { return QVariant(qint64(t.columns())); },
            [](VRL_ImpositionTemplate& t, const QVariant& v) { return grid(t, v, false); } },
        VRL_COUNT("rowGroupsTextField", rowGroupingBy, setRowGroupingBy),
        VRL_COUNT("columnGroupsTextField", columnGroupingBy, setColumnGroupingBy),
        VRL_LENGTH("columnGuttersTextField", horizontalInterGroupGutter, setHorizontalInterGroupGutter),
        VRL_LENGTH("rowGuttersTextField", verticalInterGroupGutter, setVerticalInterGroupGutter),
        VRL_COUNT("sheetsPerSignatureTextField", sheetsPerSignature, setSheetsPerSignature),
        VRL_LENGTH("sheetThicknessTextField", sheetThickness, setSheetThickness),
        VRL_LENGTH("sheetWidthTextField", sheetWidth, setSheetWidth),
        VRL_LENGTH("sheetHeightTextField", sheetHeight, setSheetHeight),
        VRL_LENGTH("leftMarginFrontTextField", sheetMarginOddPagesLeft, setSheetMarginOddPagesLeft),
        VRL_LENGTH("topMarginFrontTextField", sheetMarginOddPagesTop, setSheetMarginOddPagesTop),
        VRL_LENGTH("rightMarginFrontTextField", sheetMarginOddPagesRight, setSheetMarginOddPagesRight),
        VRL_LENGTH("bottomMarginFrontTextField", sheetMarginOddPagesBottom, setSheetMarginOddPagesBottom),
        VRL_LENGTH("leftMarginBackTextField", sheetMarginEvenPagesLeft, setSheetMarginEvenPagesLeft),
        VRL_LENGTH("topMarginBackTextField", sheetMarginEvenPagesTop, setSheetMarginEvenPagesTop),
        VRL_LENGTH("rightMarginBackTextField", sheetMarginEvenPagesRight, setSheetMarginEvenPagesRight),
        VRL_LENGTH("bottomMarginBackTextField", sheetMarginEvenPagesBottom, setSheetMarginEvenPagesBottom),
        VRL_LENGTH("horizontalSlotSizeTextField", fixedSlotWidth, setFixedSlotWidth),
        VRL_LENGTH("verticalSlotSizeTextField", fixedSlotHeight, setFixedSlotHeight),
        VRL_NUMBER("fitPageToSlotHorizontalPercentageTextField", contentScalingX, setContentScalingX),
        VRL_NUMBER("fitPageToSlotVerticalPercentageTextField", contentScalingY, setContentScalingY),
        VRL_LENGTH("slotFrameLineThicknessTextField", slotFrameThickness, setSlotFrameThickness),
        VRL_LENGTH("pageFrameLineThicknessTextField", pageFrameThickness, setPageFrameThickness),
        VRL_LENGTH(
            "horizontalBleedMarksLengthTextField", bleedMarkHorizontalLength, setBleedMarkHorizontalLength),
        VRL_LENGTH("verticalBleedMarksLengthTextField", bleedMarkVerticalLength, setBleedMarkVerticalLength),
        VRL_LENGTH("horizontalBleedMarksGapTextField", bleedMarkHorizontalGap, setBleedMarkHorizontalGap),
        VRL_LENGTH("verticalBleedMarksGapTextField", bleedMarkVerticalGap, setBleedMarkVerticalGap),
        VRL_LENGTH(
            "horizontalBleedMarksInsetTextField", bleedMarkHorizontalInset, setBleedMarkHorizontalInset),
        VRL_LENGTH("verticalBleedMarksInsetTextField", bleedMarkVerticalInset, setBleedMarkVerticalInset),
        VRL_LENGTH(
            "horizontalTrimMarksLengthTextField", trimMarkHorizontalLength, setTrimMarkHorizontalLength),
        VRL_LENGTH("verticalTrimMarksLengthTextField", trimMarkVerticalLength, setTrimMarkVerticalLength),
        VRL_LENGTH("horizontalTrimMarksGapTextField", trimMarkHorizontalGap, setTrimMarkHorizontalGap),
        VRL_LENGTH("verticalTrimMarksGapTextField", trimMarkVerticalGap, setTrimMarkVerticalGap),
        VRL_LENGTH("horizontalTrimMarksInsetTextField", trimMarkHorizontalInset, setTrimMarkHorizontalInset),
        VRL_LENGTH("verticalTrimMarksInsetTextField", trimMarkVerticalInset, setTrimMarkVerticalInset),
        VRL_LENGTH("lineWidthTextField", finishingMarksLineWidth, setFinishingMarksLineWidth),
        VRL_LENGTH("registrationMarkInnerCircleTextField", registrationMarkInnerCircleDiameter,
            setRegistrationMarkInnerCircleDiameter),
        VRL_LENGTH("registrationMarkOuterCircleTextField", registrationMarkOuterCircleDiameter,
            setRegistrationMarkOuterCircleDiameter),
        VRL_LENGTH("registrationMarkCrossHairLengthTextField", registrationMarkCrosshairLength,
            setRegistrationMarkCrosshairLength),
        VRL_LENGTH("registrationMarkPageGapTextField", registrationMarkPageGap, setRegistrationMarkPageGap),
        VRL_LENGTH("registrationMarkTrimMarkGapTextField", registrationMarkTrimMarkGap,
            setRegistrationMarkTrimMarkGap),
        VRL_LENGTH("tintBarSquareSizeTextField", tintBarSquareSize, setTintBarSquareSize),
        VRL_LENGTH("tintBarMarkGapTextField", tintBarMarkGap, setTintBarMarkGap),
        VRL_LENGTH("tintBarPageGapTextField", tintBarPageGap, setTintBarPageGap),
        VRL_LENGTH(
            "slugLineHorizontalOffsetTextField", slugLineHorizontalOffset, setSlugLineHorizontalOffset),
        VRL_LENGTH("slugLineVerticalOffsetTextField", slugLineVerticalOffset, setSlugLineVerticalOffset),
        VRL_INSETS("displayBoxesCropBox", cropBoxBounds, setCropBoxBounds),
        VRL_INSETS("displayBoxesBleedBox", bleedBoxBounds, setBleedBoxBounds),
        VRL_INSETS("displayBoxesTrimBox", trimBoxBounds, setTrimBoxBounds),
        VRL_INSETS("displayBoxesArtBox", artBoxBounds, setArtBoxBounds),
    };
    return fields;
}

const Field* textField(const QString& name)
{
    for (const Field& f : textFields())
        if (f.name == name)
            return &f;
    return nullptr;
}

const std::vector<CheckBox>& checkBoxes()
{
    static const std::vector<CheckBox> boxes = {
        VRL_CHECK("flipEvenRowsCheckBox", flipsEvenRows, setFlipsEvenRows),
        VRL_CHECK("flipOddRowsCheckBox", flipsOddRows, setFlipsOddRows),
        VRL_CHECK("flipEvenColumnsCheckBox", flipsEvenColumns, setFlipsEvenColumns),
        VRL_CHECK("flipOddColumnsCheckBox", flipsOddColumns, setFlipsOddColumns),
        VRL_CHECK("invertRowFlippingOnBacksideCheckBox", reversesRowFlippingOnBackSide,
            setReversesRowFlippingOnBackSide),
        VRL_CHECK("invertColumnFlippingOnBacksideCheckBox", reversesColumnFlippingOnBackSide,
            setReversesColumnFlippingOnBackSide),
        VRL_CHECK("frameSlotsCheckBox", framesSlots, setFramesSlots),
        VRL_CHECK("framePagesCheckBox", framesPages, setFramesPages),
        VRL_CHECK("userCommonBackCheckBox", usesCommonBack, setUsesCommonBack),
        VRL_CHECK("special2x2UpCheckBox", splitHalves, setSplitHalves),
        VRL_CHECK("applyAutoMirroredTrimBoxCheckBox", autoApplyMirroredTrimBox, setAutoApplyMirroredTrimBox),
        VRL_CHECK("drawBleedMarksCheckBox", drawsBleedMarks, setDrawsBleedMarks),
        VRL_CHECK("forceInnerBleedMarksCheckBox", forcesInnerBleedMarks, setForcesInnerBleedMarks),
        VRL_CHECK("drawCenterBleedMarksCheckBox", drawsCenterBleedMarks, setDrawsCenterBleedMarks),
        VRL_CHECK("drawTrimMarksCheckBox", drawsTrimMarks, setDrawsTrimMarks),
        VRL_CHECK("forceInnerTrimMarksCheckBox", forcesInnerTrimMarks, setForcesInnerTrimMarks),
        VRL_CHECK("drawCenterTrimMarksCheckBox", drawsCenterTrimMarks, setDrawsCenterTrimMarks),
        VRL_CHECK("solidTrimMarksOnlyCheckBox", forcesSolidTrimMarks, setForcesSolidTrimMarks),
        VRL_CHECK("deriveBleedAndTrimMarksFromSourcePagesCheckBox", derivesMarksFromSourcePages,
            setDerivesMarksFromSourcePages),
        VRL_CHECK("baseAllMarksOnSlotBoundsCheckBox", basesMarksOnSlotBounds, setBasesMarksOnSlotBounds),
        VRL_CHECK("drawRegistrationMarksCheckBox", drawsRegistrationMarks, setDrawsRegistrationMarks),
        VRL_CHECK("fillRegistrationMarkInnerCircleCheckBox", fillsRegistrationMarksInnerCircle,
            setFillsRegistrationMarksInnerCircle),
        VRL_CHECK("drawColorBarCheckBox", drawsColorBar, setDrawsColorBar),
        VRL_CHECK("drawGrayscaleBarCheckBox", drawsGrayBar, setDrawsGrayBar),
        VRL_CHECK("drawSlugLineCheckBox", drawSlugLine, setDrawSlugLine),
    };
    return boxes;
}

#define VRL_CHOICE(popup, getter, setter, ...)                                                               \
    Choice                                                                                                   \
    {                                                                                                        \
        QStringLiteral(popup), QStringList { __VA_ARGS__ },                                                  \
            [](const VRL_ImpositionTemplate& t) { return int(t.getter()); },                                 \
            [](VRL_ImpositionTemplate& t, int index) { t.setter(index); }                                    \
    }

const std::vector<Choice>& choices()
{
    static const QStringList boxTypes
        = { QStringLiteral("Not Set"), QStringLiteral("From Layout"), QStringLiteral("Inset Media Box") };
    static const std::vector<Choice> popups = {
        VRL_CHOICE("slotSizePopupButton", slotSizeMode, setSlotSizeMode, QStringLiteral("Share the Sheet"),
            QStringLiteral("Fixed Size"), QStringLiteral("Scale to Fit"), QStringLiteral("Page Size"),
            QStringLiteral("Scale Down Only")),
        VRL_CHOICE("fitPageToSlotPopupButton", contentFit, setContentFit, QStringLiteral("Don't Scale"),
            QStringLiteral("Fit Proportionally"), QStringLiteral("Stretch to Fill"),
            QStringLiteral("Fit Width"), QStringLiteral("Fit Height"), QStringLiteral("Scale By")),
        VRL_CHOICE("slotAlignmentPopupButton", alignmentWithinSlot, setAlignmentWithinSlot,
            QStringLiteral("None"), QStringLiteral("Top Left"), QStringLiteral("Middle Left"),
            QStringLiteral("Bottom Left"), QStringLiteral("Top Center"), QStringLiteral("Center"),
            QStringLiteral("Bottom Center"), QStringLiteral("Top Right"), QStringLiteral("Middle Right"),
            QStringLiteral("Bottom Right")),
        VRL_CHOICE("cutStackOptionsPopupButton", cutStackType, setCutStackType,
            QStringLiteral("No Cut Stack"), QStringLiteral("Cut Stack Across"),
            QStringLiteral("Cut Stack Down")),
        Choice { QStringLiteral("displayBoxesCropBoxTypePopupButton"), boxTypes,
            [](const VRL_ImpositionTemplate& t) { return int(t.cropBoxType()); },
            [](VRL_ImpositionTemplate& t, int i) { t.setCropBoxType(i); } },
        Choice { QStringLiteral("displayBoxesBleedBoxTypePopupButton"), boxTypes,
            [](const VRL_ImpositionTemplate& t) { return int(t.bleedBoxType()); },
            [](VRL_ImpositionTemplate& t, int i) { t.setBleedBoxType(i); } },
        Choice { QStringLiteral("displayBoxesTrimBoxTypePopupButton"), boxTypes,
            [](const VRL_ImpositionTemplate& t) { return int(t.trimBoxType()); },
            [](VRL_ImpositionTemplate& t, int i) { t.setTrimBoxType(i); } },
        Choice { QStringLiteral("displayBoxesArtBoxTypePopupButton"), boxTypes,
            [](const VRL_ImpositionTemplate& t) { return int(t.artBoxType()); },
            [](VRL_ImpositionTemplate& t, int i) { t.setArtBoxType(i); } },
    };
    return popups;
}

const QStringList& registrationPositionCheckBoxes()
{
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

ImpositionStatus apply(VRL_ImpositionTemplate& t, const QString& field, const QVariant& value)
{
    const Field* f = textField(field);
    return f ? f->apply(t, value) : ImpositionStatus {};
}

} // namespace TemplateForm
