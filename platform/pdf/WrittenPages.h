// Internal to platform/pdf: how written pages are composed, shared by the
// document's writing and the page copies. A page draws itself onto a
// recording canvas as layers (the program's painting, its own content,
// another page, a flattened annotation), and the layers go into a page of
// a MuPDF document as Form XObjects.
#pragma once

#include "platform/pdf/MuPDF.h"
#include "platform/pdf/PDFAnnotation.h"
#include "platform/pdf/PDFPage.h"
#include "platform/pdf/PageCanvas.h"
#include "platform/pdf/WrittenText.h"

#include <QBuffer>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QRectF>
#include <QTransform>

#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace plat {

namespace mu {

// One layer of a written page, in drawing order.
struct Layer
{
    enum Kind { Painted, OwnContent, ForeignPage, FlatAnnotation, MovedAnnotation, Text };
    explicit Layer(Kind k)
        : kind(k)
    {
    }
    Kind kind;
    int overlayPage = -1; // Painted: page of the overlay document
    std::shared_ptr<const PDFPage> page;
    std::shared_ptr<const PDFAnnotation> annotation;
    PDFContentArea area = PDFDisplayBox::Crop;
    QTransform transform;
    QRectF mediaBox; // of the written page (Painted)
    QByteArray blendMode; // PDF blend mode of the painting, empty for normal (Painted)
    std::shared_ptr<WrittenText> text; // Text
};

// The canvas the writer hands to PDFPage::draw(): QPainter layers go into one
// multi-page QPdfWriter document (shared font subsets), text into text
// layers in fonts the written file shares, the rest is recorded.
class PdfWriteCanvas : public PageCanvas
{
public:
    // Text goes in the fonts given (shared by the pages of one file), else
    // in fonts of this canvas's own.
    explicit PdfWriteCanvas(QBuffer* out, std::shared_ptr<WrittenTextFonts> textFonts = nullptr)
        : m_out(out)
        , m_textFonts(textFonts ? std::move(textFonts) : std::make_shared<WrittenTextFonts>())
    {
    }
    ~PdfWriteCanvas() override { finish(); }

    // The page's media box is read when it paints, unless given.
    void beginPage(const PDFPage* page, std::optional<QRectF> media = std::nullopt)
    {
        m_current = page;
        m_media = media;
        m_layers.clear();
        m_painting = false;
        m_resume = false;
        m_blend = BlendMode();
    }
    std::vector<Layer> takeLayers()
    {
        m_painting = false;
        m_resume = false;
        return std::move(m_layers);
    }
    void finish()
    {
        if (m_painter) {
            m_painter->end();
            m_painter.reset();
            m_writer.reset();
        }
    }
    bool used() const { return m_overlayPages > 0; }

    QPainter& painter() override
    {
        if (!m_painting && m_resume && m_painter) {
            // Painting after text goes on above it, in the painter's
            // present state.
            m_writer->newPage();
            startLayer();
        }
        if (!m_painting) {
            if (!m_media)
                m_media = m_current->boundsForBox(PDFDisplayBox::Media);
            const QPageSize size(m_media->size(), QPageSize::Point);
            if (!m_writer) {
                m_writer = std::make_unique<QPdfWriter>(m_out);
                m_writer->setResolution(72);
                m_writer->setPageSize(size);
                m_writer->setPageMargins(QMarginsF(0, 0, 0, 0));
                m_painter = std::make_unique<QPainter>(m_writer.get());
            } else {
                m_writer->setPageSize(size);
                m_writer->newPage();
            }
            m_painter->resetTransform();
            m_painter->translate(0, m_media->height());
            m_painter->scale(1, -1);
            m_painter->translate(-m_media->left(), -m_media->top());
            m_userToDevice = m_painter->combinedTransform();
            startLayer();
        }
        return *m_painter;
    }
    // Painting in a blend mode PDF has becomes a layer drawn in that mode.
    void setBlendMode(BlendMode mode) override
    {
        if (pdfBlendModeName(mode) == pdfBlendModeName(m_blend)) {
            m_blend = mode;
            return;
        }
        m_blend = mode;
        // Painting goes on with the painter in hand: a new layer at once,
        // in the painter's present state.
        if (m_painting) {
            m_writer->newPage();
            startLayer();
        }
    }
    BlendMode blendMode() override { return m_blend; }
    void drawPdfPage(
        const PDFPage& page, PDFContentArea area, const QTransform& transform, const QPainterPath&) override
    {
        m_painting = false;
        if (&page == m_current && transform.isIdentity() && !area.rect.isValid()) {
            m_layers.push_back(Layer { Layer::OwnContent });
            return;
        }
        Layer l { Layer::ForeignPage };
        l.page = page.shared_from_this();
        l.area = area;
        l.transform = transform;
        m_layers.push_back(l);
    }
    void drawAnnotationFlat(const PDFAnnotation& annotation, const QTransform& transform) override
    {
        m_painting = false;
        Layer l { Layer::FlatAnnotation };
        l.annotation = annotation.shared_from_this();
        l.transform = transform;
        m_layers.push_back(l);
    }
    void drawAnnotation(const PDFAnnotation&) override { }
    // The annotation stays one, moved with the content by a scale and a
    // shift; a turn or a mirror, which its look cannot follow (readers fit
    // an appearance to its rectangle upright), leaves it where it was.
    void drawAnnotationMoved(const PDFAnnotation& annotation, const QTransform& transform) override
    {
        if (transform.isIdentity() || transform.m12() != 0 || transform.m21() != 0 || !(transform.m11() > 0)
            || !(transform.m22() > 0) || transform.type() > QTransform::TxScale)
            return;
        const auto page = annotation.page();
        if (!page)
            return;
        Layer l { Layer::MovedAnnotation };
        l.page = page;
        l.annotation = annotation.shared_from_this();
        l.transform = transform;
        m_layers.push_back(l);
    }
    bool renderTargetIsExternal() const override { return true; }
    // Text becomes a layer of its own (runs in a row share one), in the
    // fonts of the written file; painting after it a new painted layer.
    void drawGlyphs(const QPointF& position, const QGlyphRun& run, const QColor& color,
        const QList<QString>& texts) override
    {
        if (!m_painting && !m_resume)
            painter();
        const bool joins = !m_layers.empty() && m_layers.back().kind == Layer::Text;
        if (!joins) {
            Layer l { Layer::Text };
            l.text = std::make_shared<WrittenText>();
            l.text->fonts = m_textFonts;
            m_layers.push_back(l);
        }
        WrittenText& text = *m_layers.back().text;
        const QTransform toUser = m_painter->combinedTransform() * m_userToDevice.inverted();
        const QPainterPath clip
            = m_painter->hasClipping() ? toUser.map(m_painter->clipPath()) : QPainterPath();
        if (!text.add(
                position, run, texts, color, m_painter->opacity(), pdfBlendModeName(m_blend), toUser, clip)) {
            // A font that cannot be written: Qt draws the run.
            if (!joins)
                m_layers.pop_back();
            PageCanvas::drawGlyphs(position, run, color, texts);
            return;
        }
        if (m_painting) {
            m_painting = false;
            m_resume = true;
        }
    }

private:
    void startLayer()
    {
        Layer l { Layer::Painted };
        l.overlayPage = m_overlayPages++;
        l.mediaBox = *m_media;
        l.blendMode = pdfBlendModeName(m_blend);
        m_layers.push_back(l);
        m_painting = true;
    }

