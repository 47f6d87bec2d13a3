/*
 * Edits one selected annotation or drawn shape in a popover, showing most changes on the canvas at
 * once and making them undoable on closing. The constructor finds out what the object is, builds
 * the controls, registers the properties with m_commit and then fills the controls, in that order.
 * Most edits go straight to the object, while print, display and the stamp's name and font wait in
 * the inspector. The first edit that affects a stored appearance moves it into m_removal; closing
 * then either registers an undo for that removal or puts the appearance back.
 */
#include "inspectors/AnnotationInspector.h"

#include "canvas/CanvasTextEditing.h"
#include "canvas/VRL_PDFView.h"
#include "model/AnnotationClasses.h"
#include "model/AnnotationExtensions.h"
#include "model/AnnotationLine.h"
#include "model/AnnotationLineGeometry.h"
#include "model/AnnotationStamp.h"
#include "platform/base/Beep.h"
#include "platform/pdf/PDFAnnotationNotes.h"
#include "platform/pdf/PDFAnnotationShapes.h"
#include "platform/pdf/PDFAnnotationWidgets.h"
#include "platform/pdf/PDFAppearanceSnapshot.h"
#include "platform/pdf/PDFPage.h"
#include "platform/store/UserDefaults.h"
#include "platform/ui/ColorWell.h"
#include "platform/ui/Stepper.h"
#include "shapes/Line.h"
#include "shapes/ShapeKinds.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QSlider>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <vector>

namespace {

// True means the notice page is shown before an annotation with an appearance stream is edited.
// The constructor reads it and the "Don't show this again" box writes it.
const QString kAskAboutAppearanceKey = QStringLiteral("VRL_AskUserAboutAppearanceStreamRemoval");

// Two invalid colours are equal, and an invalid one never equals a valid one. The check comes
// first because an invalid QColor still reports the components of black and would otherwise match
// real black.
bool sameColor(const QColor& a, const QColor& b)
{
    if (!a.isValid() || !b.isValid())
        return a.isValid() == b.isValid();
    return a.rgba() == b.rgba();
}

// Given to m_commit for the colour entries. QColor's own comparison also looks at the colour
// model, so the same red held as RGB and as HSV would count as a change; here only the 8-bit RGBA
// values matter.
struct ColorEqual
{
    bool operator()(const QColor& a, const QColor& b) const { return sameColor(a, b); }
};

QString numberText(double value)
{
    return QString::number(value, 'g', 4);
}

} // namespace

// What is needed to reverse one removal of an appearance. An empty optional means that colour was
// not touched, so putting back leaves it alone.
struct VRL_AnnotationInspector::AppearanceRemoval
{
    // Has to be taken before the streams are removed, as afterwards there is nothing left to
    // capture.
    std::shared_ptr<const plat::PDFAppearanceSnapshot> state;
    std::optional<QColor> color; // free text: the colour before it turned white
    std::optional<QColor> fontColor; // the text colour before it turned black
    std::optional<QColor> background; // widgets: the background before it turned white
};

namespace {

// Drops the appearance and makes free text and widgets readable without it:
// the colour (or background) white, and a text of that colour black.
void takeAppearanceAway(plat::PDFAnnotation& a, bool recordColours, std::optional<QColor>* color = nullptr,
    std::optional<QColor>* fontColor = nullptr, std::optional<QColor>* background = nullptr)
{
    a.removeAllAppearanceStreams();
    // Keeps the transparency of the old colour: a red at alpha 0.5 becomes a white at alpha 0.5.
    // An invalid colour gives opaque white.
    const auto whiteLike = [](const QColor& c) {
        QColor white(Qt::white);
        if (c.isValid())
            white.setAlphaF(c.alphaF());
        return white;
    };
    if (auto* freeText = dynamic_cast<plat::PDFAnnotationFreeText*>(&a)) {
        // The old colour has to be read before setColor below overwrites it.
        if (recordColours && color)
            *color = freeText->color();
        freeText->setColor(whiteLike(freeText->color()));
        // Compared through rgb(), which drops the alpha. Opaque white text on a white of alpha 0.5
        // therefore counts as the same colour and turns black, although the RGBA values differ.
        if (sameColor(QColor(freeText->fontColor().rgb()), QColor(freeText->color().rgb()))) {
            if (recordColours && fontColor)
                *fontColor = freeText->fontColor();
            freeText->setFontColor(Qt::black);
        }
    } else if (auto* widget = dynamic_cast<plat::PDFAnnotationWidget*>(&a)) {
        if (recordColours && background)
            *background = widget->backgroundColor();
        // The background turns white first, so the test below asks whether the text is white too.
        // White text on a blue background, for example, becomes black on white.
        widget->setBackgroundColor(Qt::white);
        if (sameColor(widget->fontColor(), widget->backgroundColor())) {
            // Recorded only when the text colour really changes, so that undo does not set a font
            // colour that was never altered.
            if (recordColours && fontColor)
                *fontColor = widget->fontColor();
            widget->setFontColor(Qt::black);
        }
    }
}

} // namespace

