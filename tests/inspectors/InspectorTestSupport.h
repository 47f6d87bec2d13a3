// A document window with the editing canvas over a three-page PDF, for the
// inspector tests: objects are put on its pages and inspected through the
// installed presenter, as a double click on the canvas does.
#pragma once

#include "canvas/CanvasInspectors.h"
#include "canvas/VRL_PDFView.h"
#include "document/DocumentWindow.h"
#include "document/PDFVarnelDocument.h"
#include "inspectors/InspectorPopover.h"
#include "inspectors/InspectorPresenter.h"
#include "model/AnnotationClasses.h"
#include "model/ClassSubstitution.h"
#include "model/VRL_PDFDocument.h"
#include "model/VRL_PDFPage.h"
#include "platform/testing/EventPump.h"
#include "platform/testing/TestFiles.h"
#include "platform/ui/Popover.h"
#include "platform/undo/UndoManager.h"
#include "tests/support/CanvasWindow.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPointer>
#include <QTemporaryDir>
#include <QUrl>

namespace inspectors_test {

inline const QString kPdf = QStringLiteral("com.adobe.pdf");

class CanvasFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        VRL_installClassSubstitution();
        VRL_registerAnnotationClasses();
        ASSERT_TRUE(dir.isValid());
        path = dir.filePath(QStringLiteral("Three.pdf"));
        ASSERT_TRUE(plat::testing::writeFile(path,
            plat::testing::makePdf(
                { QStringLiteral("One"), QStringLiteral("Two"), QStringLiteral("Three") })));
        VRL_InspectorPresenter::installShared();
        open(path);
    }
    void open(const QString& file)
    {
        varnel::test::CanvasWindow w = varnel::test::openCanvasWindow(file);
        doc = w.doc;
        canvas = w.canvas;
        ASSERT_TRUE(w);
        doc->undoManager()->removeAllActions();
    }
    void close()
    {
        if (doc) {
            doc->close();
            plat::EventPump::endEvent();
        }
    }
    void TearDown() override
    {
        close();
        DocumentWindowController::setCanvasFactory({});
    }

    std::shared_ptr<VRL_PDFPage> page(int i) const
    {
        return VRL_PDFPage::cast(doc->sourcePDFDocument()->pageAtIndex(i));
    }
    template <class T, class... Args> std::shared_ptr<T> annotate(int pageIndex, Args&&... args)
    {
        auto a = std::make_shared<T>(std::forward<Args>(args)...);
        page(pageIndex)->addAnnotation(a);
        plat::EventPump::endEvent();
        doc->undoManager()->removeAllActions();
        return a;
    }

    // Opens the inspector of the object as the canvas's double click does
    // and answers it (null when none opened).
    template <class Inspector = VRL_InspectorPopover>
    Inspector* inspect(const PDFVarnelDocument::Selectable& object)
    {
        EXPECT_TRUE(VRL_CanvasInspectors::shared());
        if (!VRL_CanvasInspectors::shared()->showInspectorForObject(*canvas, object, nullptr))
            return nullptr;
        plat::EventPump::until([&] { return canvas->popover() && canvas->popover()->isShown(); });
        if (!canvas->popover())
            return nullptr;
        return qobject_cast<Inspector*>(canvas->popover()->contentWidget());
    }
    // Closes the canvas's popover within one event, as a click elsewhere does.
    void closeInspector()
    {
        canvas->closePopover();
        plat::EventPump::endEvent();
    }
    plat::UndoManager& undo() { return *doc->undoManager(); }

    QTemporaryDir dir;
    QString path;
    QPointer<PDFVarnelDocument> doc;
    VRL_PDFView* canvas = nullptr;
};

inline PDFVarnelDocument::Selectable selectable(std::shared_ptr<plat::PDFAnnotation> annotation)
{
    PDFVarnelDocument::Selectable s;
    s.annotation = std::move(annotation);
    return s;
}

inline PDFVarnelDocument::Selectable selectable(std::shared_ptr<VRL_PageObject> object)
{
    PDFVarnelDocument::Selectable s;
    s.object = std::move(object);
    return s;
}

} // namespace inspectors_test
