// Drawing a page's label onto the page, at the top or bottom, on a white
// backdrop, justified by the page's position in the page list. Everything it
// needs is passed in (computed on the main thread), so pages drawn on other
// threads never read the interface.
#pragma once

#include <QFont>
#include <QRectF>
#include <QString>

#include <optional>

namespace plat {
class PageCanvas;
} // namespace plat

class QPainter;

struct VRL_PageLabelSettings
{
    int mode = 0; // 0 none, 1 at top, 2 at bottom
    unsigned oddPagesJustification = 2; // 0 left, 1 right, 2 centre
    unsigned evenPagesJustification = 2;
    double horizontalMargin = 0;
    double verticalMargin = 0;
    QString fontName = QStringLiteral("Helvetica");
    double fontSize = 12; // 0 means 12
    double opacity = 0; // of the white backdrop

    bool operator==(const VRL_PageLabelSettings&) const = default;
};

namespace VRL_PageLabel {

// The label font: the named font at the size (12 for 0); the user font when
// the name is empty or no such font exists.
QFont font(const VRL_PageLabelSettings& settings);
// Size of the label text in that font; the zero size for an empty label.
QSizeF textSize(const QString& label, const VRL_PageLabelSettings& settings);
// Where the label goes, in page coordinates. listIndex is the page's index in
// the page list (-1 when the list does not hold it: even-page justification).
// mediaBox and displayBox are the page's media box and the rectangle of the
// box the canvas shows. The zero rectangle for an empty label.
QRectF boundsForPageLabel(const QString& label, const VRL_PageLabelSettings& settings, qint64 listIndex,
    const QRectF& mediaBox, const QRectF& displayBox);
// Backdrop and text, when the mode is not 0 and the label is not empty;
// painter is canvas's when there is one (see VRL_drawTextLine).
void drawPageLabel(QPainter& painter, const QString& label, const VRL_PageLabelSettings& settings,
    qint64 listIndex, const QRectF& mediaBox, const QRectF& displayBox, plat::PageCanvas* canvas = nullptr);

} // namespace VRL_PageLabel
