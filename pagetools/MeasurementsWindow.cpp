/*
 * Measures a line or box on a PDF canvas and shows the result in a panel that floats over it. A
 * measurement takes one path: currentMeasurement picks the tool drag or the active object, the two
 * free functions do the arithmetic, and updateValues turns the numbers into text in the preferred
 * unit. That path runs again when the canvas's viewport paints, when an annotation or the unit
 * changes, and when a scale field is edited. The scale itself lives in the document's working
 * settings; the fields are a view of it, stored through syncScaleFactor and rewritten by
 * updateFactor.
 */
#include "pagetools/MeasurementsWindow.h"

#include "canvas/VRL_PDFView.h"
#include "document/PDFVarnelDocument.h"
#include "foundation/MetricsFormatter.h"
#include "foundation/Units.h"
#include "model/AnnotationExtensions.h"
#include "platform/l10n/Strings.h"
#include "platform/notify/NotificationCenter.h"
#include "platform/pdf/PDFAnnotationShapes.h"
#include "platform/pdf/PDFPage.h"
#include "platform/store/UserDefaults.h"
#include "shapes/Line.h"
#include "shapes/Shape.h"
#include "shapes/ShapeKinds.h"

#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>

#include <cmath>
#include <numbers>

namespace {

// Compared with currentActionType in currentMeasurement, so they have to stay equal to the values
// stored there; a tool with another value measures nothing.
constexpr int kActionLine = 11, kActionSquare = 12, kActionCircle = 13, kActionRectangle = 19,
              kActionOval = 20, kActionShapeLine = 22;

QString text(const char* s)
{
    return plat::tr(QStringLiteral("MeasurementsWindow"), s);
}

// Reads the defaults on each call, so a changed unit shows at the next refresh without anything
// cached here. A stored code outside the table counts as points.
TQUnitType preferredUnit()
{
    const qint64 code = plat::UserDefaults::standard().integerFor(QStringLiteral("PreferredUnits"));
    return TQUnitTypeFromCode(code).value_or(TQUnitPoints);
}

// Points per unit of the preferred unit; 1 for a value outside the table.
double pointsPerUnit()
{
    // The fallback of 1 agrees with preferredUnit falling back to points, so an area's number and
    // its unit suffix still match.
    const qint64 code = plat::UserDefaults::standard().integerFor(QStringLiteral("PreferredUnits"));
    return TQUnitTypeFromCode(code) ? TQPointsPerUnit(*TQUnitTypeFromCode(code)) : 1.0;
}

QString angleText(const std::optional<double>& angle)
{
    return angle ? QString::asprintf("%3.3f", *angle) + QStringLiteral("°") : QStringLiteral("--");
}

// A number of square units, at most three decimals, with the square unit.
QString areaText(double area)
{
    const QString number = QLocale().toString(area, 'f', 3);
    QString trimmed = number;
    const QChar point = QLocale().decimalPoint().at(0);
    // Zeros are cut only behind a decimal point, and the loop stops at that point: 12.500 becomes
    // 12.5, and 100.000 becomes 100 rather than 1.
    if (trimmed.contains(point)) {
        while (trimmed.endsWith(QLatin1Char('0')))
            trimmed.chop(1);
        if (trimmed.endsWith(point))
            trimmed.chop(1);
    }
    return trimmed + QLatin1Char(' ') + TQShortUnitTypeString(preferredUnit()) + QStringLiteral("²");
}

} // namespace

