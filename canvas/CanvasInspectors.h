// The inspectors the canvas opens beside an object (double click, a new
// form field or link, a note made with the note tool). They live above the
// canvas; the program installs the one presenter that opens them.
#pragma once

#include "document/PDFVarnelDocument.h"

#include <QPointF>

class VRL_PDFView;

class VRL_CanvasInspectors
{
public:
    virtual ~VRL_CanvasInspectors();

    // The installed presenter; null when none (the canvas then opens nothing).
    static VRL_CanvasInspectors* shared();
    // Installs the presenter (not owned; it lives as long as the program). Null uninstalls.
    static void install(VRL_CanvasInspectors* inspectors);

    // Opens the inspector popover for the object (annotation or drawing
    // object) on the canvas, next to viewPoint (view coordinates; the
    // object's bounds when null). Returns false when the object has no
    // inspector. A shown popover is closed first.
    virtual bool showInspectorForObject(
        VRL_PDFView& canvas, const PDFVarnelDocument::Selectable& object, const QPointF* viewPoint)
        = 0;
};
