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
    // Opens a one-page file (612 by 792 points) whose page carries the
    // annotation (its dictionary without /Rect and /AP) at 100,600 - 160,660,
    // drawn by an appearance of its own: a green square. The catalog gets
    // catalogEntries.
    void openWithGreenAnnotation(
        const QString& name, const QByteArray& annotation, const QByteArray& catalogEntries = {})
    {
        const QByteArray green = "0 1 0 rg 0 0 60 60 re f";
        const QString file = dir.filePath(name);
        ASSERT_TRUE(plat::testing::writeFile(file,
            plat::testing::rawPdf({ "<< /Type /Catalog /Pages 2 0 R " + catalogEntries + " >>",
                "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [4 0 R] >>",
                "<< " + annotation + " /Rect [100 600 160 660] /AP << /N 5 0 R >> >>",
                "<< /Type /XObject /Subtype /Form /BBox [0 0 60 60] /Length "
                    + QByteArray::number(green.size()) + " >>\nstream\n" + green + "\nendstream" })));
        close();
        open(file);
    }
    // The colour the first page shows at x, y (points from its top left).
    QColor colourAt(int x, int y) const
    {
        plat::PDFRenderOptions options;
        options.box = plat::PDFDisplayBox::Media;
        options.transparent = false;
        const QImage image = page(0)->render(options).value();
        return image.pixelColor(image.width() * x / 612, image.height() * y / 792);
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
