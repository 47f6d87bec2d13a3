#include "platform/pdf/PageTextReader.h"

#include "platform/pdf/BoundedAppearance.h"
#include "platform/pdf/Engine.h"
#include "platform/pdf/RenderInternal.h"
#include "platform/pdf/TextPage.h"

#include "platform/base/Dispatch.h"

#include <QHash>

#include <unicode/ubidi.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace plat::mu {

namespace {

// Runs the page's content into a text device the way the page is drawn
// (its transform, default colour spaces, the "View" usage of optional
// content), except that the shadings the page paints with "sh" are not
// loaded: no text comes from them, and a page's gradients can take megabytes
// of sampled functions that would be read and kept for nothing. (Text filled
// with a shading pattern still loads it: the text is read through it.)
void runForText(fz_context* c, pdf_page* page, fz_device* dev, fz_cookie* cookie)
{
    pdf_document* doc = page->doc;
    pdf_processor* proc = nullptr;
    fz_default_colorspaces* defaults = nullptr;
    fz_var(proc);
    fz_var(defaults);
    if (cookie && page->super.incomplete)
        cookie->incomplete = 1;
    fz_try(c)
    {
        defaults = pdf_load_default_colorspaces(c, doc, page);
        if (defaults)
            fz_set_default_colorspaces(c, dev, defaults);
        fz_rect mediabox;
        fz_matrix ctm;
        pdf_page_transform(c, page, &mediabox, &ctm);
        pdf_obj* resources = pdf_page_resources(c, page);
        pdf_obj* contents = pdf_page_contents(c, page);
        proc = pdf_new_run_processor(c, dev, ctm, "View", nullptr, defaults, cookie);
        proc->op_sh = nullptr;
        pdf_process_contents(c, proc, doc, resources, contents, cookie);
        pdf_close_processor(c, proc);
    }
    fz_always(c)
    {
        pdf_drop_processor(c, proc);
        fz_drop_default_colorspaces(c, defaults);
    }
    fz_catch(c)
    {
        fz_rethrow(c);
    }
}

} // namespace

fz_stext_page* readContentText(fz_context* c, pdf_page* page, fz_cookie* cookie, bool images)
{
    fz_stext_options opts {};
    opts.flags = images ? FZ_STEXT_PRESERVE_IMAGES : 0;
    fz_stext_page* text = fz_new_stext_page(c, pdf_bound_page(c, page));
    fz_device* dev = nullptr;
    fz_var(dev);
    fz_try(c)
    {
        dev = fz_new_stext_device(c, text, &opts);
        fz_try(c)
        {
            runForText(c, page, dev, cookie);
        }
        fz_catch(c)
        {
            if (fz_caught(c) == FZ_ERROR_ABORT || fz_caught(c) == FZ_ERROR_MEMORY)
                fz_rethrow(c);
            fz_warn(c, "page text read in part: %s", fz_caught_message(c));
        }
        fz_close_device(c, dev);
    }
    fz_always(c)
    {
        fz_drop_device(c, dev);
    }
    fz_catch(c)
    {
        fz_drop_stext_page(c, text);
        fz_rethrow(c);
    }
    return text;
}

