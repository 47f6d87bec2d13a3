// Reads the display sizes, display transforms and box bounds of a document's
// pages for the page view, so that painting and layout never take the
// document's lock on the main thread; and the pages' annotation lists, which
// painting reads (the page's drawing state, the overlays).
//
// Small documents are measured at once. Large ones are measured from their
// first pages; the rest is measured on a thread of its own and handed over in
// slices (at most 1024 pages or 50 ms each). The annotation lists of the
// first pages are read at once, the others' on that thread. Until a page is measured, the
// first page's size stands in for it; when a measured page differs from it,
// sizesChanged() asks for a new layout. The background measuring starts once
// the caller has returned to the event loop, after the renders asked for by
// then (a while at most), and steps aside while page renders run (the shared
// busy counter).
#pragma once

#include "platform/pdf/PDFTypes.h"

#include <QObject>
#include <QRectF>
#include <QSizeF>
#include <QTransform>
#include <atomic>
#include <memory>
#include <vector>

class QThreadPool;

namespace plat {

class PDFDocument;

class PDFPageMeasurer : public QObject
{
    Q_OBJECT
public:
    static constexpr size_t kEagerPages = 1000; // documents up to this size are measured at once
    static constexpr size_t kFirstPages = 64; // measured at once in larger ones
    static constexpr int kRenderWaitMs = 1000; // longest wait for renders before measuring the rest

    explicit PDFPageMeasurer(QObject* parent = nullptr);
    ~PDFPageMeasurer() override;

    // Forgets what was measured and stops the background measuring.
    void reset();
    // Number of pages being measured (0 after reset()).
    size_t count() const { return m_count; }
    // Pages [0, measured()) are measured.
    size_t measured() const { return m_measured; }
    // Starts on the document's pages in the box; busy is raised while renders run.
    void start(const std::shared_ptr<PDFDocument>& document, PDFDisplayBox box,
        std::shared_ptr<std::atomic<int>> busy);

    // Display size of page i (invalid until measured).
    QSizeF size(size_t i) const { return i < m_measured ? m_sizes[i] : QSizeF(); }
    // The sizes of the pages measured so far, [0, measured()).
    const std::vector<QSizeF>& sizes() const { return m_sizes; }
    bool isMeasured(size_t i) const { return i < m_measured; }
    QTransform displayTransform(size_t i) const { return i < m_measured ? m_transforms[i] : QTransform(); }
    QRectF bounds(size_t i) const { return i < m_measured ? m_bounds[i] : QRectF(); }

signals:
    // Pages measured in the background differ from the size that stood in for them.
    void sizesChanged();

private:
    struct Slice
    {
        std::vector<QSizeF> sizes;
        std::vector<QTransform> transforms;
        std::vector<QRectF> bounds;
    };
    // With annotationList, also reads the page's annotation list (which a
    // paint then has without the document lock).
    static void measurePage(
        const PDFDocument& document, size_t index, PDFDisplayBox box, Slice& into, bool annotationList);
    static void readAnnotationList(const PDFDocument& document, size_t index);
    bool store(const Slice& slice);
    void apply(quint64 generation, size_t first, const Slice& slice);

    QThreadPool* m_pool = nullptr;
    size_t m_count = 0;
    // What is measured, [0, m_measured): the arrays grow as slices come in,
    // rather than being made for every page of a large document at once.
    std::vector<QSizeF> m_sizes;
    std::vector<QTransform> m_transforms;
    std::vector<QRectF> m_bounds;
    size_t m_measured = 0;
    std::shared_ptr<std::atomic<bool>> m_cancel;
    quint64 m_generation = 0; // results of an earlier measuring are dropped
};

} // namespace plat
