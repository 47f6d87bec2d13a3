// The document window: the page view as the central widget.
#include "document/DocumentWindow.h"

#include "document/PDFVarnelDocument.h"
#include "model/VRL_PDFDocument.h"
#include "platform/pdfview/PDFView.h"

#include <QMainWindow>

DocumentWindowController::DocumentWindowController(PDFVarnelDocument* document, QObject* parent)
    : plat::WindowController(parent), varnelDocument_(document)
{
}

plat::PDFView* DocumentWindowController::pdfView()
{
    window();
    return pdfView_;
}

QWidget* DocumentWindowController::makeWindow()
{
    auto* window = new QMainWindow;
    window->setObjectName(QStringLiteral("PDFVarnelDocument"));
    window->resize(900, 1000);
    auto* view = new plat::PDFView(window);
    view->setObjectName(QStringLiteral("pdfView"));
    window->setCentralWidget(view);
    pdfView_ = view;
    if (varnelDocument_)
        view->setDocument(varnelDocument_->sourcePDFDocument());
    return window;
}
