// The objects a script reaches: the application, its open documents, their
// pages, the drawing objects and annotations on them, outline items and the
// canvas. Each is a thin, freshly made view of a model object: it keeps a
// reference to the object and reads and writes it through the same undoable
// operations the window uses, so a script's change is undone with Undo,
// marks the document changed and redraws.
//
// Elements are reached through lists (the engine's prelude wraps the
// element calls below): a script counts from 1, and may name a range or the
// element before or after another one.
#pragma once

#include "document/PDFVarnelDocument.h"

#include <QColor>
#include <QJSValue>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>

#include <QPointF>
#include <QRectF>

class VRL_PDFPage;
class VRL_PageObject;
class VRL_Watermark;
class VRL_ScriptEngine;
namespace plat {
class PDFAction;
class PDFAnnotation;
class PDFDestination;
class PDFOutline;
class PDFPage;
} // namespace plat

// The base of every scriptable object: its specifier and its element lists.
class VRL_ScriptObject : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString objectSpecifier READ objectSpecifier)
    Q_PROPERTY(QString className READ className CONSTANT)

public:
    explicit VRL_ScriptObject(VRL_ScriptEngine* engine);
    // A script expression that names this object again ("" when it cannot be named).
    virtual QString objectSpecifier() const { return {}; }
    virtual QString className() const = 0;
    // The thing of the program the object stands for (with its class: one
    // object per thing and run, see VRL_ScriptEngine::wrap); none for a
    // value of the moment (a selection).
    virtual const void* identity() const { return nullptr; }

    Q_INVOKABLE virtual int elementCount(const QString& key) const;
    // index counts from 0.
    Q_INVOKABLE virtual QJSValue elementAt(const QString& key, int index);
    // The elements from start to end (objects of this owner's lists, or
    // null for the first or last); an array.
    Q_INVOKABLE virtual QJSValue elementRange(const QString& key, const QJSValue& start, const QJSValue& end);
    Q_INVOKABLE virtual QJSValue elementNextTo(const QString& key, const QJSValue& base, bool after);
    // Makes a new element from the properties and inserts it at index
    // (counting from 0; -1 or none: where the list puts new elements).
    Q_INVOKABLE virtual QJSValue makeElement(const QString& key, const QVariantMap& properties, int index);
    Q_INVOKABLE virtual void removeElement(const QString& key, int index);
    // Fails the script (error 6 naming the property) when a number among
    // the properties of a new element, at any depth, is not finite, or is
    // a number of geometry (bounds, boxes, points, sizes, line widths, font
    // sizes, dashes, gutters) larger than 1e7 in size.
    Q_INVOKABLE void checkProperties(const QVariantMap& properties) const;

protected:
    // Whether every number of a geometry value is finite and no larger than
    // 1e7 in size (whole points are exact in the single precision geometry
    // is read in, and the numbers a PDF file is given stay whole numbers of
    // 32 bits); if not, fails the script with error 6 naming the property.
    bool finiteOrFail(const QVariant& value, const QString& property) const;
    // The same for one number (a width, a radius, an angle, an opacity).
    bool numberOrFail(double value, const QString& property) const;
    // ---- checks of what a script gives (ScriptChecks.cpp): a value the
    // property does not take fails the script with error 6 naming it.
    // The code given (its four characters, or their number) when it is one
    // of the codes.
    std::optional<QString> codeOrFail(
        const QVariant& value, const QStringList& codes, const QString& property) const;
    // A finite number from low to high.
    std::optional<double> numberInOrFail(
        const QVariant& value, double low, double high, const QString& property) const;
    // A colour: "#rrggbb", "#aarrggbb" or a colour name.
    std::optional<QColor> colorOrFail(const QVariant& value, const QString& property) const;
    // A point: a list of two finite numbers of geometry.
    std::optional<QPointF> pointOrFail(const QVariant& value, const QString& property) const;
    // The page a page object of the script names, while it is in the document.
    std::shared_ptr<VRL_PDFPage> pageOrFail(
        const QJSValue& value, const PDFVarnelDocument* document, const QString& argument) const;
    // The codes, ranges and colours of the properties of a new element of a
    // kind ("shape", "annotation", "watermark"; see VRL_ScriptChecks).
    bool recordOrFail(const QString& kind, const QVariantMap& properties) const;
    // An element list object of the prelude for the key.
    QJSValue elements(const QString& key) const;
    QJSValue wrap(VRL_ScriptObject* object) const;
    void raise(int number, const QString& message) const;
    VRL_ScriptEngine* scriptEngine() const { return m_engine; }

private:
    VRL_ScriptEngine* m_engine;
};

class VRL_ScriptApplication : public VRL_ScriptObject
{
    Q_OBJECT
    Q_PROPERTY(QJSValue documents READ documents)
    Q_PROPERTY(QString lastError READ lastError)
    Q_PROPERTY(QString version READ version CONSTANT)

public:
    using VRL_ScriptObject::VRL_ScriptObject;
    QString className() const override { return QStringLiteral("application"); }
    QString objectSpecifier() const override { return QStringLiteral("app"); }
    const void* identity() const override { return scriptEngine(); }
    QJSValue documents() const { return elements(QStringLiteral("documents")); }
    QString lastError() const;
    QString version() const;
    int elementCount(const QString& key) const override;
    QJSValue elementAt(const QString& key, int index) override;
};

