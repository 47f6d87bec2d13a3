// The page edits the thumbnail view asks of a document: moving its pages,
// inserting pages, copying pages of other documents in and importing PDF
// files. The document implements them with its own undo steps; until it does,
// PDFDocumentPageOperations performs them on the PDF document directly.
//
// Each call is one undo step (when the operations record on an undo manager)
// and returns the pages it put in place (empty: the document did not change).
// After each call that changed the page list, and after its undo and redo,
// the operations post PagesChanged with the document as sender and the pages
// put in place under the "pages" key (PDFPageOperations::PageList): views
// showing the document lay it out again and select those pages.
#pragma once

#include <QMetaType>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <vector>

namespace plat {

class PDFDocument;
class PDFPage;
class UndoManager;

namespace PDFPageOperationsNotification {
inline const QString PagesChanged = QStringLiteral("PDFPageOperationsPagesChangedNotification");
inline const QString PagesKey = QStringLiteral("pages");
} // namespace PDFPageOperationsNotification

class PDFPageOperations
{
public:
    using PageList = std::vector<std::shared_ptr<PDFPage>>;

    virtual ~PDFPageOperations() = default;
    // The document edited.
    virtual std::shared_ptr<PDFDocument> document() const = 0;
    // Moves pages of the document, as a block in the order given, to index
    // (0 = before the first page, pageCount() = after the last; counted in
    // the page list before the move).
    virtual PageList movePages(const PageList& pages, qint64 index) = 0;
    // Inserts pages that belong to no document at index, as they are.
    virtual PageList insertPages(const PageList& pages, qint64 index) = 0;
    // Inserts copies of pages of other documents at index.
    virtual PageList copyPages(const PageList& sources, qint64 index) = 0;
    // Inserts copies of the pages of PDF files at index (locked or unreadable
    // files bring nothing).
    virtual PageList importFiles(const QStringList& files, qint64 index) = 0;

    // The pages put in place, from a PagesChanged notification.
    static PageList pagesOf(const QVariantMap& userInfo);
};

// The operations on the PDF document itself. Undo puts the pages back in
// their former order with the very page objects (pages that came in leave);
// redo does the edit again with the same objects.
class PDFDocumentPageOperations : public PDFPageOperations
{
public:
    explicit PDFDocumentPageOperations(
        std::shared_ptr<PDFDocument> document, UndoManager* undoManager = nullptr);

    // The undo manager the steps are registered on (none: edits cannot be undone).
    UndoManager* undoManager() const;
    void setUndoManager(UndoManager* manager);

    std::shared_ptr<PDFDocument> document() const override { return m_document.lock(); }
    PageList movePages(const PageList& pages, qint64 index) override;
    PageList insertPages(const PageList& pages, qint64 index) override;
    PageList copyPages(const PageList& sources, qint64 index) override;
    PageList importFiles(const QStringList& files, qint64 index) override;

private:
    struct Step;
    // Runs an edit (which adds the pages it places to its second argument);
    // registers its undo step under the action name it returns and announces
    // it when the page list changed.
    PageList perform(const std::function<QString(PDFDocument&, PageList&)>& edit);
    static void insertCopies(PDFDocument& document, const PageList& sources, qint64 index, PageList& placed);
    static void registerStep(UndoManager* manager, std::shared_ptr<const Step> step, bool undoing);
    static void announce(const std::shared_ptr<PDFDocument>& document, const PageList& placed);

    std::weak_ptr<PDFDocument> m_document;
    QPointer<UndoManager> m_undoManager;
};

} // namespace plat

Q_DECLARE_METATYPE(plat::PDFPageOperations::PageList)
