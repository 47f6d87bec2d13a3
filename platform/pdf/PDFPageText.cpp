// A page's text and selections: its text page (read once, kept in the
// page cache), characters and their bounds, images under a point, and
// selections by range, rectangle, word, line or from point to point.
#include "platform/pdf/PDFPage.h"

#include "platform/pdf/MuPDF.h"
#include "platform/pdf/PDFSelection.h"
#include "platform/pdf/PageCache.h"
#include "platform/pdf/PageTextReader.h"
#include "platform/pdf/RenderInternal.h"
#include "platform/pdf/TextPage.h"

#include <algorithm>

namespace plat {

using namespace mu;

namespace {

// One pass over the page's content into a text page, under the document lock
// (no display list kept); images are placed only when asked for. Sets the
// transform from MuPDF's space to the page's.
StextPage readPageContent(const PDFPage& p, fz_cookie* cookie, bool images, QTransform& muToUser)
{
    const Core c = p.core();
    Lock lock(c->mutex);
    pdf_obj* obj = p.pageObject();
    const qint64 hint = p.index();
    bool ok = false;
    muToUser = p.userToMuPDF().inverted(&ok);
    LoadedPage page(c, obj, hint == PDFNotFound ? -1 : hint);
    pdf_page* pp = page.get();
    return StextPage(run([&](fz_context* cc) { return readContentText(cc, pp, cookie, images); }));
}

} // namespace

std::shared_ptr<const TextPage> PDFPage::textPage() const
{
    PDFResult<std::shared_ptr<const TextPage>> text = guardPDF("textPage", [&] { return loadTextPage(); });
    return text ? std::move(text).value() : std::make_shared<const TextPage>();
}

std::shared_ptr<const TextPage> PDFPage::loadTextPage() const
{
    const quint64 ver = m_version.load();
    {
        std::lock_guard l(m_stateMutex);
        // The cache entry goes when the page changes, so a live one is current.
        if (auto text = m_text.lock(); text && m_version.load() == ver) {
            if (!PageCache::instance().touch(text.get()))
                PageCache::instance().insert(text, text->bytes(), PageCache::Kind::Text);
            return text;
        }
    }
    // Content only, straight into the text device.
    RenderCancel cancel;
    fz_cookie* cookie = &cancel.box()->cookie;
    Deadline deadline(cookie, 60000);
    QTransform muToUser;
    const StextPage st = readPageContent(*this, cookie, false, muToUser);
    if (mu::isAborted(cookie))
        throw PDFError(PDFError::Aborted, QStringLiteral("Reading the page text took too long."));
    std::shared_ptr<TextPage> tp = textPageOf(ctx(), st.get(), muToUser);
    std::lock_guard l(m_stateMutex);
    if (m_version.load() == ver) {
        if (auto old = m_text.lock())
            PageCache::instance().remove(old.get());
        m_text = tp;
        PageCache::instance().insert(tp, tp->bytes(), PageCache::Kind::Text);
    }
    return tp;
}

QString PDFPage::string() const
{
    return textPage()->string();
}
qint64 PDFPage::numberOfCharacters() const
{
    return textPage()->string().size();
}
QRectF PDFPage::characterBoundsAtIndex(qint64 index) const
{
    return textPage()->boundsOf(index);
}
qint64 PDFPage::characterIndexAtPoint(const QPointF& point) const
{
    return textPage()->indexAtPoint(point);
}

bool PDFPage::isImageAtPoint(const QPointF& point) const
{
    const auto text = textPage();
    // Where images lie is read once for the text of this version, in a pass
    // of its own (the text's pass leaves images undecoded).
    const std::vector<QRectF>& images = text->imageRects([&] {
        std::vector<QRectF> rects;
        guardPDF("imageRects", [&] {
            RenderCancel cancel;
            fz_cookie* cookie = &cancel.box()->cookie;
            Deadline deadline(cookie, 60000);
            QTransform muToUser;
            const StextPage st = readPageContent(*this, cookie, true, muToUser);
            for (const fz_stext_block* b = st->first_block; b; b = b->next)
                if (b->type == FZ_STEXT_BLOCK_IMAGE)
                    rects.push_back(muToUser.mapRect(
                        QRectF(QPointF(b->bbox.x0, b->bbox.y0), QPointF(b->bbox.x1, b->bbox.y1))
                            .normalized()));
            return true;
        });
        return rects;
    });
    return std::any_of(images.begin(), images.end(), [&](const QRectF& r) { return r.contains(point); });
}

// ---- selections -------------------------------------------------------------------------

PDFSelection PDFPage::selectionForRange(qint64 location, qint64 length) const
{
    const qint64 n = numberOfCharacters();
    const qint64 b = std::clamp<qint64>(location, 0, n);
    const qint64 e = std::clamp<qint64>(location + std::max<qint64>(length, 0), b, n);
    if (e <= b)
        return {};
    return PDFSelection(std::const_pointer_cast<PDFPage>(shared_from_this()), b, e - b);
}

PDFSelection PDFPage::selectionForRect(const QRectF& rect) const
{
    auto tp = textPage();
    const QRectF r = rect.normalized();
    PDFSelection sel;
    auto self = std::const_pointer_cast<PDFPage>(shared_from_this());
    qint64 runStart = -1;
    const qint64 n = qint64(tp->chars().size());
    for (qint64 i = 0; i <= n; ++i) {
        bool in = false;
        if (i < n) {
            const auto& ch = tp->chars()[size_t(i)];
            in = !ch.isEmpty() && r.contains(ch.boundingRect().center());
            // A separator between two selected characters stays selected.
            if (ch.isEmpty() && runStart >= 0 && i + 1 < n) {
                const auto& next = tp->chars()[size_t(i + 1)];
                in = !next.isEmpty() && r.contains(next.boundingRect().center());
            }
        }
        if (in && runStart < 0)
            runStart = i;
        if (!in && runStart >= 0) {
            sel.addSelection(PDFSelection(self, runStart, i - runStart));
            runStart = -1;
        }
    }
    return sel;
}

PDFSelection PDFPage::selectionForWordAtPoint(const QPointF& point) const
{
    auto tp = textPage();
    const qint64 i = tp->indexAtPoint(point);
    if (i < 0)
        return {};
    auto [b, e] = tp->wordAt(i);
    return selectionForRange(b, e - b);
}

PDFSelection PDFPage::selectionForLineAtPoint(const QPointF& point) const
{
    auto tp = textPage();
    qint64 i = tp->indexAtPoint(point);
    if (i < 0)
        return {};
    auto [b, e] = tp->lineAt(i);
    return selectionForRange(b, e - b);
}

PDFSelection PDFPage::selectionFromPointToPoint(const QPointF& from, const QPointF& to) const
{
    auto tp = textPage();
    qint64 a = tp->nearestIndex(from), b = tp->nearestIndex(to);
    if (a < 0 || b < 0)
        return {};
    if (a > b)
        std::swap(a, b);
    return selectionForRange(a, b - a + 1);
}

} // namespace plat
