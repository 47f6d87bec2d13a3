// The settings popovers of crop-and-shift mode, opened from a page's tools
// button: the media-box popover (left, bottom, width and height of the
// clicked page's media box and its content scaling) and the display-box
// popover (the crop, bleed, trim or art box as insets from the media box).
//
// Both edit the clicked page live and keep their own history of those live
// edits (never the document's). The action button puts the page back as it
// was at opening and applies the edits through the document's undoable
// setters as one named step, to the clicked page, the selected pages
// (Option) or all pages (Option and Shift); any other way of closing puts
// back everything they changed.
#pragma once

#include "canvas/CanvasTypes.h"
#include "canvas/PageSurgeryGeometry.h"

#include <QPointer>
#include <QRectF>
#include <QWidget>
#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class TQMetricsTextField;
class VRL_PDFPage;
class VRL_PDFView;
namespace plat {
class Stepper;
class UndoManager;
} // namespace plat

// What the page-geometry popovers share: the private history, the page scope
// from the modifier keys and the action button's title for it.
class VRL_PageGeometryPopover : public QWidget
{
    Q_OBJECT
public:
    ~VRL_PageGeometryPopover() override;
    // The history of the live edits (undo and redo work in the popover).
    plat::UndoManager* undoManager() const { return m_undoManager.get(); }
    int applicationScope() const { return m_applicationScope; }
    // The scope for the keys (Option and Shift: all pages; Option: the
    // selected pages; anything else: the clicked page) and the action
    // button's title for it.
    void flagsChanged(Qt::KeyboardModifiers modifiers);
    QPushButton* actionButton() const { return m_actionButton; }
    QPushButton* cancelButton() const { return m_cancelButton; }
    // Whether the action button was pressed (and what it applied stays).
    bool committed() const { return m_committed; }
    // Every close of the popover: unless committed, the page gets back
    // everything the live edits changed.
    void popoverWillClose();

protected:
    VRL_PageGeometryPopover(VRL_PDFView& canvas, std::shared_ptr<VRL_PDFPage> page, QStringList titles);
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Connects the action, Cancel and closing; call once the widgets exist.
    void connectPopover();
    virtual void commit() = 0;
    // Puts back what the live edits changed (not after a commit).
    virtual void restore() = 0;
    void closeCanvasPopover();
    QList<std::shared_ptr<VRL_PDFPage>> pagesForScope(int scope) const;

    QPointer<VRL_PDFView> m_canvas;
    std::shared_ptr<VRL_PDFPage> m_page;
    std::unique_ptr<plat::UndoManager> m_undoManager;
    QStringList m_titles; // action button: clicked page, selected, all
    QPushButton* m_actionButton = nullptr;
    QPushButton* m_cancelButton = nullptr;
    QLabel* m_infoLabel = nullptr;
    int m_applicationScope = VRLApplicationScopePage;
    bool m_committed = false;
    bool m_closing = false;
};

class VRL_CropAndShiftSettingsViewControllerMediaBox : public VRL_PageGeometryPopover
{
    Q_OBJECT
public:
    VRL_CropAndShiftSettingsViewControllerMediaBox(VRL_PDFView& canvas, std::shared_ptr<VRL_PDFPage> page);

    // The box the fields hold (left, bottom, width, height).
    QRectF fieldsRect() const;
    // Sets the fields and applies them live, as typing and Return would.
    void setFields(const QRectF& rect);
    // Live changes, each entered in the popover's history.
    void adjustMediaBoxOfCurrentPageTo(const QRectF& rect);
    void changeMediaBoxScaling(bool on);
    void changeProportionalScaling(bool on);
    void changeProportionalScalingAlignmentTo(int alignment);
    QRectF originalMediaBoxBounds() const { return m_originalMediaBox; }
    QString scalingText() const;
    QString anamorphicIndexText() const;
    QCheckBox* scaleContentCheckBox() const { return m_scaleContent; }

protected:
    void commit() override;
    void restore() override;

private:
    void adjustMediaBoxOfCurrentPage();
    void showValues();
    void feedbackScalingInfo();
    // Registers the undo of one scaling setting, applies it and redraws.
    void changeScalingSetting(
        const char* undoName, std::function<void()> undo, const std::function<void()>& apply);

    TQMetricsTextField* m_fields[4] = {}; // left, bottom, width, height
    plat::Stepper* m_steppers[4] = {};
    QCheckBox* m_scaleContent = nullptr;
    QCheckBox* m_scaleProportionally = nullptr;
    QComboBox* m_alignment = nullptr;
    QLabel* m_scalingValue = nullptr;
    QLabel* m_anamorphicValue = nullptr;
    QRectF m_originalMediaBox;
    bool m_originalScaleToMediaBox = false;
    bool m_originalScaleProportionally = false;
    int m_originalAlignment = 0;
};

class VRL_CropAndShiftSettingsViewControllerSecondaryDisplayBox : public VRL_PageGeometryPopover
{
    Q_OBJECT
public:
    VRL_CropAndShiftSettingsViewControllerSecondaryDisplayBox(
        VRL_PDFView& canvas, std::shared_ptr<VRL_PDFPage> page, int box);

    VRL_BoxInsets insets() const;
    // Sets the fields and applies them live, as typing would.
    void setInsets(const VRL_BoxInsets& insets);
    // A live change of the box, entered in the popover's history; a box
    // without area (negative insets past the media box's size) is refused.
    bool adjustSubBoxOfCurrentPageTo(const QRectF& rect);
    // "Remove": the page's box is emptied (the page reports its default).
    void clearSubBox();
    QCheckBox* mirrorCheckBox() const { return m_mirror; }
    QRectF originalSubBoxBounds() const { return m_originalBox; }

protected:
    void commit() override;
    void restore() override;

private:
    void takeCurrentDisplayBoxValues();
    void setSubBox();

    int m_box;
    QString m_boxName;
    TQMetricsTextField* m_fields[4] = {}; // left, bottom, right, top
    plat::Stepper* m_steppers[4] = {};
    QCheckBox* m_mirror = nullptr;
    QPushButton* m_clearButton = nullptr;
    QRectF m_originalBox;
};
