/*
 * Keeps line, square and circle annotations in their PDF dictionaries: end points in /L, line ends
 * in /LE, the fill in /IC. Setters write the entry and then call updateAppearance(), which has the
 * drawing made again once the annotation is on a page. Points are stored in page space, while the
 * plain point accessors count from the origin of the bounds. A line also remembers bounds it was
 * given explicitly, because a new drawing shrinks /Rect to the line; appearanceWasRegenerated()
 * then widens it again.
 */
#include "platform/pdf/PDFAnnotationShapes.h"

#include "platform/pdf/ActionIO.h"
#include "platform/pdf/MuPDF.h"

namespace plat {

using namespace mu;

namespace {
// The index is the style number. nameForLineStyle() knows all ten names, whereas
// lineStyleForName() and the style setters stop at the first six, so the order must not change.
const char* const kLineEndNames[] = { "None", "Square", "Circle", "Diamond", "OpenArrow", "ClosedArrow",
    "Butt", "ROpenArrow", "RClosedArrow", "Slash" };

// Fill and stroke share the one opacity in /CA, so this reads the same entry as color().
QColor interiorOf(const PDFAnnotation& a)
{
    return a.withDictionary([&](pdf_obj* d) -> QColor {
        QColor col = readColor(dget(d, PDF_NAME(IC)));
        pdf_obj* ca = dget(d, PDF_NAME(CA));
        if (col.isValid() && isNumber(ca))
            col.setAlphaF(float(std::clamp(realOf(ca), 0.0, 1.0)));
        return col;
    });
}

void writeInterior(PDFAnnotation& a, const QColor& color)
{
    a.withDictionary([&](pdf_obj* d) { putColor(d, PDF_NAME(IC), color); });
}

void initDefaults(PDFAnnotation& a)
{
    a.setColor(Qt::black);
    a.setBorder(PDFBorder());
}
} // namespace

// ---- line ---------------------------------------------------------------------------

PDFAnnotationLine::PDFAnnotationLine(const QRectF& bounds)
    : PDFAnnotation(bounds, QStringLiteral("Line"))
{
    const QRectF b = bounds.normalized();
    writeLine(b.topLeft(), b.bottomRight()); // lower-left to upper-right in user space
    initDefaults(*this);
}

// Writes the points and a provisional /Rect one unit larger on each side, so that a horizontal or
// vertical line has no empty rectangle. From (10, 20) to (50, 5) the rectangle runs from (9, 4) to
// (51, 21).
void PDFAnnotationLine::writeLine(const QPointF& a, const QPointF& b)
{
    withDictionary([&](pdf_obj* d) {
        run([&](fz_context* cc) {
            pdf_obj* l = pdf_dict_put_array(cc, d, PDF_NAME(L), 4);
            pdf_array_push_real(cc, l, a.x());
            pdf_array_push_real(cc, l, a.y());
            pdf_array_push_real(cc, l, b.x());
            pdf_array_push_real(cc, l, b.y());
        });
        // The bounds follow the points until an appearance is made from them.
        const QRectF r = QRectF(a, b).normalized().adjusted(-1, -1, 1, 1);
        run([&](fz_context* cc) { pdf_dict_put_rect(cc, d, PDF_NAME(Rect), toFz(r)); });
    });
}

QPointF PDFAnnotationLine::startPointInPageSpace() const
{
    return withDictionary([&](pdf_obj* d) -> QPointF {
        pdf_obj* l = dget(d, PDF_NAME(L));
        return QPointF(realOf(arrayGet(l, 0)), realOf(arrayGet(l, 1)));
    });
}

QPointF PDFAnnotationLine::endPointInPageSpace() const
{
    return withDictionary([&](pdf_obj* d) -> QPointF {
        pdf_obj* l = dget(d, PDF_NAME(L));
        return QPointF(realOf(arrayGet(l, 2)), realOf(arrayGet(l, 3)));
    });
}

QPointF PDFAnnotationLine::startPoint() const
{
    // With /L starting at (10, 20) and bounds starting at (9, 4) this gives (1, 16).
    return startPointInPageSpace() - bounds().topLeft();
}
QPointF PDFAnnotationLine::endPoint() const
{
    return endPointInPageSpace() - bounds().topLeft();
}

// Takes points in page space. Bounds kept from an earlier call no longer fit, so they are given
// up, and the rectangle follows the new drawing.
void PDFAnnotationLine::setPoints(const QPointF& a, const QPointF& b)
{
    {
        const Core c = core();
        if (!c)
            return;
        Lock lock(c->mutex);
        m_keepsBounds = false;
        writeLine(a, b);
    }
    updateAppearance();
}

void PDFAnnotationLine::setStartPoint(const QPointF& p)
{
    // The other end is passed in page space: the bounds change with the new points, and an end
    // counted from their origin would move along.
    setPoints(p + bounds().topLeft(), endPointInPageSpace());
}
void PDFAnnotationLine::setEndPoint(const QPointF& p)
{
    setPoints(startPointInPageSpace(), p + bounds().topLeft());
}

void PDFAnnotationLine::setBounds(const QRectF& b)
{
    // The points keep their place relative to the bounds' origin.
    const QPointF delta = b.normalized().topLeft() - bounds().topLeft();
    const QPointF s = startPointInPageSpace() + delta, e = endPointInPageSpace() + delta;
    setPointsAndBounds(s, e, b);
}

void PDFAnnotationLine::setPointsAndBounds(const QPointF& a, const QPointF& b, const QRectF& bounds)
{
    const Core c = core();
    if (!c)
        return;
    {
        Lock lock(c->mutex);
        // writeLine() sets /Rect from the points, so the wanted bounds have to be written after
        // it. They are also remembered, since the synthesis started by updateAppearance() may
        // replace /Rect.
        writeLine(a, b);
        m_keptBounds = bounds.normalized();
        m_keepsBounds = true;
        pdf_obj* d = dictionary();
        run([&](fz_context* cc) { pdf_dict_put_rect(cc, d, PDF_NAME(Rect), toFz(bounds.normalized())); });
    }
    updateAppearance();
}

// Called by updateAppearance() with the document locked. Joins the rectangle MuPDF derived with
// the kept bounds: (9, 4) to (51, 21) and (0, 0) to (100, 10) give (0, 0) to (100, 21), so neither
// the drawing nor the requested area is cut.
void PDFAnnotationLine::appearanceWasRegenerated()
{
    if (!m_keepsBounds)
        return;
    pdf_obj* d = dictionary();
    pdf_obj* n = dget(dget(d, PDF_NAME(AP)), PDF_NAME(N));
    const QRectF drawn = toQt(run([&](fz_context* cc) { return pdf_dict_get_rect(cc, d, PDF_NAME(Rect)); }));
    const QRectF u = drawn.isNull() ? m_keptBounds : drawn.united(m_keptBounds);
    run([&](fz_context* cc) {
        // The appearance maps its box onto /Rect: with an identity matrix,
        // box and rectangle widened alike leave the drawing where it is.
        if (n && pdf_is_stream(cc, n)) {
            // With another matrix, widening the box would shift or scale the drawing, so both
            // rectangles are left alone.
            if (!fz_is_identity(pdf_dict_get_matrix(cc, n, PDF_NAME(Matrix))))
                return;
            pdf_dict_put_rect(cc, n, PDF_NAME(BBox), toFz(u));
        }
        pdf_dict_put_rect(cc, d, PDF_NAME(Rect), toFz(u));
    });
}

void PDFAnnotationLine::copyStateFrom(const PDFAnnotation& other)
{
    // These two fields are not in the dictionary; without them a copied line would lose its given
    // bounds at the next drawing.
    if (auto* line = dynamic_cast<const PDFAnnotationLine*>(&other)) {
        m_keptBounds = line->m_keptBounds;
        m_keepsBounds = line->m_keepsBounds;
    }
}

QStringList PDFAnnotationLine::lineEndNames() const
{
    const Core c = core();
    if (!c)
        return {};
    Lock lock(c->mutex);
    pdf_obj* le = dget(dictionary(), PDF_NAME(LE));
    QStringList names;
    if (!isArray(le))
        return names;
    for (int i = 0, n = std::min(arrayLength(le), 16); i < n; ++i) {
        pdf_obj* e = arrayGet(le, i);
        // An entry that is no name becomes an empty string, so that the positions stay: the first
        // is the start, the second the end. At most 16 entries are read.
        names << (isName(e) ? nameOf(e) : QString());
    }
    return names;
}

QString PDFAnnotationLine::nameForLineStyle(int style)
{
    return QString::fromLatin1(kLineEndNames[(style >= 0 && style <= 9) ? style : 0]);
}

// Finds just the styles 0 to 5; "Butt" and the names after it, like unknown ones, give -1.
int PDFAnnotationLine::lineStyleForName(const QString& name)
{
    for (int i = 0; i < 6; ++i)
        if (name == QLatin1String(kLineEndNames[i]))
            return i;
    return -1;
}

QString PDFAnnotationLine::startLineEndName() const
{
    return withDictionary(
        [&](pdf_obj* d) -> QString {
            const QString n = nameOf(arrayGet(dget(d, PDF_NAME(LE)), 0));
            return n.isEmpty() ? QStringLiteral("None") : n;
        },
        QStringLiteral("None"));
}

QString PDFAnnotationLine::endLineEndName() const
{
    return withDictionary(
        [&](pdf_obj* d) -> QString {
            const QString n = nameOf(arrayGet(dget(d, PDF_NAME(LE)), 1));
            return n.isEmpty() ? QStringLiteral("None") : n;
        },
        QStringLiteral("None"));
}

int PDFAnnotationLine::startLineStyle() const
{
    // A name without a style number counts as 0 here, while startLineEndName() still returns the
    // name itself.
    return std::max(0, lineStyleForName(startLineEndName()));
}
int PDFAnnotationLine::endLineStyle() const
{
    return std::max(0, lineStyleForName(endLineEndName()));
}

void PDFAnnotationLine::setLineEndNames(const QString& start, const QString& end)
{
    if (!withDictionary([&](pdf_obj* d) {
            // The bytes are made outside run(), because a MuPDF error jumps past C++ destructors.
            // Both ends are written together, as /LE is a pair.
            const QByteArray s = start.toLatin1(), e = end.toLatin1();
            run([&](fz_context* cc) {
                pdf_obj* le = pdf_dict_put_array(cc, d, PDF_NAME(LE), 2);
                pdf_array_push_name(cc, le, s.isEmpty() ? "None" : s.constData());
                pdf_array_push_name(cc, le, e.isEmpty() ? "None" : e.constData());
            });
        }))
        return;
    updateAppearance();
}

void PDFAnnotationLine::setLineEndNameList(const QStringList& names)
{
    std::vector<QByteArray> raw;
    for (const QString& n : names)
        raw.push_back(n.isEmpty() ? QByteArrayLiteral("None") : n.toLatin1());
    if (!withDictionary([&](pdf_obj* d) {
            run([&](fz_context* cc) {
                // An empty list removes /LE; an empty name inside the list was turned into "None"
                // above.
                if (raw.empty()) {
                    pdf_dict_del(cc, d, PDF_NAME(LE));
                    return;
                }
                pdf_obj* le = pdf_dict_put_array(cc, d, PDF_NAME(LE), int(raw.size()));
                for (const QByteArray& n : raw)
                    pdf_array_push_name(cc, le, n.constData());
            });
        }))
        return;
    updateAppearance();
}

void PDFAnnotationLine::setStartLineStyle(int style)
{
    // The other end is passed on by name and not by number, so an end such as "Slash", which has
    // no number here, is kept.
    setLineEndNames(nameForLineStyle(std::clamp(style, 0, 5)), endLineEndName());
}

void PDFAnnotationLine::setEndLineStyle(int style)
{
    setLineEndNames(startLineEndName(), nameForLineStyle(std::clamp(style, 0, 5)));
}

QColor PDFAnnotationLine::interiorColor() const
{
    return interiorOf(*this);
}
void PDFAnnotationLine::setInteriorColor(const QColor& color)
{
    // Only /IC is written; the opacity comes from /CA, which setColor() sets.
    writeInterior(*this, color);
    updateAppearance();
}

// ---- square and circle ------------------------------------------------------------------

QColor PDFAnnotationShape::interiorColor() const
{
    return interiorOf(*this);
}
void PDFAnnotationShape::setInteriorColor(const QColor& color)
{
    writeInterior(*this, color);
    updateAppearance();
}

PDFAnnotationSquare::PDFAnnotationSquare(const QRectF& bounds)
    : PDFAnnotationShape(bounds, QStringLiteral("Square"))
{
    // A new shape starts with a black outline and PDFBorder's default border, and with no fill
    // set.
    initDefaults(*this);
}

PDFAnnotationCircle::PDFAnnotationCircle(const QRectF& bounds)
    : PDFAnnotationShape(bounds, QStringLiteral("Circle"))
{
    initDefaults(*this);
}

} // namespace plat
