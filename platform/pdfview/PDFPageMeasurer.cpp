#include "platform/pdfview/PDFPageMeasurer.h"

#include "platform/base/Dispatch.h"
#include "platform/pdf/PDFDocument.h"
#include "platform/pdf/PDFPage.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QThreadPool>
#include <algorithm>
#include <chrono>
#include <thread>

namespace plat {

PDFPageMeasurer::PDFPageMeasurer(QObject* parent)
    : QObject(parent)
{
    m_pool = new QThreadPool(this);
    m_pool->setMaxThreadCount(1);
}

PDFPageMeasurer::~PDFPageMeasurer()
{
    if (m_cancel)
        *m_cancel = true;
    m_pool->waitForDone();
}

void PDFPageMeasurer::reset()
{
    m_sizes.clear();
    m_transforms.clear();
    m_bounds.clear();
    m_count = 0;
    m_measured = 0;
    if (m_cancel)
        *m_cancel = true;
    m_cancel.reset();
    ++m_generation;
}

void PDFPageMeasurer::start(
    const std::shared_ptr<PDFDocument>& document, PDFDisplayBox box, std::shared_ptr<std::atomic<int>> busy)
{
    reset();
    if (!document)
        return;
    const size_t n = size_t(std::max(0, document->pageCount()));
    m_count = n;
    // Small documents are measured now; large ones start with their first
    // pages and are measured in the background. The annotation lists of the
    // first pages are read now too, those of the others in the background.
    Slice now;
    const size_t listsNow = std::min(n, kFirstPages);
    for (size_t i = 0; i < (n <= kEagerPages ? n : listsNow); ++i)
        measurePage(*document, i, box, now, i < listsNow);
    store(now);
    if (listsNow >= n)
        return;

    auto cancel = std::make_shared<std::atomic<bool>>(false);
    m_cancel = cancel;
    const quint64 generation = m_generation;
    const size_t first = m_measured;
    QPointer<PDFPageMeasurer> self(this);
    auto measureTheRest = [self, doc = document, box, first, listsNow, n, generation, cancel, busy] {
        // The renders asked for meanwhile (the pages in sight) go first: the
        // rest waits for them, a while at most.
        QElapsedTimer clock;
        clock.start();
        while (busy && busy->load() > 0 && !*cancel && clock.elapsed() < kRenderWaitMs)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        clock.restart();
        size_t sliceStart = first;
        Slice slice;
        auto hand = [&] {
            if (slice.sizes.empty())
                return;
            const size_t handed = slice.sizes.size();
            QMetaObject::invokeMethod(
                self.data(),
                [self, generation, sliceStart, slice = std::move(slice)] {
                    if (self)
                        self->apply(generation, sliceStart, slice);
                },
                Qt::QueuedConnection);
            sliceStart += handed;
            slice = Slice();
            clock.restart();
        };
        for (size_t i = listsNow; i < n && !*cancel; ++i) {
            if (i < first) {
                readAnnotationList(*doc, i);
            } else {
                measurePage(*doc, i, box, slice, true);
                if (slice.sizes.size() >= 1024 || clock.elapsed() >= 50)
                    hand();
            }
            // A mutex is no queue: without a pause this loop would take the
            // document again before a waiting render could.
            if (busy && busy->load() > 0)
                std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        if (!*cancel)
            hand();
    };
    // Started once the caller is done: a view asks for the renders of the
    // pages in sight right after its layout.
    QMetaObject::invokeMethod(
        this,
        [this, generation, measureTheRest = std::move(measureTheRest)]() mutable {
            if (generation == m_generation)
                Dispatch::start(*m_pool, std::move(measureTheRest));
        },
        Qt::QueuedConnection);
}

namespace {

// Read once, the list stays with the page (a list that cannot be read shows
// what was read of it).
void readAnnotationListOf(const PDFPage& page)
{
    if (!page.annotationsLoaded())
        page.annotations();
}

} // namespace

void PDFPageMeasurer::readAnnotationList(const PDFDocument& document, size_t index)
{
    try {
        if (auto page = document.pageAtIndex(qint64(index)))
            readAnnotationListOf(*page);
    } catch (const std::exception&) {
        // Its page shows without the list's objects until it is drawn.
    }
}

void PDFPageMeasurer::measurePage(
    const PDFDocument& document, size_t index, PDFDisplayBox box, Slice& into, bool annotationList)
{
    QSizeF size(0, 0);
    QTransform transform;
    QRectF bounds;
    try {
        if (auto page = document.pageAtIndex(qint64(index))) {
            size = page->displaySize(box);
            transform = page->displayTransform(box);
            bounds = page->boundsForBox(box);
            if (annotationList)
                readAnnotationListOf(*page);
        }
    } catch (const std::exception&) {
        // A page that cannot be read shows empty.
    }
    into.sizes.push_back(size);
    into.transforms.push_back(transform);
    into.bounds.push_back(bounds);
}

bool PDFPageMeasurer::store(const Slice& slice)
{
    const size_t first = m_measured;
    const QSizeF standIn = first > 0 ? m_sizes[0] : QSizeF();
    bool differ = false;
    for (size_t k = 0; k < slice.sizes.size(); ++k)
        differ = differ || (standIn.isValid() && slice.sizes[k] != standIn);
    m_sizes.insert(m_sizes.end(), slice.sizes.begin(), slice.sizes.end());
    m_transforms.insert(m_transforms.end(), slice.transforms.begin(), slice.transforms.end());
    m_bounds.insert(m_bounds.end(), slice.bounds.begin(), slice.bounds.end());
    m_measured = first + slice.sizes.size();
    return differ;
}

void PDFPageMeasurer::apply(quint64 generation, size_t first, const Slice& slice)
{
    if (generation != m_generation || first != m_measured || first + slice.sizes.size() > m_count)
        return;
    // A page unlike the first one (which stood in for it) moves the others.
    if (store(slice))
        emit sizesChanged();
}

} // namespace plat
