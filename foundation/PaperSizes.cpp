/*
 * Turns integer paper codes into portrait sizes in points and finds the code of a given size. All
 * lookups read one map, built on first use and never changed afterwards, so they can be called in
 * any order. Sizes are written in millimetres or inches and converted as the map is built.
 */
#include "foundation/PaperSizes.h"

#include <QMap>
#include <cmath>

namespace VRL_PaperSizes {

namespace {

// 72 points to the inch divided by 25.4 mm: a width of 210 mm becomes about 595.28 points.
constexpr double kPointsPerMillimetre = 2.834645669;

QSizeF mm(double w, double h)
{
    return QSizeF(w * kPointsPerMillimetre, h * kPointsPerMillimetre);
}

QSizeF in(double w, double h)
{
    return QSizeF(w * 72, h * 72);
}

const QMap<int, QSizeF>& table()
{
    static const QMap<int, QSizeF> sizes = [] {
        QMap<int, QSizeF> t;
        // Numbers the list upwards from `first`, so a size's position is its code: 210 x 297 mm,
        // seventh in its list, gets 1006. A size put in the middle would renumber those after it.
        auto series = [&t](int first, std::initializer_list<QSizeF> list) {
            int code = first;
            for (const QSizeF& s : list)
                t.insert(code++, s);
        };
        series(1000,
            { mm(1682, 2378), mm(1189, 1682), mm(841, 1189), mm(594, 841), mm(420, 594), mm(297, 420),
                mm(210, 297), mm(148, 210), mm(105, 148), mm(74, 105), mm(52, 74), mm(37, 52), mm(26, 37),
                mm(227, 356) });
        series(2000,
            { mm(1000, 1414), mm(707, 1000), mm(500, 707), mm(353, 500), mm(250, 353), mm(176, 250),
                mm(125, 176), mm(88, 125), mm(62, 88), mm(44, 62), mm(31, 44), mm(305, 487) });
        series(3000,
            { mm(1030, 1456), mm(728, 1030), mm(515, 728), mm(364, 515), mm(257, 364), mm(182, 257),
                mm(128, 182), mm(91, 128), mm(64, 91), mm(45, 64), mm(32, 45), mm(22, 32), mm(16, 22) });
        series(4000,
            { in(8.5, 11), in(8.5, 14), in(5, 8), in(11, 17), in(8, 10.5), in(12, 18), in(9.5, 12),
                in(9.5, 15) });
        series(5000, { in(8.5, 11), in(11, 17), in(17, 22), in(22, 34), in(34, 44) });
        series(6000,
            { in(9, 12), in(12, 18), in(18, 24), in(24, 36), in(36, 48), in(30, 42), in(26, 38),
                in(27, 39) });
        series(7000,
            { mm(840, 1120), mm(560, 840), mm(420, 560), mm(280, 420), mm(210, 280), mm(140, 210),
                mm(105, 140), mm(70, 105), mm(52, 70), mm(35, 52), mm(26, 35) });
        series(8000,
            { mm(99, 210), mm(110, 220), mm(210, 330), mm(841, 1189), mm(610, 860), mm(430, 610),
                mm(305, 430), mm(215, 305), mm(900, 1280), mm(640, 900), mm(450, 640), mm(320, 450),
                mm(225, 320), mm(329, 483), mm(305, 457) });
        return t;
    }();
    return sizes;
}

} // namespace

QSizeF sizeForPaperCode(int code)
{
    return table().value(code, QSizeF(0, 0));
}

bool isKnownPaperCode(int code)
{
    return table().contains(code);
}

int paperCodeForSize(const QSizeF& size)
{
    // Whole points absorb the fractions left by the conversion: 842 x 595 matches 1006 (595.28 x
    // 841.89) turned on its side. Some sizes occur twice, such as 8.5 x 11 inches under 4000 and
    // 5000; the ascending walk returns 4000.
    const double w = std::round(size.width()), h = std::round(size.height());
    for (auto it = table().cbegin(); it != table().cend(); ++it) {
        const double W = std::round(it.value().width()), H = std::round(it.value().height());
        if ((W == w && H == h) || (W == h && H == w))
            return it.key();
    }
    return 0;
}

QList<int> paperCodes()
{
    return table().keys();
}

} // namespace VRL_PaperSizes