std::vector<const fz_stext_char*> logicalOrder(const fz_stext_line* line)
{
    std::vector<const fz_stext_char*> chars;
    for (const fz_stext_char* ch = line->first_char; ch; ch = ch->next)
        chars.push_back(ch);
    // The line as UTF-16 and the character each unit belongs to.
    QString text;
    std::vector<size_t> charOfUnit;
    int rightToLeft = 0, leftToRight = 0; // strong characters
    for (size_t i = 0; i < chars.size(); ++i) {
        const char32_t u = textUnit(chars[i]->c);
        const QChar::Direction d = QChar::direction(u);
        rightToLeft += d == QChar::DirR || d == QChar::DirAL;
        leftToRight += d == QChar::DirL;
        if (QChar::requiresSurrogates(u)) {
            text.append(QChar(QChar::highSurrogate(u)));
            text.append(QChar(QChar::lowSurrogate(u)));
            charOfUnit.push_back(i);
        } else {
            text.append(QChar(char16_t(u)));
        }
        charOfUnit.push_back(i);
    }
    if (!rightToLeft)
        return chars;
    // Drawn in visual order: each character no further back along the line
    // than the one before (a writer that draws right-to-left text from its
    // right end gives it in reading order already).
    const fz_point dir = line->dir;
    const auto along = [&](const fz_stext_char* ch) {
        const fz_quad& q = ch->quad;
        return (q.ul.x + q.ll.x) / 2 * dir.x + (q.ul.y + q.ll.y) / 2 * dir.y;
    };
    for (size_t i = 1; i < chars.size(); ++i)
        if (along(chars[i]) < along(chars[i - 1]) - std::max(1.0f, chars[i]->size / 4))
            return chars;
    UErrorCode status = U_ZERO_ERROR;
    UBiDi* bidi = ubidi_openSized(int32_t(text.size()), 0, &status);
    ubidi_setReorderingMode(bidi, UBIDI_REORDER_INVERSE_LIKE_DIRECT);
    // A line mostly of right-to-left letters is read from its right end.
    ubidi_setPara(bidi, reinterpret_cast<const UChar*>(text.utf16()), int32_t(text.size()),
        rightToLeft > leftToRight ? UBIDI_RTL : UBIDI_LTR, nullptr, &status);
    std::vector<int32_t> map(size_t(text.size()), 0);
    if (U_SUCCESS(status))
        ubidi_getVisualMap(bidi, map.data(), &status);
    if (bidi)
        ubidi_close(bidi);
    if (!U_SUCCESS(status))
        return chars;
    std::vector<const fz_stext_char*> logical;
    logical.reserve(chars.size());
    std::vector<char> taken(chars.size(), 0);
    for (int32_t unit : map) {
        if (unit < 0 || size_t(unit) >= charOfUnit.size())
            continue;
        const size_t i = charOfUnit[size_t(unit)];
        if (!taken[i]) {
            taken[i] = 1;
            logical.push_back(chars[i]);
        }
    }
    return logical.size() == chars.size() ? logical : chars;
}

QString contentString(const fz_stext_page* text)
{
    qsizetype count = 0;
    for (const fz_stext_block* b = text->first_block; b; b = b->next)
        if (b->type == FZ_STEXT_BLOCK_TEXT)
            for (const fz_stext_line* ln = b->u.t.first_line; ln; ln = ln->next)
                for (const fz_stext_char* ch = ln->first_char; ch; ch = ch->next)
                    count += 2;
    QString s;
    s.reserve(count);
    bool first = true;
    for (const fz_stext_block* b = text->first_block; b; b = b->next) {
        if (b->type != FZ_STEXT_BLOCK_TEXT)
            continue;
        for (const fz_stext_line* ln = b->u.t.first_line; ln; ln = ln->next) {
            if (!ln->first_char)
                continue;
            if (!first)
                s.append(QLatin1Char('\n'));
            first = false;
            for (const fz_stext_char* ch : logicalOrder(ln)) {
                const char32_t u = textUnit(ch->c);
                if (QChar::requiresSurrogates(u)) {
                    s.append(QChar(QChar::highSurrogate(u)));
                    s.append(QChar(QChar::lowSurrogate(u)));
                } else {
                    s.append(QChar(char16_t(u)));
                }
            }
        }
    }
    return s;
}

std::shared_ptr<TextPage> textPageOf(fz_context* c, const fz_stext_page* st, const QTransform& muToUser)
{
    auto tp = std::make_shared<TextPage>();
    {
        size_t count = 0;
        for (fz_stext_block* b = st->first_block; b; b = b->next)
            if (b->type == FZ_STEXT_BLOCK_TEXT)
                for (fz_stext_line* ln = b->u.t.first_line; ln; ln = ln->next) {
                    ++count;
                    for (fz_stext_char* ch = ln->first_char; ch; ch = ch->next)
                        count += 1;
                }
        tp->m_chars.reserve(count);
        tp->m_text.reserve(qsizetype(count));
    }
    QHash<fz_font*, int> fontIndex;
    int line = 0;
    bool first = true;
    for (fz_stext_block* b = st->first_block; b; b = b->next) {
        if (b->type != FZ_STEXT_BLOCK_TEXT)
            continue;
        for (fz_stext_line* ln = b->u.t.first_line; ln; ln = ln->next) {
            if (!ln->first_char)
                continue;
            if (!first) {
                tp->m_text.append(QLatin1Char('\n'));
                tp->appendChar({}, -1, {});
            }
            first = false;
            for (const fz_stext_char* ch : logicalOrder(ln)) {
                const char32_t u = textUnit(ch->c);
                TextPage::Quad quad;
                const fz_quad q = ch->quad;
                quad.p[0] = muToUser.map(QPointF(q.ul.x, q.ul.y));
                quad.p[1] = muToUser.map(QPointF(q.ur.x, q.ur.y));
                quad.p[2] = muToUser.map(QPointF(q.lr.x, q.lr.y));
                quad.p[3] = muToUser.map(QPointF(q.ll.x, q.ll.y));
                quad.empty = false;
                TextPage::Style style;
                style.size = ch->size;
                style.color = QRgb(0xFF000000u | unsigned(ch->color & 0xFFFFFF));
                if (ch->font) {
                    auto it = fontIndex.find(ch->font);
                    if (it == fontIndex.end()) {
                        TextPage::Font f;
                        f.name = QString::fromUtf8(fz_font_name(c, ch->font));
                        f.bold = fz_font_is_bold(c, ch->font);
                        f.italic = fz_font_is_italic(c, ch->font);
                        tp->m_fonts.push_back(f);
                        it = fontIndex.insert(ch->font, int(tp->m_fonts.size() - 1));
                    }
                    style.font = *it;
                }
                if (QChar::requiresSurrogates(u)) {
                    tp->m_text.append(QChar(QChar::highSurrogate(u)));
                    tp->m_text.append(QChar(QChar::lowSurrogate(u)));
                    tp->appendChar(quad, line, style);
                    tp->appendChar(quad, line, style);
                } else {
                    tp->m_text.append(QChar(char16_t(u)));
                    tp->appendChar(quad, line, style);
                }
            }
            ++line;
        }
    }
    tp->m_lines = line;
    return tp;
}

