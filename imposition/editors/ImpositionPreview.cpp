/*
 * Stacks the sheet sides of an imposed document in one tall widget inside a scroll area and lets a
 * double click on a slot edit its number. layoutDocumentView works out the side rectangles that
 * painting, scrolling, hit testing and the number field all share, so it must run after the
 * document or the view's width changes. The current side follows the scroll bar or goToPage. The
 * edited slot is held as two indexes, while its field is a throwaway widget: typing goes into the
 * template at once, and each move or new layout makes another field.
 */
#include "imposition/editors/ImpositionPreview.h"

#include "imposition/ImposedDocument.h"
#include "imposition/ImpositionTemplate.h"
#include "imposition/SheetSideDrawing.h"
#include "platform/pdf/PageCanvas.h"
#include "platform/ui/UndolessLineEdit.h"

#include <QApplication>

#include <QFontMetricsF>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>
#include <QTimer>
#include <algorithm>

namespace {
// The margin beside the sides and the gap above, between and below them, in widget pixels.
constexpr double kSpacing = 12;
}

class VRL_ImpositionPreview::Page : public QWidget
{
public:
    explicit Page(VRL_ImpositionPreview* owner)
        : QWidget(owner)
        , m_owner(owner)
    {
        setObjectName(QStringLiteral("impositionPreviewPage"));
    }

    // One rectangle per sheet side, at the side's index and in this widget's coordinates;
    // layoutDocumentView replaces the whole list.
    QList<QRectF> rects;

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QPainter painter(this);
        painter.fillRect(event->rect(), palette().color(QPalette::Mid));
        const VRL_ImposedPDFDocument* document = m_owner->document();
        if (!document)
            return;
        const auto& sides = document->sheetSides();
        // Both lists bound the loop, as the document may hold another number of sides than when
        // the rectangles were made.
        for (int i = 0; i < rects.size() && size_t(i) < sides.size(); ++i) {
            const QRectF target = rects.at(i);
            if (!target.intersects(QRectF(event->rect())))
                continue;
            const VRL_SheetSide& side = *sides[size_t(i)];
            const QRectF media = side.boundsForBox(0);
            if (media.isEmpty())
                continue;
            painter.save();
            painter.fillRect(target, Qt::white);
            painter.setClipRect(target);
            // Page space (y up) to the side's rectangle (y down).
            plat::ScreenPageCanvas canvas(painter, m_owner->sideTransform(i));
            SheetSideDrawing::draw(canvas, side);
            painter.restore();
            // The outline comes after restore() because the clip would cut off the part of it that
            // lies outside the side.
            painter.setPen(QPen(Qt::darkGray, 0));
            painter.drawRect(target);
        }
    }

    void mousePressEvent(QMouseEvent* event) override
    {
        // A click elsewhere ends the editing of a slot.
        if (event->button() == Qt::LeftButton && m_owner->m_field) {
            // The field goes before the signal: a receiver that lays the document out again would
            // otherwise have it rebuilt, since layoutDocumentView restarts the editing while
            // m_field is set.
            m_owner->endEditingPageSequence();
            emit m_owner->pageSequenceEdited();
            m_owner->m_activeSide = m_owner->m_activeSlot = -1;
        }
        QWidget::mousePressEvent(event);
    }
    void mouseDoubleClickEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton)
            m_owner->editSlotAt(event->position());
    }

private:
    VRL_ImpositionPreview* m_owner;
};

VRL_ImpositionPreview::VRL_ImpositionPreview(QWidget* parent)
    : QScrollArea(parent)
    , m_page(new Page(this))
{
    setObjectName(QStringLiteral("previewCanvas"));
    setWidget(m_page);
    setWidgetResizable(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The sides are as wide as the view: a scroll bar that came and went
    // with their height would change their width, and so their height, for
    // ever (a sheet that just fits without it).
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setMinimumSize(320, 240);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
        if (!m_goingToPage)
            scrolled();
    });
}

void VRL_ImpositionPreview::setDocument(const VRL_ImposedPDFDocument* document)
{
    // The layout runs for the same pointer too, as its sheets may have changed; only another
    // document scrolls back to the first side.
    const bool another = document != m_document;
    m_document = document;
    layoutDocumentView();
    if (another && document)
        goToPage(0);
}

