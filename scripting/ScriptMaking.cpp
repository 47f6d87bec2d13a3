// What scripts make and replace: pages and watermarks of a document,
// annotations of a page by kind, the whole drawing-object and annotation
// lists of a page; the styled texts; and the document's save.
#include "scripting/ScriptObjects.h"

#include "model/AnnotationButtonWidget.h"
#include "model/AnnotationClasses.h"
#include "model/AnnotationLine.h"
#include "model/AnnotationScripting.h"
#include "model/PageObject.h"
#include "model/VRL_PDFDocument.h"
#include "model/VRL_PDFPage.h"
#include "model/Watermark.h"
#include "pagetools/WatermarksController.h"
#include "scripting/ScriptEngine.h"
#include "scripting/ScriptValues.h"

#include "platform/l10n/Strings.h"
#include "platform/pdf/PDFAction.h"
#include "platform/pdf/PDFAnnotationInk.h"
#include "platform/pdf/PDFAnnotationLink.h"
#include "platform/pdf/PDFAnnotationMarkup.h"
#include "platform/pdf/PDFAnnotationNotes.h"
#include "platform/pdf/PDFAnnotationShapes.h"
#include "platform/pdf/PDFAnnotationStamp.h"
#include "platform/pdf/PDFAnnotationWidgets.h"
#include "platform/pdf/PDFDocument.h"
#include "platform/pdf/PDFSelection.h"
#include "platform/undo/UndoManager.h"

#include <QDateTime>
#include <QUrl>

namespace SV = VRL_ScriptValues;

namespace {

// Looks the English string up in the program's default string table. The undo action names set
// further down go through here, so the Edit-menu wording follows the translation.
QString text(const char* english)
{
    return plat::tr(plat::kDefaultStringsTable, english);
}

// Styled text as scripts get it: the runs of one style each, in order.
QVariantList styledRuns(const plat::PDFSelection& selection)
{
    // One map for each run, with the same six keys each time. A selection without text gives an
    // empty list, which richText() turns into an empty string and styledTextForScripting() returns
    // as it is.
    QVariantList out;
    for (const plat::PDFTextRun& run : selection.attributedString())
        out << QVariantMap { { QStringLiteral("text"), run.text }, { QStringLiteral("font"), run.fontName },
            { QStringLiteral("size"), run.fontSize }, { QStringLiteral("color"), run.color.name() },
            { QStringLiteral("bold"), run.bold }, { QStringLiteral("italic"), run.italic } };
    return out;
}

// Selects by the media box and not the crop box, so text that lies on the sheet but outside the
// visible crop is part of the styled text too.
plat::PDFSelection wholePageSelection(const std::shared_ptr<VRL_PDFPage>& page)
{
    return page->selectionForRect(page->boundsForBox(plat::PDFDisplayBox::Media));
}

// The objects a whole-list write was given: an array, or an element list.
QList<QObject*> givenObjects(const QJSValue& value)
{
    // An element list is told from an array by its callable "all". It is called with the list
    // itself as "this", since the function needs its own object to know which elements to return.
    QJSValue list = value;
    if (value.property(QStringLiteral("all")).isCallable())
        list = value.property(QStringLiteral("all")).callWithInstance(value);
    QList<QObject*> out;
    // A value without a length, such as null or a plain number, reads as 0 entries. The callers
    // then take it for an empty list, and the write clears the page.
    const int n = list.property(QStringLiteral("length")).toInt();
    for (int i = 0; i < n; ++i)
        out << list.property(quint32(i)).toQObject();
    // An entry that wraps no QObject stays in the list as a null pointer instead of being dropped,
    // so that the callers' casts fail on it and the script gets an error.
    return out;
}

} // namespace

// ---- document -----------------------------------------------------------------------------------

QVariant VRL_ScriptDocument::styledTextForScripting() const
{
    // An invalid QVariant is the answer for a document that is no longer live; the getters below
    // do the same.
    if (!live())
        return {};
    plat::PDFSelection all;
    // The page selections are joined in page order before the runs are taken, so the runs come out
    // in reading order of the document. An index that yields no page is skipped.
    for (qint64 i = 0, n = m_document->countOfPages(); i < n; ++i)
        if (const auto page = m_document->objectInPagesAtIndex(i))
            all.addSelection(wholePageSelection(page));
    return styledRuns(all);
}

