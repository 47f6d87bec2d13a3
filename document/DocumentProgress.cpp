/*
 * Keeps the busy, cancel and closing flags of a document together with a count of ribbon requests,
 * and pushes the result into whatever widgets are attached. Control runs from a begin call through
 * a show, which raises the ribbon and perhaps the veil, to an end call that hides the ribbon at
 * once or through a timer. Bar and text changes are stored in members first, and updateView() then
 * copies them to the progress view. Steps reported from a worker are queued to this object's
 * thread, so the plain members change there and only the flags are atomic.
 */
#include "document/DocumentProgress.h"
#include "document/DocumentStrings.h"

#include "platform/l10n/Strings.h"
#include "platform/ui/OverlayWidget.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMutex>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QThread>
#include <QTimer>
#include <QVariantAnimation>
#include <algorithm>

namespace {

using VRL_DocumentStrings::text;

// The progress text: one line as wide as the ribbon leaves it, cut short
// with an ellipsis (the whole text in its tooltip). Its length never sets
// the ribbon's width, and so the window's: a long failure message would
// widen the window by itself.
class ProgressLabel : public QLabel
{
public:
    using QLabel::QLabel;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        const QRect area = contentsRect();
        p.setPen(palette().color(QPalette::WindowText));
        // Elided afresh at each paint, so the label still holds the whole text and shows more of
        // it when the window widens. Inside this class text() is QLabel's getter, not the string
        // table helper.
        p.drawText(area, int(alignment()), fontMetrics().elidedText(text(), Qt::ElideRight, area.width()));
    }
};

} // namespace

// ---------------------------------------------------------------------------
// VRL_ProgressView

VRL_ProgressView::VRL_ProgressView(QWidget* parent)
    : VRL_GradientbarView(parent)
    , m_bar(new QProgressBar(this))
    , m_label(new ProgressLabel(this))
    , m_cancel(new QPushButton(text("Cancel"), this))
{
    setObjectName(QStringLiteral("progressView"));
    m_bar->setObjectName(QStringLiteral("progressBar"));
    m_label->setObjectName(QStringLiteral("progressLabel"));
    m_cancel->setObjectName(QStringLiteral("progressCancelButton"));
    m_bar->setTextVisible(false);
    m_bar->setMinimumWidth(160);
    m_label->setTextFormat(Qt::PlainText);
    // Ignored makes the layout disregard the label's size hint; its width comes from the stretch
    // factors, one part to the bar's two.
    m_label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(12, 6, 12, 6);
    layout->addWidget(m_label, 1);
    layout->addWidget(m_bar, 2);
    layout->addWidget(m_cancel);
}

// ---------------------------------------------------------------------------
// DocumentProgress

DocumentProgress::DocumentProgress(QObject* parent)
    : QObject(parent)
{
}

// The slide is a child of the ribbon, so it would outlive this object. Once it has finished it has
// deleted itself and the pointer is null, which delete accepts.
DocumentProgress::~DocumentProgress()
{
    // A slide still under way stops where it is: it no longer answers to us.
    delete m_slide.data();
}

// Runs the functor at once on this object's thread and queues it from any other. A queued one runs
// after the caller has returned, so callers capture their arguments by value.
template <class F> void DocumentProgress::onMain(F&& f)
{
    if (QThread::currentThread() == thread())
        f();
    else
        QMetaObject::invokeMethod(this, std::forward<F>(f), Qt::QueuedConnection);
}

// Only raises or clears the flag: the running job has to poll it and stop by itself.
void DocumentProgress::setUserCancelRequested(bool on)
{
    m_cancel = on;
}

void DocumentProgress::setClosing()
{
    // Raising the cancel flag as well reaches jobs that poll only that one.
    m_closing = true;
    m_cancel = true;
}

// Busy is a flag, not a count: a second begin emits no second busyChanged, and the first end
// clears it.
void DocumentProgress::beginLongWindedOperation(bool veilWindow)
{
    const bool was = m_busy.exchange(true);
    m_cancel = false;
    // Only remembered here. The veil goes up when the ribbon is shown, so begin has to come before
    // the show.
    m_veilWindow = veilWindow;
    setCancellable(true);
    if (!was)
        emit busyChanged(true);
}

void DocumentProgress::setCancellable(bool cancellable)
{
    m_cancellable = cancellable;
    updateView();
}

void DocumentProgress::endLongWindedOperation(bool wrapUp)
{
    // Busy has to be cleared before the hide below, which does nothing more than count while an
    // operation is in progress.
    const bool was = m_busy.exchange(false);
    m_cancel = false;
    if (m_veil)
        m_veil->animateOpacity(0.0);
    if (was)
        emit busyChanged(false);
    if (wrapUp)
        wrapUpProgressRibbon();
    else
        hideTopRibbonAnimated(true);
}