    QBuffer* m_out;
    std::unique_ptr<QPdfWriter> m_writer;
    std::unique_ptr<QPainter> m_painter;
    const PDFPage* m_current = nullptr;
    std::optional<QRectF> m_media; // read when the page paints
    std::vector<Layer> m_layers;
    bool m_painting = false;
    bool m_resume = false; // text ended the painted layer; the painter keeps its state
    QTransform m_userToDevice; // of the painter's page
    BlendMode m_blend;
    int m_overlayPages = 0;
    std::shared_ptr<WrittenTextFonts> m_textFonts;
};

// A Form XObject in dst from a page of another document (its content, box
// as BBox, matrix), resources grafted with map; without a map the page is
// one of dst's own and the form takes its resources as they are. New
// reference.
pdf_obj* xobjectFromPage(
    fz_context* c, pdf_graft_map* map, pdf_document* dst, pdf_obj* srcPage, fz_rect bbox, fz_matrix m);

// Moves an annotation's rectangle (which its appearance is fitted to) and
// the points that shape it (QuadPoints, Vertices, L, CL, InkList) by m, so
// that readers that draw it from those points draw it there too.
void moveAnnotationGeometry(fz_context* c, pdf_obj* annot, fz_matrix m);

// Appends the decoded content streams of a page to buf, each ended by a
// line break.
void appendPageContents(fz_context* c, pdf_obj* page, fz_buffer* buf);

// A new stream object of doc that holds text.
pdf_obj* smallStream(fz_context* c, pdf_document* doc, std::string_view text);

// Appends to arr the page's content streams wrapped in the prefix and a
// closing "Q", so that they draw in a state of their own. What is not a
// stream (a damaged file's object that cannot be read, written as null)
// draws nothing in any reader and is left out: some refuse such an array.
void pushWrappedContents(
    fz_context* c, pdf_document* doc, pdf_obj* page, pdf_obj* arr, std::string_view prefix);

// The boxes of a written page as the program shows them: each clipped to
// the media box; a crop box left without area shows as the media box, and
// the other boxes as the crop box. Boxes the page does not have stay absent.
// Says whether a box changes; with apply false, only says so.
bool clipBoxesToMedia(fz_context* c, pdf_obj* page, bool apply = true);

// The page objects of doc in page order, from one walk of its page tree (a
// lookup by number walks the tree from its root each time: quadratic for a
// whole document). Empty when the walk may not give what the lookups by
// number give: a loop, a tree deeper than kMaxPageTreeDepth, a node whose
// /Count differs from the pages under it, a kid that is neither node nor
// dictionary, or other than expected pages. Nodes and pages are told apart
// as MuPDF's lookup does.
std::vector<Obj> pageObjectsInOneWalk(pdf_document* doc, int expected);

// Rewrites page i of the copy from its layers.
void composePage(pdf_document* doc, pdf_obj* page, const std::vector<Layer>& layers, pdf_document* overlay,
    pdf_graft_map* overlayMap);

} // namespace mu

} // namespace plat
