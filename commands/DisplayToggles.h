// The document's display switches: link activation, grid and snapping,
// annotation order, page mirroring and the printer's marks and bars (the
// last two undoable, named by what they did), and the validation of "Add
// Bookmark" (a document without a file has nothing to bookmark). Installed
// per document (a child of it); the menus reach them through the
// responder chain. Main thread.
#pragma once

#include "foundation/widgets/GridPanel.h"

#include <memory>

#include "document/PDFVarnelDocument.h"

#include <QObject>
#include <QPointer>

class VRL_PDFView;

class VRL_DisplayToggles : public QObject
{
    Q_OBJECT
public:
    // The menu command names the document answers here.
    static QStringList commandNames();

    static VRL_DisplayToggles* install(PDFVarnelDocument* document);
    static void installForEveryDocument();

    void toggleLinkActivation();
    void toggleShowGrid();
    void toggleSnapToGrid();
    void toggleAnnotationOrderDisplay();
    // "Turn mirroring off" / "Turn mirroring on".
    void togglePageMirroring();
    // Sets mirroring undoably: undo and redo flip it back and forth.
    void undoableSetMirrorsPages(bool on);
    // "Hide …" when the marks were shown, else "Show …".
    void toggleTrimMarks();
    void toggleBleedMarks();
    void toggleRegistrationMarks();
    void toggleColorsBar();
    void toggleGraysBar();

    // "Edit Grid…": the grid sheet on the document's window, made on first
    // use and kept with the document.
    void editGrid();
    TQGridPanelController* gridPanelController() const { return m_gridPanel; }

private:
    explicit VRL_DisplayToggles(PDFVarnelDocument* document);
    VRL_PDFView* canvas() const;
    void nameAction(const QString& name);
    void toggleMark(bool (PDFVarnelDocument::*getter)() const,
        void (PDFVarnelDocument::*undoableSetter)(bool), const char* hideName, const char* showName);

    QPointer<PDFVarnelDocument> m_document;
    std::unique_ptr<TQGridPanelDocument> m_gridDocument;
    QPointer<TQGridPanelController> m_gridPanel;
};
