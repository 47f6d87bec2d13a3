// The free rotation and deskew popover, opened by a click on the tools panel
// that free-rotation mode draws at the centre of a page. It edits one angle
// and previews it live on the clicked page (the master page), can take the
// skew angle detected in the page's image instead (Deskew), and applies the
// result as one undoable step to the master page, the selected pages
// (Option) or all pages (Option and Shift). Previews register nothing; every
// way of closing it other than Rotate (Cancel, Escape, a click outside)
// puts the master page back at its angle from the opening. Closing it ends
// free-rotation mode.
//
// Every turn it asks for, previews and the commit alike, goes through the
// document's one queue of page turns, so a later request never overtakes an
// earlier one.
#pragma once

#include <QList>
#include <QWidget>

#include <functional>
#include <memory>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class VRL_PDFPage;
class VRL_PDFView;
namespace plat {
class Stepper;
} // namespace plat

// What the popover asks of the canvas that opened it: the program's canvas
// answers it, and tests answer it with a fake.
class VRL_FreeRotationCanvas
{
public:
    virtual ~VRL_FreeRotationCanvas() = default;
    // Turns the pages' contents to the angle, in the order of the requests.
    virtual void rotatePagesToAngle(
        double degrees, const QList<std::shared_ptr<VRL_PDFPage>>& pages, bool undoable)
        = 0;
    // Straightens each page by its own skew in the canvas's box, undoably
    // ("Deskew pages"), in the same order.
    virtual void deskewPages(const QList<std::shared_ptr<VRL_PDFPage>>& pages) = 0;
    // Turns the page to its skew angle without an undo entry, in the same
    // order, and hands the angle to done on the main thread.
    virtual void previewDeskew(const std::shared_ptr<VRL_PDFPage>& page, std::function<void(double)> done)
        = 0;
    // The pages of a scope (VRLApplicationScope) seen from the page.
    virtual QList<std::shared_ptr<VRL_PDFPage>> pagesForScope(
        const std::shared_ptr<VRL_PDFPage>& page, int scope) const = 0;
    // Closes the canvas's popover (the popover's close handlers run).
    virtual void closePopover() = 0;
    // Back to text mode with no page split, redrawn.
    virtual void endFreeRotationMode() = 0;
};

class VRL_FreeRotationViewController : public QWidget
{
    Q_OBJECT
public:
    VRL_FreeRotationViewController(std::unique_ptr<VRL_FreeRotationCanvas> canvas,
        std::shared_ptr<VRL_PDFPage> masterPage, QWidget* parent = nullptr);
    ~VRL_FreeRotationViewController() override;

    // Opens the popover over the canvas for the page, pointing at the
    // canvas's mouse-down point, and wires its closing.
    static VRL_FreeRotationViewController* showInCanvas(
        VRL_PDFView& canvas, const std::shared_ptr<VRL_PDFPage>& page);
    // Makes every canvas open this popover from its free-rotation tools.
    static void install();
    static void uninstall();

    // The leading number of a typed text, read as a single-precision
    // number; 0 when the text has none ("12.5°" is 12.5, "" and "abc" 0).
    static double leadingNumber(const QString& text);
    // Whether the text gives an angle: a leading number, or nothing (0).
    // Other text changes no angle, and Return on it beeps.
    static bool isAngleText(const QString& text);
    // The angle as it is committed: below 0 it becomes 360 less its size,
    // above 360 it loses 360 (once, as the contents' undoable setter does).
    static double normalizedAngle(double degrees);

    std::shared_ptr<VRL_PDFPage> masterPage() const { return m_masterPage; }
    double rotation() const { return m_rotation; }
    double initialRotation() const { return m_initialRotation; }
    // Sets the angle, shows it and previews it (as the stepper does).
    void setRotation(double degrees);
    // 0 the master page, 1 the selected pages, 2 all pages.
    int applicationScope() const { return m_applicationScope; }
    bool autoDeskew() const { return m_autoDeskew; }

    // The scope and the Rotate button's title for the modifier keys held:
    // Option and Shift all pages, Option the selected pages, anything else
    // the master page; Command and Control play no part.
    void flagsChanged(Qt::KeyboardModifiers modifiers);
    // The Deskew check box: on, the master page previews its skew angle and
    // the angle field is disabled; off, the angle stays as it is.
    void deskewStateChanged(bool on);
    // Rotate: applies the angle (or deskews) to the scope's pages as one
    // undoable step, then closes.
    void rotate();
    // Cancel (also Escape in the angle field): the master page goes back to
    // its angle from the opening; then closes.
    void cancel();
    // Every close of the popover: unless Rotate committed, the master page
    // goes back to its angle from the opening, with no undo entry.
    void popoverWillClose();
    // After the popover closed: free-rotation mode ends.
    void popoverDidClose();

    QLabel* rotationLabel() const { return m_rotationLabel; }
    QLineEdit* degreesTextField() const { return m_degreesField; }
    plat::Stepper* degreesStepper() const { return m_degreesStepper; }
    QCheckBox* deskewCheckbox() const { return m_deskewCheckbox; }
    QLabel* hintLabel() const { return m_hintLabel; }
    QPushButton* cancelButton() const { return m_cancelButton; }
    QPushButton* rotateButton() const { return m_rotateButton; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void localize();
    void updateRotateButtonTitle();
    // Shows the angle in the field and the stepper (no preview).
    void showRotation();
    // The typed text became the angle: previewed at once.
    void degreesTextEdited(const QString& text);
    // Turns the master page's contents to the angle, with no undo entry.
    void updatePreviewCanvas();
    // Puts the master page back at its angle from the opening (only when a
    // preview turned it).
    void restoreInitialRotation();
    void closePopover();

    std::unique_ptr<VRL_FreeRotationCanvas> m_canvas;
    std::shared_ptr<VRL_PDFPage> m_masterPage;
    double m_initialRotation = 0;
    double m_rotation = 0;
    int m_applicationScope = 0;
    bool m_autoDeskew = false;
    // A preview turned the master page since the opening.
    bool m_previewed = false;
    bool m_committed = false;
    bool m_closing = false;

    QLabel* m_rotationLabel;
    QLineEdit* m_degreesField;
    plat::Stepper* m_degreesStepper;
    QCheckBox* m_deskewCheckbox;
    QLabel* m_hintLabel;
    QPushButton* m_cancelButton;
    QPushButton* m_rotateButton;
};