QVariant VRL_ScriptDocument::sheetSizeForScripting() const
{
    return live() ? QVariant(SV::scriptSize(m_document->sheetSize())) : QVariant();
}

// The value is checked before anything is written, with the property's name passed along for the
// error. The layouts are refreshed only after the new size is stored, because they have to be
// worked out from it.
void VRL_ScriptDocument::setSheetSizeForScripting(const QVariant& size)
{
    if (!live() || !finiteOrFail(size, QStringLiteral("sheetSizeForScripting")))
        return;
    m_document->setSheetSize(SV::sizeFromScript(size));
    m_document->refreshLayouts();
}

QVariant VRL_ScriptDocument::evenSheetMarginsForScripting() const
{
    return live() ? QVariant(SV::scriptRectangle(m_document->sheetMarginsEven())) : QVariant();
}

// The four margins travel as one rectangle value in both directions, so a script can write back
// what it read from the getter.
void VRL_ScriptDocument::setEvenSheetMarginsForScripting(const QVariant& margins)
{
    if (!live() || !finiteOrFail(margins, QStringLiteral("evenSheetMarginsForScripting")))
        return;
    m_document->setSheetMarginsEven(SV::rectangleFromScript(margins));
    m_document->refreshLayouts();
}

QVariant VRL_ScriptDocument::oddSheetMarginsForScripting() const
{
    return live() ? QVariant(SV::scriptRectangle(m_document->sheetMarginsOdd())) : QVariant();
}

// Works as the even-sheet setter does, on the odd sheets' own margins; neither setter touches the
// other's value.
void VRL_ScriptDocument::setOddSheetMarginsForScripting(const QVariant& margins)
{
    if (!live() || !finiteOrFail(margins, QStringLiteral("oddSheetMarginsForScripting")))
        return;
    m_document->setSheetMarginsOdd(SV::rectangleFromScript(margins));
    m_document->refreshLayouts();
}

// Builds a page that belongs to no document yet; insertPage() is the step that puts one into a
// document. A box the record leaves out keeps what create() gave it.
std::shared_ptr<VRL_PDFPage> VRL_ScriptDocument::newPage(const QVariantMap& properties)
{
    auto page = VRL_PDFPage::create();
    // The order is part of the logic: the loop casts the position in this array to
    // plat::PDFDisplayBox, so position 1, the crop box key, writes PDFDisplayBox(1). A key moved
    // here would write another box.
    static const char* const boxKeys[] = { "mediaBoxForScripting", "cropBoxForScripting",
        "bleedBoxForScripting", "trimBoxForScripting", "artBoxForScripting" };
    // A made page takes its boxes as plain rectangles (a later write of the
    // same property reads margins).
    for (int box = 0; box < 5; ++box)
        if (properties.contains(QLatin1String(boxKeys[box])))
            page->setBoundsForBox(SV::rectangleFromScript(properties.value(QLatin1String(boxKeys[box]))),
                plat::PDFDisplayBox(box));
    // Comes after the boxes, so that the setup finds the page with the boxes the script asked for.
    page->finishSetup();
    return page;
}

void VRL_ScriptDocument::insertPage(
    PDFVarnelDocument& document, const std::shared_ptr<VRL_PDFPage>& page, qint64 index)
{
    // A negative index or one at or past the end means append. With 5 pages, -1, 5 and 9 all
    // become 5, while 2 stays 2 and puts the page before the present third one.
    const bool append = index < 0 || index >= document.countOfPages();
    if (append)
        index = document.countOfPages();
    document.insertObjectInPagesAtIndex(page, index);
    // Only a null label is filled in; a label that is set, even to an empty string, stays. The
    // count is read after the insertion: appending to 5 pages gives "6", inserting at index 2
    // gives "3".
    if (page->label().isNull())
        page->setLabel(QString::number(append ? document.countOfPages() : index + 1));
    // Naming the step while an undo or redo is under way would rename the step being replayed, so
    // that case is left out, as is a document without an undo manager. An insertion before the end
    // sets no name here.
    plat::UndoManager* um = document.undoManager();
    if (append && um && !um->isUndoing() && !um->isRedoing())
        um->setActionName(text("Insert page"));
}

