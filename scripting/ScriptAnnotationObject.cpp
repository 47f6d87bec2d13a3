// A script's annotation: its type, contents, bounds and border, a note's
// icon, a link's action, and a form field's name, value and state.
#include "scripting/ScriptObjects.h"

#include "canvas/VRL_PDFView.h"
#include "document/PDFVarnelDocument.h"
#include "model/AnnotationExtensions.h"
#include "model/AnnotationScripting.h"
#include "model/VRL_PDFPage.h"
#include "scripting/ScriptChecks.h"
#include "scripting/ScriptCommands.h"
#include "scripting/ScriptEngine.h"
#include "scripting/ScriptObjectSupport.h"
#include "scripting/ScriptValues.h"

#include "platform/pdf/PDFAnnotation.h"
#include "platform/pdf/PDFAnnotationNotes.h"
#include "platform/pdf/PDFAnnotationWidgets.h"
#include "platform/pdfview/PDFFormFiller.h"
#include "platform/undo/UndoManager.h"

namespace SV = VRL_ScriptValues;

using namespace VRL_ScriptObjectSupport;

VRL_ScriptAnnotation::VRL_ScriptAnnotation(
    VRL_ScriptEngine* engine, PDFVarnelDocument* document, std::shared_ptr<plat::PDFAnnotation> annotation)
    : VRL_ScriptObject(engine)
    , m_document(document)
    , m_annotation(std::move(annotation))
{
}

// Builds the path by which a script can reach this annotation again: the page's own path, then the
// position on that page. The model's index is raised by one, so index 0 is written as item(1). The
// result is empty when the annotation has no index, sits on no VRL_PDFPage, or its page has no
// path.
QString VRL_ScriptAnnotation::objectSpecifier() const
{
    const auto index = m_annotation ? scriptingAnnotationIndex(*m_annotation) : std::nullopt;
    const auto page = m_annotation ? std::dynamic_pointer_cast<VRL_PDFPage>(m_annotation->page()) : nullptr;
    if (!index || !page)
        return {};
    // The page object lives on the stack just long enough to give its path and is not handed to
    // the script.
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

// The leading :: here and in the methods below picks the model's free function; without it the
// name would resolve to this class's own method.
QVariant VRL_ScriptAnnotation::scriptingBounds() const
{
    return m_annotation ? SV::scriptRectangle(::scriptingBounds(*m_annotation)) : QVariant();
}

// The gate that the setters pass before they touch m_annotation. A script can keep this object
// after its document has closed, so holding an annotation is not enough: the document must still
// be in the engine's list. On failure the error is already raised, and the caller only has to
// return.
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
    // The order matters: editable guarantees a non-null annotation for the dereference below, and
    // the value is converted only after it has been checked.
    if (editable() && finiteOrFail(value, QStringLiteral("scriptingBounds")))
        ::setScriptingBounds(*m_annotation, SV::rectangleFromScript(value));
}

void VRL_ScriptAnnotation::setContents(const QString& contents)
{
    if (!editable())
        return;
    // The text is changed through the undoable call first, and the action is named afterwards.
    undoableSetContents(*m_annotation, contents);
    nameAction(m_document, text("Edit annotation"));
}

// Without an annotation the width reads as 0, where most other properties read as null.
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
    // codeOrFail serves only as a test here; the number given to the model is read again from the
    // script's value.
    if (editable()
        && codeOrFail(code, VRL_ScriptChecks::borderStyles(), QStringLiteral("scriptingBorderStyle")))
        ::setScriptingBorderStyle(*m_annotation, SV::codeFromScript(code));
}

// Null covers two cases: the annotation is not a note, or it is a note for which the model has no
// icon code.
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
    // The kind is checked before the code, so a script that sets an icon on a link, say, is told
    // that only notes have one, whatever code it passed.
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
    // The action properties clear the engine's last error before they start, in getters as well as
    // setters, so an error left by an earlier call is not taken for a result of this one.
    scriptEngine()->setLastError({});
    const auto code = m_annotation ? ::actionType(*m_annotation) : std::nullopt;
    return code ? QVariant(VRL_fourCharCodeString(*code)) : QVariant();
}

void VRL_ScriptAnnotation::setActionType(const QVariant& code)
{
    // Clearing has to come before editable and codeOrFail, since both may raise an error that must
    // remain.
    scriptEngine()->setLastError({});
    if (editable() && codeOrFail(code, VRL_ScriptChecks::actionTypes(), QStringLiteral("actionType")))
        ::setActionType(*m_annotation, SV::codeFromScript(code));
}

QVariant VRL_ScriptAnnotation::actionUrl() const
{
    scriptEngine()->setLastError({});
    const auto url = m_annotation ? ::actionUrl(*m_annotation) : std::nullopt;
    return url ? QVariant(*url) : QVariant();
}