std::vector<qsizetype> matchesIn(const QString& s, const QString& text, Qt::CaseSensitivity cs)
{
    std::vector<qsizetype> out;
    if (text.isEmpty())
        return out;
    for (qsizetype i = s.indexOf(text, 0, cs); i >= 0; i = s.indexOf(text, i + text.size(), cs))
        out.push_back(i);
    return out;
}

std::optional<FindSource> findSourceOf(const Core& core, const QByteArray& password)
{
    pdf_document* doc = core ? core->doc : nullptr;
    if (!doc || (core->sourceFile < 0 && !core->sourceBytes))
        return std::nullopt;
    const bool changed
        = run([&](fz_context* c) { return pdf_has_unsaved_changes(c, doc) || pdf_was_repaired(c, doc); });
    if (changed)
        return std::nullopt;
    FindSource source;
    source.core = core;
    source.file = core->sourceFile;
    source.bytes = core->sourceBytes.get();
    source.password = password;
    return source;
}

int objectNumber(fz_context* c, pdf_obj* obj)
{
    if (!obj)
        return 0;
    return pdf_is_indirect(c, obj) ? pdf_to_num(c, obj) : pdf_obj_parent_num(c, obj);
}

int findThreadCount(size_t pageCount)
{
    // Below this many pages the find is over before readers have opened.
    constexpr size_t kFewestPages = 32;
    const unsigned cores = std::thread::hardware_concurrency();
    if (pageCount < kFewestPages || cores < 2)
        return 0;
    return int(std::clamp(cores - 1, 1u, 8u));
}

namespace {

using ReaderDocument = Owned<pdf_document, pdf_drop_document>;

std::atomic<quint64> g_pagesRead { 0 };

// What a reader keeps of the fonts and objects it has read, for the next pages.
constexpr std::size_t kReaderStoreBytes = std::size_t(64) << 20;

// What the readers have done, handed to the calling thread.
struct ReadShare
{
    enum State : char { Pending, Read, Left };
    std::mutex mutex;
    std::condition_variable ready;
    std::vector<State> pages; // under mutex
    int reading = 0; // readers still at work (under mutex)
    std::atomic<size_t> next { 0 }; // the next page to take
    std::atomic<bool> stop { false };
};

// A reader's own copy of the document, or null when it cannot be opened
// (or unlocked) again.
ReaderDocument openReader(const FindSource& source)
{
    const QByteArray path = QByteArray("/proc/self/fd/") + QByteArray::number(source.file);
    ReaderDocument doc(run([&](fz_context* c) {
        pdf_document* d = nullptr;
        fz_stream* s = nullptr;
        fz_var(d);
        fz_var(s);
        fz_try(c)
        {
            // The bytes belong to the document's context: read, never kept here.
            s = source.bytes ? fz_open_memory(c, source.bytes->data, source.bytes->len)
                             : fz_open_file(c, path.constData());
            d = pdf_open_document_with_stream(c, s);
        }
        fz_always(c)
        {
            fz_drop_stream(c, s);
        }
        fz_catch(c)
        {
            fz_rethrow(c);
        }
        return d;
    }));
    const bool locked = run([&](fz_context* c) {
        return pdf_needs_password(c, doc.get())
            && !pdf_authenticate_password(c, doc.get(), source.password.constData());
    });
    // A reading that needed repairs is not the document's reading.
    if (locked || run([&](fz_context* c) { return pdf_was_repaired(c, doc.get()); }))
        return nullptr;
    return doc;
}

// Where a reader's copy has the pages of the document: the first pages it
// takes are found by walking the page tree, which costs little near the
// tree's start, so that they are read at once; the rest through MuPDF's
// cache of the page tree, whose making reads every page object (a while in
// a large file) and which then finds every page at once.
class ReaderPages
{
public:
    ReaderPages(pdf_document* doc, const std::vector<int>& pageObjects)
        : m_doc(doc)
        , m_pageObjects(pageObjects)
    {
    }
    ~ReaderPages()
    {
        if (m_mapped)
            run([&](fz_context* c) { pdf_drop_page_tree(c, m_doc); });
    }
    ReaderPages(const ReaderPages&) = delete;
    ReaderPages& operator=(const ReaderPages&) = delete;

