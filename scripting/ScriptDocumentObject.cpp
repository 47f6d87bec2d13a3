// A script's document: its name, file, text, page labels and attributes, and
// its pages, outline items and watermarks as elements.
#include "scripting/ScriptObjects.h"

#include "document/PDFVarnelDocument.h"
#include "model/VRL_PDFDocument.h"
#include "model/VRL_PDFPage.h"
#include "pagetools/WatermarksController.h"
#include "scripting/ScriptChecks.h"
#include "scripting/ScriptEngine.h"
#include "scripting/ScriptObjectSupport.h"
#include "scripting/ScriptValues.h"

#include "platform/pdf/PDFDocument.h"
#include "platform/pdf/PDFOutline.h"

namespace SV = VRL_ScriptValues;

using namespace VRL_ScriptObjectSupport;

namespace {

// The index is passed on as it is, so the document decides what lies outside its pages. Both
// callers test the result for null before they wrap it.
std::shared_ptr<VRL_PDFPage> pageOfPdf(PDFVarnelDocument* document, qint64 index)
{
    return document ? document->objectInPagesAtIndex(index) : nullptr;
}

} // namespace

VRL_ScriptDocument::VRL_ScriptDocument(VRL_ScriptEngine* engine, PDFVarnelDocument* document)
    : VRL_ScriptObject(engine)
    , m_document(document)
{
}

// The gate before the document's content is read or changed. False means the script error has
// already been raised, so a caller just returns an empty value; true means sourcePDFDocument() is
// not null, which the callers rely on when they use it untested.
bool VRL_ScriptDocument::live() const
{
    // A document the user closed (it may not be gone yet) is no longer open.
    if (m_document && m_document->sourcePDFDocument()
        && scriptEngine()->documents().contains(m_document.data()))
        return true;
    // The getters that call this are const and raise() is not, hence the cast.
    const_cast<VRL_ScriptDocument*>(this)->raise(
        VRL_ScriptEngine::kNoSuchObject, QStringLiteral("The document is no longer open."));
    return false;
}

// The position is looked up at each call and told counting from 1: the document at index 0 is
// "app.documents.item(1)". It therefore changes when a document before it closes. A document no
// longer listed gives an empty string and no error, which namingObjects() in the engine takes as a
// sign to use the class name instead.
QString VRL_ScriptDocument::objectSpecifier() const
{
    const qint64 i = scriptEngine()->documents().indexOf(m_document.data());
    return i < 0 ? QString() : QStringLiteral("app.documents.item(%1)").arg(i + 1);
}

// Read without live(), so a document that has gone gives an empty name and the script goes on.
QString VRL_ScriptDocument::name() const
{
    return m_document ? m_document->displayName() : QString();
}

// Empty both for a document without a file and for one whose URL is not a local file; neither
// raises an error.
QString VRL_ScriptDocument::scriptingFilePath() const
{
    return m_document && m_document->fileUrl().isLocalFile() ? m_document->fileUrl().toLocalFile()
                                                             : QString();
}

// Unlike the name and the path, the count of a closed document raises the script error; the 0 is
// just what the call returns beside it.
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

// The selection goes before the page shown: with rows 4 and 7 selected while page index 2 is
// shown, the page at index 4 is given. An index without a page gives null, so a script can test
// for it.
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

// The stored number is turned into the script's code for it. A document that has gone gives an
// invalid variant, not an error.
QVariant VRL_ScriptDocument::pageLabelEvenPagesJustificationForScripting() const
{
    return m_document
        ? codeOrZero(SV::labelJustificationCodes(), qint64(m_document->pageLabelEvenPagesJustification()))
        : QVariant();
}

// Both justification properties are set here, so the odd and the even side keep the same order of
// steps: check the document, check the code, make the undoable change, name it, redraw.
void VRL_ScriptDocument::setLabelJustification(const QVariant& code, bool odd)
{
    if (!live())
        return;
    // The property's name goes along with the check, so it has to match the side being set.
    const auto given = codeOrFail(code, VRL_ScriptChecks::labelJustifications(),
        odd ? QStringLiteral("pageLabelOddPagesJustificationForScripting")
            : QStringLiteral("pageLabelEvenPagesJustificationForScripting"));
    if (!given)
        return;
    // The code has passed the check by now; the 0 serves a code that the check accepts and the
    // table of values does not hold.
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

// The steps are those of setLabelJustification(): nothing is changed, named or redrawn unless the
// document is open and the code is accepted.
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

// The ending is dropped from the answer and stays in the stored attribute: "Report.PDF" reads as
// "Report". One ending goes at most, so "a.pdf.pdf" reads as "a.pdf".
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

// A document without keywords gives an empty list with no error; a closed one gives the same list
// after live() has raised its error.
QStringList VRL_ScriptDocument::keywordsAttributeForScripting() const
{
    return live() ? m_document->sourcePDFDocument()
                        ->documentAttributes()
                        .value(plat::PDFDocumentAttribute::Keywords)
                        .toStringList()
                  : QStringList();
}

// Shared by the four attribute setters. The document takes its attributes as one map, so a change
// is written as a copy of the old map with one entry replaced; passing the new entry alone would
// lose the others.
void VRL_ScriptDocument::setAttribute(const QString& key, const QVariant& value, const char* actionName)
{
    if (!live())
        return;
    const QVariantMap old = m_document->sourcePDFDocument()->documentAttributes();
    // Setting the value already stored leaves no undo step. The comparison uses the stored value,
    // not what the getter shows: with "Report.pdf" stored, setting the title to "Report" is a
    // change. A key not yet in the map is written even when its value is empty.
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

// A key not known here counts 0, while elementAt() and the other element methods pass such a key
// on to the base class.
int VRL_ScriptDocument::elementCount(const QString& key) const
{
    if (!live())
        return 0;
    if (key == QLatin1String("pages"))
        return int(m_document->countOfPages());
    if (key == QLatin1String("outlines")) {
        // A document may have no outline root at all; that counts as no outlines.
        const auto root = m_document->sourcePDFDocument()->outlineRoot();
        return root ? int(root->numberOfChildren()) : 0;
    }
    if (key == QLatin1String("watermarks"))
        return int(m_document->watermarks().size());
    return 0;
}

// The index counts from 0. The prelude's ElementList has converted the script's number before: of
// 5 pages, item(2) arrives as 1 and item(-1) as 4. Whatever finds no element falls through to the
// base class at the end.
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
        // A watermark is wrapped by its index and not by an object that could be tested for null,
        // so the range is checked here.
        if (index >= 0 && index < m_document->watermarks().size())
            return wrap(new VRL_ScriptWatermark(scriptEngine(), m_document, index));
    }
    return VRL_ScriptObject::elementAt(key, index);
}

// The index counts from 0, and -1 means that the script named no position. The prelude also lets a
// script name the place just after the last element, which arrives as the count itself: 5 for a
// list of 5.
QJSValue VRL_ScriptDocument::makeElement(const QString& key, const QVariantMap& properties, int index)
{
    if (!live())
        return {};
    if (key == QLatin1String("outlines")) {
        const auto item = VRL_ScriptOutline::newOutline(*m_document, properties);
        // The root is made on demand, since a document without outlines may have none to insert
        // into.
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
        // Only a box the script gives is checked, and before the page is made, so a refused box
        // leaves the document as it was. A box of width 0 is refused, for instance.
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

// Each kind returns once it has removed its element. A page or watermark index out of range skips
// its branch and ends in the base class, as an unknown key does.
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
