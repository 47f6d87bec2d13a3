#include "scripting/ScriptObjects.h"

#include "canvas/VRL_PDFView.h"
#include "document/PDFVarnelDocument.h"
#include "model/AnnotationExtensions.h"
#include "model/AnnotationScripting.h"
#include "model/PageObject.h"
#include "model/VRL_PDFDocument.h"
#include "model/VRL_PDFPage.h"
#include "pagetools/WatermarksController.h"
#include "scripting/ScriptActionOwners.h"
#include "scripting/ScriptChecks.h"
#include "scripting/ScriptCommands.h"
#include "scripting/ScriptEngine.h"
#include "scripting/ScriptObjectSupport.h"
#include "scripting/ScriptValues.h"
#include "shapes/ImageShape.h"
#include "shapes/Line.h"
#include "shapes/Shape.h"
#include "shapes/ShapeKinds.h"
#include "shapes/TextBox.h"

#include "platform/l10n/Strings.h"
#include "platform/pdf/PDFAction.h"
#include "platform/pdf/PDFActionHolders.h"
#include "platform/pdf/PDFAnnotation.h"
#include "platform/pdf/PDFAnnotationNotes.h"
#include "platform/pdf/PDFAnnotationWidgets.h"
#include "platform/pdf/PDFDocument.h"
#include "platform/pdf/PDFOutline.h"
#include "platform/pdf/PDFSelection.h"
#include "platform/pdfview/PDFFormFiller.h"
#include "platform/undo/UndoManager.h"

#include <QColor>

#include <QJSEngine>
#include <QUrl>
#include <cfloat>
#include <cmath>

namespace SV = VRL_ScriptValues;

using namespace VRL_ScriptObjectSupport;

namespace {

std::shared_ptr<VRL_PDFPage> pageOfPdf(PDFVarnelDocument* document, qint64 index)
{
    return document ? document->objectInPagesAtIndex(index) : nullptr;
}

template <class T> T* unwrap(const QJSValue& value)
{
    return qobject_cast<T*>(value.toQObject());
}

} // namespace

// ---- base --------------------------------------------------------------------------------------

VRL_ScriptObject::VRL_ScriptObject(VRL_ScriptEngine* engine)
    : m_engine(engine)
{
}

int VRL_ScriptObject::elementCount(const QString&) const
{
    return 0;
}

QJSValue VRL_ScriptObject::elementAt(const QString& key, int)
{
    raise(VRL_ScriptEngine::kNoSuchObject, QStringLiteral("Can't get %1 of %2.").arg(key, className()));
    return {};
}

QJSValue VRL_ScriptObject::elementRange(const QString& key, const QJSValue& start, const QJSValue& end)
{
    // Numbered ends of a plain list.
    const int n = elementCount(key);
    QJSValue out = m_engine->jsEngine().newArray();
    if (n == 0)
        return out;
    auto position = [&](const QJSValue& v, int fallback) -> int {
        if (v.isNull() || v.isUndefined())
            return fallback;
        const QString specifier = v.property(QStringLiteral("objectSpecifier")).toString();
        for (int i = 0; i < n; ++i)
            if (elementAt(key, i).property(QStringLiteral("objectSpecifier")).toString() == specifier)
                return i;
        return -1;
    };
    const int a = position(start, 0), b = position(end, n - 1);
    if (a < 0 || b < 0)
        return QJSValue(QJSValue::NullValue);
    quint32 k = 0;
    for (int i = std::min(a, b); i <= std::max(a, b); ++i)
        out.setProperty(k++, elementAt(key, i));
    return out;
}

QJSValue VRL_ScriptObject::elementNextTo(const QString&, const QJSValue&, bool)
{
    return QJSValue(QJSValue::NullValue);
}

QJSValue VRL_ScriptObject::makeElement(const QString& key, const QVariantMap&, int)
{
    raise(VRL_ScriptEngine::kInvalidArgument, QStringLiteral("Can't make %1 in %2.").arg(key, className()));
    return {};
}

void VRL_ScriptObject::removeElement(const QString& key, int)
{
    raise(VRL_ScriptEngine::kInvalidArgument, QStringLiteral("Can't delete %1 of %2.").arg(key, className()));
}

namespace {

// The properties whose numbers are geometry, at any depth of a record.
bool isGeometryKey(const QString& key)
{
    static const QStringList keys { QStringLiteral("scriptingBounds"), QStringLiteral("mediaBoxForScripting"),
        QStringLiteral("cropBoxForScripting"), QStringLiteral("bleedBoxForScripting"),
        QStringLiteral("trimBoxForScripting"), QStringLiteral("artBoxForScripting"),
        QStringLiteral("scriptingStartPoint"), QStringLiteral("scriptingEndPoint"),
        QStringLiteral("actionPoint"), QStringLiteral("targetPoint"), QStringLiteral("scriptingPoint"),
        QStringLiteral("scriptingDestinationPoint"), QStringLiteral("scriptingFixedSize"),
        QStringLiteral("sheetSizeForScripting"), QStringLiteral("evenSheetMarginsForScripting"),
        QStringLiteral("oddSheetMarginsForScripting"), QStringLiteral("scriptingLineWidth"),
        QStringLiteral("lineWidth"), QStringLiteral("fontSize"), QStringLiteral("dashPattern"),
        QStringLiteral("leftGutter"), QStringLiteral("topGutter"), QStringLiteral("rightGutter"),
        QStringLiteral("bottomGutter") };
    return keys.contains(key);
}

// Whether every number of the value is finite and at most `largest` in
// size; the numbers of a record's geometry properties at most the largest
// geometry number. Text that is no number passes.
bool allFinite(const QVariant& value, double largest)
{
    // A script's array or object as the engine hands it over.
    if (value.metaType() == QMetaType::fromType<QJSValue>())
        return allFinite(value.value<QJSValue>().toVariant(), largest);
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::QString: {
        bool ok = false;
        const double d = value.toString().trimmed().toDouble(&ok);
        // Text that is no number reads as 0; "nan" and "inf" are numbers.
        return !ok || (std::isfinite(d) && std::abs(d) <= largest);
    }
    case QMetaType::QVariantList:
        for (const QVariant& item : value.toList())
            if (!allFinite(item, largest))
                return false;
        return true;
    case QMetaType::QVariantMap: {
        const QVariantMap map = value.toMap();
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            if (!allFinite(it.value(), isGeometryKey(it.key()) ? kLargestGeometryNumber : largest))
                return false;
        return true;
    }
    default:
        return true;
    }
}

QString notFiniteMessage(const QString& property, bool geometry)
{
    return geometry ? QStringLiteral("Invalid value for %1: every number must be finite and no larger than "
                                     "10000000 in size.")
                          .arg(property)
                    : QStringLiteral("Invalid value for %1: every number must be finite.").arg(property);
}

} // namespace

bool VRL_ScriptObject::finiteOrFail(const QVariant& value, const QString& property) const
{
    if (allFinite(value, kLargestGeometryNumber))
        return true;
    raise(VRL_ScriptEngine::kInvalidArgument, notFiniteMessage(property, true));
    return false;
}

bool VRL_ScriptObject::numberOrFail(double value, const QString& property) const
{
    if (std::isfinite(value) && std::abs(value) <= kLargestGeometryNumber)
        return true;
    raise(VRL_ScriptEngine::kInvalidArgument, notFiniteMessage(property, true));
    return false;
}

void VRL_ScriptObject::checkProperties(const QVariantMap& properties) const
{
    for (auto it = properties.cbegin(); it != properties.cend(); ++it) {
        const bool geometry = isGeometryKey(it.key());
        if (!allFinite(it.value(), geometry ? kLargestGeometryNumber : double(FLT_MAX))) {
            raise(VRL_ScriptEngine::kInvalidArgument, notFiniteMessage(it.key(), geometry));
            return;
        }
    }
}

QJSValue VRL_ScriptObject::elements(const QString& key) const
{
    return m_engine->elementList(
        m_engine->jsEngine().toScriptValue(const_cast<VRL_ScriptObject*>(this)), key);
}

QJSValue VRL_ScriptObject::wrap(VRL_ScriptObject* object) const
{
    return m_engine->wrap(object);
}

void VRL_ScriptObject::raise(int number, const QString& message) const
{
    m_engine->raise(number, message);
}

// ---- application ------------------------------------------------------------------------------

QString VRL_ScriptApplication::lastError() const
{
    return scriptEngine()->lastError();
}

QString VRL_ScriptApplication::version() const
{
    return QCoreApplication::applicationVersion();
}

int VRL_ScriptApplication::elementCount(const QString& key) const
{
    return key == QLatin1String("documents") ? int(scriptEngine()->documents().size()) : 0;
}

QJSValue VRL_ScriptApplication::elementAt(const QString& key, int index)
{
    const auto documents = scriptEngine()->documents();
    if (key != QLatin1String("documents") || index < 0 || index >= documents.size())
        return VRL_ScriptObject::elementAt(key, index);
    return wrap(new VRL_ScriptDocument(scriptEngine(), documents.at(index)));
}

// ---- document -----------------------------------------------------------------------------------

VRL_ScriptDocument::VRL_ScriptDocument(VRL_ScriptEngine* engine, PDFVarnelDocument* document)
    : VRL_ScriptObject(engine)
    , m_document(document)
{
}

bool VRL_ScriptDocument::live() const
{
    // A document the user closed (it may not be gone yet) is no longer open.
    if (m_document && m_document->sourcePDFDocument()
        && scriptEngine()->documents().contains(m_document.data()))
        return true;
    const_cast<VRL_ScriptDocument*>(this)->raise(
        VRL_ScriptEngine::kNoSuchObject, QStringLiteral("The document is no longer open."));
    return false;
}

QString VRL_ScriptDocument::objectSpecifier() const
{
    const qint64 i = scriptEngine()->documents().indexOf(m_document.data());
    return i < 0 ? QString() : QStringLiteral("app.documents.item(%1)").arg(i + 1);
}

QString VRL_ScriptDocument::name() const
{
    return m_document ? m_document->displayName() : QString();
}

