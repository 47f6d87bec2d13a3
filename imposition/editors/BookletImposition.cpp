/*
 * Builds the two-page booklet template from the settings and keeps the template's mark switches in
 * step with the flag bits. A sheet is first turned by orientedSheetSize; makeTemplate takes the
 * size it is given without turning it again. Both makeTemplate and toggleMark switch marks through
 * setTemplateMark, so a mark gets its measures the same way in a rebuild and from the menu. The
 * remaining helpers form export names, fill format markers and look up papers in one table that is
 * built on first use and then shared.
 */
#include "imposition/editors/BookletImposition.h"

#include "imposition/ImpositionTemplate.h"
#include "platform/l10n/Strings.h"

#include <utility>

namespace BookletImposition {

QSizeF orientedSheetSize(QSizeF stored, QSizeF pageSize, int rows, int columns)
{
    // isEmpty() holds as soon as one side is zero or less, so a page without a usable area ends
    // here before it can decide the orientation.
    if (pageSize.isEmpty())
        return QSizeF(0, 0);
    const double blockWidth = columns * pageSize.width();
    const double blockHeight = rows * pageSize.height();
    // Two pages of 595 x 842 side by side make a block of 1190 x 842, so a stored 612 x 792 sheet
    // is turned to 792 x 612. The same pages one above the other make 595 x 1684, and that sheet
    // stays upright. A square sheet is the same either way.
    if (blockHeight > blockWidth) {
        if (stored.width() >= stored.height())
            stored.transpose();
    } else if (stored.height() > stored.width()) {
        stored.transpose();
    }
    return stored;
}

namespace {

// The positions, gaps and sizes a mark needs to show when it is turned on.
void giveMarkItsMeasures(VRL_ImpositionTemplate& t, Mark mark)
{
    switch (mark) {
    case RegistrationMarks:
        // The positions are added to those already set, so running this twice changes nothing more
        // and no position is lost.
        t.setDrawnRegistrationMarks(t.drawnRegistrationMarks() | kRegistrationPositions);
        t.setRegistrationMarkTrimMarkGap(10);
        t.setRegistrationMarkPageGap(10);
        break;
    case ColorBar:
        // The colour bar sets its measures without looking at the old ones, unlike the grey bar
        // below. In makeTemplate it comes first in kAllMarks, so the grey bar then finds the size
        // 15 and leaves the measures alone.
        t.setTintBarSquareSize(15);
        t.setTintBarPageGap(10);
        t.setTintBarMarkGap(10);
        break;
    case GrayBar:
        // The grey bar shares the colour bar's squares: without a size it
        // would draw nothing.
        if (t.tintBarSquareSize() <= 0) {
            t.setTintBarSquareSize(15);
            t.setTintBarPageGap(10);
            t.setTintBarMarkGap(10);
        }
        break;
    // Trim marks get their lengths and gaps in makeTemplate whether they are drawn or not, and
    // bleed marks are given no measures here.
    default:
        break;
    }
}

void setTemplateMark(VRL_ImpositionTemplate& t, Mark mark, bool on)
{
    switch (mark) {
    case RegistrationMarks:
        t.setDrawsRegistrationMarks(on);
        break;
    case BleedMarks:
        t.setDrawsBleedMarks(on);
        break;
    case TrimMarks:
        t.setDrawsTrimMarks(on);
        break;
    case ColorBar:
        t.setDrawsColorBar(on);
        break;
    case GrayBar:
        t.setDrawsGrayBar(on);
        break;
    }
    // Turning a mark off leaves its measures in the template. The grey bar may still be drawing
    // with the squares the colour bar set.
    if (on)
        giveMarkItsMeasures(t, mark);
}

} // namespace

bool templateDrawsMark(const VRL_ImpositionTemplate& t, Mark mark)
{
    switch (mark) {
    case RegistrationMarks:
        return t.drawsRegistrationMarks();
    case BleedMarks:
        return t.drawsBleedMarks();
    case TrimMarks:
        return t.drawsTrimMarks();
    case ColorBar:
        return t.drawsColorBar();
    case GrayBar:
        return t.drawsGrayBar();
    }
    // Reached only by a value that is none of the five marks, such as a stray number cast to Mark.
    // It reads as not drawn.
    return false;
}

std::shared_ptr<VRL_ImpositionTemplate> makeTemplate(
    const VRLCommonImpositionDefaults& settings, QSizeF sheet)
{
    auto t = std::make_shared<VRL_ImpositionTemplate>();
    t->setTrimMarkHorizontalLength(15);
    t->setTrimMarkVerticalLength(15);
    t->setTrimMarkHorizontalGap(5);
    t->setTrimMarkVerticalGap(5);
    t->setTrimMarkColor(QColor(Qt::black));
    t->setRowsColumns(1, 2);
    // One sheet folded down the middle: the front holds page 4 on the left and 1 on the right, the
    // back 2 and 3. Opened in turn, it reads 1, 2, 3, 4.
    t->setPageSequenceFrontSide({ 4, 1 });
    t->setPageSequenceBackSide({ 2, 3 });
    t->setSheetSize(sheet);
    t->setSlotSizeMode(settings.slotSizeMode);
    t->setCentersContentsWithinSheetMargins(true);
    // The setting has 32 bits and the template 16. The limit turns 70000 into 65535, where a bare
    // cast would wrap it to 4464. A 0 stays 0, the value proposedFileName calls a magazine.
    t->setSheetsPerSignature(quint16(std::min<quint32>(settings.numberOfSheetsPerSignature, 0xffff)));
    t->setHorizontalInterGroupGutter(settings.gutters.width());
    t->setColumnGroupingBy(1);
    t->setSheetMarginsOddPages(settings.margins);
    t->setSheetMarginsEvenPages(settings.margins);
    // Every mark the user turned on, not the trim marks alone: a rebuild
    // after any other change must keep what the marks menu shows.
    for (Mark mark : kAllMarks)
        if (settings.proofingMarkFlags & mark)
            setTemplateMark(*t, mark, true);
    t->setDerivesMarksFromSourcePages(true);
    t->setAlignmentWithinSlot(5);
    t->setSheetThickness(settings.paperThickness);
    return t;
}

void toggleMark(VRL_ImpositionTemplate& t, VRLCommonImpositionDefaults& settings, Mark mark)
{
    // The template decides the new state, not the flag bit, so the two agree afterwards even if
    // they differed before. With flags 5 (registration and trim marks), turning trim marks off
    // clears bit 4 and leaves 1.
    const bool on = !templateDrawsMark(t, mark);
    setTemplateMark(t, mark, on);
    if (on)
        settings.proofingMarkFlags |= mark;
    else
        settings.proofingMarkFlags &= ~qint32(mark);
}

QString proposedFileName(const QString& baseName, quint32 sheetsPerSignature)
{
    const QString base = baseName.isEmpty() ? plat::tr("Imposition", "Untitled") : baseName;
    const QString kind
        = sheetsPerSignature == 0 ? plat::tr("Imposition", "Magazine") : plat::tr("Imposition", "Book");
    // The whole suffix, its leading blank included, is translated text. The kind is put in
    // afterwards, so a translation may place the marker where its grammar needs it.
    return base + plat::tr("Imposition", " (%@)").replace(QStringLiteral("%@"), kind)
        + QStringLiteral(".pdf");
}

QString fillFormat(QString format, const QString& marker, const QStringList& values)
{
    qsizetype from = 0;
    for (const QString& value : values) {
        const qsizetype at = format.indexOf(marker, from);
        if (at < 0)
            break;
        format.replace(at, marker.size(), value);
        // The search goes on behind the inserted value, so a marker inside a value is not filled
        // in turn: "%@ of %@" with "%@x" and "B" gives "%@x of B". Values left over are dropped,
        // and markers left over stay in the text.
        from = at + value.size();
    }
    return format;
}

const QList<PaperSeries>& paperSeries()
{
    // Built once on the first call and not changed afterwards, so references into the table stay
    // valid while the program runs.
    static const QList<PaperSeries> series = [] {
        QList<PaperSeries> all;
        // Titles count from 0 while codes start at `first`, which leaves room for the extra items
        // placed ahead. In the A series 4A0 and 2A0 hold 1000 and 1001, so A0 gets 1002 and A4
        // gets 1006.
        const auto numbered = [](const QString& title, qint64 s, const QString& prefix, int first, int count,
                                  QList<PaperItem> extra = {}) {
            PaperSeries p { title, s, std::move(extra) };
            for (int i = 0; i < count; ++i)
                p.items.append({ prefix + QString::number(i), s * 1000 + first + i });
            return p;
        };
        all.append(numbered(QStringLiteral("A Series"), 1, QStringLiteral("A"), 2, 11,
            { { QStringLiteral("4A0"), 1000 }, { QStringLiteral("2A0"), 1001 } }));
        all.append(numbered(QStringLiteral("B Series"), 2, QStringLiteral("B"), 0, 11));
        all.append(numbered(QStringLiteral("B Series - Japan"), 3, QStringLiteral("JIS B"), 0, 13));
        // These titles follow no number pattern, so the codes are written out. They must stay
        // within their series' thousand, because the booklet's paper menu finds the series as code
        // / 1000.
        all.append({ QStringLiteral("North America"), 4,
            { { QStringLiteral("Letter"), 4000 }, { QStringLiteral("Legal"), 4001 },
                { QStringLiteral("Junior Legal"), 4002 }, { QStringLiteral("Tabloid/Ledger"), 4003 },
                { QStringLiteral("Government-Letter"), 4004 },
                { QStringLiteral("Tabloid/Ledger Extra"), 4005 }, { QStringLiteral("Letter Extra"), 4006 },
                { QStringLiteral("Legal Extra"), 4007 } } });
        all.append({ QStringLiteral("ANSI"), 5,
            { { QStringLiteral("ANSI A"), 5000 }, { QStringLiteral("ANSI B"), 5001 },
                { QStringLiteral("ANSI C"), 5002 }, { QStringLiteral("ANSI D"), 5003 },
                { QStringLiteral("ANSI E"), 5004 } } });
        all.append({ QStringLiteral("Architectural"), 6,
            { { QStringLiteral("Arch A"), 6000 }, { QStringLiteral("Arch B"), 6001 },
                { QStringLiteral("Arch C"), 6002 }, { QStringLiteral("Arch D"), 6003 },
                { QStringLiteral("Arch E"), 6004 }, { QStringLiteral("Arch E1"), 6005 },
                { QStringLiteral("Arch E2"), 6006 }, { QStringLiteral("Arch E3"), 6007 } } });
        all.append(numbered(QStringLiteral("PA Series"), 7, QStringLiteral("PA"), 0, 11));
        all.append({ QStringLiteral("RA Series"), 8,
            { { QStringLiteral("DL"), 8000 }, { QStringLiteral("DLE"), 8001 }, { QStringLiteral("F4"), 8002 },
                { QStringLiteral("RA1"), 8004 }, { QStringLiteral("RA2"), 8005 },
                { QStringLiteral("RA3"), 8006 }, { QStringLiteral("RA4"), 8007 },
                { QStringLiteral("SRA0"), 8008 }, { QStringLiteral("SRA1"), 8009 },
                { QStringLiteral("SRA2"), 8010 }, { QStringLiteral("SRA3"), 8011 },
                { QStringLiteral("SRA4"), 8012 } } });
        return all;
    }();
    return series;
}

// A plain search through the small table. The booklet controller takes the empty title as the sign
// to show "Other".
QString paperTitle(qint64 code)
{
    for (const PaperSeries& s : paperSeries())
        for (const PaperItem& item : s.items)
            if (item.code == code)
                return item.title;
    return {};
}

} // namespace BookletImposition
