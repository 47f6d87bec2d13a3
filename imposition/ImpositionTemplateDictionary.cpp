// The property-list dictionary of a template, as the templates file keeps it.
// Reals go through single precision; colours are written in the kit's stored
// colour form and read from it, from its data form or from keyed archives.
#include "imposition/ImpositionTemplate.h"

#include "platform/l10n/Strings.h"
#include "platform/store/ColorCodec.h"
#include "platform/store/GeometryStrings.h"

#include <algorithm>

using plat::PlistArray;
using plat::PlistDict;
using plat::PlistValue;
namespace GS = plat::GeometryStrings;

namespace {

// Passes a double through float before it is stored, so a real written here holds a value that a
// float can represent. readReal narrows in the same way, so a stored value stays put over repeated
// saves and loads: 0.1 is written as about 0.10000000149, and that number passes both conversions
// again unchanged. A member set to 0.1 in memory therefore differs slightly from the same member
// after one save and load.
PlistValue real(double v)
{
    return PlistValue(double(float(v)));
}

// Narrows on the way in as well, because a dictionary may carry more digits than a float keeps. A
// stored 12.3456789 reaches the setter as the nearest float, about 12.345679, just as if real()
// had written it.
double readReal(const PlistValue& v)
{
    return double(float(v.toReal()));
}

// An absent key arrives here as an invalid value and gives nullopt before the codec is asked.
// Callers take nullopt as a sign to leave the present colour alone, so it must not be turned into
// a default colour here.
std::optional<QColor> readColor(const PlistValue& v)
{
    if (!v.isValid())
        return std::nullopt;
    return plat::ColorCodec::decode(v);
}

// Takes a list in either of two forms: a data value holding one keyed archive of the whole list,
// or an array with one colour per item. The result has two kinds of nothing: nullopt means no
// usable list, and readMarksAndBars then keeps the present bar, while an empty array gives an
// empty list, which replaces the bar.
std::optional<QList<QColor>> readColorList(const PlistValue& v)
{
    if (v.isData())
        return plat::ColorCodec::listFromKeyedArchive(v.toData());
    if (!v.isArray())
        return std::nullopt;
    QList<QColor> colors;
    for (const PlistValue& item : v.array()) {
        const std::optional<QColor> c = readColor(item);
        // One unreadable entry rejects the whole list instead of shortening it. A bar of four
        // colours whose third cannot be decoded gives nullopt, not a bar of three, so the colours
        // never shift position.
        if (!c)
            return std::nullopt;
        colors.append(*c);
    }
    return colors;
}

// Writes an array even for an empty list. That keeps an emptied bar distinct from a missing key,
// since readColorList returns an empty list for the first and nullopt for the second.
PlistValue colorList(const QList<QColor>& colors)
{
    PlistArray a;
    for (const QColor& c : colors)
        a.push_back(plat::ColorCodec::toPlist(c));
    return PlistValue(std::move(a));
}

// Rectangles are kept as strings, in the form GS::stringFromRect writes. For the margins the four
// numbers are not a position and a size: readOlderKeys takes x, y, width and height as left,
// bottom, right and top, so geometric QRectF operations on them would give wrong edges.
QRectF readRect(const PlistValue& v)
{
    return GS::rectFromString(v.toString());
}

} // namespace