// Works out the kind of object from casts; each pointer that does not fit stays null, and the
// later methods branch on these pointers. The pointers do not own the object, so it has to outlive
// the inspector's use of them.
VRL_AnnotationInspector::VRL_AnnotationInspector(
    PDFVarnelDocument* document, VRL_PDFView* canvas, const Selectable& object, QWidget* parent)
    : VRL_InspectorPopover(document, canvas, parent)
    , m_object(object)
    , m_commit(text("Edit annotation"))
{
    setObjectName(QStringLiteral("VRL_AnnotationInspector"));
    m_commit.keepAppearanceOf(object.annotation);
    // Its edits are not signed with the user's name.
    m_commit.setSettingsStamps(false);
    // May be null when a drawn shape is selected. The family lookup below takes a reference, hence
    // the check around it.
    m_annotation = object.annotation.get();
    if (m_annotation) {
        m_family = VRL_annotationFamily(*m_annotation);
        m_lineAnnotation = dynamic_cast<plat::PDFAnnotationLine*>(m_annotation);
        m_stamp = dynamic_cast<VRL_AnnotationStamp*>(m_annotation);
    }
    // A dynamic_cast of a null pointer gives null, so these need no check when the selection holds
    // no drawn object.
    m_shape = dynamic_cast<VRL_Shape*>(object.object.get());
    m_lineShape = dynamic_cast<VRL_Line*>(object.object.get());
    m_polygon = dynamic_cast<VRL_Polygon*>(object.object.get());
    m_hasOpacity = m_family || m_shape;
    m_hasLock = m_family || m_shape;
    const bool isLine = m_lineAnnotation || m_lineShape;
    // A line never offers constrained proportions. Annotations are asked whether they support
    // them, while a shape that is not a line does.
    m_hasConstrain = !isLine && ((m_family && m_family->answersConstrainsProportions()) || m_shape);

    // The order matters: takeOriginalValues sets check boxes created here, and
    // updateValuesFromAnnotation selects popup entries that fillLineEndPopup has to add first.
    buildInterface();
    takeOriginalValues();
    if (m_lineAnnotation || m_lineShape) {
        fillLineEndPopup(m_startArrow, m_lineShape != nullptr, false);
        fillLineEndPopup(m_endArrow, m_lineShape != nullptr, true);
    }
    updateValuesFromAnnotation();
    // The notice appears only when there is a stream to lose and the user has not turned the
    // question off. Otherwise the editing page opens directly.
    const bool notice = m_annotation && m_annotation->hasAppearanceStream()
        && plat::UserDefaults::standard().boolFor(kAskAboutAppearanceKey);
    m_tabs->setCurrentIndex(notice ? 1 : 0);
}

VRL_AnnotationInspector::~VRL_AnnotationInspector() = default;

// Page 1 is the notice because buildInterface adds the editing page first; swapping the two would
// break this and the constructor's choice of page.
bool VRL_AnnotationInspector::showsAppearanceNotice() const
{
    return m_tabs->currentIndex() == 1;
}