VRL_Measurement VRL_measureLine(const QPointF& start, const QPointF& end, double scale)
{
    VRL_Measurement m;
    m.kind = VRL_Measurement::Kind::Length;
    const double dx = end.x() - start.x(), dy = end.y() - start.y();
    const double length = std::hypot(dx, dy);
    m.value = length * scale;
    // A line of no length has no direction, and the division below would be 0 / 0; the angle then
    // stays unset and is shown as "--".
    if (length > 0) {
        // e: the angle between the line and the x axis, 0 to 180.
        const double e = std::acos(std::clamp(dx / length, -1.0, 1.0)) * 180 / std::numbers::pi;
        // The arc cosine can't tell up from down, so the sign of dy decides. From (0, 0) to (0,
        // -5), e is 90 and the angle 270. A level line to the right has e = 0 and dy = 0 and gives
        // 360, not 0; one to the left gives 180.
        m.angle = dy > 0 ? e : 360 - e;
    }
    m.deltaX = std::abs(dx) * scale;
    m.deltaY = std::abs(dy) * scale;
    return m;
}

VRL_Measurement VRL_measureBox(
    const QSizeF& size, bool oval, std::optional<double> rotation, double scale, double pointsPerUnit)
{
    VRL_Measurement m;
    m.kind = VRL_Measurement::Kind::Area;
    const double u = pointsPerUnit > 0 ? pointsPerUnit : 1.0;
    // Each side is scaled and converted before the multiplication, so the scale enters the area
    // squared. A box of 72 by 144 points at scale 2, with 72 points per unit, has w = 2 and h = 4:
    // 8 square units, or about 6.283 as an oval.
    const double w = std::abs(size.width()) * scale / u, h = std::abs(size.height()) * scale / u;
    m.value = oval ? std::numbers::pi * (w / 2) * (h / 2) : w * h;
    m.angle = rotation;
    // The extents stay in points, unlike the area, because updateValues passes them to a formatter
    // that does the unit conversion.
    m.deltaX = std::abs(size.width()) * scale;
    m.deltaY = std::abs(size.height()) * scale;
    return m;
}

// Builds the rows and the observers but doesn't follow the canvas yet; the event filters are
// installed by showInView.
VRL_MeasurementsWindowController::VRL_MeasurementsWindowController(VRL_PDFView* canvas)
    : QFrame(canvas)
    , m_canvas(canvas)
    , m_lengthLabel(new QLabel)
    , m_angleLabel(new QLabel)
    , m_deltaXLabel(new QLabel)
    , m_deltaYLabel(new QLabel)
    , m_scaleLabel(new QLabel)
    , m_lengthValue(new QLabel)
    , m_angleValue(new QLabel)
    , m_deltaXValue(new QLabel)
    , m_deltaYValue(new QLabel)
    , m_lhs(new QLineEdit)
    , m_rhs(new QLineEdit)
    , m_equalSign(new QLabel(QStringLiteral("=")))
{
    setObjectName(QStringLiteral("VRL_MeasurementsWindowController"));
    setFrameShape(QFrame::StyledPanel);
    setAutoFillBackground(true);
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(8, 6, 8, 6);
    const std::pair<QLabel*, QLabel*> rows[] = { { m_lengthLabel, m_lengthValue },
        { m_angleLabel, m_angleValue }, { m_deltaXLabel, m_deltaXValue }, { m_deltaYLabel, m_deltaYValue } };
    int row = 0;
    for (const auto& [name, value] : rows) {
        name->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        grid->addWidget(name, row, 0);
        // The value spans three columns because the scale row below puts a field, the equal sign
        // and a second field in that space.
        grid->addWidget(value, row++, 1, 1, 3);
    }
    m_scaleLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    grid->addWidget(m_scaleLabel, row, 0);
    grid->addWidget(m_lhs, row, 1);
    grid->addWidget(m_equalSign, row, 2);
    grid->addWidget(m_rhs, row, 3);
    for (QLineEdit* field : { m_lhs, m_rhs }) {
        field->setFixedWidth(70);
        // textEdited comes from typing and not from setText, so updateFactor can rewrite the
        // fields without setting off another edit.
        connect(field, &QLineEdit::textEdited, this, &VRL_MeasurementsWindowController::scaleFieldEdited);
        // Leaving a field settles what was typed: text that is no length is read as 0 and stored
        // as 1, a negative side falls back to the stored one, and updateFactor then shows what was
        // really kept.
        connect(field, &QLineEdit::editingFinished, this, [this] {
            syncScaleFactor(fieldValue(m_lhs), fieldValue(m_rhs));
            updateFactor();
            updateValues();
        });
    }
    // Set here and not in localize, because updateValues later switches this label between
    // "Length:" and "Area:", and a repeated localize would overwrite that.
    m_lengthLabel->setText(text("Length:"));
    localize();
    plat::NotificationCenter::defaultCenter().observeOnMain(
        this, TQDefaultUnitsChanged, nullptr, [this](const plat::Notification&) {
            updateValues();
            updateFactor();
        });
    plat::NotificationCenter::defaultCenter().observeOnMain(this, VRL_PDFAnnotationChangedNotification,
        nullptr, [this](const plat::Notification&) { updateValues(); });
}

