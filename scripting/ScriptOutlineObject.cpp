// A script's outline item: its label, whether it is open, its action and
// destination, and its child items as elements.
#include "scripting/ScriptObjects.h"

#include "document/PDFVarnelDocument.h"
#include "model/AnnotationScripting.h"
#include "model/VRL_PDFDocument.h"
#include "model/VRL_PDFPage.h"
#include "scripting/ScriptActionOwners.h"
#include "scripting/ScriptChecks.h"
#include "scripting/ScriptEngine.h"
#include "scripting/ScriptObjectSupport.h"
#include "scripting/ScriptValues.h"

#include "platform/pdf/PDFAction.h"
#include "platform/pdf/PDFDocument.h"
#include "platform/pdf/PDFOutline.h"
#include "platform/undo/UndoManager.h"

#include <QUrl>

namespace SV = VRL_ScriptValues;

using namespace VRL_ScriptObjectSupport;

namespace {

using OutlinePtr = std::shared_ptr<plat::PDFOutline>;

// The item's action as scripts see it: its own, or a go-to action to its
// destination.
std::shared_ptr<plat::PDFAction> effectiveAction(const plat::PDFOutline& item)
{
    // The item's own action wins. A destination counts only when there is no action, so an item
    // with a URL action never shows up as a go-to.
    if (auto a = item.action())
        return a;
    const plat::PDFDestination d = item.destination();
    // Each call builds a new go-to object here, which the item does not hold. Callers rely on
    // that: comparing the result with item.action() tells an action of the item's own (equal) from
    // one made up for a plain destination (not equal).
    if (d.isValid())
        return std::make_shared<plat::PDFActionGoTo>(d);
    // Null means the item has neither an action nor a valid destination. The dynamic casts in the
    // property methods turn it into a null pointer, so they need no separate check.
    return nullptr;
}

// A snapshot of what the undoable edits here can change on an item. Children and position are not
// part of it.
struct OutlineState
{
    QString label;
    bool open = false;
    // Shared with the item, not copied. A snapshot can therefore bring back an action that was
    // replaced, but not values changed inside the same action object; those changes go through
    // changeAction.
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
    // Only one of the two is written, with the same precedence as effectiveAction. When the
    // snapshot has no action, its destination is written even if it is invalid, which is how an
    // item that led nowhere gets back to that state.
    if (s.action)
        item.setAction(s.action);
    else
        item.setDestination(s.destination);
}

// Puts the item back in a state; its undo puts back the state it had.
void restoreOutline(QPointer<PDFVarnelDocument> document, OutlinePtr item, OutlineState state)
{
    // The undo step holds a QPointer, which turns null once the document is destroyed, so a late
    // call ends here.
    if (!document)
        return;
    // Must be read before applyState overwrites the item, because it is the state the opposite
    // step goes back to. With label "A" changed to "B", undoing finds "B" here and registers a
    // step that restores "B".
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
    // Taken before the change runs; afterwards the old values would be gone.
    const OutlineState before = stateOf(*item);
    change();
    QPointer<PDFVarnelDocument> d = &document;
    // The step holds the item by shared pointer, so the item outlives its removal from the tree
    // for as long as the step exists. The document is held only weakly. Without an undo manager
    // the change still happens, but cannot be undone.
    if (plat::UndoManager* um = document.undoManager())
        um->registerUndo(&document, [d, item, before] { restoreOutline(d, item, before); });
    nameAction(&document, name);
    outlinesDidChange(document);
}

// Each read or write of an action property clears the text first: the text
// is that of the last access, never of an earlier one.
void reportOutlineError(VRL_ScriptEngine* engine, const char* english)
{
    engine->setLastError(text(english));
}

// Builds an unattached action from a type code and the properties given along with it. Properties
// that do not belong to the type are ignored, and a code without a branch gives null.
std::shared_ptr<plat::PDFAction> newAction(
    PDFVarnelDocument& document, const QString& code, const QVariantMap& p)
{
    const auto pdf = document.sourcePDFDocument();
    // Gives the script's actionPoint when there is one, otherwise the caller's fallback.
    const auto point = [&p](const QPointF& fallback) {
        return p.contains(QStringLiteral("actionPoint"))
            ? SV::pointFromScript(p.value(QStringLiteral("actionPoint")))
            : fallback;
    };
    if (code == QLatin1String("GoTo")) {
        // The first page is the default target, replaced below only if actionPage names another
        // one.
        std::shared_ptr<plat::PDFPage> page = pdf ? pdf->pageAtIndex(0) : nullptr;
        // actionPage may be a page object or a page number counted from 1, so 3 becomes index 2.
        // The object is tried first; anything that is neither leaves the default page in place.
        const QVariant given = p.value(QStringLiteral("actionPage"));
        if (auto* sp = qobject_cast<VRL_ScriptPage*>(given.value<QObject*>()))
            page = sp->page();
        else if (given.canConvert<int>() && !given.isNull() && pdf)
            page = pdf->pageAtIndex(given.toInt() - 1);
        return std::make_shared<plat::PDFActionGoTo>(plat::PDFDestination(page, point(QPointF(0, 0))));
    }
    if (code == QLatin1String("RGTo")) {
        // Scripts count pages from 1 and the action counts from 0. A missing actionPageIndex reads
        // as 1 and so gives index 0.
        const qint64 number = p.value(QStringLiteral("actionPageIndex"), 1).toLongLong();
        // Taken as a local file path, not as URL text. An empty path gives an empty QUrl.
        const QString path = p.value(QStringLiteral("actionUrl")).toString();
        return std::make_shared<plat::PDFActionRemoteGoTo>(
            number - 1, point(QPointF(0, 0)), path.isEmpty() ? QUrl() : QUrl::fromLocalFile(path));
    }
    if (code == QLatin1String("URLT"))
        return std::make_shared<plat::PDFActionURL>(QUrl(p.value(QStringLiteral("actionUrl")).toString()));
    // The script's name is looked up in the table of named action codes; a name without an entry
    // gives 0.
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
    // An empty specifier means the item cannot be addressed: its container has none, or the item
    // hangs under no parent and so has no position. The index is read on each call, so the
    // specifier follows the item when its siblings move.
    if (m_parentSpecifier.isEmpty() || !m_outline || !m_outline->parent())
        return {};
    return QStringLiteral("%1.outlines.item(%2)").arg(m_parentSpecifier).arg(m_outline->index() + 1);
}

// The single way in for changes to the item itself. Because the pointers are checked here, the
// change functions passed in may use m_outline without testing it.
void VRL_ScriptOutline::edit(const char* actionName, const std::function<void()>& change)
{
    if (m_document && m_outline)
        editOutline(*m_document, m_outline, text(actionName), change);
}

// For changes inside an action, as opposed to edit, which replaces what the item holds. The action
// must come from effectiveAction on m_outline: a non-null one then proves that m_outline is set,
// which the comparison below depends on.
void VRL_ScriptOutline::changeAction(const char* actionName, const std::shared_ptr<plat::PDFAction>& action,
    const std::function<void(plat::PDFAction&)>& change)
{
    // The item is passed along only when the action is not its own, that is, when effectiveAction
    // made it from a plain destination. Changing that temporary object alone would leave the item
    // as it was.
    if (m_document && action)
        VRL_ScriptAction::change(*scriptEngine(), m_document, action,
            action == m_outline->action() ? nullptr : m_outline, text(actionName), change);
}

void VRL_ScriptOutline::setOutlineAction(PDFVarnelDocument& document,
    const std::shared_ptr<plat::PDFOutline>& item, const std::shared_ptr<plat::PDFAction>& action,
    const QString& actionName)
{
    // A null action is written as an invalid destination, leaving the item with nothing to go to.
    // The snapshot in editOutline lets undo bring the former action back.
    editOutline(document, item, actionName, [&] {
        if (action)
            item->setAction(action);
        else
            item->setDestination(plat::PDFDestination());
    });
}

// Builds the specifier of the item's container, not of the item, in the form the constructor
// expects. It is empty when the item is not in this document's outline tree.
QString VRL_ScriptOutline::parentSpecifierOf(
    VRL_ScriptEngine* engine, PDFVarnelDocument* document, const OutlinePtr& item)
{
    const auto pdf = document ? document->sourcePDFDocument() : nullptr;
    QString specifier = VRL_ScriptDocument(engine, document).objectSpecifier();
    if (!pdf || !item || specifier.isEmpty())
        return {};
    std::vector<OutlinePtr> parents;
    auto parent = item->parent();
    // Climbs until it reaches an item without a parent, which is the root. The root is left out of
    // the list, since top-level items are addressed directly from the document.
    for (; parent && parent->parent(); parent = parent->parent())
        parents.push_back(parent);
    // A detached item, or one from another document's tree, ends at a different top and gets no
    // specifier.
    if (parent != pdf->outlineRoot())
        return {};
    // The list runs from the nearest parent upwards, so it is read backwards. For an item inside
    // the second child of the first top-level item, this appends .outlines.item(1) and then
    // .outlines.item(2).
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
    // Exactly one owner is passed: the go-to action if the item has one, otherwise the item. The
    // cast also gives null when the item has no action at all.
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
    // Counted from 1 for scripts, which leaves 0 free to mean that there is no item.
    return m_outline ? int(m_outline->index()) + 1 : 0;
}

QVariant VRL_ScriptOutline::actionType() const
{
    scriptEngine()->setLastError({});
    const auto a = m_outline ? effectiveAction(*m_outline) : nullptr;
    // Both a missing action and an action type without a code end as an empty QVariant, and no
    // error text is set for either.
    const auto code = a ? numberForActionType(a->type()) : std::nullopt;
    return code ? QVariant(VRL_fourCharCodeString(*code)) : QVariant();
}

void VRL_ScriptOutline::setActionType(const QVariant& code)
{
    scriptEngine()->setLastError({});
    if (!m_document)
        return;
    // Whatever form the script used is brought to the four-character string that the check below
    // and newAction compare against.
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
    // newAction fills in defaults meant for a new element, such as the point (0, 0). Changing only
    // the type should not invent a target, so the point and remote page are set back to
    // unspecified.
    if (auto* remote = dynamic_cast<plat::PDFActionRemoteGoTo*>(action.get()))
        remote->setPoint(plat::PDFDestination::unspecifiedPoint()), remote->setPageIndex(plat::PDFNotFound);
    // The page stays, here the document's first one, and only the point is made unspecified.
    if (auto* goTo = dynamic_cast<plat::PDFActionGoTo*>(action.get()))
        goTo->setDestination(
            plat::PDFDestination(goTo->destination().page(), plat::PDFDestination::unspecifiedPoint()));
    // With a null action the item gets an invalid destination, so its former action or destination
    // is gone until undone.
    edit("Set outline action", [&] {
        if (action)
            m_outline->setAction(action);
        else
            m_outline->setDestination(plat::PDFDestination());
    });
}

QJSValue VRL_ScriptOutline::actionPage() const
{
    scriptEngine()->setLastError({});
    const auto a = m_outline ? effectiveAction(*m_outline) : nullptr;
    auto* goTo = dynamic_cast<plat::PDFActionGoTo*>(a.get());
    if (!goTo) {
        reportOutlineError(scriptEngine(),
            "Attempt to request the action page of an object that has no action page property.");
        return QJSValue(QJSValue::NullValue);
    }
    // A go-to action without a page gives null with no error text: the property exists but has no
    // value.
    const auto page = std::dynamic_pointer_cast<VRL_PDFPage>(goTo->destination().page());
    return page ? wrap(new VRL_ScriptPage(scriptEngine(), m_document, page)) : QJSValue(QJSValue::NullValue);
}

void VRL_ScriptOutline::setActionPage(const QJSValue& value)
{
    scriptEngine()->setLastError({});
    const auto a = m_outline ? effectiveAction(*m_outline) : nullptr;
    auto* goTo = dynamic_cast<plat::PDFActionGoTo*>(a.get());
    if (!goTo) {
        reportOutlineError(
            scriptEngine(), "Attempt to set the action page of an object that has no action page property.");
        return;
    }
    // A value that yields no page changes nothing. Otherwise only the page is replaced and the
    // present point is carried over.
    if (const auto page = pageOrFail(value, m_document, QStringLiteral("actionPage")))
        changeAction("Set outline destination", a, newDestination(page, goTo->destination().point()));
}

QVariant VRL_ScriptOutline::actionPoint() const
{
    scriptEngine()->setLastError({});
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
    scriptEngine()->setLastError({});
    const auto a = m_outline ? effectiveAction(*m_outline) : nullptr;
    // Checked before the action's kind, so a bad point stops here even on an item that has no
    // action point. The conversion below runs only on values that passed.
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
    scriptEngine()->setLastError({});
    const auto a = m_outline ? effectiveAction(*m_outline) : nullptr;
    if (auto* remote = dynamic_cast<plat::PDFActionRemoteGoTo*>(a.get()))
        return remote->url().toString();
    if (auto* url = dynamic_cast<plat::PDFActionURL*>(a.get()))
        return url->url().toString();
    // Unlike most of the other getters here, this one sets no error text when the action has no
    // URL.
    return {};
}

void VRL_ScriptOutline::setActionUrl(const QVariant& value)
{
    scriptEngine()->setLastError({});
    const auto a = m_outline ? effectiveAction(*m_outline) : nullptr;
    const QUrl url(value.toString());
    // The dynamic cast settles the type, which is what the static cast inside the change function
    // depends on. Both kinds of action are changed in place, so their other values stay.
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
    scriptEngine()->setLastError({});
    const auto a = m_outline ? effectiveAction(*m_outline) : nullptr;
    auto* named = dynamic_cast<plat::PDFActionNamed*>(a.get());
    if (!named) {
        reportOutlineError(
            scriptEngine(), "Attempt to request the action name of an object that is not a named action.");
        return {};
    }
    // The action stores a number and scripts see a name. A number without an entry in the table is
    // reported separately from an action of the wrong kind.
    if (const auto code = SV::namedActionCodes().codeFor(named->name()))
        return *code;
    reportOutlineError(scriptEngine(), "This outline has a named action set to an unknown name.");
    return {};
}

void VRL_ScriptOutline::setActionName(const QVariant& value)
{
    scriptEngine()->setLastError({});
    const auto a = m_outline ? effectiveAction(*m_outline) : nullptr;
    auto* named = dynamic_cast<plat::PDFActionNamed*>(a.get());
    if (!named) {
        reportOutlineError(
            scriptEngine(), "Attempt to set the action name of an object that is not a named action.");
        return;
    }
    // Looked up before anything is changed, so an unknown name leaves the action and the undo
    // history alone.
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
    scriptEngine()->setLastError({});
    const auto a = m_outline ? effectiveAction(*m_outline) : nullptr;
    if (auto* goTo = dynamic_cast<plat::PDFActionGoTo*>(a.get())) {
        const auto page = goTo->destination().page();
        const plat::PDFDocument* pdf = page ? page->document() : nullptr;
        // The page is looked up in its own document. A page that has no document, or is not found
        // in it, gives an empty value instead of a number; index 4 is shown as 5.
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
    scriptEngine()->setLastError({});
    const auto a = m_outline ? effectiveAction(*m_outline) : nullptr;
    // A value that cannot be read as a number becomes 0, which both branches below refuse as less
    // than 1.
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
        // Only the lower bound is checked, because the page count at hand is this document's and
        // not that of the remote file.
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
    // Outline items are the only kind of element counted here; other keys give 0.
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