// Creates the same controls for every kind of object, and updateValuesFromAnnotation later
// disables those that do not apply. Only the stamp rows depend on the object. The controls are
// connected near the end, so setting their ranges and texts here triggers no edit.
void VRL_AnnotationInspector::buildInterface()
{
    m_tabs = new QStackedWidget(this);
    auto* outer = new QVBoxLayout(this);
    outer->addWidget(m_tabs);

    auto* editing = new QWidget;
    auto* grid = new QGridLayout(editing);
    int row = 0;

    auto* opacityLabel = new QLabel(text("Opacity"));
    m_opacitySlider = new QSlider(Qt::Horizontal);
    // The slider counts whole percent, while the field and the stepper hold the opacity itself
    // from 0 to 1. The connections and showOpacity convert between the two.
    m_opacitySlider->setRange(0, 100);
    m_opacityField = new QLineEdit;
    m_opacityField->setMaximumWidth(60);
    m_opacityStepper = new plat::Stepper;
    m_opacityStepper->setRange(0, 1);
    m_opacityStepper->setIncrement(0.05);
    m_opacityStepper->setValueWraps(false);
    auto* opacityRow = new QHBoxLayout;
    opacityRow->addWidget(m_opacitySlider, 1);
    opacityRow->addWidget(m_opacityField);
    opacityRow->addWidget(m_opacityStepper);
    grid->addWidget(opacityLabel, row, 0);
    grid->addLayout(opacityRow, row++, 1);

    auto* polygonLabel = new QLabel(text("Polygon"));
    auto* sidesLabel = new QLabel(text("Number of Sides:"));
    m_sidesField = new QLineEdit;
    m_sidesField->setMaximumWidth(60);
    m_sidesStepper = new plat::Stepper;
    m_sidesStepper->setRange(
        double(VRL_Polygon::kMinimumSettableNumberOfSides), double(VRL_Polygon::kMaximumNumberOfSides));
    m_sidesStepper->setValueWraps(false);
    auto* sidesRow = new QHBoxLayout;
    sidesRow->addWidget(sidesLabel);
    sidesRow->addWidget(m_sidesField);
    sidesRow->addWidget(m_sidesStepper);
    sidesRow->addStretch();
    grid->addWidget(polygonLabel, row, 0);
    grid->addLayout(sidesRow, row++, 1);

    auto* arrowsLabel = new QLabel(text("Arrows"));
    // Builds one row for a line end and hands the new widgets back through the reference
    // parameters, so the start and end rows fill different members with the same layout.
    const auto arrowRow = [&](const char* title, QComboBox*& popup, QLineEdit*& sizeField,
                              plat::Stepper*& sizeStepper, plat::ColorWell*& well) {
        auto* layout = new QHBoxLayout;
        layout->addWidget(new QLabel(text(title)));
        popup = new QComboBox;
        popup->setIconSize(QSize(32, 10));
        // For lines fillLineEndPopup clears the popup and adds this entry again together with the
        // pictures; for other objects it remains the only entry.
        popup->addItem(text("None"));
        layout->addWidget(popup);
        sizeField = new QLineEdit;
        sizeField->setMaximumWidth(50);
        layout->addWidget(sizeField);
        layout->addWidget(new QLabel(QStringLiteral("%")));
        sizeStepper = new plat::Stepper;
        // These steppers work in percent, whereas applyScale takes a factor, so 150 here stands
        // for a scale of 1.5.
        sizeStepper->setRange(10, 1000);
        sizeStepper->setIncrement(10);
        sizeStepper->setValueWraps(false);
        layout->addWidget(sizeStepper);
        well = new plat::ColorWell;
        well->setFixedSize(32, 20);
        layout->addWidget(well);
        return layout;
    };
    grid->addWidget(arrowsLabel, row, 0);
    grid->addLayout(
        arrowRow("Start:", m_startArrow, m_startSizeField, m_startSizeStepper, m_startColor), row++, 1);
    grid->addLayout(arrowRow("End:", m_endArrow, m_endSizeField, m_endSizeStepper, m_endColor), row++, 1);

    m_constrain = new QCheckBox(text("Constrain Proportions"));
    m_lock = new QCheckBox(text("Lock"));
    m_display = new QCheckBox(text("Display"));
    m_print = new QCheckBox(text("Print"));
    auto* flags = new QGridLayout;
    flags->addWidget(m_display, 0, 0);
    flags->addWidget(m_print, 0, 1);
    flags->addWidget(m_constrain, 1, 0);
    flags->addWidget(m_lock, 1, 1);
    grid->addLayout(flags, row++, 0, 1, 2);
    // Relies on the constructor having set m_stamp before calling this method.
    if (m_stamp) {
        grid->addWidget(new QLabel(text("Stamp")), row, 0);
        grid->addLayout(buildStampRows(), row++, 1);
    }
    m_tabs->addWidget(editing);

    auto* notice = new QWidget;
    auto* noticeLayout = new QVBoxLayout(notice);
    auto* about = new QLabel(text("About Editing Annotations"));
    QFont bold = about->font();
    bold.setBold(true);
    about->setFont(bold);
    auto* info = new QLabel(
        text("The selected annotation contains an appearance stream. If you edit the appearance of the "
             "annotation the stream will be removed. In the case of custom appearance streams this may "
             "alter the way the annotation is drawn (it will revert to its default drawing)."));
    info->setWordWrap(true);
    info->setMaximumWidth(320);
    m_dontShowAgain = new QCheckBox(text("Don't show this again"));
    m_cancelButton = new QPushButton(text("Cancel"));
    m_editButton = new QPushButton(text("Edit"));
    m_editButton->setDefault(true);
    // The notice may stand beside a text being edited in place: a click on
    // it leaves the keyboard with the text (taking it would end the editing).
    for (QWidget* w : std::initializer_list<QWidget*> { m_dontShowAgain, m_cancelButton, m_editButton })
        w->setFocusPolicy(Qt::TabFocus);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_dontShowAgain);
    buttons->addStretch();
    buttons->addWidget(m_cancelButton);
    buttons->addWidget(m_editButton);
    noticeLayout->addWidget(about);
    noticeLayout->addWidget(info);
    noticeLayout->addLayout(buttons);
    m_tabs->addWidget(notice);

    // A slider emits valueChanged for setValue in code as well as for a drag, so the flag is
    // needed to tell the two apart.
    connect(m_opacitySlider, &QSlider::valueChanged, this, [this](int v) {
        if (!m_updating)
            applyOpacity(v / 100.0);
    });
    // textEdited comes only from typing, so the setText calls elsewhere do not return here. The
    // field expects a fraction: 0.5 is applied at once, while 50 is ignored.
    connect(m_opacityField, &QLineEdit::textEdited, this, [this](const QString& t) {
        bool ok = false;
        const double v = t.trimmed().toDouble(&ok);
        // An emptied or unreadable field leaves the opacity as it is.
        if (ok && v >= 0 && v <= 1)
            applyOpacity(v);
    });
    connect(m_opacityStepper, &plat::Stepper::stepped, this, [this](double v) { applyOpacity(v); });
    connect(m_sidesField, &QLineEdit::textEdited, this, &VRL_AnnotationInspector::sidesTyped);
    connect(m_sidesStepper, &plat::Stepper::stepped, this, [this](double v) { applySides(quint64(v)); });
    // activated, unlike currentIndexChanged, is not sent when code selects an entry, so filling
    // the popups starts no edit.
    connect(m_startArrow, &QComboBox::activated, this, &VRL_AnnotationInspector::startArrowChanged);
    connect(m_endArrow, &QComboBox::activated, this, &VRL_AnnotationInspector::endArrowChanged);
    // Makes the handler for one size field. The returned lambda holds its own copy of start, so it
    // remains valid after this local has gone. Typing 150 applies a factor of 1.5; text that is no
    // number, zero and negative values are ignored.
    const auto sizeTyped = [this](bool start) {
        return [this, start](const QString& t) {
            bool ok = false;
            const double percent = t.trimmed().toDouble(&ok);
            if (ok && percent > 0)
                applyScale(start, percent / 100.0);
        };
    };
    connect(m_startSizeField, &QLineEdit::textEdited, this, sizeTyped(true));
    connect(m_endSizeField, &QLineEdit::textEdited, this, sizeTyped(false));
    connect(
        m_startSizeStepper, &plat::Stepper::stepped, this, [this](double v) { applyScale(true, v / 100.0); });
    connect(
        m_endSizeStepper, &plat::Stepper::stepped, this, [this](double v) { applyScale(false, v / 100.0); });
    connect(m_startColor, &plat::ColorWell::colorChanged, this, [this](const QColor& c) {
        if (!m_updating)
            startColorChanged(c);
    });
    connect(m_endColor, &plat::ColorWell::colorChanged, this, [this](const QColor& c) {
        if (!m_updating)
            endColorChanged(c);
    });
    // clicked reports only the user's clicks, not setChecked, so updateValuesFromAnnotation can
    // set the boxes freely.
    connect(m_constrain, &QCheckBox::clicked, this, &VRL_AnnotationInspector::constrainChanged);
    connect(m_lock, &QCheckBox::clicked, this, &VRL_AnnotationInspector::lockChanged);
    connect(m_editButton, &QPushButton::clicked, this, [this] {
        m_tabs->setCurrentIndex(0);
        // Editing goes on: the text being edited has the keyboard again.
        if (VRL_PDFView* c = canvas())
            if (QWidget* edited = c->textEditing().editedView(); edited && edited->isVisible())
                edited->setFocus(Qt::OtherFocusReason);
    });
    connect(m_cancelButton, &QPushButton::clicked, this, [this] { closeInspector(); });
    // Saved as soon as the box is toggled, whichever button closes the notice afterwards. The
    // sense is reversed: a ticked box stores false.
    connect(m_dontShowAgain, &QCheckBox::toggled, this,
        [](bool on) { plat::UserDefaults::standard().setBool(kAskAboutAppearanceKey, !on); });
}