void VRL_MeasurementsWindowController::localize()
{
    m_angleLabel->setText(text("Angle:"));
    m_deltaXLabel->setText(text("\U0001D71FX:"));
    m_deltaYLabel->setText(text("\U0001D71FY:"));
    m_scaleLabel->setText(text("Scale:"));
}

void VRL_MeasurementsWindowController::showInView(VRL_PDFView* canvas)
{
    if (m_canvas) {
        // The old canvas is let go first; otherwise its events would still pass through this
        // filter.
        m_canvas->removeEventFilter(this);
        m_canvas->viewport()->removeEventFilter(this);
    }
    m_canvas = canvas;
    // A null canvas just detaches the panel: its texts, parent and visibility stay as they were.
    if (!canvas)
        return;
    // A child of the canvas floats over it (the canvas's parent may be a
    // splitter, which would take the panel in as a pane).
    if (parentWidget() != canvas)
        setParent(canvas);
    // The canvas's paints follow every change of its active object, its
    // creation drag and the objects' geometry; its resizes move the panel.
    canvas->installEventFilter(this);
    // Both filters are needed, since paints are taken from the viewport and resizes from the
    // canvas itself.
    canvas->viewport()->installEventFilter(this);
    // The texts come before adjustSize, which depends on them, and the size before updatePosition,
    // which measures from the panel's far corner. show comes after setParent, which hides a
    // widget.
    updateFactor();
    updateValues();
    adjustSize();
    updatePosition();
    show();
    raise();
}

bool VRL_MeasurementsWindowController::eventFilter(QObject* watched, QEvent* event)
{
    // The canvas is looked at only for the events acted on: a canvas being
    // taken apart still sends others (its children leaving) from its base
    // part, when it is no longer the program's canvas.
    switch (event->type()) {
    case QEvent::Paint:
        if (m_canvas && watched == m_canvas->viewport())
            updateValues();
        break;
    case QEvent::Resize:
    case QEvent::Move:
    case QEvent::Show:
        // Watching the canvas, not the panel, keeps the panel's own move in updatePosition from
        // coming back here.
        if (m_canvas && watched == m_canvas.data())
            updatePosition();
        break;
    default:
        break;
    }
    return QFrame::eventFilter(watched, event);
}

void VRL_MeasurementsWindowController::updatePosition()
{
    if (!m_canvas || !parentWidget())
        return;
    // 28 points in from the canvas's right and bottom edges.
    const QRect canvas = m_canvas->rect();
    // QRect's right and bottom lie one short of the true edge, hence the + 1. In a canvas 800
    // wide, a panel 200 wide goes to x = 799 + 1 - 200 - 28 = 572.
    move(canvas.right() + 1 - width() - 28, canvas.bottom() + 1 - height() - 28);
    raise();
}

// The factor that turns a length on the page into a real one: with 1 on the left and 100 on the
// right it is 100. Without a document, or with a side that isn't positive, lengths stay unscaled.
double VRL_MeasurementsWindowController::scale() const
{
    PDFVarnelDocument* document = m_canvas ? m_canvas->varnelDocument() : nullptr;
    if (!document)
        return 1;
    const auto& s = document->workingSettings();
    return s.measurementScaleLHS > 0 && s.measurementScaleRHS > 0
        ? s.measurementScaleRHS / s.measurementScaleLHS
        : 1;
}

