// VRL_LinkAnnotationInspector: the popover that edits where a link leads: a
// page of this document (page, point, zoom), a page of another PDF file, a
// web address, a file or a mail address. "Get Destination" picks the page
// and point by a click on the canvas (applied to the link at once) or a file
// in an open panel; "Test" follows the link as the fields describe it,
// asking before anything but a web or mail address is opened. The close
// rewrites the link, when the type or a field changed, as one undo step
// "Change link"; it disarms a pick still waiting for its click.
#pragma once

#include "inspectors/InspectorCommit.h"
#include "inspectors/InspectorPopover.h"
#include "platform/pdf/PDFDestination.h"

#include <QPoint>
#include <memory>

class QComboBox;
class QLineEdit;
class QPushButton;

namespace plat {
class PDFAnnotationLink;
class PDFPage;
class Stepper;
} // namespace plat

class VRL_LinkAnnotationInspector : public VRL_InspectorPopover
{
    Q_OBJECT

public:
    // The pop-up's items; the index is the type.
    enum LinkType {
        NoLinkType = -1,
        LocalPDFPage = 0,
        RemotePDFPage = 1,
        WebAddress = 2,
        File = 3,
        EmailAddress = 4,
    };

    VRL_LinkAnnotationInspector(PDFVarnelDocument* document, VRL_PDFView* canvas,
        std::shared_ptr<plat::PDFAnnotationLink> link, QWidget* parent = nullptr);
    ~VRL_LinkAnnotationInspector() override;

    Selectable inspectedObject() const override;
    void popoverWillClose() override;

    // The type the inspector shows for a link (NoLinkType: none, as for a
    // link without URL or action, or a URL of another scheme).
    static int linkTypeFor(const plat::PDFAnnotationLink& link);
    // A coordinate stepper's value as a coordinate: 99999 gives 0, 99998 and
    // -1 the unspecified value, anything else itself.
    static double coordinateForStepperValue(double value);
    // A field's coordinate or zoom written back: not greater than 0 is unspecified.
    static double specifiedOrUnspecified(double value);
    // The URL field's path of a file: every "file://" removed, a leading "~"
    // expanded to the home folder.
    static QString expandedFilePath(const QString& text);

    // ---- what the tests drive
    int linkType() const;
    void chooseLinkType(int type);
    QComboBox* typePopup() const { return m_type; }
    QLineEdit* pageField() const { return m_page; }
    QLineEdit* xField() const { return m_x; }
    QLineEdit* yField() const { return m_y; }
    plat::Stepper* xStepper() const { return m_xStepper; }
    plat::Stepper* yStepper() const { return m_yStepper; }
    QLineEdit* zoomField() const { return m_zoom; }
    QLineEdit* urlField() const { return m_url; }
    QPushButton* getDestinationButton() const { return m_getDestination; }
    QPushButton* testButton() const { return m_test; }
    bool isWaitingForDestination() const { return m_waiting; }

    // Get Destination and Test, as the buttons do.
    void startGettingLinkDestination();
    void testDestination();
    // The click a pick waited for (page space; no page when between pages).
    void endGettingLinkDestination(const QPointF& pagePoint, const std::shared_ptr<plat::PDFPage>& page);

private:
    struct Fields
    {
        int type = NoLinkType;
        QString page;
        double x = 0, y = 0;
        QString url, zoom;
        bool operator==(const Fields&) const = default;
    };
    // A coordinate in points as its field shows it (the preferred unit), and back.
    QString coordinateString(double points) const;
    Fields fields() const;
    void buildInterface();
    void updateValuesFromAnnotation();
    void setCoordinate(QLineEdit* field, plat::Stepper* stepper, double value);
    void coordinateTyped(QLineEdit* field, plat::Stepper* stepper);
    void coordinateStepped(QLineEdit* field, double value);
    double fieldValue(const QLineEdit* field) const;
    std::shared_ptr<plat::PDFPage> pageForNumber(qint64 number) const;
    void writeLink();
    void disarm();
    void defaultUnitsChanged();

    std::shared_ptr<plat::PDFAnnotationLink> m_link;
    VRL_InspectorCommit m_commit;
    Fields m_originals;
    plat::PDFDestination m_originalDestination;
    bool m_picked = false;
    bool m_waiting = false;
    QPoint m_returnScroll;
    bool m_refusedPage = false;

    QComboBox* m_type = nullptr;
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
