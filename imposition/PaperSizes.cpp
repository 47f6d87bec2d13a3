/*
 * Maps paper codes to sheet sizes and back through one table built on first use. sizeForPaperCode
 * looks for the series in which the code's distance from the first code is a valid position, then
 * converts that entry to points. paperCodeForSize runs the codes from allPaperCodes through the
 * same conversion, so both directions share one set of figures. No entry has code 0, which leaves
 * 0 free to mean no match.
 */
#include "imposition/PaperSizes.h"

#include <cmath>
#include <vector>

namespace PaperSizes {

namespace {

constexpr double kPointsPerMillimetre = 2.834645669;

// A size's position in the list is part of its code, so inserting or reordering entries changes
// the codes of those that follow.
struct Series
{
    qint64 first;
    bool inches;
    std::vector<std::pair<double, double>> sizes;
};

const std::vector<Series>& table()
{
    static const std::vector<Series> t = {
        { 1000, false,
            { { 1682, 2378 }, { 1189, 1682 }, { 841, 1189 }, { 594, 841 }, { 420, 594 }, { 297, 420 },
                { 210, 297 }, { 148, 210 }, { 105, 148 }, { 74, 105 }, { 52, 74 }, { 37, 52 }, { 26, 37 },
                { 227, 356 } } },
        { 2000, false,
            { { 1000, 1414 }, { 707, 1000 }, { 500, 707 }, { 353, 500 }, { 250, 353 }, { 176, 250 },
                { 125, 176 }, { 88, 125 }, { 62, 88 }, { 44, 62 }, { 31, 44 }, { 305, 487 } } },
        { 3000, false,
            { { 1030, 1456 }, { 728, 1030 }, { 515, 728 }, { 364, 515 }, { 257, 364 }, { 182, 257 },
                { 128, 182 }, { 91, 128 }, { 64, 91 }, { 45, 64 }, { 32, 45 }, { 22, 32 }, { 16, 22 } } },
        { 4000, true,
            { { 8.5, 11 }, { 8.5, 14 }, { 5, 8 }, { 11, 17 }, { 8, 10.5 }, { 12, 18 }, { 9.5, 12 },
                { 9.5, 15 } } },
        { 5000, true, { { 8.5, 11 }, { 11, 17 }, { 17, 22 }, { 22, 34 }, { 34, 44 } } },
        { 6000, true,
            { { 9, 12 }, { 12, 18 }, { 18, 24 }, { 24, 36 }, { 36, 48 }, { 30, 42 }, { 26, 38 },
                { 27, 39 } } },
        { 7000, false,
            { { 840, 1120 }, { 560, 840 }, { 420, 560 }, { 280, 420 }, { 210, 280 }, { 140, 210 },
                { 105, 140 }, { 70, 105 }, { 52, 70 }, { 35, 52 }, { 26, 35 } } },
        { 8000, false,
            { { 99, 210 }, { 110, 220 }, { 210, 330 }, { 841, 1189 }, { 610, 860 }, { 430, 610 },
                { 305, 430 }, { 215, 305 }, { 900, 1280 }, { 640, 900 }, { 450, 640 }, { 320, 450 },
                { 225, 320 }, { 329, 483 }, { 305, 457 } } },
    };
    return t;
}

} // namespace

QSizeF sizeForPaperCode(qint64 code)
{
    // Keeps the subtraction below from overflowing for codes near the lowest qint64.
    if (code < 0)
        return { 0, 0 };
    for (const Series& s : table()) {
        const qint64 position = code - s.first;
        if (position < 0 || position >= qint64(s.sizes.size()))
            continue;
        const double unit = s.inches ? 72.0 : kPointsPerMillimetre;
        const auto& [w, h] = s.sizes[size_t(position)];
        return { w * unit, h * unit };
    }
    return { 0, 0 };
}

qint64 paperCodeForSize(QSizeF size)
{
    // A size of 842 x 595 gives 1006: its 210 x 297 mm are 595.28 x 841.89 points, rounded 595 x
    // 842, and match when turned. Of two equal entries the lower code wins, so 612 x 792 gives
    // 4000 and not 5000.
    const double w = std::round(size.width()), h = std::round(size.height());
    for (qint64 code : allPaperCodes()) {
        const QSizeF s = sizeForPaperCode(code);
        const double cw = std::round(s.width()), ch = std::round(s.height());
        if ((cw == w && ch == h) || (cw == h && ch == w))
            return code;
    }
    return 0;
}

QList<qint64> allPaperCodes()
{
    QList<qint64> codes;
    // The ascending order rests on the table listing its series by rising first code.
    for (const Series& s : table()) {
        for (size_t i = 0; i < s.sizes.size(); ++i)
            codes.append(s.first + qint64(i));
    }
    return codes;
}

} // namespace PaperSizes
