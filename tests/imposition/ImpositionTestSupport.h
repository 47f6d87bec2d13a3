// Small sources and templates for the imposition tests.
#pragma once

#include "imposition/ImposedDocument.h"
#include "imposition/ImpositionTemplate.h"

#include <QStringList>

#include <memory>

namespace imptest {

// n pages of one size, every box the media box.
inline std::shared_ptr<ImpositionSource> pages(qint64 n, QSizeF size = QSizeF(200, 300))
{
    auto s = std::make_shared<ImpositionSource>();
    ImpositionSourcePage p;
    p.boxes.fill(QRectF(QPointF(0, 0), size));
    s->pages.assign(size_t(n), p);
    return s;
}

inline std::shared_ptr<VRL_ImpositionTemplate> booklet2Up(quint16 sheetsPerSignature = 0)
{
    auto t = std::make_shared<VRL_ImpositionTemplate>();
    t->setRowsColumns(1, 2);
    t->pageSequenceFrontSide() = { 4, 1 };
    t->pageSequenceBackSide() = { 2, 3 };
    t->setSheetsPerSignature(sheetsPerSignature);
    t->setSheetSize(QSizeF(842, 595));
    return t;
}

// Each sheet side as its shown' pages: "1" for source page 1 (counted from
// 1), "-" a blank filler, "B" the common back, "0" nothing.
inline QStringList placements(const VRL_ImposedPDFDocument& d)
{
    QStringList sides;
    for (const auto& side : d.sheetSides()) {
        QStringList shown;
        for (const auto& slot : side->sheetSlots()) {
            switch (slot->page.kind) {
            case SlotPage::Source:
                shown.append(QString::number(slot->page.index + 1));
                break;
            case SlotPage::Filler:
                shown.append(QStringLiteral("-"));
                break;
            case SlotPage::CommonBack:
                shown.append(QStringLiteral("B"));
                break;
            case SlotPage::None:
                shown.append(QStringLiteral("0"));
                break;
            }
        }
        sides.append(shown.join(u' '));
    }
    return sides;
}

} // namespace imptest
