// Line, square and circle annotations.
#pragma once

#include "platform/pdf/PDFAnnotation.h"

#include <QPointF>

namespace plat {

// Line-end styles: the platform's six (0-5) and the four further PDF names.
enum PDFLineStyle { PDFLineStyleNone = 0, PDFLineStyleSquare, PDFLineStyleCircle, PDFLineStyleDiamond,
                    PDFLineStyleOpenArrow, PDFLineStyleClosedArrow };

class PDFAnnotationLine : public PDFAnnotation {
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
    static QString nameForLineStyle(int style);
    static int lineStyleForName(const QString& name);  // -1 for names beyond the six

    QColor interiorColor() const;
    void setInteriorColor(const QColor& color);

    void setBounds(const QRectF& bounds) override;

private:
    void writeLine(const QPointF& a, const QPointF& b);
};

// Square and circle share their properties.
class PDFAnnotationShape : public PDFAnnotation {
public:
    using PDFAnnotation::PDFAnnotation;
    QColor interiorColor() const;
    void setInteriorColor(const QColor& color);
};

class PDFAnnotationSquare : public PDFAnnotationShape {
public:
    PDFAnnotationSquare() = default;
    explicit PDFAnnotationSquare(const QRectF& bounds);
};

class PDFAnnotationCircle : public PDFAnnotationShape {
public:
    PDFAnnotationCircle() = default;
    explicit PDFAnnotationCircle(const QRectF& bounds);
};

}  // namespace plat
