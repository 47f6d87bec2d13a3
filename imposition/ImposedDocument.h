// The imposition engine: a document whose pages are sheet sides, built from
// a source document and a template and rebuilt from scratch by
// layoutImposition() after every change. It places every source page in its
// slot (booklets, cut stacks, split halves, common backs, step and repeat),
// lays the slots out with their flips, group edges and creep, and sets the
// sheet sides' boxes.
#pragma once

#include "imposition/ImpositionResult.h"
#include "imposition/ImpositionSource.h"
#include "imposition/SheetSide.h"

#include <QHash>
#include <QRectF>
#include <QSizeF>

#include <limits>
#include <memory>
#include <vector>

class VRL_ImpositionTemplate;
class VRL_StepRepeatRule;

// The owning document's settings the engine reads (its sheet size and
// margins, mark insets and print offsets).
struct ImpositionOwnerSettings
{
    QSizeF sheetSize {};
    QSizeF printPaperSize {};
    QRectF sheetMarginsEven {};
    QRectF sheetMarginsOdd {};
    double bleedMarkHorizontalInset = 0;
    double bleedMarkVerticalInset = 0;
    double trimMarkHorizontalInset = 0;
    double trimMarkVerticalInset = 0;
    QPointF frontPrintOffset {};
    QPointF backPrintOffset {};
};

class VRL_ImposedPDFDocument
{
public:
    static constexpr quint64 kNotFound = quint64(std::numeric_limits<qint64>::max());
    static constexpr quint64 kCommonBack = kNotFound - 1;
    // The most sheet sides a step-and-repeat layout makes.
    static constexpr qint64 kMaxStepAndRepeatSheetSides = 10000;

    VRL_ImposedPDFDocument() = default;
    VRL_ImposedPDFDocument(const VRL_ImposedPDFDocument&) = delete;
    VRL_ImposedPDFDocument& operator=(const VRL_ImposedPDFDocument&) = delete;

    std::shared_ptr<const ImpositionSource> sourceDocument() const { return m_source; }
    void setSourceDocument(std::shared_ptr<const ImpositionSource> source) { m_source = std::move(source); }
    std::shared_ptr<VRL_ImpositionTemplate> impositionTemplate() const { return m_template; }
    void setImpositionTemplate(std::shared_ptr<VRL_ImpositionTemplate> t) { m_template = std::move(t); }
    std::shared_ptr<const ImpositionSource> commonBackDocument() const { return m_commonBack; }
    void setCommonBackDocument(std::shared_ptr<const ImpositionSource> d) { m_commonBack = std::move(d); }
    // Drawn under and over each slot's page: their page at the slot's source
    // index, when they have one.
    std::shared_ptr<const ImpositionSource> underlayDocument() const { return m_underlay; }
    void setUnderlayDocument(std::shared_ptr<const ImpositionSource> d) { m_underlay = std::move(d); }
    std::shared_ptr<const ImpositionSource> overlayDocument() const { return m_overlay; }
    void setOverlayDocument(std::shared_ptr<const ImpositionSource> d) { m_overlay = std::move(d); }
    const ImpositionOwnerSettings* delegate() const { return m_owner ? &*m_owner : nullptr; }
    void setDelegate(std::optional<ImpositionOwnerSettings> owner) { m_owner = std::move(owner); }

    qint64 displayBox() const { return m_displayBox; }
    void setDisplayBox(qint64 box) { m_displayBox = box; }
    bool drawsPageIndex() const { return m_drawsPageIndex; }
    void setDrawsPageIndex(bool draws) { m_drawsPageIndex = draws; }
    qint32 activeOrientation() const { return m_activeOrientation; }
    QSizeF activeSheetSize() const { return m_activeSheetSize; }
    // Source page index -> the sheet side that shows it (of the last layout).
    const QHash<quint64, quint64>& sheetIndexesForPages() const { return m_sheetIndexesForPages; }

    // Builds every sheet side again. A layout the template cannot give (no
    // slots on a sheet side, a step-and-repeat rule that cannot be carried
    // out or that needs too many sheet sides) ends with a message; the sheet
    // sides made until then remain.
    ImpositionStatus layoutImposition();
    // What the last layout ended with: the sheet sides of a failed layout
    // are not the template's, and are never written.
    const ImpositionStatus& layoutStatus() const { return m_layoutStatus; }
    // Margins (insets) that are not negative and leave some of the sheet
    // free; a sheet side of 0 is sized by the layout and takes any.
    static bool marginsLeaveRoom(const QRectF& margins, QSizeF sheet);
    static QString noRoomMessage();
    void removeAllPages();

