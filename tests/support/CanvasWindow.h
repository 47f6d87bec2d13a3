// A PDF file opened as the program opens it: a document with its window and
// the editing canvas, shown, for the suites that drive the canvas (canvas,
// inspectors, commands). Include it only from suites that link the document
// window and the canvas.
#pragma once

#include "canvas/VRL_PDFView.h"
#include "document/DocumentWindow.h"
#include "document/PDFVarnelDocument.h"
#include "platform/testing/EventPump.h"

#include <gtest/gtest.h>

#include <QPointer>
#include <QSize>
#include <QUrl>

#include <functional>

namespace varnel::test {

struct CanvasWindow
{
    QPointer<PDFVarnelDocument> doc;
    DocumentWindowController* window = nullptr;
    VRL_PDFView* canvas = nullptr;

    explicit operator bool() const { return doc && window && canvas; }
    // Closes the document; its window goes with the next turn of the loop.
    void close()
    {
        if (doc) {
            doc->close();
            plat::EventPump::endEvent();
        }
    }
};

struct CanvasWindowSetup
{
    QSize size { 1200, 800 };
    // Auto-scaling off and the scale at 100 %, so page points map to fixed
    // view points.
    bool actualSize = true;
    // Runs after the file is read, before the window is made (to install
    // the document's command objects, for instance).
    std::function<void(PDFVarnelDocument&)> beforeWindow;
    // The canvas class (VRL_PDFView when unset); it stays the factory of
    // windows made later, until DocumentWindowController::setCanvasFactory({}).
    std::function<plat::PDFView*(PDFVarnelDocument*)> makeCanvas;
};

// Opens the file into a shown window; failures are reported to the running
// test and leave the answer false.
inline CanvasWindow openCanvasWindow(const QString& path, const CanvasWindowSetup& setup = {})
{
    DocumentWindowController::setCanvasFactory(setup.makeCanvas
            ? setup.makeCanvas
            : [](PDFVarnelDocument* document) -> plat::PDFView* { return new VRL_PDFView(document); });
    CanvasWindow w;
    w.doc = new PDFVarnelDocument;
    plat::Error error;
    if (!w.doc->initWithContentsOfUrl(QUrl::fromLocalFile(path), QStringLiteral("com.adobe.pdf"), &error)) {
        ADD_FAILURE() << "cannot open " << path.toStdString() << ": " << error.toString().toStdString();
        return w;
    }
    if (setup.beforeWindow)
        setup.beforeWindow(*w.doc);
    w.doc->makeWindowControllers();
    w.window = qobject_cast<DocumentWindowController*>(w.doc->windowControllers().value(0));
    if (!w.window) {
        ADD_FAILURE() << "no document window";
        return w;
    }
    w.window->setAnimationDuration(0);
    w.window->window()->resize(setup.size);
    w.doc->showWindows();
    w.canvas = dynamic_cast<VRL_PDFView*>(w.window->pdfView());
    if (!w.canvas) {
        ADD_FAILURE() << "the window has no canvas";
        return w;
    }
    VRL_PDFView* canvas = w.canvas;
    if (!plat::EventPump::until([canvas] { return canvas->viewport()->height() > 300; })) {
        ADD_FAILURE() << "the canvas was not laid out";
        w.canvas = nullptr;
        return w;
    }
    if (setup.actualSize) {
        w.canvas->setAutoScales(false);
        w.canvas->setScaleFactor(1.0);
    }
    plat::EventPump::endEvent();
    return w;
}

// The same at a window size.
inline CanvasWindow openCanvasWindow(const QString& path, QSize size)
{
    CanvasWindowSetup setup;
    setup.size = size;
    return openCanvasWindow(path, setup);
}

} // namespace varnel::test
