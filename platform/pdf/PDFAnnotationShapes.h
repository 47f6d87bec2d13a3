// Line, square and circle annotations.
#pragma once

#include "platform/pdf/PDFAnnotation.h"

#include <QPointF>
#include <QStringList>

namespace plat {

// Line-end styles: the platform's six (0-5) and the four further PDF names.
enum PDFLineStyle {
    PDFLineStyleNone = 0,
    PDFLineStyleSquare,
    PDFLineStyleCircle,
    PDFLineStyleDiamond,
    PDFLineStyleOpenArrow,
    PDFLineStyleClosedArrow
};

class PDFAnnotationLine : public PDFAnnotation
{
public:
    PDFAnnotationLine() = default;
    // A line from the bounds' lower-left to its upper-right corner.
    explicit PDFAnnotationLine(const QRectF& bounds);

    // End points relative to the origin of the bounds.
    QPointF startPoint() const;
    QPointF endPoint() const;
    void setStartPoint(const QPointF& p);
    void setEndPoint(const QPointF& p);
    // End points in page space.
    QPointF startPointInPageSpace() const;
    QPointF endPointInPageSpace() const;
    void setPoints(const QPointF& startInPage, const QPointF& endInPage);
    // Sets both end points (page space) and the bounds in one step. The
    // bounds are kept from then on: the appearance the layer draws for the
    // line (which measures a rectangle of its own) is given the bounds as its
    // box, widened when the drawing needs more room.
    void setPointsAndBounds(const QPointF& startInPage, const QPointF& endInPage, const QRectF& bounds);

    // The platform's styles 0-5; an end with one of the four other PDF names
    // answers 0 (None) here and reports its name below.
    int startLineStyle() const;
    int endLineStyle() const;
    void setStartLineStyle(int style);
    void setEndLineStyle(int style);
    // The PDF names of /LE ("None", "Square", ..., "Butt", "ROpenArrow",
    // "RClosedArrow", "Slash"); "None" when absent.
    QString startLineEndName() const;
    QString endLineEndName() const;
    void setLineEndNames(const QString& start, const QString& end);
    // The entries of /LE as written: empty without an /LE array; an entry
    // that is not a name reads as an empty string.
    QStringList lineEndNames() const;
    // Writes /LE as that list of names (an empty entry as "None"); an empty
    // list removes /LE. Puts back what lineEndNames() read.
    void setLineEndNameList(const QStringList& names);
    static QString nameForLineStyle(int style);
    static int lineStyleForName(const QString& name); // -1 for names beyond the six

    QColor interiorColor() const;
    void setInteriorColor(const QColor& color);

    void setBounds(const QRectF& bounds) override;

protected:
    void appearanceWasRegenerated() override;
    void copyStateFrom(const PDFAnnotation& other) override;

private:
    void writeLine(const QPointF& a, const QPointF& b);
    // Bounds chosen by setPointsAndBounds() (moved along by setBounds()).
    QRectF m_keptBounds;
    bool m_keepsBounds = false;
};

// Square and circle share their properties.
class PDFAnnotationShape : public PDFAnnotation
{
public:
    using PDFAnnotation::PDFAnnotation;
    QColor interiorColor() const;
    void setInteriorColor(const QColor& color);
};

class PDFAnnotationSquare : public PDFAnnotationShape
{
public:
    PDFAnnotationSquare() = default;
    explicit PDFAnnotationSquare(const QRectF& bounds);
};

class PDFAnnotationCircle : public PDFAnnotationShape
{
public:
    PDFAnnotationCircle() = default;
    explicit PDFAnnotationCircle(const QRectF& bounds);
};

} // namespace plat
