// A PDF document's text and finding text in it: at once, or page by page on
// a thread of its own (reading the pages on several threads when it can),
// telling of each match and page, and cancelled at any time.
#include "platform/pdf/PDFDocument.h"

#include "platform/base/Dispatch.h"
#include "platform/pdf/MuPDF.h"
#include "platform/pdf/PDFPage.h"
#include "platform/pdf/PDFSelection.h"
#include "platform/pdf/PageTextReader.h"

#include <atomic>
#include <optional>
#include <thread>

namespace plat {

using namespace mu;

QString PDFDocument::string() const
{
    QString s;
    for (const auto& p : pages())
        s += p->string();
    return s;
}

std::vector<PDFSelection> PDFDocument::findString(const QString& text, unsigned options) const
{
    std::vector<PDFSelection> out;
    if (text.isEmpty())
        return out;
    const Qt::CaseSensitivity cs
        = (options & PDFFindCaseInsensitive) ? Qt::CaseInsensitive : Qt::CaseSensitive;
    for (const auto& p : pages())
        for (qsizetype i : matchesIn(p->string(), text, cs))
            out.push_back(PDFSelection(p, i, text.size()));
    return out;
}

void PDFDocument::beginFindString(const QString& text, unsigned options)
{
    cancelFindString();
    std::lock_guard l(m_findMutex);
    auto cancel = std::make_shared<std::atomic<bool>>(false);
    auto running = std::make_shared<std::atomic<bool>>(true);
    m_findCancel = cancel;
    m_findRunning = running;
    const auto snapshot = pages();
    // Readers of their own can read the pages of an unchanged document on
    // other threads (PageTextReader.h); each page needs its object number.
    std::optional<FindSource> source;
    std::vector<int> pageObjects;
    const int threads = m_findThreads >= 0 ? m_findThreads : findThreadCount(snapshot.size());
    if (threads > 0 && !text.isEmpty()) {
        Lock lock(m_core->mutex);
        source = findSourceOf(m_core, m_password);
        pageObjects.reserve(snapshot.size());
        for (const auto& p : snapshot) {
            pdf_obj* obj = p->pageObject();
            pageObjects.push_back(run([&](fz_context* c) { return objectNumber(c, obj); }));
        }
    }
    m_findThread = Dispatch::thread(
        "Finding", [this, text, options, cancel, running, snapshot, source, pageObjects, threads] {
            post(PDFNotification::DidBeginFind);
            // What the find cannot go on with (a page whose text does not fit in
            // memory) ends it as if it had come to the last page: the user is
            // told, and the document is not left finding forever.
            Dispatch::guard("Finding", [&] {
                const Qt::CaseSensitivity cs
                    = (options & PDFFindCaseInsensitive) ? Qt::CaseInsensitive : Qt::CaseSensitive;
                const auto report = [&](size_t pi, const std::vector<qsizetype>& offsets) {
                    for (qsizetype i : offsets) {
                        if (*cancel)
                            return;
                        const PDFSelection sel(snapshot[pi], i, text.size());
                        if (m_delegate)
                            m_delegate->didMatchString(sel);
                        if (matchHandler)
                            matchHandler(sel);
                    }
                    if (!*cancel)
                        post(PDFNotification::DidEndPageFind,
                            { { PDFNotification::PageIndexKey, qint64(pi) } });
                };
                // A page the readers leave is read through the document.
                const auto findThrough = [&](size_t pi) {
                    QString s;
                    try {
                        s = snapshot[pi]->string();
                    } catch (const PDFError& e) {
                        logWarning(QStringLiteral("Find skipped page %1: %2").arg(pi + 1).arg(e.message()));
                    }
                    report(pi, matchesIn(s, text, cs));
                };
                if (source) {
                    findInPages(
                        *source, pageObjects, text, cs, threads, *cancel, [&](size_t pi, PageMatches&& page) {
                            if (page.read)
                                report(pi, page.offsets);
                            else
                                findThrough(pi);
                        });
                } else {
                    for (size_t pi = 0; pi < snapshot.size() && !*cancel; ++pi)
                        findThrough(pi);
                }
            });
            // Not finding any more by the time the end is announced: an observer
            // that sees isFinding() then knows the end is that of an older find.
            *running = false;
            post(PDFNotification::DidEndFind);
        });
}

void PDFDocument::setFindThreads(int threads)
{
    m_findThreads = threads;
}

quint64 PDFDocument::pagesReadOnFindThreads()
{
    return pagesReadByFindReaders();
}

bool PDFDocument::isFinding() const
{
    std::lock_guard l(m_findMutex);
    return m_findRunning && *m_findRunning;
}

void PDFDocument::cancelFindString()
{
    std::thread t;
    {
        std::lock_guard l(m_findMutex);
        if (m_findCancel)
            *m_findCancel = true;
        t = std::move(m_findThread);
    }
    if (t.joinable()) {
        if (t.get_id() == std::this_thread::get_id())
            t.detach();
        else
            t.join();
    }
}

void PDFDocument::waitForFind()
{
    std::thread t;
    {
        std::lock_guard l(m_findMutex);
        t = std::move(m_findThread);
    }
    if (t.joinable())
        t.join();
}

} // namespace plat
