// VRL_InspectorPresenter: opens the inspector of an object in the canvas's
// popover slot (the program installs one as VRL_CanvasInspectors::shared()).
//
// Opening: a shown popover is closed first (its inspector commits) and the
// opening is tried again on a later turn of the event loop, at most
// kMaxOpeningRetries times while the popover still reports itself shown.
// Then the inspector for the object's kind is made, reads the object, goes
// into a new popover of the canvas and is shown to the right of the object.
#pragma once

#include "canvas/CanvasInspectors.h"

#include <functional>

class VRL_InspectorPopover;

class VRL_InspectorPresenter : public VRL_CanvasInspectors
{
public:
    static constexpr int kMaxOpeningRetries = 20;

    VRL_InspectorPresenter();
    ~VRL_InspectorPresenter() override;

    // The program's presenter, installed as the canvas's (called once at start).
    static void installShared();

    bool showInspectorForObject(
        VRL_PDFView& canvas, const PDFVarnelDocument::Selectable& object, const QPointF* viewPoint) override;

    // The inspector a new opening makes for an object (null: none), without
    // showing it; the kind decides the class.
    static VRL_InspectorPopover* makeInspector(
        VRL_PDFView& canvas, const PDFVarnelDocument::Selectable& object);

private:
    bool open(VRL_PDFView& canvas, const PDFVarnelDocument::Selectable& object,
        std::optional<QPointF> viewPoint, int retries);
};
