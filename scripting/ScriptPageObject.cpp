// A script's page: its boxes, scaling, text and size, and the drawing
// objects and annotations on it as elements, made and deleted there.
#include "scripting/ScriptObjects.h"

#include "document/PDFVarnelDocument.h"
#include "model/PageObject.h"
#include "model/VRL_PDFPage.h"
#include "scripting/ScriptChecks.h"
#include "scripting/ScriptEngine.h"
#include "scripting/ScriptValues.h"
#include "shapes/ImageShape.h"
#include "shapes/Line.h"
#include "shapes/Shape.h"
#include "shapes/ShapeKinds.h"
#include "shapes/TextBox.h"

#include <QColor>
#include <QJSEngine>

namespace SV = VRL_ScriptValues;

namespace {

// Gives the wrapped object when it is a T. A value without a QObject and one of another class both
// come back as null, so a caller that must tell "nothing given" from "wrong object" has to test
// the value itself first.
template <class T> T* unwrap(const QJSValue& value)
{
    return qobject_cast<T*>(value.toQObject());
}

} // namespace

// The page is held by a shared pointer, so this object can still point to a page that has left its
// document. That is why the methods that work on the page's content ask live() first.
VRL_ScriptPage::VRL_ScriptPage(
    VRL_ScriptEngine* engine, PDFVarnelDocument* document, std::shared_ptr<VRL_PDFPage> page)
    : VRL_ScriptObject(engine)
    , m_document(document)
    , m_page(std::move(page))
{
}

// Tests in order that document and page are there, that the page has a document, and that the
// engine still lists this object's document. A failure also raises the script error, so callers
// only have to return a neutral value and must not raise again.
bool VRL_ScriptPage::live() const
{
    if (m_document && m_page && m_page->document() && scriptEngine()->documents().contains(m_document.data()))
        return true;
    // Constness is dropped because the const getters reach this too, and the error has to be
    // raised on this same object.
    const_cast<VRL_ScriptPage*>(this)->raise(
        VRL_ScriptEngine::kNoSuchObject, QStringLiteral("The page is no longer in its document."));
    return false;
}

// Does not go through live(): a page without a place gives an empty string and no error. Places
// are counted from 1 for scripts, so raw index 0 becomes ".pages.item(1)" after the document's own
// specifier.
QString VRL_ScriptPage::objectSpecifier() const
{
    if (!m_page || m_page->rawIndexInDocument() == quint64(plat::PDFNotFound) || !m_document)
        return {};
    const QString owner = VRL_ScriptDocument(scriptEngine(), m_document).objectSpecifier();
    return owner.isEmpty()
        ? QString()
        : QStringLiteral("%1.pages.item(%2)").arg(owner).arg(m_page->rawIndexInDocument() + 1);
}

// The place counted from 1, with 0 for a page that has none. The raw index is compared with the
// not-found value at full width, before the cast to int could cut it down.
int VRL_ScriptPage::index() const
{
    return m_page && m_page->rawIndexInDocument() != quint64(plat::PDFNotFound)
        ? int(m_page->rawIndexInDocument()) + 1
        : 0;
}

// Read without live(), so a page that has left its document still gives its label and raises
// nothing.
QString VRL_ScriptPage::label() const
{
    return m_page ? m_page->label() : QString();
}

// The media and crop boxes go along whichever box is asked for, since the conversion to script
// coordinates takes them as its references. plainBox() gives the stored bounds without that step.
QVariant VRL_ScriptPage::scriptingBox(int box) const
{
    if (!live())
        return {};
    const QRectF media = m_page->boundsForBox(plat::PDFDisplayBox::Media);
    const QRectF crop = m_page->boundsForBox(plat::PDFDisplayBox::Crop);
    return SV::scriptRectangle(
        SV::scriptBoxFromBounds(box, m_page->boundsForBox(plat::PDFDisplayBox(box)), media, crop));
}

