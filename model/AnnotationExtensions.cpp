/*
 * Applies undoable edits to PDF annotations and tells the rest of the program about them. A setter
 * registers its own inverse with the former value, writes the new one and normally ends in
 * VRL_finishAnnotationEdit, which stamps and announces, marks the document dirty and requests the
 * redraw. An undo runs the same setter again, so annotationIsUndoing is consulted where a restored
 * author or date must not be stamped over. Two function-local statics are shared state: the depth
 * that holds stamps back and the contents refresher. The remaining functions read geometry and
 * list positions and paint index labels in page space.
 */
#include "model/AnnotationExtensions.h"

#include "model/AnnotationClasses.h"
#include "model/AnnotationOwner.h"
#include "model/AnnotationSetterPattern.h"
#include "model/AnnotationStamps.h"
#include "platform/base/SystemInfo.h"
#include "platform/notify/NotificationCenter.h"
#include "platform/pdf/PDFAnnotationKinds.h"
#include "platform/pdf/PDFDocument.h"
#include "platform/pdf/PDFPage.h"
#include "platform/store/UserDefaults.h"
#include "platform/undo/UndoManager.h"
#include "services/AppServices.h"

#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

using plat::PDFAnnotation;

// ---- variants --------------------------------------------------------------------------------

QVariant VRL_variantForAnnotation(const PDFAnnotation& annotation)
{
    // An annotation not owned by a shared_ptr yields a null pointer here. The variant still has
    // the pointer type, so VRL_annotationFromVariant returns null for it as well.
    auto shared = std::const_pointer_cast<PDFAnnotation>(annotation.weak_from_this().lock());
    return QVariant::fromValue(shared);
}

std::shared_ptr<PDFAnnotation> VRL_annotationFromVariant(const QVariant& value)
{
    // The type must match exactly; a variant of another type gives null instead of being
    // converted.
    if (value.metaType() == QMetaType::fromType<std::shared_ptr<PDFAnnotation>>())
        return value.value<std::shared_ptr<PDFAnnotation>>();
    return nullptr;
}

// ---- undo, announcement, redraw ------------------------------------------------------------------

plat::UndoManager* annotationUndoManager(const PDFAnnotation& annotation)
{
    // The program's own classes supply their manager themselves; for the others it is looked up.
    if (const auto* family = VRL_annotationFamily(annotation))
        return family->undoManager();
    return VRL_undoManagerForAnnotation(annotation);
}

bool annotationIsUndoing(const PDFAnnotation& annotation)
{
    plat::UndoManager* um = annotationUndoManager(annotation);
    // Without a manager this is false, so stamping goes ahead as for an ordinary edit.
    return um && um->isUndoing();
}

void VRL_registerAnnotationUndo(PDFAnnotation& annotation, std::function<void(PDFAnnotation&)> call)
{
    plat::UndoManager* um = annotationUndoManager(annotation);
    if (!um)
        return;
    // The target is the annotation's address in both branches. A shared annotation is also kept
    // alive by the closure; one that is not shared is captured by address alone and must outlive
    // the registered entry.
    const void* target = &annotation;
    if (auto shared = annotation.weak_from_this().lock())
        um->registerUndo(target, [shared, call] { call(*shared); });
    else
        um->registerUndo(target, [a = &annotation, call] { call(*a); });
}

namespace {

bool setting(QLatin1String key)
{
    return plat::UserDefaults::standard().boolFor(QString(key));
}

std::function<void(PDFAnnotation&)>& contentsRefresher()
{
    // Empty until VRL_setAnnotationContentsRefresher fills it. It is returned by reference so that
    // installer and caller work on the same object.
    static std::function<void(PDFAnnotation&)> f;
    return f;
}

} // namespace

namespace {

int& stampsHeldBack()
{
    // A depth rather than a flag, so that holders can nest: stamping resumes only when the
    // outermost one ends.
    static int depth = 0;
    return depth;
}

} // namespace

VRL_SettingsStampsHeldBack::VRL_SettingsStampsHeldBack()
{
    begin();
}

VRL_SettingsStampsHeldBack::~VRL_SettingsStampsHeldBack()
{
    end();
}

bool VRL_SettingsStampsHeldBack::active()
{
    return stampsHeldBack() > 0;
}

void VRL_SettingsStampsHeldBack::begin()
{
    ++stampsHeldBack();
}

void VRL_SettingsStampsHeldBack::end()
{
    // An end without a begin leaves the depth at 0. A negative depth would swallow the next begin
    // and let stamps through.
    if (stampsHeldBack() > 0)
        --stampsHeldBack();
}

