// What the application shell needs of open documents: gathering handed-over
// files into one document, going to a bookmark's page, adding a bookmark.
#include "document/DocumentWindow.h"
#include "document/PDFVarnelDocument.h"

#include "model/VRL_PDFDocument.h"
#include "model/VRL_PDFPage.h"
#include "platform/l10n/Strings.h"
#include "platform/pdfview/PDFView.h"
#include "platform/ui/Sheet.h"

#include <QFileInfo>
#include <QInputDialog>
#include <QPointer>

namespace {

// The first window controller that is a loaded document window with a PDF view decides, so with
// several windows open the later ones are not asked. The result is null while no window has
// loaded, and every caller has to check for that.
plat::PDFView* pageViewOf(const PDFVarnelDocument& document)
{
    for (plat::WindowController* wc : document.windowControllers()) {
        auto* window = qobject_cast<DocumentWindowController*>(wc);
        if (window && window->isWindowLoaded() && window->pdfView())
            return window->pdfView();
    }
    return nullptr;
}

} // namespace

static PDFVarnelDocument::BookmarkAdder& bookmarkAdder()
{
    // One adder serves all documents. As a function-local static it is built on first use, so it
    // can be set at any point of startup.
    static PDFVarnelDocument::BookmarkAdder adder;
    return adder;
}

void PDFVarnelDocument::setBookmarkAdder(BookmarkAdder adder)
{
    bookmarkAdder() = std::move(adder);
}

// The index counts from zero. It is also 0 when there is no document, view or current page, or
// when the shown page is not in the source document, so a caller cannot tell these cases from the
// first page.
qint64 PDFVarnelDocument::currentPageIndex() const
{
    const auto pdf = sourcePDFDocument();
    plat::PDFView* view = pageViewOf(*this);
    if (!pdf || !view || !view->currentPage())
        return 0;
    const qint64 index = pdf->indexForPage(view->currentPage().get());
    return index == plat::PDFNotFound ? 0 : index;
}

void PDFVarnelDocument::showPageAtIndex(quint64 rawIndex)
{
    const auto pdf = sourcePDFDocument();
    // Compared unsigned and before any cast to a signed index: with 10 pages, 9 passes and 10 or a
    // huge value is ignored.
    if (!pdf || rawIndex >= quint64(pdf->pageCount()))
        return;
    // When the editing side has set this hook it does the move alone, and the page view is not
    // touched here.
    if (m_editing.goToPage) {
        m_editing.goToPage(qint64(rawIndex));
        return;
    }
    if (plat::PDFView* view = pageViewOf(*this))
        view->goToPage(pdf->pageAtIndex(qint64(rawIndex)));
}

void PDFVarnelDocument::addBookmark(QObject*)
{
    if (fileUrl().isEmpty() || !bookmarkAdder())
        return;
    // Taken before the sheet opens and captured by value, so the bookmark keeps the page of the
    // moment the command was given, even if the view moves on meanwhile.
    const qint64 index = currentPageIndex();
    const auto page = objectInPagesAtIndex(index);
    // A page without a label is named by its position counted from one: index 4 reads "5".
    const QString label = page && !page->label().isEmpty() ? page->label() : QString::number(index + 1);
    auto* dialog = new QInputDialog;
    dialog->setLabelText(plat::tr(plat::kDefaultStringsTable, "Bookmark name:"));
    // Both values go into one arg call, so a "%2" inside the file name is not taken for the place
    // of the label.
    dialog->setTextValue(plat::tr(plat::kDefaultStringsTable, "%1, page %2")
                             .arg(QFileInfo(fileUrl().toLocalFile()).completeBaseName(), label));
    const QUrl url = fileUrl();
    plat::Sheet::begin(dialog, windowForSheet(), [dialog, url, index](int code) {
        const QString name = dialog->textValue().trimmed();
        if (code != plat::Sheet::OK || name.isEmpty())
            return;
        // Asked again because the adder can be replaced or emptied while the sheet is open.
        if (bookmarkAdder())
            bookmarkAdder()(name, url, quint64(index));
    });
}