class VRL_ScriptDocument : public VRL_ScriptObject
{
    Q_OBJECT
    Q_PROPERTY(QString name READ name)
    Q_PROPERTY(QString scriptingFilePath READ scriptingFilePath)
    Q_PROPERTY(int pageCount READ pageCount)
    Q_PROPERTY(bool modified READ modified)
    Q_PROPERTY(QJSValue pages READ pages)
    Q_PROPERTY(QJSValue outlines READ outlines)
    Q_PROPERTY(QJSValue currentPage READ currentPage)
    Q_PROPERTY(QJSValue previewCanvas READ previewCanvas)
    Q_PROPERTY(QString unstyledTextForScripting READ unstyledTextForScripting)
    Q_PROPERTY(QVariant styledTextForScripting READ styledTextForScripting)
    Q_PROPERTY(QJSValue watermarks READ watermarks)
    Q_PROPERTY(QVariant sheetSizeForScripting READ sheetSizeForScripting WRITE setSheetSizeForScripting)
    Q_PROPERTY(QVariant evenSheetMarginsForScripting READ evenSheetMarginsForScripting WRITE
            setEvenSheetMarginsForScripting)
    Q_PROPERTY(QVariant oddSheetMarginsForScripting READ oddSheetMarginsForScripting WRITE
            setOddSheetMarginsForScripting)
    Q_PROPERTY(QVariant pageLabelEvenPagesJustificationForScripting READ
            pageLabelEvenPagesJustificationForScripting WRITE setPageLabelEvenPagesJustificationForScripting)
    Q_PROPERTY(QVariant pageLabelOddPagesJustificationForScripting READ
            pageLabelOddPagesJustificationForScripting WRITE setPageLabelOddPagesJustificationForScripting)
    Q_PROPERTY(
        QVariant pageLabelModeForScripting READ pageLabelModeForScripting WRITE setPageLabelModeForScripting)
    Q_PROPERTY(QString titleAttributeForScripting READ titleAttributeForScripting WRITE
            setTitleAttributeForScripting)
    Q_PROPERTY(QString authorAttributeForScripting READ authorAttributeForScripting WRITE
            setAuthorAttributeForScripting)
    Q_PROPERTY(QString subjectAttributeForScripting READ subjectAttributeForScripting WRITE
            setSubjectAttributeForScripting)
    Q_PROPERTY(QStringList keywordsAttributeForScripting READ keywordsAttributeForScripting WRITE
            setKeywordsAttributeForScripting)

public:
    VRL_ScriptDocument(VRL_ScriptEngine* engine, PDFVarnelDocument* document);
    QString className() const override { return QStringLiteral("document"); }
    QString objectSpecifier() const override;
    const void* identity() const override { return m_document.data(); }
    PDFVarnelDocument* document() const { return m_document; }

    QString name() const;
    QString scriptingFilePath() const;
    int pageCount() const;
    bool modified() const;
    QJSValue pages() const { return elements(QStringLiteral("pages")); }
    QJSValue outlines() const { return elements(QStringLiteral("outlines")); }
    QJSValue currentPage() const;
    QJSValue previewCanvas() const;
    QString unstyledTextForScripting() const;
    // The text of every page as runs of one style each (see VRL_ScriptValues::styledText).
    QVariant styledTextForScripting() const;
    QJSValue watermarks() const { return elements(QStringLiteral("watermarks")); }
    // The document's sheet size (its paper while the size is not fixed) and
    // the sheet margins of odd and even sides as {left, bottom, right, top};
    // each write lays the canvas out again.
    QVariant sheetSizeForScripting() const;
    void setSheetSizeForScripting(const QVariant& size);
    QVariant evenSheetMarginsForScripting() const;
    void setEvenSheetMarginsForScripting(const QVariant& margins);
    QVariant oddSheetMarginsForScripting() const;
    void setOddSheetMarginsForScripting(const QVariant& margins);
    QVariant pageLabelEvenPagesJustificationForScripting() const;
    void setPageLabelEvenPagesJustificationForScripting(const QVariant& code);
    QVariant pageLabelOddPagesJustificationForScripting() const;
    void setPageLabelOddPagesJustificationForScripting(const QVariant& code);
    QVariant pageLabelModeForScripting() const;
    void setPageLabelModeForScripting(const QVariant& code);
    // The title without a ".pdf" ending; the others as stored.
    QString titleAttributeForScripting() const;
    void setTitleAttributeForScripting(const QString& value);
    QString authorAttributeForScripting() const;
    void setAuthorAttributeForScripting(const QString& value);
    QString subjectAttributeForScripting() const;
    void setSubjectAttributeForScripting(const QString& value);
    QStringList keywordsAttributeForScripting() const;
    void setKeywordsAttributeForScripting(const QStringList& value);

    int elementCount(const QString& key) const override;
    QJSValue elementAt(const QString& key, int index) override;
    QJSValue makeElement(const QString& key, const QVariantMap& properties, int index) override;
    void removeElement(const QString& key, int index) override;

    // A new page, not inserted: the boxes of the properties set as plain
    // rectangles on a page of the default size.
    static std::shared_ptr<VRL_PDFPage> newPage(const QVariantMap& properties);
    // Inserts a made page (index -1: after the last) with undo; a page
    // without label is labelled with its number.
    static void insertPage(
        PDFVarnelDocument& document, const std::shared_ptr<VRL_PDFPage>& page, qint64 index);

private:
    bool live() const;
    void setLabelJustification(const QVariant& code, bool odd);
    void setAttribute(const QString& key, const QVariant& value, const char* actionName);
    QJSValue makeWatermark(const QVariantMap& properties, int index);
    QPointer<PDFVarnelDocument> m_document;
};

