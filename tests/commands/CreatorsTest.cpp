// The creators the canvas calls on mouse-up: default geometry of a click,
// the dragged rectangle, the content of each kind, no creation without a
// target page, and a file holding one of each kind that other tools read.
#include "commands/Creators.h"
#include "canvas/VRL_PDFView.h"
#include "commands/CreationTools.h"
#include "commands/DocumentCanvasCommands.h"
#include "document/DocumentWindow.h"
#include "document/PDFVarnelDocument.h"
#include "model/AnnotationStamp.h"
#include "model/VRL_PDFPage.h"
#include "platform/pdf/PDFAction.h"
#include "platform/pdf/PDFAnnotationKinds.h"
#include "platform/pdf/PDFDocument.h"
#include "platform/pdf/PDFPage.h"
#include "platform/testing/EventPump.h"
#include "platform/testing/TestFiles.h"
#include "platform/undo/UndoManager.h"
#include "services/AppServices.h"
#include "shapes/Line.h"
#include "shapes/ShapeKinds.h"
#include "shapes/TextBox.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <functional>

namespace {

const QString kPdf = QStringLiteral("com.adobe.pdf");

QString runTool(const QString& program, const QStringList& arguments, int* exitCode = nullptr)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(120000)) {
        process.kill();
        process.waitForFinished();
    }
    if (exitCode)
        *exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return QString::fromUtf8(process.readAllStandardOutput());
}

