// The template's key-value table: every setting by its key, for key-value
// coding (scripts, bindings) beside the getters and setters.
#include "imposition/ImpositionTemplate.h"

#include "platform/kv/PropertyTable.h"

namespace {

using T = VRL_ImpositionTemplate;

// A grid dimension through setRowsColumns: out of range refuses (false).
bool setGrid(T& t, const QVariant& v, bool rows)
{
    // Starts as false and is overwritten by the conversion below. It is the only way to tell a
    // real zero from a failed conversion, because toLongLong returns 0 in both cases.
    bool ok = false;
    // Values from scripts or bindings need not be integers, so the variant is converted rather
    // than checked for a type. The text "12" gives 12 and sets ok, while "abc" gives 0 and clears
    // it. The number stays 64 bits wide on its way to the setter, so a huge value reaches the
    // range check as it is and is not first folded into a small one that would pass.
    const qint64 n = v.toLongLong(&ok);
    // Stops before the template is touched. Without this test a value that is no number would go
    // on as 0 and be offered to setRows or setColumns as if the caller had asked for an empty
    // grid. Returning false makes an unusable value look the same to the table as a number out of
    // range: in both cases the key was not set.
    if (!ok)
        return false;
    // One function serves both keys, and the flag picks the dimension: a value of 3 with rows true
    // calls setRows(3), with rows false setColumns(3). Each setter returns a status, and only its
    // ok() goes back to the table, so the text of a refusal is dropped here. Code that wants to
    // show the reason has to call the setter directly. The limits themselves are left to the
    // setters, so that this path cannot drift away from them.
    return (rows ? t.setRows(n) : t.setColumns(n)).ok();
}

// Turns a typed list into the generic list that key-value callers can walk without knowing the
// element type. kvTable uses it for the page sequences, whose elements are integers, and for the
// colours of the two bars. An element type must be one that QVariant::fromValue accepts, which
// holds for qint64 and QColor; a type of the program's own may first need to be made known to Qt's
// meta-type system.
template <class E> QVariantList listOf(const QList<E>& list)
{
    // A new list is built on each call, so the caller gets a snapshot. Adding to it or reordering
    // it does not change the template, and a later change to the template does not show in a list
    // fetched earlier. An empty source gives an empty list, not an invalid variant, so a caller
    // can tell a template without bar colours from a key that does not exist.
    QVariantList out;
    // Elements keep their order and their repeats, because the position in a page sequence carries
    // meaning: a sequence of 3, 0, 3 comes out as three variants in that order. The loop reads by
    // const reference, and fromValue makes the one copy that ends up in the result. The cost grows
    // with the length of the list on each read of such a key, so a caller in a tight loop does
    // better to fetch it once.
    for (const E& e : list)
        out.append(QVariant::fromValue(e));
    // Returned as a plain QVariantList. The lambdas in kvTable wrap it in a QVariant themselves,
    // so the table receives one variant that contains a list, the same return type that the rows
    // and columns getters have.
    return out;
}

} // namespace