class VRL_ScriptPage : public VRL_ScriptObject
{
    Q_OBJECT
    Q_PROPERTY(int index READ index)
    Q_PROPERTY(QString label READ label)
    Q_PROPERTY(QVariant mediaBoxForScripting READ mediaBoxForScripting WRITE setMediaBoxForScripting)
    Q_PROPERTY(QVariant cropBoxForScripting READ cropBoxForScripting WRITE setCropBoxForScripting)
    Q_PROPERTY(QVariant bleedBoxForScripting READ bleedBoxForScripting WRITE setBleedBoxForScripting)
    Q_PROPERTY(QVariant trimBoxForScripting READ trimBoxForScripting WRITE setTrimBoxForScripting)
    Q_PROPERTY(QVariant artBoxForScripting READ artBoxForScripting WRITE setArtBoxForScripting)
    Q_PROPERTY(QVariant mediaBox READ mediaBox)
    Q_PROPERTY(QVariant cropBox READ cropBox)
    Q_PROPERTY(QVariant bleedBox READ bleedBox)
    Q_PROPERTY(QVariant trimBox READ trimBox)
    Q_PROPERTY(QVariant artBox READ artBox)
    Q_PROPERTY(
        QString scriptingForcedDisplayBox READ scriptingForcedDisplayBox WRITE setScriptingForcedDisplayBox)
    Q_PROPERTY(QString proportionateScalingAlignmentForScripting READ
            proportionateScalingAlignmentForScripting WRITE setProportionateScalingAlignmentForScripting)
    Q_PROPERTY(QVariant scriptingScale READ scriptingScale)
    Q_PROPERTY(QString unstyledTextForScripting READ unstyledTextForScripting)
    Q_PROPERTY(QString baseText READ unstyledTextForScripting)
    Q_PROPERTY(QVariant styledTextForScripting READ styledTextForScripting)
    Q_PROPERTY(QVariant richText READ richText)
    Q_PROPERTY(double width READ width)
    Q_PROPERTY(double height READ height)
    Q_PROPERTY(QJSValue scriptingShapes READ scriptingShapes WRITE setScriptingShapes)
    Q_PROPERTY(QJSValue rectangles READ rectangles)
    Q_PROPERTY(QJSValue ovals READ ovals)
    Q_PROPERTY(QJSValue lines READ lines)
    Q_PROPERTY(QJSValue textBoxes READ textBoxes)
    Q_PROPERTY(QJSValue images READ images)
    Q_PROPERTY(QJSValue polygons READ polygons)
    Q_PROPERTY(QJSValue scriptingAnnotations READ scriptingAnnotations WRITE setScriptingAnnotations)
    Q_PROPERTY(QJSValue annotationSquares READ annotationSquares)
    Q_PROPERTY(QJSValue annotationCircles READ annotationCircles)
    Q_PROPERTY(QJSValue annotationLines READ annotationLines)
    Q_PROPERTY(QJSValue annotationTexts READ annotationTexts)
    Q_PROPERTY(QJSValue annotationTextWidgets READ annotationTextWidgets)
    Q_PROPERTY(QJSValue annotationFreeTexts READ annotationFreeTexts)
    Q_PROPERTY(QJSValue annotationButtonWidgets READ annotationButtonWidgets)
    Q_PROPERTY(QJSValue annotationChoiceWidgets READ annotationChoiceWidgets)
    Q_PROPERTY(QJSValue annotationLinks READ annotationLinks)
    Q_PROPERTY(QJSValue annotationMarkups READ annotationMarkups)
    Q_PROPERTY(QJSValue annotationStamps READ annotationStamps)
    Q_PROPERTY(QJSValue annotationInks READ annotationInks)

public:
    VRL_ScriptPage(VRL_ScriptEngine* engine, PDFVarnelDocument* document, std::shared_ptr<VRL_PDFPage> page);
    QString className() const override { return QStringLiteral("page"); }
    QString objectSpecifier() const override;
    const void* identity() const override { return m_page.get(); }
    std::shared_ptr<VRL_PDFPage> page() const { return m_page; }
    PDFVarnelDocument* document() const { return m_document; }