class Creators : public ::testing::Test
{
protected:
    void SetUp() override
    {
        VRL_AppServices::setupUserDefaults();
        services.setupObjectProperties();
        ASSERT_TRUE(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("Two.pdf"));
        ASSERT_TRUE(plat::testing::writeFile(
            path, plat::testing::makePdf({ QStringLiteral("One"), QStringLiteral("Two") })));
        DocumentWindowController::setCanvasFactory(
            [](PDFVarnelDocument* document) -> plat::PDFView* { return new VRL_PDFView(document); });
        doc = new PDFVarnelDocument;
        plat::Error error;
        ASSERT_TRUE(doc->initWithContentsOfUrl(QUrl::fromLocalFile(path), kPdf, &error));
        commands = VRL_DocumentCanvasCommands::install(doc);
        doc->makeWindowControllers();
        wc = qobject_cast<DocumentWindowController*>(doc->windowControllers().constFirst());
        ASSERT_TRUE(wc);
        wc->setAnimationDuration(0);
        wc->window()->resize(1200, 900);
        doc->showWindows();
        canvas = dynamic_cast<VRL_PDFView*>(wc->pdfView());
        ASSERT_TRUE(canvas);
        ASSERT_TRUE(plat::EventPump::until([&] { return canvas->viewport()->height() > 300; }));
        canvas->setAutoScales(false);
        // The whole first page in view.
        canvas->setScaleFactor(0.5);
        canvas->goToPage(page(0));
        plat::EventPump::endEvent();
    }
    void TearDown() override
    {
        if (doc) {
            doc->close();
            plat::EventPump::endEvent();
        }
        DocumentWindowController::setCanvasFactory({});
    }
    std::shared_ptr<plat::PDFPage> page(int i) const { return canvas->document()->pageAtIndex(i); }
    // A press at a point of page 0 (page space), the mouse not moved.
    void pressAt(const QPointF& pagePoint)
    {
        canvas->setViewMode(1);
        const QPointF at = canvas->pageSpace(*page(0)).toView(pagePoint);
        QMouseEvent event(QEvent::MouseButtonPress, at, canvas->viewport()->mapToGlobal(at), Qt::LeftButton,
            Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(canvas->viewport(), &event);
        canvas->setFeedbackRect(QRectF());
    }
    // A drag: press, the mouse at the release point (the canvas takes the
    // release point from the last move it tracked), the dragged rectangle.
    void dragFrom(const QPointF& from, const QPointF& to, const QRectF& feedback)
    {
        pressAt(from);
        const QPointF at = canvas->pageSpace(*page(0)).toView(to);
        QMouseEvent event(QEvent::MouseMove, at, canvas->viewport()->mapToGlobal(at), Qt::NoButton,
            Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(canvas->viewport(), &event);
        canvas->setFeedbackRect(feedback);
    }
    std::shared_ptr<plat::PDFAnnotation> lastAnnotation(int pageIndex = 0) const
    {
        const auto annotations = page(pageIndex)->annotations();
        return annotations.empty() ? nullptr : annotations.back();
    }
    std::shared_ptr<VRL_PageObject> lastShape(int pageIndex = 0) const
    {
        const auto p = VRL_PDFPage::cast(page(pageIndex));
        const VRL_PDFPage::PageObjectList objects = p ? p->pageObjects() : VRL_PDFPage::PageObjectList();
        return objects.empty() ? nullptr : objects.back();
    }

    QTemporaryDir dir;
    VRL_AppServices services;
    QPointer<PDFVarnelDocument> doc;
    VRL_DocumentCanvasCommands* commands = nullptr;
    DocumentWindowController* wc = nullptr;
    VRL_PDFView* canvas = nullptr;
};

void expectRect(const QRectF& actual, const QRectF& expected, const std::string& what)
{
    EXPECT_NEAR(actual.x(), expected.x(), 0.01) << what;
    EXPECT_NEAR(actual.y(), expected.y(), 0.01) << what;
    EXPECT_NEAR(actual.width(), expected.width(), 0.01) << what;
    EXPECT_NEAR(actual.height(), expected.height(), 0.01) << what;
}

void expectBox(const QRectF& actual, const QRectF& expected, bool iconSized, const std::string& what)
{
    if (!iconSized) {
        expectRect(actual, expected, what);
        return;
    }
    EXPECT_NEAR(actual.center().x(), expected.center().x(), 0.01) << what;
    EXPECT_NEAR(actual.center().y(), expected.center().y(), 0.01) << what;
    EXPECT_GE(actual.width(), expected.width()) << what;
}

struct AnnotationCase
{
    const char* name;
    std::function<bool(VRL_CanvasCommands&, VRL_PDFView&)> create;
    QRectF clickBox; // for a click at (200, 300)
    QRectF dragBox; // for the drag (100, 100, 40, 30); null: the click box again
    const char* platformClass;
    // Notes take the icon size of the layer, centred where the box was.
    bool iconSized = false;
};

const QList<AnnotationCase>& annotationCases()
{
    static const QList<AnnotationCase> cases = {
        { "square", [](VRL_CanvasCommands& c, VRL_PDFView& v) { return c.addSquareAnnotation(v); },
            QRectF(186, 286, 28, 28), QRectF(98, 98, 44, 34), "PDFAnnotationSquare" },
        { "circle", [](VRL_CanvasCommands& c, VRL_PDFView& v) { return c.addCircleAnnotation(v); },
            QRectF(186, 286, 28, 28), QRectF(98, 98, 44, 34), "PDFAnnotationCircle" },
        { "note", [](VRL_CanvasCommands& c, VRL_PDFView& v) { return c.addTextAnnotationOfType(v, 3); },
            QRectF(192, 292, 16, 16), QRectF(), "PDFAnnotationText", true },
        { "free text", [](VRL_CanvasCommands& c, VRL_PDFView& v) { return c.addFreeTextAnnotation(v); },
            QRectF(188, 288, 140, 96), QRectF(100, 100, 40, 30), "PDFAnnotationFreeText" },
        { "text field", [](VRL_CanvasCommands& c, VRL_PDFView& v) { return c.addFormField(v); },
            QRectF(157, 290, 86, 20), QRectF(100, 100, 40, 30), "PDFAnnotationTextWidget" },
        { "multi-line field",
            [](VRL_CanvasCommands& c, VRL_PDFView& v) { return c.addMultilineFormField(v); },
            QRectF(157, 290, 86, 20), QRectF(100, 100, 40, 30), "PDFAnnotationTextWidget" },
        { "choice", [](VRL_CanvasCommands& c, VRL_PDFView& v) { return c.addChoiceAnnotation(v); },
            QRectF(192, 292, 100, 64), QRectF(), "PDFAnnotationChoiceWidget" },
        { "stamp", [](VRL_CanvasCommands& c, VRL_PDFView& v) { return c.addStampAnnotation(v); },
            QRectF(150, 250, 100, 100), QRectF(100, 100, 40, 30), "PDFAnnotationStamp" },
        { "internal link", [](VRL_CanvasCommands& c, VRL_PDFView& v) { return c.addInternalPDFLink(v); },
            QRectF(157, 290, 86, 20), QRectF(100, 100, 40, 30), "PDFAnnotationLink" },
        { "external link", [](VRL_CanvasCommands& c, VRL_PDFView& v) { return c.addExternalPDFLink(v); },
            QRectF(157, 290, 86, 20), QRectF(100, 100, 40, 30), "PDFAnnotationLink" },
        { "web link",
            [](VRL_CanvasCommands& c, VRL_PDFView& v) {
                return c.addURLLink(v, QUrl(QStringLiteral("https://www.example.com/")));
            },
            QRectF(157, 290, 86, 20), QRectF(100, 100, 40, 30), "PDFAnnotationLink" },
    };
    return cases;
}

} // namespace

TEST_F(Creators, AClickGivesEachAnnotationItsDefaultBoxAndADragTheDraggedRectangle)
{
    for (const AnnotationCase& c : annotationCases()) {
        SCOPED_TRACE(c.name);
        pressAt(QPointF(200, 300));
        ASSERT_TRUE(c.create(*commands, *canvas));
        auto made = lastAnnotation();
        ASSERT_TRUE(made);
        EXPECT_TRUE(made->platformClassName() == QLatin1String(c.platformClass))
            << made->platformClassName().toStdString();
        expectBox(made->bounds(), c.clickBox, c.iconSized, "click");
        plat::EventPump::endEvent();

        dragFrom(QPointF(100, 100), QPointF(140, 130), QRectF(100, 100, 40, 30));
        ASSERT_TRUE(c.create(*commands, *canvas));
        made = lastAnnotation();
        ASSERT_TRUE(made);
        const QRectF dragBox = c.dragBox.isNull() ? c.clickBox.translated(-100, -200) : c.dragBox;
        expectBox(made->bounds(), dragBox, c.iconSized, "drag");
        plat::EventPump::endEvent();
        EXPECT_EQ(doc->undoManager()->undoActionName(), QStringLiteral("Add annotation"));
    }
}

TEST_F(Creators, EachAnnotationGetsItsInitialContent)
{
    doc->workingSettings().currentButtonAnnotationType = plat::PDFWidgetPushButtonControl;
    pressAt(QPointF(200, 300));
    ASSERT_TRUE(commands->addButtonAnnotation(*canvas));
    auto push = std::dynamic_pointer_cast<plat::PDFAnnotationButtonWidget>(lastAnnotation());
    ASSERT_TRUE(push);
    expectRect(push->bounds(), QRectF(192, 292, 80, 24), "push button");
    EXPECT_EQ(push->caption(), QStringLiteral("Button"));
    EXPECT_EQ(push->controlType(), plat::PDFWidgetPushButtonControl);

    doc->workingSettings().currentButtonAnnotationType = plat::PDFWidgetCheckBoxControl;
    dragFrom(QPointF(300, 400), QPointF(360, 450), QRectF(300, 400, 60, 50));
    ASSERT_TRUE(commands->addButtonAnnotation(*canvas));
    auto check = std::dynamic_pointer_cast<plat::PDFAnnotationButtonWidget>(lastAnnotation());
    ASSERT_TRUE(check);
    // Buttons ignore the drag.
    expectRect(check->bounds(), QRectF(292, 392, 24, 24), "check box");
    EXPECT_EQ(check->controlType(), plat::PDFWidgetCheckBoxControl);

    pressAt(QPointF(200, 500));
    ASSERT_TRUE(commands->addChoiceAnnotation(*canvas));
    auto choice = std::dynamic_pointer_cast<plat::PDFAnnotationChoiceWidget>(lastAnnotation());
    ASSERT_TRUE(choice);
    EXPECT_EQ(choice->choices(), QStringList { QStringLiteral("Choice 1") });
    EXPECT_EQ(choice->stringValue(), QStringLiteral("Select from list"));
    EXPECT_FALSE(choice->isListChoice());

    pressAt(QPointF(100, 600));
    ASSERT_TRUE(commands->addMultilineFormField(*canvas));
    auto field = std::dynamic_pointer_cast<plat::PDFAnnotationTextWidget>(lastAnnotation());
    ASSERT_TRUE(field);
    EXPECT_TRUE(field->isMultiline());
    EXPECT_EQ(field->stringValue(), QStringLiteral("<Form Field>"));

    pressAt(QPointF(400, 600));
    ASSERT_TRUE(commands->addTextAnnotationOfType(*canvas, 3));
    auto note = std::dynamic_pointer_cast<plat::PDFAnnotationText>(lastAnnotation());
    ASSERT_TRUE(note);
    EXPECT_EQ(note->iconType(), 3);
    EXPECT_TRUE(note->isOpen());
    EXPECT_EQ(note->color().rgb(), QColor(Qt::yellow).rgb());

    // Without a last stroke colour a square is black; free text without a
    // last fill colour is yellow.
    services.lastUsedStyles().strokeColor.reset();
    services.lastUsedStyles().fillColor.reset();
    pressAt(QPointF(300, 200));
    ASSERT_TRUE(commands->addSquareAnnotation(*canvas));
    EXPECT_EQ(lastAnnotation()->color().rgb(), QColor(Qt::black).rgb());
    pressAt(QPointF(300, 100));
    ASSERT_TRUE(commands->addFreeTextAnnotation(*canvas));
    auto freeText = std::dynamic_pointer_cast<plat::PDFAnnotationFreeText>(lastAnnotation());
    ASSERT_TRUE(freeText);
    EXPECT_EQ(freeText->color().rgb(), QColor(Qt::yellow).rgb());
    EXPECT_TRUE(freeText->contents().contains(QStringLiteral(" - ")));
}

TEST_F(Creators, LineAnnotationsKeepTheDragDirectionAndAClickMakesADiagonal)
{
    pressAt(QPointF(200, 300));
    ASSERT_TRUE(commands->addLineAnnotation(*canvas));
    auto line = std::dynamic_pointer_cast<plat::PDFAnnotationLine>(lastAnnotation());
    ASSERT_TRUE(line);
    // The layer widens the box where the line's drawing needs room.
    EXPECT_TRUE(line->bounds().contains(QRectF(188, 288, 24, 24)));
    EXPECT_NEAR(line->startPointInPageSpace().x(), 200, 0.01);
    EXPECT_NEAR(line->endPointInPageSpace().x(), 212, 0.01);
    EXPECT_NEAR(line->endPointInPageSpace().y(), 312, 0.01);
    EXPECT_EQ(line->endLineStyle(), plat::PDFLineStyleNone);

    dragFrom(QPointF(300, 200), QPointF(250, 260), QRectF(250, 200, 50, 60));
    ASSERT_TRUE(commands->addLineAnnotationWithEndArrow(*canvas));
    line = std::dynamic_pointer_cast<plat::PDFAnnotationLine>(lastAnnotation());
    ASSERT_TRUE(line);
    EXPECT_NEAR(line->startPointInPageSpace().x(), 300, 0.01);
    EXPECT_NEAR(line->endPointInPageSpace().x(), 250, 0.01);
    EXPECT_NEAR(line->endPointInPageSpace().y(), 260, 0.01);
    EXPECT_EQ(line->startLineStyle(), plat::PDFLineStyleNone);
    EXPECT_EQ(line->endLineStyle(), plat::PDFLineStyleClosedArrow);
}

TEST_F(Creators, DrawingObjectsTakeTheirDefaultBoxAndTheLastUsedStyles)
{
    services.lastUsedStyles().strokeColor = QColor(Qt::red);
    services.lastUsedStyles().lineWidth = 3;
    services.lastUsedStyles().numberOfPolygonSides = 5;
    const struct
    {
        const char* name;
        std::function<bool()> create;
        const char* undoName;
    } cases[] = {
        { "rectangle", [&] { return commands->addRectangleShape(*canvas); }, "Add Rectangle" },
        { "oval", [&] { return commands->addOvalShape(*canvas); }, "Add Oval" },
        { "polygon", [&] { return commands->addPolygonShape(*canvas); }, "Add Polygon" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        pressAt(QPointF(200, 300));
        ASSERT_TRUE(c.create());
        auto shape = std::dynamic_pointer_cast<VRL_Shape>(lastShape());
        ASSERT_TRUE(shape);
        expectRect(shape->bounds(), QRectF(188, 288, 24, 24), "click");
        EXPECT_EQ(shape->strokeColor().rgb(), QColor(Qt::red).rgb());
        EXPECT_EQ(shape->lineWidth(), 3);
        plat::EventPump::endEvent();
        EXPECT_EQ(doc->undoManager()->undoActionName(), QString::fromLatin1(c.undoName));

        dragFrom(QPointF(100, 100), QPointF(140, 130), QRectF(100, 100, 40, 30));
        ASSERT_TRUE(c.create());
        shape = std::dynamic_pointer_cast<VRL_Shape>(lastShape());
        ASSERT_TRUE(shape);
        expectRect(shape->bounds(), QRectF(100, 100, 40, 30), "drag");
        plat::EventPump::endEvent();
    }
    auto polygon = std::dynamic_pointer_cast<VRL_Polygon>(VRL_PDFPage::cast(page(0))->pageObjects().at(5));
    ASSERT_TRUE(polygon);
    EXPECT_EQ(polygon->numberOfSides(), 5u);

    pressAt(QPointF(200, 300));
    ASSERT_TRUE(commands->addLineShape(*canvas));
    auto line = std::dynamic_pointer_cast<VRL_Line>(lastShape());
    ASSERT_TRUE(line);
    EXPECT_NEAR(line->startPoint().x(), 200, 0.01);
    EXPECT_NEAR(line->endPoint().x(), 224, 0.01);
    EXPECT_NEAR(line->endPoint().y(), 324, 0.01);

    pressAt(QPointF(100, 500));
    ASSERT_TRUE(commands->addTextShape(*canvas));
    auto box = std::dynamic_pointer_cast<VRL_TextBox>(lastShape());
    ASSERT_TRUE(box);
    EXPECT_EQ(box->plainText(), QStringLiteral("New Text Box"));
    EXPECT_NEAR(box->bounds().x(), 100, 0.01);
    EXPECT_NEAR(box->bounds().y(), 500, 0.01);
    EXPECT_FALSE(box->fixedSize());

    // A freehand stroke without movement makes nothing.
    pressAt(QPointF(50, 50));
    QPainterPath dot;
    dot.moveTo(50, 50);
    dot.lineTo(50, 50);
    const auto before = VRL_PDFPage::cast(page(0))->pageObjects().size();
    EXPECT_FALSE(commands->addFreehandShapeWithPath(*canvas, dot));
    EXPECT_EQ(VRL_PDFPage::cast(page(0))->pageObjects().size(), before);
    QPainterPath stroke;
    stroke.moveTo(50, 50);
    stroke.lineTo(80, 90);
    doc->workingSettings().currentActionType = VRLActionTypeFreehand;
    EXPECT_TRUE(commands->addFreehandShapeWithPath(*canvas, stroke));
    EXPECT_EQ(VRL_PDFPage::cast(page(0))->pageObjects().size(), before + 1);
    // The finished sketch turns the tool off.
    EXPECT_EQ(doc->workingSettings().currentActionType, VRLActionTypeNone);
}

TEST_F(Creators, APressThatHitNoPageMakesNothing)
{
    canvas->setViewMode(1);
    // The left margin beside the page.
    const QRectF pageRect
        = canvas->pageSpace(*page(0)).rectToView(page(0)->boundsForBox(plat::PDFDisplayBox::Crop));
    const QPointF outside(std::max(1.0, pageRect.left() / 2), pageRect.center().y());
    ASSERT_FALSE(canvas->pageForPoint(outside, false));
    QMouseEvent event(QEvent::MouseButtonPress, outside, canvas->viewport()->mapToGlobal(outside),
        Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(canvas->viewport(), &event);
    ASSERT_FALSE(canvas->mouseDownPage());
    for (const AnnotationCase& c : annotationCases())
        EXPECT_FALSE(c.create(*commands, *canvas)) << c.name;
    EXPECT_FALSE(commands->addRectangleShape(*canvas));
    EXPECT_FALSE(commands->addLineShape(*canvas));
    EXPECT_FALSE(commands->addTextShape(*canvas));
    EXPECT_TRUE(page(0)->annotations().empty());
    EXPECT_TRUE(page(1)->annotations().empty());
    EXPECT_FALSE(doc->undoManager()->canUndo());
}

TEST_F(Creators, FormFieldsAreNamedAfterTheirPageAndStayUnique)
{
    pressAt(QPointF(100, 100));
    ASSERT_TRUE(commands->addFormField(*canvas));
    auto first = std::dynamic_pointer_cast<plat::PDFAnnotationWidget>(lastAnnotation());
    pressAt(QPointF(100, 200));
    ASSERT_TRUE(commands->addFormField(*canvas));
    auto second = std::dynamic_pointer_cast<plat::PDFAnnotationWidget>(lastAnnotation());
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->fieldName(), QStringLiteral("1-0"));
    EXPECT_EQ(second->fieldName(), QStringLiteral("1-1"));
    // After the first is removed the page holds one annotation again: the
    // next field does not take the name of the one still there.
    doc->undoableRemoveAnnotation(first, false);
    pressAt(QPointF(100, 300));
    ASSERT_TRUE(commands->addFormField(*canvas));
    auto third = std::dynamic_pointer_cast<plat::PDFAnnotationWidget>(lastAnnotation());
    ASSERT_TRUE(third);
    EXPECT_NE(third->fieldName(), second->fieldName());
    EXPECT_EQ(third->fieldName(), QStringLiteral("1-2"));
}

TEST_F(Creators, AFileWithOneOfEachKindIsReadByOtherTools)
{
    if (QStandardPaths::findExecutable(QStringLiteral("qpdf")).isEmpty()
        || QStandardPaths::findExecutable(QStringLiteral("mutool")).isEmpty()
        || QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        GTEST_SKIP() << "qpdf, mutool or pdftotext missing";
    int y = 40;
    const auto next = [&] {
        y += 52;
        pressAt(QPointF(80, y));
    };
    for (const AnnotationCase& c : annotationCases()) {
        next();
        ASSERT_TRUE(c.create(*commands, *canvas)) << c.name;
    }
    doc->workingSettings().currentButtonAnnotationType = plat::PDFWidgetCheckBoxControl;
    next();
    ASSERT_TRUE(commands->addButtonAnnotation(*canvas));
    next();
    ASSERT_TRUE(commands->addLineAnnotationWithEndArrow(*canvas));
    pressAt(QPointF(400, 100));
    ASSERT_TRUE(commands->addRectangleShape(*canvas));
    pressAt(QPointF(400, 200));
    ASSERT_TRUE(commands->addOvalShape(*canvas));
    pressAt(QPointF(400, 300));
    ASSERT_TRUE(commands->addLineShape(*canvas));
    pressAt(QPointF(400, 400));
    ASSERT_TRUE(commands->addTextShape(*canvas));
    const size_t annotations = page(0)->annotations().size();

    const QString out = dir.filePath(QStringLiteral("Made.pdf"));
    plat::Error error;
    ASSERT_TRUE(doc->writeToUrl(QUrl::fromLocalFile(out), kPdf, &error)) << error.toString().toStdString();
    EXPECT_TRUE(plat::testing::qpdfCheck(out).passed());

    int code = -1;
    const QString json = runTool(QStringLiteral("qpdf"), { QStringLiteral("--json"), out }, &code);
    ASSERT_EQ(code, 0);
    EXPECT_TRUE(json.contains(QStringLiteral("\"fullname\": \"1-")));
    EXPECT_TRUE(json.contains(QStringLiteral("<Form Field>")));

    runTool(QStringLiteral("mutool"),
        { QStringLiteral("draw"), QStringLiteral("-q"), QStringLiteral("-o"),
            dir.filePath(QStringLiteral("page.png")), out, QStringLiteral("1") },
        &code);
    EXPECT_EQ(code, 0);
    const QString text = runTool(QStringLiteral("pdftotext"), { out, QStringLiteral("-") }, &code);
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(text.contains(QStringLiteral("New Text Box"))) << text.toStdString();

    // Reopened, every annotation is there.
    const auto reopened = plat::PDFDocument::fromFile(out);
    ASSERT_TRUE(reopened);
    ASSERT_GT(reopened->pageCount(), 0);
    EXPECT_GE(reopened->pageAtIndex(0)->annotations().size(), annotations);
}
