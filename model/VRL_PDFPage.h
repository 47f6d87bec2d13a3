// VRL_PDFPage: the page type of every document of the program. Beyond the PDF
// layer's page it carries the name of the source the page came from, a raw
// label that may hold variables, the five boxes as first set up, how the
// content follows a changed media box, the box it is drawn with while an
// imposition is shown, the program's drawing objects on the page, the
// detached contents of free rotation and deskew, and the recognised text.
//
// Every property is read and written whole under the page's state lock, so a
// drawing or OCR thread sees the old or the new value. The page objects are a
// copy-on-write list: a reader gets a snapshot; change it through the page.
//
// Text properties use the null QString for "none" (a page without a raw label
// has no label, not an empty one).
#pragma once

#include "platform/kv/KVObject.h"
#include "platform/pdf/PDFPage.h"
#include "platform/pdf/PDFTypes.h"

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QList>
#include <QMetaType>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace plat {
class PDFAnnotation;
struct PDFFilter;
class PageCanvas;
class UndoManager;
} // namespace plat

class VRL_CanvasHost;
class VRL_DocumentDelegate;
class VRL_OCRPage;
class VRL_PDFDocument;
class VRL_PageObject;

// A range in a page's text (location PDFNotFound when none).
struct VRL_TextRange
{
    qint64 location = plat::PDFNotFound;
    qint64 length = 0;
    bool found() const { return location != plat::PDFNotFound; }
    bool operator==(const VRL_TextRange&) const = default;
};

class VRL_PDFPage : public plat::PDFPage, public plat::KVObject
{
public:
    using PageObjectList = QList<std::shared_ptr<VRL_PageObject>>;

    // A blank page in no document (fields zero, NO or none until finishSetup).
    VRL_PDFPage();
    ~VRL_PDFPage() override;

    // A new page made through the layer's factory, typed.
    static std::shared_ptr<VRL_PDFPage> create();
    // A page showing the image, made through the factory.
    static std::shared_ptr<VRL_PDFPage> fromImage(const QImage& image);
    // The program's page behind a layer page, or nullptr.
    static std::shared_ptr<VRL_PDFPage> cast(const std::shared_ptr<plat::PDFPage>& page);
    std::shared_ptr<VRL_PDFPage> sharedPage();
    std::shared_ptr<const VRL_PDFPage> sharedPage() const;

    // ---- set-up and identity
    // Completes a new page: records the platform's label as the raw label and
    // the five boxes as first set up, gives it a page-object list, then runs
    // the set-up hooks (the annotation classes read their line endings).
    void finishSetup();
    using FinishSetupHook = std::function<void(VRL_PDFPage&)>;
    static void addFinishSetupHook(FinishSetupHook hook);
    // Zero-based position in the page's document; PDFNotFound when it is in
    // none.
    virtual quint64 rawIndexInDocument() const;
    // rawIndexInDocument() + 1; PDFNotFound stays PDFNotFound.
    quint64 userIndexInDocument() const;
    VRL_PDFDocument* varnelDocument() const;
    // The program's delegate of the page's document, or nullptr.
    VRL_DocumentDelegate* documentDelegate() const;
    // The canvas of the page's document, or nullptr.
    VRL_CanvasHost* canvasHost() const;
    // The undo manager of the page's document's delegate, or nullptr (the
    // undoable setters then register nothing).
    plat::UndoManager* undoManager() const;
    // Asks the document's canvas to lay out its document view again.
    void refreshPreviewCanvas() const;

    // ---- source name and label
    QString sourceName() const { return privSourceName(); }
    // Undoable ("Rename source").
    void setSourceName(const QString& name);
    QString privSourceName() const;
    void setPrivSourceName(const QString& name);
    // The raw label with its variables replaced; null without a raw label.
    QString label() const;
    // The label the PDF layer gives the page (its /PageLabels entry).
    QString platformLabel() const { return plat::PDFPage::label(); }
    // The label as the page list shows it, the page is drawn with and the
    // written file gives it: label(), none for a page without a raw label
    // (a blank page put in, a split half of an unlabelled page). The labels
    // follow their pages wherever they move.
    QString listedLabel() const;
    // Undoable ("Relabel page"); stores the raw label.
    void setLabel(const QString& label);
    QString privateLabel() const;
    void setPrivateLabel(const QString& label);