    quint64 pageCount() const { return m_sheetSides.size(); }
    const std::vector<std::unique_ptr<VRL_SheetSide>>& sheetSides() const { return m_sheetSides; }
    VRL_SheetSide* sheetSideAtIndex(quint64 index) const { return m_sheetSides.at(size_t(index)).get(); }
    qint64 indexOfSheetSide(const VRL_SheetSide* side) const;
    // The side showing that source page; the first one for a page no layout placed.
    VRL_SheetSide* sheetSideForPage(quint64 sourceIndex) const;

    // ---- counts (from the template and the source's page count)
    quint64 numberOfPagesPerSheetSide() const;
    quint64 numberOfPagesPerSheet() const { return 2 * numberOfPagesPerSheetSide(); }
    quint64 numberOfSheetsPerSignature() const;
    quint64 numberOfSheetSidesPerSignature() const { return 2 * numberOfSheetsPerSignature(); }
    quint64 numberOfPagesPerSignature() const
    {
        return numberOfPagesPerSheet() * numberOfSheetsPerSignature();
    }
    quint64 requiredNumberOfSignaturesForSourceDocument() const;
    quint64 requiredSignaturesForSourceDocument() const;
    quint64 totalSheetSidesForTotalPageCount(
        quint64 pages, quint64 sheetsPerSignature, quint64 signatures) const;

    // ---- placement
    quint64 pageIndexForSignatureNumber(quint64 signature, quint64 sheetSide, quint64 slot) const;
    qint64 templateIndexForSlotNumber(quint64 slot, bool verso) const;
    bool slotNumberIsOnSecondHalfOfSheet(quint64 slot, bool verso) const;

    // ---- geometry
    void layoutSheetSides();
    void layoutSlotsOnSheetSide(VRL_SheetSide& side);
    QRectF slotBoundsForSlot(const VRL_SheetSideSlot& slot, const VRL_SheetSide& side) const;
    void applyDisplayBoxesToSheetSide(VRL_SheetSide& side);
    QSizeF effectiveGutterSize() const;
    QSizeF slotSizeForSheetIndex(quint64 index) const;
    QSizeF sheetSizeForOrientation(qint32 orientation) const;
    qint32 sheetOrientationForRows(quint64 rows, quint64 columns) const;
    QRectF sheetMarginsForOrientation(qint32 orientation, quint64 sheetIndex) const;
    void centerContentsWithinSheetMargins();
    QSizeF creepForSheetIndexInSignature(quint64 sheet, quint64 row, quint64 column, bool backSide) const;

    // The boxes of page 0 as a blank page takes them.
    const ImpositionSourcePage& fillerPage() const { return m_filler; }
    const ImpositionSourcePage* commonBackPage() const;

private:
    struct FillState;
    enum class Placed { Yes, Limit, Error };

    ImpositionStatus layoutSheets();
    // The first page laid out with no part on its sheet, as the failure.
    ImpositionStatus pageOffItsSheet() const;
    QRectF templateMargins(quint64 sheetIndex) const;
    // The forms above with the sheet side's index known.
    QRectF slotBounds(const VRL_SheetSideSlot& slot, quint64 sideIndex) const;
    void layoutSlots(VRL_SheetSide& side, quint64 sideIndex);
    void applyDisplayBoxes(VRL_SheetSide& side, quint64 sideIndex);
    ImpositionStatus imposeStepAndRepeatLayout();
    ImpositionStatus fillSlotsUsingRule(
        const VRL_StepRepeatRule& rule, QSizeF slotSize, quint64 columns, quint64 rows, FillState& state);
    ImpositionStatus fillSheetsUsingRule(
        const VRL_StepRepeatRule& rule, QSizeF slotSize, quint64 columns, quint64 rows, FillState& state);
    Placed placePage(quint64 pageIndex, QSizeF slotSize, quint64 columns, quint64 rows, FillState& state,
        qint64 sheetLimit, quint64 sideRows, quint64 sideColumns, ImpositionStatus* status);
    void addCommonBackSheetSideToSheetSide(size_t index);
    void assignPagesToSheetSideWithIndex(VRL_SheetSide& side, quint64 index);
    void makeFillerPage();

    std::shared_ptr<const ImpositionSource> m_source;
    std::shared_ptr<VRL_ImpositionTemplate> m_template;
    std::shared_ptr<const ImpositionSource> m_commonBack;
    std::shared_ptr<const ImpositionSource> m_underlay;
    std::shared_ptr<const ImpositionSource> m_overlay;
    std::optional<ImpositionOwnerSettings> m_owner;
    std::vector<std::unique_ptr<VRL_SheetSide>> m_sheetSides;
    QHash<quint64, quint64> m_sheetIndexesForPages;
    ImpositionSourcePage m_filler;
    qint64 m_displayBox = 0;
    bool m_drawsPageIndex = false;
    qint32 m_activeOrientation = 0;
    QSizeF m_activeSheetSize;
    ImpositionStatus m_layoutStatus;
};
