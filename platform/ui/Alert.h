// Alert panels: a titled message with an informative text and up to a few
// buttons, shown as a sheet on a window or application-modal.
#pragma once

#include <QObject>
#include <QPixmap>
#include <QString>
#include <QStringList>

#include <functional>

class QAbstractButton;
class QMessageBox;
class QWidget;

namespace plat {

class Alert : public QObject
{
    Q_OBJECT
public:
    enum class Style { Warning, Informational, Critical };

    explicit Alert(QObject* parent = nullptr);
    ~Alert() override;

    // The window title. Empty means the application's display name.
    void setTitle(const QString& title);
    QString title() const { return m_title; }

    void setMessageText(const QString& text);
    QString messageText() const { return m_messageText; }

    void setInformativeText(const QString& text);
    QString informativeText() const { return m_informativeText; }

    void setAlertStyle(Style style) { m_style = style; }
    Style alertStyle() const { return m_style; }

    void setIcon(const QPixmap& icon) { m_icon = icon; }

    // Adds a button (already localised) and returns its return code: the first
    // button answers Sheet::FirstButton (1000), the second 1001 and so on. The
    // first button is the default (Return); a button titled like the
    // localised "Cancel" answers Escape. With no button added, a single
    // localised "OK" is shown.
    int addButton(const QString& title);
    QStringList buttonTitles() const { return m_buttons; }

    // Shows the alert as a sheet on the window of window (application-modal
    // when window is null) and calls onEnd once with the return code. The
    // alert deletes itself after the completion.
    void beginSheet(QWidget* window, std::function<void(int)> onEnd);

    // Runs the alert application-modal and returns the code. Runs a nested
    // event loop: only for the few places that must block (never in tests of
    // sheets, never while an undo group is open).
    int runModal();

    // The message box while shown (for tests and for callers that need to
    // reach its buttons); null before beginSheet.
    QMessageBox* messageBox() const { return m_box; }

    // Presses the button with the given return code, as a click would.
    void pressButton(int code);

    static QString localizedOK();
    static QString localizedCancel();

private:
    QMessageBox* buildBox(QWidget* parent);
    int codeOf(QAbstractButton* button) const;

    QString m_title;
    QString m_messageText;
    QString m_informativeText;
    Style m_style = Style::Warning;
    QPixmap m_icon;
    QStringList m_buttons;
    QMessageBox* m_box = nullptr;
    QList<QAbstractButton*> m_buttonWidgets;
};

} // namespace plat
