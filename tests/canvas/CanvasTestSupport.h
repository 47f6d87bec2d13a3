// A document of the program's classes with one Letter page, for the canvas's
// hit tests and overlays.
#pragma once

#include "model/AnnotationClasses.h"
#include "model/ClassSubstitution.h"
#include "model/VRL_PDFDocument.h"
#include "model/VRL_PDFPage.h"
#include "shapes/Shape.h"

#include <memory>

namespace canvastest {

struct Document
{
    Document()
    {
        VRL_installClassSubstitution();
        VRL_registerAnnotationClasses();
        pdf = std::make_shared<VRL_PDFDocument>();
        pdf->insertPage(pdf->createPage(), 0);
        page = VRL_PDFPage::cast(pdf->pageAtIndex(0));
    }
    template <class T, class... Args> std::shared_ptr<T> annotate(Args&&... args)
    {
        auto a = std::make_shared<T>(std::forward<Args>(args)...);
        page->addAnnotation(a);
        return a;
    }
    template <class T> std::shared_ptr<T> place(std::shared_ptr<T> shape)
    {
        page->addShape(shape);
        return shape;
    }

    std::shared_ptr<VRL_PDFDocument> pdf;
    std::shared_ptr<VRL_PDFPage> page;
};

} // namespace canvastest
