/*
 * Shows the document's PDF and turns two gestures into changes of the watermark list. A drop is
 * judged once on entering, the answer is kept for the moves that follow, and the drop itself
 * builds watermarks and hands them to the controller. A left press on a selected watermark
 * remembers the pointer and the offset, and each move sets the offset anew from that start. The
 * view stores no watermarks: without a controller, drops add nothing and mouse events go to the
 * base class.
 */
#include "pagetools/WatermarkPreviewView.h"

#include "pagetools/WatermarkSources.h"
#include "pagetools/WatermarksController.h"

#include "document/PDFVarnelDocument.h"
#include "model/VRL_PDFDocument.h"
#include "model/Watermark.h"
#include "platform/l10n/Strings.h"
#include "platform/ui/DropHelper.h"
#include "platform/ui/Pasteboard.h"

#include <QDragEnterEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QMouseEvent>
#include <QTextDocument>

namespace {

const QStringList kTextTypes = { plat::PasteboardType::String, plat::PasteboardType::RTF,
    plat::PasteboardType::RTFD, plat::PasteboardType::TabularText };

// The dropped files of accepted kinds, folders expanded, at most the bound.
QStringList acceptedFiles(const QMimeData* data)
{
    // The bound counts accepted files, so files of other kinds in a dropped folder do not use it
    // up.
    QStringList files;
    for (const QString& path : plat::DropHelper::expandedFilePaths(data)) {
        if (!VRL_isAcceptedWatermarkFile(path))
            continue;
        files << path;
        if (files.size() >= VRL_maximumWatermarkFilesPerDrop)
            break;
    }
    return files;
}

} // namespace

VRL_WatermarkPreviewView::VRL_WatermarkPreviewView(QWidget* parent)
    : plat::PDFView(parent)
{
    setObjectName(QStringLiteral("watermarkPreviewView"));
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    // One whole page at a time, scaled to fit the view.
    setDisplayMode(plat::PDFDisplayMode::SinglePage);
    setAutoScales(true);
}

bool VRL_WatermarkPreviewView::canAcceptDrop(const QMimeData* data)
{
    if (!data)
        return false;
    // Data with URLs is judged by its files alone, even if it also carries text.
    // addWatermarksFromDrop makes the same choice, so both must change together.
    if (data->hasUrls())
        return !acceptedFiles(data).isEmpty();
    const plat::Pasteboard pasteboard(data);
    return !pasteboard.availableType(kTextTypes).isEmpty();
}

int VRL_WatermarkPreviewView::addWatermarksFromDrop(const QMimeData* data)
{
    if (!m_controller || !data)
        return 0;
    // Null without a master document; the watermarks are then created without an owner.
    const std::shared_ptr<plat::PDFDocument> owner
        = m_masterDocument ? m_masterDocument->sourcePDFDocument() : nullptr;
    int added = 0;
    if (data->hasUrls()) {
        for (const QString& path : acceptedFiles(data)) {
            const auto source = VRL_watermarkSourceForFile(path);
            // An accepted extension does not mean the file loads. One that fails is skipped and
            // not counted, so three files with one broken give 2.
            if (!source)
                continue;
            // The name drops just the last extension: "logo.v2.png" becomes "logo.v2".
            m_controller->appendWatermark(
                VRL_Watermark::create(QFileInfo(path).completeBaseName(), *source, owner));
            ++added;
        }
        return added;
    }
    const plat::Pasteboard pasteboard(data);
    const QString type = pasteboard.availableType(kTextTypes);
    if (type.isEmpty())
        return 0;
    VRL_Watermark::Source source;
    auto text = std::make_shared<QTextDocument>();
    if (type == plat::PasteboardType::RTF || type == plat::PasteboardType::RTFD) {
        // Rich text reaches the program as HTML where the drag offers it.
        if (data->hasHtml())
            text->setHtml(data->html());
        else
            text->setPlainText(QString::fromUtf8(pasteboard.data(type)));
    } else {
        text->setPlainText(pasteboard.string());
    }
    // An empty text leaves the source without one, yet the watermark is still added and counted.
    if (!text->isEmpty())
        source.text = text;
    // The number is the list's size plus one: with two watermarks present the new one is
    // "Watermark 3". It is not checked against existing names.
    const QString name = plat::tr(plat::kDefaultStringsTable, "%1 %2")
                             .arg(plat::tr(plat::kDefaultStringsTable, "Watermark"))
                             .arg(m_controller->watermarks().size() + 1);
    m_controller->appendWatermark(VRL_Watermark::create(name, source, owner));
    return 1;
}

