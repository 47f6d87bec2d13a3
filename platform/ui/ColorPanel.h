// The shared colour panel: a non-modal colour chooser (with opacity when
// asked) in a utility window. A colour the user picks goes to the active
// colour well when there is one; otherwise the panel's action ("changeColor"
// by default) is sent to its target, or along the responder chain from the
// main window. Every pick also posts "NSColorPanelColorDidChangeNotification".
#pragma once

#include "platform/ui/Panel.h"

#include <QColor>
#include <QPointer>

#include <functional>

class QColorDialog;

namespace plat {

class ColorWell;

class ColorPanel : public Panel
{
    Q_OBJECT
public:
    // The one panel of the application (made on first use).
    static ColorPanel* shared();
    static bool sharedExists();
    // Calls connect with the shared panel once it exists (at once when it
    // does) while context lives: whoever follows the panel's picks does not
    // make it (a colour chooser of many controls) before the user asks for it.
    static void whenShared(QObject* context, std::function<void(ColorPanel*)> connect);

    QColor color() const;
    // Shows a colour without sending it anywhere.
    void setColor(const QColor& color);

    void setShowsAlpha(bool shows);
    bool showsAlpha() const;

    // Explicit receiver of the action (null: the responder chain).
    void setTarget(QObject* target) { m_target = target; }
    QObject* target() const { return m_target; }
    void setAction(const QString& action) { m_action = action; }
    QString action() const { return m_action; }

    ColorWell* activeWell() const { return m_activeWell; }
    QColorDialog* chooser() const { return m_chooser; }

    // As if the user picked color in the chooser.
    void userPickedColor(const QColor& color);

signals:
    // Every colour the user picked.
    void colorChanged(const QColor& color);

private:
    friend class ColorWell;
    explicit ColorPanel(QWidget* parent = nullptr);
    ~ColorPanel() override;
    void setActiveWell(ColorWell* well);

    QColorDialog* m_chooser = nullptr;
    QPointer<QObject> m_target;
    QString m_action = QStringLiteral("changeColor");
    QPointer<ColorWell> m_activeWell;
    bool m_settingColor = false;
    bool m_pickPending = false;
};

} // namespace plat