// Called only for stamps. It creates the name, font and size controls that stampFontChosen and the
// commit entries read.
QLayout* VRL_AnnotationInspector::buildStampRows()
{
    // Holds the stamp's own font, which may be none. The Helvetica 12 below is only shown in the
    // controls and does not become the choice until the user picks or types something.
    m_stampFontChoice = m_stamp->font();
    const QFont shown = m_stamp->font().value_or(QFont(QStringLiteral("Helvetica"), 12));
    m_stampName = new QLineEdit(m_stamp->name());
    m_stampFont = new QFontComboBox;
    m_stampFont->setCurrentFont(shown);
    m_stampFontSize = new QLineEdit(numberText(shown.pointSizeF()));
    m_stampFontSize->setMaximumWidth(50);
    auto* rows = new QGridLayout;
    rows->addWidget(new QLabel(text("Name:")), 0, 0);
    rows->addWidget(m_stampName, 0, 1, 1, 2);
    rows->addWidget(new QLabel(text("Font:")), 1, 0);
    rows->addWidget(m_stampFont, 1, 1);
    rows->addWidget(m_stampFontSize, 1, 2);
    // Connected after the current font was set above, so showing the font does not count as
    // choosing one.
    connect(m_stampFont, &QFontComboBox::currentFontChanged, this, [this] {
        if (!m_updating)
            stampFontChosen();
    });
    connect(m_stampFontSize, &QLineEdit::textEdited, this, &VRL_AnnotationInspector::stampFontChosen);
    return rows;
}

// Gathers family and size into m_stampFontChoice and leaves the stamp itself alone. The commit
// entry reads this member when the popover closes.
void VRL_AnnotationInspector::stampFontChosen()
{
    bool ok = false;
    const double size = m_stampFontSize->text().trimmed().toDouble(&ok);
    // A size that is no number, or none a font takes, keeps the one before.
    const double before = m_stampFontChoice.value_or(QFont(QStringLiteral("Helvetica"), 12)).pointSizeF();
    QFont font(m_stampFont->currentFont().family());
    // Sizes from 1 to 1000 are taken: typing "14" gives 14, while an empty field or 2000 falls
    // back to the size chosen before.
    font.setPointSizeF(ok && size >= 1 && size <= 1000 ? size : before);
    m_stampFontChoice = font;
}

// Registers each editable property that fits the object. A choice entry has a getter, a reader for
// the control and an undoable setter, because the object is not changed until closing. A live
// entry has a plain setter instead of the reader, because edits reach the object straight away.
// The lambdas capture raw pointers, so the object must still exist when m_commit uses them.
void VRL_AnnotationInspector::takeOriginalValues()
{
    // The order of the entries is the order of the commit.
    if (m_annotation) {
        plat::PDFAnnotation* a = m_annotation;
        const bool print = a->shouldPrint();
        const bool display = a->shouldDisplay();
        // The boxes have to match the annotation before the entries can be used, since the entries
        // read them at commit; a box left unset would look like a change.
        m_print->setChecked(print);
        m_display->setChecked(display);
        m_commit.addChoice<bool>(
            QStringLiteral("print"), [a] { return a->shouldPrint(); },
            [this] { return m_print->isChecked(); }, [a](const bool& v) { undoableSetShouldPrint(*a, v); });
        m_commit.addChoice<bool>(
            QStringLiteral("display"), [a] { return a->shouldDisplay(); },
            [this] { return m_display->isChecked(); },
            [a](const bool& v) { undoableSetShouldDisplay(*a, v); });
    }
    if (VRL_Polygon* p = m_polygon)
        m_commit.addLive<quint64>(
            QStringLiteral("sides"), [p] { return p->numberOfSides(); },
            [p](const quint64& v) { p->setNumberOfSides(v); },
            [p](const quint64& v) { p->undoableSetNumberOfPolygonSides(v); });
    // An annotation line and a drawn line use the same entry names but different types, int styles
    // against quint64 shape types. Only one of the two branches runs.
    if (plat::PDFAnnotationLine* l = m_lineAnnotation) {
        m_commit.addLive<int>(
            QStringLiteral("startArrow"), [l] { return l->startLineStyle(); },
            [l](const int& v) { l->setStartLineStyle(v); },
            [l](const int& v) { undoableSetStartLineStyle(*l, v); });
        m_commit.addLive<int>(
            QStringLiteral("endArrow"), [l] { return l->endLineStyle(); },
            [l](const int& v) { l->setEndLineStyle(v); },
            [l](const int& v) { undoableSetEndLineStyle(*l, v); });
    } else if (VRL_Line* l = m_lineShape) {
        m_commit.addLive<quint64>(
            QStringLiteral("startArrow"), [l] { return l->startShapeType(); },
            [l](const quint64& v) { l->setStartShapeType(v); },
            [l](const quint64& v) { l->undoableSetStartShapeType(v); });
        m_commit.addLive<quint64>(
            QStringLiteral("endArrow"), [l] { return l->endShapeType(); },
            [l](const quint64& v) { l->setEndShapeType(v); },
            [l](const quint64& v) { l->undoableSetEndShapeType(v); });
    }
    // An annotation family takes precedence over a shape here, in the same order as in opacityNow
    // and applyOpacity, so all three deal with the same object.
    if (VRL_AnnotationFamily* f = m_family)
        m_commit.addLive<double>(
            QStringLiteral("opacity"), [f] { return f->opacity(); },
            [f](const double& v) { f->setOpacity(v); }, [f](const double& v) { f->undoableSetOpacity(v); });
    else if (VRL_Shape* s = m_shape)
        m_commit.addLive<double>(
            QStringLiteral("opacity"), [s] { return s->opacity(); },
            [s](const double& v) { s->setOpacity(v); }, [s](const double& v) { s->undoableSetOpacity(v); });
    // For an annotation line the start well edits its one interior colour, so there is no end
    // colour entry. A drawn line has a fill for each end, and a scale for each as well.
    if (plat::PDFAnnotationLine* l = m_lineAnnotation) {
        m_commit.addLive<QColor>(
            QStringLiteral("startColor"), [l] { return l->interiorColor(); },
            [l](const QColor& c) { l->setInteriorColor(c); },
            [l](const QColor& c) { undoableSetInteriorColor(*l, c); }, ColorEqual {});
    } else if (VRL_Line* l = m_lineShape) {
        m_commit.addLive<QColor>(
            QStringLiteral("startColor"), [l] { return l->startShapeFillColor(); },
            [l](const QColor& c) { l->setStartShapeFillColor(c); },
            [l](const QColor& c) { l->undoableSetStartShapeFillColor(c); }, ColorEqual {});
        m_commit.addLive<QColor>(
            QStringLiteral("endColor"), [l] { return l->endShapeFillColor(); },
            [l](const QColor& c) { l->setEndShapeFillColor(c); },
            [l](const QColor& c) { l->undoableSetEndShapeFillColor(c); }, ColorEqual {});
        m_commit.addLive<double>(
            QStringLiteral("startScale"), [l] { return l->startShapeScale(); },
            [l](const double& v) { l->setStartShapeScale(v); },
            [l](const double& v) { l->undoableSetStartShapeScale(v); });
        m_commit.addLive<double>(
            QStringLiteral("endScale"), [l] { return l->endShapeScale(); },
            [l](const double& v) { l->setEndShapeScale(v); },
            [l](const double& v) { l->undoableSetEndShapeScale(v); });
    }
    if (m_hasConstrain) {
        if (VRL_AnnotationFamily* f = m_family)
            m_commit.addLive<bool>(
                QStringLiteral("constrainProportions"), [f] { return f->constrainsProportions(); },
                [f](const bool& v) { f->setConstrainsProportions(v); },
                [f](const bool& v) { f->undoableSetConstrainsProportions(v); });
        else if (VRL_Shape* s = m_shape)
            m_commit.addLive<bool>(
                QStringLiteral("constrainProportions"), [s] { return s->constrainsProportions(); },
                [s](const bool& v) { s->setConstrainsProportions(v); },
                [s](const bool& v) { s->undoableSetConstrainsProportions(v); });
    }
    if (VRL_AnnotationStamp* stamp = m_stamp) {
        m_commit.addChoice<QString>(
            QStringLiteral("stampName"), [stamp] { return stamp->name(); },
            [this] { return m_stampName->text(); }, [stamp](const QString& v) { stamp->undoableSetName(v); });
        // Compared and set as an optional, so a stamp without a font of its own keeps none when
        // the user leaves the font controls alone.
        m_commit.addChoice<std::optional<QFont>>(
            QStringLiteral("stampFont"), [stamp] { return stamp->font(); },
            [this] { return m_stampFontChoice; },
            [stamp](const std::optional<QFont>& v) { stamp->undoableSetStampTextFont(v); });
    }
    // Registered last and therefore committed after all the other values.
    if (VRL_AnnotationFamily* f = m_family)
        m_commit.addLive<bool>(
            QStringLiteral("lock"), [f] { return f->isLocked(); }, [f](const bool& v) { f->setLocked(v); },
            [f](const bool& v) { f->undoableSetLockedState(v); });
    else if (VRL_Shape* s = m_shape)
        m_commit.addLive<bool>(
            QStringLiteral("lock"), [s] { return s->isLocked(); }, [s](const bool& v) { s->setLocked(v); },
            [s](const bool& v) { s->undoableSetLockedState(v); });
}