// Builds the watermark completely from the record and inserts it last, so the single undo step
// covers a finished watermark and not a series of property changes.
QJSValue VRL_ScriptDocument::makeWatermark(const QVariantMap& p, int index)
{
    // The name is the one required property. The error is raised before anything is created, and
    // the empty value returned goes with it.
    if (!p.contains(QStringLiteral("name"))) {
        raise(VRL_ScriptEngine::kMissingProperty,
            QStringLiteral("Missing property: you must provide either a source path or source name."));
        return {};
    }
    const auto mark = VRL_Watermark::create(
        p.value(QStringLiteral("name")).toString(), VRL_Watermark::Source(), m_document->sourcePDFDocument());
    // Every setter below is guarded by has(), so a property the script leaves out keeps the
    // watermark's own default instead of being overwritten with 0 or an empty value.
    const auto has = [&p](const char* k) { return p.contains(QLatin1String(k)); };
    const auto value = [&p](const char* k) { return p.value(QLatin1String(k)); };
    // Numbers pass through single precision on their way in: an opacity of 0.1 is stored as about
    // 0.1000000015. Compare such values with a tolerance, not for equality.
    const auto single = [&value](const char* k) { return double(value(k).toFloat()); };
    if (has("rotation"))
        mark->setRotation(single("rotation"));
    if (has("scriptingPageDistribution"))
        mark->setScriptingPageDistribution(SV::codeFromScript(value("scriptingPageDistribution")));
    if (has("scriptingPageExclusion"))
        mark->setScriptingPageExclusion(SV::codeFromScript(value("scriptingPageExclusion")));
    if (has("opacity"))
        mark->setOpacity(single("opacity"));
    if (has("pageRanges"))
        mark->setPageRanges(value("pageRanges").toStringList());
    if (has("scriptingWatermarkAlignment"))
        mark->setScriptingWatermarkAlignment(SV::codeFromScript(value("scriptingWatermarkAlignment")));
    // The value is read as a yes or no, so any number other than 0 is stored as 1.
    if (has("drawOrder"))
        mark->setDrawOrder(value("drawOrder").toBool() ? 1 : 0);
    if (has("layer")) // counted from 1
        mark->setLayer(quint64(std::max<qint64>(value("layer").toLongLong() - 1, 0)));
    if (has("isTilingRotation"))
        mark->setTilingRotation(value("isTilingRotation").toBool());
    if (has("scriptingWatermarkSizeMode"))
        mark->setScriptingWatermarkSizeMode(SV::codeFromScript(value("scriptingWatermarkSizeMode")));
    // One size property feeds two separate fields, the width and the height.
    if (has("scriptingFixedSize")) {
        const QSizeF size = SV::sizeFromScript(value("scriptingFixedSize"));
        mark->setWidth(size.width());
        mark->setHeight(size.height());
    }
    if (has("leftGutter"))
        mark->setLeftGutter(single("leftGutter"));
    if (has("topGutter"))
        mark->setTopGutter(single("topGutter"));
    if (has("rightGutter"))
        mark->setRightGutter(single("rightGutter"));
    if (has("bottomGutter"))
        mark->setBottomGutter(single("bottomGutter"));
    // One undoable step that puts the watermark in alone (the others are
    // not copied: many watermarks are made in linear time).
    const qsizetype count = m_document->watermarks().size();
    // An index equal to the count is a valid place, the end. With 3 watermarks, -1 and 7 both
    // become 3, and 0 puts the new one first.
    const qsizetype at = index < 0 || index > count ? count : index;
    VRL_undoableInsertWatermark(*m_document, mark, at);
    // The script object gets the position and not the watermark, which is why the clamped index is
    // passed on and not the one the script gave.
    return wrap(new VRL_ScriptWatermark(scriptEngine(), m_document, int(at)));
}

// ---- page ---------------------------------------------------------------------------------------

QVariant VRL_ScriptPage::styledTextForScripting() const
{
    return live() ? QVariant(styledRuns(wholePageSelection(m_page))) : QVariant();
}