    int index() const;
    QString label() const;
    QVariant scriptingBox(int box) const;
    void setScriptingBox(int box, const QVariant& value);
    QVariant mediaBoxForScripting() const { return scriptingBox(0); }
    void setMediaBoxForScripting(const QVariant& v) { setScriptingBox(0, v); }
    QVariant cropBoxForScripting() const { return scriptingBox(1); }
    void setCropBoxForScripting(const QVariant& v) { setScriptingBox(1, v); }
    QVariant bleedBoxForScripting() const { return scriptingBox(2); }
    void setBleedBoxForScripting(const QVariant& v) { setScriptingBox(2, v); }
    QVariant trimBoxForScripting() const { return scriptingBox(3); }
    void setTrimBoxForScripting(const QVariant& v) { setScriptingBox(3, v); }
    QVariant artBoxForScripting() const { return scriptingBox(4); }
    void setArtBoxForScripting(const QVariant& v) { setScriptingBox(4, v); }
    QVariant plainBox(int box) const;
    QVariant mediaBox() const { return plainBox(0); }
    QVariant cropBox() const { return plainBox(1); }
    QVariant bleedBox() const { return plainBox(2); }
    QVariant trimBox() const { return plainBox(3); }
    QVariant artBox() const { return plainBox(4); }
    QString scriptingForcedDisplayBox() const;
    void setScriptingForcedDisplayBox(const QString& code);
    QString proportionateScalingAlignmentForScripting() const;
    void setProportionateScalingAlignmentForScripting(const QString& code);
    QVariant scriptingScale() const;
    QString unstyledTextForScripting() const;
    // The text over the media box as runs of one style each.
    QVariant styledTextForScripting() const;
    // The page's text as runs; "" when it has none.
    QVariant richText() const;
    double width() const;
    double height() const;
    QJSValue scriptingShapes() const { return elements(QStringLiteral("scriptingShapes")); }
    QJSValue rectangles() const { return elements(QStringLiteral("rectangles")); }
    QJSValue ovals() const { return elements(QStringLiteral("ovals")); }
    QJSValue lines() const { return elements(QStringLiteral("lines")); }
    QJSValue textBoxes() const { return elements(QStringLiteral("textBoxes")); }
    QJSValue images() const { return elements(QStringLiteral("images")); }
    QJSValue polygons() const { return elements(QStringLiteral("polygons")); }
    QJSValue scriptingAnnotations() const { return elements(QStringLiteral("scriptingAnnotations")); }
    QJSValue annotationSquares() const { return elements(QStringLiteral("annotationSquares")); }
    QJSValue annotationCircles() const { return elements(QStringLiteral("annotationCircles")); }
    QJSValue annotationLines() const { return elements(QStringLiteral("annotationLines")); }
    QJSValue annotationTexts() const { return elements(QStringLiteral("annotationTexts")); }
    QJSValue annotationTextWidgets() const { return elements(QStringLiteral("annotationTextWidgets")); }
    QJSValue annotationFreeTexts() const { return elements(QStringLiteral("annotationFreeTexts")); }
    QJSValue annotationButtonWidgets() const { return elements(QStringLiteral("annotationButtonWidgets")); }
    QJSValue annotationChoiceWidgets() const { return elements(QStringLiteral("annotationChoiceWidgets")); }
    QJSValue annotationLinks() const { return elements(QStringLiteral("annotationLinks")); }
    QJSValue annotationMarkups() const { return elements(QStringLiteral("annotationMarkups")); }
    QJSValue annotationStamps() const { return elements(QStringLiteral("annotationStamps")); }
    QJSValue annotationInks() const { return elements(QStringLiteral("annotationInks")); }
    // The whole lists replaced: every current object removed, then each
    // given one added, each through the document's undoable remove and add.
    // An object that is still on another page is added as a copy.
    void setScriptingShapes(const QJSValue& objects);
    void setScriptingAnnotations(const QJSValue& annotations);

    int elementCount(const QString& key) const override;
    QJSValue elementAt(const QString& key, int index) override;
    QJSValue elementRange(const QString& key, const QJSValue& start, const QJSValue& end) override;
    QJSValue elementNextTo(const QString& key, const QJSValue& base, bool after) override;
    QJSValue makeElement(const QString& key, const QVariantMap& properties, int index) override;
    void removeElement(const QString& key, int index) override;

    // The annotation keys (every annotation and by kind) and whether an
    // annotation belongs to a key's list.
    static bool isAnnotationKey(const QString& key);
    static bool annotationIsOfKind(const plat::PDFAnnotation& annotation, const QString& key);
    // A new, not inserted annotation of the key's kind ("scriptingAnnotations":
    // the "kind" property) made from the properties; none for a kind a
    // script cannot make (mark-up, stamp, ink).
    static std::shared_ptr<plat::PDFAnnotation> newAnnotation(
        const std::shared_ptr<VRL_PDFPage>& page, const QString& key, const QVariantMap& properties);

    // The drawing-object keys and whether an object belongs to a key's list.
    static bool isShapeKey(const QString& key);
    static bool objectIsOfKind(const VRL_PageObject& object, const QString& key);
    // A new, not inserted drawing object of the key's kind ("scriptingShapes":
    // the "kind" property, a rectangle without one) made from the properties.
    static std::shared_ptr<VRL_PageObject> newShape(
        const std::shared_ptr<VRL_PDFPage>& page, const QString& key, const QVariantMap& properties);

private:
    QList<std::shared_ptr<VRL_PageObject>> shapesOfKind(const QString& key) const;
    QList<std::shared_ptr<plat::PDFAnnotation>> annotations(
        const QString& key = QStringLiteral("scriptingAnnotations")) const;
    bool live() const;
    QPointer<PDFVarnelDocument> m_document;
    std::shared_ptr<VRL_PDFPage> m_page;
};

