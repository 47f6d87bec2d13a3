// One side of a printing sheet (a page of the imposed document) and its
// slots, each showing one page scaled, aligned, maybe turned by 180 degrees
// and shifted by creep. Row 0 is at the top, column 0 at the left; slot
// number = row x columns + column. Geometry is in points with the origin at
// the lower left of the sheet side.
#pragma once

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <array>
#include <memory>
#include <optional>
#include <vector>

class VRL_ImpositionTemplate;
class VRL_ImposedPDFDocument;
class VRL_SheetSide;
struct ImpositionSourcePage;

// What a slot shows: a page of the source document, a blank filler page, the
// first page of the common-back document, or nothing (a common-back slot
// while there is no such document).
struct SlotPage
{
    enum Kind { None, Source, Filler, CommonBack };
    Kind kind = None;
    qint64 index = 0; // the source page's index, for Source
};

class VRL_SheetSideSlot
{
public:
    QRectF bounds;
    qint64 contentFit = 0; // 0: the template's
    QPointF contentScaling;
    qint64 alignment = 0; // 0: the template's
    bool flipped = false;
    QSizeF creep { 0, 0 }; // width to the right, height downwards (none unless set)
    SlotPage page;
    VRL_SheetSide* sheetSide = nullptr;
    quint16 rowIndex = 0;
    quint16 columnIndex = 0;
    quint64 pageIndexInSourceDocument = 0;
    bool firstInColumnGroup = false;
    bool lastInColumnGroup = false;
    bool firstInRowGroup = false;
    bool lastInRowGroup = false;

    bool isFirstInRow() const;
    bool isLastInRow() const;
    bool isFirstInColumn() const;
    bool isLastInColumn() const;

    // The boxes of the page shown (a filler's follow the first source page);
    // none for an empty slot.
    const ImpositionSourcePage* pageBoxes() const;

    qint64 effectiveContentFit() const;
    QPointF effectiveContentScaling() const;
    qint64 effectiveAlignment() const;
    // Factors scaling the page's box into the slot; a factor that would be
    // 0, or that a page without size would make infinite, is 1.
    QPointF contentScaleForBox(qint64 box) const;
    QPointF postScalingOffsetForEffectivePageSize(QSizeF size, qint64 fit) const;
    QPointF adjustOffset(QPointF freeSpace, qint64 alignment) const;
    QPointF drawingOffsetForBox(qint64 box) const;
    // Where the page is drawn on the sheet side, before creep.
    QRectF contentBoundsForBox(qint64 box) const;

    const VRL_ImpositionTemplate* impositionTemplate() const;
    const VRL_ImposedPDFDocument* document() const;
};

class VRL_SheetSide
{
public:
    VRL_SheetSide(
        const QRectF& bounds, quint64 rows, quint64 columns, bool backSide, quint64 sheetIndexInSignature);

    std::vector<std::unique_ptr<VRL_SheetSideSlot>>& sheetSlots() { return m_slots; }
    const std::vector<std::unique_ptr<VRL_SheetSideSlot>>& sheetSlots() const { return m_slots; }
    VRL_SheetSideSlot* slotAtIndex(size_t index) const { return m_slots.at(index).get(); }
    // The slot's position, or -1.
    qint64 indexOfSlot(const VRL_SheetSideSlot* slot) const;
    void addSlot(std::unique_ptr<VRL_SheetSideSlot> slot);

    // "Sheet Side 3": the side's place in its imposed document, counted from 1.
    QString sourceName() const;

    bool isBackSide() const { return m_backSide; }
    quint64 sheetIndexInSignature() const { return m_sheetIndexInSignature; }
    quint64 rows() const { return m_rows; }
    quint64 columns() const { return m_columns; }

    // Boxes: 0 media, 1 crop, 2 bleed, 3 trim, 4 art. An unset box is the
    // crop box (the media box for the crop box).
    QRectF boundsForBox(qint64 box) const;
    std::optional<QRectF> explicitBox(qint64 box) const { return m_boxes[size_t(box)]; }
    void setBoundsForBox(const QRectF& bounds, qint64 box) { m_boxes[size_t(box)] = bounds; }

    VRL_ImposedPDFDocument* document() const { return m_document; }
    void setDocument(VRL_ImposedPDFDocument* document) { m_document = document; }

private:
    std::vector<std::unique_ptr<VRL_SheetSideSlot>> m_slots;
    std::array<std::optional<QRectF>, 5> m_boxes;
    bool m_backSide = false;
    quint64 m_sheetIndexInSignature = 0;
    quint64 m_rows = 0;
    quint64 m_columns = 0;
    VRL_ImposedPDFDocument* m_document = nullptr;
};
