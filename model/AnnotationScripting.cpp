/*
 * Gives scripts access to annotations: it translates platform numbers to and from four-character
 * codes, reads properties, and changes them with undo. Plain property setters go through
 * undoableScriptSet, or hand a changed copy to undoableSetBorder or undoableSetBounds. Action
 * setters work on the mouse-up action: they copy it, change the held object in place and pass both
 * to replaceAction, so the copy must be taken before the change. A request that doesn't fit the
 * kind of action goes to VRL_reportScriptError and leaves the annotation as it was. Page numbers
 * are one-based for scripts and zero-based inside.
 */
#include "model/AnnotationScripting.h"

#include "model/AnnotationExtensions.h"
#include "model/AnnotationOwner.h"
#include "platform/base/Log.h"
#include "platform/l10n/Strings.h"
#include "platform/pdf/PDFActionHolders.h"
#include "platform/pdf/PDFDocument.h"
#include "platform/pdf/PDFPage.h"

#include <QFontDatabase>
#include <QUrl>
#include <cfloat>

using namespace plat;

QString VRL_fourCharCodeString(quint32 code)
{
    // The highest byte comes first, with shifts of 24, 16, 8 and 0. For example, 0x476F546F gives
    // 47, 6F, 54 and 6F, which reads "GoTo".
    QString s;
    for (int shift = 24; shift >= 0; shift -= 8)
        s += QChar(char((code >> shift) & 0xff));
    return s;
}

