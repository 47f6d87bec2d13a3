// The window of an open document: a main window whose central widget is the
// page view showing the document's PDF. Its title follows the document's
// display name (the file name).
#pragma once

#include "platform/ui/WindowController.h"

#include <QPointer>

class PDFVarnelDocument;

namespace plat {
class PDFView;
}

class DocumentWindowController : public plat::WindowController
{
    Q_OBJECT
public:
    explicit DocumentWindowController(PDFVarnelDocument* document, QObject* parent = nullptr);

    // The page view of the window (loads the window).
    plat::PDFView* pdfView();

protected:
    QWidget* makeWindow() override;

private:
    QPointer<PDFVarnelDocument> m_varnelDocument;
    QPointer<plat::PDFView> m_pdfView;
};
