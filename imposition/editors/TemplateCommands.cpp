/*
 * Applies the template editor's choices to an imposition template and works out a few values to
 * show. Switching on the 2 by 2 layout and choosing a binding option both end in
 * setSpecial2x2Sequences(), which derives the sheets per signature and the slot sequences from the
 * binding type and reading direction stored in the template. Those two therefore have to be set
 * before it is called. The rest are independent helpers for sizes, creep factors and bar colors.
 */
#include "imposition/editors/TemplateCommands.h"

#include "imposition/editors/BookletImposition.h"

#include "imposition/ImpositionTemplate.h"
#include "imposition/PaperSizes.h"
#include "platform/l10n/Strings.h"

namespace TemplateCommands {

std::optional<std::pair<QList<qint64>, QList<qint64>>> special2x2Sequences(qint32 readingDirection)
{
    // Each side has four slots holding two pages twice: 4 and 1 on the front, 2 and 3 on the back.
    // Directions 0 and 1 alternate the two pages, 2 and 3 list equal pages side by side. 1 is 0
    // with the pages swapped, and 3 is 2 swapped.
    switch (readingDirection) {
    case 0:
        return std::pair { QList<qint64> { 4, 1, 4, 1 }, QList<qint64> { 2, 3, 2, 3 } };
    case 1:
        return std::pair { QList<qint64> { 1, 4, 1, 4 }, QList<qint64> { 3, 2, 3, 2 } };
    case 2:
        return std::pair { QList<qint64> { 4, 4, 1, 1 }, QList<qint64> { 2, 2, 3, 3 } };
    case 3:
        return std::pair { QList<qint64> { 1, 1, 4, 4 }, QList<qint64> { 3, 3, 2, 2 } };
    default:
        return std::nullopt;
    }
}

void setSpecial2x2Sequences(VRL_ImpositionTemplate& t)
{
    const qint32 binding = t.splitHalvesImpositionType();
    t.setSheetsPerSignature(binding == 0 || binding == 1 ? 0 : 1);
    // An unknown reading direction leaves the old sequences in place, though the sheets per
    // signature are already set.
    if (const auto sequences = special2x2Sequences(t.readingDirection())) {
        t.setPageSequenceFrontSide(sequences->first);
        t.setPageSequenceBackSide(sequences->second);
    }
}

void activateSpecial2x2Up(VRL_ImpositionTemplate& t, bool on)
{
    t.setSplitHalves(on);
    // Switching off clears the flag alone; the grid and the sequences stay as they were.
    if (!on)
        return;
    const qint32 binding = t.splitHalvesImpositionType();
    t.setSheetsPerSignature(binding == 2 || binding == 3 ? 1 : 0);
    // The grid comes first, as the sequences set next are made for its four slots.
    t.setRowsColumns(2, 2);
    setSpecial2x2Sequences(t);
}

void bindingOptionChosen(VRL_ImpositionTemplate& t, int index)
{
    // One index serves two groups: 1 to 4 are binding types 0 to 3, and 7 to 10 are reading
    // directions 0 to 3. Index 8 stores direction 1, so the front becomes 1, 4, 1, 4. Any other
    // index changes nothing.
    if (index >= 7 && index <= 10)
        t.setReadingDirection(index - 7);
    else if (index >= 1 && index <= 4)
        t.setSplitHalvesImpositionType(index - 1);
    else
        return;
    setSpecial2x2Sequences(t);
}

QString bindingStatusText(const VRL_ImpositionTemplate& t)
{
    static const char* const bindings[] = { "Saddle Stitch - Stackable", "Saddle Stitch - Duplicated",
        "Perfect Bind - Stackable", "Perfect Bind - Duplicated" };
    static const char* const directions[] = { "(LR)", "(RL)", "(D)", "(A)" };
    const qint32 b = t.splitHalvesImpositionType();
    const qint32 d = t.readingDirection();
    // A value out of range gives an empty part, but the comma stays.
    const QString binding = b >= 0 && b < 4 ? plat::tr("Imposition", bindings[b]) : QString();
    const QString direction = d >= 0 && d < 4 ? plat::tr("Imposition", directions[d]) : QString();
    // The placeholders are replaced as one piece of text, so a translation must keep "%@, %@"
    // together to be filled in.
    return plat::tr("Imposition", "%@, %@")
        .replace(QStringLiteral("%@, %@"), binding + QStringLiteral(", ") + direction);
}

double sheetThickness(double stackThickness, qint64 sheets)
{
    // A stack of 10 with 4 sheets gives 2.5; no sheets, or a thickness not above 0, gives 0
    // instead of a division.
    return sheets != 0 && stackThickness > 0 ? stackThickness / double(sheets) : 0;
}

QSizeF sheetSizeForTag(qint64 tag)
{
    // A hundreds digit of 1 marks landscape: tag 109 looks up paper code 9 and swaps width and
    // height.
    const bool landscape = (tag / 100) % 10 == 1;
    QSizeF size = PaperSizes::sizeForPaperCode(landscape ? tag - 100 : tag);
    if (landscape)
        size.transpose();
    return size;
}

QList<TQSlotCreepFactorObject> creepFactorObjects(const VRL_ImpositionTemplate& t, int side)
{
    const QList<qint64>& sequence = side == 0 ? t.pageSequenceFrontSide() : t.pageSequenceBackSide();
    const QList<TQIntegerPoint>& creep
        = side == 0 ? t.slotCreepIndexesFrontSide() : t.slotCreepIndexesBackSide();
    QList<TQSlotCreepFactorObject> objects;
    // The page sequence sets the number of objects. Slots beyond the creep list get a default
    // point, and surplus creep entries are dropped.
    for (qsizetype k = 0; k < sequence.size(); ++k) {
        const TQIntegerPoint p = k < creep.size() ? creep.at(k) : TQIntegerPoint();
        // Negative entries become 0, as they would turn into huge numbers when made unsigned.
        objects.append({ quint64(std::max<qint64>(0, sequence.at(k))), p.x, p.y });
    }
    return objects;
}

void extractSlotCreepIndexes(VRL_ImpositionTemplate& t, const QList<TQSlotCreepFactorObject>& front,
    const QList<TQSlotCreepFactorObject>& back)
{
    // Just the factors are written back; the page numbers in the objects are ignored.
    const auto points = [](const QList<TQSlotCreepFactorObject>& objects) {
        QList<TQIntegerPoint> list;
        for (const TQSlotCreepFactorObject& o : objects)
            list.append(TQIntegerPoint(o.horizontalFactor, o.verticalFactor));
        return list;
    };
    t.setSlotCreepIndexesFrontSide(points(front));
    t.setSlotCreepIndexesBackSide(points(back));
}

bool setBarColor(VRL_ImpositionTemplate& t, int tag, const QColor& color)
{
    // 1000 and up are color bars, 2000 and up gray ones: 1005 is color 5, 2003 is gray 3. An index
    // past the end of its list is refused and the template left alone.
    const bool grey = tag >= 2000;
    const int index = tag - (grey ? 2000 : 1000);
    QList<QColor> colors = grey ? t.grayBarColors() : t.colorBarColors();
    if (tag < 1000 || index < 0 || index >= colors.size())
        return false;
    colors[index] = color;
    if (grey)
        t.setGrayBarColors(colors);
    else
        t.setColorBarColors(colors);
    return true;
}

} // namespace TemplateCommands