namespace {

std::function<void(const QString&)>& errorHandler()
{
    // Built on the first call, so a handler can be installed even while other static objects are
    // still being set up. It stays empty until VRL_setScriptErrorHandler fills it.
    static std::function<void(const QString&)> h;
    return h;
}

// One row pairs a platform number with its script code. Lookups in both directions stop at the
// first match, so neither column of a table may repeat an entry. The row order is also the order
// in which codesOfTable lists the codes.
struct CodeEntry
{
    int value;
    quint32 code;
};

constexpr CodeEntry kBorderStyles[] = { { 0, VRL_fourCharCode("BdSl") }, { 1, VRL_fourCharCode("BdDs") },
    { 2, VRL_fourCharCode("BdBv") }, { 3, VRL_fourCharCode("BdIs") }, { 4, VRL_fourCharCode("BdUl") } };
constexpr CodeEntry kAlignments[]
    = { { 0, VRL_fourCharCode("HAll") }, { 1, VRL_fourCharCode("HAlr") }, { 2, VRL_fourCharCode("HAlc") } };
// The blank at the end of "Sqr " belongs to the code, which needs four characters: its last byte
// is 0x20.
constexpr CodeEntry kLineStyles[]
    = { { 0, VRL_fourCharCode("none") }, { 1, VRL_fourCharCode("Sqr ") }, { 2, VRL_fourCharCode("Crcl") },
          { 3, VRL_fourCharCode("Dmnd") }, { 4, VRL_fourCharCode("OArr") }, { 5, VRL_fourCharCode("CArr") } };
constexpr CodeEntry kIcons[] = { { 0, VRL_fourCharCode("CmIc") }, { 1, VRL_fourCharCode("KyIc") },
    { 2, VRL_fourCharCode("NtIc") }, { 3, VRL_fourCharCode("HlIc") }, { 4, VRL_fourCharCode("NPIc") },
    { 5, VRL_fourCharCode("PgIc") }, { 6, VRL_fourCharCode("InIc") } };
constexpr CodeEntry kControlTypes[]
    = { { 0, VRL_fourCharCode("PsBt") }, { 1, VRL_fourCharCode("RdBt") }, { 2, VRL_fourCharCode("ChBx") } };
constexpr CodeEntry kNamedActions[] = { { 0, VRL_fourCharCode("none") }, { 1, VRL_fourCharCode("nxtP") },
    { 2, VRL_fourCharCode("prvP") }, { 3, VRL_fourCharCode("fstP") }, { 4, VRL_fourCharCode("lstP") },
    { 5, VRL_fourCharCode("goBk") }, { 6, VRL_fourCharCode("goFw") }, { 7, VRL_fourCharCode("goTP") },
    { 8, VRL_fourCharCode("FndA") }, { 9, VRL_fourCharCode("PrtA") }, { 10, VRL_fourCharCode("ZmIn") },
    { 11, VRL_fourCharCode("ZmOt") } };

// A number without a row gives nothing rather than a substitute, so a caller can tell an unknown
// platform value from row 0.
template <size_t N> std::optional<quint32> codeFor(const CodeEntry (&table)[N], int value)
{
    for (const auto& e : table)
        if (e.value == value)
            return e.code;
    return std::nullopt;
}

template <size_t N> QList<quint32> codesOfTable(const CodeEntry (&table)[N])
{
    QList<quint32> out;
    for (const auto& e : table)
        out << e.code;
    return out;
}

// The reverse of codeFor. The caller decides what an unknown code means: most converters below
// turn it into 0, while namedActionForNumber passes the empty result on so that the setter can
// refuse.
template <size_t N> std::optional<int> valueFor(const CodeEntry (&table)[N], quint32 code)
{
    for (const auto& e : table)
        if (e.code == code)
            return e.value;
    return std::nullopt;
}

// A script's change of one property, as the window makes it: its inverse
// registered for Undo, then announced, marked as changed and redrawn.
template <class A, class V, class Read, class Write>
void undoableScriptSet(A& a, const V& value, Read read, Write write)
{
    // The old value has to be read before write runs, as the undo step holds its own copy of it.
    // Setting the value that is already there returns early and leaves no empty step on the undo
    // stack.
    const V old = read(a);
    if (old == value)
        return;
    // Undo calls this same function with the old value, which registers the opposite step and so
    // provides redo. Going from 0 to 5, undo sets 0 and records 5. The step receives the
    // annotation as its argument instead of capturing the reference, and the cast recovers the
    // type that read and write expect.
    VRL_registerAnnotationUndo(a, [old, read, write](PDFAnnotation& x) {
        if (auto* same = dynamic_cast<A*>(&x))
            undoableScriptSet(*same, old, read, write);
    });
    write(a, value);
    VRL_finishAnnotationEdit(a);
}

PDFBorder borderOrDefault(const PDFAnnotation& a)
{
    // An annotation without a border starts from a default one, so setting a single border
    // property from a script creates a whole border.
    return a.border().value_or(PDFBorder());
}

} // namespace

void VRL_setScriptErrorHandler(std::function<void(const QString&)> handler)
{
    // An empty function is accepted and sends later messages back to the log.
    errorHandler() = std::move(handler);
}

void VRL_reportScriptError(const char* englishText)
{
    // The English text doubles as the key in the strings table, so a reworded message needs its
    // table entry changed too. Handler and log both get the translated text.
    const QString text = plat::tr(plat::kDefaultStringsTable, englishText);
    if (errorHandler())
        errorHandler()(text);
    else
        plat::Log::warning(text);
}

// ---- conversions ---------------------------------------------------------------------------------------