QString VRL_ScriptDocument::scriptingFilePath() const
{
    return m_document && m_document->fileUrl().isLocalFile() ? m_document->fileUrl().toLocalFile()
                                                             : QString();
}

int VRL_ScriptDocument::pageCount() const
{
    return live() ? int(m_document->countOfPages()) : 0;
}

bool VRL_ScriptDocument::modified() const
{
    if (!m_document)
        return false;
    // A script's changes are one open undo group until it ends: they count
    // as changes from the first one on.
    const plat::UndoManager* um = m_document->undoManager();
    return m_document->isDocumentEdited() || (um && um->hasOpenChanges());
}

QJSValue VRL_ScriptDocument::currentPage() const
{
    if (!live())
        return {};
    const QList<qint64> rows = m_document->selectedPageIndexes();
    const qint64 index = rows.isEmpty() ? m_document->currentPageIndex() : rows.first();
    const auto page = pageOfPdf(m_document, index);
    return page ? wrap(new VRL_ScriptPage(scriptEngine(), m_document, page)) : QJSValue(QJSValue::NullValue);
}

QJSValue VRL_ScriptDocument::previewCanvas() const
{
    return m_document ? wrap(new VRL_ScriptCanvas(scriptEngine(), m_document))
                      : QJSValue(QJSValue::NullValue);
}

QString VRL_ScriptDocument::unstyledTextForScripting() const
{
    return live() ? m_document->sourcePDFDocument()->string() : QString();
}

QVariant VRL_ScriptDocument::pageLabelEvenPagesJustificationForScripting() const
{
    return m_document
        ? codeOrZero(SV::labelJustificationCodes(), qint64(m_document->pageLabelEvenPagesJustification()))
        : QVariant();
}

void VRL_ScriptDocument::setLabelJustification(const QVariant& code, bool odd)
{
    if (!live())
        return;
    const auto given = codeOrFail(code, VRL_ScriptChecks::labelJustifications(),
        odd ? QStringLiteral("pageLabelOddPagesJustificationForScripting")
            : QStringLiteral("pageLabelEvenPagesJustificationForScripting"));
    if (!given)
        return;
    const quint64 value = quint64(SV::labelJustificationCodes().valueFor(*given).value_or(0));
    if (odd)
        m_document->undoableSetPageLabelOddPagesJustification(value);
    else
        m_document->undoableSetPageLabelEvenPagesJustification(value);
    nameAction(m_document, text("Set page label justification"));
    m_document->setCanvasNeedsDisplay();
}

void VRL_ScriptDocument::setPageLabelEvenPagesJustificationForScripting(const QVariant& code)
{
    setLabelJustification(code, false);
}

QVariant VRL_ScriptDocument::pageLabelOddPagesJustificationForScripting() const
{
    return m_document
        ? codeOrZero(SV::labelJustificationCodes(), qint64(m_document->pageLabelOddPagesJustification()))
        : QVariant();
}

void VRL_ScriptDocument::setPageLabelOddPagesJustificationForScripting(const QVariant& code)
{
    setLabelJustification(code, true);
}

QVariant VRL_ScriptDocument::pageLabelModeForScripting() const
{
    return m_document ? codeOrZero(SV::labelModeCodes(), m_document->pageLabelMode()) : QVariant();
}

void VRL_ScriptDocument::setPageLabelModeForScripting(const QVariant& code)
{
    if (!live())
        return;
    const auto given
        = codeOrFail(code, VRL_ScriptChecks::labelModes(), QStringLiteral("pageLabelModeForScripting"));
    if (!given)
        return;
    m_document->undoableSetPageLabelMode(int(SV::labelModeCodes().valueFor(*given).value_or(0)));
    nameAction(m_document, text("Set page label mode"));
    m_document->setCanvasNeedsDisplay();
}

QString VRL_ScriptDocument::titleAttributeForScripting() const
{
    if (!live())
        return {};
    QString title = m_document->sourcePDFDocument()
                        ->documentAttributes()
                        .value(plat::PDFDocumentAttribute::Title)
                        .toString();
    // Only a file-name ending is dropped: "Summary 2.1 notes" stays whole.
    if (title.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive))
        title.chop(4);
    return title;
}

QString VRL_ScriptDocument::authorAttributeForScripting() const
{
    return live() ? m_document->sourcePDFDocument()
                        ->documentAttributes()
                        .value(plat::PDFDocumentAttribute::Author)
                        .toString()
                  : QString();
}

QString VRL_ScriptDocument::subjectAttributeForScripting() const
{
    return live() ? m_document->sourcePDFDocument()
                        ->documentAttributes()
                        .value(plat::PDFDocumentAttribute::Subject)
                        .toString()
                  : QString();
}

QStringList VRL_ScriptDocument::keywordsAttributeForScripting() const
{
    return live() ? m_document->sourcePDFDocument()
                        ->documentAttributes()
                        .value(plat::PDFDocumentAttribute::Keywords)
                        .toStringList()
                  : QStringList();
}

void VRL_ScriptDocument::setAttribute(const QString& key, const QVariant& value, const char* actionName)
{
    if (!live())
        return;
    const QVariantMap old = m_document->sourcePDFDocument()->documentAttributes();
    if (!old.isEmpty() && old.contains(key) && old.value(key) == value)
        return;
    QVariantMap attributes = old;
    attributes.insert(key, value);
    m_document->undoableSetDocumentAttributes(attributes);
    nameAction(m_document, text(actionName));
}

void VRL_ScriptDocument::setTitleAttributeForScripting(const QString& value)
{
    setAttribute(plat::PDFDocumentAttribute::Title, value, "Set title attribute");
}

void VRL_ScriptDocument::setAuthorAttributeForScripting(const QString& value)
{
    setAttribute(plat::PDFDocumentAttribute::Author, value, "Set author attribute");
}

void VRL_ScriptDocument::setSubjectAttributeForScripting(const QString& value)
{
    setAttribute(plat::PDFDocumentAttribute::Subject, value, "Set subject attribute");
}

void VRL_ScriptDocument::setKeywordsAttributeForScripting(const QStringList& value)
{
    setAttribute(plat::PDFDocumentAttribute::Keywords, value, "Set keywords attribute");
}

int VRL_ScriptDocument::elementCount(const QString& key) const
{
    if (!live())
        return 0;
    if (key == QLatin1String("pages"))
        return int(m_document->countOfPages());
    if (key == QLatin1String("outlines")) {
        const auto root = m_document->sourcePDFDocument()->outlineRoot();
        return root ? int(root->numberOfChildren()) : 0;
    }
    if (key == QLatin1String("watermarks"))
        return int(m_document->watermarks().size());
    return 0;
}

QJSValue VRL_ScriptDocument::elementAt(const QString& key, int index)
{
    if (!live())
        return {};
    if (key == QLatin1String("pages")) {
        if (const auto page = pageOfPdf(m_document, index))
            return wrap(new VRL_ScriptPage(scriptEngine(), m_document, page));
    } else if (key == QLatin1String("outlines")) {
        const auto root = m_document->sourcePDFDocument()->outlineRoot();
        if (const auto item = root ? root->childAtIndex(index) : nullptr)
            return wrap(new VRL_ScriptOutline(scriptEngine(), m_document, item, objectSpecifier()));
    } else if (key == QLatin1String("watermarks")) {
        if (index >= 0 && index < m_document->watermarks().size())
            return wrap(new VRL_ScriptWatermark(scriptEngine(), m_document, index));
    }
    return VRL_ScriptObject::elementAt(key, index);
}

QJSValue VRL_ScriptDocument::makeElement(const QString& key, const QVariantMap& properties, int index)
{
    if (!live())
        return {};
    if (key == QLatin1String("outlines")) {
        const auto item = VRL_ScriptOutline::newOutline(*m_document, properties);
        const auto root = m_document->makeOutlineRootIfNeeded();
        // Without a position a new outline becomes the first one.
        VRL_ScriptOutline::insertOutline(*m_document, root, item, index < 0 ? 0 : index);
        return wrap(new VRL_ScriptOutline(scriptEngine(), m_document, item, objectSpecifier()));
    }
    if (key == QLatin1String("watermarks"))
        return recordOrFail(QStringLiteral("watermark"), properties) ? makeWatermark(properties, index)
                                                                     : QJSValue();
    if (key == QLatin1String("pages")) {
        // A page needs a media box of some width and height.
        const QString media = QStringLiteral("mediaBoxForScripting");
        if (properties.contains(media) && SV::rectangleFromScript(properties.value(media)).isEmpty()) {
            raise(VRL_ScriptEngine::kInvalidArgument,
                QStringLiteral("Invalid value for %1: a page needs a media box of some width and height.")
                    .arg(media));
            return {};
        }
        const auto page = newPage(properties);
        insertPage(*m_document, page, index);
        return wrap(new VRL_ScriptPage(scriptEngine(), m_document, page));
    }
    return VRL_ScriptObject::makeElement(key, properties, index);
}

void VRL_ScriptDocument::removeElement(const QString& key, int index)
{
    if (!live())
        return;
    if (key == QLatin1String("outlines")) {
        VRL_ScriptOutline::removeOutline(*m_document, m_document->sourcePDFDocument()->outlineRoot(), index);
        return;
    }
    if (key == QLatin1String("pages") && index >= 0 && index < m_document->countOfPages()) {
        m_document->removeObjectFromPagesAtIndex(index);
        return;
    }
    if (key == QLatin1String("watermarks") && index >= 0 && index < m_document->watermarks().size()) {
        VRL_undoableRemoveWatermark(*m_document, index);
        return;
    }
    VRL_ScriptObject::removeElement(key, index);
}

// ---- page ---------------------------------------------------------------------------------------

VRL_ScriptPage::VRL_ScriptPage(
    VRL_ScriptEngine* engine, PDFVarnelDocument* document, std::shared_ptr<VRL_PDFPage> page)
    : VRL_ScriptObject(engine)
    , m_document(document)
    , m_page(std::move(page))
{
}

bool VRL_ScriptPage::live() const
{
    if (m_document && m_page && m_page->document() && scriptEngine()->documents().contains(m_document.data()))
        return true;
    const_cast<VRL_ScriptPage*>(this)->raise(
        VRL_ScriptEngine::kNoSuchObject, QStringLiteral("The page is no longer in its document."));
    return false;
}