// Copies the members into a flat dictionary, one key per setting, without changing the template.
// The keys are the stored format and several differ from the member names, for example
// contentScalingMode for m_contentFit and evenRowsFlipped for m_flipsEvenRows. Renaming a member
// is free, but a changed key must change in the reading functions below too, or existing
// dictionaries lose that setting.
PlistValue VRL_ImpositionTemplate::dictionaryForSerialization() const
{
    PlistDict d;
    // The value is taken by copy and moved into the dictionary, so temporaries such as the arrays
    // built below are handed over without a second copy. Keys go through fromLatin1 here and in
    // DictionaryIn, so they must stay within Latin-1 to match on both sides.
    auto put = [&](const char* key, PlistValue v) { d.insert(QString::fromLatin1(key), std::move(v)); };
    // This helper and the next fix the parameter type, so that a member becomes a bool or a qint64
    // before PlistValue is built. Without them the constructor chosen would depend on how each
    // member happens to be declared.
    auto flag = [&](const char* key, bool v) { put(key, PlistValue(v)); };
    auto integer = [&](const char* key, qint64 v) { put(key, PlistValue(v)); };
    auto rect = [&](const char* key, const QRectF& r) { put(key, PlistValue(GS::stringFromRect(r))); };
    put("name", PlistValue(m_name));
    put("uniqueID", PlistValue(m_uniqueID));
    put("sheetSize", PlistValue(GS::stringFromSize(m_sheetSize)));
    rect("sheetMarginsEvenPages", m_sheetMarginsEvenPages);
    rect("sheetMarginsOddPages", m_sheetMarginsOddPages);
    put("sheetThickness", real(m_sheetThickness));
    integer("rows", m_rows);
    integer("columns", m_columns);
    integer("sheetsPerSignature", m_sheetsPerSignature);
    // Keeps the order and any repeated page numbers, since readSheetAndSlots rebuilds the sequence
    // by position. An empty sequence becomes an empty array.
    auto sequence = [](const QList<qint64>& s) {
        PlistArray a;
        for (qint64 v : s)
            a.emplace_back(v);
        return PlistValue(std::move(a));
    };
    put("pageSequenceFrontSide", sequence(m_pageSequenceFrontSide));
    put("pageSequenceBackSide", sequence(m_pageSequenceBackSide));
    // Each creep point is stored as its string form, which readCreepAndGrid parses again with
    // TQIntegerPoint::fromString. The two string functions must stay a matching pair.
    auto points = [](const QList<TQIntegerPoint>& s) {
        PlistArray a;
        for (const TQIntegerPoint& p : s)
            a.emplace_back(p.string());
        return PlistValue(std::move(a));
    };
    put("slotCreepIndexesFrontSide", points(m_slotCreepIndexesFrontSide));
    put("slotCreepIndexesBackSide", points(m_slotCreepIndexesBackSide));
    integer("slotSizeMode", m_slotSizeMode);
    put("fixedSlotSize", PlistValue(GS::stringFromSize(m_fixedSlotSize)));
    integer("contentScalingMode", m_contentFit);
    put("contentScaling", PlistValue(GS::stringFromPoint(m_contentScaling)));
    // The words are crossed on purpose in the key names: the horizontal key holds the grouping of
    // columns and the vertical key the grouping of rows. readSheetAndSlots maps them back the same
    // way.
    integer("horizontalSlotGrouping", m_columnGroupingBy);
    integer("verticalSlotGrouping", m_rowGroupingBy);
    put("horizontalInterGroupGutter", real(m_horizontalInterGroupGutter));
    put("verticalInterGroupGutter", real(m_verticalInterGroupGutter));
    integer("alignmentWithinSlot", m_alignmentWithinSlot);
    integer("cropBoxType", m_cropBoxType);
    rect("cropBoxBounds", m_cropBoxBounds);
    integer("bleedBoxType", m_bleedBoxType);
    rect("bleedBoxBounds", m_bleedBoxBounds);
    integer("trimBoxType", m_trimBoxType);
    rect("trimBoxBounds", m_trimBoxBounds);
    integer("artBoxType", m_artBoxType);
    rect("artBoxBounds", m_artBoxBounds);
    // Written at full 64-bit width because the value may be the largest qint64, which readBoxes
    // sets when the dictionary names no box.
    integer("displayBoxToUse", m_displayBoxForDrawingPages);
    put("pageFrameThickness", real(m_pageFrameThickness));
    put("slotFrameThickness", real(m_slotFrameThickness));
    put("pageFrameColor", plat::ColorCodec::toPlist(m_pageFrameColor));
    put("slotFrameColor", plat::ColorCodec::toPlist(m_slotFrameColor));
    flag("evenRowsFlipped", m_flipsEvenRows);
    flag("oddRowsFlipped", m_flipsOddRows);
    flag("evenColumnsFlipped", m_flipsEvenColumns);
    flag("oddColumnsFlipped", m_flipsOddColumns);
    flag("reversesRowFlippingOnBackSide", m_reversesRowFlippingOnBackSide);
    flag("reversesColumnFlippingOnBackSide", m_reversesColumnFlippingOnBackSide);
    flag("derivesMarksFromSourcePages", m_derivesMarksFromSourcePages);
    flag("basesMarksOnSlotBounds", m_basesMarksOnSlotBounds);
    flag("forcesInnerBleedMarks", m_forcesInnerBleedMarks);
    flag("forcesInnerTrimMarks", m_forcesInnerTrimMarks);
    flag("drawsCenterBleedMarks", m_drawsCenterBleedMarks);
    flag("drawsCenterTrimMarks", m_drawsCenterTrimMarks);
    flag("bleedMarksManual", m_bleedMarksManual);
    flag("trimMarksManual", m_trimMarksManual);
    flag("isStepAndRepeatTemplate", m_stepAndRepeat);
    flag("centersContentsWithinSheetMargins", m_centersContentsWithinSheetMargins);
    flag("sheetBreakForEachRule", m_sheetBreakForEachRule);
    flag("drawsTrimMarks", m_drawsTrimMarks);
    flag("drawsBleedMarks", m_drawsBleedMarks);
    flag("drawsRegistrationMarks", m_drawsRegistrationMarks);
    flag("fillsRegistrationMarksInnerCircle", m_fillsRegistrationMarksInnerCircle);
    flag("drawsColorBar", m_drawsColorBar);
    flag("drawsGrayBar", m_drawsGrayBar);
    flag("drawsMediaBox", m_drawsMediaBox);
    flag("drawsCropBox", m_drawsCropBox);
    flag("drawsBleedBox", m_drawsBleedBox);
    flag("drawsTrimBox", m_drawsTrimBox);
    flag("drawsArtBox", m_drawsArtBox);
    flag("framesPages", m_framesPages);
    flag("framesSlots", m_framesSlots);
    flag("usesCommonBack", m_usesCommonBack);
    flag("singleCommonBackAtEnd", m_singleCommonBackAtEnd);
    flag("splitHalves", m_splitHalves);
    integer("splitHalvesImpositionType", m_splitHalvesImpositionType);
    flag("autoApplyMirroredTrimBox", m_autoApplyMirroredTrimBox);
    put("colorBarColors", colorList(m_colorBarColors));
    put("grayBarColors", colorList(m_grayBarColors));
    put("tintBarSquareSize", real(m_tintBarSquareSize));
    put("tintBarPageGap", real(m_tintBarPageGap));
    put("tintBarMarkGap", real(m_tintBarMarkGap));
    put("finishingMarksLineWidth", real(m_finishingMarksLineWidth));
    put("bleedMarkHorizontalLength", real(m_bleedMarkHorizontalLength));
    put("bleedMarkVerticalLength", real(m_bleedMarkVerticalLength));
    put("bleedMarkHorizontalGap", real(m_bleedMarkHorizontalGap));
    put("bleedMarkVerticalGap", real(m_bleedMarkVerticalGap));
    put("bleedMarkHorizontalInset", real(m_bleedMarkHorizontalInset));
    put("bleedMarkVerticalInset", real(m_bleedMarkVerticalInset));
    put("trimMarkHorizontalLength", real(m_trimMarkHorizontalLength));
    put("trimMarkVerticalLength", real(m_trimMarkVerticalLength));
    put("trimMarkHorizontalGap", real(m_trimMarkHorizontalGap));
    put("trimMarkVerticalGap", real(m_trimMarkVerticalGap));
    put("trimMarkHorizontalInset", real(m_trimMarkHorizontalInset));
    put("trimMarkVerticalInset", real(m_trimMarkVerticalInset));
    put("registrationMarkInnerCircleDiameter", real(m_registrationMarkInnerCircleDiameter));
    put("registrationMarkOuterCircleDiameter", real(m_registrationMarkOuterCircleDiameter));
    put("registrationMarkCrosshairLength", real(m_registrationMarkCrosshairLength));
    put("registrationMarkPageGap", real(m_registrationMarkPageGap));
    put("registrationMarkTrimMarkGap", real(m_registrationMarkTrimMarkGap));
    // The marks travel as a signed integer and readMarksAndBars casts them back to quint64. The
    // bits survive that trip: a value with all 64 bits set is written as -1 and read as all bits
    // set again.
    integer("drawnRegistrationMarks", qint64(m_drawnRegistrationMarks));
    put("bleedMarkColor", plat::ColorCodec::toPlist(m_bleedMarkColor));
    put("trimMarkColor", plat::ColorCodec::toPlist(m_trimMarkColor));
    put("registrationMarkColor", plat::ColorCodec::toPlist(m_registrationMarkColor));
    flag("forcesSolidTrimMarks", m_forcesSolidTrimMarks);
    flag("drawsCMYKPlateIdentifier", m_drawsCMYKPlateIdentifier);
    integer("requestedSourceDisplayBox", m_requestedSourceDisplayBox);
    flag("overrideRequestedDisplayBox", m_overrideRequestedDisplayBox);
    rect("overriddenSourceDisplayBoxBounds", m_overriddenSourceDisplayBoxBounds);
    flag("mirrorRequestedDisplayBoxOnOppositePages", m_mirrorRequestedDisplayBoxOnOppositePages);
    integer("readingDirection", m_readingDirection);
    // The cut stack and the slug line, which the older form did not keep:
    // written only when set, so that a template without them keeps that form.
    if (m_cutStackType != 0)
        integer("cutStackType", m_cutStackType);
    if (m_drawSlugLine)
        flag("drawSlugLine", true);
    // The offset is compared with zero as the member holds it, before real() narrows it. Both slug
    // line offsets are independent of the flag above, so an offset is kept even while the slug
    // line is switched off.
    if (m_slugLineHorizontalOffset != 0)
        put("slugLineHorizontalOffset", real(m_slugLineHorizontalOffset));
    if (m_slugLineVerticalOffset != 0)
        put("slugLineVerticalOffset", real(m_slugLineVerticalOffset));
    // A template without rules gets no key at all. deserializeFromDictionary treats a missing key
    // and an empty array alike, as no rules, so leaving it out loses nothing.
    if (!m_stepAndRepeatRules.isEmpty()) {
        PlistArray rules;
        // The list holds shared pointers, and null entries are passed over. Rules after a null
        // move up: a list of rule, null, rule is written as two entries and comes back as two.
        for (const auto& rule : m_stepAndRepeatRules) {
            if (rule)
                rules.push_back(rule->dictionary());
        }
        put("stepAndRepeatRules", PlistValue(std::move(rules)));
    }
    return PlistValue(std::move(d));
}

