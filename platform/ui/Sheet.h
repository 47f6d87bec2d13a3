// Window-modal sheets: a dialog shown over one window (or, with no window,
// over the whole application) whose end is reported to a completion exactly
// once. Sheets never run a nested event loop.
#pragma once

#include <functional>

class QDialog;
class QWidget;

namespace plat {

class Sheet
{
public:
    // Return codes of panels and alerts.
    static constexpr int Cancel = 0;
    static constexpr int OK = 1;
    static constexpr int FirstButton = 1000;
    static constexpr int SecondButton = 1001;
    static constexpr int ThirdButton = 1002;
    // Reported when the sheet ends because its window closed or went away.
    static constexpr int Aborted = -1001;

    enum class Ownership {
        DeleteOnEnd, // the dialog is deleted (later) once the completion has run
        Keep, // the caller keeps the dialog and may begin it again
    };

    // Shows dialog window-modal over the window of parent (any widget of that
    // window will do). When parent is null the sheet is application-modal.
    // onEnd runs once with the code the dialog finished with: also when the
    // window is closed or destroyed first (then with Aborted). A sheet begun
    // while the window already shows one waits until that one has ended.
    // The dialog is re-parented to the window, which then owns it.
    static void begin(QDialog* dialog, QWidget* parent, std::function<void(int)> onEnd,
        Ownership ownership = Ownership::DeleteOnEnd);

    // Ends the sheet showing dialog with code (the dialog's done()). Ending a
    // sheet that still waits for its turn removes it from the queue and runs
    // its completion.
    static void end(QDialog* dialog, int code);

    // The sheet shown over the window of widget (not a queued one), or null.
    static QDialog* attachedSheet(QWidget* widget);

    // True while dialog is begun and has not ended (shown or queued).
    static bool isActive(QDialog* dialog);
};

} // namespace plat
