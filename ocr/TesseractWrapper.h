// The engine on Tesseract: one engine object, opened once with the language
// data of the chosen languages (the user's data folder first, then the
// system's), fed page after page with each page's image prepared in memory.
#pragma once

#include "ocr/OcrEngine.h"

#include <QImage>
#include <QSizeF>
#include <QTransform>

struct Pix;
struct VRL_TesseractApi;
namespace tesseract {
class TessBaseAPI;
class ETEXT_DESC;
} // namespace tesseract

class VRL_TesseractWrapper : public VRL_OCREngine
{
public:
    // The page scale: 6 pixels per point unless the run asks for another
    // (setRenderScale), lowered so that the longer side of the image stays
    // within kMaxPixels.
    static constexpr double kScaleFactor = 6.0;
    static constexpr double kMaxPixels = 10000.0;

    // An initialised engine, or null with what is missing in *error.
    static std::unique_ptr<VRL_TesseractWrapper> create(const QStringList& languages, QString* error);
    ~VRL_TesseractWrapper() override;

    bool setPage(const std::shared_ptr<VRL_PDFPage>& page, int box, const QVariantMap& filters) override;
    std::shared_ptr<VRL_OCRPage> extractLayoutInfoFromRects(
        const std::optional<QList<QRectF>>& rects) override;
    void clearPage() override;
    void cleanup() override;
    void setRenderScale(double pixelsPerPoint) override
    {
        m_renderScale = pixelsPerPoint > 0 ? pixelsPerPoint : kScaleFactor;
    }
    double scaleFactor() const override { return m_scaleFactor; }
    QString error() const override { return m_error; }

    QStringList languageNames() const { return m_languages; }
    QSizeF pageSize() const { return m_pageSize; }
    // Takes the image itself (a test hands a prepared picture).
    bool setImage(const QImage& image, double scaleFactor, const QVariantMap& filters);

private:
    VRL_TesseractWrapper() = default;

    const VRL_TesseractApi* m_api = nullptr;
    tesseract::TessBaseAPI* m_engine = nullptr;
    // Asks the engine, word by word while it recognises, whether to stop.
    tesseract::ETEXT_DESC* m_monitor = nullptr;
    bool m_osd = false;
    QStringList m_languages;
    std::shared_ptr<VRL_PDFPage> m_originalPage;
    double m_scaleFactor = kScaleFactor;
    double m_renderScale = kScaleFactor;
    QSizeF m_pageSize;
    // The last page's rendering, drawn into again for the next page.
    QImage m_picture;
    Pix* m_pix = nullptr;
    // The part of the image holding ink, bottom-up pixels.
    QRectF m_textExtent;
    // The image is the box as the page shows it: its bottom-up points to
    // the tree's space (the page's own, from the box's corner), and the
    // page's turn in quarter turns clockwise.
    QTransform m_shownToTree;
    int m_pageQuarterTurns = 0;
    QString m_error;
};
