// A PDF file opened as the program opens it: the application delegate's menu
// bar, editing canvas and page tools, the document's commands installed as
// the program installs them into every document, the window shown and
// active. Tests drive it as a user does: menu items (validated first, as
// when the menu opens), shortcuts, toolbar controls and the canvas.
#pragma once

#include "app/AppDelegate.h"
#include "canvas/VRL_PDFView.h"
#include "commands/DocumentCanvasCommands.h"
#include "commands/DocumentCommands.h"
#include "commands/PageSurgeryCommands.h"
#include "commands/SpokenAudioExport.h"
#include "commands/ViewCommands.h"
#include "document/DocumentWindow.h"
#include "document/PDFVarnelDocument.h"
#include "platform/pdf/PDFAnnotationNotes.h"
#include "platform/pdf/PDFAnnotationWidgets.h"
#include "platform/pdf/PDFDocument.h"
#include "platform/pdf/PDFPage.h"
#include "platform/testing/EventPump.h"
#include "platform/ui/DocumentController.h"
#include "platform/ui/FilePanelDialog.h"
#include "platform/ui/MenuBuilder.h"
#include "shapes/ShapeArchiving.h"
#include "shapes/TextBox.h"
#include "shapes/editors/TextBoxEditor.h"
#include "tests/support/AppearanceReaders.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <memory>

namespace varnel::test {

class ProgramWindow
{
public:
    ProgramWindow()
        : m_controller(
            plat::DocumentController::sharedIfAny() ? nullptr : std::make_unique<plat::DocumentController>())
    {
        // The types the program opens and saves, as its start registers
        // them: a PDF opened from a file saves in place.
        VRL_AppDelegate::registerDocumentTypes(plat::DocumentController::sharedIfAny());
    }
    ~ProgramWindow()
    {
        if (m_doc)
            m_doc->close();
        plat::EventPump::endEvent();
    }
    ProgramWindow(const ProgramWindow&) = delete;
    ProgramWindow& operator=(const ProgramWindow&) = delete;

    // Opens the file into a shown, active window of that size (the frame
    // the document window chose, a restored one included, when the size is
    // invalid); false (and a failure of the running test) when it cannot.
    bool open(const QString& path, QSize size = { 1200, 800 })
    {
        // What the program sets up before any document: the drawing
        // objects' classes and the in-place text editor.
        VRL_registerShapeClasses();
        VRL_TextBoxEditor::install();
        m_doc = new PDFVarnelDocument;
        plat::Error error;
        if (!m_doc->initWithContentsOfUrl(
                QUrl::fromLocalFile(path), QStringLiteral("com.adobe.pdf"), &error)) {
            ADD_FAILURE() << "cannot open " << path.toStdString() << ": " << error.toString().toStdString();
            return false;
        }
        VRL_DocumentCommands::install(m_doc);
        VRL_SpokenAudioExport::install(m_doc);
        VRL_DocumentCanvasCommands::install(m_doc);
        VRL_ViewCommands::installAll(m_doc);
        VRL_PageSurgeryCommands::install(m_doc);
        m_doc->makeWindowControllers();
        m_window = qobject_cast<DocumentWindowController*>(m_doc->windowControllers().value(0));
        if (!m_window) {
            ADD_FAILURE() << "no document window";
            return false;
        }
        m_window->setAnimationDuration(0);
        // An invalid size keeps the frame the window was given.
        if (size.isValid())
            m_window->window()->resize(size);
        m_doc->showWindows();
        QWidget* w = m_window->window();
        w->activateWindow();
        if (!QTest::qWaitForWindowActive(w)) {
            ADD_FAILURE() << "the window did not become active";
            return false;
        }
        m_canvas = dynamic_cast<VRL_PDFView*>(m_window->pdfView());
        if (!m_canvas) {
            ADD_FAILURE() << "the window has no canvas";
            return false;
        }
        // The view's commands attach to the window once it has loaded.
        plat::EventPump::endEvent();
        return true;
    }

    PDFVarnelDocument* doc() const { return m_doc; }
    DocumentWindowController* window() const { return m_window; }
    VRL_PDFView* canvas() const { return m_canvas; }
    QWidget* widget() const { return m_window ? m_window->window() : nullptr; }
    VRL_AppDelegate& delegate() { return m_delegate; }

