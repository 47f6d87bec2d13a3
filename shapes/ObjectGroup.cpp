/*
 * Treats several shapes as one by keeping a list of shared members and forwarding page changes,
 * moves, drawing, copying and archiving to them. Its bounds are worked out from the members at
 * each call, so nothing has to be updated when a member changes. addObject() and removeObject()
 * keep the list and the member's link to its group in step. Plain lines take a separate path in
 * the geometry, because their rectangle holds two points.
 */
#include "shapes/ObjectGroup.h"

#include "foundation/Geometry.h"
#include "platform/pdf/PageCanvas.h"
#include "platform/store/KeyedArchiver.h"
#include "platform/store/KeyedUnarchiver.h"
#include "shapes/Line.h"
#include "shapes/ShapeArchiving.h"
#include "shapes/ShapeSupport.h"

#include <typeinfo>

using namespace shapes;

namespace {

// Compares the exact type, so a class derived from VRL_Line would count as an ordinary shape.
bool isExactlyLine(const VRL_Shape& s)
{
    return typeid(s) == typeid(VRL_Line);
}

} // namespace

VRL_ObjectGroup::~VRL_ObjectGroup()
{
    // Members are shared and may outlive the group, so their link is cleared. One that already
    // points to another group keeps that link.
    for (const ShapePtr& s : m_objects)
        if (s && s->group() == this)
            s->setGroup(nullptr);
}

std::shared_ptr<VRL_ObjectGroup> VRL_ObjectGroup::create(const PagePtr& page, const QRectF& bounds)
{
    return VRL_makeShape<VRL_ObjectGroup>(page, bounds);
}

std::shared_ptr<VRL_ObjectGroup> VRL_ObjectGroup::create()
{
    return std::make_shared<VRL_ObjectGroup>();
}

void VRL_ObjectGroup::initWithPage(const PagePtr& page, const QRectF& bounds)
{
    VRL_Shape::initWithPage(page, bounds);
    m_objects.clear();
    m_strokeStyle = 0;
}

QStringList VRL_ObjectGroup::classChain() const
{
    return { QStringLiteral("VRL_ObjectGroup"), QStringLiteral("VRL_Shape"), QStringLiteral("NSObject") };
}

std::shared_ptr<VRL_Shape> VRL_ObjectGroup::newInstance() const
{
    return std::make_shared<VRL_ObjectGroup>();
}

void VRL_ObjectGroup::setPage(VRL_PDFPage* page)
{
    VRL_PageObject::setPage(page);
    // Members are used without a null test here and elsewhere; setObjects() and addObject() keep
    // nulls out of the list.
    for (const ShapePtr& s : m_objects)
        s->setPage(page);
}

void VRL_ObjectGroup::setObjects(const QList<ShapePtr>& objects)
{
    m_objects.clear();
    for (const ShapePtr& s : objects)
        if (s)
            m_objects << s;
}

void VRL_ObjectGroup::addObject(const ShapePtr& object)
{
    if (!object)
        return;
    // Appended last and therefore drawn last, on top of the earlier members.
    m_objects << object;
    object->setGroup(this);
}

void VRL_ObjectGroup::removeObject(const ShapePtr& object)
{
    if (!object)
        return;
    object->setGroup(nullptr);
    // Removes each entry of the object, even if it was added twice.
    m_objects.removeAll(object);
}

void VRL_ObjectGroup::group(const QList<ShapePtr>& objects)
{
    const PagePtr mine = page();
    for (const ShapePtr& s : objects)
        if (s && s->page() == mine)
            addObject(s);
}

void VRL_ObjectGroup::ungroup()
{
    // removeObject() changes m_objects, so the loop runs over a copy.
    const QList<ShapePtr> snapshot = m_objects;
    for (const ShapePtr& s : snapshot)
        removeObject(s);
}

QRectF VRL_ObjectGroup::bounds() const
{
    QRectF r;
    for (const ShapePtr& s : m_objects) {
        // A line from (10, 20) to (110, 70) stores 110 by 70 as its size though its box is 100 by
        // 50, so the box is built from its points.
        if (isExactlyLine(*s)) {
            const auto* line = static_cast<const VRL_Line*>(s.get());
            r = unionIgnoringEmpty(r, rectFromPoints(line->startPoint(), line->endPoint()));
        } else {
            r = unionIgnoringEmpty(r, pathBounds(s->drawnPath()));
        }
    }
    return r;
}

void VRL_ObjectGroup::setBounds(const QRectF& n)
{
    // The offset is taken once, before a member moves and changes bounds(). Going from origin (10,
    // 10) to (30, 15) shifts the members by (20, 5); the size of n is ignored.
    const QPointF d = n.topLeft() - bounds().topLeft();
    for (const ShapePtr& s : m_objects) {
        if (isExactlyLine(*s)) {
            auto* line = static_cast<VRL_Line*>(s.get());
            const QPointF start = line->startPoint(), end = line->endPoint();
            // Translating a line's rectangle would shift its origin, the start point, and leave
            // the end where it was, so both points are moved.
            line->setStartPoint(start + d);
            line->setEndPoint(end + d);
        } else {
            s->setBounds(s->bounds().translated(d));
        }
    }
}

bool VRL_ObjectGroup::hasPointInRect(const QRectF& rect) const
{
    const QRectF i = bounds().normalized().intersected(rect.normalized());
    // Boxes that merely touch along an edge share no area and do not count.
    return i.width() > 0 && i.height() > 0;
}

QPainterPath VRL_ObjectGroup::drawnPath() const
{
    QPainterPath p;
    for (const ShapePtr& s : m_objects)
        p.addPath(s->drawnPath());
    // The group's turn comes after the members' own, the same transform drawWithBox() uses, so
    // outline and drawing agree.
    return rotateTransform(QTransform()).map(p);
}

void VRL_ObjectGroup::drawWithBox(plat::PageCanvas& canvas, plat::PDFDisplayBox box)
{
    TransformedCanvas turned(canvas, rotateTransform(QTransform()));
    for (const ShapePtr& s : m_objects)
        s->drawWithBox(turned, box);
}

std::shared_ptr<VRL_Shape> VRL_ObjectGroup::copyShape() const
{
    auto copy = std::static_pointer_cast<VRL_ObjectGroup>(VRL_Shape::copyShape());
    // addObject() links the copied member to the new group, not to this one.
    for (const ShapePtr& s : m_objects)
        copy->addObject(s->copyShape());
    return copy;
}

void VRL_ObjectGroup::encodeWithCoder(plat::KeyedArchiver& coder) const
{
    VRL_Shape::encodeWithCoder(coder);
    QVariantList members;
    for (const ShapePtr& s : m_objects)
        members << VRL_archiveValue(s);
    coder.encodeObject(members, QStringLiteral("objects"));
}

void VRL_ObjectGroup::initWithCoder(plat::KeyedUnarchiver& coder)
{
    // Starts empty so that the result holds just the decoded members. A missing list gives an
    // empty group, and values that yield no shape are skipped.
    m_objects.clear();
    VRL_Shape::initWithCoder(coder);
    // Decoded members point back to their group (and share its page).
    for (const QVariant& v : coder.decodeObject(QStringLiteral("objects")).toList())
        if (ShapePtr s = VRL_shapeFromValue(v))
            addObject(s);
}