void VRL_MeasurementsWindowController::syncScaleFactor(double lhs, double rhs)
{
    PDFVarnelDocument* document = m_canvas ? m_canvas->varnelDocument() : nullptr;
    if (!document)
        return;
    auto& s = document->workingSettings();
    // A side of 0 counts as 1; a negative side is no scale and is refused.
    const auto side = [](double value, double old) { return value == 0 ? 1.0 : value < 0 ? old : value; };
    // Each side is settled on its own. With 3 stored, an input of 0 gives 1, -5 keeps 3 and 7
    // gives 7; a stored side that isn't positive counts as 1, so the result stays usable as a
    // divisor in scale.
    s.measurementScaleLHS = side(lhs, s.measurementScaleLHS > 0 ? s.measurementScaleLHS : 1.0);
    s.measurementScaleRHS = side(rhs, s.measurementScaleRHS > 0 ? s.measurementScaleRHS : 1.0);
    plat::UserDefaults& defaults = plat::UserDefaults::standard();
    defaults.setDouble(QStringLiteral("VRL_MeasurementsScaleLHS"), s.measurementScaleLHS);
    defaults.setDouble(QStringLiteral("VRL_MeasurementsScaleRHS"), s.measurementScaleRHS);
    defaults.synchronize();
}

double VRL_MeasurementsWindowController::fieldValue(const QLineEdit* field) const
{
    const TQMetricsFormatter formatter(preferredUnit(), 3, QStringLiteral("--"));
    QVariant value;
    QString error;
    // The 0 returned for unreadable text isn't an error to the callers: syncScaleFactor stores it
    // as 1.
    if (!formatter.getObjectValue(&value, field->text(), &error) || value.typeId() != QMetaType::Double)
        return 0;
    return value.toDouble();
}

void VRL_MeasurementsWindowController::scaleFieldEdited()
{
    // The edited side as typed; the other side as the document holds it
    // (its field shows it rounded).
    PDFVarnelDocument* document = m_canvas ? m_canvas->varnelDocument() : nullptr;
    if (!document)
        return;
    const auto& s = document->workingSettings();
    // Relies on being run by a field's signal; any sender other than the left field is taken as
    // the right one.
    if (sender() == m_lhs)
        syncScaleFactor(fieldValue(m_lhs), s.measurementScaleRHS);
    else
        syncScaleFactor(s.measurementScaleLHS, fieldValue(m_rhs));
    // updateFactor is left out on purpose of typing: it would replace the half-typed text under
    // the cursor. The editingFinished handler calls it instead.
    updateValues();
}

void VRL_MeasurementsWindowController::updateFactor()
{
    PDFVarnelDocument* document = m_canvas ? m_canvas->varnelDocument() : nullptr;
    if (!document)
        return;
    const TQMetricsFormatter formatter(preferredUnit(), 3, QStringLiteral("--"));
    const auto& s = document->workingSettings();
    m_lhs->setText(formatter.stringForObjectValue(s.measurementScaleLHS > 0 ? s.measurementScaleLHS : 1.0));
    m_rhs->setText(formatter.stringForObjectValue(s.measurementScaleRHS > 0 ? s.measurementScaleRHS : 1.0));
}

