// The page view's actions: what lies under the mouse, links and their
// actions, form resets, the password panel, printing and the context menu.
#include "platform/pdfview/PDFView.h"

#include "platform/l10n/Strings.h"
#include "platform/pdf/PDFAction.h"
#include "platform/pdf/PDFAnnotation.h"
#include "platform/pdf/PDFAnnotationLink.h"
#include "platform/pdf/PDFAnnotationWidgets.h"
#include "platform/pdf/PDFDocument.h"
#include "platform/pdf/PDFPage.h"
#include "platform/pdfview/PDFFormFiller.h"
#include "platform/ui/MenuItemState.h"
#include "platform/ui/PrintController.h"
#include "platform/ui/PrintInfo.h"
#include "platform/ui/Workspace.h"
#include "platform/undo/UndoManager.h"

#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QVBoxLayout>
#include <functional>

namespace plat {

namespace {

// The password field keeps Return to itself: it unlocks the document and is
// not passed on to a dialog around the view, whose default button it would
// press as well.
class PasswordField : public QLineEdit
{
public:
    using QLineEdit::QLineEdit;

protected:
    // The base class runs first because it emits returnPressed, which calls tryUnlock() before
    // control comes back here. The event is accepted only afterwards, since the base may leave it
    // ignored, and an ignored key event travels on to the parent widgets. Key_Enter is the key on
    // the numeric keypad.
    void keyPressEvent(QKeyEvent* event) override
    {
        QLineEdit::keyPressEvent(event);
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
            event->accept();
    }
};

// Annotations that act when clicked: links, and form buttons with an action.
bool isClickable(const PDFAnnotation& annotation)
{
    const QString type = annotation.type();
    if (type == QLatin1String("Link"))
        return true;
    // Of the form fields only push buttons can qualify, and only with a mouse-up action. Check
    // boxes, radio buttons and text fields fall through to false or fail the control type test, so
    // a click on them is not treated like a link.
    if (type == QLatin1String("Widget"))
        if (auto* button = dynamic_cast<const PDFAnnotationButtonWidget*>(&annotation))
            return button->controlType() == PDFWidgetPushButtonControl && button->mouseUpAction() != nullptr;
    return false;
}

} // namespace

// Gives the rest of the class the same test that areaOfInterestAtPoint() uses, so the pointing
// hand and the click can agree on what is clickable.
bool PDFView::isClickableAnnotation(const PDFAnnotation& annotation)
{
    return isClickable(annotation);
}

// ---- annotations, areas and cursors -------------------------------------------------------------

std::shared_ptr<PDFAnnotation> PDFView::annotationAtPoint(const QPointF& viewPoint) const
{
    // Without the nearest option, a point in the gap between pages yields no page and so no
    // annotation.
    auto page = pageForPoint(viewPoint, false);
    if (!page)
        return nullptr;
    const QPointF p = convertPointToPage(viewPoint, *page);
    const auto annotations = page->annotations();
    // Searches from the back of the list, because later annotations lie above earlier ones: where
    // two overlap, the last one wins. Pop-ups and annotations not to be displayed are passed over,
    // so what lies beneath them can still be found.
    for (auto it = annotations.rbegin(); it != annotations.rend(); ++it) {
        const auto& a = *it;
        if (!a || a->type() == QLatin1String("Popup") || !a->shouldDisplay())
            continue;
        // Both sides are in the page's user space here. The test is against the bounding
        // rectangle, not the drawn shape.
        if (a->bounds().normalized().contains(p))
            return a;
    }
    return nullptr;
}

// Collects the bits independently, so they add up. A link over text gives 1 + 2 + 4 + 8 = 15; a
// text field away from text and images gives 1 + 4 + 16 + 32 = 53; a point between pages gives 0.
// Only the topmost annotation counts, as annotationAtPoint() returns just one.
int PDFView::areaOfInterestAtPoint(const QPointF& viewPoint) const
{
    if (!m_document || m_document->isLocked())
        return PDFNoArea;
    auto page = pageForPoint(viewPoint, false);
    if (!page)
        return PDFNoArea;
    int area = PDFPageArea;
    const QPointF onPage = convertPointToPage(viewPoint, *page);
    if (page->characterIndexAtPoint(onPage) >= 0)
        area |= PDFTextArea;
    if (page->isImageAtPoint(onPage))
        area |= PDFImageArea;
    if (auto a = annotationAtPoint(viewPoint)) {
        area |= PDFAnnotationArea;
        const QString type = a->type();
        if (type == QLatin1String("Link"))
            area |= PDFLinkArea;
        else if (type == QLatin1String("Widget")) {
            area |= PDFControlArea;
            if (dynamic_cast<const PDFAnnotationTextWidget*>(a.get()))
                area |= PDFTextFieldArea;
        } else if (type == QLatin1String("Text")) {
            area |= PDFIconArea;
        }
        // For real links the bit is already set. This adds it for push buttons with an action,
        // which therefore carry both the control and the link bit and get the pointing hand.
        if (isClickable(*a))
            area |= PDFLinkArea;
    }
    return area;
}

int PDFView::areaOfInterestForMouse(const QMouseEvent& event)
{
    return areaOfInterestAtPoint(event.position());
}

void PDFView::setCursorForAreaOfInterest(int area)
{
    // The order decides when several bits are set: a link over text (15) shows the hand, not the
    // I-beam. Page text under any other annotation gets the arrow, except in a text field, which
    // has its own I-beam case.
    if (area & PDFLinkArea)
        viewport()->setCursor(Qt::PointingHandCursor);
    else if (area & PDFTextFieldArea)
        viewport()->setCursor(Qt::IBeamCursor);
    else if ((area & PDFTextArea) && !(area & PDFAnnotationArea))
        viewport()->setCursor(Qt::IBeamCursor);
    else
        viewport()->setCursor(Qt::ArrowCursor);
}

// ---- password panel ---------------------------------------------------------------------------

void PDFView::placePasswordPanel()
{
    // Centred across, a third of the way down; never wider than the view.
    const int w = std::max(1, std::min(360, width() - 20));
    // The resize comes first because the vertical position depends on the new height. In a view
    // 1000 wide and 600 high, a panel 90 high is 360 wide and lands at x = 320, y = 170; in a view
    // 300 wide it shrinks to 280 at x = 10.
    m_passwordPanel->resize(w, m_passwordPanel->sizeHint().height());
    m_passwordPanel->move(
        std::max(0, (width() - w) / 2), std::max(0, (height() - m_passwordPanel->height()) / 3));
}

void PDFView::showPasswordField()
{
    // The panel is built on first use and then kept hidden between uses; as a child of the view it
    // is deleted with it. Both pointers are set together, so a non-null panel implies a field.
    if (!m_passwordPanel) {
        m_passwordPanel = new QWidget(this);
        m_passwordPanel->setObjectName(QStringLiteral("passwordPanel"));
        auto* layout = new QVBoxLayout(m_passwordPanel);
        auto* label
            = new QLabel(tr("This document is locked. Enter the password to open it."), m_passwordPanel);
        label->setWordWrap(true);
        m_passwordField = new PasswordField(m_passwordPanel);
        m_passwordField->setObjectName(QStringLiteral("passwordField"));
        m_passwordField->setEchoMode(QLineEdit::Password);
        m_passwordField->setPlaceholderText(tr("Password"));
        layout->addWidget(label);
        layout->addWidget(m_passwordField);
        connect(m_passwordField, &QLineEdit::returnPressed, this, &PDFView::tryUnlock);
    }
    // A reused panel may hold old text and an old position, so both are renewed each time. Raising
    // it puts it above the viewport, which is its sibling.
    m_passwordField->clear();
    placePasswordPanel();
    m_passwordPanel->show();
    m_passwordPanel->raise();
    m_passwordField->setFocus();
}

void PDFView::tryUnlock()
{
    if (!m_document || !m_passwordField)
        return;
    const QString password = m_passwordField->text();
    // Cleared before the attempt, so the password does not stay in the field whatever the outcome.
    // A failure also depends on this: the placeholder with the error message is visible only while
    // the field is empty.
    m_passwordField->clear();
    if (!m_document->unlockWithPassword(password)) {
        m_passwordField->setPlaceholderText(tr("Wrong password. Try again."));
        return;
    }
    m_passwordPanel->hide();
    // Sizes read while the document was locked must be dropped before the layout is computed, or
    // relayout() would place the pages by them. The current page is set last, once the pages are
    // laid out.
    invalidateSizes();
    relayout(false);
    if (m_document->pageCount() > 0)
        setCurrentPageInternal(m_document->pageAtIndex(0));
    viewport()->update();
    // The focus was in the panel that has just been hidden; the view takes it so that keys reach
    // it again.
    setFocus();
}

// ---- actions ---------------------------------------------------------------------------------

bool PDFView::performAnnotationAction(const PDFAnnotation& annotation)
{
    // The mouse-up action has precedence over a link's own destination, and the destination over
    // its URL. True means that something was there to perform, not that it succeeded: an action
    // that performAction() ignores still counts.
    if (auto action = annotation.mouseUpAction()) {
        performAction(*action);
        return true;
    }
    if (auto* link = dynamic_cast<const PDFAnnotationLink*>(&annotation)) {
        const PDFDestination d = link->destination();
        if (d.isValid()) {
            goToDestination(d);
            return true;
        }
        const QUrl url = link->url();
        if (!url.isEmpty()) {
            openURL(url);
            return true;
        }
    }
    return false;
}

// Dispatches on the dynamic type; an action of a type not named here does nothing. Go-to actions
// pass through the virtual goToDestination(), so a subclass that overrides it also catches links
// that carry an action instead of a plain destination.
void PDFView::performAction(const PDFAction& action)
{
    if (auto* go = dynamic_cast<const PDFActionGoTo*>(&action)) {
        if (go->destination().isValid())
            goToDestination(go->destination());
    } else if (auto* remote = dynamic_cast<const PDFActionRemoteGoTo*>(&action)) {
        openRemote(*remote);
    } else if (auto* url = dynamic_cast<const PDFActionURL*>(&action)) {
        openURL(url->url());
    } else if (auto* named = dynamic_cast<const PDFActionNamed*>(&action)) {
        performNamed(named->name());
    } else if (auto* reset = dynamic_cast<const PDFActionResetForm*>(&action)) {
        resetForm(*reset);
    }
}

void PDFView::resetForm(const PDFActionResetForm& reset)
{
    if (!m_document || m_document->isLocked())
        return;
    // An edit in progress is ended before the undo group opens, so any step it registers stays
    // separate from the reset, and the field being edited is not left open while its value is
    // replaced.
    m_forms->endEditing(true);
    const QStringList fields = reset.fields();
    // A listed name stands for the field itself and for everything below it in the dotted
    // hierarchy. "address" matches "address" and "address.city" but not "address2", which is why
    // the dot is part of the prefix.
    auto listed = [&](const QString& name) {
        for (const QString& f : fields)
            if (name == f || name.startsWith(f + QLatin1Char('.')))
                return true;
        return false;
    };
    // Every field the action names gets its stored default (else empty or
    // off), all in one step.
    UndoManager* undo = undoManager();
    if (undo)
        undo->beginUndoGrouping();
    // Qualified because plain tr() inside a member function would find QObject's translation
    // function instead.
    const QString name = plat::tr(kDefaultStringsTable, "Reset Form");
    // Goes through the whole document, not just the visible pages, so pages not needed until now
    // are loaded by pageAt().
    for (size_t i = 0; i < m_layout.pageCount(); ++i) {
        auto page = pageAt(i);
        if (!page)
            continue;
        for (const auto& a : page->annotations()) {
            auto widget = std::dynamic_pointer_cast<PDFAnnotationWidget>(a);
            if (!widget)
                continue;
            // The flag turns the list around: when it is true only listed fields are reset, when
            // false all but the listed ones. An empty list skips the test, so every field is
            // reset.
            if (!fields.isEmpty() && listed(widget->fieldName()) != reset.fieldsIncludedAreCleared())
                continue;
            QStringList value;
            // An empty default leaves the value list empty, meaning no choice, whereas a text
            // field below gets one string that may be empty. Push buttons hold no value and are
            // skipped; other buttons without a default become "Off".
            if (auto* choice = dynamic_cast<PDFAnnotationChoiceWidget*>(widget.get())) {
                if (!choice->defaultValue().isEmpty())
                    value = { choice->defaultValue() };
            } else if (auto* button = dynamic_cast<PDFAnnotationButtonWidget*>(widget.get())) {
                if (button->controlType() == PDFWidgetPushButtonControl)
                    continue;
                value = { widget->defaultValue().isEmpty() ? QStringLiteral("Off") : widget->defaultValue() };
            } else {
                value = { widget->defaultValue() };
            }
            m_forms->setValue(widget, value, name);
        }
    }
    if (undo)
        undo->endUndoGrouping();
}

void PDFView::openURL(const QUrl& url)
{
    // The desktop opens web and mail addresses; it asks before anything else.
    Workspace::shared()->openUrl(url, window());
}

void PDFView::openRemote(const PDFActionRemoteGoTo& action)
{
    // The copy keeps everything else in the action, so the delegate receives the original target
    // with only its address made absolute.
    PDFActionRemoteGoTo resolved(action);
    QUrl url = action.url();
    // A file named relative to this document lies beside it.
    if (url.isRelative() && m_document && !m_document->path().isEmpty() && !url.path().isEmpty()) {
        // For a document at /docs/report.pdf, the relative path part2.pdf becomes a local file URL
        // for /docs/part2.pdf.
        url = QUrl::fromLocalFile(QFileInfo(m_document->path()).dir().absoluteFilePath(url.path()));
        resolved.setURL(url);
    }
    if (m_delegate && m_delegate->openPDFForRemoteGoToAction(*this, resolved))
        return;
    if (!url.isEmpty())
        openURL(url);
}

void PDFView::performNamed(int name)
{
    switch (name) {
    case PDFActionNamed::NextPage:
        goToNextPage();
        break;
    case PDFActionNamed::PreviousPage:
        goToPreviousPage();
        break;
    case PDFActionNamed::FirstPage:
        goToFirstPage();
        break;
    case PDFActionNamed::LastPage:
        goToLastPage();
        break;
    case PDFActionNamed::GoBack:
        goBack();
        break;
    case PDFActionNamed::GoForward:
        goForward();
        break;
    case PDFActionNamed::GoToPage:
        askForPageNumber();
        break;
    case PDFActionNamed::Find:
        // The signal is the fallback: it is sent when there is no delegate or the delegate
        // declines.
        if (!m_delegate || !m_delegate->performFind(*this))
            emit findRequested();
        break;
    case PDFActionNamed::Print:
        printDocument();
        break;
    case PDFActionNamed::ZoomIn:
        zoomIn();
        break;
    case PDFActionNamed::ZoomOut:
        zoomOut();
        break;
    default:
        break;
    }
}

void PDFView::askForPageNumber()
{
    const int count = int(m_layout.pageCount());
    if (count == 0)
        return;
    auto* dialog = new QInputDialog(this);
    dialog->setObjectName(QStringLiteral("goToPageDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setInputMode(QInputDialog::IntInput);
    dialog->setLabelText(tr("Go to page:"));
    dialog->setIntRange(1, count);
    const auto page = currentPage();
    const long index = indexOf(page.get());
    // The dialog counts from 1 and the layout from 0: index 4 is shown as 5, and entering 5 leads
    // to pageAt(4). A current page outside the layout (-1) starts the dialog at 1.
    dialog->setIntValue(index >= 0 ? int(index) + 1 : 1);
    // open() returns at once, so the layout may have changed by the time a number is chosen. The
    // range is therefore checked again against the present page count.
    connect(dialog, &QInputDialog::intValueSelected, this, [this](int n) {
        if (n >= 1 && n <= int(m_layout.pageCount()))
            goToPage(pageAt(size_t(n - 1)));
    });
    dialog->open();
}

PrintInfo& PDFView::printInfo()
{
    // Created on first use and then kept, so settings made for one print are there for the next.
    if (!m_printInfo)
        m_printInfo = std::make_unique<PrintInfo>();
    return *m_printInfo;
}

void PDFView::printDocument()
{
    // The delegate is asked before any check of the document, so it is called even when there is
    // none or it is locked. The checks below guard only the view's own dialog.
    if (m_delegate && m_delegate->performPrint(*this))
        return;
    if (!m_document || m_document->isLocked() || !m_document->allowsPrinting())
        return;
    // The controller must outlive this call, since the sheet reports back later. The callback uses
    // deleteLater() because it is invoked while the controller may still be at work; the view as
    // parent covers the case that it never runs.
    auto* controller = new PrintController(m_document, &printInfo(), this);
    controller->beginSheet(window(), [controller](bool, const QString&) { controller->deleteLater(); });
}

// ---- menus ----------------------------------------------------------------------------------------

void PDFView::changeDisplayMode(QObject* sender)
{
    auto* action = qobject_cast<QAction*>(sender);
    // A sender that is not a menu action gets -1, which the range test rejects along with tags
    // that match no display mode.
    const int tag = action ? MenuItemState::tag(action) : -1;
    if (tag >= 0 && tag <= 3)
        setDisplayMode(PDFDisplayMode(tag));
}

bool PDFView::validateUserInterfaceItem(UserInterfaceItem& item)
{
    const QString& c = item.command();
    // Implies a non-null document, so the tests below may dereference m_document after checking
    // it.
    const bool shown = m_document && !m_document->isLocked() && m_layout.pageCount() > 0;
    if (c == QLatin1String("copy"))
        return shown && !m_selection.isEmpty() && m_document->allowsCopying();
    if (c == QLatin1String("selectAll"))
        return shown;
    if (c == QLatin1String("zoomIn"))
        return shown && canZoomIn();
    if (c == QLatin1String("zoomOut"))
        return shown && canZoomOut();
    if (c == QLatin1String("zoomToActualSize"))
        return shown;
    if (c == QLatin1String("toggleAutoScales")) {
        item.setState(m_autoScales ? Qt::Checked : Qt::Unchecked);
        return shown;
    }
    if (c == QLatin1String("changeDisplayMode")) {
        // The four mode items share one command and differ only by tag, so the tag decides which
        // one is checked. The state is set even if the item ends up disabled.
        item.setState(item.tag() == int(m_mode) ? Qt::Checked : Qt::Unchecked);
        return shown;
    }
    if (c == QLatin1String("goToNextPage"))
        return shown && canGoToNextPage();
    if (c == QLatin1String("goToPreviousPage"))
        return shown && canGoToPreviousPage();
    if (c == QLatin1String("goToFirstPage"))
        return shown && canGoToFirstPage();
    if (c == QLatin1String("goToLastPage"))
        return shown && canGoToLastPage();
    if (c == QLatin1String("goBack"))
        return shown && canGoBack();
    if (c == QLatin1String("goForward"))
        return shown && canGoForward();
    if (c == QLatin1String("printDocument"))
        return shown && m_document->allowsPrinting();
    // Commands unknown here are enabled. menuForEvent() relies on it for "openLink" and
    // "copyLink", and so do items that subclasses add without a check of their own.
    return true;
}

QMenu* PDFView::menuForEvent(const QPointF& viewPoint)
{
    auto* menu = new QMenu(this);
    // Command and tag must be set before validation, which reads them through the item. Validation
    // in turn writes the state that setChecked() uses, so reading item.state() earlier would miss
    // it.
    auto add = [&](const QString& title, const QString& command, int tag, std::function<void()> run) {
        auto* action = menu->addAction(title);
        action->setObjectName(command);
        MenuItemState::setCommand(action, command);
        MenuItemState::setTag(action, tag);
        UserInterfaceItem item(action);
        const bool checkable
            = command == QLatin1String("toggleAutoScales") || command == QLatin1String("changeDisplayMode");
        action->setCheckable(checkable);
        action->setEnabled(validateUserInterfaceItem(item));
        if (checkable)
            action->setChecked(item.state() == Qt::Checked);
        // With the view as context object, the connection ends when the view is destroyed, so the
        // captured this is not used after that.
        connect(action, &QAction::triggered, this, std::move(run));
        return action;
    };
    // A web or mail link under the mouse.
    if (auto link = std::dynamic_pointer_cast<PDFAnnotationLink>(annotationAtPoint(viewPoint))) {
        const QUrl url = link->url();
        // Links that only lead to a place in the document have no URL and get no extra items. The
        // lambdas capture the URL by value, so they do not depend on the annotation still existing
        // when an item is chosen.
        if (!url.isEmpty()) {
            add(tr("Open Link"), QStringLiteral("openLink"), 0, [this, url] { openURL(url); });
            add(tr("Copy Link"), QStringLiteral("copyLink"), 0,
                [url] { QGuiApplication::clipboard()->setText(url.toString()); });
            menu->addSeparator();
        }
    }
    add(tr("Copy"), QStringLiteral("copy"), 0, [this] { copy(); });
    menu->addSeparator();
    add(tr("Automatically Resize"), QStringLiteral("toggleAutoScales"), 0, [this] { toggleAutoScales(); });
    add(tr("Zoom In"), QStringLiteral("zoomIn"), 0, [this] { zoomIn(); });
    add(tr("Zoom Out"), QStringLiteral("zoomOut"), 0, [this] { zoomOut(); });
    add(tr("Actual Size"), QStringLiteral("zoomToActualSize"), 0, [this] { zoomToActualSize(); });
    menu->addSeparator();
    const QString modeTitles[]
        = { tr("Single Page"), tr("Single Page Continuous"), tr("Two Pages"), tr("Two Pages Continuous") };
    // The loop index is title index, tag and enum value at once, so modeTitles must stay in the
    // order of PDFDisplayMode: 2 gives "Two Pages" and the two-up mode.
    for (int mode = 0; mode < 4; ++mode)
        add(modeTitles[mode], QStringLiteral("changeDisplayMode"), mode,
            [this, mode] { setDisplayMode(PDFDisplayMode(mode)); });
    menu->addSeparator();
    add(tr("Next Page"), QStringLiteral("goToNextPage"), 0, [this] { goToNextPage(); });
    add(tr("Previous Page"), QStringLiteral("goToPreviousPage"), 0, [this] { goToPreviousPage(); });
    return menu;
}

} // namespace plat