void DocumentProgress::endLongWindedOperationWithError(const QString& error)
{
    // The text is set first so that the ribbon already carries it when the wrap-up delay starts.
    setProgressText(error);
    endLongWindedOperation(true);
}

// Leaves m_requests alone: a hide here would use up the request of some other caller.
void DocumentProgress::endLongWindedOperationWithoutRibbon()
{
    const bool was = m_busy.exchange(false);
    m_cancel = false;
    if (m_veil)
        m_veil->animateOpacity(0.0);
    if (was)
        emit busyChanged(false);
}

void DocumentProgress::showTopRibbonForTabAtIndex(int tab, bool animated)
{
    // Counted even when the ribbon is already up. After two shows the first hide leaves 1 and the
    // ribbon stays; the second reaches 0 and slides it away.
    ++m_requests;
    if (m_shown)
        return; // the caller that has it up keeps its tab
    m_tab = tab;
    if (m_ribbon && tab >= 0 && tab < m_ribbon->count())
        m_ribbon->setCurrentIndex(tab);
    m_shown = true;
    slideRibbon(true, animated);
    if (m_veil && longWindedOperationInProgress() && m_veilWindow) {
        if (m_animationMs > 0 && animated)
            m_veil->animateOpacity(BusyVeilOpacity);
        else
            m_veil->setOpacity(BusyVeilOpacity);
    }
    fitVeil(animated);
    emit topRibbonShownChanged(true);
}

void DocumentProgress::hideTopRibbonAnimated(bool animated)
{
    // Taken away before the checks, so a hide refused because the document is busy has still used
    // its request.
    --m_requests;
    if (!m_shown || isClosing() || m_requests > 0 || longWindedOperationInProgress())
        return;
    // Hides refused while busy can push the count below zero. Left at -1, two later shows would
    // give 1 and the first hide would already remove the ribbon.
    m_requests = 0;
    m_shown = false;
    slideRibbon(false, animated);
    if (m_veil) {
        if (m_animationMs > 0 && animated)
            m_veil->animateOpacity(0.0);
        else
            m_veil->setOpacity(0.0);
    }
    fitVeil(animated);
    emit topRibbonShownChanged(false);
}

void DocumentProgress::showProgressRibbonAnimated(bool animated)
{
    showTopRibbonForTabAtIndex(0, animated);
}

void DocumentProgress::showProgressRibbonWithMinValue(double minimum, double maximum, bool animated)
{
    m_indeterminate = false;
    m_barRunning = true;
    m_min = minimum;
    // A maximum below the minimum is raised to it, because std::clamp() needs ordered bounds when
    // values are set later.
    m_max = std::max(minimum, maximum);
    m_value = minimum;
    updateView();
    showProgressRibbonAnimated(animated);
}

void DocumentProgress::setupAndShowProgressRibbonWithInitialText(const QString& text)
{
    m_text = text;
    m_indeterminate = true;
    m_barRunning = true;
    updateView();
    emit progressTextChanged(text);
    showProgressRibbonAnimated(true);
}

void DocumentProgress::wrapUpProgressRibbon()
{
    // With this off, updateView() leaves the busy range, so an indeterminate bar stops moving.
    m_barRunning = false;
    updateView();
    // Each wrap-up stands for one show: it takes exactly one request away.
    auto* timer = new QTimer(this);
    timer->setSingleShot(true);
    timer->setObjectName(QStringLiteral("wrapUp"));
    connect(timer, &QTimer::timeout, this, [this, timer] {
        timer->deleteLater();
        // deleteLater() keeps the timer as a child until the event loop returns. Without its name
        // isWrappingUp() no longer finds it, even from a slot called by the hide below.
        timer->setObjectName(QString());
        hideTopRibbonAnimated(true);
    });
    timer->start(m_wrapUpMs);
}

bool DocumentProgress::isWrappingUp() const
{
    const auto timers = findChildren<QTimer*>(QStringLiteral("wrapUp"), Qt::FindDirectChildrenOnly);
    return !timers.isEmpty();
}

namespace {
QMutex g_stepProbeMutex;
DocumentProgress::StepProbe g_stepProbe;

void probeStep(DocumentProgress& progress)
{
    DocumentProgress::StepProbe probe;
    {
        // The probe is copied under the lock and called after it is released, so a probe may
        // itself call setStepProbe() without deadlock.
        QMutexLocker lock(&g_stepProbeMutex);
        probe = g_stepProbe;
    }
    if (probe)
        probe(progress);
}
} // namespace