namespace {

// The keys of one template's dictionary, as the reader takes them.
struct DictionaryIn
{
    // Held by reference, so the reader must not outlive the dictionary it was made from.
    // deserializeFromDictionary creates one on its stack and passes it down to each reading step.
    const PlistValue& dict;

    // Presence is judged by validity: looking up an absent key yields an invalid value. The steps
    // ask this where a missing key must leave the template's present value alone, instead of
    // passing a converted invalid value to the setter.
    bool has(const char* key) const { return dict[QString::fromLatin1(key)].isValid(); }
    const PlistValue& value(const char* key) const { return dict[QString::fromLatin1(key)]; }
    // Does not test for presence. A setter fed straight from here is called even when its key is
    // missing, and so replaces whatever the template held before.
    bool flag(const char* key) const { return value(key).toBool(); }
    // Keeps the low 32 bits as a signed number and widens it again, so 4294967297 reads as 1 and
    // 4294967295 as -1. Use value().toInteger() for settings that need the full width, such as the
    // display boxes.
    qint64 int32(const char* key) const { return qint64(qint32(value(key).toInteger())); }
};

using T = VRL_ImpositionTemplate;

// 3-6. Name (a template always keeps one), sheet, margins, sequences and slots.
void readSheetAndSlots(T& t, const DictionaryIn& in)
{
    // A dictionary without the key leaves the present name, while one with an empty name clears
    // it. The next check covers both cases, so the template ends up with the default name whenever
    // nothing better is known.
    if (in.has("name"))
        t.setName(in.value("name").toString());
    if (t.name().isEmpty())
        t.setName(VRL_ImpositionTemplate::defaultName());
    t.setSheetSize(GS::sizeFromString(in.value("sheetSize").toString()));
    t.setSheetMarginsEvenPages(readRect(in.value("sheetMarginsEvenPages")));
    t.setSheetMarginsOddPages(readRect(in.value("sheetMarginsOddPages")));
    // The sheet count that follows prefers defaultSheetsPerSignature over sheetsPerSignature when
    // a dictionary has both. It is cut to 16 bits, so 65537 reads as 1, and
    // deserializeFromDictionary may still lower it to 1 once the grid is known.
    t.setSheetThickness(readReal(in.value("sheetThickness")));
    // 4.
    t.setSheetsPerSignature(
        quint16(in.has("defaultSheetsPerSignature") ? in.value("defaultSheetsPerSignature").toInteger()
                                                    : in.value("sheetsPerSignature").toInteger()));
    // 5. Page sequences.
    auto sequence = [&](const char* key) {
        // Anything other than an array gives an empty sequence, which then replaces the present
        // one. The length was limited in deserializeFromDictionary before this step runs.
        QList<qint64> s;
        if (in.value(key).isArray()) {
            for (const PlistValue& v : in.value(key).array())
                s.append(v.toInteger());
        }
        return s;
    };
    t.setPageSequenceFrontSide(sequence("pageSequenceFrontSide"));
    t.setPageSequenceBackSide(sequence("pageSequenceBackSide"));
    // 6. Slots.
    t.setSlotSizeMode(in.int32("slotSizeMode"));
    t.setFixedSlotSize(GS::sizeFromString(in.value("fixedSlotSize").toString()));
    t.setContentFit(in.int32("contentScalingMode"));
    t.setContentScaling(GS::pointFromString(in.value("contentScaling").toString()));
    // Both grouping counts are narrowed to 16 bits, unlike the mode settings around them, which go
    // through int32().
    t.setColumnGroupingBy(quint16(in.value("horizontalSlotGrouping").toInteger()));
    t.setRowGroupingBy(quint16(in.value("verticalSlotGrouping").toInteger()));
    t.setHorizontalInterGroupGutter(readReal(in.value("horizontalInterGroupGutter")));
    t.setVerticalInterGroupGutter(readReal(in.value("verticalInterGroupGutter")));
    t.setAlignmentWithinSlot(in.int32("alignmentWithinSlot"));
}

// 1, 7 and 8. The sheet sides' boxes (older files have their bottom and top
// exchanged) and the box the pages are measured by.
void readBoxes(T& t, const DictionaryIn& in)
{
    // All four boxes are read before any is set, so that the exchange for older files can be
    // applied to them in one loop. The array order is crop, bleed, trim, art, and the setters
    // below index it in that order.
    QRectF boxBounds[4] = { readRect(in.value("cropBoxBounds")), readRect(in.value("bleedBoxBounds")),
        readRect(in.value("trimBoxBounds")), readRect(in.value("artBoxBounds")) };
    // A dictionary without a version counts as current and is left alone. The version is compared
    // as a float, so 2.5 itself is already current. For 2.4 a box read as x 1, y 2, width 3,
    // height 4 becomes 1, 4, 3, 2: the second and fourth numbers trade places and the other two
    // stay.
    if (in.has("itplVersion") && float(in.value("itplVersion").toReal()) < 2.5f) {
        for (QRectF& r : boxBounds)
            r = QRectF(r.x(), r.height(), r.width(), r.y());
    }
    t.setCropBoxType(in.int32("cropBoxType"));
    t.setCropBoxBounds(boxBounds[0]);
    t.setBleedBoxType(in.int32("bleedBoxType"));
    t.setBleedBoxBounds(boxBounds[1]);
    t.setTrimBoxType(in.int32("trimBoxType"));
    t.setTrimBoxBounds(boxBounds[2]);
    t.setArtBoxType(in.int32("artBoxType"));
    t.setArtBoxBounds(boxBounds[3]);
    // 8.
    const qint64 displayBox = in.value("displayBoxToUse").toInteger(-1);
    // A missing key and a stored -1 both become the largest qint64. That value is then written as
    // it stands by dictionaryForSerialization and must be read at 64 bits, because int32() would
    // fold it to -1.
    t.setDisplayBoxForDrawingPages(
        !in.has("displayBoxToUse") || displayBox == -1 ? std::numeric_limits<qint64>::max() : displayBox);
}

// 10. Frames and mark colours.
void readFrames(T& t, const DictionaryIn& in)
{
    t.setPageFrameThickness(readReal(in.value("pageFrameThickness")));
    t.setSlotFrameThickness(readReal(in.value("slotFrameThickness")));
    // Takes the setter as a member pointer so that the five colours share one rule: a colour that
    // is absent or cannot be decoded leaves the template's present colour, and loading goes on.
    auto colour = [&](const char* key, void (VRL_ImpositionTemplate::*set)(const QColor&)) {
        if (const std::optional<QColor> c = readColor(in.value(key)))
            (t.*set)(*c);
    };
    colour("pageFrameColor", &VRL_ImpositionTemplate::setPageFrameColor);
    colour("slotFrameColor", &VRL_ImpositionTemplate::setSlotFrameColor);
    colour("bleedMarkColor", &VRL_ImpositionTemplate::setBleedMarkColor);
    colour("trimMarkColor", &VRL_ImpositionTemplate::setTrimMarkColor);
    colour("registrationMarkColor", &VRL_ImpositionTemplate::setRegistrationMarkColor);
}

// 11 and 12. Flags.
void readFlags(T& t, const DictionaryIn& in)
{
    t.setFlipsEvenRows(in.flag("evenRowsFlipped"));
    t.setFlipsOddRows(in.flag("oddRowsFlipped"));
    t.setFlipsEvenColumns(in.flag("evenColumnsFlipped"));
    t.setFlipsOddColumns(in.flag("oddColumnsFlipped"));
    t.setReversesRowFlippingOnBackSide(in.flag("reversesRowFlippingOnBackSide"));
    t.setReversesColumnFlippingOnBackSide(in.flag("reversesColumnFlippingOnBackSide"));
    t.setDerivesMarksFromSourcePages(in.flag("derivesMarksFromSourcePages"));
    t.setBasesMarksOnSlotBounds(in.flag("basesMarksOnSlotBounds"));
    t.setForcesInnerBleedMarks(in.flag("forcesInnerBleedMarks"));
    t.setForcesInnerTrimMarks(in.flag("forcesInnerTrimMarks"));
    t.setDrawsCenterBleedMarks(in.flag("drawsCenterBleedMarks"));
    t.setDrawsCenterTrimMarks(in.flag("drawsCenterTrimMarks"));
    t.setBleedMarksManual(in.flag("bleedMarksManual"));
    t.setTrimMarksManual(in.flag("trimMarksManual"));
    t.setStepAndRepeat(in.flag("isStepAndRepeatTemplate"));
    t.setCentersContentsWithinSheetMargins(in.flag("centersContentsWithinSheetMargins"));
    t.setSheetBreakForEachRule(in.flag("sheetBreakForEachRule"));
    t.setDrawsTrimMarks(in.flag("drawsTrimMarks"));
    t.setDrawsBleedMarks(in.flag("drawsBleedMarks"));
    t.setDrawsRegistrationMarks(in.flag("drawsRegistrationMarks"));
    t.setFillsRegistrationMarksInnerCircle(in.flag("fillsRegistrationMarksInnerCircle"));
    t.setDrawsColorBar(in.flag("drawsColorBar"));
    t.setDrawsGrayBar(in.flag("drawsGrayBar"));
    t.setDrawsMediaBox(in.flag("drawsMediaBox"));
    t.setDrawsCropBox(in.flag("drawsCropBox"));
    t.setDrawsBleedBox(in.flag("drawsBleedBox"));
    t.setDrawsTrimBox(in.flag("drawsTrimBox"));
    t.setDrawsArtBox(in.flag("drawsArtBox"));
    t.setFramesPages(in.flag("framesPages"));
    t.setFramesSlots(in.flag("framesSlots"));
    t.setUsesCommonBack(in.flag("usesCommonBack"));
    t.setSingleCommonBackAtEnd(in.flag("singleCommonBackAtEnd"));
    t.setSplitHalves(in.flag("splitHalves"));
    // 12.
    if (in.has("splitHalvesImpositionType"))
        t.setSplitHalvesImpositionType(qint32(in.int32("splitHalvesImpositionType")));
    // The split type just above is set only if its key is present, whereas this flag, like the
    // others in this function, is set whether or not the dictionary has it.
    t.setAutoApplyMirroredTrimBox(in.flag("autoApplyMirroredTrimBox"));
}

// 13 and 14. Bars and marks; the cut stack and the slug line.
void readMarksAndBars(T& t, const DictionaryIn& in)
{
    t.setTintBarSquareSize(readReal(in.value("tintBarSquareSize")));
    t.setTintBarPageGap(readReal(in.value("tintBarPageGap")));
    t.setTintBarMarkGap(readReal(in.value("tintBarMarkGap")));
    t.setFinishingMarksLineWidth(readReal(in.value("finishingMarksLineWidth")));
    t.setBleedMarkHorizontalLength(readReal(in.value("bleedMarkHorizontalLength")));
    t.setBleedMarkVerticalLength(readReal(in.value("bleedMarkVerticalLength")));
    t.setBleedMarkHorizontalGap(readReal(in.value("bleedMarkHorizontalGap")));
    t.setBleedMarkVerticalGap(readReal(in.value("bleedMarkVerticalGap")));
    t.setBleedMarkHorizontalInset(readReal(in.value("bleedMarkHorizontalInset")));
    t.setBleedMarkVerticalInset(readReal(in.value("bleedMarkVerticalInset")));
    t.setTrimMarkHorizontalLength(readReal(in.value("trimMarkHorizontalLength")));
    t.setTrimMarkVerticalLength(readReal(in.value("trimMarkVerticalLength")));
    t.setTrimMarkHorizontalGap(readReal(in.value("trimMarkHorizontalGap")));
    t.setTrimMarkVerticalGap(readReal(in.value("trimMarkVerticalGap")));
    t.setTrimMarkHorizontalInset(readReal(in.value("trimMarkHorizontalInset")));
    t.setTrimMarkVerticalInset(readReal(in.value("trimMarkVerticalInset")));
    t.setRegistrationMarkInnerCircleDiameter(readReal(in.value("registrationMarkInnerCircleDiameter")));
    t.setRegistrationMarkOuterCircleDiameter(readReal(in.value("registrationMarkOuterCircleDiameter")));
    t.setRegistrationMarkCrosshairLength(readReal(in.value("registrationMarkCrosshairLength")));
    t.setRegistrationMarkPageGap(readReal(in.value("registrationMarkPageGap")));
    t.setRegistrationMarkTrimMarkGap(readReal(in.value("registrationMarkTrimMarkGap")));
    t.setDrawnRegistrationMarks(quint64(in.value("drawnRegistrationMarks").toInteger()));
    t.setDrawsCMYKPlateIdentifier(in.flag("drawsCMYKPlateIdentifier"));
    // Read at full width, unlike the reading direction below, which is cut to 32 bits.
    t.setRequestedSourceDisplayBox(in.value("requestedSourceDisplayBox").toInteger());
    t.setOverrideRequestedDisplayBox(in.flag("overrideRequestedDisplayBox"));
    t.setOverriddenSourceDisplayBoxBounds(readRect(in.value("overriddenSourceDisplayBoxBounds")));
    t.setMirrorRequestedDisplayBoxOnOppositePages(in.flag("mirrorRequestedDisplayBoxOnOppositePages"));
    t.setReadingDirection(qint32(in.int32("readingDirection")));
    t.setQuartzFilterPath(in.value("quartzFilterPath").toString());
    // Set only when the whole list could be read. An empty stored list counts as read and empties
    // the bar; an unreadable one keeps the present colours.
    if (const auto bar = readColorList(in.value("colorBarColors")))
        t.setColorBarColors(*bar);
    if (const auto bar = readColorList(in.value("grayBarColors")))
        t.setGrayBarColors(*bar);
    // The cut stack and the slug line, when the dictionary has them.
    if (in.has("cutStackType"))
        t.setCutStackType(qint32(std::clamp<qint64>(in.int32("cutStackType"), 0, 2)));
    // These optional keys are tested first because the writer leaves them out when they are zero
    // or off, and a missing key leaves the present value. The cut stack type above is also held to
    // 0 through 2, so a stored 7 becomes 2 and -3 becomes 0.
    if (in.has("drawSlugLine"))
        t.setDrawSlugLine(in.flag("drawSlugLine"));
    if (in.has("slugLineHorizontalOffset"))
        t.setSlugLineHorizontalOffset(readReal(in.value("slugLineHorizontalOffset")));
    if (in.has("slugLineVerticalOffset"))
        t.setSlugLineVerticalOffset(readReal(in.value("slugLineVerticalOffset")));
}

// 15 and 16. Creep steps, padded to the present grid, then the grid.
void readCreepAndGrid(T& t, const DictionaryIn& in, qint64 rows, qint64 columns)
{
    // Builds one side's creep list. Entries keep their stored order, since each belongs to a slot
    // by position, and anything but an array counts as an empty list.
    auto creep = [&](const char* key) {
        QList<TQIntegerPoint> points;
        if (in.value(key).isArray()) {
            for (const PlistValue& v : in.value(key).array())
                points.append(TQIntegerPoint::fromString(v.toString()));
        }
        // Pads with default points up to the slot count the template has now, before the new grid
        // is set below. With 4 slots and one stored point, three are added. A list that is already
        // longer is not cut. The cast puts the signed size and the slot count on the same unsigned
        // footing.
        while (quint64(points.size()) < t.slotsPerSheetSide())
            points.append(TQIntegerPoint());
        return points;
    };
    t.setSlotCreepIndexesFrontSide(creep("slotCreepIndexesFrontSide"));
    t.setSlotCreepIndexesBackSide(creep("slotCreepIndexesBackSide"));
    // 16. The grid (checked above).
    t.setRowsColumns(rows, columns);
}

// 17. Keys only older dictionaries hold.
void readOlderKeys(T& t, const DictionaryIn& in)
{
    // Unlike the other keys in this function, this one is passed on without a presence test, so
    // each load sets the count.
    t.setNumberOfBlankPagesToPrefix(quint64(in.value("numberOfBlankPagesToPrefix").toInteger()));
    // The older spelling differs by one letter from the derivesMarksFromSourcePages key that
    // readFlags has already applied. This step runs later, so the older key wins when a dictionary
    // holds both, and without the test a current dictionary would have its flag overwritten.
    if (in.has("deriveMarksFromSourcePages"))
        t.setDerivesMarksFromSourcePages(in.flag("deriveMarksFromSourcePages"));
    // One older switch stands for two present ones, so its value goes to both the bleed and the
    // trim marks. The centre marks below follow the same pattern.
    if (in.has("forceInnerMarks")) {
        t.setForcesInnerBleedMarks(in.flag("forceInnerMarks"));
        t.setForcesInnerTrimMarks(in.flag("forceInnerMarks"));
    }
    if (in.has("drawCenterMarks")) {
        t.setDrawsCenterBleedMarks(in.flag("drawCenterMarks"));
        t.setDrawsCenterTrimMarks(in.flag("drawCenterMarks"));
    }
    auto margins = [&](const char* key, bool even, bool odd) {
        if (!in.has(key))
            return;
        // The rectangle's fields are edge widths here. Values of 10, 20, 30 and 40 give left 10,
        // bottom 20, right 30 and top 40.
        const QRectF m = readRect(in.value(key));
        if (even) {
            t.setSheetMarginEvenPagesLeft(m.x());
            t.setSheetMarginEvenPagesBottom(m.y());
            t.setSheetMarginEvenPagesRight(m.width());
            t.setSheetMarginEvenPagesTop(m.height());
        }
        if (odd) {
            t.setSheetMarginOddPagesLeft(m.x());
            t.setSheetMarginOddPagesBottom(m.y());
            t.setSheetMarginOddPagesRight(m.width());
            t.setSheetMarginOddPagesTop(m.height());
        }
    };
    // The shared key comes first, so that the keys for even or odd pages can override it. With
    // sheetMargins and sheetMarginsOdd both present, even pages keep the shared margins and odd
    // pages take their own.
    margins("sheetMargins", true, true);
    margins("sheetMarginsEven", true, false);
    margins("sheetMarginsOdd", false, true);
}

} // namespace

