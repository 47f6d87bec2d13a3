// The editor under the outline list: where the selected outline leads (a
// page of this document at a point and zoom, a web address, a file, an
// e-mail address) with undo for every change. Typing in the page, point and
// zoom fields is gathered into one change half a second after the last key;
// "Get Destination" takes the page and point from the next click on the
// canvas; "Test" follows the target (a file after the user agreed).
#pragma once

#include "document/PDFVarnelDocument.h"
#include "model/OutlineExtensions.h"
#include "platform/pdf/PDFAction.h"

#include <QPointer>
#include <QWidget>

#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QPPushbackClock;
class QPPushbackMessenger;
class VRL_PDFOutlineView;

namespace plat {
class PDFPage;
class PDFView;
class Stepper;
} // namespace plat

class VRL_OutlineDestinationEditor : public QWidget
{
    Q_OBJECT
public:
    // The kind menu's items.
    enum Kind { LocalPDFPage = 0, WebAddress = 1, File = 2, EmailAddress = 3 };
    // The fields' tags: which one was typed in last.
    enum Tag { PageTag = 100, XTag = 101, YTag = 102, URLTag = 103, ZoomTag = 104 };

    // clock: the time of the gathered typing (tests pass a manual one).
    VRL_OutlineDestinationEditor(
        VRL_PDFOutlineView* list, std::shared_ptr<QPPushbackClock> clock = {}, QWidget* parent = nullptr);
    ~VRL_OutlineDestinationEditor() override;

    // Exactly one outline selected.
    bool selectionIsValidForEditing() const;
    // The selected outline leads to another file or to an address.
    bool selectionCanContainURL() const;

    // Fills the fields from the selected outline (what a selection change does).
    void fillFromSelection();
    // A field's text changed by the user (tag as above).
    void controlTextDidChange(int tag);
    // Rebuilds the target from the page, point and zoom fields.
    void resetSelectedOutlineDestinationFromCurrentEditorValues();
    // Aims the selected outline at the address field's URL (or, for
    // another PDF file, at that file), when it makes one.
    void changeAddressFromField();
    // A stepper stepped to value (tag XTag or YTag).
    void stepTargetPointValue(int tag, double value);
    // The kind menu chose kind.
    void changeLinkType(int kind);
    // "Test": the selected outline's target is shown, or opened.
    void testDestination();
    // "Get Destination" and the click it waits for (page space).
    void startGettingLinkDestinationPoint();
    void endGettingLinkDestinationWithPoint(const QPointF& point, const std::shared_ptr<plat::PDFPage>& page);
    bool isGettingDestination() const { return m_editedOutline != nullptr; }

    // The undoable changes every edit goes through: the outline gets the
    // action (its destination dropped), or the destination (as a new go-to
    // action when it has an action).
    void undoableChangeOutline(const VRL_OutlinePtr& outline, const std::shared_ptr<plat::PDFAction>& action,
        const QString& undoName);
    void undoableChangeOutline(
        const VRL_OutlinePtr& outline, const plat::PDFDestination& destination, const QString& undoName);

    // The kind an outline's target shows (-1: none of the four).
    static int kindFor(const plat::PDFOutline& outline);
    // The URL an address field's text makes for the kind (invalid: none).
    static QUrl urlForText(const QString& text, int kind);

    // ---- the controls, for the tests
    QComboBox* kindMenu() const { return m_kind; }
    QLineEdit* pageField() const { return m_page; }
    QLineEdit* xField() const { return m_x; }
    QLineEdit* yField() const { return m_y; }
    QLineEdit* zoomField() const { return m_zoom; }
    QLineEdit* urlField() const { return m_url; }
    plat::Stepper* xStepper() const { return m_xStepper; }
    plat::Stepper* yStepper() const { return m_yStepper; }
    QPushButton* getDestinationButton() const { return m_getDestination; }
    QPushButton* testButton() const { return m_test; }

signals:
    void selectionPropertiesChanged();

private:
    // Sets the action (or, without one, the destination) with its undo.
    void changeTarget(const VRL_OutlinePtr& outline, const std::shared_ptr<plat::PDFAction>& action,
        const plat::PDFDestination& destination, const QString& undoName);
    void buildInterface();
    VRL_OutlinePtr selectedOutline() const;
    void fillFromDestination(const plat::PDFDestination& destination);
    void showPoint(const QPointF& point);
    QString coordinateString(double points) const;
    double fieldValue(const QLineEdit* field) const;
    void showAddress(const QUrl& url, bool pathOnly = false);
    void updateEnabledStates();

    QPointer<VRL_PDFOutlineView> m_list;
    QPointer<PDFVarnelDocument> m_document;
    QPPushbackMessenger* m_typing = nullptr;
    int m_controlTextChangeSourceTag = 0;
    VRL_OutlinePtr m_editedOutline;
    QPoint m_returnPoint;
    bool m_filling = false;

    QLabel* m_typeLabel = nullptr;
    QComboBox* m_kind = nullptr;
    QLineEdit* m_page = nullptr;
    QLineEdit* m_x = nullptr;
    QLineEdit* m_y = nullptr;
    plat::Stepper* m_xStepper = nullptr;
    plat::Stepper* m_yStepper = nullptr;
    QLineEdit* m_zoom = nullptr;
    QLineEdit* m_url = nullptr;
    QPushButton* m_getDestination = nullptr;
    QPushButton* m_test = nullptr;
};
