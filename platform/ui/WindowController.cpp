/*
 * Links one window to one document and steers how both close. The window is built on first
 * request, and attachWindow marks it with a property for forWidget, filters its events and puts
 * this controller next in its responder chain. A close request reaches eventFilter, which holds
 * the event back while askToClose consults the document; close() records the approval, and
 * windowClosed does the final steps once. The flags m_asking, m_inCloseEvent, m_closeApproved and
 * m_closed carry that state between nested or delayed calls.
 */
#include "platform/ui/WindowController.h"

#include "platform/ui/Document.h"
#include "platform/ui/KitStyle.h"
#include "platform/ui/ResponderChain.h"

#include <QCloseEvent>
#include <QMainWindow>
#include <QWidget>

namespace plat {

namespace {
constexpr const char* kController = "plat_windowController";
} // namespace

WindowController::WindowController(QObject* parent)
    : QObject(parent)
{
}

WindowController::~WindowController()
{
    if (m_document)
        m_document->removeWindowController(this);
    if (m_window) {
        // The filter comes off first, so that deleting the window cannot call back into this
        // half-destroyed controller.
        m_window->removeEventFilter(this);
        delete m_window.data();
    }
}

WindowController* WindowController::forWidget(const QWidget* widget)
{
    const QWidget* w = widget ? widget->window() : nullptr;
    if (!w)
        return nullptr;
    return qobject_cast<WindowController*>(w->property(kController).value<QObject*>());
}

QWidget* WindowController::makeWindow()
{
    return new QMainWindow;
}

QWidget* WindowController::window()
{
    // Code run during loading may call window() again; m_loading makes that call return the
    // current pointer, null until attachWindow has run, instead of building a second window. A
    // closed controller builds none either.
    if (!m_window && !m_loading && !m_closed) {
        // The kit's windows draw the standard icons they show at once.
        KitStyle::install();
        m_loading = true;
        if (m_document)
            m_document->windowControllerWillLoad(this);
        QWidget* w = makeWindow();
        attachWindow(w);
        windowDidLoadHook();
        emit windowDidLoad();
        if (m_document)
            m_document->windowControllerDidLoad(this);
        m_loading = false;
    }
    return m_window;
}

void WindowController::setWindow(QWidget* window)
{
    if (m_window == window)
        return;
    if (m_window) {
        m_window->removeEventFilter(this);
        m_window->setProperty(kController, QVariant());
    }
    attachWindow(window);
}

void WindowController::attachWindow(QWidget* window)
{
    m_window = window;
    if (!window)
        return;
    window->setProperty(kController, QVariant::fromValue<QObject*>(this));
    window->installEventFilter(this);
    ResponderChain::setNextResponder(window, this);
    synchronizeWindowTitleWithDocumentName();
    if (m_document)
        window->setWindowModified(m_document->isDocumentEdited());
}

void WindowController::setDocument(Document* document)
{
    if (m_document == document)
        return;
    if (m_document) {
        // Cuts the old document's signals, so its later changes no longer alter this window's
        // title or modified mark.
        disconnect(m_document, nullptr, this, nullptr);
        m_document->removeWindowController(this);
    }
    m_document = document;
    ResponderChain::setNextResponder(this, document);
    if (!document)
        return;
    document->addWindowController(this);
    connect(document, &Document::editedChanged, this, [this](bool edited) {
        if (m_window)
            m_window->setWindowModified(edited);
    });
    connect(document, &Document::displayNameChanged, this,
        &WindowController::synchronizeWindowTitleWithDocumentName);
    synchronizeWindowTitleWithDocumentName();
    if (m_window)
        m_window->setWindowModified(document->isDocumentEdited());
}

void WindowController::synchronizeWindowTitleWithDocumentName()
{
    if (!m_window || !m_document)
        return;
    // "[*]" is where Qt shows the modified mark.
    m_window->setWindowTitle(
        windowTitleForDocumentDisplayName(m_document->displayName()) + QStringLiteral("[*]"));
}

void WindowController::showWindow()
{
    if (QWidget* w = window()) {
        w->show();
        w->raise();
        w->activateWindow();
    }
}

void WindowController::close()
{
    if (!m_window || m_closed)
        return;
    // Lets the close event pass eventFilter without another question.
    m_closeApproved = true;
    // Asked from inside the window's close event (a document that needs no
    // question closes at once): that event goes through instead, since Qt
    // ignores a close nested in another.
    if (m_inCloseEvent)
        return;
    m_window->close();
}

void WindowController::performClose(QObject*)
{
    // Leaves m_closeApproved as it is, so eventFilter still puts the question.
    if (m_window && !m_closed)
        m_window->close();
}

bool WindowController::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_window || event->type() != QEvent::Close)
        return QObject::eventFilter(watched, event);
    if (m_closeApproved) {
        windowClosed();
        return false;
    }
    // Ignored up front, so a return of true below refuses this close event.
    event->ignore();
    if (m_asking || m_inCloseEvent)
        return true;
    // Asking the document may end with this controller deleted; the guard is tested before members
    // are touched again.
    QPointer<WindowController> self(this);
    m_inCloseEvent = true;
    askToClose();
    if (!self)
        return true;
    m_inCloseEvent = false;
    if (!m_closeApproved || m_closed)
        return true;
    // Approved while the event was under way: it closes the window.
    event->accept();
    windowClosed();
    return false;
}

void WindowController::askToClose()
{
    // With two windows on the document, closing one leaves the other, so windowShouldClose()
    // decides; with one window that closes its document, canClose() is asked below.
    if (!m_document || !m_shouldCloseDocument || m_document->windowControllers().size() > 1) {
        if (m_document && !m_document->windowShouldClose())
            return;
        close();
        return;
    }
    // A document busy with work it can stop is asked about it, other busy
    // work keeps the window and says so (canClose); a save keeps the window.
    if (m_document->isSaving())
        return;
    // Set before the call because the answer may come at once: set after it, the flag would stay
    // true and eventFilter would swallow later close requests.
    m_asking = true;
    QPointer<WindowController> self(this);
    m_document->canClose([self](bool shouldClose) {
        if (!self)
            return;
        self->m_asking = false;
        if (!shouldClose)
            return;
        if (Document* doc = self->m_document)
            doc->close();
        else
            self->close();
    });
}

void WindowController::windowClosed()
{
    if (m_closed)
        return;
    // Set before the signal, so a handler that leads back here returns at the check above.
    m_closed = true;
    emit windowWillClose();
    Document* doc = m_document;
    const bool lastWindow = doc && doc->windowControllers().size() <= 1;
    if (doc && m_shouldCloseDocument && lastWindow && !doc->isClosing())
        doc->close();
    // Deletion is deferred because this runs inside the window's own close event, and the
    // destructor deletes that window.
    if (!m_keepAfterClose)
        deleteLater();
}

} // namespace plat
