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

PlistValue real(double v)
{
    return PlistValue(double(float(v)));
}

double readReal(const PlistValue& v)
{
    return double(float(v.toReal()));
}

std::optional<QColor> readColor(const PlistValue& v)
{
    if (!v.isValid())
        return std::nullopt;
    return plat::ColorCodec::decode(v);
}

std::optional<QList<QColor>> readColorList(const PlistValue& v)
{
    if (v.isData())
        return plat::ColorCodec::listFromKeyedArchive(v.toData());
    if (!v.isArray())
        return std::nullopt;
    QList<QColor> colors;
    for (const PlistValue& item : v.array()) {
        const std::optional<QColor> c = readColor(item);
        if (!c)
            return std::nullopt;
        colors.append(*c);
    }
    return colors;
}

PlistValue colorList(const QList<QColor>& colors)
{
    PlistArray a;
    for (const QColor& c : colors)
        a.push_back(plat::ColorCodec::toPlist(c));
    return PlistValue(std::move(a));
}

QRectF readRect(const PlistValue& v)
{
    return GS::rectFromString(v.toString());
}

} // namespace

PlistValue VRL_ImpositionTemplate::dictionaryForSerialization() const
{
    PlistDict d;
    auto put = [&](const char* key, PlistValue v) { d.insert(QString::fromLatin1(key), std::move(v)); };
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
    auto sequence = [](const QList<qint64>& s) {
        PlistArray a;
        for (qint64 v : s)
            a.emplace_back(v);
        return PlistValue(std::move(a));
    };
    put("pageSequenceFrontSide", sequence(m_pageSequenceFrontSide));
    put("pageSequenceBackSide", sequence(m_pageSequenceBackSide));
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
    if (m_slugLineHorizontalOffset != 0)
        put("slugLineHorizontalOffset", real(m_slugLineHorizontalOffset));
    if (m_slugLineVerticalOffset != 0)
        put("slugLineVerticalOffset", real(m_slugLineVerticalOffset));
    if (!m_stepAndRepeatRules.isEmpty()) {
        PlistArray rules;
        for (const auto& rule : m_stepAndRepeatRules) {
            if (rule)
                rules.push_back(rule->dictionary());
        }
        put("stepAndRepeatRules", PlistValue(std::move(rules)));
    }
    return PlistValue(std::move(d));
}