    // The index here of the document's page i, or -1 when this copy has no
    // such page.
    int indexOf(size_t i)
    {
        if (!m_mapped && m_walked < kWalkedPages) {
            ++m_walked;
            // In an unchanged document the page is most likely at the same
            // index; its object number tells.
            try {
                const int number = run(
                    [&](fz_context* c) { return objectNumber(c, pdf_lookup_page_obj(c, m_doc, int(i))); });
                if (number == m_pageObjects[i])
                    return int(i);
            } catch (const PDFError&) {
                // Not there: the map tells.
            }
        }
        if (!m_mapped && !m_failed)
            map();
        if (m_failed)
            return -1;
        const int number = m_pageObjects[i];
        return run([&](fz_context* c) {
            pdf_obj* ref = pdf_new_indirect(c, m_doc, number, 0);
            int index = -1;
            fz_var(index);
            fz_try(c)
            {
                index = pdf_lookup_page_number(c, m_doc, ref);
            }
            fz_always(c)
            {
                pdf_drop_obj(c, ref);
            }
            fz_catch(c)
            {
                fz_rethrow(c);
            }
            return index;
        });
    }

    // Loads the page at index here, which indexOf() gave for the document's
    // page i. Through the page tree cache MuPDF 1.21 hands out a reference
    // with the page object it finds (without the cache it lends it), which
    // pdf_load_page keeps besides its own and never drops: every page read
    // would keep its dictionary, and what only that holds, after the copy is
    // dropped. The dictionary's count of references before and after the
    // load shows whether the load took one reference or two; the one handed
    // out is dropped here.
    Page load(int index, size_t i)
    {
        if (!m_mapped)
            return Page(run([&](fz_context* c) {
                boundAppearanceSynthesis(c, m_doc, pdf_lookup_page_obj(c, m_doc, index), nullptr);
                return pdf_load_page(c, m_doc, index);
            }));
        const Obj dict(run([&](fz_context* c) { return pdf_load_object(c, m_doc, m_pageObjects[i]); }));
        const int before = run([&](fz_context* c) { return pdf_obj_refs(c, dict.get()); });
        Page page(run([&](fz_context* c) {
            boundAppearanceSynthesis(c, m_doc, dict.get(), nullptr);
            return pdf_load_page(c, m_doc, index);
        }));
        pdf_obj* const obj = dict.get();
        if (page->obj == obj && run([&](fz_context* c) { return pdf_obj_refs(c, obj); }) == before + 2)
            run([&](fz_context* c) { pdf_drop_obj(c, obj); });
        return page;
    }

    // Whether the map could not be made: the reader then stops.
    bool failed() const { return m_failed; }

private:
    static constexpr int kWalkedPages = 8;

    void map()
    {
        try {
            run([&](fz_context* c) { pdf_load_page_tree(c, m_doc); });
            m_mapped = true;
        } catch (const PDFError&) {
            m_failed = true;
        }
    }