std::optional<quint32> numberForBorderStyle(int style)
{
    return codeFor(kBorderStyles, style);
}
int borderStyleForNumber(quint32 code)
{
    // An unknown code becomes 0, the "BdSl" row, with no error to the script. The alignment,
    // line-style and icon converters fall back to their own row 0 in the same way.
    return valueFor(kBorderStyles, code).value_or(0);
}
std::optional<quint32> numberForHorizontalAlignment(int alignment)
{
    return codeFor(kAlignments, alignment);
}
int horizontalAlignmentForNumber(quint32 code)
{
    return valueFor(kAlignments, code).value_or(0);
}
std::optional<quint32> numberForLineStyle(int style)
{
    return codeFor(kLineStyles, style);
}
int lineStyleForNumber(quint32 code)
{
    return valueFor(kLineStyles, code).value_or(0);
}
std::optional<quint32> numberForIconType(int iconType)
{
    return codeFor(kIcons, iconType);
}
int iconTypeForNumber(quint32 code)
{
    return valueFor(kIcons, code).value_or(0);
}
quint32 numberForControlType(int controlType)
{
    // Unlike the other converters this one has an answer for a number without a row, "Unkn", so a
    // script reads a code in every case.
    return codeFor(kControlTypes, controlType).value_or(VRL_fourCharCode("Unkn"));
}
int controlTypeForNumber(quint32 code)
{
    // Tested ahead of the table because "Unkn" has no row there; without this it would fall
    // through to 0 and turn the control into a "PsBt".
    if (code == VRL_fourCharCode("Unkn"))
        return PDFWidgetUnknownControl;
    return valueFor(kControlTypes, code).value_or(0);
}
std::optional<quint32> numberForNamedAction(int name)
{
    return codeFor(kNamedActions, name);
}
std::optional<int> namedActionForNumber(quint32 code)
{
    // Left empty for an unknown code: falling back to 0 would quietly replace the action's name
    // with "none".
    return valueFor(kNamedActions, code);
}

QList<quint32> borderStyleNumbers()
{
    return codesOfTable(kBorderStyles);
}
QList<quint32> lineStyleNumbers()
{
    return codesOfTable(kLineStyles);
}
QList<quint32> iconTypeNumbers()
{
    return codesOfTable(kIcons);
}
QList<quint32> controlTypeNumbers()
{
    // "Unkn" is added by hand since the table lacks it, which makes four codes in all.
    return QList<quint32> { VRL_fourCharCode("Unkn") } + codesOfTable(kControlTypes);
}
QList<quint32> namedActionNumbers()
{
    return codesOfTable(kNamedActions);
}

std::optional<quint32> numberForActionType(const QString& type)
{
    // Type names and script codes are spelled differently for some kinds, such as "GoToR" and
    // "RGTo". The five codes are the ones setActionType accepts, so a new kind has to be added in
    // both places. Other types give nothing.
    if (type == QLatin1String("GoTo"))
        return VRL_fourCharCode("GoTo");
    if (type == QLatin1String("GoToR"))
        return VRL_fourCharCode("RGTo");
    if (type == QLatin1String("URI"))
        return VRL_fourCharCode("URLT");
    if (type == QLatin1String("Named"))
        return VRL_fourCharCode("Namd");
    if (type == QLatin1String("ResetForm"))
        return VRL_fourCharCode("RstF");
    return std::nullopt;
}

// ---- simple properties ------------------------------------------------------------------------------------

std::optional<qint64> scriptingAnnotationIndex(const PDFAnnotation& a)
{
    const auto page = a.page();
    if (!page)
        return std::nullopt;
    const auto list = page->annotations();
    // Compares addresses, so an equal annotation elsewhere in the list doesn't count. The result
    // is zero-based, unlike the page numbers that scripts see.
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].get() == &a)
            return qint64(i);
    return std::nullopt;
}

QRectF scriptingBounds(const PDFAnnotation& a)
{
    return a.bounds();
}

void setScriptingBounds(PDFAnnotation& a, const QRectF& bounds)
{
    // The bounds change first; the layout request is carried out later on the main queue and then
    // meets the new bounds.
    undoableSetBounds(a, bounds);
    VRL_refreshLayoutsForAnnotation(a);
}

double scriptingLineWidth(const PDFAnnotation& a)
{
    const auto b = a.border();
    // No border reads as width 0, the same as a border whose width is 0.
    return b ? b->lineWidth() : 0.0;
}

void setScriptingLineWidth(PDFAnnotation& a, double width)
{
    // Works on a copy; the annotation's own border stays untouched until undoableSetBorder
    // receives the complete new one, with style and dashes carried over.
    PDFBorder b = borderOrDefault(a);
    b.setLineWidth(width);
    undoableSetBorder(a, b);
}

