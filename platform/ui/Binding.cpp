/*
 * Keeps one widget property and one model value equal by pushing changes both ways through a
 * single object parented to the widget. bind() resolves the property, drops an earlier binding on
 * it, hooks up the model side and then the view side, and finishes with a first updateView().
 * Model changes arrive at updateView(), which transforms and writes to the widget; view changes
 * arrive at viewChanged() and go through commit(). Two flags, m_updatingView and m_writing, stop
 * one direction from setting off the other again.
 */
#include "platform/ui/Binding.h"

#include "platform/kv/KVObject.h"
#include "platform/kv/KeyPathObserver.h"
#include "platform/kv/ValueTransformer.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QMetaMethod>

namespace plat {

namespace {

// An empty name gives the class's user property, and an unknown name gives an invalid
// QMetaProperty, which callers must test with isValid().
QMetaProperty findProperty(QObject* widget, const QByteArray& name)
{
    const QMetaObject* mo = widget->metaObject();
    if (name.isEmpty())
        return mo->userProperty();
    const int i = mo->indexOfProperty(name.constData());
    return i < 0 ? QMetaProperty() : mo->property(i);
}

// Name of the dynamic property on the widget that holds its binding. Callers pass the resolved
// property name, so binding a line edit with an empty name or with "text" ends at the same key,
// "_plat_binding_text".
QByteArray propertyKey(const QByteArray& name)
{
    return "_plat_binding_" + name;
}

bool isTextProperty(const QMetaProperty& p)
{
    return p.metaType() == QMetaType::fromType<QString>();
}

} // namespace

Binding::Binding(
    QObject* widget, const QMetaProperty& property, const QString& keyPath, const BindingOptions& options)
    : QObject(widget)
    , m_property(property)
    , m_keyPath(keyPath)
    , m_options(options)
{
    // A name takes precedence over a transformer object. When the name is not found, m_transformer
    // stays null and values pass through unchanged in both directions.
    if (!options.valueTransformerName.isEmpty()) {
        m_transformer = ValueTransformers::named(options.valueTransformerName);
        if (!m_transformer)
            qWarning("Binding: no value transformer named %s", qPrintable(options.valueTransformerName));
    } else {
        m_transformer = options.valueTransformer;
    }
}

Binding::~Binding() = default;

Binding* Binding::bind(QObject* widget, const QByteArray& widgetProperty, KVObject* model,
    const QString& keyPath, const BindingOptions& options)
{
    if (!widget || !model || keyPath.isEmpty())
        return nullptr;
    const QMetaProperty p = findProperty(widget, widgetProperty);
    if (!p.isValid())
        return nullptr;
    // This must come before the new binding is stored under the same key, or unbind() would find
    // and delete the new one.
    unbind(widget, p.name());
    auto* b = new Binding(widget, p, keyPath, options);
    b->m_kvModel = model;
    // The first key's observation ends when the model dies: then nothing is
    // read or written any more.
    const QString firstKey = keyPath.section(QLatin1Char('.'), 0, 0);
    b->m_alive = std::make_unique<Observation>(model->addObserver(firstKey, [](const KVChange&) {}));
    // While commit() writes, the observer stays quiet, because commit() calls updateView() itself
    // once the model has settled.
    b->m_pathObserver
        = std::make_unique<KeyPathObserver>(model, keyPath, [b](const QVariant&, const QVariant&) {
              if (!b->m_writing)
                  b->updateView();
          });
    widget->setProperty(propertyKey(p.name()).constData(), QVariant::fromValue(static_cast<QObject*>(b)));
    b->connectView();
    b->updateView();
    return b;
}

Binding* Binding::bind(QObject* widget, const QByteArray& widgetProperty, QObject* model,
    const QString& keyPath, const BindingOptions& options)
{
    if (!widget || !model || keyPath.isEmpty())
        return nullptr;
    const QMetaProperty p = findProperty(widget, widgetProperty);
    if (!p.isValid())
        return nullptr;
    unbind(widget, p.name());
    auto* b = new Binding(widget, p, keyPath, options);
    b->m_qModel = model;
    // Follow the first key's notify signal.
    const QString firstKey = keyPath.section(QLatin1Char('.'), 0, 0);
    // For a path such as "a.b" only the notify signal of a is followed. If the model has no such
    // property or signal, nothing is connected, and the view is refreshed only by explicit
    // updateView() calls, including the one that ends commit().
    const int pi = model->metaObject()->indexOfProperty(firstKey.toUtf8().constData());
    if (pi >= 0) {
        const QMetaProperty mp = model->metaObject()->property(pi);
        if (mp.hasNotifySignal())
            QObject::connect(model, mp.notifySignal(), b,
                b->metaObject()->method(b->metaObject()->indexOfSlot("updateView()")));
    }
    widget->setProperty(propertyKey(p.name()).constData(), QVariant::fromValue(static_cast<QObject*>(b)));
    b->connectView();
    b->updateView();
    return b;
}

Binding* Binding::bindingFor(QObject* widget, const QByteArray& widgetProperty)
{
    if (!widget)
        return nullptr;
    const QMetaProperty p = findProperty(widget, widgetProperty);
    if (!p.isValid())
        return nullptr;
    return qobject_cast<Binding*>(widget->property(propertyKey(p.name()).constData()).value<QObject*>());
}

void Binding::unbind(QObject* widget, const QByteArray& widgetProperty)
{
    Binding* b = bindingFor(widget, widgetProperty);
    if (!b)
        return;
    // The entry is cleared before the delete so that bindingFor() cannot return a dangling
    // pointer.
    widget->setProperty(propertyKey(b->m_property.name()).constData(), QVariant());
    delete b;
}

bool Binding::isReadOnly() const
{
    return m_transformer && !m_transformer->allowsReverseTransformation();
}

void Binding::connectView()
{
    QObject* w = widget();
    // Text fields write back when editing ends, unless continuous.
    if (auto* edit = qobject_cast<QLineEdit*>(w);
        edit && !m_options.continuouslyUpdatesValue && m_property.name() == QByteArray("text")) {
        // The early return matters: also connecting the notify signal would write to the model at
        // every keystroke.
        connect(edit, &QLineEdit::editingFinished, this, &Binding::viewChanged);
        return;
    }
    if (m_property.hasNotifySignal()) {
        // The signal is known only at run time, so the slot is looked up as a QMetaMethod too; its
        // name must match the declared slot exactly.
        const int slot = metaObject()->indexOfSlot("viewChanged()");
        if (slot >= 0) {
            connect(w, m_property.notifySignal(), this, metaObject()->method(slot));
            return;
        }
    }
    // Without a notify signal the view is only written by commit().
}

// m_kvModel is a plain pointer and may be used only while the m_alive observation is active. A
// QObject model is held by a QPointer, which turns null by itself.
bool Binding::modelAlive() const
{
    if (m_kvModel)
        return m_alive && m_alive->isActive();
    return !m_qModel.isNull();
}

QVariant Binding::modelValue() const
{
    if (!modelAlive())
        return {};
    if (m_kvModel)
        return m_kvModel->valueForKeyPath(m_keyPath);
    return KeyValue::valueForKeyPath(QVariant::fromValue(m_qModel.data()), m_keyPath);
}

bool Binding::setModelValue(const QVariant& value)
{
    if (!modelAlive())
        return false;
    if (m_kvModel)
        return m_kvModel->setValueForKeyPath(value, m_keyPath);
    return KeyValue::setValueForKeyPath(QVariant::fromValue(m_qModel.data()), value, m_keyPath);
}

QVariant Binding::viewValue() const
{
    QVariant v = modelValue();
    if (m_transformer)
        v = m_transformer->transformedValue(v);
    // Text properties are left out because updateView() puts their placeholder into
    // placeholderText; written as real text, it could be committed to the model. With a
    // placeholder of 0 on an integer property, a nil model value yields 0 here.
    if ((!v.isValid() || v.isNull()) && m_options.nullPlaceholder.isValid() && !isTextProperty(m_property))
        v = m_options.nullPlaceholder;
    return v;
}

void Binding::updateView()
{
    QObject* w = widget();
    if (!w || m_updatingView)
        return;
    // Writing the property may emit its notify signal, which leads to viewChanged(); the flag
    // makes that call return instead of committing the value just shown.
    m_updatingView = true;
    QVariant v = viewValue();
    if (isTextProperty(m_property)) {
        // Text views show a nil as empty text with the placeholder greyed in.
        if (!v.isValid() || v.isNull()) {
            if (m_options.nullPlaceholder.isValid()
                && w->metaObject()->indexOfProperty("placeholderText") >= 0)
                w->setProperty("placeholderText", m_options.nullPlaceholder.toString());
            v = QString();
        } else {
            v = v.toString();
        }
    }
    if (v.isValid() && v.metaType() != m_property.metaType()) {
        // The conversion works on a copy because a failed convert() does not keep the old value. A
        // string "90" for an int property becomes 90, while a value that can't be converted is
        // passed on as it was.
        QVariant converted = v;
        if (converted.convert(m_property.metaType()))
            v = converted;
    }
    // An equal value is not written, which for a line edit avoids a setText() that would move the
    // cursor.
    if (w->property(m_property.name()) != v)
        m_property.write(w, v);
    m_updatingView = false;
}

void Binding::viewChanged()
{
    if (m_updatingView)
        return;
    commit();
}

// Reads the widget, turns an empty text into a nil, applies the reverse transformation and writes
// the result to the model. Returns false without touching either side when the binding is
// read-only or the model is gone.
bool Binding::commit()
{
    if (isReadOnly() || !modelAlive())
        return false;
    QObject* w = widget();
    QVariant v = m_property.read(w);
    // An empty text is no value at all.
    if (v.metaType() == QMetaType::fromType<QString>() && v.toString().isEmpty())
        v = QVariant();
    if (m_transformer)
        v = m_transformer->reverseTransformedValue(v);
    m_writing = true;
    const bool ok = setModelValue(v);
    m_writing = false;
    // Show what the model holds now: a refused value, or one it adjusted
    // (a nil replaced by setNilValueForKey).
    updateView();
    // The signal carries the value after the reverse transformation, not the text the user typed,
    // and comes after the view already shows the model's value again.
    if (!ok)
        emit valueRefused(v);
    return ok;
}

} // namespace plat