    // The menu bar's item at the path ("Tools", "Rotate", "Rotate Right"),
    // validated as when its menu opens; null when there is none.
    QAction* menuItem(const QStringList& path) const
    {
        QMenuBar* bar = m_window ? m_window->windowMenuBar() : nullptr;
        QMenu* menu = bar ? plat::MenuBuilder::findMenu(bar, path.mid(0, path.size() - 1)) : nullptr;
        if (!menu)
            return nullptr;
        emit menu->aboutToShow();
        for (QAction* a : menu->actions())
            if (a->text() == path.constLast())
                return a;
        return nullptr;
    }
    // Chooses the item: true when it was there and enabled.
    bool choose(const QStringList& path) const
    {
        QAction* item = menuItem(path);
        if (!item || !item->isEnabled())
            return false;
        item->trigger();
        return true;
    }
    // Types the shortcut into the window's focus widget (the window itself
    // when nothing has the focus).
    void shortcut(const QKeySequence& keys) const
    {
        QWidget* w = widget();
        QWidget* focus = w ? w->focusWidget() : nullptr;
        QTest::keySequence(focus ? focus : w, keys);
    }

    // Clicks the form field of that name, in text mode (the last mode a
    // window used may be another), as a user starts filling it.
    void clickField(const QString& name) const
    {
        choose({ QStringLiteral("Tools"), QStringLiteral("Work Mode"), QStringLiteral("Text Mode") });
        const auto doc = m_canvas->document();
        for (qint64 i = 0; i < doc->pageCount(); ++i)
            for (const auto& a : doc->pageAtIndex(i)->annotations())
                if (auto f = std::dynamic_pointer_cast<plat::PDFAnnotationWidget>(a);
                    f && f->fieldName() == name) {
                    m_canvas->goToRect(f->bounds(), f->page());
                    plat::EventPump::endEvent();
                    const QPoint at
                        = m_canvas->convertPointFromPage(f->bounds().center(), *f->page()).toPoint();
                    QTest::mouseClick(m_canvas->viewport(), Qt::LeftButton, {}, at);
                    plat::EventPump::endEvent();
                    return;
                }
    }