quint32 scriptingBorderStyle(const PDFAnnotation& a)
{
    const auto b = a.border();
    // Both a missing border and a style without a row read as "BdSl", so the script gets a usable
    // code either way.
    return numberForBorderStyle(b ? b->style() : 0).value_or(VRL_fourCharCode("BdSl"));
}

void setScriptingBorderStyle(PDFAnnotation& a, quint32 code)
{
    PDFBorder b = borderOrDefault(a);
    b.setStyle(borderStyleForNumber(code));
    undoableSetBorder(a, b);
}

std::optional<QList<double>> dashPattern(const PDFAnnotation& a)
{
    // An empty result means there is no border at all, which differs from a border whose pattern
    // is an empty list.
    const auto b = a.border();
    if (!b)
        return std::nullopt;
    return b->dashPattern();
}

void setDashPattern(PDFAnnotation& a, const QList<double>& pattern)
{
    PDFBorder b = borderOrDefault(a);
    b.setDashPattern(pattern);
    undoableSetBorder(a, b);
}

std::optional<quint32> scriptingStartLineShape(const PDFAnnotationLine& a)
{
    return numberForLineStyle(a.startLineStyle());
}
void setScriptingStartLineShape(PDFAnnotationLine& a, quint32 code)
{
    // The code is turned into a number before the comparison with the present style: "CArr"
    // becomes 5, and an unknown code becomes 0, which takes the line end away.
    undoableScriptSet(
        a, lineStyleForNumber(code), [](const PDFAnnotationLine& x) { return x.startLineStyle(); },
        [](PDFAnnotationLine& x, int v) { x.setStartLineStyle(v); });
}
std::optional<quint32> scriptingEndLineShape(const PDFAnnotationLine& a)
{
    return numberForLineStyle(a.endLineStyle());
}
void setScriptingEndLineShape(PDFAnnotationLine& a, quint32 code)
{
    undoableScriptSet(
        a, lineStyleForNumber(code), [](const PDFAnnotationLine& x) { return x.endLineStyle(); },
        [](PDFAnnotationLine& x, int v) { x.setEndLineStyle(v); });
}

std::optional<quint32> scriptingIconType(const PDFAnnotationText& a)
{
    return numberForIconType(a.iconType());
}
void setScriptingIconType(PDFAnnotationText& a, quint32 code)
{
    undoableScriptSet(
        a, iconTypeForNumber(code), [](const PDFAnnotationText& x) { return x.iconType(); },
        [](PDFAnnotationText& x, int v) { x.setIconType(v); });
}

quint32 scriptingControlType(const PDFAnnotationButtonWidget& a)
{
    return numberForControlType(a.controlType());
}
void setScriptingControlType(PDFAnnotationButtonWidget& a, quint32 code)
{
    undoableScriptSet(
        a, controlTypeForNumber(code), [](const PDFAnnotationButtonWidget& x) { return x.controlType(); },
        [](PDFAnnotationButtonWidget& x, int v) { x.setControlType(v); });
}

namespace {
void setFont(PDFAnnotationTextWidget& a, const QFont& font)
{
    // The whole font is compared and kept for undo, so a change of name or of size is taken back
    // in one step.
    undoableScriptSet(
        a, font, [](const PDFAnnotationTextWidget& x) { return x.font(); },
        [](PDFAnnotationTextWidget& x, const QFont& v) { x.setFont(v); });
}
} // namespace

void setFontName(PDFAnnotationTextWidget& a, const QString& name)
{
    // Only installed families are accepted, in any letter case. Another name is ignored without an
    // error, and the present font stays.
    if (!QFontDatabase::families().contains(name, Qt::CaseInsensitive))
        return;
    const QFont current = a.font();
    // The new font starts from the family alone and takes over just the size; weight and slant of
    // the old font are not carried across. A font sized in pixels reports -1 points and therefore
    // gets 12.
    QFont f(name);
    f.setPointSizeF(current.pointSizeF() > 0 ? current.pointSizeF() : 12.0);
    setFont(a, f);
}