// Checks come before any change: a live page, finite numbers, then a box that keeps some width and
// height. The script's rectangle is converted against the current media box, so that box must be
// read before the new bounds are set.
void VRL_ScriptPage::setScriptingBox(int box, const QVariant& value)
{
    if (!live())
        return;
    static const char* const keys[] = { "mediaBoxForScripting", "cropBoxForScripting", "bleedBoxForScripting",
        "trimBoxForScripting", "artBoxForScripting" };
    // The names follow the box numbers, so 2 gives "bleedBoxForScripting". The bound keeps the
    // lookup inside the five names.
    const QString key = QLatin1String(keys[qBound(0, box, 4)]);
    if (!finiteOrFail(value, key))
        return;
    const QRectF media = m_page->boundsForBox(plat::PDFDisplayBox::Media);
    const QRectF given = SV::rectangleFromScript(value);
    const QRectF bounds = SV::boundsFromScriptBox(box, given, media);
    // The zero rectangle of a box other than the media box changes nothing;
    // any other value must leave the box some width and height (else it
    // would be refused, or the box unset, in silence).
    if (bounds.isEmpty() && (box == 0 || given != QRectF())) {
        // A zero rectangle for the media box (0) ends here. For the crop box (1), 0, 0, 0, 0
        // passes on to the document, while a rectangle at 10, 10 whose converted bounds have no
        // width is refused.
        raise(VRL_ScriptEngine::kInvalidArgument,
            QStringLiteral("Invalid value for %1: the box would have no width or height.").arg(key));
        return;
    }
    // Layouts are rebuilt only when the document reports that the box was set.
    if (m_document->undoableSetBoundsForBoxOfPage(bounds, box, m_page))
        m_document->refreshLayouts();
}

QVariant VRL_ScriptPage::plainBox(int box) const
{
    return live() ? SV::scriptRectangle(m_page->boundsForBox(plat::PDFDisplayBox(box))) : QVariant();
}

QString VRL_ScriptPage::scriptingForcedDisplayBox() const
{
    return live() ? SV::forcedBoxCode(m_page->forcedDisplayBox()) : QString();
}

void VRL_ScriptPage::setScriptingForcedDisplayBox(const QString& code)
{
    // live() stands first so that a dead page raises just its own error. The code is checked
    // against the known list before it is converted, so an unknown one leaves the page as it was.
    if (!live()
        || !codeOrFail(code, VRL_ScriptChecks::forcedBoxes(), QStringLiteral("scriptingForcedDisplayBox")))
        return;
    m_page->setForcedDisplayBox(SV::forcedBoxForCode(code));
    m_document->setCanvasNeedsDisplay();
}

QString VRL_ScriptPage::proportionateScalingAlignmentForScripting() const
{
    return live() ? SV::scalingAlignmentCode(m_page->proportionateScalingAlignment()) : QString();
}

void VRL_ScriptPage::setProportionateScalingAlignmentForScripting(const QString& code)
{
    if (!live()
        || !codeOrFail(code, VRL_ScriptChecks::scalingAlignments(),
            QStringLiteral("proportionateScalingAlignmentForScripting")))
        return;
    m_page->setProportionateScalingAlignment(SV::scalingAlignmentForCode(code));
    m_document->setCanvasNeedsDisplay();
}

QVariant VRL_ScriptPage::scriptingScale() const
{
    return live() ? SV::scriptSize(m_page->scale()) : QVariant();
}

QString VRL_ScriptPage::unstyledTextForScripting() const
{
    return live() ? m_page->string() : QString();
}

// Measured on the effective display box, so it can differ from the width of the media box. A page
// that is not live gives 0 along with the raised error.
double VRL_ScriptPage::width() const
{
    return live() ? m_page->boundsForBox(m_page->effectiveDisplayBox()).width() : 0;
}

double VRL_ScriptPage::height() const
{
    return live() ? m_page->boundsForBox(m_page->effectiveDisplayBox()).height() : 0;
}

