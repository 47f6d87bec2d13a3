/*
 * Two flows meet here. State flows in: focus changes, the making of the font panel and the show
 * and hide events of both panels lead to update(), which attaches ribbons not yet known, drops
 * those that are gone and lights segments 2 and 3 again. Clicks flow out: attach() connects each
 * control so that segment 3 drives the annotations panel. Nothing is remembered about what is lit;
 * it is worked out from the panels' visibility each time.
 */
#include "inspectors/AnnotationPropertiesRibbon.h"

#include "canvas/DocumentCanvas.h"
#include "document/DocumentWindow.h"
#include "document/PDFVarnelDocument.h"
#include "inspectors/AnnotationsInspector.h"
#include "platform/ui/DocumentController.h"
#include "platform/ui/FontManager.h"
#include "platform/ui/FontPanel.h"
#include "platform/ui/SegmentedControl.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>

namespace {

// Set on the control itself, so the mark lasts as long as the control does.
const char* const kAttachedProperty = "VRL_annotationPropertiesRibbonAttached";

} // namespace

VRL_AnnotationPropertiesRibbon* VRL_AnnotationPropertiesRibbon::shared()
{
    // The QPointer turns null when qApp deletes the ribbon as its child, so no stale pointer is
    // handed out.
    static QPointer<VRL_AnnotationPropertiesRibbon> ribbon;
    if (!ribbon)
        ribbon = new VRL_AnnotationPropertiesRibbon;
    return ribbon;
}

VRL_AnnotationPropertiesRibbon::VRL_AnnotationPropertiesRibbon()
    : QObject(qApp)
{
    // A window that comes to the front shows the panels' state.
    connect(qApp, &QApplication::focusChanged, this, [this] { update(); });
    // The font panel is followed from the moment it is made.
    connect(plat::FontManager::shared(), &plat::FontManager::fontPanelMade, this, [this] { update(); });
    VRL_AnnotationsInspector* panel = VRL_AnnotationsInspector::shared();
    m_watchedAnnotationsPanel = panel;
    panel->installEventFilter(this);
}

void VRL_AnnotationPropertiesRibbon::watchFontPanel()
{
    // The font panel is made on first use; it is followed from then on.
    plat::FontPanel* fontPanel = plat::FontManager::shared()->fontPanel(false);
    // Called on each update(), so the usual case is a panel already watched, or none made yet.
    if (!fontPanel || fontPanel == m_watchedFontPanel)
        return;
    m_watchedFontPanel = fontPanel;
    fontPanel->installEventFilter(this);
}

void VRL_AnnotationPropertiesRibbon::attach(plat::SegmentedControl* control, PDFVarnelDocument* document)
{
    // update() offers every window's control again on each focus change; without this check the
    // connections would pile up and one click would toggle the panel twice.
    if (!control || control->property(kAttachedProperty).toBool())
        return;
    control->setProperty(kAttachedProperty, true);
    QPointer<PDFVarnelDocument> doc(document);
    m_attached.append({ control, doc });
    connect(control, &plat::SegmentedControl::selectionChanged, control, [control] {
        for (int segment : { 0, 1 })
            if (control->isSelected(segment))
                control->setSelected(false, segment);
    });
    connect(control, &plat::SegmentedControl::clicked, this, [this, control, doc](int segment) {
        if (segment == 0 || segment == 1) {
            control->setSelected(false, segment); // they open their menus only
            return;
        }
        if (segment != 3)
            return;
        VRL_AnnotationsInspector* panel = VRL_AnnotationsInspector::shared();
        // The document is set before the toggle, so a panel that opens already lists the right
        // one.
        panel->setActiveDocument(doc);
        if (m_toggle)
            m_toggle();
        else
            panel->setVisible(!panel->isVisible());
        // Read back from the panel, because m_toggle decides for itself whether the panel ends up
        // shown.
        control->setSelected(panel->isVisible(), 3);
    });
}

void VRL_AnnotationPropertiesRibbon::update()
{
    watchFontPanel();
    if (plat::DocumentController* controller = plat::DocumentController::sharedIfAny())
        for (plat::Document* document : controller->documents())
            if (DocumentWindowController* window = VRL_loadedDocumentWindow(document))
                attach(window->annotationPropertiesSegmentedControl(),
                    qobject_cast<PDFVarnelDocument*>(document));
    // Must come before the loop below, which uses a.control without testing it for null.
    m_attached.removeIf([](const Attached& a) { return !a.control; });

    const bool fontsShown = m_watchedFontPanel && m_watchedFontPanel->isVisible();
    const bool annotationsShown = m_watchedAnnotationsPanel && m_watchedAnnotationsPanel->isVisible();
    QWidget* active = QApplication::activeWindow();
    for (const Attached& a : m_attached) {
        const bool main = a.control->window() == active;
        a.control->setSelected(fontsShown, 2);
        a.control->setSelected(annotationsShown && main, 3);
        // The panel lists the document of the main window.
        if (annotationsShown && main && a.document)
            VRL_AnnotationsInspector::shared()->setActiveDocument(a.document);
    }
}

bool VRL_AnnotationPropertiesRibbon::eventFilter(QObject* watched, QEvent* event)
{
    if ((watched == m_watchedFontPanel || watched == m_watchedAnnotationsPanel)
        && (event->type() == QEvent::Show || event->type() == QEvent::Hide))
        update();
    // The base class returns false, so the panel still receives the event.
    return QObject::eventFilter(watched, event);
}
