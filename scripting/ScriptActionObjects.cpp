// A script's action (of a link or an outline item) and destination: their
// type, address, point and page, changed as one undoable step.
#include "scripting/ScriptObjects.h"

#include "document/PDFVarnelDocument.h"
#include "model/AnnotationScripting.h"
#include "model/VRL_PDFPage.h"
#include "scripting/ScriptActionOwners.h"
#include "scripting/ScriptEngine.h"
#include "scripting/ScriptObjectSupport.h"
#include "scripting/ScriptValues.h"

#include "platform/pdf/PDFAction.h"
#include "platform/pdf/PDFActionHolders.h"
#include "platform/pdf/PDFAnnotation.h"
#include "platform/pdf/PDFOutline.h"
#include "platform/undo/UndoManager.h"

#include <QJSEngine>
#include <QUrl>

namespace SV = VRL_ScriptValues;

using namespace VRL_ScriptObjectSupport;

// The action is shared with its holder, so edits reach the link or outline item itself. standsFor
// is set when the action merely represents an outline item's plain destination.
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
    // Checked on each call, because the item may gain an action of its own later; from then on the
    // owner is looked up by the action.
    if (standsFor && !standsFor->action())
        return VRL_findOutlineItem(engine, *standsFor);
    return VRL_findActionOwner(engine, *action);
}

// The owner's specifier ("" when it has none).
QString specifierOf(VRL_ScriptEngine* engine, const VRL_ActionOwner& owner)
{
    // The wrapper is a temporary made just to build the specifier; the link or item itself is
    // untouched.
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
    // An action without an owner has no path from the document, so the specifier stays empty
    // instead of being a bare suffix.
    if (specifier.isEmpty())
        return {};
    return specifier + (owner.annotation ? QStringLiteral(".mouseUpAction") : QStringLiteral(".action"));
}

// Applies an edit to an action in place and records its inverse. The edit runs once, before this
// returns, and is not stored, so callers may capture locals by reference. Undo and redo work from
// copies of the values instead of running the edit again.
void VRL_ScriptAction::change(VRL_ScriptEngine& engine, PDFVarnelDocument* reachedThrough,
    const std::shared_ptr<plat::PDFAction>& action, const std::shared_ptr<plat::PDFOutline>& standsFor,
    const QString& actionName, const std::function<void(plat::PDFAction&)>& edit)
{
    const VRL_ActionOwner owner = ownerOf(engine, action, standsFor);
    // The owner's document takes precedence, so the step lands in the history of the document that
    // holds the action. The one it was reached through serves just for an action without an owner.
    QPointer<PDFVarnelDocument> document = owner ? owner.document : reachedThrough;
    const QString name = owner.outline ? actionName : text("Set link action");
    if (owner.outline && owner.outline->action() != action) {
        // The go-to action standing for the item's destination becomes its action.
        edit(*action);
        // The item's action is being replaced here, not altered, so this path leaves before the
        // in-place restore below is registered.
        VRL_ScriptOutline::setOutlineAction(*document, owner.outline, action, name);
        return;
    }
    // Undo gives the object its values back (the object stays, so every
    // holder and reference sees them), and redo the new ones.
    struct InPlace
    {
        static void announce(VRL_ScriptEngine& engine, PDFVarnelDocument& d, const plat::PDFAction& action)
        {
            // The owner is looked up afresh at each undo or redo, since the action may have
            // changed hands or lost its owner since the edit.
            const VRL_ActionOwner owner = VRL_findActionOwner(engine, action);
            if (owner.annotation)
                if (const auto page = owner.annotation->page();
                    page && d.editingHooks().annotationsChangedOnPage)
                    d.editingHooks().annotationsChangedOnPage(*page);
            if (owner.outline)
                outlinesDidChange(d);
            // Redrawn whatever the owner is, even when the annotation has no page or no hook is
            // set.
            d.setCanvasNeedsDisplay();
        }
        static void restore(QPointer<VRL_ScriptEngine> engine, QPointer<PDFVarnelDocument> d,
            std::shared_ptr<plat::PDFAction> action, std::shared_ptr<plat::PDFAction> values)
        {
            // With the document gone there is nothing to show or record, so the action keeps its
            // current values.
            if (!d)
                return;
            // Copied before the values are overwritten, as this is what the opposite step
            // restores. For a point changed from 10 to 20, undo copies 20, sets 10 and registers
            // 20; redo then copies 10, sets 20 and registers 10.
            const auto now = action->copy();
            plat::setActionValues(*action, *values);
            plat::actionDidChange(*action);
            // Called during an undo, this registration goes to the redo history, and during a redo
            // back to the undo history. The shared pointers keep the action and its values alive
            // as long as the step exists.
            if (plat::UndoManager* um = d->undoManager())
                um->registerUndo(d.data(), [engine, d, action, now] { restore(engine, d, action, now); });
            // The values are restored even when the script engine has gone; only the owner lookup
            // needs it, so the canvas redraw is what remains.
            if (engine)
                announce(*engine, *d, *action);
            else
                d->setCanvasNeedsDisplay();
        }
    };
    // Must be taken before the edit, because undo has no other record of the old values.
    const auto before = action->copy();
    edit(*action);
    plat::actionDidChange(*action);
    // Without a document the edit stands but cannot be undone.
    if (!document)
        return;
    // A guarded pointer, because the registered step can outlive the engine.
    QPointer<VRL_ScriptEngine> e = &engine;
    if (plat::UndoManager* um = document->undoManager())
        um->registerUndo(document.data(),
            [e, document, action, before] { InPlace::restore(e, document, action, before); });
    // Named after the registration: the undo manager names the open group or the latest step, so
    // an earlier name could land on the previous change.
    nameAction(document, name);
    InPlace::announce(engine, *document, *action);
}