// Takes the page's text by character range, where styledTextForScripting() takes it by rectangle,
// so the two can differ in what they cover.
QVariant VRL_ScriptPage::richText() const
{
    if (!live())
        return {};
    const QVariantList runs = styledRuns(m_page->selectionForRange(0, m_page->numberOfCharacters()));
    // A page without text answers an empty string, not an empty list; a script must be ready for
    // either a string or a list of runs.
    return runs.isEmpty() ? QVariant(QString()) : QVariant(runs);
}

namespace {

// A dynamic_cast and not a comparison of exact types, so a subclass counts as its base kind as
// well.
template <class T> bool isA(const plat::PDFAnnotation& a)
{
    return dynamic_cast<const T*>(&a);
}

// Gives every class the same signature, so that a plain function pointer in the table can stand
// for its constructor.
template <class T> std::shared_ptr<plat::PDFAnnotation> made(const QRectF& bounds)
{
    return std::make_shared<T>(bounds);
}

// One row ties together the script's list name, the test for members of that list and the way to
// make one. The test uses the platform's class and the making uses the program's.
struct AnnotationKind
{
    const char* key;
    const char* kind; // the "kind" property of the whole list's make
    bool (*is)(const plat::PDFAnnotation&);
    // The program's class of the kind; none where scripts make none.
    std::shared_ptr<plat::PDFAnnotation> (*make)(const QRectF&);
};

// isAnnotationKey(), annotationIsOfKind() and newAnnotation() all read this table, so a new kind
// is added with one row. Markups, stamps and inks have no maker: scripts can list them but
// newAnnotation() returns null for them.
const AnnotationKind kAnnotationKinds[] = {
    { "annotationSquares", "square", isA<plat::PDFAnnotationSquare>, made<VRL_PDFAnnotationSquare> },
    { "annotationCircles", "circle", isA<plat::PDFAnnotationCircle>, made<VRL_PDFAnnotationCircle> },
    { "annotationLines", "line", isA<plat::PDFAnnotationLine>, made<VRL_PDFAnnotationLine> },
    { "annotationTexts", "text", isA<plat::PDFAnnotationText>, made<VRL_PDFAnnotationText> },
    { "annotationTextWidgets", "textWidget", isA<plat::PDFAnnotationTextWidget>,
        made<VRL_PDFAnnotationTextWidget> },
    { "annotationFreeTexts", "freeText", isA<plat::PDFAnnotationFreeText>, made<VRL_PDFAnnotationFreeText> },
    { "annotationButtonWidgets", "buttonWidget", isA<plat::PDFAnnotationButtonWidget>,
        made<VRL_PDFAnnotationButtonWidget> },
    { "annotationChoiceWidgets", "choiceWidget", isA<plat::PDFAnnotationChoiceWidget>,
        made<VRL_PDFAnnotationChoiceWidget> },
    { "annotationLinks", "link", isA<plat::PDFAnnotationLink>, made<VRL_PDFAnnotationLink> },
    { "annotationMarkups", "markup", isA<plat::PDFAnnotationMarkup>, nullptr },
    { "annotationStamps", "stamp", isA<plat::PDFAnnotationStamp>, nullptr },
    { "annotationInks", "ink", isA<plat::PDFAnnotationInk>, nullptr },
};

// Takes what QColor parses, such as "red" or "#ff0000". Other text gives an invalid colour, which
// is passed on to the setter as it is.
QColor colorFromScript(const QVariant& v)
{
    return QColor(v.toString());
}

// The link's action from a make command's record, the first that applies:
// a remote go-to, a go-to on this document's page, a web address.
std::shared_ptr<plat::PDFAction> linkActionFromRecord(const VRL_PDFPage& page, const QVariantMap& p)
{
    // The remote go-to needs both a scriptingURL and a pageIndex. If either is absent the record
    // falls through to the local destination, and after that to the plain web address.
    const QVariantMap remote = p.value(QStringLiteral("scriptingRemoteDestination")).toMap();
    const QVariant url = p.value(QStringLiteral("scriptingURL"));
    if (!remote.isEmpty() && url.isValid() && remote.contains(QStringLiteral("pageIndex"))) {
        // A text with "://" in it is parsed as a URL; anything else is taken as a file path, so
        // /tmp/a.pdf becomes a file URL. Page numbers from scripts count from 1 and the action's
        // from 0.
        const QString path = url.toString();
        return std::make_shared<plat::PDFActionRemoteGoTo>(
            remote.value(QStringLiteral("pageIndex")).toLongLong() - 1,
            SV::pointFromScript(remote.value(QStringLiteral("targetPoint"))),
            path.contains(QLatin1String("://")) ? QUrl(path) : QUrl::fromLocalFile(path));
    }
    const QVariantMap destination = p.value(QStringLiteral("scriptingDestination")).toMap();
    if (!destination.isEmpty()) {
        const QVariant target = destination.value(QStringLiteral("page"));
        // The page may be given as a page object or as a number, both counted from 1. Page 3
        // becomes index 2; a value that is neither leaves -1, and the destination is then built
        // without a page.
        qint64 index = -1;
        if (auto* sp = qobject_cast<VRL_ScriptPage*>(target.value<QObject*>()))
            index = sp->index() - 1;
        else if (target.canConvert<qint64>())
            index = target.toLongLong() - 1;
        // The page is looked up in the document of the page that the link is made for, because the
        // new link itself is not on a page yet.
        const plat::PDFDocument* pdf = page.document();
        const auto targetPage = pdf && index >= 0 ? pdf->pageAtIndex(int(index)) : nullptr;
        return std::make_shared<plat::PDFActionGoTo>(plat::PDFDestination(
            targetPage, SV::pointFromScript(destination.value(QStringLiteral("targetPoint")))));
    }
    if (url.isValid())
        return std::make_shared<plat::PDFActionURL>(QUrl(url.toString()));
    // Null tells newAnnotation() to leave the link's action alone.
    return nullptr;
}

} // namespace