void VRL_ScriptAnnotation::setActionUrl(const QVariant& url)
{
    scriptEngine()->setLastError({});
    if (editable())
        ::setActionUrl(*m_annotation, url.toString());
}

QVariant VRL_ScriptAnnotation::actionPageIndex() const
{
    scriptEngine()->setLastError({});
    if (!m_annotation)
        return {};
    // The model reports a missing target page as PDFNotFound, which becomes null so that a script
    // never sees that marker as a page number.
    const qint64 i = ::actionPageIndex(*m_annotation);
    return i == plat::PDFNotFound ? QVariant() : QVariant::fromValue(i);
}

void VRL_ScriptAnnotation::setActionPageIndex(const QVariant& index)
{
    scriptEngine()->setLastError({});
    if (editable())
        ::setActionPageIndex(*m_annotation, index.toLongLong());
}

QVariant VRL_ScriptAnnotation::fieldName() const
{
    auto* widget = dynamic_cast<plat::PDFAnnotationWidget*>(m_annotation.get());
    return widget ? QVariant(widget->fieldName()) : QVariant();
}

// The shape of the result depends on the field: a choice that allows several selections gives the
// whole list, even with one entry or none, and any other field gives a single string. A field
// without a value then reads as an empty string, while an annotation that is no field reads as
// null.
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

// Works in three stages: refuse annotations that cannot take a value, turn the script's value into
// a list of strings and check it against the field's kind, then hand the list to the form filler.
// Each failure returns before the last stage, so a refused value leaves the field as it was.
void VRL_ScriptAnnotation::setStringValue(const QVariant& value)
{
    if (!editable())
        return;
    // A shared pointer is needed here rather than the plain cast used by the getters, because the
    // form filler is given the widget itself.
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
    // A list is taken entry by entry and a single value becomes a list of one, so 7 turns into
    // "7". A null or invalid value leaves the list empty, which for a check box or radio button is
    // read as "Off" further down.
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
        // Entries are rewritten in place to their stored form, and a stored match wins over a
        // shown one. With shown "Red", "Green" and stored "r", "g", the value "r" stays and
        // "Green", at index 1, becomes "g". "Blue" is kept only if the field is editable;
        // otherwise the whole call fails.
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
        // Push buttons share the class of check boxes and radio buttons, so the cast alone does
        // not keep them out.
        if (button->controlType() == plat::PDFWidgetPushButtonControl) {
            raise(VRL_ScriptEngine::kInvalidArgument, QStringLiteral("A push button has no value."));
            return;
        }
        const QString v = values.value(0, QStringLiteral("Off"));
        // The on states of the field's other widgets count too, because the buttons of one group
        // share a single value. In a group with on states "A" and "B", setting "B" through the
        // first button is accepted, while "C" is refused.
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
    // The filler receives the document's undo manager and the action's name, so no separate
    // nameAction call follows as in setContents.
    plat::PDFFormFiller::setValueOf(VRL_ScriptCommands::canvasOf(m_document), m_document->undoManager(),
        widget, values, text("Edit annotation"));
}

// Reads as 1 or 0 rather than true or false; setState accepts both forms.
QVariant VRL_ScriptAnnotation::state() const
{
    auto* button = dynamic_cast<plat::PDFAnnotationButtonWidget*>(m_annotation.get());
    return button ? QVariant(button->state() ? 1 : 0) : QVariant();
}

// Turns the state into the field's value and lets setStringValue do the rest, so both properties
// share the same checks and the same undo step. On gives this button's own on state, and off gives
// "Off". A push button passes the cast here but is refused there.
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
    // A boolean skips the range check; other values must convert to a number from 0 to 1.
    const bool flag = state.typeId() == QMetaType::Bool;
    if (!flag && !numberInOrFail(state, 0, 1, QStringLiteral("state")))
        return;
    setStringValue(state.toBool() ? button->onStateValue() : QStringLiteral("Off"));
}

// Each read creates a new script object around the very action the annotation holds. That identity
// must be kept, since VRL_findActionOwner finds the holder by comparing addresses.
QJSValue VRL_ScriptAnnotation::mouseUpAction() const
{
    const auto action = m_annotation ? m_annotation->mouseUpAction() : nullptr;
    return action ? wrap(new VRL_ScriptAction(scriptEngine(), m_document, action))
                  : QJSValue(QJSValue::NullValue);
}

// ---- the border's dashes, line ends, button kinds, field fonts ----------------------------------

template <class Kind> Kind* VRL_ScriptAnnotation::kindOrFail(const char* what) const
{
    // Null stands for either failure, a closed document or the wrong kind, and the matching error
    // has been raised in both cases, so callers need only test the pointer. The document is
    // checked first, so its error takes precedence over the one about the kind.
    if (!editable())
        return nullptr;
    auto* kind = dynamic_cast<Kind*>(m_annotation.get());
    if (!kind)
        raise(VRL_ScriptEngine::kInvalidArgument, QString::fromLatin1(what));
    return kind;
}

