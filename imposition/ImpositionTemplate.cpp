/*
 * Gives a new template its identity and default bar colours, and refits its per-slot arrays when
 * the grid changes. The constructors funnel into the one taking an ID and a name. setRowsColumns
 * checks and stores a grid, then calls updateSlotDependentArrays, which needs the new counts
 * already in place. isSelfDuplicatingLayout and setSlotIndexOfSide work on the page sequences that
 * result.
 */
#include "imposition/ImpositionTemplate.h"

#include "platform/l10n/Strings.h"

#include <QUuid>

#include <algorithm>

VRL_ImpositionTemplate::VRL_ImpositionTemplate()
    : VRL_ImpositionTemplate(QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper())
{
}

VRL_ImpositionTemplate::VRL_ImpositionTemplate(const QString& uniqueID)
    : VRL_ImpositionTemplate(uniqueID, defaultName())
{
}

VRL_ImpositionTemplate::VRL_ImpositionTemplate(const QString& uniqueID, const QString& name)
    : m_name(name)
    , m_uniqueID(uniqueID)
    , m_colorBarColors(defaultColorBarColors())
    , m_grayBarColors(defaultGrayBarColors())
{
}

QString VRL_ImpositionTemplate::defaultName()
{
    return plat::tr("Imposition", "New Imposition Template");
}

QList<QColor> VRL_ImpositionTemplate::defaultColorBarColors()
{
    return { QColor::fromRgbF(1, 1, 0), QColor::fromRgbF(1, 0, 0), QColor::fromRgbF(0, 1, 0),
        QColor::fromRgbF(0, 0, 1), QColor::fromRgbF(0, 1, 1), QColor::fromRgbF(1, 0, 1),
        QColor::fromRgbF(0, 0, 0), QColor::fromRgbF(0.5, 0, 0.5), QColor::fromRgbF(1, 0.5, 0),
        QColor::fromRgbF(0.6f, 0.4f, 0.2f), QColor::fromRgbF(0.5, 0.5, 0.5),
        QColor::fromRgbF(0.4f, 1, 0.8f) };
}

QList<QColor> VRL_ImpositionTemplate::defaultGrayBarColors()
{
    QList<QColor> greys;
    // Eleven steps from black to white: i = 5 gives 0.5.
    for (int i = 0; i <= 10; ++i)
        greys.append(QColor::fromRgbF(i / 10.0f, i / 10.0f, i / 10.0f));
    return greys;
}

QString VRL_ImpositionTemplate::resetUniqueID()
{
    // Goes through the setter, so the new ID is announced.
    setUniqueID(QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper());
    return m_uniqueID;
}

ImpositionStatus VRL_ImpositionTemplate::setRowsColumns(qint64 rows, qint64 columns)
{
    // Checked while still 64 bits wide: 65537 cut to quint16 first would pass as 1.
    if (rows < 0 || rows > kMaxGrid || columns < 0 || columns > kMaxGrid)
        return { plat::tr(
            "Imposition", "A grid of %1 rows and %2 columns is outside 0 to %3 rows and columns.")
                     .arg(rows)
                     .arg(columns)
                     .arg(kMaxGrid) };
    if (rows == m_rows && columns == m_columns)
        return {};
    if (rows != m_rows)
        changeValue(QStringLiteral("rows"), m_rows, quint16(rows));
    if (columns != m_columns)
        changeValue(QStringLiteral("columns"), m_columns, quint16(columns));
    // Called once, after both counts are stored, since the arrays are sized by their product.
    updateSlotDependentArrays();
    return {};
}

void VRL_ImpositionTemplate::updateSlotDependentArrays()
{
    const qsizetype n = qsizetype(slotsPerSheetSide());
    // Slots that stay keep their entries and new ones get their position counted from 1: {1}
    // becomes {1, 2, 3, 4} for a 2 by 2 grid. A grid with no slots empties all four arrays.
    // Nothing is announced here.
    for (QList<qint64>* sequence : { &m_pageSequenceFrontSide, &m_pageSequenceBackSide }) {
        while (sequence->size() < n)
            sequence->append(sequence->size() + 1);
        sequence->resize(std::min(sequence->size(), n));
    }
    for (QList<TQIntegerPoint>* creep : { &m_slotCreepIndexesFrontSide, &m_slotCreepIndexesBackSide })
        creep->resize(n);
}

bool VRL_ImpositionTemplate::isSelfDuplicatingLayout() const
{
    // Takes a copy, so sorting leaves the page sequence alone. {1, 2, 1, 2} sorts to 1, 1, 2, 2
    // and passes; {1, 1, 1, 2} fails on its second pair.
    auto duplicated = [](QList<qint64> v) {
        if (v.size() < 2 || v.size() % 2 != 0)
            return false;
        std::sort(v.begin(), v.end());
        for (qsizetype i = 0; i < v.size(); i += 2) {
            if (v[i] != v[i + 1])
                return false;
        }
        return true;
    };
    return !m_splitHalves && duplicated(m_pageSequenceFrontSide) && duplicated(m_pageSequenceBackSide);
}

void VRL_ImpositionTemplate::setSlotIndexOfSide(quint64 slot, int side, qint64 layoutIndex)
{
    QList<qint64>& sequence = side == 0 ? m_pageSequenceFrontSide : m_pageSequenceBackSide;
    // A negative index turned into quint64 is huge, so it is refused here too.
    if (slot >= quint64(sequence.size()))
        return;
    sequence[qsizetype(slot)] = layoutIndex;
}

void VRL_ImpositionTemplate::setSheetWidth(double width)
{
    // The two calls bracket the store and must name the same key.
    willChangeValueForKey(QStringLiteral("sheetWidth"));
    m_sheetSize.setWidth(width);
    didChangeValueForKey(QStringLiteral("sheetWidth"));
}

void VRL_ImpositionTemplate::setSheetHeight(double height)
{
    willChangeValueForKey(QStringLiteral("sheetHeight"));
    m_sheetSize.setHeight(height);
    didChangeValueForKey(QStringLiteral("sheetHeight"));
}

void VRL_ImpositionTemplate::setNilValueForKey(const QString&)
{
    // A cleared field leaves its setting as it was.
}

QVariant VRL_ImpositionTemplate::valueForUndefinedKey(const QString&) const
{
    return {};
}