// Works in two phases. The first checks the grid, the array sizes and each step-and-repeat rule,
// using only locals, and returns a message on failure with the template untouched. The second
// applies the dictionary through the setters and has no refusal. A new check that can fail belongs
// in the first phase, or a refused dictionary would leave a half-changed template.
ImpositionStatus VRL_ImpositionTemplate::deserializeFromDictionary(const PlistValue& dict)
{
    const DictionaryIn in { dict };
    // Adds the template's name to the reason when there is one. Name and reason go into a single
    // arg() call, which fills both places at once, so a name that itself contains %2 is not
    // mistaken for a placeholder.
    auto refuse = [&](const QString& why) {
        const QString name = in.value("name").toString();
        return ImpositionStatus { name.isEmpty()
                ? why
                : plat::tr("Imposition", "The imposition template \u201c%1\u201d is refused: %2")
                      .arg(name, why) };
    };
    // Returns without refuse(), since there is no dictionary to take a name from.
    if (!dict.isDict())
        return { plat::tr("Imposition", "An imposition template is not a dictionary.") };

    // Everything that could make huge arrays is checked before anything changes.
    const qint64 rows = in.value("rows").toInteger(), columns = in.value("columns").toInteger();
    // Rows and columns are tested as the 64-bit numbers they were read as. Going through int32()
    // first would fold 4294967298 to 2 and let it pass. Zero is accepted for both.
    if (rows < 0 || rows > kMaxGrid || columns < 0 || columns > kMaxGrid)
        return refuse(plat::tr("Imposition", "a grid of %1 rows and %2 columns is outside 0 to %3.")
                          .arg(rows)
                          .arg(columns)
                          .arg(kMaxGrid));
    // The first factor is widened before multiplying, so the product is worked out in size_t. It
    // is the slot count of the largest grid allowed and serves as the limit for the sequences, the
    // creep lists and the rules alike.
    constexpr std::size_t maxSlots = std::size_t(kMaxGrid) * kMaxGrid;
    for (const char* key : { "pageSequenceFrontSide", "pageSequenceBackSide", "slotCreepIndexesFrontSide",
             "slotCreepIndexesBackSide" }) {
        if (in.value(key).count() > maxSlots)
            return refuse(plat::tr("Imposition", "it has more than %1 slot entries.").arg(maxSlots));
    }
    QList<std::shared_ptr<VRL_StepRepeatRule>> rules;
    const PlistValue& ruleDicts = in.value("stepAndRepeatRules");
    if (ruleDicts.isArray()) {
        // The count is tested before the loop, so an oversized list is turned down without parsing
        // a single rule.
        if (ruleDicts.count() > maxSlots)
            return refuse(plat::tr("Imposition", "it has more than %1 step-and-repeat rules.").arg(maxSlots));
        for (const PlistValue& r : ruleDicts.array()) {
            ImpositionResult<VRL_StepRepeatRule> rule = VRL_StepRepeatRule::fromDictionary(r);
            // The first bad rule refuses the whole template, with that rule's own message as the
            // reason. Rules parsed so far live only in the local list and vanish with it.
            if (!rule.ok())
                return refuse(rule.error);
            rules.append(std::make_shared<VRL_StepRepeatRule>(*rule.value));
        }
    }

    // From here on the template changes. The numbers in the comments give the order of the steps,
    // and later ones rely on earlier ones or override them.
    readSheetAndSlots(*this, in);
    readBoxes(*this, in);
    // 9.
    setStepAndRepeatRules(rules);
    readFrames(*this, in);
    readFlags(*this, in);
    readMarksAndBars(*this, in);
    // Sets the grid that was checked at the start. It has to precede the closing check on sheets
    // per signature, which asks for the slots per side of the new grid.
    readCreepAndGrid(*this, in, rows, columns);
    // Runs after the steps for current keys so that older keys override them. After it, a template
    // with more than 2 slots per side is brought down to one sheet per signature: 4 slots and 3
    // sheets give 1 sheet, while 2 slots and 3 sheets keep 3.
    readOlderKeys(*this, in);
    // 18.
    if (slotsPerSheetSide() > 2 && m_sheetsPerSignature > 1)
        setSheetsPerSignature(1);
    return {};
}