class VRL_ScriptShape : public VRL_ScriptObject
{
    Q_OBJECT
    Q_PROPERTY(QString kind READ kind)
    Q_PROPERTY(QVariant scriptingBounds READ scriptingBounds WRITE setScriptingBounds)
    Q_PROPERTY(QString scriptingStrokeStyle READ scriptingStrokeStyle WRITE setScriptingStrokeStyle)
    Q_PROPERTY(QString scriptingFillBlendMode READ scriptingFillBlendMode WRITE setScriptingFillBlendMode)
    Q_PROPERTY(double scriptingRotation READ scriptingRotation WRITE setScriptingRotation)
    Q_PROPERTY(double scriptingLineWidth READ scriptingLineWidth WRITE setScriptingLineWidth)
    Q_PROPERTY(double scriptingOpacity READ scriptingOpacity WRITE setScriptingOpacity)
    Q_PROPERTY(bool scriptingDrawsFill READ scriptingDrawsFill WRITE setScriptingDrawsFill)
    Q_PROPERTY(QVariant scriptingDashPattern READ scriptingDashPattern WRITE setScriptingDashPattern)
    Q_PROPERTY(bool scriptingUsesEvenOddRule READ scriptingUsesEvenOddRule WRITE setScriptingUsesEvenOddRule)
    Q_PROPERTY(bool scriptingLinkStrokePatternToLineWidth READ scriptingLinkStrokePatternToLineWidth WRITE
            setScriptingLinkStrokePatternToLineWidth)
    Q_PROPERTY(QString scriptingStrokeColor READ scriptingStrokeColor WRITE setScriptingStrokeColor)
    Q_PROPERTY(QString scriptingFillColor READ scriptingFillColor WRITE setScriptingFillColor)
    Q_PROPERTY(double scriptingHorizontalCornerRadius READ scriptingHorizontalCornerRadius WRITE
            setScriptingHorizontalCornerRadius)
    Q_PROPERTY(double scriptingVerticalCornerRadius READ scriptingVerticalCornerRadius WRITE
            setScriptingVerticalCornerRadius)

public:
    VRL_ScriptShape(
        VRL_ScriptEngine* engine, PDFVarnelDocument* document, std::shared_ptr<VRL_PageObject> object);
    QString className() const override { return QStringLiteral("shape"); }
    QString objectSpecifier() const override;
    const void* identity() const override { return m_object.get(); }
    std::shared_ptr<VRL_PageObject> object() const { return m_object; }

    QString kind() const;
    QVariant scriptingBounds() const;
    void setScriptingBounds(const QVariant& value);
    QString scriptingStrokeStyle() const;
    void setScriptingStrokeStyle(const QString& code);
    QString scriptingFillBlendMode() const;
    void setScriptingFillBlendMode(const QString& code);
    double scriptingRotation() const;
    void setScriptingRotation(double degrees);
    double scriptingLineWidth() const;
    void setScriptingLineWidth(double width);
    double scriptingOpacity() const;
    void setScriptingOpacity(double opacity);
    bool scriptingDrawsFill() const;
    void setScriptingDrawsFill(bool on);
    QVariant scriptingDashPattern() const;
    void setScriptingDashPattern(const QVariant& pattern);
    bool scriptingUsesEvenOddRule() const;
    void setScriptingUsesEvenOddRule(bool on);
    bool scriptingLinkStrokePatternToLineWidth() const;
    void setScriptingLinkStrokePatternToLineWidth(bool on);
    QString scriptingStrokeColor() const;
    void setScriptingStrokeColor(const QString& color);
    QString scriptingFillColor() const;
    void setScriptingFillColor(const QString& color);
    double scriptingHorizontalCornerRadius() const;
    void setScriptingHorizontalCornerRadius(double r);
    double scriptingVerticalCornerRadius() const;
    void setScriptingVerticalCornerRadius(double r);

private:
    // A colour ("#rrggbb", "#aarrggbb" or a colour name); none, with a
    // script error, for any other text.
    std::optional<QColor> colorArgument(const QString& text) const;
    // Runs a change of the object as one named step and redraws.
    void change(const char* actionName, const std::function<void()>& edit);
    QPointer<PDFVarnelDocument> m_document;
    std::shared_ptr<VRL_PageObject> m_object;
};