void setFontSize(PDFAnnotationTextWidget& a, double size)
{
    QFont f = a.font();
    // Written as !(size > 0) so that NaN is refused along with zero and negative sizes. The change
    // is made on a copy of the current font, which keeps its other attributes.
    if (f.family().isEmpty() || !(size > 0))
        return;
    f.setPointSizeF(size);
    setFont(a, f);
}

// ---- actions
// -------------------------------------------------------------------------------------------------

QVariant scriptingDestination(const PDFAnnotation& a)
{
    // Casting a null pointer gives null, so an annotation without an action and one with another
    // kind of action leave by the same return. The action readers below rely on this too.
    auto goTo = std::dynamic_pointer_cast<PDFActionGoTo>(a.mouseUpAction());
    if (!goTo)
        return QVariant();
    const PDFDestination d = goTo->destination();
    return QVariantMap { { QStringLiteral("page"), QVariant::fromValue(d.page()) },
        { QStringLiteral("targetPoint"), d.point() } };
}

QVariant scriptingRemoteDestination(const PDFAnnotation& a)
{
    auto remote = std::dynamic_pointer_cast<PDFActionRemoteGoTo>(a.mouseUpAction());
    if (!remote)
        return QVariant();
    return QVariantMap { { QStringLiteral("pageIndex"), remote->pageIndex() + 1 },
        { QStringLiteral("targetPoint"), remote->point() } };
}

namespace {
// Two kinds of action carry a URL. An empty result means the action has no such property, while an
// action whose URL is still blank returns that blank URL.
std::optional<QUrl> urlOf(const std::shared_ptr<PDFAction>& action)
{
    if (auto u = std::dynamic_pointer_cast<PDFActionURL>(action))
        return u->url();
    if (auto r = std::dynamic_pointer_cast<PDFActionRemoteGoTo>(action))
        return r->url();
    return std::nullopt;
}

// The action was changed in place (or is new): every annotation holding it
// writes it again. Undo puts back the action as it was before (before: the
// former action, or a copy of it taken before the change).
void replaceAction(
    PDFAnnotation& a, const std::shared_ptr<PDFAction>& action, const std::shared_ptr<PDFAction>& before)
{
    // The step shares ownership of the former action and so keeps it alive after the annotation
    // lets go of it. A null one is valid and stands for having had no action.
    VRL_registerAnnotationUndo(a, [before](PDFAnnotation& x) { undoableSetMouseUpAction(x, before); });
    a.setMouseUpAction(action);
    // The action is null when setActionType gets a code it doesn't know; there is then nothing to
    // announce.
    if (action)
        plat::actionDidChange(*action);
    VRL_finishAnnotationEdit(a);
}

std::shared_ptr<PDFAction> copyOf(const std::shared_ptr<PDFAction>& action)
{
    // The setters below alter the very object the annotation holds. Without a copy, undo would put
    // back that same, already changed object.
    return action ? action->copy() : nullptr;
}
} // namespace

QVariant scriptingURL(const PDFAnnotation& a)
{
    const auto url = urlOf(a.mouseUpAction());
    return url ? QVariant(url->toString(QUrl::FullyEncoded)) : QVariant();
}

std::optional<quint32> actionType(const PDFAnnotation& a)
{
    const auto action = a.mouseUpAction();
    return action ? numberForActionType(action->type()) : std::nullopt;
}

