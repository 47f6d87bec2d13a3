// VRL_AnnotationPropertiesRibbon: keeps the annotation properties ribbon of
// every document window in step with the panels it opens. Segments 0 and 1
// (colours, line styles) open their menus and never stay selected; segment
// 2 is lit while the font panel shows, whoever opened or closed it;
// segment 3 while the annotations panel shows, in the main window only. A
// click on segment 3 makes the window's document the panel's and toggles
// the panel.
#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <functional>

class QWidget;
class PDFVarnelDocument;

namespace plat {
class SegmentedControl;
}

class VRL_AnnotationPropertiesRibbon : public QObject
{
    Q_OBJECT

public:
    static VRL_AnnotationPropertiesRibbon* shared();

    // How a click on segment 3 shows or hides the annotations panel (the
    // application's toggle); without one the panel is shown or hidden here.
    void setPanelToggle(std::function<void()> toggle) { m_toggle = std::move(toggle); }

    // Follows a window's ribbon control (each control once).
    void attach(plat::SegmentedControl* control, PDFVarnelDocument* document);
    // Attaches the ribbons of the open document windows and lights them.
    void update();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    VRL_AnnotationPropertiesRibbon();
    void watchFontPanel();

    std::function<void()> m_toggle;
    QPointer<QWidget> m_watchedFontPanel;
    QPointer<QWidget> m_watchedAnnotationsPanel;
    struct Attached
    {
        QPointer<plat::SegmentedControl> control;
        QPointer<PDFVarnelDocument> document;
    };
    QList<Attached> m_attached;
};