QString VRL_ScriptPage::objectSpecifier() const
{
    if (!m_page || m_page->rawIndexInDocument() == quint64(plat::PDFNotFound) || !m_document)
        return {};
    const QString owner = VRL_ScriptDocument(scriptEngine(), m_document).objectSpecifier();
    return owner.isEmpty()
        ? QString()
        : QStringLiteral("%1.pages.item(%2)").arg(owner).arg(m_page->rawIndexInDocument() + 1);
}

int VRL_ScriptPage::index() const
{
    return m_page && m_page->rawIndexInDocument() != quint64(plat::PDFNotFound)
        ? int(m_page->rawIndexInDocument()) + 1
        : 0;
}

QString VRL_ScriptPage::label() const
{
    return m_page ? m_page->label() : QString();
}

QVariant VRL_ScriptPage::scriptingBox(int box) const
{
    if (!live())
        return {};
    const QRectF media = m_page->boundsForBox(plat::PDFDisplayBox::Media);
    const QRectF crop = m_page->boundsForBox(plat::PDFDisplayBox::Crop);
    return SV::scriptRectangle(
        SV::scriptBoxFromBounds(box, m_page->boundsForBox(plat::PDFDisplayBox(box)), media, crop));
}

void VRL_ScriptPage::setScriptingBox(int box, const QVariant& value)
{
    if (!live())
        return;
    static const char* const keys[] = { "mediaBoxForScripting", "cropBoxForScripting", "bleedBoxForScripting",
        "trimBoxForScripting", "artBoxForScripting" };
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
        raise(VRL_ScriptEngine::kInvalidArgument,
            QStringLiteral("Invalid value for %1: the box would have no width or height.").arg(key));
        return;
    }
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

double VRL_ScriptPage::width() const
{
    return live() ? m_page->boundsForBox(m_page->effectiveDisplayBox()).width() : 0;
}

double VRL_ScriptPage::height() const
{
    return live() ? m_page->boundsForBox(m_page->effectiveDisplayBox()).height() : 0;
}

bool VRL_ScriptPage::isShapeKey(const QString& key)
{
    static const QStringList keys { QStringLiteral("scriptingShapes"), QStringLiteral("rectangles"),
        QStringLiteral("ovals"), QStringLiteral("lines"), QStringLiteral("textBoxes"),
        QStringLiteral("images"), QStringLiteral("polygons") };
    return keys.contains(key);
}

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
    return VRL_ScriptObject::elementAt(key, index);
}

namespace {

// The drawing object a script value names, when it is one of this page's.
const void* shapeIdentity(const QJSValue& value)
{
    if (value.isNull() || value.isUndefined())
        return nullptr;
    auto* shape = unwrap<VRL_ScriptShape>(value);
    return shape ? shape->object().get() : reinterpret_cast<const void*>(quintptr(1));
}

} // namespace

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
    for (qint64 i : *indexes)
        out.setProperty(k++, elementAt(key, int(i)));
    return out;
}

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
    QJSValue out = scriptEngine()->jsEngine().newArray();
    quint32 k = 0;
    for (qint64 i : *indexes)
        out.setProperty(k++, elementAt(key, int(i)));
    return out;
}