void VRL_ImpositionPreview::goToPage(qint64 index)
{
    if (index < 0 || index >= m_page->rects.size())
        return;
    // The flag silences scrolled(), which could pick another side. If two sides fit the view
    // together, the bar stays at 0 for goToPage(1), and scrolled() would answer 0.
    m_goingToPage = true;
    verticalScrollBar()->setValue(int(m_page->rects.at(index).top() - kSpacing));
    m_goingToPage = false;
    setCurrentPage(index);
}

void VRL_ImpositionPreview::scrolled()
{
    const QList<QRectF>& rects = m_page->rects;
    const QScrollBar* bar = verticalScrollBar();
    qint64 index = rects.isEmpty() ? -1 : 0;
    // At the lower end the last side counts as shown even if an earlier one is still at the top.
    // The test for a maximum above 0 leaves out a view that needs no scrolling, where value and
    // maximum are both 0.
    if (!rects.isEmpty() && bar->maximum() > 0 && bar->value() >= bar->maximum()) {
        index = rects.size() - 1;
    } else {
        // Finds the first side that reaches below the gap at the view's top. With sides at 12 to
        // 112 and 124 to 224, a bar value of 99 gives 111 and side 0, while 100 gives 112 and side
        // 1.
        const double top = bar->value() + kSpacing;
        while (index + 1 < rects.size() && rects.at(index).bottom() <= top)
            ++index;
    }
    setCurrentPage(index);
}

void VRL_ImpositionPreview::setCurrentPage(qint64 index)
{
    // An unchanged side sends no signal, so a receiver that answers pageChanged with goToPage for
    // the same side ends here.
    if (index == m_currentPage)
        return;
    m_currentPage = index;
    emit pageChanged();
}

void VRL_ImpositionPreview::layoutDocumentView()
{
    QList<QRectF> rects;
    const double width = std::max(1, viewport()->width());
    const double sideWidth = std::max(1.0, width - 2 * kSpacing);
    double y = kSpacing;
    if (m_document) {
        for (const auto& side : m_document->sheetSides()) {
            const QRectF media = side->boundsForBox(0);
            // A view 424 wide leaves 400 for a side; a sheet of 800 by 600 becomes 300 high and
            // the next one starts at 12 + 300 + 12 = 324. A sheet without width gets height 0 but
            // keeps its rectangle, so the indexes still match the document.
            const double height = media.width() > 0 ? sideWidth * media.height() / media.width() : 0;
            rects.append(QRectF(kSpacing, y, sideWidth, height));
            y += height + kSpacing;
        }
    }
    // Stored before the resize, which can move the scroll bar and so call scrolled(), which reads
    // them.
    m_page->rects = rects;
    m_page->resize(int(width), int(std::ceil(y)));
    m_page->update();
    // The side shown stays when it is still there.
    if (rects.isEmpty())
        setCurrentPage(-1);
    else if (m_currentPage < 0 || m_currentPage >= rects.size())
        goToPage(std::clamp<qint64>(m_currentPage, 0, rects.size() - 1));
    // The field follows its slot to the new size.
    if (m_field)
        startEditingPageSequence();
}

QTransform VRL_ImpositionPreview::sideTransform(int side) const
{
    if (!m_document || side < 0 || side >= m_page->rects.size()
        || size_t(side) >= m_document->sheetSides().size())
        return {};
    const QRectF target = m_page->rects.at(side);
    const QRectF media = m_document->sheetSides()[size_t(side)]->boundsForBox(0);
    if (media.width() <= 0)
        return {};
    const double scale = target.width() / media.width();
    // One scale serves both axes, as the height was derived from the width. The negative one turns
    // y over: top() is the smaller y of a QRectF, so top() + height() is the sheet's upper edge.
    // With a sheet 600 high from 0, scale 0.5 and a target top of 12, y = 600 lands on 12 and y =
    // 0 on 312.
    return QTransform(scale, 0, 0, -scale, target.left() - scale * media.left(),
        target.top() + scale * (media.top() + media.height()));
}

QLineEdit* VRL_ImpositionPreview::pageSequenceField() const
{
    return m_field;
}