// True for the whole list's key and for the key of each kind in the table. The comparison is
// exact, including case.
bool VRL_ScriptPage::isAnnotationKey(const QString& key)
{
    if (key == QLatin1String("scriptingAnnotations"))
        return true;
    for (const AnnotationKind& k : kAnnotationKinds)
        if (key == QLatin1String(k.key))
            return true;
    return false;
}

// An unknown key matches no annotation, so annotations() answers it with an empty list and no
// error.
bool VRL_ScriptPage::annotationIsOfKind(const plat::PDFAnnotation& annotation, const QString& key)
{
    if (key == QLatin1String("scriptingAnnotations"))
        return true;
    for (const AnnotationKind& k : kAnnotationKinds)
        if (key == QLatin1String(k.key))
            return k.is(annotation);
    return false;
}

// Returns a new list of shared pointers in the page's order. Callers may therefore remove
// annotations from the page while they walk through it.
QList<std::shared_ptr<plat::PDFAnnotation>> VRL_ScriptPage::annotations(const QString& key) const
{
    QList<std::shared_ptr<plat::PDFAnnotation>> out;
    for (const auto& a : m_page->annotations())
        if (a && annotationIsOfKind(*a, key))
            out << a;
    return out;
}

std::shared_ptr<plat::PDFAnnotation> VRL_ScriptPage::newAnnotation(
    const std::shared_ptr<VRL_PDFPage>& page, const QString& key, const QVariantMap& p)
{
    // The kind list's kind, or the whole list's "kind" property.
    const QString kind = p.value(QStringLiteral("kind")).toString();
    // A kind list's key decides alone: annotationLines makes a line even if the record says kind
    // "circle". Under scriptingAnnotations the "kind" property decides, and a record without a
    // known kind matches no row.
    const AnnotationKind* chosen = nullptr;
    for (const AnnotationKind& k : kAnnotationKinds)
        if (key == QLatin1String(k.key)
            || (key == QLatin1String("scriptingAnnotations") && kind == QLatin1String(k.kind)))
            chosen = &k;
    // Null covers both an unknown kind and a kind that scripts can only list, so the caller has to
    // check for it.
    if (!chosen || !chosen->make)
        return nullptr;
    const QRectF media = page->boundsForBox(plat::PDFDisplayBox::Media);
    // Without bounds the annotation is a 10 by 10 square in the middle of the media box. On a 612
    // by 792 page at the origin that is x 301, y 391.
    const QRectF bounds = p.contains(QStringLiteral("scriptingBounds"))
        ? SV::rectangleFromScript(p.value(QStringLiteral("scriptingBounds")))
        : QRectF(media.x() + media.width() / 2 - 5, media.y() + media.height() / 2 - 5, 10, 10);
    const auto annotation = chosen->make(bounds);
    const auto has = [&p](const char* k) { return p.contains(QLatin1String(k)); };
    const auto value = [&p](const char* k) { return p.value(QLatin1String(k)); };
    // From here on the base reference is cast to each class in turn, and a block runs only if the
    // cast succeeds. Properties that do not fit the kind are passed over without an error.
    plat::PDFAnnotation& a = *annotation;
    // Every annotation.
    if (has("modificationDate"))
        a.setModificationDate(value("modificationDate").toDateTime());
    if (has("shouldDisplay"))
        a.setShouldDisplay(value("shouldDisplay").toBool());
    if (has("shouldPrint"))
        a.setShouldPrint(value("shouldPrint").toBool());
    if (has("color"))
        a.setColor(colorFromScript(value("color")));
    if (has("contents"))
        a.setContents(value("contents").toString());
    if (has("scriptingLineWidth"))
        setScriptingLineWidth(a, double(value("scriptingLineWidth").toFloat()));
    // By kind.
    if (auto* line = dynamic_cast<plat::PDFAnnotationLine*>(&a)) {
        if (has("scriptingStartPoint"))
            line->setStartPoint(SV::pointFromScript(value("scriptingStartPoint")));
        if (has("scriptingEndPoint"))
            line->setEndPoint(SV::pointFromScript(value("scriptingEndPoint")));
        if (has("scriptingStartLineShape"))
            setScriptingStartLineShape(*line, SV::codeFromScript(value("scriptingStartLineShape")));
        if (has("scriptingEndLineShape"))
            setScriptingEndLineShape(*line, SV::codeFromScript(value("scriptingEndLineShape")));
    }
    if (auto* note = dynamic_cast<plat::PDFAnnotationText*>(&a)) {
        // A note made by a script is yellow, whatever the record says.
        note->setColor(QColor(Qt::yellow));
        // The popup is opened only if the note came with one.
        if (auto popup = std::dynamic_pointer_cast<plat::PDFAnnotationPopup>(note->popup()))
            popup->setIsOpen(true);
    }
    // Set before the action properties further down, so that those work on the action made here
    // when a record gives both.
    if (auto* link = dynamic_cast<plat::PDFAnnotationLink*>(&a))
        if (const auto action = linkActionFromRecord(*page, p))
            link->setMouseUpAction(action);
    // What the kind answers to.
    if (has("interiorColor")) {
        // Two unrelated classes have an interior colour, hence the two casts; other kinds ignore
        // the property.
        if (auto* shape = dynamic_cast<plat::PDFAnnotationShape*>(&a))
            shape->setInteriorColor(colorFromScript(value("interiorColor")));
        else if (auto* l = dynamic_cast<plat::PDFAnnotationLine*>(&a))
            l->setInteriorColor(colorFromScript(value("interiorColor")));
    }
    if (auto* choice = dynamic_cast<plat::PDFAnnotationChoiceWidget*>(&a)) {
        if (has("choices"))
            choice->setChoices(value("choices").toStringList());
        if (has("choice"))
            choice->setStringValue(value("choice").toString());
        // The one property written without a has() guard: a missing showAsList reads as false, so
        // the widget is a list only if the script says so.
        choice->setIsListChoice(value("showAsList").toBool());
    }
    if (auto* widget = dynamic_cast<plat::PDFAnnotationWidget*>(&a)) {
        if (has("fieldName"))
            widget->setFieldName(value("fieldName").toString());
        if (has("backgroundColor"))
            widget->setBackgroundColor(colorFromScript(value("backgroundColor")));
        if (has("fontColor"))
            widget->setFontColor(colorFromScript(value("fontColor")));
    }
    if (auto* field = dynamic_cast<plat::PDFAnnotationTextWidget*>(&a)) {
        if (has("fontName"))
            setFontName(*field, value("fontName").toString());
        if (has("fontSize"))
            setFontSize(*field, double(value("fontSize").toFloat()));
        if (has("maximumLength"))
            field->setMaximumLength(value("maximumLength").toInt());
        if (has("stringValue"))
            field->setStringValue(value("stringValue").toString());
    }
    if (auto* button = dynamic_cast<plat::PDFAnnotationButtonWidget*>(&a)) {
        if (has("caption"))
            button->setCaption(value("caption").toString());
        if (has("onStateValue"))
            button->setOnStateValue(value("onStateValue").toString());
        if (has("scriptingControlType"))
            setScriptingControlType(*button, SV::codeFromScript(value("scriptingControlType")));
        if (has("state"))
            button->setState(value("state").toInt());
    }
    if (auto* note = dynamic_cast<plat::PDFAnnotationText*>(&a); note && has("iconType"))
        setScriptingIconType(*note, SV::codeFromScript(value("iconType")));
    if (has("scriptingBorderStyle"))
        setScriptingBorderStyle(a, SV::codeFromScript(value("scriptingBorderStyle")));
    if (has("dashPattern")) {
        // The script's list is converted number by number; an entry that is no number becomes 0.
        QList<double> pattern;
        for (const QVariant& v : SV::numberListFromScript(value("dashPattern")))
            pattern << v.toDouble();
        setDashPattern(a, pattern);
    }
    // The action through the action setters.
    if (has("actionType"))
        setActionType(a, SV::codeFromScript(value("actionType")));
    // Accepts only a page object. A page number goes through actionPageIndex below, which needs
    // the document passed in.
    if (has("actionPage"))
        if (auto* sp = qobject_cast<VRL_ScriptPage*>(value("actionPage").value<QObject*>()))
            setActionPage(a, sp->page());
    if (has("actionPoint"))
        setActionPoint(a, SV::pointFromScript(value("actionPoint")));
    if (has("actionUrl"))
        setActionUrl(a, value("actionUrl").toString());
    if (has("actionName"))
        setActionName(a, SV::codeFromScript(value("actionName")));
    // The new annotation is on no page yet: a go-to action's page is looked
    // up in the document of the page it is made for.
    if (has("actionPageIndex"))
        setActionPageIndex(a, value("actionPageIndex").toLongLong(), page->document());
    return annotation;
}

