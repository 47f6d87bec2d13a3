// The creation tools of a document window: picking a tool from a menu or the
// canvas ribbon arms it (the document's currentActionType, the canvas in
// annotation mode with its crosshair), and the canvas's mouse-up then calls
// the tool's creator (commands/Creators.h). A single click on a ribbon
// segment arms its tool for one creation; a double click keeps it armed
// until the segment is clicked again or Escape is pressed. The link tools
// and the text box act at once on a text selection.
//
// One object per document (a child of its canvas commands). It connects
// itself to the ribbon and the ribbon menus of the document's window when
// the window has loaded, and answers the tool commands of the menu bar.
// Main thread only.
#pragma once

#include "platform/pdf/PDFSelection.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <optional>

class PDFVarnelDocument;
class VRL_PDFView;

namespace plat {
class SegmentedControl;
}

class VRL_CreationTools : public QObject
{
    Q_OBJECT
public:
    VRL_CreationTools(PDFVarnelDocument* document, QObject* parent);

    // The canvas and ribbon of the document's loaded window (null while none).
    VRL_PDFView* canvas() const;
    plat::SegmentedControl* ribbon() const;

    // ---- tool actions (menus, ribbon menus)
    // Arms the tool of code (VRLActionType). tag: the note icon for notes,
    // the button kind (0 push, 1 radio, 2 check box) for buttons. The link
    // tools 3, 5, 6, 7 and the text box act at once on a text selection.
    void pickTool(int code, int tag = 0);
    // "Add Arrow": the line tool, whose lines end in an arrow head until
    // another tool is picked.
    void pickArrowLineTool();
    bool linesEndInArrows() const { return m_linesEndInArrows; }
    // The default link command: a mail or web link when the selected text
    // holds such an address, else a link to a page of this document.
    void addDefaultPDFLink();

    // ---- the ribbon
    // A click (doubleClick: the second click of a double click) on segment.
    void ribbonClicked(int segment, bool doubleClick);
    void turnOnCurrentActionForSegment(int segment);
    // segment -1: the segment the ribbon shows selected.
    void turnOffCurrentActionForSegment(int segment);
    // The ribbon segment of a code (-1 for none) and the template image put
    // on it when the tool is picked (empty: the image is left unchanged).
    static int ribbonSegmentForCode(int code);
    static QString ribbonImageNameForCode(int code, int tag);

    // ---- creators that need the tool state
    // An internal link over the text selection saved when the internal-link
    // tool was picked with text selected, else over the canvas's gesture.
    bool addInternalPDFLinkFromGesture(VRL_PDFView& canvas);

    // The message of the last link that selected text could not make
    // (empty when none); it is also shown to the user.
    QString lastLinkError() const { return m_lastLinkError; }

private:
    void connectWindow();
    void registerMenuCommands();
    void arm(int code);
    void updateRibbon(int code, int tag);
    // Acts at once on the canvas's text selection; false when there is none.
    bool linkFromSelection(int code);
    void showLinkError(const QString& message);

    QPointer<PDFVarnelDocument> m_document;
    QPointer<plat::SegmentedControl> m_connectedRibbon;
    std::optional<plat::PDFSelection> m_savedSelection;
    QString m_lastLinkError;
    bool m_linesEndInArrows = false;
};
