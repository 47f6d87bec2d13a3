// One watermark of a document: an image, a styled text, or the watermark's own
// name drawn as text, placed on a chosen set of pages, sized, aligned, shifted,
// turned and faded by its settings. A document holds an ordered list of them;
// they reach files only by being drawn into the pages.
//
// Drawing is const and takes the page number it draws for ("$pageNumber"), so
// pages may draw watermarks on several threads at once; it measures the
// natural size for the drawing without storing it (the editor calls
// resetSize() to refresh the stored size).
#pragma once

#include "platform/kv/KVObject.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QTransform>
#include <QVariantMap>

#include <memory>
#include <mutex>
#include <optional>

class QPainter;
class QTextDocument;

namespace plat {
class PDFDocument;
class PageCanvas;
} // namespace plat

enum VRLWatermarkPageDistribution : qint32 {
    VRLWatermarkAllPages = 0,
    VRLWatermarkEvenPages = 1,
    VRLWatermarkOddPages = 2,
    VRLWatermarkFirstPage = 3,
    VRLWatermarkLastPage = 4,
    VRLWatermarkPagesInList = 5,
};

enum VRLWatermarkPageExclusion : qint32 {
    VRLWatermarkExcludeNone = 0,
    VRLWatermarkExcludeFirst = 1,
    VRLWatermarkExcludeLast = 2,
    VRLWatermarkExcludeFirstAndLast = 3,
};

enum VRLWatermarkAlignment : qint64 {
    VRLWatermarkAlignNone = 0,
    VRLWatermarkAlignTopLeft = 1,
    VRLWatermarkAlignCenterLeft = 2,
    VRLWatermarkAlignBottomLeft = 3,
    VRLWatermarkAlignTopCenter = 4,
    VRLWatermarkAlignCenter = 5,
    VRLWatermarkAlignBottomCenter = 6,
    VRLWatermarkAlignTopRight = 7,
    VRLWatermarkAlignCenterRight = 8,
    VRLWatermarkAlignBottomRight = 9,
};

enum VRLWatermarkSizingMode : qint32 {
    VRLWatermarkSizeOriginal = 0,
    VRLWatermarkSizeFit = 1,
    VRLWatermarkSizeFitProportionally = 2,
    VRLWatermarkSizeFitWidth = 3,
    VRLWatermarkSizeFitHeight = 4,
    VRLWatermarkSizeTile = 5,
    VRLWatermarkSizeManual = 6,
};

class VRL_Watermark : public plat::KVObject
{
public:
    // Keys of fontAttributes.
    static inline const QString FontAttribute = QStringLiteral("NSFont"); // QFont
    static inline const QString ColorAttribute = QStringLiteral("NSColor"); // QColor

    // The source: none (the name is drawn), an image or a styled text.
    struct Source
    {
        QImage image;
        std::shared_ptr<QTextDocument> text;
        bool isNull() const { return image.isNull() && !text; }
    };

    // owner: the PDF document whose title, author, subject and page count the
    // text variables use (held weakly; the open document points its
    // watermarks at its current PDF document).
    VRL_Watermark(const QString& name, const Source& source, const std::shared_ptr<plat::PDFDocument>& owner);
    static std::shared_ptr<VRL_Watermark> create(
        const QString& name, const Source& source, const std::shared_ptr<plat::PDFDocument>& owner)
    {
        return std::make_shared<VRL_Watermark>(name, source, owner);
    }
    // A full copy sharing the source object and the owner.
    std::shared_ptr<VRL_Watermark> copy() const;
    VRL_Watermark(const VRL_Watermark&) = delete;
    VRL_Watermark& operator=(const VRL_Watermark&) = delete;

    const plat::PropertyTable& kvTable() const override;
    // Emptied gutter and rotation fields store 0.
    void setNilValueForKey(const QString& key) override;

    // ---- properties
    Source source() const;
    void setSource(const Source& source);
    std::shared_ptr<plat::PDFDocument> owner() const { return m_owner.lock(); }
    void setOwner(const std::shared_ptr<plat::PDFDocument>& owner) { m_owner = owner; }
    bool useNameAsSource() const { return m_useNameAsSource; }
    void setUseNameAsSource(bool on);
    // Font and colour of the name text (a copy).
    QVariantMap fontAttributes() const;
    void setFontAttributes(const QVariantMap& attributes);
    QString name() const;
    void setName(const QString& name);
    QStringList pageRanges() const;
    void setPageRanges(const QStringList& ranges);
    int countOfPageRanges() const;
    QString objectInPageRangesAtIndex(int index) const;
    void insertObjectInPageRangesAtIndex(const QString& range, int index);
    void removeObjectFromPageRangesAtIndex(int index);
    void replaceObjectInPageRangesAtIndex(int index, const QString& range);

    qint32 pageDistribution() const { return m_pageDistribution; }
    void setPageDistribution(qint32 v);
    qint32 pageExclusion() const { return m_pageExclusion; }
    void setPageExclusion(qint32 v);
    qint64 alignment() const { return m_alignment; }
    void setAlignment(qint64 v);
    qint32 drawOrder() const { return m_drawOrder; }
    void setDrawOrder(qint32 v);
    quint64 layer() const { return m_layer; }
    void setLayer(quint64 v);
    double rotation() const { return m_rotation; }
    void setRotation(double v);
    bool isTilingRotation() const { return m_tilingRotation; }
    void setTilingRotation(bool v);
    double opacity() const { return m_opacity; }
    void setOpacity(double v);
    double leftGutter() const { return m_leftGutter; }
    void setLeftGutter(double v);
    double topGutter() const { return m_topGutter; }
    void setTopGutter(double v);
    double rightGutter() const { return m_rightGutter; }
    void setRightGutter(double v);
    double bottomGutter() const { return m_bottomGutter; }
    void setBottomGutter(double v);
    qint32 sizingMode() const { return m_sizingMode; }
    void setSizingMode(qint32 v);
    double width() const { return m_width; }
    void setWidth(double v);
    double height() const { return m_height; }
    void setHeight(double v);
    QSizeF originalSize() const { return m_originalSize; }
    void setOriginalSize(const QSizeF& v);
    QPointF offset() const { return m_offset; }
    void setOffset(const QPointF& v);
    qint64 previewPageNumber() const { return m_previewPageNumber; }
    void setPreviewPageNumber(qint64 v);