// Decides whether a key goes to the drawing objects. The list must match the branches of
// objectIsOfKind(): a key added only here would be accepted but find no objects.
bool VRL_ScriptPage::isShapeKey(const QString& key)
{
    static const QStringList keys { QStringLiteral("scriptingShapes"), QStringLiteral("rectangles"),
        QStringLiteral("ovals"), QStringLiteral("lines"), QStringLiteral("textBoxes"),
        QStringLiteral("images"), QStringLiteral("polygons") };
    return keys.contains(key);
}

// The casts accept derived classes as well, so an object belongs to the kind of its base class
// too. "scriptingShapes" takes every object, and an unknown key takes none.
bool VRL_ScriptPage::objectIsOfKind(const VRL_PageObject& object, const QString& key)
{
    if (key == QLatin1String("scriptingShapes"))
        return true;
    if (key == QLatin1String("rectangles"))
        return dynamic_cast<const VRL_Rectangle*>(&object);
    if (key == QLatin1String("ovals"))
        return dynamic_cast<const VRL_Oval*>(&object);
    if (key == QLatin1String("lines"))
        return dynamic_cast<const VRL_Line*>(&object);
    if (key == QLatin1String("textBoxes"))
        return dynamic_cast<const VRL_TextBox*>(&object);
    if (key == QLatin1String("images"))
        return dynamic_cast<const VRL_ImageShape*>(&object);
    if (key == QLatin1String("polygons"))
        return dynamic_cast<const VRL_Polygon*>(&object);
    return false;
}

// Keeps the page's order, and the position in this list is the index used for the kind. With a
// rectangle, an oval and a rectangle on the page, "rectangles" has two entries, and its index 1 is
// the page's third object. m_page is used unchecked, so callers must have passed live().
QList<std::shared_ptr<VRL_PageObject>> VRL_ScriptPage::shapesOfKind(const QString& key) const
{
    QList<std::shared_ptr<VRL_PageObject>> out;
    for (const auto& o : m_page->pageObjects())
        if (o && objectIsOfKind(*o, key))
            out << o;
    return out;
}

int VRL_ScriptPage::elementCount(const QString& key) const
{
    if (!live())
        return 0;
    if (isShapeKey(key))
        return int(shapesOfKind(key).size());
    if (isAnnotationKey(key))
        return int(annotations(key).size());
    return 0;
}

// The index counts from 0 within the kind. Each successful call creates a new script object around
// the shared shape or annotation, so drawing objects are compared by what they wrap, as
// shapeIdentity() does.
QJSValue VRL_ScriptPage::elementAt(const QString& key, int index)
{
    if (!live())
        return {};
    if (isShapeKey(key)) {
        const auto list = shapesOfKind(key);
        if (index >= 0 && index < list.size())
            return wrap(new VRL_ScriptShape(scriptEngine(), m_document, list.at(index)));
    } else if (isAnnotationKey(key)) {
        const auto list = annotations(key);
        if (index >= 0 && index < list.size())
            return wrap(new VRL_ScriptAnnotation(scriptEngine(), m_document, list.at(index)));
    }
    // Also reached by a known key whose index is out of range, which leaves the answer to the base
    // class.
    return VRL_ScriptObject::elementAt(key, index);
}

namespace {

// The drawing object a script value names, when it is one of this page's.
const void* shapeIdentity(const QJSValue& value)
{
    // Null means that no object was given, which must stay distinct from a value that is not a
    // shape.
    if (value.isNull() || value.isUndefined())
        return nullptr;
    auto* shape = unwrap<VRL_ScriptShape>(value);
    // Address 1 marks a value that is given but is no shape. No real object lives there, so it
    // matches none in the list and is not mistaken for an absent end.
    return shape ? shape->object().get() : reinterpret_cast<const void*>(quintptr(1));
}

} // namespace