void VRL_WatermarkPreviewView::dragEnterEvent(QDragEnterEvent* event)
{
    // A drag from this view itself is no new watermark.
    m_acceptableDrag
        = event->source() != this && event->source() != viewport() && canAcceptDrop(event->mimeData());
    if (m_acceptableDrag) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
    viewport()->update();
}

// Reuses the answer of dragEnterEvent, so folders are not expanded again for each movement of the
// pointer.
void VRL_WatermarkPreviewView::dragMoveEvent(QDragMoveEvent* event)
{
    if (m_acceptableDrag) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void VRL_WatermarkPreviewView::dragLeaveEvent(QDragLeaveEvent* event)
{
    m_acceptableDrag = false;
    viewport()->update();
    event->accept();
}

void VRL_WatermarkPreviewView::dropEvent(QDropEvent* event)
{
    // The flag is cleared before the result is reported, so no drag state outlives the drop.
    // Ignoring the event when nothing was added tells the drag's source that it was refused.
    const int added = m_acceptableDrag ? addWatermarksFromDrop(event->mimeData()) : 0;
    m_acceptableDrag = false;
    viewport()->update();
    if (added > 0) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void VRL_WatermarkPreviewView::beginOffsetDrag(const QPointF& viewPoint)
{
    const auto watermark = m_controller ? m_controller->selectedWatermark() : nullptr;
    // Set on each press that reaches here, so a press without a selection also ends an earlier
    // drag.
    m_draggingOffset = bool(watermark);
    if (!watermark)
        return;
    m_mouseDownPoint = viewPoint;
    m_mouseDownOffset = watermark->offset();
}

void VRL_WatermarkPreviewView::continueOffsetDrag(const QPointF& viewPoint)
{
    const auto watermark = m_controller ? m_controller->selectedWatermark() : nullptr;
    if (!m_draggingOffset || !watermark)
        return;
    m_mouseDraggedPoint = viewPoint;
    const double scale = scaleFactor() > 0 ? scaleFactor() : 1.0;
    // View points become page points. At scale 2, a move of 40 right and 20 down gives (20, 10),
    // and the sign change below turns it into an offset change of (20, -10).
    const QPointF moved = (viewPoint - m_mouseDownPoint) / scale;
    // Built from the offset at the press, not from the last one, so rounding does not add up over
    // many moves.
    watermark->setOffset(m_mouseDownOffset + QPointF(moved.x(), -moved.y()));
    m_controller->watermarksEdited();
}

void VRL_WatermarkPreviewView::setCursorForAreaOfInterest(int)
{
    viewport()->setCursor(
        m_controller && m_controller->selectedWatermark() ? Qt::OpenHandCursor : Qt::ArrowCursor);
}

void VRL_WatermarkPreviewView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && m_controller && m_controller->selectedWatermark()) {
        beginOffsetDrag(event->position());
        event->accept();
        return;
    }
    plat::PDFView::mousePressEvent(event);
}

void VRL_WatermarkPreviewView::mouseMoveEvent(QMouseEvent* event)
{
    setCursorForAreaOfInterest(0);
    // The button is tested as well because the flag stays set after the release; without the test,
    // plain hovering would go on moving the watermark.
    if (m_draggingOffset && (event->buttons() & Qt::LeftButton)) {
        continueOffsetDrag(event->position());
        event->accept();
        return;
    }
    plat::PDFView::mouseMoveEvent(event);
}