ImpositionStatus VRL_ImpositionTemplate::deserializeFromDictionary(const PlistValue& dict)
{
    auto has = [&](const char* key) { return dict[QString::fromLatin1(key)].isValid(); };
    auto value = [&](const char* key) -> const PlistValue& { return dict[QString::fromLatin1(key)]; };
    auto flag = [&](const char* key) { return value(key).toBool(); };
    auto int32 = [&](const char* key) { return qint64(qint32(value(key).toInteger())); };
    auto refuse = [&](const QString& why) {
        const QString name = value("name").toString();
        return ImpositionStatus { name.isEmpty()
                ? why
                : plat::tr("Imposition", "The imposition template \u201c%1\u201d is refused: %2")
                      .arg(name, why) };
    };
    if (!dict.isDict())
        return { plat::tr("Imposition", "An imposition template is not a dictionary.") };

    // Everything that could make huge arrays is checked before anything changes.
    const qint64 rows = value("rows").toInteger(), columns = value("columns").toInteger();
    if (rows < 0 || rows > kMaxGrid || columns < 0 || columns > kMaxGrid)
        return refuse(plat::tr("Imposition", "a grid of %1 rows and %2 columns is outside 0 to %3.")
                          .arg(rows)
                          .arg(columns)
                          .arg(kMaxGrid));
    constexpr std::size_t maxSlots = std::size_t(kMaxGrid) * kMaxGrid;
    for (const char* key : { "pageSequenceFrontSide", "pageSequenceBackSide", "slotCreepIndexesFrontSide",
             "slotCreepIndexesBackSide" }) {
        if (value(key).count() > maxSlots)
            return refuse(plat::tr("Imposition", "it has more than %1 slot entries.").arg(maxSlots));
    }
    QList<std::shared_ptr<VRL_StepRepeatRule>> rules;
    const PlistValue& ruleDicts = value("stepAndRepeatRules");
    if (ruleDicts.isArray()) {
        if (ruleDicts.count() > maxSlots)
            return refuse(plat::tr("Imposition", "it has more than %1 step-and-repeat rules.").arg(maxSlots));
        for (const PlistValue& r : ruleDicts.array()) {
            ImpositionResult<VRL_StepRepeatRule> rule = VRL_StepRepeatRule::fromDictionary(r);
            if (!rule.ok())
                return refuse(rule.error);
            rules.append(std::make_shared<VRL_StepRepeatRule>(*rule.value));
        }
    }

    // 1. Box bounds, with the older files' bottom and top exchanged.
    QRectF boxBounds[4] = { readRect(value("cropBoxBounds")), readRect(value("bleedBoxBounds")),
        readRect(value("trimBoxBounds")), readRect(value("artBoxBounds")) };
    if (has("itplVersion") && float(value("itplVersion").toReal()) < 2.5f) {
        for (QRectF& r : boxBounds)
            r = QRectF(r.x(), r.height(), r.width(), r.y());
    }
    // 3. Name (a template always keeps one), sheet and margins.
    if (has("name"))
        setName(value("name").toString());
    if (m_name.isEmpty())
        setName(defaultName());
    setSheetSize(GS::sizeFromString(value("sheetSize").toString()));
    setSheetMarginsEvenPages(readRect(value("sheetMarginsEvenPages")));
    setSheetMarginsOddPages(readRect(value("sheetMarginsOddPages")));
    setSheetThickness(readReal(value("sheetThickness")));
    // 4.
    setSheetsPerSignature(
        quint16(has("defaultSheetsPerSignature") ? value("defaultSheetsPerSignature").toInteger()
                                                 : value("sheetsPerSignature").toInteger()));
    // 5. Page sequences.
    auto sequence = [&](const char* key) {
        QList<qint64> s;
        if (value(key).isArray()) {
            for (const PlistValue& v : value(key).array())
                s.append(v.toInteger());
        }
        return s;
    };
    setPageSequenceFrontSide(sequence("pageSequenceFrontSide"));
    setPageSequenceBackSide(sequence("pageSequenceBackSide"));
    // 6. Slots.
    setSlotSizeMode(int32("slotSizeMode"));
    setFixedSlotSize(GS::sizeFromString(value("fixedSlotSize").toString()));
    setContentFit(int32("contentScalingMode"));
    setContentScaling(GS::pointFromString(value("contentScaling").toString()));
    setColumnGroupingBy(quint16(value("horizontalSlotGrouping").toInteger()));
    setRowGroupingBy(quint16(value("verticalSlotGrouping").toInteger()));
    setHorizontalInterGroupGutter(readReal(value("horizontalInterGroupGutter")));
    setVerticalInterGroupGutter(readReal(value("verticalInterGroupGutter")));
    setAlignmentWithinSlot(int32("alignmentWithinSlot"));
    // 7. Boxes.
    setCropBoxType(int32("cropBoxType"));
    setCropBoxBounds(boxBounds[0]);
    setBleedBoxType(int32("bleedBoxType"));
    setBleedBoxBounds(boxBounds[1]);
    setTrimBoxType(int32("trimBoxType"));
    setTrimBoxBounds(boxBounds[2]);
    setArtBoxType(int32("artBoxType"));
    setArtBoxBounds(boxBounds[3]);
    // 8.
    const qint64 displayBox = value("displayBoxToUse").toInteger(-1);
    setDisplayBoxForDrawingPages(
        !has("displayBoxToUse") || displayBox == -1 ? std::numeric_limits<qint64>::max() : displayBox);
    // 9.
    setStepAndRepeatRules(rules);
    // 10. Frames and mark colours.
    setPageFrameThickness(readReal(value("pageFrameThickness")));
    setSlotFrameThickness(readReal(value("slotFrameThickness")));
    auto colour = [&](const char* key, void (VRL_ImpositionTemplate::*set)(const QColor&)) {
        if (const std::optional<QColor> c = readColor(value(key)))
            (this->*set)(*c);
    };
    colour("pageFrameColor", &VRL_ImpositionTemplate::setPageFrameColor);
    colour("slotFrameColor", &VRL_ImpositionTemplate::setSlotFrameColor);
    colour("bleedMarkColor", &VRL_ImpositionTemplate::setBleedMarkColor);
    colour("trimMarkColor", &VRL_ImpositionTemplate::setTrimMarkColor);
    colour("registrationMarkColor", &VRL_ImpositionTemplate::setRegistrationMarkColor);
    // 11. Flags.
    setFlipsEvenRows(flag("evenRowsFlipped"));
    setFlipsOddRows(flag("oddRowsFlipped"));
    setFlipsEvenColumns(flag("evenColumnsFlipped"));
    setFlipsOddColumns(flag("oddColumnsFlipped"));
    setReversesRowFlippingOnBackSide(flag("reversesRowFlippingOnBackSide"));
    setReversesColumnFlippingOnBackSide(flag("reversesColumnFlippingOnBackSide"));
    setDerivesMarksFromSourcePages(flag("derivesMarksFromSourcePages"));
    setBasesMarksOnSlotBounds(flag("basesMarksOnSlotBounds"));
    setForcesInnerBleedMarks(flag("forcesInnerBleedMarks"));
    setForcesInnerTrimMarks(flag("forcesInnerTrimMarks"));
    setDrawsCenterBleedMarks(flag("drawsCenterBleedMarks"));
    setDrawsCenterTrimMarks(flag("drawsCenterTrimMarks"));
    setBleedMarksManual(flag("bleedMarksManual"));
    setTrimMarksManual(flag("trimMarksManual"));
    setStepAndRepeat(flag("isStepAndRepeatTemplate"));
    setCentersContentsWithinSheetMargins(flag("centersContentsWithinSheetMargins"));
    setSheetBreakForEachRule(flag("sheetBreakForEachRule"));
    setDrawsTrimMarks(flag("drawsTrimMarks"));
    setDrawsBleedMarks(flag("drawsBleedMarks"));
    setDrawsRegistrationMarks(flag("drawsRegistrationMarks"));
    setFillsRegistrationMarksInnerCircle(flag("fillsRegistrationMarksInnerCircle"));
    setDrawsColorBar(flag("drawsColorBar"));
    setDrawsGrayBar(flag("drawsGrayBar"));
    setDrawsMediaBox(flag("drawsMediaBox"));
    setDrawsCropBox(flag("drawsCropBox"));
    setDrawsBleedBox(flag("drawsBleedBox"));
    setDrawsTrimBox(flag("drawsTrimBox"));
    setDrawsArtBox(flag("drawsArtBox"));
    setFramesPages(flag("framesPages"));
    setFramesSlots(flag("framesSlots"));
    setUsesCommonBack(flag("usesCommonBack"));
    setSingleCommonBackAtEnd(flag("singleCommonBackAtEnd"));
    setSplitHalves(flag("splitHalves"));
    // 12.
    if (has("splitHalvesImpositionType"))
        setSplitHalvesImpositionType(qint32(int32("splitHalvesImpositionType")));
    setAutoApplyMirroredTrimBox(flag("autoApplyMirroredTrimBox"));
    // 13. Bars and marks.
    setTintBarSquareSize(readReal(value("tintBarSquareSize")));
    setTintBarPageGap(readReal(value("tintBarPageGap")));
    setTintBarMarkGap(readReal(value("tintBarMarkGap")));
    setFinishingMarksLineWidth(readReal(value("finishingMarksLineWidth")));
    setBleedMarkHorizontalLength(readReal(value("bleedMarkHorizontalLength")));
    setBleedMarkVerticalLength(readReal(value("bleedMarkVerticalLength")));
    setBleedMarkHorizontalGap(readReal(value("bleedMarkHorizontalGap")));
    setBleedMarkVerticalGap(readReal(value("bleedMarkVerticalGap")));
    setBleedMarkHorizontalInset(readReal(value("bleedMarkHorizontalInset")));
    setBleedMarkVerticalInset(readReal(value("bleedMarkVerticalInset")));
    setTrimMarkHorizontalLength(readReal(value("trimMarkHorizontalLength")));
    setTrimMarkVerticalLength(readReal(value("trimMarkVerticalLength")));
    setTrimMarkHorizontalGap(readReal(value("trimMarkHorizontalGap")));
    setTrimMarkVerticalGap(readReal(value("trimMarkVerticalGap")));
    setTrimMarkHorizontalInset(readReal(value("trimMarkHorizontalInset")));
    setTrimMarkVerticalInset(readReal(value("trimMarkVerticalInset")));
    setRegistrationMarkInnerCircleDiameter(readReal(value("registrationMarkInnerCircleDiameter")));
    setRegistrationMarkOuterCircleDiameter(readReal(value("registrationMarkOuterCircleDiameter")));
    setRegistrationMarkCrosshairLength(readReal(value("registrationMarkCrosshairLength")));
    setRegistrationMarkPageGap(readReal(value("registrationMarkPageGap")));
    setRegistrationMarkTrimMarkGap(readReal(value("registrationMarkTrimMarkGap")));
    setDrawnRegistrationMarks(quint64(value("drawnRegistrationMarks").toInteger()));
    setDrawsCMYKPlateIdentifier(flag("drawsCMYKPlateIdentifier"));
    setRequestedSourceDisplayBox(value("requestedSourceDisplayBox").toInteger());
    setOverrideRequestedDisplayBox(flag("overrideRequestedDisplayBox"));
    setOverriddenSourceDisplayBoxBounds(readRect(value("overriddenSourceDisplayBoxBounds")));
    setMirrorRequestedDisplayBoxOnOppositePages(flag("mirrorRequestedDisplayBoxOnOppositePages"));
    setReadingDirection(qint32(int32("readingDirection")));
    setQuartzFilterPath(value("quartzFilterPath").toString());
    // 14. Bars.
    if (const auto bar = readColorList(value("colorBarColors")))
        setColorBarColors(*bar);
    if (const auto bar = readColorList(value("grayBarColors")))
        setGrayBarColors(*bar);
    // 15. Creep steps, padded to the present grid.
    auto creep = [&](const char* key) {
        QList<TQIntegerPoint> points;
        if (value(key).isArray()) {
            for (const PlistValue& v : value(key).array())
                points.append(TQIntegerPoint::fromString(v.toString()));
        }
        while (quint64(points.size()) < slotsPerSheetSide())
            points.append(TQIntegerPoint());
        return points;
    };
    setSlotCreepIndexesFrontSide(creep("slotCreepIndexesFrontSide"));
    setSlotCreepIndexesBackSide(creep("slotCreepIndexesBackSide"));
    // 16. The grid (checked above).
    setRowsColumns(rows, columns);
    // The cut stack and the slug line, when the dictionary has them.
    if (has("cutStackType"))
        setCutStackType(qint32(std::clamp<qint64>(int32("cutStackType"), 0, 2)));
    if (has("drawSlugLine"))
        setDrawSlugLine(flag("drawSlugLine"));
    if (has("slugLineHorizontalOffset"))
        setSlugLineHorizontalOffset(readReal(value("slugLineHorizontalOffset")));
    if (has("slugLineVerticalOffset"))
        setSlugLineVerticalOffset(readReal(value("slugLineVerticalOffset")));
    // 17. Older keys.
    setNumberOfBlankPagesToPrefix(quint64(value("numberOfBlankPagesToPrefix").toInteger()));
    if (has("deriveMarksFromSourcePages"))
        setDerivesMarksFromSourcePages(flag("deriveMarksFromSourcePages"));
    if (has("forceInnerMarks")) {
        setForcesInnerBleedMarks(flag("forceInnerMarks"));
        setForcesInnerTrimMarks(flag("forceInnerMarks"));
    }
    if (has("drawCenterMarks")) {
        setDrawsCenterBleedMarks(flag("drawCenterMarks"));
        setDrawsCenterTrimMarks(flag("drawCenterMarks"));
    }
    auto margins = [&](const char* key, bool even, bool odd) {
        if (!has(key))
            return;
        const QRectF m = readRect(value(key));
        if (even) {
            setSheetMarginEvenPagesLeft(m.x());
            setSheetMarginEvenPagesBottom(m.y());
            setSheetMarginEvenPagesRight(m.width());
            setSheetMarginEvenPagesTop(m.height());
        }
        if (odd) {
            setSheetMarginOddPagesLeft(m.x());
            setSheetMarginOddPagesBottom(m.y());
            setSheetMarginOddPagesRight(m.width());
            setSheetMarginOddPagesTop(m.height());
        }
    };
    margins("sheetMargins", true, true);
    margins("sheetMarginsEven", true, false);
    margins("sheetMarginsOdd", false, true);
    // 18.
    if (slotsPerSheetSide() > 2 && m_sheetsPerSignature > 1)
        setSheetsPerSignature(1);
    return {};
}
