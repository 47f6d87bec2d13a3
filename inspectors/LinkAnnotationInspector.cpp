/*
 * Edits the target of a link annotation through a form whose active fields depend on the chosen
 * type. The constructor fills the widgets from the link and keeps the resulting field values as
 * originals; after that the widgets hold the state, and both testDestination and writeLink read
 * them. Typed edits reach the link only in popoverWillClose, where the commit calls writeLink. A
 * page picked on the canvas is the exception: it is set on the link at once and outside undo, so
 * the close puts the old destination back before it writes, or when it writes nothing.
 */
#include "inspectors/LinkAnnotationInspector.h"

#include "canvas/CanvasTypes.h"
#include "canvas/VRL_PDFView.h"
#include "foundation/MetricsFormatter.h"
#include "foundation/RegularExpressions.h"
#include "model/AnnotationExtensions.h"
#include "model/AnnotationKinds.h"
#include "model/VRL_PDFDocument.h"
#include "platform/base/Beep.h"
#include "platform/base/SystemSound.h"
#include "platform/notify/NotificationCenter.h"
#include "platform/pdf/PDFAction.h"
#include "platform/pdf/PDFAnnotationLink.h"
#include "platform/pdf/PDFDocument.h"
#include "platform/pdf/PDFPage.h"
#include "platform/ui/Alert.h"
#include "platform/ui/OpenPanel.h"
#include "platform/ui/Popover.h"
#include "platform/ui/Sheet.h"
#include "platform/ui/Stepper.h"
#include "platform/ui/Workspace.h"
#include "services/AppServices.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {

const QString kPlaceholderWebAddress = QStringLiteral("https://www.example.com");
const QString kPlaceholderMailAddress = QStringLiteral("mailto:someone@example.com");

QString coordinateText(double value)
{
    // An unspecified coordinate shows as 0. Six significant digits are kept, so 1234.567 becomes
    // 1234.57.
    if (plat::PDFDestination::isUnspecified(value))
        value = 0;
    return QString::number(value, 'g', 6);
}

// The application's length formatter (none without the application services).
const TQMetricsFormatter* lengthFormatter()
{
    VRL_AppServices* services = VRL_AppServices::shared();
    return services ? services->metricsFormatter() : nullptr;
}

// The number at the start of a text ("12.5pt" reads 12.5); 0 when none.
double leadingNumber(const QString& text)
{
    // The digits before the point may be missing and a trailing point is left out: ".5" reads 0.5,
    // "12." reads 12, and "1,5" reads 1 because the comma ends the number.
    static const QRegularExpression number(QStringLiteral("^\\s*([-+]?[0-9]*\\.?[0-9]+)"));
    const QRegularExpressionMatch m = number.match(text);
    return m.hasMatch() ? m.captured(1).toDouble() : 0;
}

} // namespace

VRL_LinkAnnotationInspector::VRL_LinkAnnotationInspector(PDFVarnelDocument* document, VRL_PDFView* canvas,
    std::shared_ptr<plat::PDFAnnotationLink> link, QWidget* parent)
    : VRL_InspectorPopover(document, canvas, parent)
    , m_link(std::move(link))
    , m_commit(text("Change link"))
{
    setObjectName(QStringLiteral("VRL_LinkAnnotationInspector"));
    m_commit.keepAppearanceOf(m_link);
    // Its edits are not signed with the user's name.
    m_commit.setSettingsStamps(false);
    buildInterface();
    // Puts the form into a known state first. updateValuesFromAnnotation does not enable the page
    // and coordinate fields itself; it relies on this call for that, so the order matters.
    chooseLinkType(LocalPDFPage);
    updateValuesFromAnnotation();
    // The originals are read back from the widgets, not from the link. Showing a coordinate as
    // text can round it, and since both sides of the later comparison went through the same text,
    // an untouched field compares equal.
    m_originals = fields();
    m_originalDestination = m_link->destination();
    // The writer ignores the value it is given, because writeLink reads the widgets itself and
    // needs m_originals to tell which parts were edited.
    m_commit.addChoice<Fields>(
        QStringLiteral("link"), [this] { return m_originals; }, [this] { return fields(); },
        [this](const Fields&) { writeLink(); });
    // The coordinates follow the preferred unit.
    plat::NotificationCenter::defaultCenter().addObserver(
        this, TQDefaultUnitsChanged, nullptr, [this](const plat::Notification&) { defaultUnitsChanged(); });
    // The canvas reports each capture with its purpose. Only one meant for an inspector, and only
    // while this inspector waits, is taken as the pick.
    if (canvas)
        connect(canvas, &VRL_PDFView::linkDestinationCaptured, this,
            [this](int capture, QPointF pagePoint, std::shared_ptr<plat::PDFPage> page) {
                if (capture == VRLLinkDestinationCaptureInspector && m_waiting)
                    endGettingLinkDestination(pagePoint, page);
            });
}

