#include "platform/ui/WindowController.h"

#include "platform/ui/Document.h"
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
    if (document_)
        document_->removeWindowController(this);
    if (window_) {
        window_->removeEventFilter(this);
        delete window_.data();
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
    if (!window_ && !loading_ && !closed_) {
        loading_ = true;
        if (document_)
            document_->windowControllerWillLoad(this);
        QWidget* w = makeWindow();
        attachWindow(w);
        windowDidLoadHook();
        emit windowDidLoad();
        if (document_)
            document_->windowControllerDidLoad(this);
        loading_ = false;
    }
    return window_;
}

void WindowController::setWindow(QWidget* window)
{
    if (window_ == window)
        return;
    if (window_) {
        window_->removeEventFilter(this);
        window_->setProperty(kController, QVariant());
    }
    attachWindow(window);
}

void WindowController::attachWindow(QWidget* window)
{
    window_ = window;
    if (!window)
        return;
    window->setProperty(kController, QVariant::fromValue<QObject*>(this));
    window->installEventFilter(this);
    ResponderChain::setNextResponder(window, this);
    synchronizeWindowTitleWithDocumentName();
    if (document_)
        window->setWindowModified(document_->isDocumentEdited());
}

void WindowController::setDocument(Document* document)
{
    if (document_ == document)
        return;
    if (document_) {
        disconnect(document_, nullptr, this, nullptr);
        document_->removeWindowController(this);
    }
    document_ = document;
    ResponderChain::setNextResponder(this, document);
    if (!document)
        return;
    document->addWindowController(this);
    connect(document, &Document::editedChanged, this, [this](bool edited) {
        if (window_)
            window_->setWindowModified(edited);
    });
    connect(document, &Document::displayNameChanged, this, &WindowController::synchronizeWindowTitleWithDocumentName);
    synchronizeWindowTitleWithDocumentName();
    if (window_)
        window_->setWindowModified(document->isDocumentEdited());
}

void WindowController::synchronizeWindowTitleWithDocumentName()
{
    if (!window_ || !document_)
        return;
    // "[*]" is where Qt shows the modified mark.
    window_->setWindowTitle(windowTitleForDocumentDisplayName(document_->displayName()) + QStringLiteral("[*]"));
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
    if (!window_ || closed_)
        return;
    closeApproved_ = true;
    window_->close();
}

void WindowController::performClose(QObject*)
{
    if (window_ && !closed_)
        window_->close();
}

bool WindowController::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != window_ || event->type() != QEvent::Close)
        return QObject::eventFilter(watched, event);
    if (closeApproved_) {
        windowClosed();
        return false;
    }
    event->ignore();
    if (asking_)
        return true;
    if (!document_ || !shouldCloseDocument_ || document_->windowControllers().size() > 1) {
        if (document_ && !document_->windowShouldClose())
            return true;
        closeApproved_ = true;
        window_->close();
        return true;
    }
    if (!document_->windowShouldClose())
        return true;
    asking_ = true;
    QPointer<WindowController> self(this);
    document_->canClose([self](bool shouldClose) {
        if (!self)
            return;
        self->asking_ = false;
        if (!shouldClose)
            return;
        if (Document* doc = self->document_)
            doc->close();
        else
            self->close();
    });
    return true;
}

void WindowController::windowClosed()
{
    if (closed_)
        return;
    closed_ = true;
    emit windowWillClose();
    Document* doc = document_;
    const bool lastWindow = doc && doc->windowControllers().size() <= 1;
    if (doc && shouldCloseDocument_ && lastWindow && !doc->isClosing())
        doc->close();
    if (!keepAfterClose_)
        deleteLater();
}

} // namespace plat
