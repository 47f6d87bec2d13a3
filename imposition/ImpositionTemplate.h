// Every setting of one imposition: the printing sheet and its margins, the
// slot grid with the page sequences and creep steps of each slot, how source
// pages are sized, aligned and flipped in their slots, the sheet-side boxes,
// finishing marks, colour and grey bars, the slug line, step-and-repeat rules
// and the special layouts (common back, split halves, cut stacks). It
// computes nothing about sheets itself.
//
// Lengths are in points. Insets rectangles hold four margins: x left,
// y bottom, width right, height top.
#pragma once

#include "imposition/ImpositionResult.h"
#include "imposition/IntegerPoint.h"
#include "imposition/StepRepeatRule.h"
#include "platform/kv/KVObject.h"
#include "platform/store/PlistValue.h"

#include <QColor>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <limits>
#include <memory>

// Whole values with one member replaced (an inset, or a size's or point's
// member), the others kept as they are.
namespace impositionMember {
// QRectF's own setX moves the left edge and keeps the right one, which would change the width and
// so the right margin. Building a new rectangle leaves the other three numbers alone: (10, 20, 30,
// 40) with v = 15 gives (15, 20, 30, 40), where QRectF::setX would leave a width of 25.
inline QRectF setX(QRectF r, double v)
{
    return { v, r.y(), r.width(), r.height() };
}
// The same reason holds for y: QRectF::setY would keep y + height fixed and so alter the height,
// which is the top margin in an insets rectangle.
inline QRectF setY(QRectF r, double v)
{
    return { r.x(), v, r.width(), r.height() };
}
// The rectangle comes in by value, so the stored setting is untouched until the result is handed
// to the setter of the whole.
inline QRectF setWidth(QRectF r, double v)
{
    return { r.x(), r.y(), v, r.height() };
}
// v is taken as given: a negative margin is neither clamped nor turned round.
inline QRectF setHeight(QRectF r, double v)
{
    return { r.x(), r.y(), r.width(), v };
}
// Overload for sizes. VRL_IMPOSITION_MEMBER calls these helpers by name and the type of the stored
// setting picks the overload, so one macro serves rectangles, sizes and points.
inline QSizeF setWidth(QSizeF s, double v)
{
    return { v, s.height() };
}
inline QSizeF setHeight(QSizeF s, double v)
{
    return { s.width(), v };
}
// Overload for points, which the two members of contentScaling use.
inline QPointF setX(QPointF p, double v)
{
    return { v, p.y() };
}
inline QPointF setY(QPointF p, double v)
{
    return { p.x(), v };
}
} // namespace impositionMember