VRL_LinkAnnotationInspector::~VRL_LinkAnnotationInspector()
{
    // The observer's callback holds a plain this pointer, so it must be gone before the object is.
    plat::NotificationCenter::defaultCenter().removeObserver(static_cast<const void*>(this));
    disarm();
}

QString VRL_LinkAnnotationInspector::coordinateString(double points) const
{
    if (plat::PDFDestination::isUnspecified(points))
        points = 0;
    if (const TQMetricsFormatter* formatter = lengthFormatter())
        return formatter->stringForObjectValue(QVariant(points));
    return coordinateText(points);
}

void VRL_LinkAnnotationInspector::defaultUnitsChanged()
{
    // Ends any typing before the two texts are replaced. fieldValue turns the shown text back into
    // points and coordinateString writes those points in the new unit.
    if (QWidget* focused = focusWidget())
        focused->clearFocus();
    m_x->setText(coordinateString(fieldValue(m_x)));
    m_y->setText(coordinateString(fieldValue(m_y)));
}

VRL_InspectorPopover::Selectable VRL_LinkAnnotationInspector::inspectedObject() const
{
    Selectable s;
    s.annotation = m_link;
    return s;
}

void VRL_LinkAnnotationInspector::buildInterface()
{
    auto* grid = new QGridLayout(this);
    int row = 0;
    m_type = new QComboBox;
    // The order must match LinkType, since the item's index is used directly as the type.
    for (const char* title : { "Local PDF Page", "Remote PDF Page", "Web Address", "File", "Email Address" })
        m_type->addItem(text(title));
    grid->addWidget(new QLabel(text("Type:")), row, 0);
    grid->addWidget(m_type, row++, 1, 1, 3);

    m_page = new QLineEdit;
    m_page->setMaximumWidth(70);
    grid->addWidget(new QLabel(text("Page:")), row, 0);
    grid->addWidget(m_page, row++, 1);

    grid->addWidget(new QLabel(text("Target Coordinates on Page")), row++, 0, 1, 4);
    // Takes the members by reference to pointer, so one call creates a field with its stepper and
    // stores both, for X and for Y alike.
    const auto coordinate = [&](const char* label, QLineEdit*& field, plat::Stepper*& stepper) {
        auto* layout = new QHBoxLayout;
        layout->addWidget(new QLabel(QString::fromLatin1(label)));
        field = new QLineEdit;
        field->setMaximumWidth(80);
        layout->addWidget(field);
        stepper = new plat::Stepper;
        // The ends of the range are markers, not coordinates: stepping below 0 reaches -1, which
        // coordinateForStepperValue turns into unspecified, and 99999 becomes 0. Wrapping in the
        // stepper itself is off so that these values are reported.
        stepper->setRange(-1, 99999);
        stepper->setValueWraps(false);
        layout->addWidget(stepper);
        return layout;
    };
    auto* xy = new QHBoxLayout;
    xy->addLayout(coordinate("X:", m_x, m_xStepper));
    xy->addLayout(coordinate("Y:", m_y, m_yStepper));
    grid->addLayout(xy, row++, 0, 1, 4);

    m_zoom = new QLineEdit;
    m_zoom->setMaximumWidth(70);
    grid->addWidget(new QLabel(text("Destination Zoom:")), row, 0);
    grid->addWidget(m_zoom, row++, 1);

    m_url = new QLineEdit;
    m_url->setMinimumWidth(240);
    grid->addWidget(new QLabel(text("URL")), row, 0);
    grid->addWidget(m_url, row++, 1, 1, 3);

    m_getDestination = new QPushButton(text("Get Destination"));
    m_test = new QPushButton(text("Test"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_getDestination);
    buttons->addWidget(m_test);
    grid->addLayout(buttons, row++, 0, 1, 4);

    // activated and textEdited are sent for user actions only. The setCurrentIndex and setText
    // calls in this class therefore do not come back into chooseLinkType or coordinateTyped.
    connect(m_type, &QComboBox::activated, this, [this](int index) { chooseLinkType(index); });
    connect(m_x, &QLineEdit::textEdited, this, [this] { coordinateTyped(m_x, m_xStepper); });
    connect(m_y, &QLineEdit::textEdited, this, [this] { coordinateTyped(m_y, m_yStepper); });
    connect(m_xStepper, &plat::Stepper::stepped, this, [this](double v) { coordinateStepped(m_x, v); });
    connect(m_yStepper, &plat::Stepper::stepped, this, [this](double v) { coordinateStepped(m_y, v); });
    connect(m_getDestination, &QPushButton::clicked, this, [this] { startGettingLinkDestination(); });
    connect(m_test, &QPushButton::clicked, this, [this] { testDestination(); });
}

// ---- the tables ---------------------------------------------------------------------------------

int VRL_LinkAnnotationInspector::linkTypeFor(const plat::PDFAnnotationLink& link)
{
    // The action decides before the URL: a GoTo or GoToR action settles the type whatever url()
    // returns.
    const auto action = link.mouseUpAction();
    if (action && action->type() == QLatin1String("GoTo"))
        return LocalPDFPage;
    if (action && action->type() == QLatin1String("GoToR"))
        return RemotePDFPage;
    const QUrl url = link.url();
    // Neither URL nor action: a destination stored in the link, or none yet.
    if (url.isEmpty())
        return action ? NoLinkType : LocalPDFPage;
    const QString scheme = url.scheme().toLower();
    // A URL without a scheme, such as "docs/a.txt", counts as a file too.
    if (url.isLocalFile() || scheme.isEmpty())
        return File;
    if (scheme == QLatin1String("http") || scheme == QLatin1String("ftp"))
        return WebAddress;
    if (scheme == QLatin1String("mailto") || isEmailURL(url.path()))
        return EmailAddress;
    // With no type shown, writeLink has no case to run, so such a link keeps its target unless the
    // user chooses a type.
    return NoLinkType;
}

double VRL_LinkAnnotationInspector::coordinateForStepperValue(double value)
{
    return plat::Stepper::coordinateForValue(value);
}

double VRL_LinkAnnotationInspector::specifiedOrUnspecified(double value)
{
    // An unspecified coordinate is shown as 0, so 0 has to go back as unspecified; otherwise
    // rewriting a link would pin it to the page's origin.
    return value > 0 ? value : plat::PDFUnspecified;
}

QString VRL_LinkAnnotationInspector::expandedFilePath(const QString& text)
{
    QString path = text;
    path.remove(QStringLiteral("file://"));
    if (path.startsWith(QLatin1Char('~')))
        path = QDir::homePath() + path.mid(1);
    return path;
}

// ---- showing -------------------------------------------------------------------------------------

int VRL_LinkAnnotationInspector::linkType() const
{
    return m_type->currentIndex();
}

void VRL_LinkAnnotationInspector::setCoordinate(QLineEdit* field, plat::Stepper* stepper, double value)
{
    field->setText(coordinateString(value));
    stepper->setValue(plat::PDFDestination::isUnspecified(value) ? 0 : value);
}

// Fills the common fields from the link's own destination first, then lets the type overwrite what
// it stores elsewhere. It runs at opening and again after a pick, and changes only the widgets.
void VRL_LinkAnnotationInspector::updateValuesFromAnnotation()
{
    const plat::PDFDestination destination = m_link->destination();
    const auto page = destination.page();
    // Pages are numbered from 1 in the field, so index 4 shows as 5. A link without a page shows
    // 0, which pageForNumber refuses.
    m_page->setText(QString::number(page ? page->index() + 1 : 0));
    setCoordinate(m_x, m_xStepper, page ? destination.point().x() : 0);
    setCoordinate(m_y, m_yStepper, page ? destination.point().y() : 0);
    m_url->setText(m_link->url().isEmpty() ? QString() : m_link->url().toString());
    m_zoom->setText(coordinateText(page ? destination.zoom() : 0));
    // These are the defaults for a type that needs neither zoom nor a pick; the branches below
    // switch on what their type uses.
    m_zoom->setEnabled(false);
    m_getDestination->setEnabled(false);
    m_url->setEnabled(true);

    const int type = linkTypeFor(*m_link);
    const auto action = m_link->mouseUpAction();
    if (type == LocalPDFPage) {
        m_type->setCurrentIndex(LocalPDFPage);
        m_getDestination->setEnabled(true);
        m_zoom->setEnabled(true);
        m_url->setEnabled(false);
    } else if (type == RemotePDFPage) {
        // The cast relies on linkTypeFor, which answers RemotePDFPage only when the action exists
        // and is of type GoToR. The shared pointer above keeps the action alive while it is read.
        const auto* remote = static_cast<const plat::PDFActionRemoteGoTo*>(action.get());
        m_type->setCurrentIndex(RemotePDFPage);
        m_getDestination->setEnabled(true);
        m_page->setText(QString::number(remote->pageIndex() + 1));
        setCoordinate(m_x, m_xStepper, remote->point().x());
        setCoordinate(m_y, m_yStepper, remote->point().y());
        // The field shows a plain path rather than a URL, because writeLink passes it through
        // expandedFilePath and QUrl::fromLocalFile.
        m_url->setText(remote->url().isLocalFile() ? remote->url().toLocalFile() : remote->url().path());
    } else if (type == NoLinkType) {
        // Another scheme (https included) or nothing to show: no type.
        if (!m_link->url().isEmpty() || action)
            m_type->setCurrentIndex(-1);
    } else {
        m_type->setCurrentIndex(type);
        m_getDestination->setEnabled(type == File);
    }
}

// Resets the form for a type, without touching the link. Everything is disabled and the
// coordinates go to 0, then each case enables its own fields and fills in sample text. The combo
// box reports a choice of the current item too, so that also resets the form. For NoLinkType all
// these fields stay disabled.
void VRL_LinkAnnotationInspector::chooseLinkType(int type)
{
    for (QWidget* w : std::initializer_list<QWidget*> {
             m_page, m_x, m_y, m_url, m_xStepper, m_yStepper, m_getDestination, m_zoom })
        w->setEnabled(false);
    setCoordinate(m_x, m_xStepper, 0);
    setCoordinate(m_y, m_yStepper, 0);
    m_type->setCurrentIndex(type);
    switch (type) {
    case LocalPDFPage:
        m_url->clear();
        for (QWidget* w : std::initializer_list<QWidget*> {
                 m_getDestination, m_page, m_x, m_y, m_xStepper, m_yStepper, m_zoom })
            w->setEnabled(true);
        break;
    case RemotePDFPage:
        for (QWidget* w : std::initializer_list<QWidget*> {
                 m_page, m_getDestination, m_x, m_y, m_xStepper, m_yStepper, m_url })
            w->setEnabled(true);
        m_page->setText(QStringLiteral("1"));
        m_url->setText(text("~/some.pdf"));
        break;
    case WebAddress:
        m_url->setEnabled(true);
        m_url->setText(kPlaceholderWebAddress);
        break;
    case File:
        m_url->setEnabled(true);
        m_getDestination->setEnabled(true);
        m_url->setText(text("~/some.file"));
        break;
    case EmailAddress:
        m_url->setEnabled(true);
        m_url->setText(kPlaceholderMailAddress);
        break;
    default:
        break;
    }
}

// ---- coordinates ---------------------------------------------------------------------------------

void VRL_LinkAnnotationInspector::coordinateTyped(QLineEdit* field, plat::Stepper* stepper)
{
    stepper->setValue(leadingNumber(field->text()));
}

void VRL_LinkAnnotationInspector::coordinateStepped(QLineEdit* field, double value)
{
    // A step to 250 shows 250 points in the preferred unit; a step to -1 becomes unspecified,
    // which coordinateString shows as 0.
    field->setText(coordinateString(coordinateForStepperValue(value)));
}

double VRL_LinkAnnotationInspector::fieldValue(const QLineEdit* field) const
{
    // Points read through the length formatter (a number with a unit word);
    // a text it cannot read counts by its leading number.
    if (const TQMetricsFormatter* formatter = lengthFormatter()) {
        QVariant value;
        QString error;
        // A success with a value that is not a double is not used; the leading number is read
        // instead. The detour through float keeps about seven digits, so smaller differences do
        // not count as an edit.
        if (formatter->getObjectValue(&value, field->text(), &error) && value.typeId() == QMetaType::Double)
            return double(float(value.toDouble()));
    }
    return double(float(leadingNumber(field->text())));
}

VRL_LinkAnnotationInspector::Fields VRL_LinkAnnotationInspector::fields() const
{
    // Page, URL and zoom are compared as text, so "1" and "01" differ. The coordinates are
    // compared as numbers, so a change of notation alone, such as 12 and 12.0, is no edit.
    return { m_type->currentIndex(), m_page->text(), fieldValue(m_x), fieldValue(m_y), m_url->text(),
        m_zoom->text() };
}

std::shared_ptr<plat::PDFPage> VRL_LinkAnnotationInspector::pageForNumber(qint64 number) const
{
    // Takes the number as the user sees it, from 1 to the page count. Text that is no number
    // arrives as 0 from toLongLong and so gives no page, as does a document that has gone.
    const auto pdf = document() ? document()->sourcePDFDocument() : nullptr;
    if (!pdf || number < 1 || number > pdf->pageCount())
        return nullptr;
    return pdf->pageAtIndex(number - 1);
}

// ---- Get Destination -----------------------------------------------------------------------------

void VRL_LinkAnnotationInspector::startGettingLinkDestination()
{
    switch (linkType()) {
    case File:
    case RemotePDFPage: {
        // The panel is a child of the inspector, so it goes with it if the inspector is destroyed
        // before the user answers.
        auto* panel = new plat::OpenPanel(this);
        // Noted when the panel opens, so the answer is handled for the type it was asked for.
        const bool remote = linkType() == RemotePDFPage;
        if (remote)
            panel->setAllowedFileTypes({ QStringLiteral("pdf") });
        panel->beginSheet(window(), [this, panel, remote](int result) {
            if (result == plat::Sheet::OK && !panel->urls().isEmpty()) {
                const QUrl chosen = panel->urls().constFirst();
                m_url->setText(remote ? chosen.toLocalFile() : chosen.toString());
            }
            // Deletion is put off to the event loop because this code runs inside the panel's own
            // callback.
            panel->deleteLater();
        });
        break;
    }
    case LocalPDFPage: {
        VRL_PDFView* view = canvas();
        if (!view)
            return;
        // The awaited click lands on the canvas, outside the popover, which must not close by
        // itself on it. popoverWillClose sets the usual behavior again.
        if (plat::Popover* popover = view->popover())
            popover->setBehavior(plat::Popover::Behavior::ApplicationDefined);
        view->clearFocus();
        // The user may scroll to another page to find the target; endGettingLinkDestination
        // returns to this position after a successful pick.
        m_returnScroll = QPoint(view->horizontalScrollBar()->value(), view->verticalScrollBar()->value());
        view->setObtainingLinkDestination(VRLLinkDestinationCaptureInspector);
        m_waiting = true;
        view->window()->raise();
        view->window()->activateWindow();
        break;
    }
    default:
        break;
    }
}

void VRL_LinkAnnotationInspector::endGettingLinkDestination(
    const QPointF& pagePoint, const std::shared_ptr<plat::PDFPage>& page)
{
    // Cleared for a miss as well, so after a click between pages another one counts only once Get
    // Destination is pressed again.
    m_waiting = false;
    VRL_PDFView* view = canvas();
    if (!page) {
        // A click between pages names no page: the link keeps its destination.
        plat::Beep::play();
        return;
    }
    m_link->setDestination(plat::PDFDestination(page, pagePoint));
    // Remembers that the link was changed outside undo, so that the close can take it back.
    m_picked = true;
    propagateChangesWithRect(*m_link);
    // Brings the picked page and point into the fields. The commit compares fields, not the link,
    // so without this the pick would not be seen as a change.
    updateValuesFromAnnotation();
    plat::SystemSound::play(QStringLiteral("Tink"));
    if (view) {
        view->unsetCursor();
        view->horizontalScrollBar()->setValue(m_returnScroll.x());
        view->verticalScrollBar()->setValue(m_returnScroll.y());
    }
}

void VRL_LinkAnnotationInspector::disarm()
{
    if (!m_waiting)
        return;
    // Only a capture started for an inspector is cancelled below; one the canvas runs for another
    // purpose is left alone.
    m_waiting = false;
    if (VRL_PDFView* view = canvas();
        view && view->obtainingLinkDestination() == VRLLinkDestinationCaptureInspector)
        view->setObtainingLinkDestination(VRLLinkDestinationCaptureNone);
}

// ---- Test ------------------------------------------------------------------------------------------

void VRL_LinkAnnotationInspector::testDestination()
{
    // Works from the fields as they are now, so an edit can be tried before it is written; the
    // link is not changed.
    VRL_PDFView* view = canvas();
    switch (linkType()) {
    case LocalPDFPage: {
        const auto page = pageForNumber(m_page->text().trimmed().toLongLong());
        if (!page || !view) {
            plat::Beep::play();
            return;
        }
        const double zoom = leadingNumber(m_zoom->text());
        const plat::PDFDestination destination(
            page, QPointF(fieldValue(m_x), fieldValue(m_y)), zoom > 0 ? zoom : plat::PDFUnspecified);
        // Links are followed for this one jump even if the view ignores them; the earlier setting
        // is then put back.
        const bool ignoring = view->ignoreLinkAnnotations();
        view->setIgnoreLinkAnnotations(false);
        view->goToDestination(destination);
        view->setIgnoreLinkAnnotations(ignoring);
        break;
    }
    case RemotePDFPage: {
        if (!view)
            return;
        plat::PDFActionRemoteGoTo action;
        action.setPageIndex(m_page->text().trimmed().toLongLong() - 1);
        action.setPoint(
            QPointF(specifiedOrUnspecified(fieldValue(m_x)), specifiedOrUnspecified(fieldValue(m_y))));
        action.setURL(QUrl::fromLocalFile(expandedFilePath(m_url->text())));
        // A PDF on this computer opens in this program; the page view hands
        // anything else to the desktop, which asks first.
        view->performAction(action);
        break;
    }
    case File: {
        // A relative name is looked up in the home folder. An absolute path becomes a local URL
        // even when nothing is there, which is why existence is checked separately.
        const QUrl url = QUrl::fromUserInput(expandedFilePath(m_url->text()), QDir::homePath());
        if (!url.isValid() || (url.isLocalFile() && !QFileInfo::exists(url.toLocalFile()))) {
            auto* alert = new plat::Alert;
            alert->setTitle(QStringLiteral("PDF Varnel"));
            alert->setMessageText(text("Could not open the specified link."));
            alert->addButton(plat::Alert::localizedOK());
            alert->beginSheet(window(), [](int) {});
            return;
        }
        // Files and other locations are opened only after the user agreed.
        plat::Workspace::shared()->openUrl(url, window());
        break;
    }
    case WebAddress:
    case EmailAddress:
        if (view)
            view->performAction(plat::PDFActionURL(QUrl(m_url->text().trimmed())));
        break;
    default:
        break;
    }
}

// ---- close -------------------------------------------------------------------------------------------

void VRL_LinkAnnotationInspector::writeLink()
{
    // A pick changed the link while open: the step returns to what it had.
    if (m_picked)
        m_link->setDestination(m_originalDestination);
    // Still holds a picked page and point, since putting the old destination back changed the link
    // but not the widgets. The undoable calls below thus start from the link's state before the
    // pick.
    const Fields now = fields();
    const bool pointEdited = now.x != m_originals.x || now.y != m_originals.y;
    switch (linkType()) {
    case WebAddress:
    case File:
    case EmailAddress:
        // The page destination is emptied along with setting the URL, so that the link is not left
        // with two targets.
        undoableSetDestination(*m_link, plat::PDFDestination());
        undoableSetURL(*m_link, QUrl(m_url->text().trimmed()));
        break;
    case RemotePDFPage: {
        // What the user left as it was stays as the link has it: the view
        // of the other file's page (its whole page, its width...) is kept
        // unless a point was typed in.
        const auto old = std::dynamic_pointer_cast<plat::PDFActionRemoteGoTo>(m_link->mouseUpAction());
        // Edits go into a copy, so the action the link holds now stays unchanged until
        // undoableSetMouseUpAction replaces it.
        auto action = old ? std::make_shared<plat::PDFActionRemoteGoTo>(*old)
                          : std::make_shared<plat::PDFActionRemoteGoTo>();
        action->setPageIndex(m_page->text().trimmed().toLongLong() - 1);
        // A new action has no earlier view to keep, so it always takes its point from the fields.
        if (!old || pointEdited)
            action->setPoint(
                QPointF(specifiedOrUnspecified(fieldValue(m_x)), specifiedOrUnspecified(fieldValue(m_y))));
        action->setURL(QUrl::fromLocalFile(expandedFilePath(m_url->text().trimmed())));
        undoableSetMouseUpAction(*m_link, action);
        break;
    }
    case LocalPDFPage: {
        // popoverWillClose refuses a changed form whose page does not exist, so the commit does
        // not get here with a missing page.
        const auto page = pageForNumber(m_page->text().trimmed().toLongLong());
        const double zoom = leadingNumber(m_zoom->text());
        // Another page keeps the view the link asks for; a point or zoom
        // typed in sets that point and zoom.
        const plat::PDFDestination old = m_link->destination();
        // Changing only the page from 3 to 5 takes onPage and keeps the old view. Typing 2 as zoom
        // builds a new destination with the shown point and zoom 2, while a zoom of 0 is stored as
        // unspecified.
        undoableSetDestination(*m_link,
            old.isValid() && !pointEdited && m_zoom->text() == m_originals.zoom
                ? old.onPage(page)
                : plat::PDFDestination(
                    page, QPointF(fieldValue(m_x), fieldValue(m_y)), zoom > 0 ? zoom : plat::PDFUnspecified));
        undoableSetURL(*m_link, QUrl());
        break;
    }
    default:
        break;
    }
}

void VRL_LinkAnnotationInspector::popoverWillClose()
{
    // A close that comes after a finished commit must not write the link a second time.
    if (m_commit.hasCommitted())
        return;
    disarm();
    // Ends typing in the focused field before the fields are read.
    if (QWidget* focused = focusWidget())
        focused->clearFocus();
    // A local page the document does not have is refused: the link keeps
    // the destination it had.
    if (linkType() == LocalPDFPage && fields() != m_originals
        && !pageForNumber(m_page->text().trimmed().toLongLong())) {
        // Only a changed form gets here: a link without a page shows 0 and would otherwise be
        // refused, with a beep, at every close.
        plat::Beep::play();
        m_refusedPage = true;
    }
    QStringList committed;
    if (!m_refusedPage)
        committed = m_commit.commit(undoManager());
    // Nothing was written, either because the page was refused or because no field differed, so
    // writeLink did not undo the pick. Picking a page and then typing 999 in a ten-page document
    // ends here, with the old destination restored.
    if (committed.isEmpty() && m_picked)
        m_link->setDestination(m_originalDestination);
    // Takes back the ApplicationDefined behavior that a pick may have set.
    if (VRL_PDFView* view = canvas(); view && view->popover())
        view->popover()->setBehavior(plat::Popover::Behavior::Semitransient);
}
