/*
 * Hands the text of each page in a list to a callback, read either on reader threads or through
 * the page objects on the calling thread. scanPageTexts() picks the way: it asks for a source
 * under the document's lock and, without one, walks the pages itself. Both ways wrap the text in
 * the same interface, and a page the readers hand back goes through its page object after all.
 */
#include "platform/pdf/PageTextScan.h"

#include "platform/pdf/MuPDF.h"
#include "platform/pdf/PDFDocument.h"
#include "platform/pdf/PDFPage.h"
#include "platform/pdf/PageTextReader.h"
#include "platform/pdf/TextPage.h"

#include <optional>

namespace plat {

using namespace mu;

namespace {

std::atomic<int> g_scanThreads { -1 };

// A page's text as a reader read it: the string at once, where its
// characters lie only when asked.
class ReaderPageText : public PDFPageTextScan
{
public:
    explicit ReaderPageText(const ReadText& read)
        : m_read(read)
        , m_string(read.text ? contentString(read.text) : QString())
    {
    }
    const QString& string() const override { return m_string; }
    std::vector<QRectF> lineBoundsOfRange(qint64 location, qint64 length) const override
    {
        if (!m_read.text)
            return {};
        if (!m_layout)
            m_layout = textPageOf(ctx(), m_read.text, m_read.muToUser);
        return m_layout->lineBoundsOfRange(location, length);
    }

private:
    // A reference, not a copy: this object is good only inside the read callback, while the text
    // lives.
    const ReadText& m_read;
    QString m_string;
    mutable std::shared_ptr<TextPage> m_layout;
};

// A page's text read through the page.
class OwnPageText : public PDFPageTextScan
{
public:
    explicit OwnPageText(const PDFPage& page)
        : m_text(page.textPage())
    {
    }
    const QString& string() const override { return m_text->string(); }
    std::vector<QRectF> lineBoundsOfRange(qint64 location, qint64 length) const override
    {
        return m_text->lineBoundsOfRange(location, length);
    }

private:
    std::shared_ptr<const TextPage> m_text;
};

} // namespace

void setPageScanThreads(int threads)
{
    g_scanThreads = threads;
}

void scanPageTexts(const PDFDocument& document, const std::vector<std::shared_ptr<PDFPage>>& pages,
    const std::atomic<bool>& cancel, const std::function<void(size_t, const PDFPageTextScan&)>& examine,
    const std::function<void(size_t)>& examined)
{
    const auto throughThePage = [&](size_t i) {
        // A null page has nothing to examine but is still reported, so the positions examined gets
        // have no gaps.
        if (pages[i])
            examine(i, OwnPageText(*pages[i]));
        examined(i);
    };
    std::optional<FindSource> source;
    std::vector<int> pageObjects;
    // Read once, so a change during the scan does not affect it: 0 leaves source empty, a negative
    // value asks findThreadCount().
    const int asked = g_scanThreads;
    const int threads = asked >= 0 ? asked : findThreadCount(pages.size());
    const std::shared_ptr<DocCore> core = document.core();
    if (threads > 0 && core) {
        Lock lock(core->mutex);
        // Readers open the file again without a password: an encrypted file
        // that needs one is read through its pages.
        source = findSourceOf(core, QByteArray());
        pageObjects.reserve(pages.size());
        for (const auto& p : pages) {
            pdf_obj* obj = p ? p->pageObject() : nullptr;
            // A page of another document is no page of this file.
            const bool ours = p && p->document() == &document;
            // 0 holds the place of a null or foreign page, keeping positions equal in both lists:
            // own, null, own might give 12, 0, 15.
            pageObjects.push_back(ours ? run([&](fz_context* c) { return objectNumber(c, obj); }) : 0);
        }
    }
    if (!source) {
        for (size_t i = 0; i < pages.size() && !cancel; ++i)
            throughThePage(i);
        return;
    }
    readInPages(
        *source, pageObjects, threads, cancel,
        [&](size_t i, const ReadText& read) { examine(i, ReaderPageText(read)); },
        [&](size_t i, bool read) {
            // examine already ran on the reader's thread; otherwise it runs here, just before
            // examined.
            if (read)
                examined(i);
            else
                throughThePage(i);
        });
}

} // namespace plat
