// A PDF document: the ordered pages, metadata, security, page labels, text,
// find and writing. Create documents through Engine::newDocument() or the
// static helpers here (they use the registered factory); a subclass
// constructed directly is itself.
//
// Locking: one recursive mutex per document (in its core) guards every MuPDF
// call on it. Page-tree changes happen under it; readers never hold MuPDF
// pages across them. It is taken before the document's page list lock and
// before any lock of its pages (the order is set out in PDFPage.h).
#pragma once

#include "platform/pdf/PDFFilter.h"
#include "platform/pdf/PDFResult.h"
#include "platform/pdf/PDFSelection.h"
#include "platform/pdf/PDFTypes.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

struct pdf_obj;
struct pdf_document;

namespace plat {

namespace mu {
struct DocCore;
}

class PDFDocument;
class PDFPage;
class PDFOutline;

// Attribute keys of documentAttributes().
namespace PDFDocumentAttribute {
inline const QString Title = QStringLiteral("Title");
inline const QString Author = QStringLiteral("Author");
inline const QString Subject = QStringLiteral("Subject");
inline const QString Keywords = QStringLiteral("Keywords"); // QStringList
inline const QString Creator = QStringLiteral("Creator");
inline const QString Producer = QStringLiteral("Producer");
inline const QString CreationDate = QStringLiteral("CreationDate"); // QDateTime
inline const QString ModificationDate = QStringLiteral("ModDate"); // QDateTime
} // namespace PDFDocumentAttribute

// The document's delegate (the program's open document object).
class PDFDocumentDelegate
{
public:
    virtual ~PDFDocumentDelegate() = default;
    // Class name to instantiate for a platform annotation class name.
    virtual QString classForAnnotationClass(const QString& platformClass) { return platformClass; }
    virtual void documentDidUnlock(PDFDocument&) { }
    // One call per match of beginFindString(); on the find thread.
    virtual void didMatchString(const PDFSelection&) { }
};

// Options of writeToFile(); see there for how passwords combine.
struct PDFWriteOptions
{
    QString ownerPassword;
    QString userPassword;
    bool allowsCopying = true;
    bool allowsPrinting = true;
    bool garbageCollect = true; // drop objects nothing refers to any more
    // Without passwords: a document read from an encrypted file is written
    // with that file's own encryption (method, passwords and permissions).
    bool keepsEncryption = false;
    // Applied to the written copy (the document itself keeps its colours).
    std::optional<PDFFilter> filter;
};

class PDFDocument : public std::enable_shared_from_this<PDFDocument>
{
public:
    // An empty document (no pages).
    PDFDocument();
    virtual ~PDFDocument();
    PDFDocument(const PDFDocument&) = delete;
    PDFDocument& operator=(const PDFDocument&) = delete;

    // Through the registered factory; nullptr and the reason when the file
    // cannot be read.
    static std::shared_ptr<PDFDocument> fromFile(const QString& path, QString* error = nullptr);
    static std::shared_ptr<PDFDocument> fromData(const QByteArray& data, QString* error = nullptr);

    // Replace this document's contents by a file or data; the failure when
    // it cannot be read (the document then holds what it held before or no
    // pages).
    PDFResult<void> readFile(const QString& path);
    PDFResult<void> readData(const QByteArray& data);

    QString path() const { return m_path; }
    bool wasRepaired() const { return m_repaired; }

    void setDelegate(PDFDocumentDelegate* delegate) { m_delegate = delegate; }
    PDFDocumentDelegate* delegate() const { return m_delegate; }

    // The page class of this document: every page the document makes.
    virtual std::shared_ptr<PDFPage> createPage();
    // The class name to instantiate for a platform annotation class name.
    QString annotationClassFor(const QString& platformClass) const;