std::shared_ptr<VRL_PageObject> VRL_ScriptPage::newShape(
    const std::shared_ptr<VRL_PDFPage>& page, const QString& key, const QVariantMap& given)
{
    // A new object takes the names of the shape's properties too.
    QVariantMap p = given;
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
        kind += kind == QLatin1String("textBox") ? QStringLiteral("es") : QStringLiteral("s");
    }
    // Without bounds: a 10 by 10 square in the middle of the media box.
    const QRectF media = page->boundsForBox(plat::PDFDisplayBox::Media);
    const QRectF bounds = p.contains(QStringLiteral("scriptingBounds"))
        ? SV::rectangleFromScript(p.value(QStringLiteral("scriptingBounds")))
        : QRectF(media.x() + media.width() / 2 - 5, media.y() + media.height() / 2 - 5, 10, 10);
    std::shared_ptr<VRL_Shape> shape;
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
    shape->refresh();
    return shape;
}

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
    qint64 wholeIndex = -1;
    if (index >= 0 && index < kindList.size()) {
        wholeIndex = m_page->indexOfShape(kindList.at(index).get());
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

// ---- drawing object ----------------------------------------------------------------------------

VRL_ScriptShape::VRL_ScriptShape(
    VRL_ScriptEngine* engine, PDFVarnelDocument* document, std::shared_ptr<VRL_PageObject> object)
    : VRL_ScriptObject(engine)
    , m_document(document)
    , m_object(std::move(object))
{
}

QString VRL_ScriptShape::objectSpecifier() const
{
    const auto page = m_object ? m_object->page() : nullptr;
    if (!page)
        return {};
    const qint64 i = page->indexOfShape(m_object.get());
    if (i < 0)
        return {};
    const QString owner = VRL_ScriptPage(scriptEngine(), m_document, page).objectSpecifier();
    return owner.isEmpty() ? QString() : QStringLiteral("%1.scriptingShapes.item(%2)").arg(owner).arg(i + 1);
}

QString VRL_ScriptShape::kind() const
{
    for (const char* k : { "rectangles", "ovals", "lines", "textBoxes", "images", "polygons" })
        if (m_object && VRL_ScriptPage::objectIsOfKind(*m_object, QLatin1String(k)))
            return QString::fromLatin1(k).chopped(k == QByteArray("textBoxes") ? 2 : 1);
    return QStringLiteral("shape");
}

std::optional<QColor> VRL_ScriptShape::colorArgument(const QString& text) const
{
    const QColor c(text);
    if (c.isValid())
        return c;
    raise(VRL_ScriptEngine::kInvalidArgument, QStringLiteral("Not a colour: %1").arg(text));
    return std::nullopt;
}

void VRL_ScriptShape::change(const char* actionName, const std::function<void()>& edit)
{
    if (!m_object || !m_document || !scriptEngine()->documents().contains(m_document.data())) {
        raise(VRL_ScriptEngine::kNoSuchObject, QStringLiteral("The object is no longer on a page."));
        return;
    }
    edit();
    nameAction(m_document, text(actionName));
    m_document->setCanvasNeedsDisplay();
}

namespace {
VRL_Shape* asShape(const std::shared_ptr<VRL_PageObject>& o)
{
    return dynamic_cast<VRL_Shape*>(o.get());
}
} // namespace

#define VRL_SHAPE_OR(value)                                                                                  \
    VRL_Shape* s = asShape(m_object);                                                                        \
    if (!s)                                                                                                  \
    return value

QVariant VRL_ScriptShape::scriptingBounds() const
{
    return m_object ? SV::scriptRectangle(m_object->bounds()) : QVariant();
}

void VRL_ScriptShape::setScriptingBounds(const QVariant& value)
{
    VRL_SHAPE_OR();
    if (!finiteOrFail(value, QStringLiteral("scriptingBounds")))
        return;
    const QRectF bounds = SV::rectangleFromScript(value);
    change("Set bounds", [&] {
        s->undoableSetBounds(bounds);
        if (const auto page = m_object->page())
            s->propagateChangesWithRect(page->boundsForBox(page->effectiveDisplayBox()));
    });
}

QString VRL_ScriptShape::scriptingStrokeStyle() const
{
    VRL_SHAPE_OR(QString());
    return SV::strokeStyleCode(s->strokeStyle());
}

void VRL_ScriptShape::setScriptingStrokeStyle(const QString& code)
{
    VRL_SHAPE_OR();
    if (!codeOrFail(code, VRL_ScriptChecks::strokeStyles(), QStringLiteral("scriptingStrokeStyle")))
        return;
    change("Set stroke style", [&] {
        s->undoableSetStrokeStyle(SV::strokeStyleForCode(code));
        const auto preset = SV::dashPresetForStrokeStyle(s->strokeStyle());
        s->undoableSetDashPattern(preset ? VRL_Shape::dashPatterns().value(*preset) : QList<qint64>());
    });
}

QString VRL_ScriptShape::scriptingFillBlendMode() const
{
    VRL_SHAPE_OR(QString());
    return SV::blendModeCode(s->fillBlendMode());
}

void VRL_ScriptShape::setScriptingFillBlendMode(const QString& code)
{
    VRL_SHAPE_OR();
    if (!codeOrFail(code, VRL_ScriptChecks::blendModes(), QStringLiteral("scriptingFillBlendMode")))
        return;
    change("Set blend mode", [&] { s->undoableSetFillBlendMode(qint32(SV::blendModeForCode(code))); });
}

double VRL_ScriptShape::scriptingRotation() const
{
    VRL_SHAPE_OR(0);
    return s->rotation();
}

void VRL_ScriptShape::setScriptingRotation(double degrees)
{
    VRL_SHAPE_OR();
    if (numberOrFail(degrees, QStringLiteral("scriptingRotation")))
        change("Set rotation", [&] { s->undoableSetRotation(degrees); });
}

double VRL_ScriptShape::scriptingLineWidth() const
{
    VRL_SHAPE_OR(0);
    return s->lineWidth();
}

void VRL_ScriptShape::setScriptingLineWidth(double width)
{
    VRL_SHAPE_OR();
    if (numberInOrFail(width, 0, kLargestGeometryNumber, QStringLiteral("scriptingLineWidth")))
        change("Set line width", [&] { s->undoableSetLineWidth(width); });
}

double VRL_ScriptShape::scriptingOpacity() const
{
    VRL_SHAPE_OR(0);
    return s->opacity();
}

void VRL_ScriptShape::setScriptingOpacity(double opacity)
{
    VRL_SHAPE_OR();
    if (numberInOrFail(opacity, 0, 1, QStringLiteral("scriptingOpacity")))
        change("Set opacity", [&] { s->undoableSetOpacity(opacity); });
}

bool VRL_ScriptShape::scriptingDrawsFill() const
{
    VRL_SHAPE_OR(false);
    return s->drawsFill();
}

void VRL_ScriptShape::setScriptingDrawsFill(bool on)
{
    VRL_SHAPE_OR();
    change("Set fill", [&] { s->undoableSetDrawsFill(on); });
}

QVariant VRL_ScriptShape::scriptingDashPattern() const
{
    VRL_SHAPE_OR(QVariant());
    QVariantList out;
    for (qint64 v : s->dashPattern())
        out << QVariant::fromValue(v);
    return out;
}

void VRL_ScriptShape::setScriptingDashPattern(const QVariant& pattern)
{
    VRL_SHAPE_OR();
    if (!finiteOrFail(pattern, QStringLiteral("scriptingDashPattern")))
        return;
    QList<qint64> values;
    for (const QVariant& v : SV::numberListFromScript(pattern)) {
        if (!numberInOrFail(v, 0, kLargestGeometryNumber, QStringLiteral("scriptingDashPattern")))
            return;
        values << v.toLongLong();
    }
    change("Set dash pattern", [&] { s->undoableSetDashPattern(values); });
}

bool VRL_ScriptShape::scriptingUsesEvenOddRule() const
{
    VRL_SHAPE_OR(false);
    return s->usesEvenOddRule();
}

void VRL_ScriptShape::setScriptingUsesEvenOddRule(bool on)
{
    VRL_SHAPE_OR();
    change("Set winding rule", [&] { s->undoableSetUsesEvenOddRule(on); });
}

bool VRL_ScriptShape::scriptingLinkStrokePatternToLineWidth() const
{
    VRL_SHAPE_OR(false);
    return s->linkStrokePatternToLineWidth();
}

void VRL_ScriptShape::setScriptingLinkStrokePatternToLineWidth(bool on)
{
    VRL_SHAPE_OR();
    change("Set dash pattern", [&] { s->undoableLinkStrokePatternToLineWidth(on); });
}

QString VRL_ScriptShape::scriptingStrokeColor() const
{
    VRL_SHAPE_OR(QString());
    return s->strokeColor().name(QColor::HexArgb);
}

void VRL_ScriptShape::setScriptingStrokeColor(const QString& color)
{
    VRL_SHAPE_OR();
    if (const auto c = colorArgument(color))
        change("Set stroke color", [&] { s->undoableSetStrokeColor(*c); });
}

QString VRL_ScriptShape::scriptingFillColor() const
{
    VRL_SHAPE_OR(QString());
    return s->fillColor().name(QColor::HexArgb);
}

void VRL_ScriptShape::setScriptingFillColor(const QString& color)
{
    VRL_SHAPE_OR();
    if (const auto c = colorArgument(color))
        change("Set fill color", [&] { s->undoableSetFillColor(*c); });
}

double VRL_ScriptShape::scriptingHorizontalCornerRadius() const
{
    VRL_SHAPE_OR(0);
    return s->horizontalCornerRadius();
}

void VRL_ScriptShape::setScriptingHorizontalCornerRadius(double r)
{
    VRL_SHAPE_OR();
    if (numberInOrFail(r, 0, kLargestGeometryNumber, QStringLiteral("scriptingHorizontalCornerRadius")))
        change("Set corner radius", [&] { s->undoableSetHorizontalCornerRadius(r); });
}

double VRL_ScriptShape::scriptingVerticalCornerRadius() const
{
    VRL_SHAPE_OR(0);
    return s->verticalCornerRadius();
}

void VRL_ScriptShape::setScriptingVerticalCornerRadius(double r)
{
    VRL_SHAPE_OR();
    if (numberInOrFail(r, 0, kLargestGeometryNumber, QStringLiteral("scriptingVerticalCornerRadius")))
        change("Set corner radius", [&] { s->undoableSetVerticalCornerRadius(r); });
}

#undef VRL_SHAPE_OR

// ---- annotation ---------------------------------------------------------------------------------

VRL_ScriptAnnotation::VRL_ScriptAnnotation(
    VRL_ScriptEngine* engine, PDFVarnelDocument* document, std::shared_ptr<plat::PDFAnnotation> annotation)
    : VRL_ScriptObject(engine)
    , m_document(document)
    , m_annotation(std::move(annotation))
{
}

QString VRL_ScriptAnnotation::objectSpecifier() const
{
    const auto index = m_annotation ? scriptingAnnotationIndex(*m_annotation) : std::nullopt;
    const auto page = m_annotation ? std::dynamic_pointer_cast<VRL_PDFPage>(m_annotation->page()) : nullptr;
    if (!index || !page)
        return {};
    const QString owner = VRL_ScriptPage(scriptEngine(), m_document, page).objectSpecifier();
    return owner.isEmpty() ? QString()
                           : QStringLiteral("%1.scriptingAnnotations.item(%2)").arg(owner).arg(*index + 1);
}

QString VRL_ScriptAnnotation::type() const
{
    return m_annotation ? m_annotation->type() : QString();
}

QString VRL_ScriptAnnotation::contents() const
{
    return m_annotation ? m_annotation->contents() : QString();
}

QVariant VRL_ScriptAnnotation::scriptingBounds() const
{
    return m_annotation ? SV::scriptRectangle(::scriptingBounds(*m_annotation)) : QVariant();
}

bool VRL_ScriptAnnotation::editable() const
{
    if (m_annotation && m_document && scriptEngine()->documents().contains(m_document.data()))
        return true;
    raise(
        VRL_ScriptEngine::kNoSuchObject, QStringLiteral("The annotation is no longer in an open document."));
    return false;
}

void VRL_ScriptAnnotation::setScriptingBounds(const QVariant& value)
{
    if (editable() && finiteOrFail(value, QStringLiteral("scriptingBounds")))
        ::setScriptingBounds(*m_annotation, SV::rectangleFromScript(value));
}

void VRL_ScriptAnnotation::setContents(const QString& contents)
{
    if (!editable())
        return;
    undoableSetContents(*m_annotation, contents);
    nameAction(m_document, text("Edit annotation"));
}

double VRL_ScriptAnnotation::scriptingLineWidth() const
{
    return m_annotation ? ::scriptingLineWidth(*m_annotation) : 0;
}

void VRL_ScriptAnnotation::setScriptingLineWidth(double width)
{
    if (editable() && numberInOrFail(width, 0, kLargestGeometryNumber, QStringLiteral("scriptingLineWidth")))
        ::setScriptingLineWidth(*m_annotation, width);
}

QVariant VRL_ScriptAnnotation::scriptingBorderStyle() const
{
    return m_annotation ? QVariant(VRL_fourCharCodeString(::scriptingBorderStyle(*m_annotation)))
                        : QVariant();
}

void VRL_ScriptAnnotation::setScriptingBorderStyle(const QVariant& code)
{
    if (editable()
        && codeOrFail(code, VRL_ScriptChecks::borderStyles(), QStringLiteral("scriptingBorderStyle")))
        ::setScriptingBorderStyle(*m_annotation, SV::codeFromScript(code));
}

QVariant VRL_ScriptAnnotation::iconType() const
{
    auto* note = dynamic_cast<plat::PDFAnnotationText*>(m_annotation.get());
    const auto code = note ? scriptingIconType(*note) : std::nullopt;
    return code ? QVariant(VRL_fourCharCodeString(*code)) : QVariant();
}

void VRL_ScriptAnnotation::setIconType(const QVariant& code)
{
    if (!editable())
        return;
    auto* note = dynamic_cast<plat::PDFAnnotationText*>(m_annotation.get());
    if (!note) {
        raise(VRL_ScriptEngine::kInvalidArgument, QStringLiteral("Only notes have an icon."));
        return;
    }
    if (codeOrFail(code, VRL_ScriptChecks::iconTypes(), QStringLiteral("iconType")))
        setScriptingIconType(*note, SV::codeFromScript(code));
}

QVariant VRL_ScriptAnnotation::actionType() const
{
    const auto code = m_annotation ? ::actionType(*m_annotation) : std::nullopt;
    return code ? QVariant(VRL_fourCharCodeString(*code)) : QVariant();
}

void VRL_ScriptAnnotation::setActionType(const QVariant& code)
{
    if (editable() && codeOrFail(code, VRL_ScriptChecks::actionTypes(), QStringLiteral("actionType")))
        ::setActionType(*m_annotation, SV::codeFromScript(code));
}

QVariant VRL_ScriptAnnotation::actionUrl() const
{
    const auto url = m_annotation ? ::actionUrl(*m_annotation) : std::nullopt;
    return url ? QVariant(*url) : QVariant();
}

void VRL_ScriptAnnotation::setActionUrl(const QVariant& url)
{
    if (editable())
        ::setActionUrl(*m_annotation, url.toString());
}

QVariant VRL_ScriptAnnotation::actionPageIndex() const
{
    if (!m_annotation)
        return {};
    const qint64 i = ::actionPageIndex(*m_annotation);
    return i == plat::PDFNotFound ? QVariant() : QVariant::fromValue(i);
}

void VRL_ScriptAnnotation::setActionPageIndex(const QVariant& index)
{
    if (editable())
        ::setActionPageIndex(*m_annotation, index.toLongLong());
}

QVariant VRL_ScriptAnnotation::fieldName() const
{
    auto* widget = dynamic_cast<plat::PDFAnnotationWidget*>(m_annotation.get());
    return widget ? QVariant(widget->fieldName()) : QVariant();
}

QVariant VRL_ScriptAnnotation::stringValue() const
{
    auto* widget = dynamic_cast<plat::PDFAnnotationWidget*>(m_annotation.get());
    if (!widget)
        return {};
    const QStringList value = plat::PDFFormFiller::valueOf(*widget);
    auto* choice = dynamic_cast<plat::PDFAnnotationChoiceWidget*>(widget);
    if (choice && choice->allowsMultipleSelection())
        return value;
    return value.value(0);
}

void VRL_ScriptAnnotation::setStringValue(const QVariant& value)
{
    if (!editable())
        return;
    const auto widget = std::dynamic_pointer_cast<plat::PDFAnnotationWidget>(m_annotation);
    if (!widget || !m_document || !widget->page()) {
        raise(VRL_ScriptEngine::kInvalidArgument, QStringLiteral("Only form fields on a page have a value."));
        return;
    }
    if (widget->isReadOnly()) {
        raise(VRL_ScriptEngine::kInvalidArgument,
            QStringLiteral("The field %1 is read-only.").arg(widget->fieldName()));
        return;
    }
    QStringList values;
    if (value.typeId() == QMetaType::QStringList || value.typeId() == QMetaType::QVariantList)
        values = value.toStringList();
    else if (value.isValid() && !value.isNull())
        values = QStringList { value.toString() };
    if (auto* choice = dynamic_cast<plat::PDFAnnotationChoiceWidget*>(widget.get())) {
        if (values.size() > 1 && !choice->allowsMultipleSelection()) {
            raise(VRL_ScriptEngine::kInvalidArgument,
                QStringLiteral("The field %1 takes one value only.").arg(widget->fieldName()));
            return;
        }
        // A value is given by what the list shows or by what it stores.
        const QStringList shown = choice->choices();
        const QStringList stored = choice->exportValues();
        for (QString& v : values) {
            const qsizetype i = shown.indexOf(v);
            if (!stored.contains(v) && i >= 0 && i < stored.size())
                v = stored.at(i);
            else if (!stored.contains(v) && !choice->isEditable()) {
                raise(VRL_ScriptEngine::kInvalidArgument,
                    QStringLiteral("\"%1\" is not a choice of the field %2.").arg(v, widget->fieldName()));
                return;
            }
        }
    }
    if (auto* button = dynamic_cast<plat::PDFAnnotationButtonWidget*>(widget.get())) {
        if (button->controlType() == plat::PDFWidgetPushButtonControl) {
            raise(VRL_ScriptEngine::kInvalidArgument, QStringLiteral("A push button has no value."));
            return;
        }
        const QString v = values.value(0, QStringLiteral("Off"));
        bool known = v == QLatin1String("Off") || v == button->onStateValue();
        for (const auto& other : widget->otherWidgetsOfField())
            if (auto* ob = dynamic_cast<plat::PDFAnnotationButtonWidget*>(other.get()))
                known = known || v == ob->onStateValue();
        if (!known) {
            raise(VRL_ScriptEngine::kInvalidArgument,
                QStringLiteral("\"%1\" is not a state of the field %2.").arg(v, widget->fieldName()));
            return;
        }
        values = QStringList { v };
    }
    plat::PDFFormFiller::setValueOf(VRL_ScriptCommands::canvasOf(m_document), m_document->undoManager(),
        widget, values, text("Edit annotation"));
}

QVariant VRL_ScriptAnnotation::state() const
{
    auto* button = dynamic_cast<plat::PDFAnnotationButtonWidget*>(m_annotation.get());
    return button ? QVariant(button->state() ? 1 : 0) : QVariant();
}

void VRL_ScriptAnnotation::setState(const QVariant& state)
{
    if (!editable())
        return;
    auto* button = dynamic_cast<plat::PDFAnnotationButtonWidget*>(m_annotation.get());
    if (!button) {
        raise(VRL_ScriptEngine::kInvalidArgument,
            QStringLiteral("Only check boxes and radio buttons have a state."));
        return;
    }
    const bool flag = state.typeId() == QMetaType::Bool;
    if (!flag && !numberInOrFail(state, 0, 1, QStringLiteral("state")))
        return;
    setStringValue(state.toBool() ? button->onStateValue() : QStringLiteral("Off"));
}

QJSValue VRL_ScriptAnnotation::mouseUpAction() const
{
    const auto action = m_annotation ? m_annotation->mouseUpAction() : nullptr;
    return action ? wrap(new VRL_ScriptAction(scriptEngine(), m_document, action))
                  : QJSValue(QJSValue::NullValue);
}

// ---- canvas -------------------------------------------------------------------------------------

VRL_ScriptCanvas::VRL_ScriptCanvas(VRL_ScriptEngine* engine, PDFVarnelDocument* document)
    : VRL_ScriptObject(engine)
    , m_document(document)
{
}

QString VRL_ScriptCanvas::objectSpecifier() const
{
    const QString owner = VRL_ScriptDocument(scriptEngine(), m_document).objectSpecifier();
    return owner.isEmpty() ? QString() : owner + QStringLiteral(".previewCanvas");
}

QVariant VRL_ScriptCanvas::displayBoxForScripting() const
{
    if (!m_document)
        return {};
    return codeOrZero(SV::boxCodes(), qint64(m_document->canvasDisplayBox()));
}

void VRL_ScriptCanvas::setDisplayBoxForScripting(const QVariant& code)
{
    if (!m_document)
        return;
    const auto box = SV::boxCodes().valueFor(code.toString());
    if (!box) {
        raise(VRL_ScriptEngine::kInvalidArgument,
            QStringLiteral("Invalid value for displayBoxForScripting: one of Embx, Ecbx, Ebbx, Etbx, Eabx."));
        return;
    }
    VRL_PDFView* view = VRL_ScriptCommands::canvasOf(m_document);
    if (!view) {
        raise(VRL_ScriptEngine::kInvalidArgument,
            QStringLiteral("Can't set displayBoxForScripting: the document is shown in no window."));
        return;
    }
    view->setDisplayBox(plat::PDFDisplayBox(*box));
}

QJSValue VRL_ScriptCanvas::currentSelection() const
{
    if (!m_document)
        return QJSValue(QJSValue::NullValue);
    // The canvas's selection, or in a document shown in no window its own.
    const plat::PDFSelection selection = VRL_ScriptCommands::currentSelection(m_document);
    if (selection.isEmpty())
        return QJSValue(QJSValue::NullValue);
    const auto pages = selection.pages();
    std::optional<QRectF> bounds;
    if (!pages.empty())
        bounds = selection.boundsForPage(pages.front().get());
    return wrap(new VRL_ScriptSelection(scriptEngine(), m_document, selection.string(), bounds));
}

// ---- outline item -------------------------------------------------------------------------------

namespace {

using OutlinePtr = std::shared_ptr<plat::PDFOutline>;

// The item's action as scripts see it: its own, or a go-to action to its
// destination.
std::shared_ptr<plat::PDFAction> effectiveAction(const plat::PDFOutline& item)
{
    if (auto a = item.action())
        return a;
    const plat::PDFDestination d = item.destination();
    if (d.isValid())
        return std::make_shared<plat::PDFActionGoTo>(d);
    return nullptr;
}

struct OutlineState
{
    QString label;
    bool open = false;
    std::shared_ptr<plat::PDFAction> action;
    plat::PDFDestination destination;
};

OutlineState stateOf(const plat::PDFOutline& item)
{
    return { item.label(), item.isOpen(), item.action(), item.destination() };
}

void applyState(plat::PDFOutline& item, const OutlineState& s)
{
    item.setLabel(s.label);
    item.setIsOpen(s.open);
    if (s.action)
        item.setAction(s.action);
    else
        item.setDestination(s.destination);
}

// Puts the item back in a state; its undo puts back the state it had.
void restoreOutline(QPointer<PDFVarnelDocument> document, OutlinePtr item, OutlineState state)
{
    if (!document)
        return;
    const OutlineState now = stateOf(*item);
    applyState(*item, state);
    if (plat::UndoManager* um = document->undoManager())
        um->registerUndo(document.data(), [document, item, now] { restoreOutline(document, item, now); });
    outlinesDidChange(*document);
}

// Runs a change of the item as one undoable step; the outline list reloads.
void editOutline(PDFVarnelDocument& document, const OutlinePtr& item, const QString& name,
    const std::function<void()>& change)
{
    const OutlineState before = stateOf(*item);
    change();
    QPointer<PDFVarnelDocument> d = &document;
    if (plat::UndoManager* um = document.undoManager())
        um->registerUndo(&document, [d, item, before] { restoreOutline(d, item, before); });
    nameAction(&document, name);
    outlinesDidChange(document);
}

void reportOutlineError(VRL_ScriptEngine* engine, const char* english)
{
    engine->setLastError(text(english));
}

std::shared_ptr<plat::PDFAction> newAction(
    PDFVarnelDocument& document, const QString& code, const QVariantMap& p)
{
    const auto pdf = document.sourcePDFDocument();
    const auto point = [&p](const QPointF& fallback) {
        return p.contains(QStringLiteral("actionPoint"))
            ? SV::pointFromScript(p.value(QStringLiteral("actionPoint")))
            : fallback;
    };
    if (code == QLatin1String("GoTo")) {
        std::shared_ptr<plat::PDFPage> page = pdf ? pdf->pageAtIndex(0) : nullptr;
        const QVariant given = p.value(QStringLiteral("actionPage"));
        if (auto* sp = qobject_cast<VRL_ScriptPage*>(given.value<QObject*>()))
            page = sp->page();
        else if (given.canConvert<int>() && !given.isNull() && pdf)
            page = pdf->pageAtIndex(given.toInt() - 1);
        return std::make_shared<plat::PDFActionGoTo>(plat::PDFDestination(page, point(QPointF(0, 0))));
    }
    if (code == QLatin1String("RGTo")) {
        const qint64 number = p.value(QStringLiteral("actionPageIndex"), 1).toLongLong();
        const QString path = p.value(QStringLiteral("actionUrl")).toString();
        return std::make_shared<plat::PDFActionRemoteGoTo>(
            number - 1, point(QPointF(0, 0)), path.isEmpty() ? QUrl() : QUrl::fromLocalFile(path));
    }
    if (code == QLatin1String("URLT"))
        return std::make_shared<plat::PDFActionURL>(QUrl(p.value(QStringLiteral("actionUrl")).toString()));
    if (code == QLatin1String("Namd"))
        return std::make_shared<plat::PDFActionNamed>(int(
            SV::namedActionCodes().valueFor(p.value(QStringLiteral("actionName")).toString()).value_or(0)));
    if (code == QLatin1String("RstF"))
        return std::make_shared<plat::PDFActionResetForm>();
    return nullptr;
}

} // namespace

VRL_ScriptOutline::VRL_ScriptOutline(VRL_ScriptEngine* engine, PDFVarnelDocument* document,
    std::shared_ptr<plat::PDFOutline> outline, QString parentSpecifier)
    : VRL_ScriptObject(engine)
    , m_document(document)
    , m_outline(std::move(outline))
    , m_parentSpecifier(std::move(parentSpecifier))
{
}

QString VRL_ScriptOutline::objectSpecifier() const
{
    if (m_parentSpecifier.isEmpty() || !m_outline || !m_outline->parent())
        return {};
    return QStringLiteral("%1.outlines.item(%2)").arg(m_parentSpecifier).arg(m_outline->index() + 1);
}

void VRL_ScriptOutline::edit(const char* actionName, const std::function<void()>& change)
{
    if (m_document && m_outline)
        editOutline(*m_document, m_outline, text(actionName), change);
}

void VRL_ScriptOutline::changeAction(const char* actionName, const std::shared_ptr<plat::PDFAction>& action,
    const std::function<void(plat::PDFAction&)>& change)
{
    if (m_document && action)
        VRL_ScriptAction::change(*scriptEngine(), m_document, action,
            action == m_outline->action() ? nullptr : m_outline, text(actionName), change);
}

void VRL_ScriptOutline::setOutlineAction(PDFVarnelDocument& document,
    const std::shared_ptr<plat::PDFOutline>& item, const std::shared_ptr<plat::PDFAction>& action,
    const QString& actionName)
{
    editOutline(document, item, actionName, [&] {
        if (action)
            item->setAction(action);
        else
            item->setDestination(plat::PDFDestination());
    });
}

QString VRL_ScriptOutline::parentSpecifierOf(
    VRL_ScriptEngine* engine, PDFVarnelDocument* document, const OutlinePtr& item)
{
    const auto pdf = document ? document->sourcePDFDocument() : nullptr;
    QString specifier = VRL_ScriptDocument(engine, document).objectSpecifier();
    if (!pdf || !item || specifier.isEmpty())
        return {};
    std::vector<OutlinePtr> parents;
    auto parent = item->parent();
    for (; parent && parent->parent(); parent = parent->parent())
        parents.push_back(parent);
    if (parent != pdf->outlineRoot())
        return {};
    for (auto p = parents.rbegin(); p != parents.rend(); ++p)
        specifier += QStringLiteral(".outlines.item(%1)").arg((*p)->index() + 1);
    return specifier;
}

QJSValue VRL_ScriptOutline::action() const
{
    // An item with a plain destination shows it as a new go-to action to
    // it, which stands for the item's destination.
    const auto action = m_outline ? effectiveAction(*m_outline) : nullptr;
    if (!action)
        return QJSValue(QJSValue::NullValue);
    return wrap(new VRL_ScriptAction(
        scriptEngine(), m_document, action, action == m_outline->action() ? nullptr : m_outline));
}

QJSValue VRL_ScriptOutline::destination() const
{
    const plat::PDFDestination d = m_outline ? m_outline->destination() : plat::PDFDestination();
    if (!d.isValid())
        return QJSValue(QJSValue::NullValue);
    // The destination of the item's go-to action is that action's.
    const auto goTo = std::dynamic_pointer_cast<plat::PDFActionGoTo>(m_outline->action());
    return wrap(new VRL_ScriptDestination(scriptEngine(), m_document, goTo, goTo ? nullptr : m_outline));
}

QString VRL_ScriptOutline::label() const
{
    return m_outline ? m_outline->label() : QString();
}

void VRL_ScriptOutline::setLabel(const QString& label)
{
    edit("Rename outline", [&] { m_outline->setLabel(label); });
}

bool VRL_ScriptOutline::isOpen() const
{
    return m_outline && m_outline->isOpen();
}

void VRL_ScriptOutline::setIsOpen(bool open)
{
    edit(open ? "Expand outline" : "Collapse outline", [&] { m_outline->setIsOpen(open); });
}

int VRL_ScriptOutline::index() const
{
    return m_outline ? int(m_outline->index()) + 1 : 0;
}

QVariant VRL_ScriptOutline::actionType() const
{
    const auto a = m_outline ? effectiveAction(*m_outline) : nullptr;
    const auto code = a ? numberForActionType(a->type()) : std::nullopt;
    return code ? QVariant(VRL_fourCharCodeString(*code)) : QVariant();
}

void VRL_ScriptOutline::setActionType(const QVariant& code)
{
    if (!m_document)
        return;
    const QString c = VRL_fourCharCodeString(SV::codeFromScript(code));
    // A code of no kind changes nothing ("none" takes the action away).
    if (!VRL_ScriptChecks::actionTypes().contains(c)) {
        reportOutlineError(scriptEngine(), "There is no action type by this name.");
        return;
    }
    QVariantMap fresh;
    if (c == QLatin1String("RGTo"))
        fresh.insert(QStringLiteral("actionPageIndex"), QVariant::fromValue(plat::PDFNotFound));
    auto action = newAction(*m_document, c, fresh);
    if (auto* remote = dynamic_cast<plat::PDFActionRemoteGoTo*>(action.get()))
        remote->setPoint(plat::PDFDestination::unspecifiedPoint()), remote->setPageIndex(plat::PDFNotFound);
    if (auto* goTo = dynamic_cast<plat::PDFActionGoTo*>(action.get()))
        goTo->setDestination(
            plat::PDFDestination(goTo->destination().page(), plat::PDFDestination::unspecifiedPoint()));
    edit("Set outline action", [&] {
        if (action)
            m_outline->setAction(action);
        else
            m_outline->setDestination(plat::PDFDestination());
    });
}

QJSValue VRL_ScriptOutline::actionPage() const
{
    const auto a = m_outline ? effectiveAction(*m_outline) : nullptr;
    auto* goTo = dynamic_cast<plat::PDFActionGoTo*>(a.get());
    if (!goTo) {
        reportOutlineError(scriptEngine(),
            "Attempt to request the action page of an object that has no action page property.");
        return QJSValue(QJSValue::NullValue);
    }
    const auto page = std::dynamic_pointer_cast<VRL_PDFPage>(goTo->destination().page());
    return page ? wrap(new VRL_ScriptPage(scriptEngine(), m_document, page)) : QJSValue(QJSValue::NullValue);
}

void VRL_ScriptOutline::setActionPage(const QJSValue& value)
{
    const auto a = m_outline ? effectiveAction(*m_outline) : nullptr;
    auto* goTo = dynamic_cast<plat::PDFActionGoTo*>(a.get());
    if (!goTo) {
        reportOutlineError(
            scriptEngine(), "Attempt to set the action page of an object that has no action page property.");
        return;
    }
    if (const auto page = pageOrFail(value, m_document, QStringLiteral("actionPage")))
        changeAction("Set outline destination", a, newDestination(page, goTo->destination().point()));
}

QVariant VRL_ScriptOutline::actionPoint() const
{
    const auto a = m_outline ? effectiveAction(*m_outline) : nullptr;
    if (auto* goTo = dynamic_cast<plat::PDFActionGoTo*>(a.get()))
        return SV::scriptPoint(goTo->destination().point());
    if (auto* remote = dynamic_cast<plat::PDFActionRemoteGoTo*>(a.get()))
        return SV::scriptPoint(remote->point());
    reportOutlineError(scriptEngine(),
        "Attempt to request the action point of an object that has no action point property.");
    return {};
}

void VRL_ScriptOutline::setActionPoint(const QVariant& value)
{
    const auto a = m_outline ? effectiveAction(*m_outline) : nullptr;
    if (!finiteOrFail(value, QStringLiteral("actionPoint")))
        return;
    const QPointF point = SV::pointFromScript(value);
    if (auto* goTo = dynamic_cast<plat::PDFActionGoTo*>(a.get()))
        changeAction("Set outline destination", a, newDestination(goTo->destination().page(), point));
    else if (dynamic_cast<plat::PDFActionRemoteGoTo*>(a.get()))
        changeAction("Set outline destination", a,
            [&](plat::PDFAction& r) { static_cast<plat::PDFActionRemoteGoTo&>(r).setPoint(point); });
    else
        reportOutlineError(scriptEngine(),
            "Attempt to set the action point of an object that has no action point property.");
}

QVariant VRL_ScriptOutline::actionUrl() const
{
    const auto a = m_outline ? effectiveAction(*m_outline) : nullptr;
    if (auto* remote = dynamic_cast<plat::PDFActionRemoteGoTo*>(a.get()))
        return remote->url().toString();
    if (auto* url = dynamic_cast<plat::PDFActionURL*>(a.get()))
        return url->url().toString();
    return {};
}

void VRL_ScriptOutline::setActionUrl(const QVariant& value)
{
    const auto a = m_outline ? effectiveAction(*m_outline) : nullptr;
    const QUrl url(value.toString());
    if (dynamic_cast<plat::PDFActionRemoteGoTo*>(a.get()))
        changeAction("Set outline action", a,
            [&](plat::PDFAction& r) { static_cast<plat::PDFActionRemoteGoTo&>(r).setURL(url); });
    else if (dynamic_cast<plat::PDFActionURL*>(a.get()))
        changeAction("Set outline action", a,
            [&](plat::PDFAction& w) { static_cast<plat::PDFActionURL&>(w).setURL(url); });
    else
        reportOutlineError(scriptEngine(), "Attempt to set the URL of an object that has no URL property.");
}

QVariant VRL_ScriptOutline::actionName() const
{
    const auto a = m_outline ? effectiveAction(*m_outline) : nullptr;
    auto* named = dynamic_cast<plat::PDFActionNamed*>(a.get());
    if (!named) {
        reportOutlineError(
            scriptEngine(), "Attempt to request the action name of an object that is not a named action.");
        return {};
    }
    if (const auto code = SV::namedActionCodes().codeFor(named->name()))
        return *code;
    reportOutlineError(scriptEngine(), "This outline has a named action set to an unknown name.");
    return {};
}

void VRL_ScriptOutline::setActionName(const QVariant& value)
{
    const auto a = m_outline ? effectiveAction(*m_outline) : nullptr;
    auto* named = dynamic_cast<plat::PDFActionNamed*>(a.get());
    if (!named) {
        reportOutlineError(
            scriptEngine(), "Attempt to set the action name of an object that is not a named action.");
        return;
    }
    const auto name = SV::namedActionCodes().valueFor(value.toString());
    if (!name) {
        reportOutlineError(scriptEngine(), "There is no named action by this name.");
        return;
    }
    changeAction("Set outline action", a,
        [&](plat::PDFAction& n) { static_cast<plat::PDFActionNamed&>(n).setName(int(*name)); });
}

QVariant VRL_ScriptOutline::actionPageIndex() const
{
    const auto a = m_outline ? effectiveAction(*m_outline) : nullptr;
    if (auto* goTo = dynamic_cast<plat::PDFActionGoTo*>(a.get())) {
        const auto page = goTo->destination().page();
        const plat::PDFDocument* pdf = page ? page->document() : nullptr;
        const qint64 i = pdf ? pdf->indexForPage(page.get()) : plat::PDFNotFound;
        return i == plat::PDFNotFound ? QVariant() : QVariant::fromValue(i + 1);
    }
    if (auto* remote = dynamic_cast<plat::PDFActionRemoteGoTo*>(a.get()))
        return remote->pageIndex() == plat::PDFNotFound ? QVariant()
                                                        : QVariant::fromValue(remote->pageIndex() + 1);
    reportOutlineError(
        scriptEngine(), "You can only request the page index of \"Go To\" and \"Remote Go To\" actions.");
    return {};
}

void VRL_ScriptOutline::setActionPageIndex(const QVariant& value)
{
    const auto a = m_outline ? effectiveAction(*m_outline) : nullptr;
    const qint64 number = value.toLongLong();
    if (auto* goTo = dynamic_cast<plat::PDFActionGoTo*>(a.get())) {
        const auto pdf = m_document ? m_document->sourcePDFDocument() : nullptr;
        // A number off the document's pages is refused: a destination
        // always has its page.
        if (!pdf || number < 1 || number > pdf->pageCount()) {
            reportOutlineError(scriptEngine(), "There is no page with this index.");
            return;
        }
        changeAction("Set outline destination", a,
            newDestination(pdf->pageAtIndex(number - 1), goTo->destination().point()));
    } else if (dynamic_cast<plat::PDFActionRemoteGoTo*>(a.get())) {
        if (number < 1) {
            reportOutlineError(scriptEngine(), "There is no page with this index.");
            return;
        }
        changeAction("Set outline destination", a,
            [&](plat::PDFAction& r) { static_cast<plat::PDFActionRemoteGoTo&>(r).setPageIndex(number - 1); });
    } else
        reportOutlineError(
            scriptEngine(), "You can only set the page index of \"Go To\" and \"Remote Go To\" actions.");
}

int VRL_ScriptOutline::elementCount(const QString& key) const
{
    return key == QLatin1String("outlines") && m_outline ? int(m_outline->numberOfChildren()) : 0;
}

QJSValue VRL_ScriptOutline::elementAt(const QString& key, int index)
{
    if (key == QLatin1String("outlines") && m_outline)
        if (const auto child = m_outline->childAtIndex(index))
            return wrap(new VRL_ScriptOutline(scriptEngine(), m_document, child, objectSpecifier()));
    return VRL_ScriptObject::elementAt(key, index);
}

QJSValue VRL_ScriptOutline::makeElement(const QString& key, const QVariantMap& properties, int index)
{
    if (key != QLatin1String("outlines") || !m_document || !m_outline)
        return VRL_ScriptObject::makeElement(key, properties, index);
    const auto item = newOutline(*m_document, properties);
    insertOutline(*m_document, m_outline, item, index < 0 ? 0 : index);
    return wrap(new VRL_ScriptOutline(scriptEngine(), m_document, item, objectSpecifier()));
}

void VRL_ScriptOutline::removeElement(const QString& key, int index)
{
    if (key != QLatin1String("outlines") || !m_document)
        return VRL_ScriptObject::removeElement(key, index);
    removeOutline(*m_document, m_outline, index);
}

std::shared_ptr<plat::PDFOutline> VRL_ScriptOutline::newOutline(
    PDFVarnelDocument& document, const QVariantMap& p)
{
    auto item = std::make_shared<plat::PDFOutline>();
    if (p.contains(QStringLiteral("label")))
        item->setLabel(p.value(QStringLiteral("label")).toString());
    if (p.contains(QStringLiteral("actionType")))
        if (auto action = newAction(document, p.value(QStringLiteral("actionType")).toString(), p))
            item->setAction(action);
    return item;
}

void VRL_ScriptOutline::insertOutline(
    PDFVarnelDocument& document, const OutlinePtr& parent, const OutlinePtr& item, int index)
{
    if (parent && item)
        document.insertOutline(item, parent, index);
}

void VRL_ScriptOutline::removeOutline(PDFVarnelDocument& document, const OutlinePtr& parent, int index)
{
    // An index past the children changes nothing.
    if (!parent || index < 0 || index >= parent->numberOfChildren())
        return;
    document.removeOutline(parent->childAtIndex(index), true, false);
}

// ---- actions, destinations, selections ----------------------------------------------------------

VRL_ScriptAction::VRL_ScriptAction(VRL_ScriptEngine* engine, PDFVarnelDocument* document,
    std::shared_ptr<plat::PDFAction> action, std::shared_ptr<plat::PDFOutline> standsFor)
    : VRL_ScriptObject(engine)
    , m_document(document)
    , m_action(std::move(action))
    , m_standsFor(std::move(standsFor))
{
}

namespace {
// The owner of an action; a go-to action standing for an item's plain
// destination is the item's while the item has no action.
VRL_ActionOwner ownerOf(const VRL_ScriptEngine& engine, const std::shared_ptr<plat::PDFAction>& action,
    const std::shared_ptr<plat::PDFOutline>& standsFor)
{
    if (!action)
        return {};
    if (standsFor && !standsFor->action())
        return VRL_findOutlineItem(engine, *standsFor);
    return VRL_findActionOwner(engine, *action);
}

// The owner's specifier ("" when it has none).
QString specifierOf(VRL_ScriptEngine* engine, const VRL_ActionOwner& owner)
{
    if (owner.annotation)
        return VRL_ScriptAnnotation(engine, owner.document, owner.annotation).objectSpecifier();
    if (owner.outline)
        return VRL_ScriptOutline(engine, owner.document, owner.outline,
            VRL_ScriptOutline::parentSpecifierOf(engine, owner.document, owner.outline))
            .objectSpecifier();
    return {};
}
} // namespace

QString VRL_ScriptAction::objectSpecifier() const
{
    const VRL_ActionOwner owner = ownerOf(*scriptEngine(), m_action, m_standsFor);
    const QString specifier = specifierOf(scriptEngine(), owner);
    if (specifier.isEmpty())
        return {};
    return specifier + (owner.annotation ? QStringLiteral(".mouseUpAction") : QStringLiteral(".action"));
}

void VRL_ScriptAction::change(VRL_ScriptEngine& engine, PDFVarnelDocument* reachedThrough,
    const std::shared_ptr<plat::PDFAction>& action, const std::shared_ptr<plat::PDFOutline>& standsFor,
    const QString& actionName, const std::function<void(plat::PDFAction&)>& edit)
{
    const VRL_ActionOwner owner = ownerOf(engine, action, standsFor);
    QPointer<PDFVarnelDocument> document = owner ? owner.document : reachedThrough;
    const QString name = owner.outline ? actionName : text("Set link action");
    if (owner.outline && owner.outline->action() != action) {
        // The go-to action standing for the item's destination becomes its action.
        edit(*action);
        VRL_ScriptOutline::setOutlineAction(*document, owner.outline, action, name);
        return;
    }
    // Undo gives the object its values back (the object stays, so every
    // holder and reference sees them), and redo the new ones.
    struct InPlace
    {
        static void announce(VRL_ScriptEngine& engine, PDFVarnelDocument& d, const plat::PDFAction& action)
        {
            const VRL_ActionOwner owner = VRL_findActionOwner(engine, action);
            if (owner.annotation)
                if (const auto page = owner.annotation->page();
                    page && d.editingHooks().annotationsChangedOnPage)
                    d.editingHooks().annotationsChangedOnPage(*page);
            if (owner.outline)
                outlinesDidChange(d);
            d.setCanvasNeedsDisplay();
        }
        static void restore(QPointer<VRL_ScriptEngine> engine, QPointer<PDFVarnelDocument> d,
            std::shared_ptr<plat::PDFAction> action, std::shared_ptr<plat::PDFAction> values)
        {
            if (!d)
                return;
            const auto now = action->copy();
            plat::setActionValues(*action, *values);
            plat::actionDidChange(*action);
            if (plat::UndoManager* um = d->undoManager())
                um->registerUndo(d.data(), [engine, d, action, now] { restore(engine, d, action, now); });
            if (engine)
                announce(*engine, *d, *action);
            else
                d->setCanvasNeedsDisplay();
        }
    };
    const auto before = action->copy();
    edit(*action);
    plat::actionDidChange(*action);
    if (!document)
        return;
    QPointer<VRL_ScriptEngine> e = &engine;
    if (plat::UndoManager* um = document->undoManager())
        um->registerUndo(document.data(),
            [e, document, action, before] { InPlace::restore(e, document, action, before); });
    nameAction(document, name);
    InPlace::announce(engine, *document, *action);
}

void VRL_ScriptAction::change(const std::function<void(plat::PDFAction&)>& edit)
{
    if (m_action)
        change(*scriptEngine(), m_document, m_action, m_standsFor, text("Set outline action"), edit);
}

QVariant VRL_ScriptAction::actionType() const
{
    const auto code = m_action ? numberForActionType(m_action->type()) : std::nullopt;
    return code ? QVariant(VRL_fourCharCodeString(*code)) : QVariant();
}

QVariant VRL_ScriptAction::scriptingURL() const
{
    if (auto* web = dynamic_cast<plat::PDFActionURL*>(m_action.get()))
        return web->url().toString();
    if (auto* remote = dynamic_cast<plat::PDFActionRemoteGoTo*>(m_action.get()))
        return remote->url().toString();
    return {};
}

void VRL_ScriptAction::setScriptingURL(const QVariant& url)
{
    if (!dynamic_cast<plat::PDFActionRemoteGoTo*>(m_action.get())) {
        raise(VRL_ScriptEngine::kInvalidArgument,
            QStringLiteral("Only a remote go-to action has a file to set."));
        return;
    }
    const QString path = url.toString();
    const QUrl file = path.contains(QLatin1String("://")) ? QUrl(path) : QUrl::fromLocalFile(path);
    change([&](plat::PDFAction& a) { static_cast<plat::PDFActionRemoteGoTo&>(a).setURL(file); });
}

QVariant VRL_ScriptAction::scriptingPoint() const
{
    auto* remote = dynamic_cast<plat::PDFActionRemoteGoTo*>(m_action.get());
    if (!remote)
        return {};
    const QPointF p = remote->point();
    return SV::scriptPoint(QPointF(plat::PDFDestination::isUnspecified(p.x()) ? 0 : p.x(),
        plat::PDFDestination::isUnspecified(p.y()) ? 0 : p.y()));
}

void VRL_ScriptAction::setScriptingPoint(const QVariant& value)
{
    if (!dynamic_cast<plat::PDFActionRemoteGoTo*>(m_action.get())) {
        raise(VRL_ScriptEngine::kInvalidArgument,
            QStringLiteral("Only a remote go-to action has a point to set."));
        return;
    }
    if (!finiteOrFail(value, QStringLiteral("scriptingPoint")))
        return;
    const QPointF p = SV::pointFromScript(value);
    const double unspecified = plat::PDFDestination::unspecifiedPoint().x();
    const QPointF stored(p.x() == 0 ? unspecified : p.x(), p.y() == 0 ? unspecified : p.y());
    change([&](plat::PDFAction& a) { static_cast<plat::PDFActionRemoteGoTo&>(a).setPoint(stored); });
}

QJSValue VRL_ScriptAction::scriptingDestination() const
{
    auto* goTo = dynamic_cast<plat::PDFActionGoTo*>(m_action.get());
    if (!goTo)
        return QJSValue(QJSValue::NullValue);
    QJSValue record = scriptEngine()->jsEngine().newObject();
    const auto page = std::dynamic_pointer_cast<VRL_PDFPage>(goTo->destination().page());
    if (!page)
        return record;
    record.setProperty(QStringLiteral("page"), wrap(new VRL_ScriptPage(scriptEngine(), m_document, page)));
    record.setProperty(QStringLiteral("targetPoint"),
        scriptEngine()->jsEngine().toScriptValue(SV::scriptPoint(goTo->destination().point())));
    return record;
}

void VRL_ScriptAction::setScriptingDestination(const QJSValue& record)
{
    changeDestination(
        record.property(QStringLiteral("page")), record.property(QStringLiteral("targetPoint")).toVariant());
}

QJSValue VRL_ScriptAction::scriptingDestinationPage() const
{
    auto* goTo = dynamic_cast<plat::PDFActionGoTo*>(m_action.get());
    const auto page = goTo ? std::dynamic_pointer_cast<VRL_PDFPage>(goTo->destination().page()) : nullptr;
    return page ? wrap(new VRL_ScriptPage(scriptEngine(), m_document, page)) : QJSValue(QJSValue::NullValue);
}

void VRL_ScriptAction::setScriptingDestinationPage(const QJSValue& page)
{
    auto* goTo = dynamic_cast<plat::PDFActionGoTo*>(m_action.get());
    if (!goTo) {
        raise(VRL_ScriptEngine::kInvalidArgument,
            QStringLiteral("Only a go-to action has a destination page."));
        return;
    }
    if (const auto p = pageOrFail(page, m_document, QStringLiteral("scriptingDestinationPage")))
        change(newDestination(p, goTo->destination().point()));
}

QVariant VRL_ScriptAction::scriptingDestinationPoint() const
{
    auto* goTo = dynamic_cast<plat::PDFActionGoTo*>(m_action.get());
    return goTo ? QVariant(SV::scriptPoint(goTo->destination().point())) : QVariant();
}

void VRL_ScriptAction::setScriptingDestinationPoint(const QVariant& point)
{
    auto* goTo = dynamic_cast<plat::PDFActionGoTo*>(m_action.get());
    if (!goTo) {
        raise(VRL_ScriptEngine::kInvalidArgument,
            QStringLiteral("Only a go-to action has a destination point."));
        return;
    }
    if (!finiteOrFail(point, QStringLiteral("scriptingDestinationPoint")))
        return;
    change(newDestination(goTo->destination().page(), SV::pointFromScript(point)));
}

void VRL_ScriptAction::changeDestination(const QJSValue& page, const QVariant& targetPoint)
{
    if (!dynamic_cast<plat::PDFActionGoTo*>(m_action.get())) {
        raise(VRL_ScriptEngine::kInvalidArgument, QStringLiteral("Only a go-to action has a destination."));
        return;
    }
    // Both arguments are checked before anything changes: a destination
    // without its page would leave the link leading nowhere.
    const auto p = pageOrFail(page, m_document, QStringLiteral("page"));
    if (!p)
        return;
    QPointF point(0, 0);
    if (targetPoint.isValid() && !targetPoint.isNull()) {
        const auto given = pointOrFail(targetPoint, QStringLiteral("targetPoint"));
        if (!given)
            return;
        point = *given;
    }
    change(newDestination(p, point));
}

QJSValue VRL_ScriptAction::container() const
{
    const VRL_ActionOwner owner = ownerOf(*scriptEngine(), m_action, m_standsFor);
    if (owner.annotation)
        return wrap(new VRL_ScriptAnnotation(scriptEngine(), owner.document, owner.annotation));
    if (owner.outline)
        return wrap(new VRL_ScriptOutline(scriptEngine(), owner.document, owner.outline,
            VRL_ScriptOutline::parentSpecifierOf(scriptEngine(), owner.document, owner.outline)));
    return QJSValue(QJSValue::NullValue);
}

QJSValue VRL_ScriptAction::destination() const
{
    auto* goTo = dynamic_cast<plat::PDFActionGoTo*>(m_action.get());
    if (!goTo || !goTo->destination().isValid())
        return QJSValue(QJSValue::NullValue);
    // A stand-in for an item's plain destination shows the item's.
    if (m_standsFor && !m_standsFor->action())
        return wrap(new VRL_ScriptDestination(scriptEngine(), m_document, nullptr, m_standsFor));
    return wrap(new VRL_ScriptDestination(scriptEngine(), m_document, m_action, nullptr));
}

VRL_ScriptDestination::VRL_ScriptDestination(VRL_ScriptEngine* engine, PDFVarnelDocument* document,
    std::shared_ptr<plat::PDFAction> goTo, std::shared_ptr<plat::PDFOutline> item)
    : VRL_ScriptObject(engine)
    , m_document(document)
    , m_goTo(std::move(goTo))
    , m_item(std::move(item))
{
}

plat::PDFDestination VRL_ScriptDestination::current() const
{
    if (auto* goTo = dynamic_cast<plat::PDFActionGoTo*>(m_goTo.get()))
        return goTo->destination();
    return m_item ? m_item->destination() : plat::PDFDestination();
}

QString VRL_ScriptDestination::objectSpecifier() const
{
    // A link's destination is its go-to action's, an outline item's its own.
    VRL_ActionOwner owner;
    if (m_goTo)
        owner = VRL_findActionOwner(*scriptEngine(), *m_goTo);
    else if (m_item)
        owner = VRL_findOutlineItem(*scriptEngine(), *m_item);
    const QString specifier = specifierOf(scriptEngine(), owner);
    if (specifier.isEmpty())
        return {};
    return specifier
        + (owner.annotation ? QStringLiteral(".mouseUpAction.destination") : QStringLiteral(".destination"));
}

QVariant VRL_ScriptDestination::scriptingPoint() const
{
    return SV::scriptPoint(current().point());
}

QJSValue VRL_ScriptDestination::page() const
{
    const auto page = std::dynamic_pointer_cast<VRL_PDFPage>(current().page());
    return page ? wrap(new VRL_ScriptPage(scriptEngine(), m_document, page)) : QJSValue(QJSValue::NullValue);
}

VRL_ScriptSelection::VRL_ScriptSelection(VRL_ScriptEngine* engine, PDFVarnelDocument* document, QString text,
    std::optional<QRectF> firstPageBounds)
    : VRL_ScriptObject(engine)
    , m_document(document)
    , m_text(std::move(text))
    , m_bounds(firstPageBounds)
{
}

QString VRL_ScriptSelection::objectSpecifier() const
{
    const QString canvas = VRL_ScriptCanvas(scriptEngine(), m_document).objectSpecifier();
    return canvas.isEmpty() || !m_bounds ? QString() : canvas + QStringLiteral(".currentSelection");
}

QVariant VRL_ScriptSelection::scriptingBounds() const
{
    return m_bounds ? QVariant(SV::scriptRectangle(*m_bounds)) : QVariant();
}

const QList<VRL_ScriptClass>& VRL_scriptClasses()
{
    static const QList<VRL_ScriptClass> table {
        { QStringLiteral("application"), &VRL_ScriptApplication::staticMetaObject },
        { QStringLiteral("document"), &VRL_ScriptDocument::staticMetaObject },
        { QStringLiteral("page"), &VRL_ScriptPage::staticMetaObject },
        { QStringLiteral("shape"), &VRL_ScriptShape::staticMetaObject },
        { QStringLiteral("annotation"), &VRL_ScriptAnnotation::staticMetaObject },
        { QStringLiteral("canvas"), &VRL_ScriptCanvas::staticMetaObject },
        { QStringLiteral("outline"), &VRL_ScriptOutline::staticMetaObject },
        { QStringLiteral("action"), &VRL_ScriptAction::staticMetaObject },
        { QStringLiteral("destination"), &VRL_ScriptDestination::staticMetaObject },
        { QStringLiteral("watermark"), &VRL_ScriptWatermark::staticMetaObject },
        { QStringLiteral("selection"), &VRL_ScriptSelection::staticMetaObject },
    };
    return table;
}