void annotationDidChange(PDFAnnotation& annotation)
{
    // An undo puts back the former author and date through their own registered inverses; stamping
    // here would overwrite them.
    if (!annotationIsUndoing(annotation) && !VRL_SettingsStampsHeldBack::active()) {
        // Both stamps use the setters that finish without announcing. An announcing setter would
        // come back into this function and stamp again.
        if (setting(VRL_UserNameStampAnnotationChangesKey))
            undoableSetUserNameWithoutModificationDateUpdate(annotation, plat::SystemInfo::fullUserName());
        if (setting(VRL_TimeStampAnnotationChangesKey))
            undoableSetModificationDateWithoutUserNameUpdate(annotation, QDateTime::currentDateTime());
    }
    // Posted after the stamps, so observers already read the new author and date, and posted even
    // when stamping is switched off or held back.
    plat::NotificationCenter::defaultCenter().post(
        QString(VRL_PDFAnnotationChangedNotification), &annotation);
}

double VRL_defaultRedisplayMargin(const PDFAnnotation& annotation, double scale)
{
    const auto border = annotation.border();
    const double w = border ? border->lineWidth() : 1.0;
    // A border of width 0 counts as half a unit, otherwise rounding up would give 0 and drop the
    // minimum of 1. With a usable scale of 2 and a width of 3 the margin is 3.5 + 2 = 5.5.
    const double half = w == 0 ? 0.5 : w * 0.5;
    return 7.0 / VRL_usableScale(scale) + std::ceil(half);
}

void VRL_postRedisplay(PDFAnnotation& annotation, const QRectF& grownRect)
{
    auto& nc = plat::NotificationCenter::defaultCenter();
    const QVariant object = VRL_variantForAnnotation(annotation);
    nc.post(QString(VRL_ObjectNeedsRedisplaying), &annotation,
        { { QString(VRL_ObjectKey), object }, { QString(VRL_RectKey), grownRect } });
    nc.post(QString(VRL_ObjectAttributesChanged), &annotation, { { QString(VRL_ObjectKey), object } });
}

void propagateChangesWithRect(PDFAnnotation& annotation, const QRectF& rect)
{
    // These classes take over the whole request, a null rectangle included, because they measure
    // their own margin.
    if (auto* family = VRL_annotationFamily(annotation)) {
        family->propagateChangesWithRect(rect);
        return;
    }
    // QRectF counts as null when width and height are both 0, so an empty rectangle at some
    // position is replaced by the bounds too.
    const QRectF r = rect.isNull() ? annotation.bounds() : rect;
    // Bounds (10, 20, 100, 50) without a border at scale 1 have a margin of 7 + 1 = 8 and are
    // posted as (2, 12, 116, 66).
    const double d = VRL_defaultRedisplayMargin(annotation, VRL_canvasScaleFactorForAnnotation(annotation));
    VRL_postRedisplay(annotation, r.adjusted(-d, -d, d, d));
}

void VRL_finishAnnotationEdit(PDFAnnotation& annotation, bool announce)
{
    // Announcing comes first, so the final redraw follows the stamps. A stamp that changes
    // something runs this function itself with announce false, so one edit can mark the document
    // and request a redraw several times.
    if (announce)
        annotationDidChange(annotation);
    VRL_markDocumentDirtyForAnnotation(annotation);
    propagateChangesWithRect(annotation);
}

// ---- the common setters ------------------------------------------------------------------------------

void undoableSetBounds(PDFAnnotation& a, const QRectF& bounds)
{
    // Read before the change, both for the inverse and for the area to redraw.
    const QRectF old = a.bounds();
    if (!VRL_registerInverseIfChanged(
            a, old, bounds, [](PDFAnnotation& x, const QRectF& v) { undoableSetBounds(x, v); }))
        return;
    a.setBounds(bounds);
    annotationDidChange(a);
    VRL_markDocumentDirtyForAnnotation(a);
    // VRL_finishAnnotationEdit would redraw the new bounds only, leaving the old place stale, so
    // the steps are spelled out here with the union of both. Moving (0, 0, 10, 10) to (20, 0, 10,
    // 10) at scale 1 gives (-4, -4, 38, 18), to which propagateChangesWithRect adds its own
    // margin.
    const double g = 4.0 / VRL_usableScale(VRL_canvasScaleFactorForAnnotation(a));
    propagateChangesWithRect(a, old.united(bounds).adjusted(-g, -g, g, g));
}

