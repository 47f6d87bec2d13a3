#include "inspectors/InspectorCommit.h"

#include "model/AnnotationExtensions.h"
#include "model/AnnotationStamps.h"
#include "platform/pdf/PDFAnnotation.h"
#include "platform/undo/UndoManager.h"

#include <optional>

namespace {

// The two ends of a step whose setters stamp nothing from the settings.
// Undoing runs a step's calls last to first and redoing runs what the undo
// registered in the opposite order, so the first end holds the stamps back
// when a redo starts and the last end lets them go when it ends.
void registerHoldingEnd(plat::UndoManager* um, bool first)
{
    um->registerUndo(um, [um, first] {
        um->registerUndo(um, [um, first] {
            if (first)
                VRL_SettingsStampsHeldBack::begin();
            else
                VRL_SettingsStampsHeldBack::end();
            registerHoldingEnd(um, first);
        });
    });
}

using AppearanceSnapshot = std::shared_ptr<plat::PDFAnnotation::AppearanceSnapshot>;

// The undo that gives the annotation its kept appearance back. Registered
// first in the step, it runs last when the step is undone, after the values
// (each of which may have drawn a new appearance) are back; redoing only
// registers it again, since the redone values draw the edited appearance.
// An annotation that showed no stored appearance and held none (heldNone)
// gets none back: the file it is written to holds none, as before the edit.
void registerAppearanceRestore(plat::UndoManager* um, const std::weak_ptr<plat::PDFAnnotation>& annotation,
    const AppearanceSnapshot& kept, const QRectF& bounds, bool heldNone)
{
    um->registerUndo(um, [um, annotation, kept, bounds, heldNone] {
        if (const auto a = annotation.lock()) {
            // Drawing anew may have fitted the bounds to the new drawing.
            if (a->bounds() != bounds)
                a->setBounds(bounds);
            if (kept)
                a->restoreAppearance(kept);
            else if (heldNone)
                a->removeAppearanceWithoutRedrawing();
            propagateChangesWithRect(*a);
        }
        um->registerUndo(um, [um, annotation, kept, bounds, heldNone] {
            registerAppearanceRestore(um, annotation, kept, bounds, heldNone);
        });
    });
}

} // namespace

VRL_InspectorCommit::VRL_InspectorCommit(QString actionName)
    : m_actionName(std::move(actionName))
    , m_clock([] { return QDateTime::currentDateTime(); })
{
}

std::function<void(plat::UndoManager*)> VRL_appearanceRestorer(
    const std::shared_ptr<plat::PDFAnnotation>& annotation)
{
    if (!annotation)
        return {};
    const AppearanceSnapshot kept = annotation->appearanceSnapshot();
    const bool heldNone = !annotation->holdsAppearanceEntry();
    if (!kept && !heldNone)
        return {};
    const std::weak_ptr<plat::PDFAnnotation> weak = annotation;
    const QRectF bounds = annotation->bounds();
    return [weak, kept, bounds, heldNone](
               plat::UndoManager* um) { registerAppearanceRestore(um, weak, kept, bounds, heldNone); };
}

void VRL_InspectorCommit::keepAppearanceOf(const std::shared_ptr<plat::PDFAnnotation>& annotation)
{
    m_registerAppearance = VRL_appearanceRestorer(annotation);
}

void VRL_InspectorCommit::addText(const QString& key, std::function<QString()> objectValue,
    std::function<QString()> fieldText, std::function<void(const QString&)> undoableSet)
{
    Entry e;
    e.key = key;
    // Null and empty compare equal as QStrings.
    e.changed = [objectValue, fieldText] { return objectValue() != fieldText(); };
    e.commit = [fieldText, undoableSet] {
        const QString text = fieldText();
        undoableSet(text.isEmpty() ? QString() : text);
    };
    m_entries.push_back(std::move(e));
}

QStringList VRL_InspectorCommit::changedKeys() const
{
    QStringList keys;
    for (const Entry& e : m_entries)
        if (e.changed())
            keys << e.key;
    return keys;
}

void VRL_InspectorCommit::restoreOriginals()
{
    for (const Entry& e : m_entries)
        if (e.restore && e.changed())
            e.restore();
}

QStringList VRL_InspectorCommit::commit(plat::UndoManager* undoManager)
{
    if (m_committed)
        return {};
    m_committed = true;
    // Decide every entry before committing any: a commit may change what
    // another entry reads.
    std::vector<const Entry*> changed;
    QStringList keys;
    for (const Entry& e : m_entries)
        if (e.changed()) {
            changed.push_back(&e);
            keys << e.key;
        }
    if (changed.empty())
        return {};
    if (undoManager) {
        undoManager->beginUndoGrouping();
        if (m_registerAppearance)
            m_registerAppearance(undoManager);
    }
    std::optional<VRL_SettingsStampsHeldBack> holding;
    if (!m_settingsStamps) {
        holding.emplace();
        if (undoManager)
            registerHoldingEnd(undoManager, true);
    }
    if (m_prelude)
        m_prelude();
    for (const Entry* e : changed)
        e->commit();
    if (m_stamper)
        m_stamper(m_clock(), !m_userNameKey.isEmpty() && keys.contains(m_userNameKey));
    if (!m_settingsStamps && undoManager)
        registerHoldingEnd(undoManager, false);
    holding.reset();
    if (undoManager) {
        undoManager->setActionName(m_actionName);
        undoManager->endUndoGrouping();
    }
    return keys;
}