// The ends are looked for among all of the page's objects, while the result counts within the
// kind. Annotation keys go to the base class, and a range that cannot be resolved gives null, not
// an empty array.
QJSValue VRL_ScriptPage::elementRange(const QString& key, const QJSValue& start, const QJSValue& end)
{
    if (!live())
        return {};
    if (!isShapeKey(key))
        return VRL_ScriptObject::elementRange(key, start, end);
    SV::KindedList list;
    for (const auto& o : m_page->pageObjects())
        list.whole << o.get();
    if (key != QLatin1String("scriptingShapes")) {
        // The copied list is captured by value, so the predicate keeps the objects alive. It is
        // needed to get from a bare address back to the object, whose class decides the kind.
        const auto objects = m_page->pageObjects();
        list.inKind = [objects, key](SV::Identity id) {
            for (const auto& o : objects)
                if (o.get() == id)
                    return objectIsOfKind(*o, key);
            return false;
        };
    }
    const auto indexes = SV::rangeIndexes(list, shapeIdentity(start), shapeIdentity(end));
    if (!indexes)
        return QJSValue(QJSValue::NullValue);
    QJSValue out = scriptEngine()->jsEngine().newArray();
    quint32 k = 0;
    // These indexes are positions within the kind, which is what elementAt() expects.
    for (qint64 i : *indexes)
        out.setProperty(k++, elementAt(key, int(i)));
    return out;
}

// Works like elementRange() with one base object and a direction. Here a key that is not for
// shapes gives null at once, without asking the base class.
QJSValue VRL_ScriptPage::elementNextTo(const QString& key, const QJSValue& base, bool after)
{
    if (!live() || !isShapeKey(key))
        return QJSValue(QJSValue::NullValue);
    SV::KindedList list;
    const auto objects = m_page->pageObjects();
    for (const auto& o : objects)
        list.whole << o.get();
    if (key != QLatin1String("scriptingShapes"))
        list.inKind = [objects, key](SV::Identity id) {
            for (const auto& o : objects)
                if (o.get() == id)
                    return objectIsOfKind(*o, key);
            return false;
        };
    const auto indexes = SV::relativeIndexes(list, shapeIdentity(base), after);
    if (!indexes)
        return QJSValue(QJSValue::NullValue);
    // A result is an array even when it holds a single neighbour; null is kept for no answer.
    QJSValue out = scriptEngine()->jsEngine().newArray();
    quint32 k = 0;
    for (qint64 i : *indexes)
        out.setProperty(k++, elementAt(key, int(i)));
    return out;
}

