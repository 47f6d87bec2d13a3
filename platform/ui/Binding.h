// Bindings: a widget property kept equal to a model value at a key path, in
// both directions. The model is a KVObject (observed by key path) or a
// QObject (observed through its property's notify signal).
//
//   plat::Binding::bind(spinBox, "value", page, "rotation");
//   plat::BindingOptions o;
//   o.valueTransformerName = "MinusOneNotFoundElsePlusOneTransformer";
//   plat::Binding::bind(combo, "currentIndex", layout, "selection", o);
//
// A named or given transformer turns model values into view values, and
// back when it allows reversing (otherwise the binding only reads). A nil
// model value shows the null placeholder. An empty text from the view is a
// nil, which the model turns into a value of its own (setNilValueForKey).
// Text fields write back when editing ends unless the binding is continuous.
// A value the model refuses is replaced in the view by the model's value.
#pragma once

#include <QByteArray>
#include <QMetaProperty>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <memory>
#include <vector>

namespace plat {

class KVObject;
class KeyPathObserver;
class Observation;
class ValueTransformer;

struct BindingOptions
{
    QString valueTransformerName;
    std::shared_ptr<const ValueTransformer> valueTransformer; // used when no name is given
    QVariant nullPlaceholder;
    bool continuouslyUpdatesValue = false;
};

class Binding : public QObject
{
    Q_OBJECT
public:
    // An empty widgetProperty binds the widget's user property (the text of
    // a line edit, the value of a spin box, the checked state of a button...).
    // The binding belongs to the widget; binding the same property again
    // replaces the earlier binding. Null when the widget has no such property.
    static Binding* bind(QObject* widget, const QByteArray& widgetProperty, KVObject* model,
        const QString& keyPath, const BindingOptions& options = {});
    static Binding* bind(QObject* widget, const QByteArray& widgetProperty, QObject* model,
        const QString& keyPath, const BindingOptions& options = {});
    static void unbind(QObject* widget, const QByteArray& widgetProperty = {});
    static Binding* bindingFor(QObject* widget, const QByteArray& widgetProperty = {});

    ~Binding() override;

    QObject* widget() const { return parent(); }
    QByteArray widgetProperty() const { return m_property.name(); }
    QString keyPath() const { return m_keyPath; }
    bool isReadOnly() const;

    // The model's value as the view shows it (transformed, placeholder applied).
    QVariant viewValue() const;
public slots:
    // Shows the model's value in the widget now.
    void updateView();
    // Writes the widget's value to the model now; false when refused.
    bool commit();

signals:
    // The model refused a value from the view.
    void valueRefused(const QVariant& value);

private slots:
    void viewChanged();

private:
    Binding(QObject* widget, const QMetaProperty& property, const QString& keyPath,
        const BindingOptions& options);
    void connectView();
    bool modelAlive() const;
    QVariant modelValue() const;
    bool setModelValue(const QVariant& value);

    QMetaProperty m_property;
    QString m_keyPath;
    BindingOptions m_options;
    std::shared_ptr<const ValueTransformer> m_transformer;
    KVObject* m_kvModel = nullptr;
    QPointer<QObject> m_qModel;
    std::unique_ptr<KeyPathObserver> m_pathObserver;
    std::unique_ptr<Observation> m_alive; // ends when the KVObject dies
    bool m_updatingView = false;
    bool m_writing = false;
};

} // namespace plat