// Takes the first slot that contains the point, which is given in the page widget's coordinates.
// True means a slot was hit; a field appears only if the document also draws its page index.
bool VRL_ImpositionPreview::editSlotAt(QPointF point)
{
    m_activeSide = m_activeSlot = -1;
    endEditingPageSequence();
    if (!m_document)
        return false;
    for (int i = 0; i < m_page->rects.size(); ++i) {
        // The rectangle of a side without width or height is empty and contains no point, so the
        // transform inverted below has a real scale.
        if (!m_page->rects.at(i).contains(point))
            continue;
        const QPointF onSide = sideTransform(i).inverted().map(point);
        const auto& sideSlots = m_document->sheetSideAtIndex(quint64(i))->sheetSlots();
        for (size_t s = 0; s < sideSlots.size(); ++s) {
            if (sideSlots[s]->bounds.contains(onSide)) {
                m_activeSide = i;
                m_activeSlot = qint64(s);
                startEditingPageSequence();
                return true;
            }
        }
    }
    return false;
}

// Makes a new field for the active side and slot, which the caller sets first. It serves the
// double click, the step to a neighbouring slot and the refit after a layout, and merely removes
// the old field when the indexes no longer fit the document. The new field shows the stored
// number, not the text last typed.
void VRL_ImpositionPreview::startEditingPageSequence()
{
    endEditingPageSequence();
    if (!m_document || !m_document->drawsPageIndex() || m_activeSide < 0 || m_activeSlot < 0
        || quint64(m_activeSide) >= m_document->pageCount())
        return;
    const VRL_SheetSide& side = *m_document->sheetSideAtIndex(quint64(m_activeSide));
    if (size_t(m_activeSlot) >= side.sheetSlots().size())
        return;
    const VRL_SheetSideSlot& slot = *side.sheetSlots()[size_t(m_activeSlot)];
    const QRectF r = sideTransform(int(m_activeSide)).mapRect(slot.bounds);
    // The largest font, from 192 points down to 10, in which "99999" fits the slot less 12 points.
    QFont font = QApplication::font();
    double size = 192;
    QSizeF text;
    for (;;) {
        font.setPointSizeF(size);
        text = QFontMetricsF(font).boundingRect(QRectF(0, 0, 1000, 1000), 0, QStringLiteral("99999")).size();
        // A slot 100 wide takes text up to 88 wide. At 10 points the loop ends whether the text
        // fits or not, so a tiny slot gets a field larger than itself.
        if ((text.width() <= r.width() - 12 && text.height() <= r.height() - 12) || size <= 10)
            break;
        size -= 1;
    }
    // The typing is a step of the editor's undo: the field keeps none of its
    // own, and Undo pressed in it is the editor's.
    m_field = new plat::UndolessLineEdit(m_page);
    m_field->setObjectName(QStringLiteral("pageSequenceField"));
    m_field->setValidator(new QIntValidator(m_field));
    // The box keeps the size measured above while the number is set smaller: a text 40 high gives
    // a font of 34 points.
    font.setPointSizeF(std::max(1.0, text.height() - 6));
    m_field->setFont(font);
    m_field->setAlignment(Qt::AlignCenter);
    m_field->setGeometry(QRectF(
        r.center().x() - text.width() / 2, r.center().y() - text.height() / 2, text.width(), text.height())
                             .toRect());
    // The page's number in its document, or the sequence entry for a blank page.
    qint64 shown = 0;
    if (slot.page.kind == SlotPage::Source) {
        // The index counts from 0 and the field from 1, so index 4 shows as 5.
        shown = slot.page.index + 1;
    } else if (const auto t = m_document->impositionTemplate()) {
        const QList<qint64>& sequence
            = side.isBackSide() ? t->pageSequenceBackSide() : t->pageSequenceFrontSide();
        // A slot beyond the end of the sequence shows 0.
        shown = m_activeSlot < sequence.size() ? sequence[m_activeSlot] : 0;
    }
    // setText does not emit textEdited, so filling the field never writes to the template.
    m_field->setText(QString::number(shown));
    m_field->installEventFilter(this);
    connect(m_field, &QLineEdit::textEdited, this, [this](const QString& typed) {
        bool ok = false;
        const qint64 n = typed.toLongLong(&ok);
        const auto t = m_document ? m_document->impositionTemplate() : nullptr;
        // The validator lets an empty text or a lone minus stand while typing; neither is a
        // number, so the last entry stays in the sequence.
        if (!ok || !t || m_activeSide < 0 || m_activeSlot < 0)
            return;
        const bool back = m_document->sheetSideAtIndex(quint64(m_activeSide))->isBackSide();
        // Sent before the entry changes, while a receiver can still read the old one. The signal
        // takes the side first, the setter below takes the slot first.
        emit pageSequenceEntryWillChange(back ? 1 : 0, quint64(m_activeSlot));
        t->setSlotIndexOfSide(quint64(m_activeSlot), back ? 1 : 0, n);
    });
    m_field->show();
    m_field->setFocus();
    m_field->selectAll();
}