// An object that is neither a family annotation nor a shape reports full opacity; its controls are
// disabled anyway.
double VRL_AnnotationInspector::opacityNow() const
{
    if (m_family)
        return m_family->opacity();
    if (m_shape)
        return m_shape->opacity();
    return 1;
}

// Brings slider, field and stepper to the same value without changing the object.
void VRL_AnnotationInspector::showOpacity(double opacity)
{
    // Without the flag the slider would answer with its rounded value: an opacity of 0.333 sets it
    // to 33, which would come back through applyOpacity as 0.33.
    m_updating = true;
    m_opacitySlider->setValue(qRound(opacity * 100));
    // A field being typed in is left alone, otherwise the text and the cursor would change under
    // the user's hands.
    if (!m_opacityField->hasFocus())
        m_opacityField->setText(numberText(opacity));
    m_opacityStepper->setValue(opacity);
    m_updating = false;
}

// Enables the controls that fit the object and loads its present values into them. The line end
// popups must have been filled before, or selecting an entry by index would have no effect.
void VRL_AnnotationInspector::updateValuesFromAnnotation()
{
    m_updating = true;
    m_display->setEnabled(m_annotation != nullptr);
    m_print->setEnabled(m_annotation != nullptr);
    // Drawn shapes have no print and display flags, so both boxes appear ticked and disabled.
    if (!m_annotation) {
        m_display->setChecked(true);
        m_print->setChecked(true);
    }

    m_sidesField->setEnabled(m_polygon != nullptr);
    m_sidesStepper->setEnabled(m_polygon != nullptr);
    if (m_polygon) {
        m_sidesField->setText(QString::number(m_polygon->numberOfSides()));
        m_sidesStepper->setValue(double(m_polygon->numberOfSides()));
    } else {
        m_sidesField->setText(QStringLiteral("--"));
    }

    m_opacitySlider->setEnabled(m_hasOpacity);
    m_opacityField->setEnabled(m_hasOpacity);
    m_opacityStepper->setEnabled(m_hasOpacity);
    showOpacity(opacityNow());

    const bool isLine = m_lineAnnotation || m_lineShape;
    m_startArrow->setEnabled(isLine);
    m_endArrow->setEnabled(isLine);
    m_startColor->setEnabled(isLine);
    // Only drawn lines have a separate end colour and sizes for their ends; an annotation line
    // keeps just the two popups and the start well.
    m_endColor->setEnabled(m_lineShape != nullptr);
    m_startSizeField->setEnabled(m_lineShape != nullptr);
    m_startSizeStepper->setEnabled(m_lineShape != nullptr);
    m_endSizeField->setEnabled(m_lineShape != nullptr);
    m_endSizeStepper->setEnabled(m_lineShape != nullptr);
    // Transparent stands for "no fill" and remains in a well when the object's colour is invalid
    // or absent.
    m_startColor->setColor(Qt::transparent);
    m_endColor->setColor(Qt::transparent);
    if (plat::PDFAnnotationLine* l = m_lineAnnotation) {
        // Works because a popup index equals the line style, with "None" at 0.
        m_startArrow->setCurrentIndex(l->startLineStyle());
        m_endArrow->setCurrentIndex(l->endLineStyle());
        if (l->interiorColor().isValid())
            m_startColor->setColor(l->interiorColor());
    } else if (VRL_Line* l = m_lineShape) {
        m_startArrow->setCurrentIndex(int(l->startShapeType()));
        m_endArrow->setCurrentIndex(int(l->endShapeType()));
        if (l->startShapeFillColor().isValid())
            m_startColor->setColor(l->startShapeFillColor());
        if (l->endShapeFillColor().isValid())
            m_endColor->setColor(l->endShapeFillColor());
        // A scale factor is shown as percent: 1.5 becomes "150".
        m_startSizeField->setText(numberText(l->startShapeScale() * 100));
        m_endSizeField->setText(numberText(l->endShapeScale() * 100));
        m_startSizeStepper->setValue(l->startShapeScale() * 100);
        m_endSizeStepper->setValue(l->endShapeScale() * 100);
    }

    m_lock->setEnabled(m_hasLock);
    m_constrain->setEnabled(m_hasConstrain);
    if (m_family) {
        m_lock->setChecked(m_family->isLocked());
        // The first condition keeps the box clear for annotations that do not support constrained
        // proportions, whatever their flag says.
        m_constrain->setChecked(m_hasConstrain && m_family->constrainsProportions());
    } else if (m_shape) {
        m_lock->setChecked(m_shape->isLocked());
        m_constrain->setChecked(m_hasConstrain && m_shape->constrainsProportions());
    }
    m_updating = false;
}