void DocumentProgress::setStepProbe(StepProbe probe)
{
    QMutexLocker lock(&g_stepProbeMutex);
    g_stepProbe = std::move(probe);
}

void DocumentProgress::setProgressValue(double value)
{
    probeStep(*this);
    onMain([this, value] {
        m_value = std::clamp(value, m_min, m_max);
        updateView();
    });
}

void DocumentProgress::incrementProgressBy(double delta)
{
    probeStep(*this);
    onMain([this, delta] {
        // The sum is formed on the main thread, so steps from several workers add up. In a range
        // of 0 to 100, 95 plus 10 stops at 100.
        m_value = std::clamp(m_value + delta, m_min, m_max);
        updateView();
    });
}

void DocumentProgress::setProgressText(const QString& text)
{
    probeStep(*this);
    onMain([this, text] {
        m_text = text;
        updateView();
        emit progressTextChanged(text);
    });
}

void DocumentProgress::attachViews(QStackedWidget* ribbon, VRL_ProgressView* view, plat::OverlayWidget* veil)
{
    m_ribbon = ribbon;
    m_view = view;
    m_veil = veil;
    if (m_view) {
        connect(m_view->cancelButton(), &QPushButton::clicked, this, [this] {
            setUserCancelRequested(true);
            emit cancelRequested();
        });
    }
    if (m_ribbon) {
        // Views may be attached after a show, so they take the current state without a slide.
        m_ribbon->setMaximumHeight(m_shown ? RibbonHeight : 0);
        m_ribbon->setVisible(m_shown);
    }
    updateView();
    fitVeil(false);
}

void DocumentProgress::slideRibbon(bool in, bool animated)
{
    if (!m_ribbon)
        return;
    // A slide stopped midway does not emit finished(), so its handler cannot change the visibility
    // under the new slide.
    if (m_slide)
        m_slide->stop();
    QStackedWidget* ribbon = m_ribbon;
    if (!animated || m_animationMs <= 0) {
        ribbon->setMaximumHeight(in ? RibbonHeight : 0);
        ribbon->setVisible(in);
        return;
    }
    ribbon->setVisible(true);
    // The slide belongs to the ribbon: a window taken apart while it runs
    // takes the slide with it, so nothing drives a widget that has gone.
    auto* anim = new QVariantAnimation(ribbon);
    // Starts from the height reached: a slide in stopped at 20 goes back from 20 to 0. A maximum
    // above RibbonHeight, such as Qt's unlimited default, counts as closed.
    anim->setStartValue(ribbon->maximumHeight() > RibbonHeight ? 0 : ribbon->maximumHeight());
    anim->setEndValue(in ? RibbonHeight : 0);
    anim->setDuration(m_animationMs);
    anim->setEasingCurve(QEasingCurve::InOutQuad);
    connect(anim, &QVariantAnimation::valueChanged, ribbon,
        [ribbon](const QVariant& v) { ribbon->setMaximumHeight(v.toInt()); });
    connect(
        anim, &QVariantAnimation::finished, ribbon, [self = QPointer<DocumentProgress>(this), ribbon, in] {
            // Checked at the end, since the document's progress may be gone or the ribbon hidden
            // by then.
            ribbon->setVisible(in && self && self->m_shown);
        });
    m_slide = anim;
    anim->start(QAbstractAnimation::DeleteWhenStopped);
}

// Reads m_shown, so callers update that first. With the ribbon up the margin is 44 - 1 = 43.
void DocumentProgress::fitVeil(bool animated)
{
    if (!m_veil)
        return;
    // The ribbon stays uncovered so that its Cancel button can be pressed.
    m_veil->resizeWithTopMargin(m_shown ? RibbonHeight - 1 : 0, animated && m_animationMs > 0);
}

void DocumentProgress::updateView()
{
    if (!m_view)
        return;
    QProgressBar* bar = m_view->progressBar();
    if (m_indeterminate && m_barRunning) {
        bar->setRange(0, 0); // Qt's busy bar
    } else {
        // The bar counts in thousandths of the range so that fractional
        // values still move it.
        bar->setRange(0, 1000);
        // For a range of 1 to 4 and a value of 3, 2 / 3 * 1000 + 0.5 gives 667. An empty range
        // avoids the division and shows 0 while running, full once stopped.
        const double span = m_max - m_min;
        bar->setValue(span > 0 ? int((m_value - m_min) / span * 1000.0 + 0.5) : (m_barRunning ? 0 : 1000));
    }
    m_view->progressLabel()->setText(m_text);
    m_view->progressLabel()->setToolTip(m_text);
    m_view->cancelButton()->setEnabled(m_cancellable);
}