    // ---- size and text
    // The natural size for the page number (counted from 1): the image's size
    // in points (its pixels over its device pixel ratio),
    // or the measured text plus 10 points of width.
    QSizeF naturalSize(quint64 pageNumber) const;
    // Stores the natural size in width, height and originalSize.
    void resetSize(quint64 pageNumber = 1);
    // A copy of text with the first "$title", "$author", "$subject",
    // "$pageNumber" and "$totalPages" replaced, each taking the styling the
    // variable had. A value the document lacks is written as nothing, and a
    // replaced value is never expanded again.
    std::unique_ptr<QTextDocument> attributedStringByParsingVariables(
        const QTextDocument& text, quint64 pageNumber, std::optional<qint64> totalPages = {}) const;
    // The text drawn (name with fontAttributes, or the text source), not expanded.
    std::unique_ptr<QTextDocument> sourceText() const;

    // ---- pages and drawing
    bool selectsPage(qint64 pageIndex, qint64 pageCount) const;
    // Draws the watermark into rect (the drawn box, y upwards) when its draw
    // order is drawOrder and the page is selected; an image source is drawn
    // as the canvas, when given, draws images (plat::PageCanvas::imageToDraw).
    void drawInRect(QPainter& painter, const QRectF& rect, qint64 pageIndex, int drawOrder, qint64 totalPages,
        plat::PageCanvas* canvas = nullptr) const;
    // Upper bound of tiles one drawing lays out.
    static constexpr qint64 maximumTileCount = 10000;
    // Why the watermark draws nothing on the page of that number (counted
    // from 1), in the user's words; empty when it draws something there. A
    // text in a size of its own (tiles, or the manual size) that cannot show
    // one line in it, less the margins, draws nothing, on any page.
    QString whyItDrawsNothing(quint64 pageNumber = 1, std::optional<qint64> totalPages = {}) const;

    // ---- equality
    bool isEqual(const VRL_Watermark& other) const;
    QString hashString() const;
    size_t hash() const;

    // ---- scripting codes (four-character codes as numbers)
    quint32 scriptingWatermarkAlignment() const;
    void setScriptingWatermarkAlignment(quint32 code);
    quint32 scriptingPageDistribution() const;
    void setScriptingPageDistribution(quint32 code);
    quint32 scriptingPageExclusion() const;
    void setScriptingPageExclusion(quint32 code);
    quint32 scriptingWatermarkSizeMode() const;
    void setScriptingWatermarkSizeMode(quint32 code);
    // The codes each of those setters takes, in the order of their values.
    static QList<quint32> scriptingWatermarkAlignmentCodes();
    static QList<quint32> scriptingPageDistributionCodes();
    static QList<quint32> scriptingPageExclusionCodes();
    static QList<quint32> scriptingWatermarkSizeModeCodes();

private:
    // The text laid out for a frame of a size: what drawing it in any frame
    // of that size paints.
    struct LaidOutText
    {
        std::unique_ptr<QTextDocument> doc;
        QRectF layout; // within the frame, its origin the frame's
        double lineWidth = 0;
        double usedHeight = 0;
    };
    // Nothing when no line of the text fits the frame.
    std::optional<LaidOutText> layOutText(const QSizeF& frame, quint64 pageNumber,
        std::optional<qint64> totalPages, const Source& source) const;
    void paintText(QPainter& painter, const LaidOutText& text, const QPointF& frameOrigin,
        const std::optional<QTransform>& transform, plat::PageCanvas* canvas) const;
    void drawTiled(QPainter& painter, const QRectF& tile, const QRectF& rect, quint64 pageNumber,
        qint64 totalPages, const Source& source, plat::PageCanvas* canvas) const;
    void drawTextSource(QPainter& painter, const QRectF& rect, const std::optional<QTransform>& transform,
        quint64 pageNumber, qint64 totalPages, const Source& source, plat::PageCanvas* canvas) const;
    void drawImage(QPainter& painter, const QRectF& rect, const QImage& image) const;
    std::unique_ptr<QTextDocument> textFor(const Source& source) const;

    mutable std::mutex m_mutex; // source, name, font attributes, page ranges
    Source m_source;
    std::weak_ptr<plat::PDFDocument> m_owner;
    bool m_useNameAsSource = false;
    QVariantMap m_fontAttributes;
    QString m_name;
    QStringList m_pageRanges;
    qint32 m_pageDistribution = 0;
    qint32 m_pageExclusion = 0;
    qint64 m_alignment = VRLWatermarkAlignCenter;
    qint32 m_drawOrder = 0;
    quint64 m_layer = 0;
    double m_rotation = 0;
    bool m_tilingRotation = false;
    double m_opacity = 1;
    double m_leftGutter = 0;
    double m_topGutter = 0;
    double m_rightGutter = 0;
    double m_bottomGutter = 0;
    qint32 m_sizingMode = 0;
    double m_width = 0;
    double m_height = 0;
    QSizeF m_originalSize;
    QPointF m_offset;
    qint64 m_previewPageNumber = 1;
};

// Whether a page range token ("3-7", "5", "7-3") covers the page number.
bool VRL_watermarkRangeCoversPage(const QString& token, qint64 pageNumber);