// Replaces the page's whole list in two passes: first every entry is checked and collected, then
// the old objects are removed and the new ones added. One wrong entry therefore leaves the page as
// it was.
void VRL_ScriptPage::setScriptingShapes(const QJSValue& value)
{
    if (!live())
        return;
    // The shared pointers keep the objects alive between the removal and the adding, which matters
    // when a script writes back objects of this same page.
    QList<std::shared_ptr<VRL_PageObject>> given;
    for (QObject* o : givenObjects(value)) {
        auto* shape = qobject_cast<VRL_ScriptShape*>(o);
        if (!shape || !shape->object()) {
            raise(
                VRL_ScriptEngine::kInvalidArgument, QStringLiteral("Only drawing objects can go on a page."));
            return;
        }
        given << shape->object();
    }
    for (const auto& o : m_page->pageObjects())
        m_document->undoableRemoveShape(o, false);
    for (const auto& o : given) {
        // One object stands on one page: an object still on another page
        // comes as its copy.
        const auto on = o->page();
        m_document->undoableAddShape(
            on && on != m_page && on->indexOfShape(o.get()) >= 0 ? o->copy() : o, m_page, false);
    }
    // Named after all the removals and additions, so that a name set by one of them does not
    // remain.
    if (plat::UndoManager* um = m_document->undoManager())
        um->setActionName(text("Delete static annotations"));
    m_document->setCanvasNeedsDisplay();
}