// Puts "None" at index 0 and picture i at index i, so the index can be stored directly as the line
// style or shape type. The entries carry no text, only an icon.
void VRL_AnnotationInspector::fillLineEndPopup(QComboBox* popup, bool lineShape, bool end)
{
    popup->clear();
    popup->addItem(text("None"));
    // Must equal the number of entries in lineShapeEndPictures and annotationEndPictures. A larger
    // count would add blank entries, a smaller one would hide styles.
    const int count = lineShape ? 11 : 5;
    for (int i = 1; i <= count; ++i)
        popup->addItem(QIcon(lineEndPicture(lineShape, i, end)), QString());
}

namespace {

// The pieces a line end's picture is drawn from, in a 32 by 10 picture with
// the origin at the lower left and the line's end at the left.
enum class EndPart {
    Triangle,
    SecondTriangle,
    Bar,
    OpenHead,
    SecondOpenHead,
    CurvedHead,
    Circle,
    Square,
    Diamond
};

// Describes one popup picture as data, which lineEndPicture turns into a single path made of the
// shaft and the parts.
struct EndPicture
{
    double shaftFrom; // where the line starts, left of it the end's shape
    // True also fills the path in black; false leaves outlines only, as open heads and bars need.
    bool filled;
    std::vector<EndPart> parts;
};

// Appends one part as new subpaths, so parts can be combined in any order. Coordinates run from 0
// to 10 upwards with the centre line at y 5, and the shapes point to the left.
void addEndPart(QPainterPath& path, EndPart part)
{
    // The tip is at x and the base 8 further right, so a second triangle at x 8 begins where the
    // first one ends.
    const auto triangle = [&](double x) {
        path.moveTo(x, 5);
        path.lineTo(x + 8, 1);
        path.lineTo(x + 8, 9);
        path.closeSubpath();
    };
    // Two separate strokes from the tip, with no closing edge at the back.
    const auto openHead = [&](double x) {
        path.moveTo(x, 5);
        path.lineTo(x + 8, 1);
        path.moveTo(x, 5);
        path.lineTo(x + 8, 9);
    };
    switch (part) {
    case EndPart::Triangle:
        triangle(0);
        break;
    case EndPart::SecondTriangle:
        triangle(8);
        break;
    case EndPart::Bar:
        path.moveTo(0, 0);
        path.lineTo(0, 10);
        break;
    case EndPart::OpenHead:
        openHead(0);
        break;
    case EndPart::SecondOpenHead:
        openHead(8);
        break;
    case EndPart::CurvedHead:
        path.moveTo(0, 5);
        path.lineTo(8, 1);
        // The back edge bends towards the tip: halfway along, the curve is at x 6.5 and y 5, while
        // its ends are at x 8.
        path.cubicTo(6, 3, 6, 7, 8, 9);
        path.closeSubpath();
        break;
    case EndPart::Circle:
        path.addEllipse(1, 1, 8, 8);
        break;
    case EndPart::Square:
        path.addRect(1, 1, 8, 8);
        break;
    case EndPart::Diamond:
        path.moveTo(0, 5);
        path.lineTo(4, 1);
        path.lineTo(8, 5);
        path.lineTo(4, 9);
        path.closeSubpath();
        break;
    }
}

// The ends of an annotation's line, by its line style (Square .. ClosedArrow).
const std::vector<EndPicture>& annotationEndPictures()
{
    // Style 0, "None", has no entry, so style n is found at position n - 1. Style 4, for instance,
    // is the open head at position 3. The order must not change, as the popup index is stored as
    // the style.
    static const std::vector<EndPicture> pictures = {
        { 8, false, { EndPart::Square } },
        { 8, false, { EndPart::Circle } },
        { 8, false, { EndPart::Diamond } },
        { 0, false, { EndPart::OpenHead } },
        { 8, true, { EndPart::Triangle } },
    };
    return pictures;
}

// The ends of a drawn line, by its arrow style (1 .. 11).
const std::vector<EndPicture>& lineShapeEndPictures()
{
    // The order follows the arrow style in the same way: style 5 is the curved head with a bar, at
    // position 4. A new style needs an entry here and a higher count in fillLineEndPopup.
    static const std::vector<EndPicture> pictures = {
        { 8, true, { EndPart::Triangle } },
        { 8, true, { EndPart::Triangle, EndPart::SecondTriangle } },
        { 0, true, { EndPart::Bar, EndPart::Triangle } },
        { 0, true, { EndPart::CurvedHead } },
        { 0, true, { EndPart::CurvedHead, EndPart::Bar } },
        { 0, false, { EndPart::Bar } },
        { 0, false, { EndPart::OpenHead } },
        { 0, false, { EndPart::OpenHead, EndPart::SecondOpenHead } },
        { 0, false, { EndPart::OpenHead, EndPart::Bar } },
        { 8, true, { EndPart::Circle } },
        { 8, true, { EndPart::Square } },
    };
    return pictures;
}

} // namespace