void undoableSetBorder(PDFAnnotation& a, const std::optional<plat::PDFBorder>& border)
{
    if (!VRL_registerInverseIfChanged(a, a.border(), border,
            [](PDFAnnotation& x, const std::optional<plat::PDFBorder>& v) { undoableSetBorder(x, v); }))
        return;
    a.setBorder(border);
    VRL_finishAnnotationEdit(a);
}

namespace {
// The application's last-used colour for the annotation's kind.
void rememberColor(PDFAnnotation& a, const QColor& color)
{
    VRL_AppServices* app = VRL_AppServices::shared();
    if (!app)
        return;
    VRL_LastUsedStyles& styles = app->lastUsedStyles();
    // A mark-up of another type ends in the default case and remembers nothing; it does not fall
    // through to the tests below. Kinds not tested here leave the styles untouched as well.
    if (auto* markup = dynamic_cast<plat::PDFAnnotationMarkup*>(&a)) {
        switch (markup->markupType()) {
        case plat::PDFMarkupTypeHighlight:
            styles.highlightStrokeColor = color;
            break;
        case plat::PDFMarkupTypeStrikeOut:
            styles.strikethroughStrokeColor = color;
            break;
        case plat::PDFMarkupTypeUnderline:
            styles.underlineStrokeColor = color;
            break;
        default:
            break;
        }
    } else if (dynamic_cast<plat::PDFAnnotationText*>(&a) || dynamic_cast<plat::PDFAnnotationFreeText*>(&a)) {
        styles.fillColor = color;
    } else if (dynamic_cast<plat::PDFAnnotationLine*>(&a)) {
        styles.strokeColor = color;
    }
}
} // namespace

void undoableSetColor(PDFAnnotation& a, const QColor& color)
{
    if (!VRL_registerInverseIfChanged(
            a, a.color(), color, [](PDFAnnotation& x, const QColor& v) { undoableSetColor(x, v); }))
        return;
    a.setColor(color);
    rememberColor(a, color);
    VRL_finishAnnotationEdit(a);
}

void undoableSetModificationDate(PDFAnnotation& a, const QDateTime& date)
{
    if (!VRL_registerInverseIfChanged(a, a.modificationDate(), date,
            [](PDFAnnotation& x, const QDateTime& v) { undoableSetModificationDate(x, v); }))
        return;
    a.setModificationDate(date);
    if (!annotationIsUndoing(a) && setting(VRL_UserNameStampAnnotationChangesKey))
        undoableSetUserNameWithoutModificationDateUpdate(a, plat::SystemInfo::fullUserName());
    // Announcing would let annotationDidChange stamp the current time over the date just set.
    VRL_finishAnnotationEdit(a, false);
}

// The two stamps register their inverse only outside undo: undoing an edit
// puts back the former author and date, and redoing it stamps anew, with the
// time of the redo.
void undoableSetModificationDateWithoutUserNameUpdate(PDFAnnotation& a, const QDateTime& date)
{
    const QDateTime old = a.modificationDate();
    if (old == date)
        return;
    if (!annotationIsUndoing(a))
        VRL_registerAnnotationUndo(
            a, [old](PDFAnnotation& x) { undoableSetModificationDateWithoutUserNameUpdate(x, old); });
    a.setModificationDate(date);
    VRL_finishAnnotationEdit(a, false);
}

void undoableSetUserName(PDFAnnotation& a, const QString& name)
{
    if (!VRL_registerInverseIfChanged(
            a, a.userName(), name, [](PDFAnnotation& x, const QString& v) { undoableSetUserName(x, v); }))
        return;
    a.setUserName(name);
    if (!annotationIsUndoing(a) && setting(VRL_TimeStampAnnotationChangesKey))
        undoableSetModificationDateWithoutUserNameUpdate(a, QDateTime::currentDateTime());
    // Announcing would let annotationDidChange replace this name with the system user's.
    VRL_finishAnnotationEdit(a, false);
}

void undoableSetUserNameWithoutModificationDateUpdate(PDFAnnotation& a, const QString& name)
{
    const QString old = a.userName();
    if (old == name)
        return;
    if (!annotationIsUndoing(a))
        VRL_registerAnnotationUndo(
            a, [old](PDFAnnotation& x) { undoableSetUserNameWithoutModificationDateUpdate(x, old); });
    a.setUserName(name);
    VRL_finishAnnotationEdit(a, false);
}

void undoableSetShouldDisplay(PDFAnnotation& a, bool display)
{
    if (!VRL_registerInverseIfChanged(
            a, a.shouldDisplay(), display, [](PDFAnnotation& x, bool v) { undoableSetShouldDisplay(x, v); }))
        return;
    a.setShouldDisplay(display);
    VRL_finishAnnotationEdit(a);
}