void setActionType(PDFAnnotation& a, quint32 code)
{
    // FLT_MAX in both coordinates marks a point that has not been given. A new "GoTo" starts on
    // the annotation's own page with this point, and actionPoint returns it as it is until a
    // script sets another.
    const QPointF unspecified(FLT_MAX, FLT_MAX);
    // Stays null if no branch matches, which removes the mouse-up action. A known code makes a
    // fresh action even when the type is unchanged, so a URL or name set earlier is gone until
    // undo.
    std::shared_ptr<PDFAction> action;
    if (code == VRL_fourCharCode("GoTo"))
        action = std::make_shared<PDFActionGoTo>(PDFDestination(a.page(), unspecified));
    else if (code == VRL_fourCharCode("RGTo"))
        action
            = std::make_shared<PDFActionRemoteGoTo>(PDFNotFound, unspecified, QUrl::fromLocalFile(QString()));
    else if (code == VRL_fourCharCode("URLT"))
        action = std::make_shared<PDFActionURL>(QUrl(QString()));
    else if (code == VRL_fourCharCode("Namd"))
        action = std::make_shared<PDFActionNamed>();
    else if (code == VRL_fourCharCode("RstF"))
        action = std::make_shared<PDFActionResetForm>();
    // No copy is needed here: the old action is swapped out, not altered.
    replaceAction(a, action, a.mouseUpAction());
}

std::shared_ptr<PDFPage> actionPage(const PDFAnnotation& a)
{
    // A "GoTo" whose destination has no page also returns null, but without the error message, as
    // the property itself exists.
    if (auto goTo = std::dynamic_pointer_cast<PDFActionGoTo>(a.mouseUpAction()))
        return goTo->destination().page();
    VRL_reportScriptError(
        "Attempt to request the action page of an object that has no action page property.");
    return nullptr;
}

void setActionPage(PDFAnnotation& a, const std::shared_ptr<PDFPage>& page)
{
    auto goTo = std::dynamic_pointer_cast<PDFActionGoTo>(a.mouseUpAction());
    if (!goTo) {
        VRL_reportScriptError(
            "Attempt to set the action page of an object that has no action page property.");
        return;
    }
    const auto before = copyOf(goTo);
    goTo->setDestination(goTo->destination().onPage(page)); // the same view there
    replaceAction(a, goTo, before);
}

std::optional<QPointF> actionPoint(const PDFAnnotation& a)
{
    const auto action = a.mouseUpAction();
    if (auto goTo = std::dynamic_pointer_cast<PDFActionGoTo>(action))
        return goTo->destination().point();
    if (auto remote = std::dynamic_pointer_cast<PDFActionRemoteGoTo>(action))
        return remote->point();
    VRL_reportScriptError(
        "Attempt to request the action point of an object that has no action point property.");
    return std::nullopt;
}

void setActionPoint(PDFAnnotation& a, const QPointF& point)
{
    const auto action = a.mouseUpAction();
    // Taken before the kind of action is known, because either branch changes the object at once.
    // With no action the copy is null and the last branch reports the error.
    const auto before = copyOf(action);
    if (auto goTo = std::dynamic_pointer_cast<PDFActionGoTo>(action)) {
        // The destination is rebuilt from its page and the new point alone, whereas setActionPage
        // uses onPage to keep the view.
        goTo->setDestination(PDFDestination(goTo->destination().page(), point));
        replaceAction(a, goTo, before);
    } else if (auto remote = std::dynamic_pointer_cast<PDFActionRemoteGoTo>(action)) {
        remote->setPoint(point);
        replaceAction(a, remote, before);
    } else {
        VRL_reportScriptError(
            "Attempt to set the action point of an object that has no action point property.");
    }
}

std::optional<QString> actionUrl(const PDFAnnotation& a)
{
    const auto url = urlOf(a.mouseUpAction());
    if (!url)
        return std::nullopt;
    return url->toString(QUrl::FullyEncoded);
}

void setActionUrl(PDFAnnotation& a, const QString& text)
{
    const auto action = a.mouseUpAction();
    QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || text.contains(QLatin1Char(' ')))
        url = QUrl::fromLocalFile(text);
    const auto before = copyOf(action);
    if (auto u = std::dynamic_pointer_cast<PDFActionURL>(action)) {
        u->setURL(url);
        replaceAction(a, u, before);
    } else if (auto r = std::dynamic_pointer_cast<PDFActionRemoteGoTo>(action)) {
        r->setURL(url);
        replaceAction(a, r, before);
    } else {
        VRL_reportScriptError("Attempt to set the URL of an object that has no URL property.");
    }
}