VRL_Measurement VRL_MeasurementsWindowController::currentMeasurement() const
{
    VRL_Measurement none;
    if (!m_canvas)
        return none;
    const double k = scale(), u = pointsPerUnit();
    PDFVarnelDocument* document = m_canvas->varnelDocument();
    // A drag takes precedence over the active object; while the crosshair is tracked but no button
    // is down, nothing is measured.
    if (m_canvas->isTrackingCrosshairCursor()) {
        // The drag of a creation tool, in the pressed page's space.
        const auto page = m_canvas->mouseDownPage();
        // With no document the tool is -1, which matches no case and ends in the default.
        const int tool = document ? document->workingSettings().currentActionType : -1;
        if (!page || !m_canvas->mouseIsDown())
            return none;
        const VRL_PageSpace space = m_canvas->pageSpace(*page);
        // Both points are converted to page space, so the zoom of the canvas doesn't change the
        // result.
        const QPointF d = space.toPage(m_canvas->mouseDownPoint());
        // Until the drag starts, both ends are the pressed point, which gives a length or area of
        // 0.
        const QPointF p = space.toPage(
            m_canvas->mouseDragInProgress() ? m_canvas->mouseDraggedPoint() : m_canvas->mouseDownPoint());
        const QSizeF size(std::abs(p.x() - d.x()), std::abs(p.y() - d.y()));
        switch (tool) {
        case kActionSquare:
        case kActionRectangle:
            return VRL_measureBox(size, false, 0.0, k, u);
        case kActionCircle:
        case kActionOval:
            return VRL_measureBox(size, true, 0.0, k, u);
        case kActionLine:
        case kActionShapeLine:
            return VRL_measureLine(d, p, k);
        default:
            return none;
        }
    }
    const auto active = m_canvas->activePageObject();
    if (const auto* line = dynamic_cast<const plat::PDFAnnotationLine*>(active.annotation.get()))
        return VRL_measureLine(line->startPointInPageSpace(), line->endPointInPageSpace(), k);
    if (const auto* line = dynamic_cast<const VRL_Line*>(active.object.get()))
        return VRL_measureLine(line->startPoint(), line->endPoint(), k);
    if (const auto* shape = dynamic_cast<const VRL_Shape*>(active.object.get())) {
        // The exact type is compared, so a class derived from VRL_Rectangle or VRL_Oval isn't
        // measured as one.
        if (typeid(*shape) == typeid(VRL_Rectangle))
            return VRL_measureBox(shape->bounds().size(), false, shape->rotation(), k, u);
        if (typeid(*shape) == typeid(VRL_Oval))
            return VRL_measureBox(shape->bounds().size(), true, shape->rotation(), k, u);
    }
    if (const auto* a = active.annotation.get()) {
        // Square and circle annotations pass no rotation, so their angle reads "--", while a shape
        // being drawn passes 0 and reads 0.000°.
        if (dynamic_cast<const plat::PDFAnnotationSquare*>(a))
            return VRL_measureBox(a->bounds().size(), false, std::nullopt, k, u);
        if (dynamic_cast<const plat::PDFAnnotationCircle*>(a))
            return VRL_measureBox(a->bounds().size(), true, std::nullopt, k, u);
    }
    return none;
}

void VRL_MeasurementsWindowController::updateValues()
{
    const VRL_Measurement m = currentMeasurement();
    // Nothing measured: the name label keeps the text it last had.
    if (m.kind == VRL_Measurement::Kind::None) {
        for (QLabel* value : { m_lengthValue, m_angleValue, m_deltaXValue, m_deltaYValue })
            value->setText(QStringLiteral("--"));
        return;
    }
    const TQMetricsFormatter formatter(preferredUnit(), 3, QStringLiteral("--"));
    if (m.kind == VRL_Measurement::Kind::Area) {
        m_lengthLabel->setText(text("Area:"));
        // The area is already in square units; the length formatter would convert it as if it were
        // points.
        m_lengthValue->setText(areaText(m.value));
    } else {
        m_lengthLabel->setText(text("Length:"));
        m_lengthValue->setText(formatter.stringForObjectValue(m.value));
    }
    m_angleValue->setText(angleText(m.angle));
    m_deltaXValue->setText(formatter.stringForObjectValue(m.deltaX));
    m_deltaYValue->setText(formatter.stringForObjectValue(m.deltaY));
}

// Null once the canvas has been destroyed, as m_canvas is a QPointer.
VRL_PDFView* VRL_MeasurementsWindowController::parentView() const
{
    return m_canvas.data();
}