// Builds the table on the first call and returns the same one after that, for each template. That
// works because the entries hold no values, just keys with member pointers or captureless lambdas,
// and the template is supplied when a key is read or set. The language guarantees that a static
// local is initialised once even if several threads arrive together. A lambda added here must not
// capture this, or the shared table would stay tied to whichever template asked first.
const plat::PropertyTable& VRL_ImpositionTemplate::kvTable() const
{
    // The setters announce their keys themselves.
    static const plat::PropertyTable table
        = plat::PropertyTable::Builder<T>()
              .property(QStringLiteral("name"), &T::name, &T::setName, false)
              .property(QStringLiteral("uniqueID"), &T::uniqueID, &T::setUniqueID, false)
              .property(QStringLiteral("sheetSize"), &T::sheetSize, &T::setSheetSize, false)
              .property(QStringLiteral("sheetMarginsOddPages"), &T::sheetMarginsOddPages,
                  &T::setSheetMarginsOddPages, false)
              .property(QStringLiteral("sheetMarginsEvenPages"), &T::sheetMarginsEvenPages,
                  &T::setSheetMarginsEvenPages, false)
              .property(QStringLiteral("sheetThickness"), &T::sheetThickness, &T::setSheetThickness, false)
              .property(QStringLiteral("sheetsPerSignature"), &T::sheetsPerSignature,
                  &T::setSheetsPerSignature, false)
              .property(QStringLiteral("slotSizeMode"), &T::slotSizeMode, &T::setSlotSizeMode, false)
              .property(QStringLiteral("fixedSlotSize"), &T::fixedSlotSize, &T::setFixedSlotSize, false)
              .property(QStringLiteral("contentFit"), &T::contentFit, &T::setContentFit, false)
              .property(QStringLiteral("contentScaling"), &T::contentScaling, &T::setContentScaling, false)
              .property(QStringLiteral("alignmentWithinSlot"), &T::alignmentWithinSlot,
                  &T::setAlignmentWithinSlot, false)
              .property(QStringLiteral("requestedSourceDisplayBox"), &T::requestedSourceDisplayBox,
                  &T::setRequestedSourceDisplayBox, false)
              .property(QStringLiteral("displayBoxForDrawingPages"), &T::displayBoxForDrawingPages,
                  &T::setDisplayBoxForDrawingPages, false)
              .property(QStringLiteral("overrideRequestedDisplayBox"), &T::overrideRequestedDisplayBox,
                  &T::setOverrideRequestedDisplayBox, false)
              .property(QStringLiteral("overriddenSourceDisplayBoxBounds"),
                  &T::overriddenSourceDisplayBoxBounds, &T::setOverriddenSourceDisplayBoxBounds, false)
              .property(QStringLiteral("mirrorRequestedDisplayBoxOnOppositePages"),
                  &T::mirrorRequestedDisplayBoxOnOppositePages,
                  &T::setMirrorRequestedDisplayBoxOnOppositePages, false)
              .property(
                  QStringLiteral("columnGroupingBy"), &T::columnGroupingBy, &T::setColumnGroupingBy, false)
              .property(QStringLiteral("rowGroupingBy"), &T::rowGroupingBy, &T::setRowGroupingBy, false)
              .property(QStringLiteral("horizontalInterGroupGutter"), &T::horizontalInterGroupGutter,
                  &T::setHorizontalInterGroupGutter, false)
              .property(QStringLiteral("verticalInterGroupGutter"), &T::verticalInterGroupGutter,
                  &T::setVerticalInterGroupGutter, false)
              .property(QStringLiteral("flipsEvenRows"), &T::flipsEvenRows, &T::setFlipsEvenRows, false)
              .property(QStringLiteral("flipsOddRows"), &T::flipsOddRows, &T::setFlipsOddRows, false)
              .property(
                  QStringLiteral("flipsEvenColumns"), &T::flipsEvenColumns, &T::setFlipsEvenColumns, false)
              .property(QStringLiteral("flipsOddColumns"), &T::flipsOddColumns, &T::setFlipsOddColumns, false)
              .property(QStringLiteral("reversesRowFlippingOnBackSide"), &T::reversesRowFlippingOnBackSide,
                  &T::setReversesRowFlippingOnBackSide, false)
              .property(QStringLiteral("reversesColumnFlippingOnBackSide"),
                  &T::reversesColumnFlippingOnBackSide, &T::setReversesColumnFlippingOnBackSide, false)
              .property(QStringLiteral("cropBoxType"), &T::cropBoxType, &T::setCropBoxType, false)
              .property(QStringLiteral("bleedBoxType"), &T::bleedBoxType, &T::setBleedBoxType, false)
              .property(QStringLiteral("trimBoxType"), &T::trimBoxType, &T::setTrimBoxType, false)
              .property(QStringLiteral("artBoxType"), &T::artBoxType, &T::setArtBoxType, false)
              .property(QStringLiteral("cropBoxBounds"), &T::cropBoxBounds, &T::setCropBoxBounds, false)
              .property(QStringLiteral("bleedBoxBounds"), &T::bleedBoxBounds, &T::setBleedBoxBounds, false)
              .property(QStringLiteral("trimBoxBounds"), &T::trimBoxBounds, &T::setTrimBoxBounds, false)
              .property(QStringLiteral("artBoxBounds"), &T::artBoxBounds, &T::setArtBoxBounds, false)
              .property(QStringLiteral("autoApplyMirroredTrimBox"), &T::autoApplyMirroredTrimBox,
                  &T::setAutoApplyMirroredTrimBox, false)
              .property(QStringLiteral("drawsMediaBox"), &T::drawsMediaBox, &T::setDrawsMediaBox, false)
              .property(QStringLiteral("drawsCropBox"), &T::drawsCropBox, &T::setDrawsCropBox, false)
              .property(QStringLiteral("drawsBleedBox"), &T::drawsBleedBox, &T::setDrawsBleedBox, false)
              .property(QStringLiteral("drawsTrimBox"), &T::drawsTrimBox, &T::setDrawsTrimBox, false)
              .property(QStringLiteral("drawsArtBox"), &T::drawsArtBox, &T::setDrawsArtBox, false)
              .property(QStringLiteral("stepAndRepeat"), &T::isStepAndRepeat, &T::setStepAndRepeat, false)
              .property(QStringLiteral("centersContentsWithinSheetMargins"),
                  &T::centersContentsWithinSheetMargins, &T::setCentersContentsWithinSheetMargins, false)
              .property(QStringLiteral("sheetBreakForEachRule"), &T::sheetBreakForEachRule,
                  &T::setSheetBreakForEachRule, false)
              .property(QStringLiteral("usesCommonBack"), &T::usesCommonBack, &T::setUsesCommonBack, false)
              .property(QStringLiteral("singleCommonBackAtEnd"), &T::singleCommonBackAtEnd,
                  &T::setSingleCommonBackAtEnd, false)
              .property(QStringLiteral("splitHalves"), &T::splitHalves, &T::setSplitHalves, false)
              .property(QStringLiteral("splitHalvesImpositionType"), &T::splitHalvesImpositionType,
                  &T::setSplitHalvesImpositionType, false)
              .property(
                  QStringLiteral("readingDirection"), &T::readingDirection, &T::setReadingDirection, false)
              .property(QStringLiteral("cutStackType"), &T::cutStackType, &T::setCutStackType, false)
              .property(QStringLiteral("numberOfBlankPagesToPrefix"), &T::numberOfBlankPagesToPrefix,
                  &T::setNumberOfBlankPagesToPrefix, false)
              .property(QStringLiteral("framesPages"), &T::framesPages, &T::setFramesPages, false)
              .property(QStringLiteral("pageFrameThickness"), &T::pageFrameThickness,
                  &T::setPageFrameThickness, false)
              .property(QStringLiteral("pageFrameColor"), &T::pageFrameColor, &T::setPageFrameColor, false)
              .property(QStringLiteral("framesSlots"), &T::framesSlots, &T::setFramesSlots, false)
              .property(QStringLiteral("slotFrameThickness"), &T::slotFrameThickness,
                  &T::setSlotFrameThickness, false)
              .property(QStringLiteral("slotFrameColor"), &T::slotFrameColor, &T::setSlotFrameColor, false)
              .property(QStringLiteral("drawsTrimMarks"), &T::drawsTrimMarks, &T::setDrawsTrimMarks, false)
              .property(QStringLiteral("drawsBleedMarks"), &T::drawsBleedMarks, &T::setDrawsBleedMarks, false)
              .property(QStringLiteral("drawsRegistrationMarks"), &T::drawsRegistrationMarks,
                  &T::setDrawsRegistrationMarks, false)
              .property(QStringLiteral("derivesMarksFromSourcePages"), &T::derivesMarksFromSourcePages,
                  &T::setDerivesMarksFromSourcePages, false)
              .property(QStringLiteral("basesMarksOnSlotBounds"), &T::basesMarksOnSlotBounds,
                  &T::setBasesMarksOnSlotBounds, false)
              .property(QStringLiteral("forcesInnerBleedMarks"), &T::forcesInnerBleedMarks,
                  &T::setForcesInnerBleedMarks, false)
              .property(QStringLiteral("forcesInnerTrimMarks"), &T::forcesInnerTrimMarks,
                  &T::setForcesInnerTrimMarks, false)
              .property(QStringLiteral("drawsCenterBleedMarks"), &T::drawsCenterBleedMarks,
                  &T::setDrawsCenterBleedMarks, false)
              .property(QStringLiteral("drawsCenterTrimMarks"), &T::drawsCenterTrimMarks,
                  &T::setDrawsCenterTrimMarks, false)
              .property(QStringLiteral("trimMarksManual"), &T::trimMarksManual, &T::setTrimMarksManual, false)
              .property(
                  QStringLiteral("bleedMarksManual"), &T::bleedMarksManual, &T::setBleedMarksManual, false)
              .property(QStringLiteral("forcesSolidTrimMarks"), &T::forcesSolidTrimMarks,
                  &T::setForcesSolidTrimMarks, false)
              .property(QStringLiteral("finishingMarksLineWidth"), &T::finishingMarksLineWidth,
                  &T::setFinishingMarksLineWidth, false)
              .property(QStringLiteral("bleedMarkHorizontalLength"), &T::bleedMarkHorizontalLength,
                  &T::setBleedMarkHorizontalLength, false)
              .property(QStringLiteral("bleedMarkVerticalLength"), &T::bleedMarkVerticalLength,
                  &T::setBleedMarkVerticalLength, false)
              .property(QStringLiteral("bleedMarkHorizontalGap"), &T::bleedMarkHorizontalGap,
                  &T::setBleedMarkHorizontalGap, false)
              .property(QStringLiteral("bleedMarkVerticalGap"), &T::bleedMarkVerticalGap,
                  &T::setBleedMarkVerticalGap, false)
              .property(QStringLiteral("bleedMarkHorizontalInset"), &T::bleedMarkHorizontalInset,
                  &T::setBleedMarkHorizontalInset, false)
              .property(QStringLiteral("bleedMarkVerticalInset"), &T::bleedMarkVerticalInset,
                  &T::setBleedMarkVerticalInset, false)
              .property(QStringLiteral("trimMarkHorizontalLength"), &T::trimMarkHorizontalLength,
                  &T::setTrimMarkHorizontalLength, false)
              .property(QStringLiteral("trimMarkVerticalLength"), &T::trimMarkVerticalLength,
                  &T::setTrimMarkVerticalLength, false)
              .property(QStringLiteral("trimMarkHorizontalGap"), &T::trimMarkHorizontalGap,
                  &T::setTrimMarkHorizontalGap, false)
              .property(QStringLiteral("trimMarkVerticalGap"), &T::trimMarkVerticalGap,
                  &T::setTrimMarkVerticalGap, false)
              .property(QStringLiteral("trimMarkHorizontalInset"), &T::trimMarkHorizontalInset,
                  &T::setTrimMarkHorizontalInset, false)
              .property(QStringLiteral("trimMarkVerticalInset"), &T::trimMarkVerticalInset,
                  &T::setTrimMarkVerticalInset, false)
              .property(QStringLiteral("registrationMarkInnerCircleDiameter"),
                  &T::registrationMarkInnerCircleDiameter, &T::setRegistrationMarkInnerCircleDiameter, false)
              .property(QStringLiteral("registrationMarkOuterCircleDiameter"),
                  &T::registrationMarkOuterCircleDiameter, &T::setRegistrationMarkOuterCircleDiameter, false)
              .property(QStringLiteral("registrationMarkCrosshairLength"),
                  &T::registrationMarkCrosshairLength, &T::setRegistrationMarkCrosshairLength, false)
              .property(QStringLiteral("registrationMarkPageGap"), &T::registrationMarkPageGap,
                  &T::setRegistrationMarkPageGap, false)
              .property(QStringLiteral("registrationMarkTrimMarkGap"), &T::registrationMarkTrimMarkGap,
                  &T::setRegistrationMarkTrimMarkGap, false)
              .property(QStringLiteral("fillsRegistrationMarksInnerCircle"),
                  &T::fillsRegistrationMarksInnerCircle, &T::setFillsRegistrationMarksInnerCircle, false)
              .property(QStringLiteral("drawnRegistrationMarks"), &T::drawnRegistrationMarks,
                  &T::setDrawnRegistrationMarks, false)
              .property(QStringLiteral("bleedMarkColor"), &T::bleedMarkColor, &T::setBleedMarkColor, false)
              .property(QStringLiteral("trimMarkColor"), &T::trimMarkColor, &T::setTrimMarkColor, false)
              .property(QStringLiteral("registrationMarkColor"), &T::registrationMarkColor,
                  &T::setRegistrationMarkColor, false)
              .property(QStringLiteral("drawsColorBar"), &T::drawsColorBar, &T::setDrawsColorBar, false)
              .property(QStringLiteral("drawsGrayBar"), &T::drawsGrayBar, &T::setDrawsGrayBar, false)
              .property(
                  QStringLiteral("tintBarSquareSize"), &T::tintBarSquareSize, &T::setTintBarSquareSize, false)
              .property(QStringLiteral("tintBarPageGap"), &T::tintBarPageGap, &T::setTintBarPageGap, false)
              .property(QStringLiteral("tintBarMarkGap"), &T::tintBarMarkGap, &T::setTintBarMarkGap, false)
              .property(QStringLiteral("drawSlugLine"), &T::drawSlugLine, &T::setDrawSlugLine, false)
              .property(QStringLiteral("slugLineHorizontalOffset"), &T::slugLineHorizontalOffset,
                  &T::setSlugLineHorizontalOffset, false)
              .property(QStringLiteral("slugLineVerticalOffset"), &T::slugLineVerticalOffset,
                  &T::setSlugLineVerticalOffset, false)
              .property(
                  QStringLiteral("quartzFilterPath"), &T::quartzFilterPath, &T::setQuartzFilterPath, false)
              .property(QStringLiteral("drawsCMYKPlateIdentifier"), &T::drawsCMYKPlateIdentifier,
                  &T::setDrawsCMYKPlateIdentifier, false)
              .property(QStringLiteral("sheetMarginEvenPagesLeft"), &T::sheetMarginEvenPagesLeft,
                  &T::setSheetMarginEvenPagesLeft, false)
              .property(QStringLiteral("sheetMarginEvenPagesBottom"), &T::sheetMarginEvenPagesBottom,
                  &T::setSheetMarginEvenPagesBottom, false)
              .property(QStringLiteral("sheetMarginEvenPagesRight"), &T::sheetMarginEvenPagesRight,
                  &T::setSheetMarginEvenPagesRight, false)
              .property(QStringLiteral("sheetMarginEvenPagesTop"), &T::sheetMarginEvenPagesTop,
                  &T::setSheetMarginEvenPagesTop, false)
              .property(QStringLiteral("sheetMarginOddPagesLeft"), &T::sheetMarginOddPagesLeft,
                  &T::setSheetMarginOddPagesLeft, false)
              .property(QStringLiteral("sheetMarginOddPagesBottom"), &T::sheetMarginOddPagesBottom,
                  &T::setSheetMarginOddPagesBottom, false)
              .property(QStringLiteral("sheetMarginOddPagesRight"), &T::sheetMarginOddPagesRight,
                  &T::setSheetMarginOddPagesRight, false)
              .property(QStringLiteral("sheetMarginOddPagesTop"), &T::sheetMarginOddPagesTop,
                  &T::setSheetMarginOddPagesTop, false)
              .property(
                  QStringLiteral("cropBoxBoundsLeft"), &T::cropBoxBoundsLeft, &T::setCropBoxBoundsLeft, false)
              .property(QStringLiteral("cropBoxBoundsBottom"), &T::cropBoxBoundsBottom,
                  &T::setCropBoxBoundsBottom, false)
              .property(QStringLiteral("cropBoxBoundsRight"), &T::cropBoxBoundsRight,
                  &T::setCropBoxBoundsRight, false)
              .property(
                  QStringLiteral("cropBoxBoundsTop"), &T::cropBoxBoundsTop, &T::setCropBoxBoundsTop, false)
              .property(QStringLiteral("bleedBoxBoundsLeft"), &T::bleedBoxBoundsLeft,
                  &T::setBleedBoxBoundsLeft, false)
              .property(QStringLiteral("bleedBoxBoundsBottom"), &T::bleedBoxBoundsBottom,
                  &T::setBleedBoxBoundsBottom, false)
              .property(QStringLiteral("bleedBoxBoundsRight"), &T::bleedBoxBoundsRight,
                  &T::setBleedBoxBoundsRight, false)
              .property(
                  QStringLiteral("bleedBoxBoundsTop"), &T::bleedBoxBoundsTop, &T::setBleedBoxBoundsTop, false)
              .property(
                  QStringLiteral("trimBoxBoundsLeft"), &T::trimBoxBoundsLeft, &T::setTrimBoxBoundsLeft, false)
              .property(QStringLiteral("trimBoxBoundsBottom"), &T::trimBoxBoundsBottom,
                  &T::setTrimBoxBoundsBottom, false)
              .property(QStringLiteral("trimBoxBoundsRight"), &T::trimBoxBoundsRight,
                  &T::setTrimBoxBoundsRight, false)
              .property(
                  QStringLiteral("trimBoxBoundsTop"), &T::trimBoxBoundsTop, &T::setTrimBoxBoundsTop, false)
              .property(
                  QStringLiteral("artBoxBoundsLeft"), &T::artBoxBoundsLeft, &T::setArtBoxBoundsLeft, false)
              .property(QStringLiteral("artBoxBoundsBottom"), &T::artBoxBoundsBottom,
                  &T::setArtBoxBoundsBottom, false)
              .property(
                  QStringLiteral("artBoxBoundsRight"), &T::artBoxBoundsRight, &T::setArtBoxBoundsRight, false)
              .property(QStringLiteral("artBoxBoundsTop"), &T::artBoxBoundsTop, &T::setArtBoxBoundsTop, false)
              .property(QStringLiteral("overriddenSourceDisplayBoxBoundsLeft"),
                  &T::overriddenSourceDisplayBoxBoundsLeft, &T::setOverriddenSourceDisplayBoxBoundsLeft,
                  false)
              .property(QStringLiteral("overriddenSourceDisplayBoxBoundsBottom"),
                  &T::overriddenSourceDisplayBoxBoundsBottom, &T::setOverriddenSourceDisplayBoxBoundsBottom,
                  false)
              .property(QStringLiteral("overriddenSourceDisplayBoxBoundsRight"),
                  &T::overriddenSourceDisplayBoxBoundsRight, &T::setOverriddenSourceDisplayBoxBoundsRight,
                  false)
              .property(QStringLiteral("overriddenSourceDisplayBoxBoundsTop"),
                  &T::overriddenSourceDisplayBoxBoundsTop, &T::setOverriddenSourceDisplayBoxBoundsTop, false)
              .property(QStringLiteral("fixedSlotWidth"), &T::fixedSlotWidth, &T::setFixedSlotWidth, false)
              .property(QStringLiteral("fixedSlotHeight"), &T::fixedSlotHeight, &T::setFixedSlotHeight, false)
              .property(QStringLiteral("contentScalingX"), &T::contentScalingX, &T::setContentScalingX, false)
              .property(QStringLiteral("contentScalingY"), &T::contentScalingY, &T::setContentScalingY, false)
              .property(QStringLiteral("sheetWidth"), &T::sheetWidth, &T::setSheetWidth, false)
              .property(QStringLiteral("sheetHeight"), &T::sheetHeight, &T::setSheetHeight, false)
              .custom(
                  QStringLiteral("rows"), [](const T& t) { return QVariant::fromValue(t.rows()); },
                  [](T& t, const QVariant& v) { return setGrid(t, v, true); }, false)
              .custom(
                  QStringLiteral("columns"), [](const T& t) { return QVariant::fromValue(t.columns()); },
                  [](T& t, const QVariant& v) { return setGrid(t, v, false); }, false)
              .custom(QStringLiteral("pageSequenceFrontSide"),
                  [](const T& t) { return QVariant(listOf(t.pageSequenceFrontSide())); })
              .custom(QStringLiteral("pageSequenceBackSide"),
                  [](const T& t) { return QVariant(listOf(t.pageSequenceBackSide())); })
              .custom(QStringLiteral("colorBarColors"),
                  [](const T& t) { return QVariant(listOf(t.colorBarColors())); })
              .custom(QStringLiteral("grayBarColors"),
                  [](const T& t) { return QVariant(listOf(t.grayBarColors())); })
              .readOnly(QStringLiteral("slotsPerSheetSide"), &T::slotsPerSheetSide)
              .readOnly(QStringLiteral("isSelfDuplicatingLayout"), &T::isSelfDuplicatingLayout)
              .build();
    // The reference stays good until the program ends, since the table is static. Many keys
    // overlap: sheetWidth is a part of sheetSize, and the Left, Bottom, Right and Top keys are
    // single edges of a margin or box that also has a key of its own. Rows and columns are custom
    // entries so that a refused number can be reported as false. The page sequences and bar
    // colours are given a getter alone. Keys here follow the accessors and are not the stored
    // ones: contentFit here is contentScalingMode in the dictionary.
    return table;
}
