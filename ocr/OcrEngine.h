// Recognition of one page: the engine renders the page, prepares its image
// with the filters and builds the page's recognised-text tree.
//
// The run makes one engine per worker thread through the current factory
// and recognises page after page with it: setPage, then
// extractLayoutInfoFromRects, then clearPage, for each page; cleanup once at
// the end. Loading the language data takes about as long as recognising a
// short page, so it is done once per worker, not once per page. An engine is
// never shared between threads, and each page's result is its own (nothing
// of an earlier page is carried over). Tests replace the factory with a fake.
//
// The filters dictionary: "gamma" (floating, 1 leaves the image as it is),
// "contrast" (floating, 0 leaves it), "bgThreshold" (integer, grey level
// under which pixels become black), applied in the order gamma, contrast,
// grey, one-bit threshold.
#pragma once

#include <QList>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>

class VRL_OCRPage;
class VRL_PDFPage;

class VRL_OCREngine
{
public:
    virtual ~VRL_OCREngine() = default;

    // Renders the box of the page and hands the prepared image to the
    // engine. False (with the reason in error()) when no image could be made.
    virtual bool setPage(const std::shared_ptr<VRL_PDFPage>& page, int box, const QVariantMap& filters) = 0;
    // Recognises each rectangle (pixels of the rendered image, origin at its
    // lower-left corner; none: the whole image) and answers the tree, in page
    // points from the rendered box's lower-left corner; its page is the page.
    virtual std::shared_ptr<VRL_OCRPage> extractLayoutInfoFromRects(const std::optional<QList<QRectF>>& rects)
        = 0;
    // Drops the page in hand (its image and the engine's results for it);
    // the engine stays ready for the next setPage.
    virtual void clearPage() { }
    // Frees the engine; called once, last.
    virtual void cleanup() = 0;

    // Pixels per point the next setPage draws the page at (an engine that
    // draws no page ignores it); the engine may draw smaller to keep the
    // image within its bounds.
    virtual void setRenderScale(double pixelsPerPoint) { (void)pixelsPerPoint; }
    // Pixels per point of the rendered image (set by setPage).
    virtual double scaleFactor() const = 0;
    virtual QString error() const { return {}; }

    // Asked by the engine (on its own thread, often: before each page area
    // and, where the engine allows it, before each word) whether to give up
    // the page in hand: extractLayoutInfoFromRects then answers early with
    // what it had, which the caller throws away.
    using StopCheck = std::function<bool()>;
    void setStopCheck(StopCheck check) { m_stop = std::move(check); }
    bool stopRequested() const { return m_stop && m_stop(); }

private:
    StopCheck m_stop;
};

namespace VRL_OCREngines {

// Makes an engine for the language codes, or null with the reason (which
// library or language data is missing) in *error.
using Factory = std::function<std::unique_ptr<VRL_OCREngine>(const QStringList& languages, QString* error)>;

// The factory the run uses: Tesseract unless a test set another.
Factory factory();
void setFactory(Factory factory);
// Back to Tesseract.
void resetFactory();

// The folders searched for language data, in order: the user's data folder
// ("PDF Varnel/tessdata" in the application data folder), then the system's.
QStringList tessdataFolders();
// The folder the engine reads the languages from: the first folder holding
// every language's ".traineddata" (and the orientation data, when some folder
// has it), else a private folder of links to the files wherever they lie;
// empty with the missing file named in *error.
QString tessdataFolderFor(const QStringList& languages, QString* error = nullptr);

} // namespace VRL_OCREngines