class VRL_ScriptAnnotation : public VRL_ScriptObject
{
    Q_OBJECT
    Q_PROPERTY(QString type READ type)
    Q_PROPERTY(QString contents READ contents WRITE setContents)
    Q_PROPERTY(QVariant scriptingBounds READ scriptingBounds WRITE setScriptingBounds)
    Q_PROPERTY(double scriptingLineWidth READ scriptingLineWidth WRITE setScriptingLineWidth)
    Q_PROPERTY(QVariant scriptingBorderStyle READ scriptingBorderStyle WRITE setScriptingBorderStyle)
    Q_PROPERTY(QVariant dashPattern READ dashPattern WRITE setDashPattern)
    Q_PROPERTY(QVariant iconType READ iconType WRITE setIconType)
    Q_PROPERTY(QVariant scriptingIconType READ iconType WRITE setIconType)
    Q_PROPERTY(QVariant scriptingStartLineShape READ scriptingStartLineShape WRITE setScriptingStartLineShape)
    Q_PROPERTY(QVariant scriptingEndLineShape READ scriptingEndLineShape WRITE setScriptingEndLineShape)
    Q_PROPERTY(QVariant scriptingControlType READ scriptingControlType WRITE setScriptingControlType)
    Q_PROPERTY(QVariant fontName READ fontName WRITE setFontName)
    Q_PROPERTY(QVariant fontSize READ fontSize WRITE setFontSize)
    Q_PROPERTY(QVariant actionType READ actionType WRITE setActionType)
    Q_PROPERTY(QVariant actionUrl READ actionUrl WRITE setActionUrl)
    Q_PROPERTY(QVariant actionPageIndex READ actionPageIndex WRITE setActionPageIndex)
    Q_PROPERTY(QJSValue actionPage READ actionPage WRITE setActionPage)
    Q_PROPERTY(QVariant actionPoint READ actionPoint WRITE setActionPoint)
    Q_PROPERTY(QVariant actionName READ actionName WRITE setActionName)
    Q_PROPERTY(QJSValue scriptingDestination READ scriptingDestination)
    Q_PROPERTY(QVariant scriptingRemoteDestination READ scriptingRemoteDestination)
    Q_PROPERTY(QVariant scriptingURL READ scriptingURL)
    Q_PROPERTY(QJSValue mouseUpAction READ mouseUpAction)
    Q_PROPERTY(QVariant fieldName READ fieldName)
    Q_PROPERTY(QVariant stringValue READ stringValue WRITE setStringValue)
    Q_PROPERTY(QVariant state READ state WRITE setState)

public:
    VRL_ScriptAnnotation(VRL_ScriptEngine* engine, PDFVarnelDocument* document,
        std::shared_ptr<plat::PDFAnnotation> annotation);
    QString className() const override { return QStringLiteral("annotation"); }
    QString objectSpecifier() const override;
    const void* identity() const override { return m_annotation.get(); }
    std::shared_ptr<plat::PDFAnnotation> annotation() const { return m_annotation; }
    QString type() const;
    QString contents() const;
    // One undoable step, as the inspector's edit.
    void setContents(const QString& contents);
    QVariant scriptingBounds() const;
    void setScriptingBounds(const QVariant& value);
    // The border (an annotation without one gets the default border first).
    double scriptingLineWidth() const;
    void setScriptingLineWidth(double width);
    QVariant scriptingBorderStyle() const;
    void setScriptingBorderStyle(const QVariant& code);
    // Null without a border.
    QVariant dashPattern() const;
    void setDashPattern(const QVariant& pattern);
    // Notes only (null for others; writing to another kind is an error).
    QVariant iconType() const;
    void setIconType(const QVariant& code);
    // Lines only, as the icon.
    QVariant scriptingStartLineShape() const;
    void setScriptingStartLineShape(const QVariant& code);
    QVariant scriptingEndLineShape() const;
    void setScriptingEndLineShape(const QVariant& code);
    // Buttons only, as the icon.
    QVariant scriptingControlType() const;
    void setScriptingControlType(const QVariant& code);
    // Text fields only, as the icon: the family and the size of the field's
    // font (a name no installed font has changes nothing).
    QVariant fontName() const;
    void setFontName(const QVariant& name);
    QVariant fontSize() const;
    void setFontSize(const QVariant& size);
    // The action's properties: each read or write that fails puts its text
    // into app.lastError, and each one clears the text an earlier one left.
    QVariant actionType() const;
    void setActionType(const QVariant& code);
    QVariant actionUrl() const;
    void setActionUrl(const QVariant& url);
    QVariant actionPageIndex() const;
    void setActionPageIndex(const QVariant& index);
    QJSValue actionPage() const;
    void setActionPage(const QJSValue& page);
    QVariant actionPoint() const;
    void setActionPoint(const QVariant& point);
    QVariant actionName() const;
    void setActionName(const QVariant& code);
    // {page, targetPoint} of a go-to action, {pageIndex, targetPoint} of a
    // remote one, the address of a web or remote one; null otherwise.
    QJSValue scriptingDestination() const;
    QVariant scriptingRemoteDestination() const;
    QVariant scriptingURL() const;
    QJSValue mouseUpAction() const;
    // Form fields: the field's name, and its value as filling it in on the
    // page sets it (one undoable step; a radio button's value switches its
    // group): a text field's text, a choice's chosen value (a list of them
    // for a list that takes several), a button's on-state name or "Off".
    // Null for other annotations; writing to them, or to a read-only field,
    // is an error.
    QVariant fieldName() const;
    QVariant stringValue() const;
    void setStringValue(const QVariant& value);
    // Buttons: 1 on, 0 off.
    QVariant state() const;
    void setState(const QVariant& state);

private:
    // The annotation is in a document still open; otherwise fails the script.
    bool editable() const;
    // The annotation as the kind, or a script error naming what has the
    // property (nullptr then).
    template <class Kind> Kind* kindOrFail(const char* what) const;
    QPointer<PDFVarnelDocument> m_document;
    std::shared_ptr<plat::PDFAnnotation> m_annotation;
};

class VRL_ScriptCanvas : public VRL_ScriptObject
{
    Q_OBJECT
    Q_PROPERTY(QVariant displayBoxForScripting READ displayBoxForScripting WRITE setDisplayBoxForScripting)
    Q_PROPERTY(QJSValue currentSelection READ currentSelection)

public:
    VRL_ScriptCanvas(VRL_ScriptEngine* engine, PDFVarnelDocument* document);
    QString className() const override { return QStringLiteral("canvas"); }
    QString objectSpecifier() const override;
    const void* identity() const override { return m_document.data(); }
    // A box code; the number 0 for a box outside the table.
    QVariant displayBoxForScripting() const;
    // Box codes only (no undo); any other value changes nothing.
    void setDisplayBoxForScripting(const QVariant& code);
    // The canvas's text selection; null without one (or without a canvas).
    QJSValue currentSelection() const;

private:
    QPointer<PDFVarnelDocument> m_document;
};

class VRL_ScriptOutline : public VRL_ScriptObject
{
    Q_OBJECT
    Q_PROPERTY(QString label READ label WRITE setLabel)
    Q_PROPERTY(bool isOpen READ isOpen WRITE setIsOpen)
    Q_PROPERTY(int index READ index)
    Q_PROPERTY(QJSValue outlines READ outlines)
    Q_PROPERTY(QVariant actionType READ actionType WRITE setActionType)
    Q_PROPERTY(QJSValue actionPage READ actionPage WRITE setActionPage)
    Q_PROPERTY(QVariant actionPoint READ actionPoint WRITE setActionPoint)
    Q_PROPERTY(QVariant actionUrl READ actionUrl WRITE setActionUrl)
    Q_PROPERTY(QVariant actionName READ actionName WRITE setActionName)
    Q_PROPERTY(QVariant actionPageIndex READ actionPageIndex WRITE setActionPageIndex)
    Q_PROPERTY(QJSValue action READ action)
    Q_PROPERTY(QJSValue destination READ destination)

public:
    VRL_ScriptOutline(VRL_ScriptEngine* engine, PDFVarnelDocument* document,
        std::shared_ptr<plat::PDFOutline> outline, QString parentSpecifier);
    QString className() const override { return QStringLiteral("outline"); }
    QString objectSpecifier() const override;
    const void* identity() const override { return m_outline.get(); }
    std::shared_ptr<plat::PDFOutline> outline() const { return m_outline; }