// Follows the two passes of setScriptingShapes(), but an annotation that stands on another page is
// refused here, where a shape would be copied.
void VRL_ScriptPage::setScriptingAnnotations(const QJSValue& value)
{
    if (!live())
        return;
    QList<std::shared_ptr<plat::PDFAnnotation>> given;
    for (QObject* o : givenObjects(value)) {
        auto* annotation = qobject_cast<VRL_ScriptAnnotation*>(o);
        if (!annotation || !annotation->annotation()) {
            raise(VRL_ScriptEngine::kInvalidArgument, QStringLiteral("Only annotations can go on a page."));
            return;
        }
        // An annotation still on another page cannot stand on two.
        const auto on = annotation->annotation()->page();
        // An annotation on this page or on no page passes, so a script can reorder the list or put
        // in one just made.
        if (on && on.get() != m_page.get()) {
            raise(VRL_ScriptEngine::kInvalidArgument,
                QStringLiteral("The annotation is on another page; delete it there first."));
            return;
        }
        given << annotation->annotation();
    }
    // Walks the separate list that annotations() builds, not the page's own, which shrinks with
    // each removal.
    for (const auto& a : annotations())
        m_document->undoableRemoveAnnotation(a, false);
    for (const auto& a : given)
        m_document->undoableAddAnnotation(a, m_page, false);
    if (plat::UndoManager* um = m_document->undoManager())
        um->setActionName(text("Delete dynamic annotations"));
    m_document->setCanvasNeedsDisplay();
}

