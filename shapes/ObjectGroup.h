// VRL_ObjectGroup: drawing objects of one page held together. It has no
// outline of its own; its bounds come from its members, moving it moves them,
// and turning it turns all members together about the group's centre while
// they are drawn. Members know their group through a weak link.
#pragma once

#include "shapes/Shape.h"

class VRL_ObjectGroup : public VRL_Shape
{
public:
    using ShapePtr = std::shared_ptr<VRL_Shape>;

    ~VRL_ObjectGroup() override;
    static std::shared_ptr<VRL_ObjectGroup> create(const PagePtr& page, const QRectF& bounds);
    // A group without page, zero bounds and no members.
    static std::shared_ptr<VRL_ObjectGroup> create();
    void initWithPage(const PagePtr& page, const QRectF& bounds) override;
    QStringList classChain() const override;

    // Members follow the group's page.
    void setPage(VRL_PDFPage* page) override;
    using VRL_Shape::setPage;

    const QList<ShapePtr>& objects() const { return m_objects; }
    void setObjects(const QList<ShapePtr>& objects);
    void addObject(const ShapePtr& object);
    void removeObject(const ShapePtr& object);
    // Adds the objects that lie on the group's page, in order.
    void group(const QList<ShapePtr>& objects);
    void ungroup();

    QRectF bounds() const override;
    // Moves the members; a group is never resized.
    void setBounds(const QRectF& bounds) override;
    bool hasPointInRect(const QRectF& rect) const override;
    QPainterPath drawnPath() const override;
    void drawWithBox(plat::PageCanvas& canvas, plat::PDFDisplayBox box) override;
    void drawStrokeAndFill(plat::PageCanvas&, QPainter&) override { }

    // Copies carry copies of the members.
    std::shared_ptr<VRL_Shape> copyShape() const override;
    void encodeWithCoder(plat::KeyedArchiver& coder) const override;
    void initWithCoder(plat::KeyedUnarchiver& coder) override;

protected:
    std::shared_ptr<VRL_Shape> newInstance() const override;

private:
    QList<ShapePtr> m_objects;
};