    // ---- pages -------------------------------------------------------------
    // The pages that load: a page the file's tree lists but that cannot be
    // read is not counted (see pagesLostOnLoad()).
    int pageCount() const;
    // Pages the file's page tree promised when it was read but that could
    // not be loaded (a loop or a broken branch); 0 for a sound file. Writing
    // the document over its file would drop them.
    // The page tree is checked in full first (see pageTreeChecked()).
    int pagesLostOnLoad() const;
    // Whether every page object of the file's tree is known to load. A large
    // flat tree is taken at its word when the file opens (each kid names an
    // object the file holds) and its page objects are then read on a
    // background thread. A kid found to be no page (a node, a missing or
    // broken object) there or when its page is first asked for makes the
    // document read its tree again the careful way: the count drops to the
    // pages that load (pages already handed out stay the same objects) and
    // DidReloadPages is posted, with the pages lost as "lost".
    bool pageTreeChecked() const { return m_pageTreeChecked; }
    // nullptr out of range.
    std::shared_ptr<PDFPage> pageAtIndex(qint64 index) const;
    qint64 indexForPage(const PDFPage* page) const; // PDFNotFound when absent
    std::vector<std::shared_ptr<PDFPage>> pages() const;
    // A set-up each page made from the document's file gets before anyone
    // else sees it: it runs now on every page already made, then on each
    // page made later (the pages of a large flat tree are made when first
    // asked for), on the thread that asks, under the document lock. It must
    // not change the page tree; what it throws is logged and dropped. Pages
    // inserted from elsewhere never get it; an empty function ends it, and
    // so does reading other contents into the document.
    using PageSetup = std::function<void(PDFPage&)>;
    void setPageSetup(PageSetup setup);
    // Inserts that very page object (from this document, another one, a copy
    // or none); its annotations come along. The failure (no page, a page of
    // this document, a bad index, a locked document, a page that cannot be
    // read) leaves both documents as they were.
    PDFResult<void> insertPage(const std::shared_ptr<PDFPage>& page, qint64 index);
    // The removed page stays valid and can be inserted again.
    std::shared_ptr<PDFPage> removePageAtIndex(qint64 index);
    void exchangePageAtIndex(qint64 a, qint64 b);
    int rotatedPageCount() const;

    // ---- security ------------------------------------------------------------
    bool isEncrypted() const;
    bool isLocked() const;
    bool unlockWithPassword(const QString& password);
    // 0 none (locked), 1 user, 2 owner (unencrypted documents answer 2).
    int permissionsStatus() const;
    bool allowsCopying() const;
    bool allowsPrinting() const;
    // Whether the access given grants every permission a file can withhold
    // (printing, changes, copying, comments, forms, assembly): always for
    // the owner, and for a user of a file that withholds nothing.
    bool grantsEveryPermission() const;

    // ---- attributes ------------------------------------------------------------
    QVariantMap documentAttributes() const;
    void setDocumentAttributes(const QVariantMap& attributes);

    // ---- outline (read from the file on first use, written with the document) --
    std::shared_ptr<PDFOutline> outlineRoot() const;
    void setOutlineRoot(std::shared_ptr<PDFOutline> root);

    // ---- labels -----------------------------------------------------------------
    // Label of a page index from /PageLabels, else the page number.
    QString labelForPageIndex(qint64 index) const;

    // ---- text and find -----------------------------------------------------------
    // Page strings in page order, nothing between them.
    QString string() const;
    // Synchronous find (used by the asynchronous one and by tools).
    std::vector<PDFSelection> findString(const QString& text, unsigned options) const;
    // Asynchronous find: posts DidBeginFind, DidEndPageFind per page (page
    // index in the user info) and DidEndFind from the find thread, and calls
    // the delegate's didMatchString() and matchHandler per match. A new find
    // cancels the running one.
    void beginFindString(const QString& text, unsigned options);
    bool isFinding() const;
    void cancelFindString();
    // Waits for the running find to end (tests, shutdown).
    void waitForFind();
    // Threads a find may read pages on besides its own: -1 (the default) as
    // many as the machine and the number of pages make worth it, 0 none
    // (every page read through the document on the find thread). Pages are
    // read on other threads only while the document is as it was read.
    void setFindThreads(int threads);
    // Pages finds have read on threads of their own (of every document).
    static quint64 pagesReadOnFindThreads();
    std::function<void(const PDFSelection&)> matchHandler;

    // ---- writing -------------------------------------------------------------------
    // Writes a copy of the document with every page's program drawing put into
    // its content, atomically (temporary file beside the target, then rename:
    // the target is untouched when anything fails). Posts DidBeginWrite,
    // DidBeginPageWrite per page and DidEndWrite on the calling thread.
    // Passwords: an owner password without a user password gives the file an
    // empty user password (it opens without asking and keeps the
    // permissions); either password turns on AES-256. Without passwords,
    // keepsEncryption writes a file read encrypted with its own encryption.
    bool writeToFile(const QString& path, const PDFWriteOptions& options = {}, QString* error = nullptr);
    // The same output as bytes, or the failure.
    PDFResult<QByteArray> dataRepresentation(const PDFWriteOptions& options = {});
    // What the last write had to leave out, one message per object: objects
    // of the file that cannot be read (so cannot be written either) are
    // written as null, here and in every later write. Empty when the write
    // kept everything.
    QStringList lastWriteWarnings() const;

