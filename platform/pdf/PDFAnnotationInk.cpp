/*
 * Stores free-hand strokes as lists of x, y numbers in page space under InkList, and hands them
 * out as paths measured from the top-left of the bounds. A change reads the strokes, edits them
 * and has writeStrokes() replace the whole list, which also derives Rect from the new points. Rect
 * is therefore both the origin of the paths and a product of writing them, so the origin has to be
 * read before a write.
 */
#include "platform/pdf/PDFAnnotationInk.h"

#include "platform/pdf/ActionIO.h"
#include "platform/pdf/MuPDF.h"

namespace plat {

using namespace mu;

namespace {
// Limits for strokes(); the point limit counts over the strokes together, not per stroke.
constexpr int kMaxStrokes = 10000;
constexpr int kMaxPoints = 1000000;
} // namespace

PDFAnnotationInk::PDFAnnotationInk(const QRectF& bounds)
    : PDFAnnotation(bounds, QStringLiteral("Ink"))
{
    setColor(Qt::black);
    setBorder(PDFBorder());
}

std::vector<QPolygonF> PDFAnnotationInk::strokes() const
{
    std::vector<QPolygonF> out;
    return withDictionary(
        [&](pdf_obj* d) -> std::vector<QPolygonF> {
            pdf_obj* list = dget(d, PDF_NAME(InkList));
            int total = 0;
            for (int i = 0, n = std::min(arrayLength(list), kMaxStrokes); i < n && total < kMaxPoints; ++i) {
                pdf_obj* s = arrayGet(list, i);
                QPolygonF poly;
                // A last number without a partner is dropped: 5 numbers give 2 points.
                for (int k = 0, m = arrayLength(s); k + 1 < m && total < kMaxPoints; k += 2, ++total)
                    poly << QPointF(realOf(arrayGet(s, k)), realOf(arrayGet(s, k + 1)));
                out.push_back(poly);
            }
            return out;
        },
        out);
}

void PDFAnnotationInk::writeStrokes(const std::vector<QPolygonF>& strokes)
{
    withDictionary([&](pdf_obj* d) {
        pdf_obj* list = run([&](fz_context* cc) {
            return pdf_dict_put_array(cc, d, PDF_NAME(InkList), int(strokes.size()));
        });
        QRectF all;
        for (const QPolygonF& poly : strokes) {
            run([&](fz_context* cc) {
                pdf_obj* s = pdf_array_push_array(cc, list, poly.size() * 2);
                for (const QPointF& p : poly) {
                    pdf_array_push_real(cc, s, p.x());
                    pdf_array_push_real(cc, s, p.y());
                }
            });
            all = all.isNull() ? poly.boundingRect() : all.united(poly.boundingRect());
        }
        // With no strokes Rect stays as it is, so removing the last stroke keeps the annotation's
        // place.
        if (!strokes.empty()) {
            const auto b = border();
            // Half the line lies outside the points, plus 1 to spare: width 4 gives a margin of 3,
            // no border 1.5.
            const double m = (b ? b->lineWidth() : 1.0) / 2 + 1;
            const fz_rect r = toFz(all.adjusted(-m, -m, m, m));
            run([&](fz_context* cc) { pdf_dict_put_rect(cc, d, PDF_NAME(Rect), r); });
        }
    });
}

std::vector<QPainterPath> PDFAnnotationInk::paths() const
{
    const QPointF origin = bounds().topLeft();
    std::vector<QPainterPath> out;
    for (const QPolygonF& poly : strokes()) {
        QPainterPath path;
        path.addPolygon(poly.translated(-origin));
        out.push_back(path);
    }
    return out;
}

void PDFAnnotationInk::setPaths(const std::vector<QPainterPath>& paths)
{
    const QPointF origin = bounds().topLeft();
    std::vector<QPolygonF> polys;
    for (const QPainterPath& path : paths)
        for (const QPolygonF& sub : path.toSubpathPolygons()) // curves flattened
            if (!sub.isEmpty())
                polys.push_back(sub.translated(origin));
    writeStrokes(polys);
    updateAppearance();
}

void PDFAnnotationInk::addPath(const QPainterPath& path)
{
    auto all = paths();
    all.push_back(path);
    setPaths(all);
}

void PDFAnnotationInk::removePath(const QPainterPath& path)
{
    auto all = paths();
    const QPolygonF target = path.toFillPolygon();
    // Stored curves have become polylines, so the flattened outlines are compared as well. Equal
    // strokes go together.
    std::erase_if(all, [&](const QPainterPath& p) { return p == path || p.toFillPolygon() == target; });
    setPaths(all);
}

void PDFAnnotationInk::setBounds(const QRectF& b)
{
    // Strokes are moved, not scaled. The shift is taken before writeStrokes() changes Rect, and
    // the base call follows it so that the given bounds replace the derived ones.
    const QPointF delta = b.normalized().topLeft() - bounds().topLeft();
    auto polys = strokes();
    for (auto& p : polys)
        p.translate(delta);
    writeStrokes(polys);
    PDFAnnotation::setBounds(b);
    updateAppearance();
}

} // namespace plat