void VRL_ImpositionPreview::endEditingPageSequence()
{
    // Can run inside the field's own key event, so the widget is hidden now and deleted later;
    // without the filter its remaining events no longer reach this class.
    if (m_field) {
        m_field->removeEventFilter(this);
        m_field->hide();
        m_field->deleteLater();
        m_field = nullptr;
    }
}

// Returns whether the key was dealt with, and needs an open field.
bool VRL_ImpositionPreview::commitByKey(int key)
{
    const auto t = m_document ? m_document->impositionTemplate() : nullptr;
    if (!t)
        return false;
    // A cut stack takes no position beyond the slots of a sheet side.
    if (t->cutStackType() != 0 && m_field->text().toLongLong() > qint64(t->rows()) * t->columns()) {
        // With 2 rows and 4 columns the limit is 8: typing 9 beeps and the field stays open.
        QApplication::beep();
        return true;
    }
    const qint64 side = m_activeSide;
    endEditingPageSequence();
    emit pageSequenceEdited();
    // Counted after the signal, whose receivers may have laid the sheets out again; side was saved
    // before it for the same reason.
    const qint64 count = m_document && quint64(side) < m_document->pageCount()
        ? qint64(m_document->sheetSideAtIndex(quint64(side))->sheetSlots().size())
        : 0;
    if (key == Qt::Key_Tab && count > 0) {
        // Both directions wrap within the side. With 4 slots, Tab from slot 3 gives 4 % 4 = 0 and
        // Backtab from slot 0 gives 3 % 4 = 3; adding count keeps the remainder from going
        // negative.
        m_activeSlot = (m_activeSlot + 1) % count;
    } else if (key == Qt::Key_Backtab && count > 0) {
        m_activeSlot = (m_activeSlot + count - 1) % count;
    } else {
        // Return and Enter end up here, as does Tab on a side that no longer has slots.
        m_activeSide = m_activeSlot = -1;
        return true;
    }
    m_activeSide = side;
    // The next field is made once this key has been handled.
    QTimer::singleShot(0, this, [this] { startEditingPageSequence(); });
    return true;
}

bool VRL_ImpositionPreview::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_field
        && (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride)) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Tab || key == Qt::Key_Backtab || key == Qt::Key_Return || key == Qt::Key_Enter
            || key == Qt::Key_Escape) {
            // Accepting the override makes Qt deliver the key as a normal press instead of
            // triggering a shortcut; the work is done when that press arrives.
            if (event->type() == QEvent::ShortcutOverride) {
                event->accept();
                return true;
            }
            if (key == Qt::Key_Escape) {
                // Ends this field's editing (its number is already in the
                // sequence), and nothing around it.
                endEditingPageSequence();
                m_activeSide = m_activeSlot = -1;
                emit pageSequenceEdited();
                return true;
            }
            // Without a template this is false, and the key goes on to the field itself.
            return commitByKey(key);
        }
    }
    return QScrollArea::eventFilter(watched, event);
}

QList<QRectF> VRL_ImpositionPreview::sideRects() const
{
    return m_page->rects;
}

void VRL_ImpositionPreview::resizeEvent(QResizeEvent* event)
{
    QScrollArea::resizeEvent(event);
    // Each side's height follows from the view's width, so a resize works out all rectangles again
    // and refits an open field.
    layoutDocumentView();
}