// Draws the picture for one popup entry, with the index counted from 1. The tables describe the
// start of a line only; the end is the same drawing turned around.
QPixmap VRL_AnnotationInspector::lineEndPicture(bool lineShape, int index, bool end)
{
    QPixmap pixmap(32, 10);
    pixmap.fill(Qt::transparent);
    const std::vector<EndPicture>& pictures = lineShape ? lineShapeEndPictures() : annotationEndPictures();
    // Index 0 and anything past the table give an empty transparent picture instead of reading
    // outside the vector.
    if (index < 1 || index > int(pictures.size()))
        return pixmap;
    const EndPicture& picture = pictures[size_t(index - 1)];
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // Image coordinates with the origin at the lower left.
    painter.translate(0, 10);
    // Together with the shift above this turns the y axis: y 0 falls on the lower edge and y 10 on
    // the upper one.
    painter.scale(1, -1);
    // Half a turn around the centre of the picture: a tip at (0, 5) moves to (32, 5), so the shape
    // sits at the right.
    if (end) {
        painter.translate(16, 5);
        painter.rotate(180);
        painter.translate(-16, -5);
    }
    painter.setPen(QPen(Qt::black, 1));
    QPainterPath path;
    // The shaft runs to the right edge. It starts at 8 where it should stay out of an outlined
    // square, circle or diamond, and at 0 where it reaches the tip.
    path.moveTo(picture.shaftFrom, 5);
    path.lineTo(32, 5);
    for (EndPart part : picture.parts)
        addEndPart(path, part);
    // The shaft is an open line without area, so filling affects only the shapes; drawPath then
    // strokes everything.
    if (picture.filled)
        painter.fillPath(path, Qt::black);
    painter.drawPath(path);
    return pixmap;
}

// ---- live edits ------------------------------------------------------------------------------

void VRL_AnnotationInspector::redisplay()
{
    // Exactly one route is taken. A family annotation goes first, then an annotation without a
    // family through the free function, and last a drawn shape.
    if (m_family)
        m_family->propagateChangesWithRect(QRectF());
    else if (m_annotation)
        propagateChangesWithRect(*m_annotation);
    else if (m_shape)
        m_shape->propagateChangesWithRect(QRectF());
}

// The common end of slider, field and stepper. It limits the value to 0 to 1, changes the object
// and brings the other two controls into line.
void VRL_AnnotationInspector::applyOpacity(double opacity)
{
    if (!m_hasOpacity)
        return;
    opacity = std::clamp(opacity, 0.0, 1.0);
    // qFuzzyCompare is unreliable near zero, so both sides are shifted by 1. An unchanged value
    // returns here before the appearance is touched, so a stepper held at its limit does not cost
    // the annotation its stream.
    if (qFuzzyCompare(1 + opacity, 1 + opacityNow())) {
        showOpacity(opacity);
        return;
    }
    // The stored appearance goes before the new value is set, so the snapshot is of the annotation
    // as it was before the edit.
    removeAppearanceStreamIfNeeded();
    // One of the two pointers is set, since m_hasOpacity is true only for a family or a shape.
    if (m_family)
        m_family->setOpacity(opacity);
    else
        m_shape->setOpacity(opacity);
    showOpacity(opacity);
    redisplay();
}

// Runs at every keystroke. Text that is no whole number, an empty field included, or a count that
// the polygon refuses gives a beep and leaves the polygon unchanged.
void VRL_AnnotationInspector::sidesTyped(const QString& typed)
{
    if (!m_polygon)
        return;
    bool ok = false;
    const quint64 sides = typed.trimmed().toULongLong(&ok);
    if (!ok || !VRL_Polygon::numberOfSidesProblem(sides).isEmpty()) {
        plat::Beep::play();
        return;
    }
    applySides(sides);
}

// Used by both the field and the stepper, and limits the count to the range that can be set.
void VRL_AnnotationInspector::applySides(quint64 sides)
{
    if (!m_polygon)
        return;
    sides = std::clamp<quint64>(
        sides, VRL_Polygon::kMinimumSettableNumberOfSides, VRL_Polygon::kMaximumNumberOfSides);
    m_updating = true;
    m_sidesStepper->setValue(double(sides));
    if (!m_sidesField->hasFocus())
        m_sidesField->setText(QString::number(sides));
    m_updating = false;
    // Checked after the controls were updated, so they agree with the polygon's count even when
    // nothing changes. An equal count causes no redraw.
    if (sides == m_polygon->numberOfSides())
        return;
    m_polygon->setNumberOfSides(sides);
    m_polygon->propagateChangesWithRect(QRectF());
}

// The popup index is the new style. Picking the entry already in use returns early, so it neither
// drops the appearance nor redraws.
void VRL_AnnotationInspector::startArrowChanged(int index)
{
    if (plat::PDFAnnotationLine* l = m_lineAnnotation) {
        if (index == l->startLineStyle())
            return;
        // Only annotations have a stored appearance, which is why the branch for drawn lines has
        // no such call.
        removeAppearanceStreamIfNeeded();
        if (const auto page = l->page())
            removeLineEndTypesForAnnotation(*page, *l);
        l->setStartLineStyle(index);
    } else if (VRL_Line* l = m_lineShape) {
        if (quint64(index) == l->startShapeType())
            return;
        l->setStartShapeType(quint64(index));
    } else {
        return;
    }
    redisplay();
}

// The counterpart of startArrowChanged for the other end, with the same early returns and the same
// order of steps.
void VRL_AnnotationInspector::endArrowChanged(int index)
{
    if (plat::PDFAnnotationLine* l = m_lineAnnotation) {
        if (index == l->endLineStyle())
            return;
        removeAppearanceStreamIfNeeded();
        if (const auto page = l->page())
            removeLineEndTypesForAnnotation(*page, *l);
        l->setEndLineStyle(index);
    } else if (VRL_Line* l = m_lineShape) {
        if (quint64(index) == l->endShapeType())
            return;
        l->setEndShapeType(quint64(index));
    } else {
        return;
    }
    redisplay();
}

// Takes a factor, not a percentage, and applies to drawn lines only. Zero and negative factors are
// refused.
void VRL_AnnotationInspector::applyScale(bool start, double scale)
{
    VRL_Line* l = m_lineShape;
    if (!l || scale <= 0)
        return;
    if (start)
        l->setStartShapeScale(scale);
    else
        l->setEndShapeScale(scale);
    m_updating = true;
    QLineEdit* field = start ? m_startSizeField : m_endSizeField;
    // While the user types in the size field only the stepper follows; after a step the field
    // shows the new percentage.
    if (!field->hasFocus())
        field->setText(numberText(scale * 100));
    (start ? m_startSizeStepper : m_endSizeStepper)->setValue(scale * 100);
    m_updating = false;
    redisplay();
}