    pdf_document* m_doc;
    const std::vector<int>& m_pageObjects;
    bool m_mapped = false;
    bool m_failed = false;
    int m_walked = 0;
};

// Reads the content text of the document's page i, at index here, and hands
// it to read.
void readPage(ReaderPages& pages, int index, size_t i, const ReadText::Reader& read)
{
    CookieBox box;
    fz_cookie* cookie = &box.cookie;
    StextPage st;
    ReadText text;
    {
        // The same limit as a page's own text.
        Deadline deadline(cookie, 60000);
        Page page = pages.load(index, i);
        st.reset(run([&](fz_context* c) { return readContentText(c, page.get(), cookie); }));
        pdf_obj* obj = page->obj;
        const fz_matrix ctm = run([&](fz_context* c) {
            fz_rect media;
            fz_matrix m;
            pdf_page_obj_transform(c, obj, &media, &m);
            return m;
        });
        text.muToUser = toQt(ctm).inverted();
    }
    if (!mu::isAborted(cookie)) {
        text.text = st.get();
        ++g_pagesRead;
    }
    read(i, text);
}

void readPages(ReadShare& share, const FindSource& source, const std::vector<int>& pageObjects,
    const std::atomic<bool>& cancel, const ReadText::Reader& read)
{
    try {
        // Its own context: the readers would otherwise wait on one another
        // for every block MuPDF allocates and every font it keeps.
        OwnThreadContext own(kReaderStoreBytes);
        ReaderDocument doc = openReader(source);
        if (doc) {
            ReaderPages pages(doc.get(), pageObjects);
            while (!cancel && !share.stop) {
                const size_t i = share.next++;
                if (i >= pageObjects.size())
                    break;
                ReadShare::State state = ReadShare::Left;
                try {
                    if (const int at = pages.indexOf(i); at >= 0) {
                        readPage(pages, at, i, read);
                        state = ReadShare::Read;
                    }
                } catch (const PDFError&) {
                    // Left to the document, which reports what fails.
                }
                {
                    std::lock_guard l(share.mutex);
                    share.pages[i] = state;
                }
                share.ready.notify_all();
                if (pages.failed())
                    break;
            }
        }
    } catch (const PDFError& e) {
        logInfo(QStringLiteral("A page reader could not read the document again: %1").arg(e.message()));
    } catch (const std::exception& e) {
        // The pages it has not taken are left to the others, or to the document.
        logInfo(QStringLiteral("A page reader stopped: %1").arg(QString::fromUtf8(e.what())));
    }
    {
        std::lock_guard l(share.mutex);
        --share.reading;
    }
    share.ready.notify_all();
}

} // namespace

void readInPages(const FindSource& source, const std::vector<int>& pageObjects, int threads,
    const std::atomic<bool>& cancel, const ReadText::Reader& read,
    const std::function<void(size_t, bool)>& handed)
{
    ReadShare share;
    share.pages.resize(pageObjects.size(), ReadShare::Pending);
    std::vector<std::thread> readers;
    readers.reserve(size_t(threads));
    const auto startReaders = [&](int count) {
        {
            std::lock_guard l(share.mutex);
            share.reading += count;
        }
        for (int t = 0; t < count; ++t)
            readers.push_back(Dispatch::thread(
                "Reading pages", [&] { readPages(share, source, pageObjects, cancel, read); }));
    };
    // One reader starts at once and the others once the first page is in
    // (or takes long): starting together they would take the cores the
    // first page needs, and the first page's results would wait.
    startReaders(std::min(threads, 1));
    const auto startTheOthers = [&] {
        if (int(readers.size()) < threads)
            startReaders(threads - int(readers.size()));
    };
    for (size_t i = 0; i < pageObjects.size() && !cancel; ++i) {
        if (i > 0)
            startTheOthers();
        ReadShare::State state = ReadShare::Pending;
        {
            std::unique_lock l(share.mutex);
            // The cancel flag is set without a word to this thread: look at
            // it now and then.
            while (share.pages[i] == ReadShare::Pending && share.reading > 0 && !cancel) {
                if (share.ready.wait_for(l, std::chrono::milliseconds(50)) == std::cv_status::timeout
                    && int(readers.size()) < threads) {
                    l.unlock();
                    startTheOthers();
                    l.lock();
                }
            }
            state = share.pages[i];
        }
        if (cancel)
            break;
        // Without readers left, the document reads the page itself.
        handed(i, state == ReadShare::Read);
    }
    share.stop = true;
    for (std::thread& t : readers)
        t.join();
}

void findInPages(const FindSource& source, const std::vector<int>& pageObjects, const QString& text,
    Qt::CaseSensitivity cs, int threads, const std::atomic<bool>& cancel,
    const std::function<void(size_t, PageMatches&&)>& deliver)
{
    std::vector<PageMatches> found(pageObjects.size());
    readInPages(
        source, pageObjects, threads, cancel,
        [&](size_t i, const ReadText& read) {
            PageMatches& page = found[i];
            page.read = true;
            if (!read.text) {
                if (!cancel)
                    logWarning(QStringLiteral("Find skipped page %1: Reading the page text took too long.")
                                   .arg(i + 1));
                return;
            }
            page.offsets = matchesIn(contentString(read.text), text, cs);
        },
        [&](size_t i, bool read) { deliver(i, read ? std::move(found[i]) : PageMatches {}); });
}

quint64 pagesReadByFindReaders()
{
    return g_pagesRead;
}

} // namespace plat::mu