// Builds and fills the object but does not put it on the page; makeElement() does that through the
// document. Null means that the kind cannot be made.
std::shared_ptr<VRL_PageObject> VRL_ScriptPage::newShape(
    const std::shared_ptr<VRL_PDFPage>& page, const QString& key, const QVariantMap& given)
{
    // A new object takes the names of the shape's properties too.
    QVariantMap p = given;
    // Copies each prefixed name to its plain one, for example "scriptingLineWidth" to "lineWidth",
    // so the code below reads one spelling. When both are given, the plain one wins.
    for (const char* name : { "Rotation", "LineWidth", "Opacity", "DrawsFill", "DashPattern",
             "UsesEvenOddRule", "LinkStrokePatternToLineWidth", "StrokeColor", "FillColor",
             "HorizontalCornerRadius", "VerticalCornerRadius" }) {
        const QString property = QStringLiteral("scripting") + QLatin1String(name);
        QString plain = QLatin1String(name);
        plain[0] = plain[0].toLower();
        if (p.contains(property) && !p.contains(plain))
            p.insert(plain, p.value(property));
    }
    QString kind = key;
    if (key == QLatin1String("scriptingShapes")) {
        // The kind a shape reads, as a list's key ("textBox": "textBoxes").
        kind = p.value(QStringLiteral("kind"), QStringLiteral("rectangle")).toString();
        // A kind that is not known still gets its "s" and then matches no branch below, which ends
        // in null.
        kind += kind == QLatin1String("textBox") ? QStringLiteral("es") : QStringLiteral("s");
    }
    // Without bounds: a 10 by 10 square in the middle of the media box.
    const QRectF media = page->boundsForBox(plat::PDFDisplayBox::Media);
    // For a media box of 0, 0, 612, 792 the default is 301, 391, 10, 10.
    const QRectF bounds = p.contains(QStringLiteral("scriptingBounds"))
        ? SV::rectangleFromScript(p.value(QStringLiteral("scriptingBounds")))
        : QRectF(media.x() + media.width() / 2 - 5, media.y() + media.height() / 2 - 5, 10, 10);
    std::shared_ptr<VRL_Shape> shape;
    // "images" is a valid key for reading and deleting but has no branch here, so making one
    // returns null and makeElement() raises the error.
    if (kind == QLatin1String("rectangles"))
        shape = VRL_Rectangle::create(page, bounds);
    else if (kind == QLatin1String("ovals"))
        shape = VRL_Oval::create(page, bounds);
    else if (kind == QLatin1String("lines"))
        shape = VRL_Line::create(page, bounds);
    else if (kind == QLatin1String("polygons"))
        shape = VRL_Polygon::create(page, bounds, p.value(QStringLiteral("numberOfSides"), 3).toULongLong());
    else if (kind == QLatin1String("textBoxes") || kind == QLatin1String("textBoxs")) {
        auto box = VRL_TextBox::create(page, bounds, p.value(QStringLiteral("scriptingText")).toString());
        if (p.contains(QStringLiteral("fixedSize")))
            box->setFixedSize(p.value(QStringLiteral("fixedSize")).toBool());
        shape = box;
    } else
        return nullptr;
    // Presence is tested apart from the value: an opacity of 0 is applied, while a missing one
    // leaves what the new shape came with.
    auto has = [&p](const char* k) { return p.contains(QLatin1String(k)); };
    auto num = [&p](const char* k) { return p.value(QLatin1String(k)).toDouble(); };
    auto flag = [&p](const char* k) { return p.value(QLatin1String(k)).toBool(); };
    if (has("rotation"))
        shape->setRotation(num("rotation"));
    if (has("lineWidth"))
        shape->setLineWidth(num("lineWidth"));
    if (has("opacity"))
        shape->setOpacity(num("opacity"));
    if (has("drawsFill"))
        shape->setDrawsFill(flag("drawsFill"));
    // A style brings its preset dash pattern, or an empty one when it has no preset. This must run
    // before "dashPattern" below, so that a pattern given explicitly, such as 4, 2, replaces the
    // preset.
    if (has("scriptingStrokeStyle")) {
        const quint64 style
            = SV::strokeStyleForCode(p.value(QStringLiteral("scriptingStrokeStyle")).toString());
        shape->setStrokeStyle(unsigned(style));
        const auto preset = SV::dashPresetForStrokeStyle(style);
        shape->setDashPattern(preset ? VRL_Shape::dashPatterns().value(*preset) : QList<qint64>());
    }
    if (has("dashPattern")) {
        QList<qint64> pattern;
        for (const QVariant& v : SV::numberListFromScript(p.value(QStringLiteral("dashPattern"))))
            pattern << v.toLongLong();
        shape->setDashPattern(pattern);
    }
    if (has("constrainsProportions"))
        shape->setConstrainsProportions(flag("constrainsProportions"));
    if (has("usesEvenOddRule"))
        shape->setUsesEvenOddRule(flag("usesEvenOddRule"));
    if (has("locked"))
        shape->setLocked(flag("locked"));
    if (has("linkStrokePatternToLineWidth"))
        shape->setLinkStrokePatternToLineWidth(flag("linkStrokePatternToLineWidth"));
    if (has("fillColor"))
        shape->setFillColor(QColor(p.value(QStringLiteral("fillColor")).toString()));
    if (has("strokeColor"))
        shape->setStrokeColor(QColor(p.value(QStringLiteral("strokeColor")).toString()));
    if (has("horizontalCornerRadius"))
        shape->setHorizontalCornerRadius(num("horizontalCornerRadius"));
    if (has("verticalCornerRadius"))
        shape->setVerticalCornerRadius(num("verticalCornerRadius"));
    if (has("scriptingFillBlendMode"))
        shape->setFillBlendMode(
            qint32(SV::blendModeForCode(p.value(QStringLiteral("scriptingFillBlendMode")).toString())));
    // Comes after the last setter, so that the refresh sees the finished shape.
    shape->refresh();
    return shape;
}

