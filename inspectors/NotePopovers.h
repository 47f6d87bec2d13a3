// The note popovers: VRL_PopupAnnotationPopoverController edits the author
// and text of an annotation that has a pop-up (the text its pop-up shows);
// VRL_AnchoredTextAnnotationPopoverController, for a note, also its icon.
// Author and text wait for the close; the icon changes at once (its changes
// go to the popover's own undo manager while it is open). The close commits
// the opening as one undo step "Edit note annotation" with the date stamped;
// without a change it registers nothing. A missing date stays missing: the
// popover shows "--".
#pragma once

#include "inspectors/InspectorCommit.h"
#include "inspectors/InspectorPopover.h"

#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;

namespace plat {
class PDFAnnotation;
class PDFAnnotationText;
} // namespace plat

class VRL_PopupAnnotationPopoverController : public VRL_InspectorPopover
{
    Q_OBJECT

public:
    VRL_PopupAnnotationPopoverController(PDFVarnelDocument* document, VRL_PDFView* canvas,
        std::shared_ptr<plat::PDFAnnotation> annotation, QWidget* parent = nullptr);
    ~VRL_PopupAnnotationPopoverController() override;

    Selectable inspectedObject() const override;
    QWidget* initialFirstResponder() const override;
    void popoverWillClose() override;

    // The line under the fields: "Last Modified: ..." or "--" without a date.
    static QString lastModifiedText(const QDateTime& date);

    QLineEdit* userNameField() const { return m_userName; }
    QPlainTextEdit* contentsField() const { return m_contents; }
    QLabel* lastModifiedLabel() const { return m_lastModified; }
    // The popover's own undo manager (the icon changes while open).
    plat::UndoManager* popoverUndoManager() const { return m_ownUndo.get(); }

protected:
    // setUpNow false: the subclass adds its controls and calls finishSetup().
    VRL_PopupAnnotationPopoverController(PDFVarnelDocument* document, VRL_PDFView* canvas,
        std::shared_ptr<plat::PDFAnnotation> annotation, bool setUpNow, QWidget* parent);
    // Entries of the commit between the text and the author (the icon).
    virtual void addMiddleEntries(VRL_InspectorCommit&) { }
    void finishSetup();
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Return in the text: a line break (notes) or the end of editing.
    bool m_returnEndsEditing = true;

    std::shared_ptr<plat::PDFAnnotation> m_annotation;
    VRL_InspectorCommit m_commit;
    std::unique_ptr<plat::UndoManager> m_ownUndo;
    QLineEdit* m_userName = nullptr;
    QPlainTextEdit* m_contents = nullptr;
    QLabel* m_lastModified = nullptr;
    class QGridLayout* m_grid = nullptr;
};

class VRL_AnchoredTextAnnotationPopoverController : public VRL_PopupAnnotationPopoverController
{
    Q_OBJECT

public:
    VRL_AnchoredTextAnnotationPopoverController(PDFVarnelDocument* document, VRL_PDFView* canvas,
        std::shared_ptr<plat::PDFAnnotationText> note, QWidget* parent = nullptr);

    QComboBox* iconPopup() const { return m_icon; }
    // Sets the icon live; the inverse goes to the popover's own undo manager.
    void undoableSetIconType(int iconType);

protected:
    void addMiddleEntries(VRL_InspectorCommit& commit) override;

private:
    std::shared_ptr<plat::PDFAnnotationText> m_note;
    QComboBox* m_icon = nullptr;
};
