// The document window: the page view as the central widget.
#include "document/DocumentWindow.h"

#include "document/PDFVarnelDocument.h"
#include "model/VRL_PDFDocument.h"
#include "platform/pdfview/PDFView.h"

#include <QMainWindow>

DocumentWindowController::DocumentWindowController(PDFVarnelDocument* document, QObject* parent)
    : plat::WindowController(parent)
    , m_varnelDocument(document)
{
}

plat::PDFView* DocumentWindowController::pdfView()
{
    window();
    return m_pdfView;
}

QWidget* DocumentWindowController::makeWindow()
{
    auto* window = new QMainWindow;
    window->setObjectName(QStringLiteral("PDFVarnelDocument"));
    window->resize(900, 1000);
    auto* view = new plat::PDFView(window);
    view->setObjectName(QStringLiteral("pdfView"));
    window->setCentralWidget(view);
    m_pdfView = view;
    if (m_varnelDocument)
        view->setDocument(m_varnelDocument->sourcePDFDocument());
    return window;
}