void undoableSetShouldPrint(PDFAnnotation& a, bool print)
{
    if (!VRL_registerInverseIfChanged(
            a, a.shouldPrint(), print, [](PDFAnnotation& x, bool v) { undoableSetShouldPrint(x, v); }))
        return;
    a.setShouldPrint(print);
    VRL_finishAnnotationEdit(a);
}

void undoableSetContents(PDFAnnotation& a, const QString& contents)
{
    if (!VRL_registerInverseIfChanged(
            a, a.contents(), contents, [](PDFAnnotation& x, const QString& v) { undoableSetContents(x, v); }))
        return;
    a.setContents(contents);
    VRL_finishAnnotationEdit(a);
    // Runs after the value is set and announced, and on undo too, since the inverse comes through
    // this setter.
    if (contentsRefresher())
        contentsRefresher()(a);
}

void VRL_setAnnotationContentsRefresher(std::function<void(PDFAnnotation&)> refresher)
{
    contentsRefresher() = std::move(refresher);
}

void undoableSetMouseUpAction(PDFAnnotation& a, const std::shared_ptr<plat::PDFAction>& action)
{
    // Actions are not compared: only null to null counts as no change. Setting the same action
    // again registers a step and announces it.
    const auto old = a.mouseUpAction();
    if (!old && !action)
        return;
    VRL_registerAnnotationUndo(a, [old](PDFAnnotation& x) { undoableSetMouseUpAction(x, old); });
    a.setMouseUpAction(action);
    VRL_finishAnnotationEdit(a);
}

void undoableSetPopup(PDFAnnotation& a, const std::shared_ptr<PDFAnnotation>& popup)
{
    if (!VRL_registerInverseIfChanged(a, a.popup(), popup,
            [](PDFAnnotation& x, const std::shared_ptr<PDFAnnotation>& v) { undoableSetPopup(x, v); }))
        return;
    a.setPopup(popup);
    VRL_finishAnnotationEdit(a);
}

// ---- centring and geometry ------------------------------------------------------------------------------

namespace {
QRectF mediaBoxOf(const PDFAnnotation& a)
{
    // Without a page the box is null, with width and height 0.
    const auto page = a.page();
    return page ? page->boundsForBox(plat::PDFDisplayBox::Media) : QRectF();
}
} // namespace

void undoableCenterOnPage(PDFAnnotation& a)
{
    // Only the size of the media box is used. On a 612 x 792 page, bounds of 100 x 50 move to
    // (256, 371); without a page they move to (-50, -25), centred on the origin.
    const QRectF m = mediaBoxOf(a), b = a.bounds();
    undoableSetBounds(
        a, QRectF(QPointF((m.width() - b.width()) / 2, (m.height() - b.height()) / 2), b.size()));
}

void undoableCenterOnPageHorizontally(PDFAnnotation& a)
{
    const QRectF m = mediaBoxOf(a), b = a.bounds();
    undoableSetBounds(a, QRectF(QPointF((m.width() - b.width()) / 2, b.y()), b.size()));
}

double annotationWidth(const PDFAnnotation& a)
{
    return a.bounds().width();
}
double annotationHeight(const PDFAnnotation& a)
{
    return a.bounds().height();
}
QPointF annotationBottomLeft(const PDFAnnotation& a)
{
    // Page space has y growing upward, so the corner with the smallest y, which Qt calls top left,
    // is the lower left one.
    return a.bounds().topLeft();
}
QPointF annotationTopRight(const PDFAnnotation& a)
{
    const QRectF b = a.bounds();
    return QPointF(b.x() + b.width(), b.y() + b.height());
}
double annotationHorizontalCenter(const PDFAnnotation& a)
{
    const QRectF b = a.bounds();
    return b.x() + b.width() / 2;
}
double annotationVerticalCenter(const PDFAnnotation& a)
{
    const QRectF b = a.bounds();
    return b.y() + b.height() / 2;
}

qint64 annotationPageIndex(const PDFAnnotation& a)
{
    const auto page = a.page();
    if (!page || !page->document())
        return plat::PDFNotFound;
    return page->document()->indexForPage(page.get());
}

qint64 annotationIndexOnPage(const PDFAnnotation& a)
{
    const auto page = a.page();
    if (!page)
        return plat::PDFNotFound;
    const auto list = page->annotations();
    // Compares addresses, not contents, so an equal copy of the annotation is not found. The cost
    // grows with the list; indexLabelForIndex avoids the search when the position is known.
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].get() == &a)
            return qint64(i);
    return plat::PDFNotFound;
}