namespace {

// Lets a getter pass on the model's optional code directly: a missing code becomes null, a present
// one its four-character string.
QVariant codeOrNull(std::optional<quint32> code)
{
    return code ? QVariant(VRL_fourCharCodeString(*code)) : QVariant();
}

} // namespace

QVariant VRL_ScriptAnnotation::dashPattern() const
{
    // A missing pattern reads as null, which a script can tell apart from a pattern that is
    // present but empty.
    const auto pattern = m_annotation ? ::dashPattern(*m_annotation) : std::nullopt;
    if (!pattern)
        return {};
    QVariantList out;
    for (double d : *pattern)
        out << d;
    return out;
}

void VRL_ScriptAnnotation::setDashPattern(const QVariant& value)
{
    // This first check covers the value as a whole; the loop below then holds each entry to the
    // allowed range.
    if (!editable() || !finiteOrFail(value, QStringLiteral("dashPattern")))
        return;
    QList<double> pattern;
    for (const QVariant& v : SV::numberListFromScript(value)) {
        // Entries are gathered in a local list, so one bad entry rejects the whole pattern. For
        // [3, -1] the 3 is collected, the -1 fails, and the annotation keeps its old dashes.
        const double d = v.toDouble();
        if (d < 0 || d > kLargestGeometryNumber) {
            // Called only to raise the usual range error; its result is already known from the
            // test above.
            numberInOrFail(v, 0, kLargestGeometryNumber, QStringLiteral("dashPattern"));
            return;
        }
        pattern << d;
    }
    ::setDashPattern(*m_annotation, pattern);
}

QVariant VRL_ScriptAnnotation::scriptingStartLineShape() const
{
    auto* line = dynamic_cast<plat::PDFAnnotationLine*>(m_annotation.get());
    return line ? codeOrNull(::scriptingStartLineShape(*line)) : QVariant();
}

void VRL_ScriptAnnotation::setScriptingStartLineShape(const QVariant& code)
{
    // For an annotation that is not a line the error comes from kindOrFail, and the code is not
    // looked at.
    auto* line = kindOrFail<plat::PDFAnnotationLine>("Only lines have line ends.");
    if (line && codeOrFail(code, VRL_ScriptChecks::lineEnds(), QStringLiteral("scriptingStartLineShape")))
        ::setScriptingStartLineShape(*line, SV::codeFromScript(code));
}

QVariant VRL_ScriptAnnotation::scriptingEndLineShape() const
{
    auto* line = dynamic_cast<plat::PDFAnnotationLine*>(m_annotation.get());
    return line ? codeOrNull(::scriptingEndLineShape(*line)) : QVariant();
}

void VRL_ScriptAnnotation::setScriptingEndLineShape(const QVariant& code)
{
    auto* line = kindOrFail<plat::PDFAnnotationLine>("Only lines have line ends.");
    if (line && codeOrFail(code, VRL_ScriptChecks::lineEnds(), QStringLiteral("scriptingEndLineShape")))
        ::setScriptingEndLineShape(*line, SV::codeFromScript(code));
}

// Null for anything but a button field; push buttons have a control type too, although they have
// no value.
QVariant VRL_ScriptAnnotation::scriptingControlType() const
{
    auto* button = dynamic_cast<plat::PDFAnnotationButtonWidget*>(m_annotation.get());
    return button ? QVariant(VRL_fourCharCodeString(::scriptingControlType(*button))) : QVariant();
}

void VRL_ScriptAnnotation::setScriptingControlType(const QVariant& code)
{
    auto* button = kindOrFail<plat::PDFAnnotationButtonWidget>("Only buttons have a control type.");
    if (button && codeOrFail(code, VRL_ScriptChecks::controlTypes(), QStringLiteral("scriptingControlType")))
        ::setScriptingControlType(*button, SV::codeFromScript(code));
}

QVariant VRL_ScriptAnnotation::fontName() const
{
    auto* field = dynamic_cast<plat::PDFAnnotationTextWidget*>(m_annotation.get());
    // Only the family is given; the size is a property of its own, and both are read from the same
    // font of the field.
    return field ? QVariant(field->font().family()) : QVariant();
}

void VRL_ScriptAnnotation::setFontName(const QVariant& name)
{
    if (auto* field = kindOrFail<plat::PDFAnnotationTextWidget>("Only text fields have a font."))
        ::setFontName(*field, name.toString());
}

QVariant VRL_ScriptAnnotation::fontSize() const
{
    auto* field = dynamic_cast<plat::PDFAnnotationTextWidget*>(m_annotation.get());
    return field ? QVariant(field->font().pointSizeF()) : QVariant();
}