    // ---- for the PDF layer ------------------------------------------------------
    std::shared_ptr<mu::DocCore> core() const { return m_core; }
    // Ensures the page tree is one flat /Kids array matching m_pages (under lock).
    void flattenPageTree();
    // Posts a notification with this document as sender (default centre).
    void post(const QString& name, const QVariantMap& userInfo = {});

private:
    friend class PDFPage;
    // The throwing forms of the public calls above (PDFError).
    void loadFile(const QString& path);
    void loadData(const QByteArray& data);
    void placePage(const std::shared_ptr<PDFPage>& page, qint64 index);
    QByteArray writeData(const PDFWriteOptions& options);
    void adoptCore(std::shared_ptr<mu::DocCore> core);
    void loadPages(bool full = false);
    std::shared_ptr<PDFPage> materialize(size_t index) const;
    void materializeAll() const;
    // Puts back the dictionary a page was read from where its object number
    // no longer gives one (a repair of a damaged file that found the
    // object's last copy broken), so that the pages shown are the pages
    // written (under the document lock).
    void keepPagesAsRead();
    // Runs m_pageSetup on a made page (under the document lock).
    void runPageSetup(PDFPage& page) const;
    void dropLazyRefs();
    // The background check of a large flat tree's page objects.
    void startPageTreeCheck();
    void stopPageTreeCheck(); // not under the document lock
    // Checks up to that many page objects (under the document lock); true
    // once the tree is checked in full.
    bool checkPageTreeUnderLock(size_t pages);
    void finishFind();
    // Gives a written copy the encryption of the file this document was read from.
    void keepEncryption(pdf_document* copy);

    std::shared_ptr<mu::DocCore> m_core;
    // Page objects; null until first asked for, when m_lazyRefs holds the
    // page's reference instead (a flat tree read without parsing every page).
    // Changes of m_pages hold the document lock and m_pagesMutex (in that
    // order); readers hold either, so looking up a page that is already made
    // never waits for the document lock.
    std::vector<std::shared_ptr<PDFPage>> m_pages;
    mutable std::mutex m_pagesMutex;
    std::vector<pdf_obj*> m_lazyRefs;
    // The set-up of made pages (under the document lock). While it runs on
    // a page just made, that page is not handed out without the document
    // lock: m_pageInSetup is its index, or m_allPagesInSetup is set while a
    // re-read tree's pages get theirs (both under m_pagesMutex).
    PageSetup m_pageSetup;
    qint64 m_pageInSetup = -1;
    bool m_allPagesInSetup = false;
    bool m_treeIsFlat = false;
    // The page tree check: done, next index to check, a careful re-read not
    // yet told to observers (all under the document lock; done is also read
    // without it).
    std::atomic<bool> m_pageTreeChecked { true };
    size_t m_nextPageToCheck = 0;
    bool m_pagesReloaded = false;
    std::atomic<bool> m_stopPageTreeCheck { false };
    std::thread m_pageTreeChecker;
    QString m_path;
    bool m_repaired = false;
    QStringList m_writeWarnings; // under the document lock
    int m_pagesLostOnLoad = 0;
    bool m_encrypted = false;
    int m_accessLevel = 2; // 0 locked, 1 user, 2 owner
    QByteArray m_password; // the one that unlocked the file (under the document lock)
    PDFDocumentDelegate* m_delegate = nullptr;
    mutable std::shared_ptr<PDFOutline> m_outlineRoot;
    mutable bool m_outlineLoaded = false; // read from the file on first use

    // Graft maps of recent source documents: shared resources (fonts,
    // images) of pages moved in one after another are copied once.
    struct GraftCache;
    std::shared_ptr<GraftCache> m_graftCache;

    std::thread m_findThread;
    int m_findThreads = -1;
    std::shared_ptr<std::atomic<bool>> m_findCancel;
    std::shared_ptr<std::atomic<bool>> m_findRunning;
    mutable std::mutex m_findMutex;
};

} // namespace plat