// ---- index labels
// ------------------------------------------------------------------------------------------

QSizeF VRL_IndexLabel::size() const
{
    // Measured from the advance width and the full line height, not the ink, so labels with the
    // same font share one height.
    const QFontMetricsF fm(font);
    return QSizeF(fm.horizontalAdvance(text), fm.height());
}

VRL_IndexLabel indexLabelString(const PDFAnnotation& a)
{
    return indexLabelForIndex(annotationIndexOnPage(a));
}

VRL_IndexLabel indexLabelForIndex(qint64 i)
{
    VRL_IndexLabel label;
    // The index counts from 0, so the first annotation on a page is labelled "0".
    label.text = QString::number(quint64(i));
    label.font = QFont(QStringLiteral("Helvetica"));
    label.font.setPointSizeF(7);
    label.color = QColor(0, 0, 0);
    label.color.setAlphaF(0.9f);
    return label;
}

QRectF indexLabelBoundsForSize(const PDFAnnotation& a, const QSizeF& size)
{
    const QRectF b = a.bounds();
    return QRectF(b.x() + b.width() / 2 - size.width() / 2, b.y() + b.height() / 2 - size.height() / 2,
        size.width(), size.height());
}

QRectF indexLabelBounds(const PDFAnnotation& a)
{
    return indexLabelBoundsForSize(a, indexLabelString(a).size());
}

QRectF VRL_indexLabelBox(const VRL_IndexLabel& label, const QPointF& at, const QTransform* toDevice)
{
    const QSizeF z = label.size();
    // A text of 8 x 10 at (50, 50) gives (46, 45.5, 8, 10), and the widening below makes it (44,
    // 45.5, 12, 10).
    QRectF box(at.x() - z.width() / 2, at.y() - z.height() / 2 + 0.5, z.width(), z.height());
    box.adjust(-2, 0, 2, 0);
    // The edges are rounded outward in device space and mapped back, so they land on whole pixels
    // without cutting into the text. At scale 1 the box above becomes (44, 45, 12, 11). A
    // transform without an inverse skips this, as there would be no way back.
    if (toDevice && toDevice->isInvertible()) {
        const QRectF device = toDevice->mapRect(box);
        const QRectF aligned(QPointF(std::floor(device.left()), std::floor(device.top())),
            QPointF(std::ceil(device.right()), std::ceil(device.bottom())));
        box = toDevice->inverted().mapRect(aligned);
    }
    return box;
}

void drawIndexLabelString(
    QPainter& painter, const VRL_IndexLabel& label, const QPointF& at, const QColor& color)
{
    // Must be read before the translation and flip below, while the painter still maps page space
    // to the device.
    const QTransform device = painter.deviceTransform();
    const QRectF box = VRL_indexLabelBox(label, at, &device);
    const QSizeF z = label.size();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    // The platform's default shadow: black at a third, offset (3, -3).
    painter.fillRect(box.translated(3, -3), QColor(0, 0, 0, 85));
    // Painted after the shadow, so only the strip that sticks out of the box stays visible.
    painter.fillRect(box, color);
    painter.setFont(label.font);
    painter.setPen(label.color);
    // Text is laid out y down: flip about its lower-left corner.
    painter.translate(box.center().x() - z.width() / 2 + 1, box.y() + 0.5);
    painter.scale(1, -1);
    // After the flip, negative y lies above the origin, so the rectangle starts at minus the text
    // height. For box (44, 45, 12, 11) and text 8 x 10 the origin is (47, 45.5) and the text fills
    // y 45.5 to 55.5.
    painter.drawText(
        QRectF(0, -z.height(), z.width(), z.height()), Qt::AlignLeft | Qt::AlignBottom, label.text);
    painter.restore();
}

void drawIndexLabelString(QPainter& painter, const VRL_IndexLabel& label, const QPointF& at)
{
    QColor yellow(255, 255, 0);
    yellow.setAlphaF(0.85f);
    drawIndexLabelString(painter, label, at, yellow);
}

void drawIndexLabelString(
    const PDFAnnotation& a, QPainter& painter, const VRL_IndexLabel& label, const QColor& color)
{
    drawIndexLabelString(painter, label, a.bounds().center(), color);
}

void drawIndexLabel(const PDFAnnotation& a, QPainter& painter, const QPointF& at)
{
    drawIndexLabelString(painter, indexLabelString(a), at);
}

void drawIndexLabel(const PDFAnnotation& a, QPainter& painter)
{
    drawIndexLabel(a, painter, a.bounds().center());
}
