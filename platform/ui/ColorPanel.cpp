/*
 * Runs the single shared colour panel and routes each pick to its receiver. Changes in the
 * embedded chooser are gathered into one queued call to userPickedColor(), which announces the
 * colour and then hands it to the active well, the target or the responder chain. Callers who only
 * want to follow the panel wait in a list until shared() creates it. The panel and the wells call
 * each other when activity changes, so the order of assignments in setActiveWell() matters.
 */
#include "platform/ui/ColorPanel.h"

#include "platform/notify/Names.h"
#include "platform/notify/NotificationCenter.h"
#include "platform/ui/ColorWell.h"
#include "platform/ui/MainWindowTracker.h"
#include "platform/ui/ResponderChain.h"

#include <QColorDialog>
#include <QCoreApplication>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>
#include <vector>

namespace plat {

namespace {
ColorPanel* g_shared = nullptr;

struct Waiting
{
    QPointer<QObject> context;
    std::function<void(ColorPanel*)> connect;
};
// Connections waiting for the panel (main thread).
std::vector<Waiting>& waiting()
{
    static std::vector<Waiting> list;
    return list;
}
} // namespace

ColorPanel* ColorPanel::shared()
{
    if (!g_shared) {
        g_shared = new ColorPanel;
        // Lives until the application ends.
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, [] {
            delete g_shared;
            g_shared = nullptr;
        });
        // The list is emptied before the calls, and g_shared is already set, so a callback that
        // calls whenShared() again is served at once and does not alter the list being walked.
        for (Waiting& w : std::exchange(waiting(), {}))
            if (w.context)
                w.connect(g_shared);
    }
    return g_shared;
}

void ColorPanel::whenShared(QObject* context, std::function<void(ColorPanel*)> connect)
{
    if (!context || !connect)
        return;
    if (g_shared) {
        connect(g_shared);
        return;
    }
    auto& list = waiting();
    // Entries whose context has died are dropped at each addition, so the list does not keep
    // growing while the panel is never opened.
    list.erase(
        std::remove_if(list.begin(), list.end(), [](const Waiting& w) { return !w.context; }), list.end());
    list.push_back({ context, std::move(connect) });
}

bool ColorPanel::sharedExists()
{
    return g_shared != nullptr;
}

ColorPanel::ColorPanel(QWidget* parent)
    : Panel(parent)
{
    MainWindowTracker::install();
    setWindowTitle(QCoreApplication::translate("ColorPanel", "Colors"));
    setObjectName(QStringLiteral("plat_ColorPanel"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_chooser = new QColorDialog(this);
    // Makes the dialog an ordinary child that can sit in the layout instead of a window of its
    // own; a native dialog could not be embedded this way.
    m_chooser->setWindowFlags(Qt::Widget);
    m_chooser->setOptions(QColorDialog::NoButtons | QColorDialog::DontUseNativeDialog);
    layout->addWidget(m_chooser);
    m_chooser->show();
    // The chooser reports one pick in several steps (colour, then opacity):
    // they are sent as one, on the next turn of the event loop.
    connect(m_chooser, &QColorDialog::currentColorChanged, this, [this](const QColor&) {
        // Changes made by setColor() are not picks. Once a call is queued, further steps need no
        // call of their own, since the queued one reads the chooser's colour at delivery: a colour
        // step followed by an opacity step gives one pick with both.
        if (m_settingColor || m_pickPending)
            return;
        m_pickPending = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                m_pickPending = false;
                userPickedColor(m_chooser->currentColor());
            },
            Qt::QueuedConnection);
    });
    connect(this, &Panel::visibleChanged, this, [this](bool visible) {
        // A well stops taking colours when the panel goes away.
        if (!visible && m_activeWell)
            m_activeWell->deactivate();
    });
}

ColorPanel::~ColorPanel()
{
    if (g_shared == this)
        g_shared = nullptr;
}

QColor ColorPanel::color() const
{
    return m_chooser->currentColor();
}

void ColorPanel::setColor(const QColor& color)
{
    // The chooser emits currentColorChanged during this call, so the flag has to surround it.
    m_settingColor = true;
    m_chooser->setCurrentColor(color);
    m_settingColor = false;
}

void ColorPanel::setShowsAlpha(bool shows)
{
    m_chooser->setOption(QColorDialog::ShowAlphaChannel, shows);
}

bool ColorPanel::showsAlpha() const
{
    return m_chooser->testOption(QColorDialog::ShowAlphaChannel);
}

void ColorPanel::userPickedColor(const QColor& picked)
{
    QColor c = picked;
    // Without an opacity control the pick is made opaque: an alpha of 128 becomes 255, and the
    // chooser is brought in line through setColor(), which sends nothing.
    if (!showsAlpha())
        c.setAlpha(255);
    if (c != m_chooser->currentColor())
        setColor(c);
    emit colorChanged(c);
    NotificationCenter::defaultCenter().post(QString(names::ColorPanelColorDidChange), this, {});
    // An active well takes the pick alone, and the action is not sent. A target that has been
    // destroyed reads as null, so the action then goes along the responder chain.
    if (m_activeWell) {
        m_activeWell->takeColorFromPanel(c);
        return;
    }
    if (m_target)
        ResponderChain::perform(m_target, m_action, this);
    else
        ResponderChain::send(m_action, this, MainWindowTracker::responderStart());
}

void ColorPanel::setActiveWell(ColorWell* well)
{
    if (m_activeWell == well)
        return;
    ColorWell* old = m_activeWell;
    // The new well is stored before the old one is deactivated. deactivate() clears the panel's
    // active well only if it is still that well, so the reverse order would go through a needless
    // clearing call.
    m_activeWell = well;
    if (old)
        old->deactivate();
}

} // namespace plat