std::optional<quint32> actionName(const PDFAnnotation& a)
{
    auto named = std::dynamic_pointer_cast<PDFActionNamed>(a.mouseUpAction());
    if (!named) {
        VRL_reportScriptError("Attempt to request the action name of an object that is not a named action.");
        return std::nullopt;
    }
    // A name without a row is reported too, so both empty results come with a message, each with
    // its own wording.
    const auto code = numberForNamedAction(named->name());
    if (!code)
        VRL_reportScriptError("This annotation has a named action set to an unknown name.");
    return code;
}

void setActionName(PDFAnnotation& a, quint32 code)
{
    auto named = std::dynamic_pointer_cast<PDFActionNamed>(a.mouseUpAction());
    if (!named) {
        VRL_reportScriptError("Attempt to set the action name of an object that is not a named action.");
        return;
    }
    // Looked up before the copy and the change, so a refused code leaves both the action and the
    // undo stack alone.
    const auto name = namedActionForNumber(code);
    if (!name) {
        VRL_reportScriptError("There is no named action by this name.");
        return;
    }
    const auto before = copyOf(named);
    named->setName(*name);
    replaceAction(a, named, before);
}

qint64 actionPageIndex(const PDFAnnotation& a)
{
    const auto action = a.mouseUpAction();
    if (auto goTo = std::dynamic_pointer_cast<PDFActionGoTo>(action)) {
        const auto page = goTo->destination().page();
        // The page must still belong to a document to have a number. PDFNotFound is checked before
        // adding 1, since the sum would no longer be recognised as the marker; a found index of 0
        // is returned as 1.
        const qint64 raw
            = (page && page->document()) ? page->document()->indexForPage(page.get()) : PDFNotFound;
        return raw == PDFNotFound ? PDFNotFound : raw + 1;
    }
    if (auto remote = std::dynamic_pointer_cast<PDFActionRemoteGoTo>(action))
        return remote->pageIndex() == PDFNotFound ? PDFNotFound : remote->pageIndex() + 1;
    VRL_reportScriptError("You can only request the page index of \"Go To\" and \"Remote Go To\" actions.");
    return PDFNotFound;
}

void setActionPageIndex(PDFAnnotation& a, qint64 index, const PDFDocument* in)
{
    const auto action = a.mouseUpAction();
    const auto before = copyOf(action);
    if (auto goTo = std::dynamic_pointer_cast<PDFActionGoTo>(action)) {
        const auto own = a.page();
        // A document passed in takes precedence over the annotation's own. With neither, the page
        // below is null and the script gets the error for a bad index. In a document of 10 pages,
        // 1 to 10 are accepted, and 10 fetches index 9.
        const PDFDocument* doc = in ? in : own ? own->document() : nullptr;
        // A number off the document's pages is refused: the link would
        // lose its page.
        const auto page
            = doc && index >= 1 && index <= doc->pageCount() ? doc->pageAtIndex(index - 1) : nullptr;
        if (!page) {
            VRL_reportScriptError("There is no page with this index.");
            return;
        }
        goTo->setDestination(goTo->destination().onPage(page)); // the same view there
        replaceAction(a, goTo, before);
    } else if (auto remote = std::dynamic_pointer_cast<PDFActionRemoteGoTo>(action)) {
        // The target lies in another file whose page count isn't at hand, so only the lower limit
        // is tested. Page 1 is stored as 0.
        if (index < 1) {
            VRL_reportScriptError("There is no page with this index.");
            return;
        }
        remote->setPageIndex(index - 1);
        replaceAction(a, remote, before);
    } else {
        VRL_reportScriptError("You can only set the page index of \"Go To\" and \"Remote Go To\" actions.");
    }
}
