// The document's view commands: zoom (steps, the toolbar's segments, the
// physical actual size, automatic fitting), the canvas's tool mode and
// display box, the page layout (single or facing pages, continuous, book
// layout, page breaks) and page navigation (first, previous, next, last,
// back and forward, the go-to-page sheet), with the status bar's page label
// kept in step with the page shown. Installed per document (a child of it);
// the menus reach the commands through the responder chain. Main thread.
#pragma once

#include "document/PDFVarnelDocument.h"

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QObject>
#include <QPointer>
#include <QString>

#include <optional>

class DocumentWindowController;
class QScreen;
class VRL_PDFView;

namespace plat {
class UserInterfaceItem;
}

class VRL_ViewCommands : public QObject
{
    Q_OBJECT
public:
    // The menu command names the document answers here.
    static QStringList commandNames();

    static VRL_ViewCommands* install(PDFVarnelDocument* document);
    // The view commands, the display toggles and the find commands, into
    // the document; into every document the shared controller adds.
    static void installAll(PDFVarnelDocument* document);
    static void installForEveryDocument();

    // ---- the arithmetic of the commands (tests)
    // The scale that shows one PDF point as one typographic point of the
    // glass: the screen's width in device-independent pixels over its
    // physical width in points. A screen that reports no physical width (or
    // no width) counts as 96 dots per inch.
    static double actualSizeScale(double screenWidthPixels, double physicalWidthMillimetres);
    static double actualSizeScale(const QScreen* screen);
    // Display modes: 0 single page, 1 single page continuous, 2 two pages, 3
    // two pages continuous.
    static int singleSheetsMode(int mode) { return mode == 1 || mode == 3 ? 1 : 0; }
    static int facingSheetsMode(int mode) { return mode == 1 || mode == 3 ? 3 : 2; }
    // The continuous toggle from a menu item whose check mark was `itemOn`:
    // on goes one mode down (above 0 only), off one up (2 or less only).
    static std::optional<int> continuousToggled(int mode, bool itemOn);
    // What the go-to-page sheet does with its return code.
    enum class GoToPageOutcome { Go, Nothing, Alert };
    static GoToPageOutcome goToPageOutcome(qint64 code, qint64 pageCount);
    // The page index a toolbar page field's text asks for; none for text
    // that is not a page number of the document.
    static std::optional<qint64> pageIndexForField(const QString& text, qint64 pageCount);
    // The status bar's "Page: %@" for a page's label, else its 1-based
    // index; empty without a page (index < 0).
    static QString pageLabelText(const QString& label, qint64 index);

    // ---- the commands
    void toggleAutoZoomState();
    // Toolbar zoom control: 0 out, 1 scale 1.0, 2 in; other segments nothing.
    void zoomBySelectedSegment(int segment);
    void zoomToActualSize();
    void zoomIn();
    void zoomOut();
    // "Fit Width": the scale at which the pages' row fills the view's width
    // (automatic scaling off).
    void zoomToFitWidth();
    void setViewMode(int mode);
    void setDisplayBox(int box);
    void browseHistory(int segment);
    void browsePages(int segment);
    void browsePagesLarge(int segment);
    void goToNextPage();
    void goToPreviousPage();
    void goToFirstPage();
    void goToLastPage();
    void goBack();
    void goForward();
    // The toolbar page field: its number (range-checked) becomes the page
    // list's selection; a number that is no page of the document is refused
    // with the alert.
    void goToPageFromField(const QString& text);
    // Shows the go-to-page sheet on the document window.
    void goToPageAction();
    void toggleShowsSheetBreaks();
    void showSingleSheets();
    void showFacingSheets();
    // `itemOn`: the check mark of the menu item chosen; none does nothing.
    void toggleContinuousDisplay(std::optional<bool> itemOn);
    void toggleBookMode();

    // The go-to-page sheet while it is shown (tests), else null.
    QDialog* goToPagePanel() const { return m_panel; }
    QLabel* goToPagePromptField() const { return m_prompt; }
    QLineEdit* goToPageInputField() const { return m_input; }
    // The end of the sheet (OK with the input's number, or 0).
    void goToPagePanelDidEnd(qint64 code);

    // Writes the status bar's page label for the page shown.
    void updateStatusBarPageLabel();
    QString statusBarPageLabelText() const;
    // Enables the toolbar's zoom segments from the canvas.
    void updateZoomButtons();

    // The canvas of the document's window (null before it loaded).
    VRL_PDFView* canvas() const;
    DocumentWindowController* windowController() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit VRL_ViewCommands(PDFVarnelDocument* document);
    void watchWindows();
    void attachToWindow();
    void selectPageListRow(qint64 row);
    qint64 pageListSelectionIndex() const;
    qint64 pageCount() const;
    bool validate(plat::UserInterfaceItem& item) const;

    QPointer<PDFVarnelDocument> m_document;
    // The same document, for telling it apart among watched objects.
    QPointer<QObject> m_documentObject;
    QPointer<QDialog> m_panel;
    QPointer<QLabel> m_prompt;
    QPointer<QLineEdit> m_input;
    QPointer<VRL_PDFView> m_attachedCanvas;
};