// The properties are checked before anything is built, so a bad record leaves the page untouched.
// The index counts from 0 within the key's kind and matters for shapes only.
QJSValue VRL_ScriptPage::makeElement(const QString& key, const QVariantMap& properties, int index)
{
    if (!live())
        return {};
    if (isAnnotationKey(key)) {
        if (!recordOrFail(QStringLiteral("annotation"), properties))
            return {};
        // The document gives a new annotation its place in the page's list.
        const auto annotation = newAnnotation(m_page, key, properties);
        if (!annotation) {
            raise(
                VRL_ScriptEngine::kInvalidArgument, QStringLiteral("Can't make an annotation of this kind."));
            return {};
        }
        m_document->undoableAddAnnotation(annotation, m_page, false);
        m_document->setCanvasNeedsDisplay();
        return wrap(new VRL_ScriptAnnotation(scriptEngine(), m_document, annotation));
    }
    if (!isShapeKey(key))
        return VRL_ScriptObject::makeElement(key, properties, index);
    if (!recordOrFail(QStringLiteral("shape"), properties))
        return {};
    const auto object = newShape(m_page, key, properties);
    if (!object) {
        raise(
            VRL_ScriptEngine::kInvalidArgument, QStringLiteral("Can't make a drawing object of this kind."));
        return {};
    }
    // At the count (or without a position) the object goes on top;
    // otherwise before the kind list's object at the index.
    const auto kindList = shapesOfKind(key);
    // Turns a place within the kind into one among all objects; -1 stands for no place. With a
    // rectangle, an oval and a rectangle, index 1 of "rectangles" becomes 2, so the new object
    // goes just below the last rectangle. Index 2 equals the count and stays -1, on top.
    qint64 wholeIndex = -1;
    if (index >= 0 && index < kindList.size()) {
        wholeIndex = m_page->indexOfShape(kindList.at(index).get());
        // Stops before the add, so a failure here leaves the page unchanged.
        if (wholeIndex < 0) {
            raise(VRL_ScriptEngine::kNoSuchObject,
                QStringLiteral("Could not find the given object in the shapes."));
            return {};
        }
    }
    m_document->undoableAddShape(object, m_page, false, wholeIndex);
    m_document->setCanvasNeedsDisplay();
    return wrap(new VRL_ScriptShape(scriptEngine(), m_document, object));
}

// Unlike elementAt(), this raises its own error for an index out of range. Messages count from 1,
// so index 4 of "rectangles" reads "Can't get rectangles 5." Other keys go to the base class.
void VRL_ScriptPage::removeElement(const QString& key, int index)
{
    if (!live())
        return;
    if (isShapeKey(key)) {
        const auto list = shapesOfKind(key);
        if (index < 0 || index >= list.size()) {
            raise(VRL_ScriptEngine::kNoSuchObject,
                QStringLiteral("Can't get %1 %2. Invalid index.").arg(key).arg(index + 1));
            return;
        }
        // The list holds a shared pointer to the shape, so it stays alive while the document
        // removes it.
        m_document->undoableRemoveShape(list.at(index), false);
        return;
    }
    if (isAnnotationKey(key)) {
        const auto list = annotations(key);
        if (index < 0 || index >= list.size()) {
            raise(VRL_ScriptEngine::kNoSuchObject,
                QStringLiteral("Can't get annotation %1. Invalid index.").arg(index + 1));
            return;
        }
        m_document->undoableRemoveAnnotation(list.at(index), false);
        return;
    }
    VRL_ScriptObject::removeElement(key, index);
}