    // Draws a text box on the shown page with Tools > Static Annotations >
    // Add Text Box, dragged from 150 points into the page by drag (view
    // points), and types text into its editor in place of what the box
    // holds. The box, still being edited; none (and a failure of the
    // running test) when that fails.
    std::shared_ptr<VRL_TextBox> typeIntoNewTextBox(
        VRL_PDFPage& page, const QString& text, QPoint drag = QPoint(200, 60)) const
    {
        VRL_PDFView* canvas = m_canvas;
        if (!canvas
            || !choose({ QStringLiteral("Tools"), QStringLiteral("Static Annotations"),
                QStringLiteral("Add Text Box") })) {
            ADD_FAILURE() << "Add Text Box cannot be chosen";
            return nullptr;
        }
        const QPoint at = (canvas->pageRectInView(page).topLeft() + QPointF(150, 150)).toPoint();
        QTest::mousePress(canvas->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseMove(canvas->viewport(), at + drag / 2);
        QTest::mouseRelease(canvas->viewport(), Qt::LeftButton, Qt::NoModifier, at + drag);
        std::shared_ptr<VRL_TextBox> box;
        for (const auto& object : page.pageObjects())
            if (auto b = std::dynamic_pointer_cast<VRL_TextBox>(object))
                box = b;
        QWidget* editor = QApplication::focusWidget();
        if (!box || !box->isEditing() || !editor) {
            ADD_FAILURE() << "no text box is being edited";
            return nullptr;
        }
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(editor, text);
        return box;
    }

    // Draws a free text with Tools > Dynamic Annotations > Add Free Text over
    // bounds (page points of page one) and types text in place of what it
    // holds. The annotation, still being edited; none (and a failure of the
    // running test) when that fails.
    std::shared_ptr<plat::PDFAnnotationFreeText> typeIntoNewFreeText(
        const QRectF& bounds, const QString& text) const
    {
        VRL_PDFView* canvas = m_canvas;
        auto page = canvas ? canvas->document()->pageAtIndex(0) : nullptr;
        if (!page
            || !choose({ QStringLiteral("Tools"), QStringLiteral("Dynamic Annotations"),
                QStringLiteral("Add Free Text") })) {
            ADD_FAILURE() << "Add Free Text cannot be chosen";
            return nullptr;
        }
        const QPoint from = canvas->convertPointFromPage(bounds.topLeft(), *page).toPoint();
        const QPoint to = canvas->convertPointFromPage(bounds.bottomRight(), *page).toPoint();
        QTest::mousePress(canvas->viewport(), Qt::LeftButton, Qt::NoModifier, from);
        QTest::mouseMove(canvas->viewport(), (from + to) / 2);
        QTest::mouseMove(canvas->viewport(), to);
        QTest::mouseRelease(canvas->viewport(), Qt::LeftButton, Qt::NoModifier, to);
        plat::EventPump::endEvent();
        QWidget* typing = QApplication::focusWidget();
        std::shared_ptr<plat::PDFAnnotationFreeText> made;
        for (const auto& a : page->annotations())
            if (auto f = std::dynamic_pointer_cast<plat::PDFAnnotationFreeText>(a))
                made = f;
        if (!typing || !made) {
            ADD_FAILURE() << "no free text is being edited";
            return nullptr;
        }
        QTest::keyClick(typing, Qt::Key_A, Qt::ControlModifier);
        typeText(typing, text);
        return made;
    }

private:
    // The test's own document controller, unless one is already shared.
    std::unique_ptr<plat::DocumentController> m_controller;
    // Menu bar, canvas and page list of the program's windows.
    VRL_AppDelegate m_delegate;
    QPointer<PDFVarnelDocument> m_doc;
    DocumentWindowController* m_window = nullptr;
    VRL_PDFView* m_canvas = nullptr;
};

// A left-button drag over the widget, from a to b.
inline void drag(QWidget* port, QPointF a, QPointF b)
{
    const auto send = [&](QEvent::Type type, QPointF at) {
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, at, port->mapToGlobal(at), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(port, &event);
    };
    send(QEvent::MouseButtonPress, a);
    send(QEvent::MouseMove, (a + b) / 2);
    send(QEvent::MouseMove, b);
    send(QEvent::MouseButtonRelease, b);
}

// The file panel the program shows, once it shows one (null after the
// event pump's wait).
inline plat::FilePanelDialog* shownFilePanel()
{
    plat::FilePanelDialog* panel = nullptr;
    plat::EventPump::until([&] {
        for (QWidget* widget : QApplication::allWidgets())
            if (auto* d = dynamic_cast<plat::FilePanelDialog*>(widget); d && d->isVisible())
                panel = d;
        return panel != nullptr;
    });
    return panel;
}

// The first widget of the class shown within the time; none when none shows.
template <typename T> T* shownWidget(int timeoutMs = 5000)
{
    T* shown = nullptr;
    plat::EventPump::until(
        [&] {
            for (QWidget* widget : QApplication::allWidgets())
                if (auto* w = qobject_cast<T*>(widget); w && w->isVisible())
                    shown = w;
            return shown != nullptr;
        },
        timeoutMs);
    return shown;
}

// Takes the dialog shown within the time (a sheet, an alert) as offered:
// its default button, else accepted. False when none shows.
inline bool acceptShownDialog(int timeoutMs = 1000)
{
    QDialog* shown = shownWidget<QDialog>(timeoutMs);
    if (!shown)
        return false;
    for (QPushButton* button : shown->findChildren<QPushButton*>())
        if (button->isDefault() && button->isEnabled()) {
            button->click();
            plat::EventPump::endEvent();
            return true;
        }
    shown->accept();
    plat::EventPump::endEvent();
    return true;
}

// The alert shown within the time (its message and informative text),
// closed with the button of that title, else accepted; empty when none
// shows.
inline QString answerShownAlert(const QString& button = {}, int timeoutMs = 2000)
{
    QMessageBox* box = shownWidget<QMessageBox>(timeoutMs);
    if (!box)
        return {};
    const QString told = box->text() + QLatin1Char(' ') + box->informativeText();
    QAbstractButton* chosen = nullptr;
    for (QAbstractButton* b : box->buttons())
        if (b->text() == button)
            chosen = b;
    if (chosen)
        chosen->click();
    else
        box->accept();
    plat::EventPump::endEvent();
    return told;
}

} // namespace varnel::test