    QString label() const;
    void setLabel(const QString& label);
    bool isOpen() const;
    void setIsOpen(bool open);
    int index() const;
    QJSValue outlines() const { return elements(QStringLiteral("outlines")); }
    QVariant actionType() const;
    void setActionType(const QVariant& code);
    QJSValue actionPage() const;
    void setActionPage(const QJSValue& page);
    QVariant actionPoint() const;
    void setActionPoint(const QVariant& point);
    QVariant actionUrl() const;
    void setActionUrl(const QVariant& url);
    QVariant actionName() const;
    void setActionName(const QVariant& code);
    QVariant actionPageIndex() const;
    void setActionPageIndex(const QVariant& index);
    // The item's action and destination as objects (null without one).
    QJSValue action() const;
    QJSValue destination() const;

    int elementCount(const QString& key) const override;
    QJSValue elementAt(const QString& key, int index) override;
    QJSValue makeElement(const QString& key, const QVariantMap& properties, int index) override;
    void removeElement(const QString& key, int index) override;

    // Replaces the item's action (none: no action, no destination) as one
    // undoable step named actionName; the outline list reloads.
    static void setOutlineAction(PDFVarnelDocument& document, const std::shared_ptr<plat::PDFOutline>& item,
        const std::shared_ptr<plat::PDFAction>& action, const QString& actionName);

    // The specifier of the item's parent in the document ("" when the item
    // is in no outline of it).
    static QString parentSpecifierOf(
        VRL_ScriptEngine* engine, PDFVarnelDocument* document, const std::shared_ptr<plat::PDFOutline>& item);

    // A new outline item (not inserted) from a make command's properties.
    static std::shared_ptr<plat::PDFOutline> newOutline(
        PDFVarnelDocument& document, const QVariantMap& properties);
    // Inserts or removes an item with undo; the document is marked changed.
    static void insertOutline(PDFVarnelDocument& document, const std::shared_ptr<plat::PDFOutline>& parent,
        const std::shared_ptr<plat::PDFOutline>& item, int index);
    static void removeOutline(
        PDFVarnelDocument& document, const std::shared_ptr<plat::PDFOutline>& parent, int index);

private:
    // Runs an edit of the item as one undoable step named actionName.
    void edit(const char* actionName, const std::function<void()>& change);
    // Changes the item's action (the object scripts may hold) in place.
    void changeAction(const char* actionName, const std::shared_ptr<plat::PDFAction>& action,
        const std::function<void(plat::PDFAction&)>& change);
    QPointer<PDFVarnelDocument> m_document;
    std::shared_ptr<plat::PDFOutline> m_outline;
    QString m_parentSpecifier;
};

// The action of an annotation (its mouse-up action) or of an outline item:
// the very object its holder keeps, so a change made through it is the
// holder's, and its owner is searched among the open documents each time it
// is needed (it may have moved since, or be held no longer). Every change is
// one undoable step that marks the owner's document changed and redraws.
class VRL_ScriptAction : public VRL_ScriptObject
{
    Q_OBJECT
    Q_PROPERTY(QVariant actionType READ actionType)
    Q_PROPERTY(QVariant scriptingURL READ scriptingURL WRITE setScriptingURL)
    Q_PROPERTY(QVariant scriptingPoint READ scriptingPoint WRITE setScriptingPoint)
    Q_PROPERTY(QJSValue scriptingDestination READ scriptingDestination WRITE setScriptingDestination)
    Q_PROPERTY(
        QJSValue scriptingDestinationPage READ scriptingDestinationPage WRITE setScriptingDestinationPage)
    Q_PROPERTY(
        QVariant scriptingDestinationPoint READ scriptingDestinationPoint WRITE setScriptingDestinationPoint)
    Q_PROPERTY(QJSValue container READ container)
    Q_PROPERTY(QJSValue destination READ destination)

public:
    // document: the one the action was reached through (pages are looked up
    // there while the action has no owner). standsFor: the outline item whose
    // plain destination the (new) go-to action shows; the item owns it until
    // it has an action of its own.
    VRL_ScriptAction(VRL_ScriptEngine* engine, PDFVarnelDocument* document,
        std::shared_ptr<plat::PDFAction> action, std::shared_ptr<plat::PDFOutline> standsFor = nullptr);
    QString className() const override { return QStringLiteral("action"); }
    const void* identity() const override { return m_action.get(); }
    // The owner's specifier with "mouseUpAction" (an annotation) or "action"
    // (an outline item); "" without an owner.
    QString objectSpecifier() const override;