// ---- watermark ----------------------------------------------------------------------------------

VRL_ScriptWatermark::VRL_ScriptWatermark(VRL_ScriptEngine* engine, PDFVarnelDocument* document, int index)
    : VRL_ScriptObject(engine)
    , m_document(document)
    , m_index(index)
{
}

// Looks the watermark up by position at each call and keeps no pointer to it. After an insertion
// or removal in front of it, the same script object answers for whatever now stands at that
// position.
std::shared_ptr<VRL_Watermark> VRL_ScriptWatermark::watermark() const
{
    // A document that is gone counts as one without watermarks, so both cases end in the same
    // error below.
    const auto list = m_document ? m_document->watermarks() : QList<std::shared_ptr<VRL_Watermark>>();
    if (m_index >= 0 && m_index < list.size())
        return list.at(m_index);
    // The getters are const and raise() is not, hence the cast. The error is raised here once, so
    // the getters need only test for null.
    const_cast<VRL_ScriptWatermark*>(this)->raise(
        VRL_ScriptEngine::kNoSuchObject, QStringLiteral("The watermark is no longer in its document."));
    return nullptr;
}

QString VRL_ScriptWatermark::objectSpecifier() const
{
    // The path is built on that of the owning document, through a temporary script object. Index 0
    // gives ".watermarks.item(1)"; a document without a path gives an empty one.
    const QString owner = VRL_ScriptDocument(scriptEngine(), m_document).objectSpecifier();
    return owner.isEmpty() ? QString() : QStringLiteral("%1.watermarks.item(%2)").arg(owner).arg(m_index + 1);
}

// The pattern of all the getters below: watermark() has already raised the error when it returns
// null, and the empty value only fills the return.
QString VRL_ScriptWatermark::name() const
{
    const auto w = watermark();
    return w ? w->name() : QString();
}

double VRL_ScriptWatermark::rotation() const
{
    const auto w = watermark();
    return w ? w->rotation() : 0;
}

double VRL_ScriptWatermark::opacity() const
{
    const auto w = watermark();
    return w ? w->opacity() : 0;
}

// Counted from 1 for scripts, the reverse of makeWatermark(): stored layer 0 reads as 1. A 0 can
// thus only come with the error of a missing watermark.
int VRL_ScriptWatermark::layer() const
{
    const auto w = watermark();
    return w ? int(w->layer()) + 1 : 0;
}

// 0 is a normal value here as well as the one returned for a missing watermark; only the raised
// error tells them apart.
int VRL_ScriptWatermark::drawOrder() const
{
    const auto w = watermark();
    return w ? w->drawOrder() : 0;
}

QStringList VRL_ScriptWatermark::pageRanges() const
{
    const auto w = watermark();
    return w ? w->pageRanges() : QStringList();
}

// The stored code goes out as its four-character text, while makeWatermark() reads the property
// with SV::codeFromScript(). The alignment and size mode getters below do the same.
QString VRL_ScriptWatermark::scriptingPageDistribution() const
{
    const auto w = watermark();
    return w ? VRL_fourCharCodeString(w->scriptingPageDistribution()) : QString();
}

QString VRL_ScriptWatermark::scriptingWatermarkAlignment() const
{
    const auto w = watermark();
    return w ? VRL_fourCharCodeString(w->scriptingWatermarkAlignment()) : QString();
}

QString VRL_ScriptWatermark::scriptingWatermarkSizeMode() const
{
    const auto w = watermark();
    return w ? VRL_fourCharCodeString(w->scriptingWatermarkSizeMode()) : QString();
}