void VRL_ScriptAction::change(const std::function<void(plat::PDFAction&)>& edit)
{
    // Without an action this does nothing. The setters report that case themselves, since their
    // casts fail on a null action.
    if (m_action)
        change(*scriptEngine(), m_document, m_action, m_standsFor, text("Set outline action"), edit);
}

QVariant VRL_ScriptAction::actionType() const
{
    // A missing action and a type without a code both read as an empty value.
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
    // Narrower than the getter: a web link's address can be read through scriptingURL but is
    // refused here.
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
    // Each coordinate is treated separately, so an unspecified x reads as 0 while a given y is
    // kept.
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
    // A refused value ends the call before anything changes or a step is recorded.
    if (!finiteOrFail(value, QStringLiteral("scriptingPoint")))
        return;
    const QPointF p = SV::pointFromScript(value);
    const double unspecified = plat::PDFDestination::unspecifiedPoint().x();
    // The reverse of the getter: a p of (0, 72) is stored as (unspecified, 72) and read back with
    // x as 0. A script therefore cannot store a literal 0 here.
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
    // A go-to action whose page is missing or is not a VRL_PDFPage gives an empty record, while an
    // action of another kind gives null.
    if (!page)
        return record;
    record.setProperty(QStringLiteral("page"), wrap(new VRL_ScriptPage(scriptEngine(), m_document, page)));
    record.setProperty(QStringLiteral("targetPoint"),
        scriptEngine()->jsEngine().toScriptValue(SV::scriptPoint(goTo->destination().point())));
    return record;
}

void VRL_ScriptAction::setScriptingDestination(const QJSValue& record)
{
    // A property absent from the record arrives as undefined. Without targetPoint the destination
    // therefore gets the point (0, 0), not the one it had.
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
    // The current point is carried over, so only the page changes.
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
    // The current page is carried over, so only the point changes.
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
    // JavaScript undefined converts to an invalid variant and null to a valid but null one, so
    // both tests are needed to treat either as "not given".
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
    // Wrapped with the owner's document, which may differ from the one this action was reached
    // through.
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

// Callers pass either a go-to action or an outline item and leave the other null. The destination
// is not stored; the holder is kept and asked again each time.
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
    // The action wins if present. With neither holder, a default destination is returned, so the
    // readers below need no null check.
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
    // An outline item's destination is addressed directly on the item, even when it comes from the
    // item's action; a link's goes through its mouseUpAction.
    return specifier
        + (owner.annotation ? QStringLiteral(".mouseUpAction.destination") : QStringLiteral(".destination"));
}

QVariant VRL_ScriptDestination::scriptingPoint() const
{
    return SV::scriptPoint(current().point());
}

QJSValue VRL_ScriptDestination::page() const
{
    // A destination without a page, or with a page of another class, reads as null.
    const auto page = std::dynamic_pointer_cast<VRL_PDFPage>(current().page());
    return page ? wrap(new VRL_ScriptPage(scriptEngine(), m_document, page)) : QJSValue(QJSValue::NullValue);
}