// A plain setting: getter, and a setter that announces the key.
#define VRL_IMPOSITION_SETTING(Type, name, setter, initial)                                                  \
public:                                                                                                      \
    Type name() const                                                                                        \
    {                                                                                                        \
        return m_##name;                                                                                     \
    }                                                                                                        \
    void setter(const Type& value)                                                                           \
    {                                                                                                        \
        changeValue(QStringLiteral(#name), m_##name, value);                                                 \
    }                                                                                                        \
                                                                                                             \
private:                                                                                                     \
    Type m_##name = initial;

// One member of an insets rectangle, size or point setting.
#define VRL_IMPOSITION_MEMBER(whole, setWhole, name, setter, Member, setMember)                              \
public:                                                                                                      \
    double name() const                                                                                      \
    {                                                                                                        \
        return m_##whole.Member();                                                                           \
    }                                                                                                        \
    void setter(double value)                                                                                \
    {                                                                                                        \
        willChangeValueForKey(QStringLiteral(#name));                                                        \
        setWhole(impositionMember::setMember(m_##whole, value));                                             \
        didChangeValueForKey(QStringLiteral(#name));                                                         \
    }

// Makes the four margin members of one insets setting. Right reads the width and Top the height,
// because the rectangle holds margins and not an extent: (10, 20, 30, 40) reads as left 10, bottom
// 20, right 30, top 40. The first argument must name a setting made by VRL_IMPOSITION_SETTING, as
// the getters read its m_ member. The setter prefix is passed separately because the preprocessor
// cannot capitalise a name.
#define VRL_IMPOSITION_INSETS(whole, setWhole, Prefix, setPrefix)                                            \
    VRL_IMPOSITION_MEMBER(whole, setWhole, Prefix##Left, setPrefix##Left, x, setX)                           \
    VRL_IMPOSITION_MEMBER(whole, setWhole, Prefix##Bottom, setPrefix##Bottom, y, setY)                       \
    VRL_IMPOSITION_MEMBER(whole, setWhole, Prefix##Right, setPrefix##Right, width, setWidth)                 \
    VRL_IMPOSITION_MEMBER(whole, setWhole, Prefix##Top, setPrefix##Top, height, setHeight)

// State comes in three kinds: the grid with its four slot arrays, which setRowsColumns keeps at
// matching lengths; the lists of rules and bar colours, which do not depend on the grid; and the
// plain settings made by the macros, each with its own key. An edit through one of the non-const
// list references announces nothing, so use the matching setter when observers must hear of a
// change. The macro setters pass their value on without a range check.
class VRL_ImpositionTemplate : public plat::KVObject
{
public:
    // The largest number of rows and of columns a grid takes.
    static constexpr int kMaxGrid = 100;
    // Lies outside the box numbers 0 to 4, so it cannot be mistaken for one.
    // ImpositionSourcePage::boundsForBox would read it as the media box, so test for it before
    // asking for a box. It is the initial value of displayBoxForDrawingPages.
    static constexpr qint64 kNoDisplayBox = 2147483647;

    // A template with a new UUID and the name "New Imposition Template".
    VRL_ImpositionTemplate();
    // Takes the default name. It is explicit so that a bare string is not silently turned into a
    // template.
    explicit VRL_ImpositionTemplate(const QString& uniqueID);
    // The ID is stored as given: neither its form nor its uniqueness is checked. Everything else
    // starts from the defaults.
    VRL_ImpositionTemplate(const QString& uniqueID, const QString& name);

    // The text is looked up at the time of the call; a template keeps the name it was given then
    // as plain text.
    static QString defaultName();
    // Twelve fixed colours, built anew on each call. A template holds its own list, so editing
    // that list leaves the defaults as they are.
    static QList<QColor> defaultColorBarColors();
    static QList<QColor> defaultGrayBarColors();

    // Replaces the ID with a new UUID, in capitals and without braces, and returns it. The other
    // settings stay, but anything that remembers the template by its old ID no longer matches.
    QString resetUniqueID();

    // ---- grid
    quint16 rows() const { return m_rows; }
    quint16 columns() const { return m_columns; }
    // Refuses rows or columns outside 0 to kMaxGrid with a message (nothing
    // changes then). Unchanged values announce nothing and leave the slot
    // arrays as they are.
    ImpositionStatus setRowsColumns(qint64 rows, qint64 columns);
    // Passes the current column count along, so that the range check and the refitting of the slot
    // arrays stay in one place. The parameter is wider than the stored count so that an oversized
    // value reaches the check whole.
    ImpositionStatus setRows(qint64 rows) { return setRowsColumns(rows, m_columns); }
    // With 2 rows, setColumns(3) leaves six entries in each slot array, and setColumns(101) is
    // refused and leaves all as it was.
    ImpositionStatus setColumns(qint64 columns) { return setRowsColumns(m_rows, columns); }
    // Brings the four slot arrays to slotsPerSheetSide entries. setRowsColumns calls it when the
    // grid really changes; an array given another length through its setter or its reference stays
    // that way until then or until this is called directly.
    void updateSlotDependentArrays();
    // One factor is widened before the product is taken. The result is 0 when either count is 0,
    // and at most 100 times 100 = 10000 for a grid accepted by setRowsColumns.
    quint64 slotsPerSheetSide() const { return quint64(m_rows) * m_columns; }
    // True when the entries of each side's page sequence can be sorted into equal pairs and the
    // halves are not split. Both sides must pass. A side with no slots or an odd number of them
    // fails, so a new template with its single slot answers false.
    bool isSelfDuplicatingLayout() const;
    // side 0 front, else back; a slot index past the sequence changes nothing.
    void setSlotIndexOfSide(quint64 slot, int side, qint64 layoutIndex);

    // The slot arrays, handed out by reference.
    QList<qint64>& pageSequenceFrontSide() { return m_pageSequenceFrontSide; }
    const QList<qint64>& pageSequenceFrontSide() const { return m_pageSequenceFrontSide; }
    // Takes the list whatever its length and does not fit it to the grid, so pass
    // slotsPerSheetSide entries.
    void setPageSequenceFrontSide(const QList<qint64>& v)
    {
        changeValue(QStringLiteral("pageSequenceFrontSide"), m_pageSequenceFrontSide, v);
    }
    // Writing through this reference changes the template at once without announcing
    // pageSequenceBackSide. The reference is good only while the template lives.
    QList<qint64>& pageSequenceBackSide() { return m_pageSequenceBackSide; }
    const QList<qint64>& pageSequenceBackSide() const { return m_pageSequenceBackSide; }
    // Independent of the front side: setting one sequence does not derive or adjust the other.
    void setPageSequenceBackSide(const QList<qint64>& v)
    {
        changeValue(QStringLiteral("pageSequenceBackSide"), m_pageSequenceBackSide, v);
    }
    // One point per slot. Slots added by a larger grid get a default-made point here, whereas the
    // page sequences get numbered entries.
    QList<TQIntegerPoint>& slotCreepIndexesFrontSide() { return m_slotCreepIndexesFrontSide; }
    const QList<TQIntegerPoint>& slotCreepIndexesFrontSide() const { return m_slotCreepIndexesFrontSide; }
    // A list of the wrong length is stored as it is; the next change of the grid cuts it or pads
    // it with default points.
    void setSlotCreepIndexesFrontSide(const QList<TQIntegerPoint>& v)
    {
        changeValue(QStringLiteral("slotCreepIndexesFrontSide"), m_slotCreepIndexesFrontSide, v);
    }
    QList<TQIntegerPoint>& slotCreepIndexesBackSide() { return m_slotCreepIndexesBackSide; }
    const QList<TQIntegerPoint>& slotCreepIndexesBackSide() const { return m_slotCreepIndexesBackSide; }
    // Does not touch the front side's steps, so a caller that wants both sides alike must set
    // both.
    void setSlotCreepIndexesBackSide(const QList<TQIntegerPoint>& v)
    {
        changeValue(QStringLiteral("slotCreepIndexesBackSide"), m_slotCreepIndexesBackSide, v);
    }

    // The list holds shared pointers, so a copy of it shares the rules themselves: editing a rule
    // through one copy shows in the other.
    QList<std::shared_ptr<VRL_StepRepeatRule>>& stepAndRepeatRules() { return m_stepAndRepeatRules; }
    const QList<std::shared_ptr<VRL_StepRepeatRule>>& stepAndRepeatRules() const
    {
        return m_stepAndRepeatRules;
    }
    // Shares ownership of the rules and does not clone them. A later edit inside a rule does not
    // pass through here and so does not announce stepAndRepeatRules.
    void setStepAndRepeatRules(const QList<std::shared_ptr<VRL_StepRepeatRule>>& v)
    {
        changeValue(QStringLiteral("stepAndRepeatRules"), m_stepAndRepeatRules, v);
    }
    // Starts as defaultColorBarColors. Its length is free, none included, as it is not tied to the
    // grid and updateSlotDependentArrays leaves it alone.
    QList<QColor>& colorBarColors() { return m_colorBarColors; }
    const QList<QColor>& colorBarColors() const { return m_colorBarColors; }
    void setColorBarColors(const QList<QColor>& v)
    {
        changeValue(QStringLiteral("colorBarColors"), m_colorBarColors, v);
    }
    QList<QColor>& grayBarColors() { return m_grayBarColors; }
    const QList<QColor>& grayBarColors() const { return m_grayBarColors; }
    // Takes any colours: nothing here checks that the entries are neutral greys or that they run
    // in order.
    void setGrayBarColors(const QList<QColor>& v)
    {
        changeValue(QStringLiteral("grayBarColors"), m_grayBarColors, v);
    }

    // ---- dictionary form (the templates file)
    plat::PlistValue dictionaryForSerialization() const;
    // Reads the settings of a dictionary into this template (its unique ID
    // stays). A grid, sequence or rule amount out of range refuses the whole
    // dictionary with a message and changes nothing.
    ImpositionStatus deserializeFromDictionary(const plat::PlistValue& dict);

    // Every setting by its key (valueForKey / setValueForKey); the arrays
    // are read only by key. Rows and columns outside the grid's limits are
    // refused.
    const plat::PropertyTable& kvTable() const override;
    // Does nothing whatever the key, so clearing a number field does not turn its setting into 0.
    void setNilValueForKey(const QString& key) override;
    // Answers with an invalid QVariant, so a caller can tell an unknown key by isValid().
    QVariant valueForUndefinedKey(const QString& key) const override;

    // Each use creates the private m_ member as well as its accessors: sheetThickness gives
    // m_sheetThickness, sheetThickness() and setSheetThickness(). The key is the getter's name, so
    // renaming a setting also renames its key, and code that reaches it by key must follow. An
    // initial value with a comma needs round brackets, as in QSizeF(595, 842), since a comma
    // inside bare braces would split the macro's arguments. The empty braces of an insets setting
    // mean four margins of 0.
    VRL_IMPOSITION_SETTING(QString, name, setName, {})
    VRL_IMPOSITION_SETTING(QString, uniqueID, setUniqueID, {})
    VRL_IMPOSITION_SETTING(QSizeF, sheetSize, setSheetSize, QSizeF(595, 842))
    VRL_IMPOSITION_SETTING(QRectF, sheetMarginsOddPages, setSheetMarginsOddPages, {})
    VRL_IMPOSITION_SETTING(QRectF, sheetMarginsEvenPages, setSheetMarginsEvenPages, {})
    VRL_IMPOSITION_SETTING(double, sheetThickness, setSheetThickness, 0)
    VRL_IMPOSITION_SETTING(quint16, sheetsPerSignature, setSheetsPerSignature, 0)
    VRL_IMPOSITION_SETTING(qint64, slotSizeMode, setSlotSizeMode, 0)
    VRL_IMPOSITION_SETTING(QSizeF, fixedSlotSize, setFixedSlotSize, QSizeF(0, 0))
    VRL_IMPOSITION_SETTING(qint64, contentFit, setContentFit, 1)
    VRL_IMPOSITION_SETTING(QPointF, contentScaling, setContentScaling, QPointF(1, 1))
    VRL_IMPOSITION_SETTING(qint64, alignmentWithinSlot, setAlignmentWithinSlot, 5)
    VRL_IMPOSITION_SETTING(qint64, requestedSourceDisplayBox, setRequestedSourceDisplayBox, 0)
    VRL_IMPOSITION_SETTING(qint64, displayBoxForDrawingPages, setDisplayBoxForDrawingPages, kNoDisplayBox)
    VRL_IMPOSITION_SETTING(bool, overrideRequestedDisplayBox, setOverrideRequestedDisplayBox, false)
    VRL_IMPOSITION_SETTING(QRectF, overriddenSourceDisplayBoxBounds, setOverriddenSourceDisplayBoxBounds, {})
    VRL_IMPOSITION_SETTING(
        bool, mirrorRequestedDisplayBoxOnOppositePages, setMirrorRequestedDisplayBoxOnOppositePages, false)
    VRL_IMPOSITION_SETTING(quint16, columnGroupingBy, setColumnGroupingBy, 0)
    VRL_IMPOSITION_SETTING(quint16, rowGroupingBy, setRowGroupingBy, 0)
    VRL_IMPOSITION_SETTING(double, horizontalInterGroupGutter, setHorizontalInterGroupGutter, 0)
    VRL_IMPOSITION_SETTING(double, verticalInterGroupGutter, setVerticalInterGroupGutter, 0)
    VRL_IMPOSITION_SETTING(bool, flipsEvenRows, setFlipsEvenRows, false)
    VRL_IMPOSITION_SETTING(bool, flipsOddRows, setFlipsOddRows, false)
    VRL_IMPOSITION_SETTING(bool, flipsEvenColumns, setFlipsEvenColumns, false)
    VRL_IMPOSITION_SETTING(bool, flipsOddColumns, setFlipsOddColumns, false)
    VRL_IMPOSITION_SETTING(bool, reversesRowFlippingOnBackSide, setReversesRowFlippingOnBackSide, false)
    VRL_IMPOSITION_SETTING(bool, reversesColumnFlippingOnBackSide, setReversesColumnFlippingOnBackSide, false)
    VRL_IMPOSITION_SETTING(qint64, cropBoxType, setCropBoxType, 0)
    VRL_IMPOSITION_SETTING(qint64, bleedBoxType, setBleedBoxType, 0)
    VRL_IMPOSITION_SETTING(qint64, trimBoxType, setTrimBoxType, 0)
    VRL_IMPOSITION_SETTING(qint64, artBoxType, setArtBoxType, 0)
    VRL_IMPOSITION_SETTING(QRectF, cropBoxBounds, setCropBoxBounds, {})
    VRL_IMPOSITION_SETTING(QRectF, bleedBoxBounds, setBleedBoxBounds, {})
    VRL_IMPOSITION_SETTING(QRectF, trimBoxBounds, setTrimBoxBounds, {})
    VRL_IMPOSITION_SETTING(QRectF, artBoxBounds, setArtBoxBounds, {})
    VRL_IMPOSITION_SETTING(bool, autoApplyMirroredTrimBox, setAutoApplyMirroredTrimBox, false)
    VRL_IMPOSITION_SETTING(bool, drawsMediaBox, setDrawsMediaBox, false)
    VRL_IMPOSITION_SETTING(bool, drawsCropBox, setDrawsCropBox, false)
    VRL_IMPOSITION_SETTING(bool, drawsBleedBox, setDrawsBleedBox, false)
    VRL_IMPOSITION_SETTING(bool, drawsTrimBox, setDrawsTrimBox, false)
    VRL_IMPOSITION_SETTING(bool, drawsArtBox, setDrawsArtBox, false)
    VRL_IMPOSITION_SETTING(bool, stepAndRepeat, setStepAndRepeat, false)
    VRL_IMPOSITION_SETTING(
        bool, centersContentsWithinSheetMargins, setCentersContentsWithinSheetMargins, false)
    VRL_IMPOSITION_SETTING(bool, sheetBreakForEachRule, setSheetBreakForEachRule, false)
    VRL_IMPOSITION_SETTING(bool, usesCommonBack, setUsesCommonBack, false)
    VRL_IMPOSITION_SETTING(bool, singleCommonBackAtEnd, setSingleCommonBackAtEnd, false)
    VRL_IMPOSITION_SETTING(bool, splitHalves, setSplitHalves, false)
    VRL_IMPOSITION_SETTING(qint32, splitHalvesImpositionType, setSplitHalvesImpositionType, 0)
    VRL_IMPOSITION_SETTING(qint32, readingDirection, setReadingDirection, 0)
    VRL_IMPOSITION_SETTING(qint32, cutStackType, setCutStackType, 0)
    VRL_IMPOSITION_SETTING(quint64, numberOfBlankPagesToPrefix, setNumberOfBlankPagesToPrefix, 0)
    VRL_IMPOSITION_SETTING(bool, framesPages, setFramesPages, false)
    VRL_IMPOSITION_SETTING(double, pageFrameThickness, setPageFrameThickness, 0)
    VRL_IMPOSITION_SETTING(QColor, pageFrameColor, setPageFrameColor, QColor(Qt::black))
    VRL_IMPOSITION_SETTING(bool, framesSlots, setFramesSlots, false)
    VRL_IMPOSITION_SETTING(double, slotFrameThickness, setSlotFrameThickness, 0)
    VRL_IMPOSITION_SETTING(QColor, slotFrameColor, setSlotFrameColor, QColor(Qt::black))
    VRL_IMPOSITION_SETTING(bool, drawsTrimMarks, setDrawsTrimMarks, false)
    VRL_IMPOSITION_SETTING(bool, drawsBleedMarks, setDrawsBleedMarks, false)
    VRL_IMPOSITION_SETTING(bool, drawsRegistrationMarks, setDrawsRegistrationMarks, false)
    VRL_IMPOSITION_SETTING(bool, derivesMarksFromSourcePages, setDerivesMarksFromSourcePages, false)
    VRL_IMPOSITION_SETTING(bool, basesMarksOnSlotBounds, setBasesMarksOnSlotBounds, false)
    VRL_IMPOSITION_SETTING(bool, forcesInnerBleedMarks, setForcesInnerBleedMarks, false)
    VRL_IMPOSITION_SETTING(bool, forcesInnerTrimMarks, setForcesInnerTrimMarks, false)
    VRL_IMPOSITION_SETTING(bool, drawsCenterBleedMarks, setDrawsCenterBleedMarks, false)
    VRL_IMPOSITION_SETTING(bool, drawsCenterTrimMarks, setDrawsCenterTrimMarks, false)
    VRL_IMPOSITION_SETTING(bool, trimMarksManual, setTrimMarksManual, false)
    VRL_IMPOSITION_SETTING(bool, bleedMarksManual, setBleedMarksManual, false)
    VRL_IMPOSITION_SETTING(bool, forcesSolidTrimMarks, setForcesSolidTrimMarks, false)
    VRL_IMPOSITION_SETTING(double, finishingMarksLineWidth, setFinishingMarksLineWidth, 0)
    VRL_IMPOSITION_SETTING(double, bleedMarkHorizontalLength, setBleedMarkHorizontalLength, 10)
    VRL_IMPOSITION_SETTING(double, bleedMarkVerticalLength, setBleedMarkVerticalLength, 10)
    VRL_IMPOSITION_SETTING(double, bleedMarkHorizontalGap, setBleedMarkHorizontalGap, 0)
    VRL_IMPOSITION_SETTING(double, bleedMarkVerticalGap, setBleedMarkVerticalGap, 0)
    VRL_IMPOSITION_SETTING(double, bleedMarkHorizontalInset, setBleedMarkHorizontalInset, 0)
    VRL_IMPOSITION_SETTING(double, bleedMarkVerticalInset, setBleedMarkVerticalInset, 0)
    VRL_IMPOSITION_SETTING(double, trimMarkHorizontalLength, setTrimMarkHorizontalLength, 10)
    VRL_IMPOSITION_SETTING(double, trimMarkVerticalLength, setTrimMarkVerticalLength, 10)
    VRL_IMPOSITION_SETTING(double, trimMarkHorizontalGap, setTrimMarkHorizontalGap, 0)
    VRL_IMPOSITION_SETTING(double, trimMarkVerticalGap, setTrimMarkVerticalGap, 0)
    VRL_IMPOSITION_SETTING(double, trimMarkHorizontalInset, setTrimMarkHorizontalInset, 0)
    VRL_IMPOSITION_SETTING(double, trimMarkVerticalInset, setTrimMarkVerticalInset, 0)
    VRL_IMPOSITION_SETTING(
        double, registrationMarkInnerCircleDiameter, setRegistrationMarkInnerCircleDiameter, 5)
    VRL_IMPOSITION_SETTING(
        double, registrationMarkOuterCircleDiameter, setRegistrationMarkOuterCircleDiameter, 10)
    VRL_IMPOSITION_SETTING(double, registrationMarkCrosshairLength, setRegistrationMarkCrosshairLength, 15)
    VRL_IMPOSITION_SETTING(double, registrationMarkPageGap, setRegistrationMarkPageGap, 0)
    VRL_IMPOSITION_SETTING(double, registrationMarkTrimMarkGap, setRegistrationMarkTrimMarkGap, 0)
    VRL_IMPOSITION_SETTING(
        bool, fillsRegistrationMarksInnerCircle, setFillsRegistrationMarksInnerCircle, false)
    VRL_IMPOSITION_SETTING(quint64, drawnRegistrationMarks, setDrawnRegistrationMarks, 0)
    VRL_IMPOSITION_SETTING(QColor, bleedMarkColor, setBleedMarkColor, QColor(Qt::black))
    VRL_IMPOSITION_SETTING(QColor, trimMarkColor, setTrimMarkColor, QColor(Qt::black))
    VRL_IMPOSITION_SETTING(QColor, registrationMarkColor, setRegistrationMarkColor, QColor(Qt::black))
    VRL_IMPOSITION_SETTING(bool, drawsColorBar, setDrawsColorBar, false)
    VRL_IMPOSITION_SETTING(bool, drawsGrayBar, setDrawsGrayBar, false)
    VRL_IMPOSITION_SETTING(double, tintBarSquareSize, setTintBarSquareSize, 0)
    VRL_IMPOSITION_SETTING(double, tintBarPageGap, setTintBarPageGap, 0)
    VRL_IMPOSITION_SETTING(double, tintBarMarkGap, setTintBarMarkGap, 0)
    VRL_IMPOSITION_SETTING(bool, drawSlugLine, setDrawSlugLine, false)
    VRL_IMPOSITION_SETTING(double, slugLineHorizontalOffset, setSlugLineHorizontalOffset, 0)
    VRL_IMPOSITION_SETTING(double, slugLineVerticalOffset, setSlugLineVerticalOffset, 0)
    VRL_IMPOSITION_SETTING(QString, quartzFilterPath, setQuartzFilterPath, {})
    VRL_IMPOSITION_SETTING(bool, drawsCMYKPlateIdentifier, setDrawsCMYKPlateIdentifier, false)

public:
    // A second name for stepAndRepeat(), reading the same flag. The access label above is needed
    // because each setting macro ends in a private section.
    bool isStepAndRepeat() const { return m_stepAndRepeat; }

    // The members below have no storage of their own; they read and replace parts of the whole
    // settings, so the two cannot drift apart. With margins (5, 6, 7, 8),
    // setSheetMarginEvenPagesLeft(12) stores (12, 6, 7, 8) and announces sheetMarginsEvenPages
    // within the change of sheetMarginEvenPagesLeft. The setter of the whole names just its own
    // key, not those of its members. Note the spelling: sheetMargins for the whole, sheetMargin
    // for the members.
    VRL_IMPOSITION_INSETS(
        sheetMarginsEvenPages, setSheetMarginsEvenPages, sheetMarginEvenPages, setSheetMarginEvenPages)
    VRL_IMPOSITION_INSETS(
        sheetMarginsOddPages, setSheetMarginsOddPages, sheetMarginOddPages, setSheetMarginOddPages)
    VRL_IMPOSITION_INSETS(cropBoxBounds, setCropBoxBounds, cropBoxBounds, setCropBoxBounds)
    VRL_IMPOSITION_INSETS(bleedBoxBounds, setBleedBoxBounds, bleedBoxBounds, setBleedBoxBounds)
    VRL_IMPOSITION_INSETS(trimBoxBounds, setTrimBoxBounds, trimBoxBounds, setTrimBoxBounds)
    VRL_IMPOSITION_INSETS(artBoxBounds, setArtBoxBounds, artBoxBounds, setArtBoxBounds)
    VRL_IMPOSITION_INSETS(overriddenSourceDisplayBoxBounds, setOverriddenSourceDisplayBoxBounds,
        overriddenSourceDisplayBoxBounds, setOverriddenSourceDisplayBoxBounds)
    VRL_IMPOSITION_MEMBER(fixedSlotSize, setFixedSlotSize, fixedSlotWidth, setFixedSlotWidth, width, setWidth)
    VRL_IMPOSITION_MEMBER(
        fixedSlotSize, setFixedSlotSize, fixedSlotHeight, setFixedSlotHeight, height, setHeight)
    VRL_IMPOSITION_MEMBER(contentScaling, setContentScaling, contentScalingX, setContentScalingX, x, setX)
    VRL_IMPOSITION_MEMBER(contentScaling, setContentScaling, contentScalingY, setContentScalingY, y, setY)

    // These two store into the sheet size directly: only their own key is announced.
    double sheetWidth() const { return m_sheetSize.width(); }
    // Keeps the height: from the initial 595 by 842, setSheetWidth(842) gives 842 by 842. Turning
    // a sheet therefore takes both calls, or one of setSheetSize, which announces sheetSize.
    void setSheetWidth(double width);
    double sheetHeight() const { return m_sheetSize.height(); }
    // Keeps the width. No lower limit is applied, so a zero or negative height is stored as given.
    void setSheetHeight(double height);

private:
    // The initial grid of one slot must agree with the single entries of the four arrays below,
    // because the constructors do not call updateSlotDependentArrays.
    quint16 m_rows = 1;
    quint16 m_columns = 1;
    // Entries count from 1, so a new template has the first page on the front and the second on
    // the back.
    QList<qint64> m_pageSequenceFrontSide { 1 };
    QList<qint64> m_pageSequenceBackSide { 2 };
    QList<TQIntegerPoint> m_slotCreepIndexesFrontSide { TQIntegerPoint() };
    QList<TQIntegerPoint> m_slotCreepIndexesBackSide { TQIntegerPoint() };
    // Empty at first and independent of the stepAndRepeat flag: setting either one leaves the
    // other as it is.
    QList<std::shared_ptr<VRL_StepRepeatRule>> m_stepAndRepeatRules;
    // Has no initial value here; all three constructors end in the one that fills both colour
    // lists.
    QList<QColor> m_colorBarColors;
    QList<QColor> m_grayBarColors;
};
