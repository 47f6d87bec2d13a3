// VRL_PDFDocument: the PDF document type of every document the program opens,
// imports, makes or imposes (the PDF layer creates it through the factory the
// model installs, see ClassSubstitution.h). Adds to the layer's document a
// typed page accessor, iteration over its pages, a count of rotated pages, the
// texts of highlights and notes, a background find in note texts, and the
// flags the page drawing and annotation edits use.
#pragma once

#include "platform/kv/KVObject.h"
#include "platform/pdf/PDFDocument.h"
#include "platform/pdf/PDFSelection.h"
#include "platform/pdf/PDFTypes.h"

#include <QList>
#include <QString>
#include <atomic>
#include <iterator>
#include <memory>
#include <set>
#include <vector>

class VRL_PDFPage;
class VRL_DocumentDelegate;

// Posted by the find in note texts, on its own thread, sender the document.
namespace VRL_FindInAnnotationsNotification {
inline const QString DidBegin = QStringLiteral("VRL_PDFDocumentDidBeginFindInAnnotationsNotification");
inline const QString DidEndPage = QStringLiteral("VRL_PDFDocumentDidEndPageFindInAnnotationsNotification");
inline const QString DidEnd = QStringLiteral("VRL_PDFDocumentDidEndFindInAnnotationsNotification");
// User-info key of DidEndPage: the page's index.
inline const QString PageIndexKey = QStringLiteral("PDFDocumentPageIndex");
} // namespace VRL_FindInAnnotationsNotification

class VRL_PDFDocument : public plat::PDFDocument, public plat::KVObject
{
public:
    VRL_PDFDocument();
    ~VRL_PDFDocument() override;

    // Through the layer's factory; typed (nullptr and the reason when the file
    // cannot be read).
    static std::shared_ptr<VRL_PDFDocument> fromFile(const QString& path, QString* error = nullptr);
    static std::shared_ptr<VRL_PDFDocument> fromData(const QByteArray& data, QString* error = nullptr);

    // The page class: every page the document makes is a VRL_PDFPage.
    std::shared_ptr<plat::PDFPage> createPage() override;

    // The page at the index, nullptr when out of range (the index compares as
    // unsigned, so -1 gives none).
    std::shared_ptr<VRL_PDFPage> varnelPageAtIndex(qint64 index) const;
    // The program's delegate, or nullptr.
    VRL_DocumentDelegate* varnelDelegate() const;

    // Iteration over the pages in index order (the count is read as the
    // iteration goes; a change of the page count is not detected). Never
    // yields a null page: an index whose page cannot be had is passed over.
    class PageIterator
    {
    public:
        using iterator_category = std::input_iterator_tag;
        using value_type = std::shared_ptr<VRL_PDFPage>;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = value_type;
        PageIterator(const VRL_PDFDocument* document, qint64 index)
            : m_document(document)
            , m_index(index)
        {
            settle();
        }
        value_type operator*() const { return m_page; }
        PageIterator& operator++()
        {
            ++m_index;
            settle();
            return *this;
        }
        bool operator==(const PageIterator& other) const;
        bool operator!=(const PageIterator& other) const { return !(*this == other); }

    private:
        // Moves on to the first index from here that has a page.
        void settle();
        const VRL_PDFDocument* m_document;
        qint64 m_index;
        std::shared_ptr<VRL_PDFPage> m_page;
    };
    PageIterator begin() const { return PageIterator(this, 0); }
    PageIterator end() const { return PageIterator(this, -1); }

    // Number of pages whose rotation is not 0.
    quint64 numberOfRotatedPages() const;

    // ---- text exports (index sets as sorted page indexes)
    // Text under the highlight markups of the pages, one blank line between
    // markups.
    QString stringForHighlightedTextOnPagesWithIndexes(const std::set<qint64>& indexes) const;
    std::vector<plat::PDFTextRun> attributedStringForHighlightedTextOnPagesWithIndexes(
        const std::set<qint64>& indexes) const;
    // Texts of the notes and free-text annotations, each under a header.
    QString stringForAnnotationTextOnPagesWithIndexes(const std::set<qint64>& indexes) const;
    std::vector<plat::PDFTextRun> attributedStringForAnnotationTextOnPagesWithIndexes(
        const std::set<qint64>& indexes) const;

    // ---- find in note texts
    // Starts the find on a background thread and returns at once.
    void beginFindAnnotationString(const QString& text, quint32 options);
    void cancelFindAnnotationString() { m_stopFindingInAnnotations = true; }
    // The find itself (the background part; callable directly).
    void findAnnotationString(const QString& text, quint32 options);
    // Waits for a running find's background work to end (tests, closing).
    void waitForFindInAnnotations();

    // ---- flags
    bool dirty() const { return m_dirty; }
    void setDirty(bool dirty) { m_dirty = dirty; }
    bool doNotDrawQuillmarkObjects() const { return m_doNotDrawQuillmarkObjects; }
    void setDoNotDrawQuillmarkObjects(bool on) { m_doNotDrawQuillmarkObjects = on; }
    bool isFindingInAnnotations() const { return m_isFindingInAnnotations; }
    void setIsFindingInAnnotations(bool on) { m_isFindingInAnnotations = on; }
    bool stopFindingInAnnotations() const { return m_stopFindingInAnnotations; }
    void setStopFindingInAnnotations(bool on) { m_stopFindingInAnnotations = on; }
    // Box the pages are drawn with while this is the imposed document on
    // display and a page forces none.
    qint64 displayBox() const { return m_displayBox; }
    void setDisplayBox(qint64 box) { m_displayBox = box; }

    const plat::PropertyTable& kvTable() const override;

private:
    std::atomic<bool> m_dirty { false };
    std::atomic<bool> m_doNotDrawQuillmarkObjects { false };
    std::atomic<bool> m_isFindingInAnnotations { false };
    std::atomic<bool> m_stopFindingInAnnotations { false };
    std::atomic<qint64> m_displayBox { 0 };
    struct FindState;
    std::shared_ptr<FindState> m_findState;
};
