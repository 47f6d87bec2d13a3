// What the document window's files share: the property that keeps a toolbar
// item's English label, and the segmented controls of the toolbar and the
// panes.
#pragma once

#include "document/WindowIcons.h"
#include "foundation/widgets/AnchoredButtonBar.h"
#include "platform/ui/SegmentedControl.h"

#include <QHBoxLayout>
#include <QStringList>

namespace VRL_DocumentWindowParts {

inline const char* const kEnglishLabel = "vrl_englishLabel";
// The outline split view's divider position restored before the window
// showed, applied once it has its real height.
inline const char* const kPendingOutlineDivider = "vrl_pendingOutlineDivider";

// A segmented control of the icons (each with its theme name when given),
// each segment tagged with its index.
inline plat::SegmentedControl* segments(QWidget* parent, const QStringList& icons,
    plat::SegmentedControl::Tracking tracking, const QStringList& themeNames = {})
{
    auto* control = new plat::SegmentedControl(parent);
    control->setSegmentCount(int(icons.size()));
    control->setTracking(tracking);
    for (int i = 0; i < icons.size(); ++i) {
        control->setImage(VRL_WindowIcons::icon(icons.at(i),
                              i < themeNames.size() ? themeNames.at(i) : QString(), control->palette()),
            i);
        control->setWidth(30, i);
        control->setTag(i, i);
    }
    return control;
}

// A small bar at the bottom of a pane with a resize handle, its row of
// controls inside the given margins (the handle's end keeps 16 points free).
inline TQAnchoredButtonBar* smallButtonBar(
    QWidget* pane, const QString& name, const QMargins& margins, QHBoxLayout** row)
{
    auto* bar = new TQAnchoredButtonBar(pane);
    bar->setObjectName(name);
    bar->setSmallButtonBar(true);
    bar->setIsAtBottom(true);
    bar->setFixedHeight(bar->height());
    *row = new QHBoxLayout(bar);
    (*row)->setContentsMargins(margins);
    return bar;
}

} // namespace VRL_DocumentWindowParts