void VRL_ScriptAnnotation::setFontSize(const QVariant& size)
{
    auto* field = kindOrFail<plat::PDFAnnotationTextWidget>("Only text fields have a font.");
    // The range includes both ends, so a size of 0 is accepted. The check on field comes first to
    // avoid a second error when the annotation is no text field.
    if (field && numberInOrFail(size, 0, kLargestGeometryNumber, QStringLiteral("fontSize")))
        ::setFontSize(*field, size.toDouble());
}

// ---- the action's typed properties ----------------------------------------------------------------

QJSValue VRL_ScriptAnnotation::actionPage() const
{
    scriptEngine()->setLastError({});
    // A target that is missing or is not a VRL_PDFPage reads as null. The script page is made with
    // this annotation's document, in line with setActionPage, which accepts only pages of that
    // document.
    const auto page
        = m_annotation ? std::dynamic_pointer_cast<VRL_PDFPage>(::actionPage(*m_annotation)) : nullptr;
    return page ? wrap(new VRL_ScriptPage(scriptEngine(), m_document, page)) : QJSValue(QJSValue::NullValue);
}

void VRL_ScriptAnnotation::setActionPage(const QJSValue& value)
{
    scriptEngine()->setLastError({});
    if (!editable())
        return;
    // The kind of action is settled before the value is examined, so a wrong page passed to a link
    // without a go-to action yields the error about the action, not one about the page.
    if (!dynamic_cast<plat::PDFActionGoTo*>(m_annotation->mouseUpAction().get())) {
        // The model's own text, for the same failure on every kind of action.
        ::setActionPage(*m_annotation, nullptr);
        return;
    }
    if (const auto page = pageOrFail(value, m_document, QStringLiteral("actionPage")))
        ::setActionPage(*m_annotation, page);
}

QVariant VRL_ScriptAnnotation::actionPoint() const
{
    scriptEngine()->setLastError({});
    const auto point = m_annotation ? ::actionPoint(*m_annotation) : std::nullopt;
    return point ? QVariant(SV::scriptPoint(*point)) : QVariant();
}

void VRL_ScriptAnnotation::setActionPoint(const QVariant& value)
{
    scriptEngine()->setLastError({});
    // A point such as [10, 20] passes; a list of one number, or one holding strings, is refused by
    // pointOrFail before the model is called.
    if (editable() && pointOrFail(value, QStringLiteral("actionPoint")))
        ::setActionPoint(*m_annotation, SV::pointFromScript(value));
}

QVariant VRL_ScriptAnnotation::actionName() const
{
    scriptEngine()->setLastError({});
    return m_annotation ? codeOrNull(::actionName(*m_annotation)) : QVariant();
}

void VRL_ScriptAnnotation::setActionName(const QVariant& code)
{
    scriptEngine()->setLastError({});
    if (editable())
        ::setActionName(*m_annotation, SV::codeFromScript(code));
}

// Rebuilds the model's map as a JavaScript object, because its page has to become a script page
// and its point a script point. The page entry may be null while the destination itself is not;
// only an empty map makes the whole result null.
QJSValue VRL_ScriptAnnotation::scriptingDestination() const
{
    const QVariantMap d = m_annotation ? ::scriptingDestination(*m_annotation).toMap() : QVariantMap();
    const auto page = std::dynamic_pointer_cast<VRL_PDFPage>(
        d.value(QStringLiteral("page")).value<std::shared_ptr<plat::PDFPage>>());
    if (d.isEmpty())
        return QJSValue(QJSValue::NullValue);
    QJSValue out = scriptEngine()->jsEngine().newObject();
    out.setProperty(QStringLiteral("page"),
        page ? wrap(new VRL_ScriptPage(scriptEngine(), m_document, page)) : QJSValue(QJSValue::NullValue));
    out.setProperty(QStringLiteral("targetPoint"),
        scriptEngine()->jsEngine().toScriptValue(
            SV::scriptPoint(d.value(QStringLiteral("targetPoint")).toPointF())));
    return out;
}

QVariant VRL_ScriptAnnotation::scriptingRemoteDestination() const
{
    QVariantMap d = m_annotation ? ::scriptingRemoteDestination(*m_annotation).toMap() : QVariantMap();
    if (d.isEmpty())
        return {};
    // Replaces the model's point under the same key and leaves the other entries as they came. If
    // the map has no point, the conversion yields 0, 0.
    d.insert(
        QStringLiteral("targetPoint"), SV::scriptPoint(d.value(QStringLiteral("targetPoint")).toPointF()));
    return d;
}

QVariant VRL_ScriptAnnotation::scriptingURL() const
{
    return m_annotation ? ::scriptingURL(*m_annotation) : QVariant();
}