    // ---- boxes
    // The box the page is drawn with: forced or the imposed document's while
    // an imposition is shown, the media box for an external target, else the
    // canvas's box.
    plat::PDFDisplayBox effectiveDisplayBox() const;
    qint64 forcedDisplayBox() const;
    void setForcedDisplayBox(qint64 box);
    // Scripting's four-character box codes: 'Embx' 0, 'Ecbx' 1, 'Ebbx' 2,
    // 'Etbx' 3, 'Eabx' 4, any other code -1 (none).
    void setScriptingForcedDisplayBox(quint32 code);
    QRectF originalMediaBox() const;
    void setOriginalMediaBox(const QRectF& r);
    QRectF originalCropBox() const;
    void setOriginalCropBox(const QRectF& r);
    QRectF originalBleedBox() const;
    void setOriginalBleedBox(const QRectF& r);
    QRectF originalTrimBox() const;
    void setOriginalTrimBox(const QRectF& r);
    QRectF originalArtBox() const;
    void setOriginalArtBox(const QRectF& r);
    QRectF originalBoundsForBox(plat::PDFDisplayBox box) const;
    // Sets a box and registers its inverse (no action name).
    void undoableSetBounds(const QRectF& bounds, plat::PDFDisplayBox box);
    // A box's rectangle as the imposition needs it on a rotated page (box
    // codes above 4 read the media box).
    QRectF effectiveBoundsForBox(int box) const;

    // ---- scaling
    // Current media box against the one first set up (factors of 1 where that
    // cannot be computed: a page never set up, an empty box).
    QSizeF rawScale() const;
    QSizeF scale() const;
    bool scalesToCurrentMediaBox() const;
    void setScalesToCurrentMediaBox(bool on);
    bool scalesProportionately() const;
    void setScalesProportionately(bool on);
    // 0 bottom/left, 1 centre, 2 top/right, 3 manual.
    qint64 proportionateScalingAlignment() const;
    void setProportionateScalingAlignment(qint64 alignment);
    void undoableSetScalesToCurrentMediaBox(bool on);
    void undoableSetScalesProportionately(bool on);
    void undoableSetProportionateScalingAlignment(qint8 alignment);

    // ---- page objects (bottom-most first)
    // A snapshot of the list (empty when the page has none).
    PageObjectList pageObjects() const;
    bool hasPageObjectList() const;
    // Replaces the list (none when `has` is false).
    void setPageObjects(const PageObjectList& objects, bool has = true);
    // Appends the object on top and makes this page its page.
    void addShape(const std::shared_ptr<VRL_PageObject>& object);
    // Inserts at a position of the list (scripting); the page becomes its page.
    void insertShape(const std::shared_ptr<VRL_PageObject>& object, qint64 index);
    // Removes the object (ending its in-place editing first when it is the
    // canvas's text box); the object keeps its page.
    void removeShape(const std::shared_ptr<VRL_PageObject>& object);
    void removeShape(VRL_PageObject* object);
    // Moves an object within the list; nothing for equal or invalid positions.
    void moveShapeFromIndex(qint64 from, qint64 to);
    qint64 indexOfShape(const VRL_PageObject* object) const;
    // Makes this page the page of every object of its list.
    void claimObjects();

    // ---- recognised text and detached contents
    std::shared_ptr<VRL_OCRPage> ocrPageInfo() const;
    void setOcrPageInfo(std::shared_ptr<VRL_OCRPage> info);
    bool renderOCRText() const;
    void setRenderOCRText(bool on);
    bool hideOriginalPage() const;
    void setHideOriginalPage(bool on);
    bool finalizingOCR() const;
    void setFinalizingOCR(bool on);
    std::shared_ptr<VRL_PageObject> detachedContents() const;
    void setDetachedContents(std::shared_ptr<VRL_PageObject> contents);

    // ---- operations on the whole page
    // A copy with the program's state: source name, forced box, the boxes as
    // first set up, content scaling, raw label, copies of the objects (bound
    // to the copy) and copies of the annotations. In no document; nullptr
    // when the page cannot be read (the PDF layer logs why).
    std::shared_ptr<VRL_PDFPage> copy() const;