// For an annotation line this sets its one interior colour, for a drawn line the fill of the start
// shape.
void VRL_AnnotationInspector::startColorChanged(const QColor& color)
{
    if (plat::PDFAnnotationLine* l = m_lineAnnotation) {
        // Returning on an equal colour keeps the stored appearance from being removed for an edit
        // that changes nothing.
        if (sameColor(color, l->interiorColor()))
            return;
        removeAppearanceStreamIfNeeded();
        l->setInteriorColor(color);
    } else if (VRL_Line* l = m_lineShape) {
        l->setStartShapeFillColor(color);
    } else {
        return;
    }
    redisplay();
}

void VRL_AnnotationInspector::endColorChanged(const QColor& color)
{
    if (VRL_Line* l = m_lineShape) {
        l->setEndShapeFillColor(color);
        redisplay();
    }
}

// Sets only the flag, so there is no redraw and the stored appearance is kept.
void VRL_AnnotationInspector::constrainChanged(bool on)
{
    if (!m_hasConstrain)
        return;
    if (m_family)
        m_family->setConstrainsProportions(on);
    else if (m_shape)
        m_shape->setConstrainsProportions(on);
}

// Takes effect on the object at once; the undo step comes from the "lock" entry when the popover
// closes.
void VRL_AnnotationInspector::lockChanged(bool on)
{
    if (m_family)
        m_family->setLocked(on);
    else if (m_shape)
        m_shape->setLocked(on);
}

// ---- the stored appearance ------------------------------------------------------------------

void VRL_AnnotationInspector::removeAppearanceStreamIfNeeded()
{
    // Acts once per inspector: while m_removal is set, later edits keep the first record, which
    // holds the annotation's state before any edit.
    if (m_removal || !m_annotation || !m_annotation->hasAppearanceStream())
        return;
    auto removal = std::make_shared<AppearanceRemoval>();
    // The snapshot must come before takeAppearanceAway, which removes the streams and may change
    // colours.
    removal->state = plat::PDFAppearanceSnapshot::take(*m_annotation);
    takeAppearanceAway(*m_annotation, true, &removal->color, &removal->fontColor, &removal->background);
    m_removal = removal;
}

namespace {

// Declared ahead because undo and redo refer to each other: each of the two functions registers
// the other as its reverse.
void putAppearanceBack(plat::PDFAnnotation& a, const std::shared_ptr<const void>& opaque);

// The redo of the removal. It registers putAppearanceBack again, so undo and redo can alternate
// any number of times.
void takeAppearanceAgain(plat::PDFAnnotation& a, const std::shared_ptr<const void>& opaque)
{
    // Nothing is recorded this time, since the shared record already holds the colours from before
    // the first removal.
    takeAppearanceAway(a, false);
    propagateChangesWithRect(a);
    VRL_registerAnnotationUndo(a, [opaque](plat::PDFAnnotation& x) { putAppearanceBack(x, opaque); });
}

} // namespace

// The removal's undo and redo, registered on the annotation's undo manager.
struct VRL_AppearanceRemovalUndo
{
    // Restores only what was recorded and then the snapshot. It neither redraws nor registers
    // anything, so both the undo path and popoverWillClose can use it.
    static void putBack(plat::PDFAnnotation& a, const VRL_AnnotationInspector::AppearanceRemoval& r)
    {
        if (r.color)
            a.setColor(*r.color);
        // The font colour is shared by free text and widgets in the record, and only the
        // annotation's own type decides which setter receives it.
        if (auto* freeText = dynamic_cast<plat::PDFAnnotationFreeText*>(&a); freeText && r.fontColor)
            freeText->setFontColor(*r.fontColor);
        if (auto* widget = dynamic_cast<plat::PDFAnnotationWidget*>(&a)) {
            if (r.background)
                widget->setBackgroundColor(*r.background);
            if (r.fontColor)
                widget->setFontColor(*r.fontColor);
        }
        // Comes last, after the colours have been set back.
        if (r.state)
            r.state->restore(a);
    }
};

namespace {

void putAppearanceBack(plat::PDFAnnotation& a, const std::shared_ptr<const void>& opaque)
{
    // The pointer was stored without its type, so this cast is valid only because
    // registerAppearanceRemoval always passes an AppearanceRemoval.
    const auto* r = static_cast<const VRL_AnnotationInspector::AppearanceRemoval*>(opaque.get());
    VRL_AppearanceRemovalUndo::putBack(a, *r);
    propagateChangesWithRect(a);
    // The lambda holds a share of the record, which therefore lives on in the undo history after
    // the inspector is gone.
    VRL_registerAnnotationUndo(a, [opaque](plat::PDFAnnotation& x) { takeAppearanceAgain(x, opaque); });
}

} // namespace

// Registers the undo of a removal that has already happened. Without a removal it does nothing.
void VRL_AnnotationInspector::registerAppearanceRemoval()
{
    if (!m_removal || !m_annotation)
        return;
    std::shared_ptr<const void> opaque = m_removal;
    VRL_registerAnnotationUndo(
        *m_annotation, [opaque](plat::PDFAnnotation& x) { putAppearanceBack(x, opaque); });
}

// ---- close ---------------------------------------------------------------------------------------

void VRL_AnnotationInspector::popoverWillClose()
{
    // A second call after a commit must not register the same edits again.
    if (m_commit.hasCommitted())
        return;
    // Has to be set before commit is called, and runs registerAppearanceRemoval only as part of
    // that commit.
    m_commit.setPrelude([this] { registerAppearanceRemoval(); });
    const QStringList committed = m_commit.commit(undoManager());
    // An opacity moved from 1 to 0.5 and back to 1 is such a case: no entry differs, yet the first
    // move already took the appearance away. It is put back directly, with no undo step.
    if (committed.isEmpty() && m_removal && m_annotation) {
        // Nothing changed in the end: the annotation keeps its appearance.
        VRL_AppearanceRemovalUndo::putBack(*m_annotation, *m_removal);
        redisplay();
    }
    // Drops only the inspector's share; an undo step that was registered keeps the record alive.
    m_removal.reset();
}
