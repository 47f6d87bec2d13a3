// The busy and progress state of one document, and its display: the top
// ribbon that slides down over the window's panes with the progress view (a
// bar, a text and a Cancel button), and the veil that dims the window's
// content while a long operation runs.
//
// Every long operation follows the same steps:
//   1. beginLongWindedOperation() on the main thread (busy on, cancel off);
//   2. showProgressRibbonWithMinValue() for a counted run, or
//      setupAndShowProgressRibbonWithInitialText() for an open-ended one;
//   3. while working, setProgressValue()/setProgressText() (from any thread:
//      calls off the main thread are posted to it) and, between items, a
//      look at userCancelRequested();
//   4. endLongWindedOperation(): busy off, veil away, and the ribbon either
//      wrapped up (it stays wrapUpDelay() with the bar stopped) or hidden.
//
// The top ribbon counts its requests: each show adds one, each hide takes
// one away, and the ribbon goes only when a hide finds none left while the
// document is neither busy nor closing. A caller that showed the ribbon hides
// it exactly once; hides while an operation runs leave it up.
//
// The counting works without any view attached (tests, documents without a
// window); attachViews() gives it the widgets to drive.
#pragma once

#include "foundation/widgets/GradientBarView.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <atomic>
#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QVariantAnimation;

namespace plat {
class OverlayWidget;
}

// The progress view of the top ribbon: a text, a bar and a Cancel button on
// the window's gradient bar.
class VRL_ProgressView : public VRL_GradientbarView
{
    Q_OBJECT
public:
    explicit VRL_ProgressView(QWidget* parent = nullptr);

    QProgressBar* progressBar() const { return m_bar; }
    QLabel* progressLabel() const { return m_label; }
    QPushButton* cancelButton() const { return m_cancel; }

private:
    QProgressBar* m_bar;
    QLabel* m_label;
    QPushButton* m_cancel;
};

class DocumentProgress : public QObject
{
    Q_OBJECT
public:
    // Height of the top ribbon when shown, in pixels.
    static constexpr int RibbonHeight = 44;
    // Opacity of the veil while the document is busy.
    static constexpr double BusyVeilOpacity = 0.8;

    explicit DocumentProgress(QObject* parent = nullptr);
    ~DocumentProgress() override;

    // For tests: called on the job's own thread (a worker, or the main
    // thread) each time a job counts a step of its bar or changes its text,
    // before the ribbon shows it; a test cancels there at the step it chooses, and the job sees
    // the cancel before its next step. Empty: nothing is called.
    using StepProbe = std::function<void(DocumentProgress& progress)>;
    static void setStepProbe(StepProbe probe);

    // ---- busy flags: read from any thread; set on the main thread
    bool longWindedOperationInProgress() const { return m_busy.load(); }
    bool userCancelRequested() const { return m_cancel.load(); }
    void setUserCancelRequested(bool on);
    // Whether the operation under way can stop before its end (main
    // thread). One that cannot (a write read back whole, a save) says so
    // after its step 1: the ribbon's Cancel is disabled, and Escape and
    // Edit ▸ Cancel leave it alone. Each beginLongWindedOperation() starts
    // cancellable.
    bool isCancellable() const { return m_cancellable; }
    void setCancellable(bool cancellable);
    bool isClosing() const { return m_closing.load(); }
    // The window will close: background work stops and the ribbon stays as
    // it is. Irreversible.
    void setClosing();

    // Step 1 and step 4 of a long operation (main thread). An operation that
    // leaves the window usable (it reads on a worker and changes nothing
    // until its end) begins without the veil: the page list, scrolling and
    // the menus answer while it runs; commands that change the document stay
    // disabled while it is busy.
    void beginLongWindedOperation(bool veilWindow = true);
    void endLongWindedOperation(bool wrapUp = true);
    // Step 4 of an operation that never showed the ribbon: busy off and the
    // veil away; the ribbon is left to those that showed it.
    void endLongWindedOperationWithoutRibbon();
    // Step 4 of an operation that failed: the ribbon shows why while it
    // wraps up (never an end message that reads as success), and busy off.
    void endLongWindedOperationWithError(const QString& error);

    // ---- the top ribbon (main thread)
    void showTopRibbonForTabAtIndex(int tab, bool animated);
    void hideTopRibbonAnimated(bool animated);
    void showProgressRibbonAnimated(bool animated);
    // A determinate bar over [minimum, maximum] at the minimum.
    void showProgressRibbonWithMinValue(double minimum, double maximum, bool animated);
    // An indeterminate, moving bar under the text.
    void setupAndShowProgressRibbonWithInitialText(const QString& text);
    // Stops the bar; the ribbon is hidden wrapUpDelay() later.
    void wrapUpProgressRibbon();

    bool isTopRibbonShown() const { return m_shown; }
    int topRibbonOutstandingRequests() const { return m_requests; }
    int topRibbonTab() const { return m_tab; }
    bool isWrappingUp() const;

    // ---- the bar and its text (any thread)
    void setProgressValue(double value);
    void incrementProgressBy(double delta);
    void setProgressText(const QString& text);
    double progressValue() const { return m_value; }
    double progressMinimum() const { return m_min; }
    double progressMaximum() const { return m_max; }
    bool isIndeterminate() const { return m_indeterminate; }
    bool isAnimatingBar() const { return m_barRunning; }
    QString progressText() const { return m_text; }

    // The texts the saving progress shows at its start and end.
    QString progressLabelStartMessage() const { return m_startMessage; }
    void setProgressLabelStartMessage(const QString& text) { m_startMessage = text; }
    QString progressLabelEndMessage() const { return m_endMessage; }
    void setProgressLabelEndMessage(const QString& text) { m_endMessage = text; }

    // Time between wrapUpProgressRibbon() and the hide (2.5 s).
    int wrapUpDelay() const { return m_wrapUpMs; }
    void setWrapUpDelay(int ms) { m_wrapUpMs = ms; }
    // Duration of the slide and the veil's fades (0 moves at once).
    void setAnimationDuration(int ms) { m_animationMs = ms; }

    // ---- views. ribbon: the top ribbon's tab host (tab 0 holds view);
    // veil: the overlay over the window's content. Any may be null.
    void attachViews(QStackedWidget* ribbon, VRL_ProgressView* view, plat::OverlayWidget* veil);
    VRL_ProgressView* progressView() const { return m_view; }

signals:
    void busyChanged(bool busy);
    void topRibbonShownChanged(bool shown);
    // The user pressed Cancel (userCancelRequested() is already set).
    void cancelRequested();
    // The progress text changed (main thread).
    void progressTextChanged(const QString& text);

private:
    void slideRibbon(bool in, bool animated);
    void fitVeil(bool animated);
    void updateView();
    template <class F> void onMain(F&& f);

    std::atomic<bool> m_busy { false };
    std::atomic<bool> m_cancel { false };
    std::atomic<bool> m_closing { false };
    bool m_veilWindow = true;
    bool m_cancellable = true;
    bool m_shown = false;
    int m_requests = 0;
    int m_tab = 0;
    double m_min = 0, m_max = 100, m_value = 0;
    bool m_indeterminate = false;
    bool m_barRunning = false;
    QString m_text;
    QString m_startMessage, m_endMessage;
    int m_wrapUpMs = 2500;
    int m_animationMs = 200;
    QPointer<QStackedWidget> m_ribbon;
    QPointer<VRL_ProgressView> m_view;
    QPointer<plat::OverlayWidget> m_veil;
    QPointer<QVariantAnimation> m_slide;
};