    QVariant actionType() const;
    // Web links: the address (read only); remote go-to actions: the file.
    QVariant scriptingURL() const;
    void setScriptingURL(const QVariant& url);
    // Remote go-to actions: the point on the target page, 0 standing for an
    // unspecified coordinate both ways.
    QVariant scriptingPoint() const;
    void setScriptingPoint(const QVariant& point);
    // Go-to actions: {page, targetPoint}; empty without a page.
    QJSValue scriptingDestination() const;
    void setScriptingDestination(const QJSValue& record);
    QJSValue scriptingDestinationPage() const;
    void setScriptingDestinationPage(const QJSValue& page);
    QVariant scriptingDestinationPoint() const;
    void setScriptingDestinationPoint(const QVariant& point);
    // The owner (an annotation or an outline item); null without one.
    QJSValue container() const;
    QJSValue destination() const;
    // A new destination on the page (none: a destination without page) at
    // the point ((0, 0) without one).
    Q_INVOKABLE void changeDestination(const QJSValue& page, const QVariant& targetPoint = QVariant());

    // Changes the action in place as one undoable step in its owner's
    // document (else the given one), named actionName for an outline item's
    // ("Set link action" for others); the owner is redrawn or its outline
    // list reloaded. An outline item's go-to action that stands
    // for its plain destination becomes the item's action.
    static void change(VRL_ScriptEngine& engine, PDFVarnelDocument* document,
        const std::shared_ptr<plat::PDFAction>& action, const std::shared_ptr<plat::PDFOutline>& standsFor,
        const QString& actionName, const std::function<void(plat::PDFAction&)>& edit);

private:
    void change(const std::function<void(plat::PDFAction&)>& edit);
    QPointer<PDFVarnelDocument> m_document;
    std::shared_ptr<plat::PDFAction> m_action;
    std::shared_ptr<plat::PDFOutline> m_standsFor;
};

// A go-to destination: of a go-to action (an annotation's or an outline
// item's), or an outline item's plain destination. Destinations are values
// kept by their holder: this one reads its holder's, and is found (its
// specifier) through it.
class VRL_ScriptDestination : public VRL_ScriptObject
{
    Q_OBJECT
    Q_PROPERTY(QVariant scriptingPoint READ scriptingPoint)
    Q_PROPERTY(QJSValue page READ page)

public:
    // One of the two holders: the go-to action, or the outline item.
    VRL_ScriptDestination(VRL_ScriptEngine* engine, PDFVarnelDocument* document,
        std::shared_ptr<plat::PDFAction> goTo, std::shared_ptr<plat::PDFOutline> item);
    QString className() const override { return QStringLiteral("destination"); }
    const void* identity() const override
    {
        return m_goTo ? static_cast<const void*>(m_goTo.get()) : static_cast<const void*>(m_item.get());
    }
    // "destination" in the owner's specifier: the go-to action's of an
    // annotation, or the outline item's; "" without an owner.
    QString objectSpecifier() const override;
    QVariant scriptingPoint() const;
    QJSValue page() const;

private:
    plat::PDFDestination current() const;
    QPointer<PDFVarnelDocument> m_document;
    std::shared_ptr<plat::PDFAction> m_goTo;
    std::shared_ptr<plat::PDFOutline> m_item;
};

// A watermark of a document's list (read only: the list is edited by making
// and deleting watermarks).
class VRL_ScriptWatermark : public VRL_ScriptObject
{
    Q_OBJECT
    Q_PROPERTY(QString name READ name)
    Q_PROPERTY(double rotation READ rotation)
    Q_PROPERTY(double opacity READ opacity)
    Q_PROPERTY(int layer READ layer)
    Q_PROPERTY(int drawOrder READ drawOrder)
    Q_PROPERTY(QStringList pageRanges READ pageRanges)
    Q_PROPERTY(QString scriptingPageDistribution READ scriptingPageDistribution)
    Q_PROPERTY(QString scriptingWatermarkAlignment READ scriptingWatermarkAlignment)
    Q_PROPERTY(QString scriptingWatermarkSizeMode READ scriptingWatermarkSizeMode)

public:
    VRL_ScriptWatermark(VRL_ScriptEngine* engine, PDFVarnelDocument* document, int index);
    QString className() const override { return QStringLiteral("watermark"); }
    QString objectSpecifier() const override;
    QString name() const;
    double rotation() const;
    double opacity() const;
    // Counting from 1.
    int layer() const;
    int drawOrder() const;
    QStringList pageRanges() const;
    QString scriptingPageDistribution() const;
    QString scriptingWatermarkAlignment() const;
    QString scriptingWatermarkSizeMode() const;

private:
    std::shared_ptr<VRL_Watermark> watermark() const;
    QPointer<PDFVarnelDocument> m_document;
    int m_index;
};

// The canvas's text selection at the time it was asked for.
class VRL_ScriptSelection : public VRL_ScriptObject
{
    Q_OBJECT
    Q_PROPERTY(QString unstyledText READ unstyledText)
    Q_PROPERTY(QVariant scriptingBounds READ scriptingBounds)

public:
    VRL_ScriptSelection(VRL_ScriptEngine* engine, PDFVarnelDocument* document, QString text,
        std::optional<QRectF> firstPageBounds);
    QString className() const override { return QStringLiteral("selection"); }
    QString objectSpecifier() const override;
    QString unstyledText() const { return m_text; }
    // The bounds on the selection's first page.
    QVariant scriptingBounds() const;

private:
    QPointer<PDFVarnelDocument> m_document;
    QString m_text;
    std::optional<QRectF> m_bounds;
};

// The engine's class table: every class of script object, by the name
// scripts see (className) and its meta-object (its properties and
// methods). The engine's commands are in VRL_ScriptCommands::commands().
struct VRL_ScriptClass
{
    QString name;
    const QMetaObject* metaObject;
};
const QList<VRL_ScriptClass>& VRL_scriptClasses();