    // The page box drawn through the full drawing (drawWithBox) at the factor
    // (pixels per point), on the colour when one is given, else transparent;
    // on an opaque colour every pixel is opaque. A null image when the box or
    // the image has no size or the bitmap is too large. A `reuse` image of
    // the pixel size, 32 bits deep and not shared, is drawn into instead of
    // new memory (for runs of many pages).
    // With a filter the image takes its colours and its image downsampling
    // (images of the page content and image objects larger than its limit
    // are drawn scaled down to it).
    QImage imageRepresentationForBox(plat::PDFDisplayBox box, double factor,
        const QColor& background = QColor(), QImage reuse = QImage(),
        const plat::PDFFilter* filter = nullptr) const;
    // Bitmap file types of bitmapRepresentationForBox (scripting passes the
    // numbers given; bitmapTypeFromCode converts them).
    enum class BitmapType { TIFF = 0, BMP = 1, GIF = 2, JPEG = 3, PNG = 4, JPEG2000 = 5 };
    static std::optional<BitmapType> bitmapTypeFromCode(qint64 code);
    // The image's bytes in the type: GIF and JPEG 2000 through Leptonica
    // (opened on first use), the others through Qt; formats without
    // transparency get the image on white. Empty when the type cannot be
    // written (the log says why).
    static QByteArray encodedBitmap(const QImage& image, BitmapType bitmapType);
    // The page image of the box (transparent, with the filter when one is
    // given) in the type; empty when it cannot be made or written.
    QByteArray bitmapRepresentationForBox(plat::PDFDisplayBox box, double factor, BitmapType bitmapType,
        const plat::PDFFilter* filter = nullptr) const;
    // The page content only (no annotations, none of the program's drawing)
    // of the box, rotated as displayed, at the factor; white when `white`,
    // else transparent. Null when the size is zero or too large.
    QImage contentImageForBox(plat::PDFDisplayBox box, double factor, bool white) const;
    // Turns the page's content in the box into one drawing object kept as the
    // detached contents (once per page).
    void detachFromBaseForBox(plat::PDFDisplayBox box);
    // The skew angle in degrees of the content of the box (0 when unknown).
    double autoDeskewAngleForBox(plat::PDFDisplayBox box) const;

    // Annotation order (later ones draw over earlier ones).
    void swapAnnotation(
        const std::shared_ptr<plat::PDFAnnotation>& a, const std::shared_ptr<plat::PDFAnnotation>& b);
    void reverseAnnotationLayering();
    void moveAnnotationFromIndex(qint64 from, qint64 to);
    // One comma-separated line per form field of the page: name,value.
    QStringList annotationWidgetFieldNamesAndUserValuesForExport() const;
    void removeLinkAnnotations();

    // Finds needle in the page's text within range (location PDFNotFound for
    // the whole text). With permissive, retries ignoring blanks and white
    // space runs; ranges always refer to the page's own text.
    VRL_TextRange rangeOfString(
        const QString& needle, VRL_TextRange range, bool caseSensitive, bool permissive) const;
    // Top-left corner of the text of the range, moved out by slop; x is
    // PDFUnspecified when the range was not found.
    QPointF basePointForRange(VRL_TextRange range, double slop) const;

    // ---- drawing
    // The layer's entry points; draw through drawWithBox, or from a state
    // captured before (captureDrawingState(): a VRL_PageDrawingInput).
    void draw(plat::PageCanvas& canvas, plat::PDFDisplayBox box) override;
    void draw(
        plat::PageCanvas& canvas, plat::PDFDisplayBox box, const plat::PDFPageDrawingState* state) override;
    std::shared_ptr<const plat::PDFPageDrawingState> captureDrawingState(bool externalTarget) const override;
    bool drawsOwnContentOnly(const plat::PDFPageDrawingState* state) const override;
    // The page's full drawing: the program's content around the PDF content.
    virtual void drawWithBox(plat::PageCanvas& canvas, plat::PDFDisplayBox box);
    // The layer's own drawing of content and annotations, under the page's
    // drawing lock.
    void drawPlatformContent(plat::PageCanvas& canvas, plat::PDFDisplayBox box);
    // Held while the layer draws the page's content or annotations.
    std::recursive_mutex& drawLock() const { return m_drawLock; }

    const plat::PropertyTable& kvTable() const override;

private:
    // imageRepresentationForBox without the guard (throws PDFError).
    QImage drawnImageForBox(plat::PDFDisplayBox box, double factor, const QColor& background, QImage reuse,
        const plat::PDFFilter* filter) const;
    static std::vector<FinishSetupHook>& finishSetupHooks();
    static std::mutex& finishSetupHooksMutex();
    // Registers call(page) on um with this page kept alive; nothing without um.
    void registerUndo(plat::UndoManager* um, std::function<void(VRL_PDFPage&)> call);

    mutable std::mutex m_mutex;
    mutable std::recursive_mutex m_drawLock;

    bool m_scalesToCurrentMediaBox = false;
    bool m_scalesProportionately = false;
    bool m_renderOCRText = false;
    bool m_hideOriginalPage = false;
    bool m_finalizingOCR = false;
    QString m_privSourceName;
    QString m_privateLabel;
    qint64 m_forcedDisplayBox = 0;
    qint64 m_proportionateScalingAlignment = 0;
    PageObjectList m_pageObjects;
    bool m_hasPageObjects = false;
    std::shared_ptr<VRL_PageObject> m_detachedContents;
    std::shared_ptr<VRL_OCRPage> m_ocrPageInfo;
    QRectF m_originalBoxes[5];
};

// Pages kept in the application's clipboard cache.
Q_DECLARE_METATYPE(std::shared_ptr<VRL_PDFPage>)
