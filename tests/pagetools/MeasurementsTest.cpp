// The measurements panel: the values of lines, rectangles and ovals with the
// scale and the unit, and the scale fields.
#include "PageListSupport.h"

#include "pagetools/MeasurementsWindow.h"
#include "pagetools/PageTools.h"
#include "platform/ui/ResponderChain.h"

#include "canvas/VRL_PDFView.h"
#include "document/DocumentWindow.h"
#include "platform/store/UserDefaults.h"
#include "platform/testing/EventPump.h"
#include "platform/testing/TempXdg.h"
#include "shapes/Line.h"
#include "shapes/Shape.h"
#include "shapes/ShapeKinds.h"
#include "shapes/TextBox.h"

#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <numbers>

namespace {

// Table test of the two measuring functions, with no panel or document. VRL_measureLine takes no
// unit and gives points; VRL_measureBox also takes the size of the unit in points and gives its
// area in that unit squared.
TEST(Measurements, LinesAndBoxesWithTheScale)
{
    struct LineCase
    {
        QPointF start, end;
        double scale;
        double length;
        std::optional<double> angle;
        double dx, dy;
    };
    // Angles run counter-clockwise from the x axis with y pointing up, so a line to the right
    // reads 360 and not 0, and (30, -30) reads 315. The extents are absolute: the line to the left
    // still has dx 72. The scale multiplies length and extents but not the angle: 72 / 2.54 * 2 is
    // about 56.69 points on the page, and at 100 about 5669.29.
    const LineCase lines[] = {
        { { 0, 0 }, { 72, 0 }, 1, 72, 360.0, 72, 0 }, // drawn to the right
        { { 72, 0 }, { 0, 0 }, 1, 72, 180.0, 72, 0 }, // to the left
        { { 10, 10 }, { 10, 82 }, 1, 72, 90.0, 0, 72 }, // upwards: no x extent
        { { 0, 0 }, { 30, -30 }, 1, std::hypot(30, 30), 315.0, 30, 30 },
        { { 5, 5 }, { 5, 5 }, 1, 0, std::nullopt, 0, 0 }, // no length: no direction
        { { 0, 0 }, { 72 / 2.54 * 2, 0 }, 100, 72 / 2.54 * 200, 360.0, 72 / 2.54 * 200, 0 }, // 2 cm at 1:100
    };
    for (const auto& c : lines) {
        const VRL_Measurement m = VRL_measureLine(c.start, c.end, c.scale);
        EXPECT_EQ(m.kind, VRL_Measurement::Kind::Length);
        EXPECT_NEAR(m.value, c.length, 1e-9);
        // This one is an ASSERT because the next step dereferences m.angle, which must hold a
        // value whenever the case expects one.
        ASSERT_EQ(m.angle.has_value(), c.angle.has_value());
        if (c.angle) {
            EXPECT_NEAR(*m.angle, *c.angle, 1e-9);
        }
        EXPECT_NEAR(m.deltaX, c.dx, 1e-9);
        EXPECT_NEAR(m.deltaY, c.dy, 1e-9);
    }

    // Inches: a 72 x 144 rectangle is 2 square inches; a 72-point circle pi/4.
    const auto rect = VRL_measureBox(QSizeF(72, 144), false, 30.0, 1, 72);
    EXPECT_EQ(rect.kind, VRL_Measurement::Kind::Area);
    // 72 / 72 is 1 inch and 144 / 72 is 2 inches, so the area is 1 * 2 = 2.
    EXPECT_NEAR(rect.value, 2, 1e-12);
    EXPECT_EQ(rect.angle, 30.0);
    // The extents stay in points even though the area is in square inches: 72 here, not 1.
    EXPECT_NEAR(rect.deltaX, 72, 1e-12);
    // The true flag measures the oval inside the box: pi / 4 * 1 * 1 square inch. No angle is
    // given for it.
    EXPECT_NEAR(VRL_measureBox(QSizeF(72, 72), true, std::nullopt, 1, 72).value, std::numbers::pi / 4, 1e-12);
    // At 1:100 the extents grow a hundredfold and the area by the square.
    const auto scaled = VRL_measureBox(QSizeF(72, 144), false, 0.0, 100, 72);
    // 2 square inches times 100 * 100 is 20000, while the height below grows only from 144 to
    // 14400.
    EXPECT_NEAR(scaled.value, 20000, 1e-6);
    EXPECT_NEAR(scaled.deltaY, 14400, 1e-9);
    // A unit of no size measures in points.
    EXPECT_NEAR(VRL_measureBox(QSizeF(2, 3), false, 0.0, 1, 0).value, 6, 1e-12);
}

// Puts a measurements panel on a canvas over a one-page document, with inches as the unit and a
// scale of one to one, so that 72 points on the page read as 1 in.
class MeasurementsPanel : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The preference belongs to the whole process, so the value found here is kept and
        // TearDown puts it back; otherwise later tests would measure in inches too.
        m_units = plat::UserDefaults::standard().integerFor(QStringLiteral("PreferredUnits"));
        plat::UserDefaults::standard().setInteger(QStringLiteral("PreferredUnits"), 3); // inches
        document = docs.open(QStringLiteral("A"));
        // 1 in = 1 in.
        document->workingSettings().measurementScaleLHS = 72;
        // Both sides of the scale are stored in points, and the factor is the right side over the
        // left: 72 / 72 = 1.
        document->workingSettings().measurementScaleRHS = 72;
        auto* layout = new QVBoxLayout(&host);
        canvas = new VRL_PDFView(document);
        layout->addWidget(canvas);
        host.resize(800, 600);
        host.show();
        page = document->objectInPagesAtIndex(0);
        panel = new VRL_MeasurementsWindowController(canvas);
        panel->showInView(canvas);
    }
    void TearDown() override
    {
        plat::UserDefaults::standard().setInteger(QStringLiteral("PreferredUnits"), m_units);
    }
    // Makes the object the canvas's selection and then refreshes the panel directly, so the checks
    // that follow need not wait for the event loop.
    void select(const std::shared_ptr<VRL_PageObject>& object)
    {
        canvas->selectObject({ nullptr, object }, false, true);
        panel->updateValues();
    }
    // The four value labels in a fixed order (length or area, angle, x extent, y extent); the
    // expected lists are compared by position.
    QStringList values() const
    {
        return { panel->lengthValueLabel()->text(), panel->angleValueLabel()->text(),
            panel->deltaXValueLabel()->text(), panel->deltaYValueLabel()->text() };
    }

    pagetools_test::Documents docs;
    PDFVarnelDocument* document = nullptr;
    // Declared after docs and therefore destroyed before it: the canvas, a child of this widget
    // through the layout, goes while the documents holder still exists.
    QWidget host;
    VRL_PDFView* canvas = nullptr;
    std::shared_ptr<VRL_PDFPage> page;
    VRL_MeasurementsWindowController* panel = nullptr;
    qint64 m_units = 0;
};

} // namespace

// The steps build on each other: the line selected in the third step stays selected while the
// scale is typed, and the refused value at the end is checked against the scale set before it.
TEST_F(MeasurementsPanel, FollowsTheActiveObjectInTheUnitAndScale)
{
    auto rect = VRL_Rectangle::create(page, QRectF(100, 100, 72, 144));
    rect->setRotation(30);
    page->addShape(rect);
    select(rect);
    EXPECT_EQ(panel->lengthLabel()->text(), QStringLiteral("Area:"));
    // The panel shows the extents in the unit as well: 72 and 144 points read as 1 in and 2 in.
    // The angle is the rotation of the shape, with three decimals.
    EXPECT_EQ(values(), (QStringList { "2 in²", "30.000°", "1 in", "2 in" }));

    // A text box is not measured: the name stays, the values go.
    auto box = VRL_TextBox::create(page, QRectF(10, 10, 100, 40), QStringLiteral("x"));
    page->addShape(box);
    select(box);
    EXPECT_EQ(panel->lengthLabel()->text(), QStringLiteral("Area:"));
    EXPECT_EQ(values(), (QStringList { "--", "--", "--", "--" }));

    // From x 100 to x 172 is 72 points, that is 1 in, and a line to the right reads 360 degrees.
    auto line = VRL_Line::create(page, QPointF(100, 100), QPointF(172, 100));
    page->addShape(line);
    select(line);
    EXPECT_EQ(panel->lengthLabel()->text(), QStringLiteral("Length:"));
    EXPECT_EQ(values(), (QStringList { "1 in", "360.000°", "1 in", "0 in" }));

    // The scale 1 in = 100 in, typed: lengths a hundredfold, live.
    panel->scaleRHSInputField()->setText(QStringLiteral("100"));
    emit panel->scaleRHSInputField()->textEdited(QStringLiteral("100"));
    // 100 in is stored as 100 * 72 = 7200 points. The factor becomes 7200 / 72 = 100, and the 1 in
    // line reads 100 in without another call to updateValues.
    EXPECT_DOUBLE_EQ(document->workingSettings().measurementScaleRHS, 7200);
    EXPECT_EQ(values().at(0), QStringLiteral("100 in"));
    EXPECT_DOUBLE_EQ(
        plat::UserDefaults::standard().doubleFor(QStringLiteral("VRL_MeasurementsScaleRHS")), 7200);

    // 0 counts as 1 point; a negative length is refused and keeps the side.
    panel->scaleLHSInputField()->setText(QStringLiteral("0"));
    emit panel->scaleLHSInputField()->textEdited(QStringLiteral("0"));
    // The side becomes a single point, not 1 in, which would be 72. This keeps the divisor of the
    // scale from being zero.
    EXPECT_DOUBLE_EQ(document->workingSettings().measurementScaleLHS, 1);
    panel->scaleRHSInputField()->setText(QStringLiteral("-3"));
    emit panel->scaleRHSInputField()->textEdited(QStringLiteral("-3"));
    EXPECT_DOUBLE_EQ(document->workingSettings().measurementScaleRHS, 7200);
}

// The page tools' commands (measurements, watermarks, labels, properties)
// reach a document that already has other command objects as children.
TEST(PageToolCommands, ReachADocumentWithOtherCommandObjects)
{
    pagetools_test::Documents docs;
    PDFVarnelDocument* document = docs.open(QStringLiteral("A"));
    // The document owns this child. It is there before the page tools are installed, so their
    // commands have to be found beside it.
    new QObject(document); // another command object of the document
    // Installed before the window controllers are made and removed at the end, because the
    // installation is not tied to this document.
    VRL_installPageTools();
    document->makeWindowControllers();
    document->showWindows();
    for (const char* command : { "toggleShowMeasurements", "showWatermarks", "showPageLabels" })
        EXPECT_TRUE(plat::ResponderChain::respondsTo(document, QString::fromLatin1(command))) << command;
    VRL_uninstallPageTools();
}

// A window closed with the measurements panel shown opens with it again, and
// the flag that records it agrees; closed without it, it opens without.
TEST(PageToolCommands, TheMeasurementsPanelComesBackWithTheWindowState)
{
    plat::TempXdg xdg;
    QTemporaryDir dir;
    ASSERT_TRUE(xdg.isValid() && dir.isValid());
    const QString path = dir.filePath(QStringLiteral("Plan.pdf"));
    ASSERT_TRUE(plat::testing::writeFile(path, plat::testing::makePdf({ QStringLiteral("Plan") })));
    // The factory is set for the whole class, so the test clears it again at its end.
    DocumentWindowController::setCanvasFactory(
        [](PDFVarnelDocument* document) -> plat::PDFView* { return new VRL_PDFView(document); });
    VRL_installPageTools();
    // Each call makes a new document from the same path, so whatever one opening knows of the one
    // before must have been saved outside the document object.
    const auto open = [&]() -> PDFVarnelDocument* {
        auto* document = new PDFVarnelDocument;
        plat::Error error;
        EXPECT_TRUE(document->initWithContentsOfUrl(
            QUrl::fromLocalFile(path), QStringLiteral("com.adobe.pdf"), &error));
        document->makeWindowControllers();
        auto* window = qobject_cast<DocumentWindowController*>(document->windowControllers().constFirst());
        window->setAnimationDuration(0);
        document->showWindows();
        // Waits until the canvas exists and has a height, since the layout may only be done once
        // events have run.
        EXPECT_TRUE(
            plat::EventPump::until([&] { return window->pdfView() && window->pdfView()->height() > 0; }));
        plat::EventPump::endEvent();
        return document;
    };
    const auto close = [](PDFVarnelDocument* document) {
        document->close();
        plat::EventPump::endEvent();
    };
    // Looks the panel up among the canvas's children; the result is null when no panel was made
    // for this window.
    const auto panelOf = [](PDFVarnelDocument* document) {
        auto* window = qobject_cast<DocumentWindowController*>(document->windowControllers().constFirst());
        return window->pdfView()->findChild<VRL_MeasurementsWindowController*>();
    };

    PDFVarnelDocument* document = open();
    EXPECT_FALSE(document->measurementsWindowShown());
    ASSERT_TRUE(plat::ResponderChain::perform(document, QStringLiteral("toggleShowMeasurements")));
    ASSERT_TRUE(document->measurementsWindowShown());
    close(document);

    document = open();
    // The saved window state may be applied only after the window is shown, so the flag is waited
    // for and not read once.
    ASSERT_TRUE(plat::EventPump::until([&] { return document->measurementsWindowShown(); }));
    ASSERT_TRUE(panelOf(document));
    EXPECT_TRUE(panelOf(document)->isVisible());
    EXPECT_TRUE(document->workingSettings().showMeasurements);
    // Hidden before the window closes: the next opening shows none.
    ASSERT_TRUE(plat::ResponderChain::perform(document, QStringLiteral("toggleShowMeasurements")));
    EXPECT_FALSE(document->measurementsWindowShown());
    close(document);

    document = open();
    EXPECT_FALSE(document->measurementsWindowShown());
    // A window closed without the panel gets none at all on the next opening, not merely a hidden
    // one.
    EXPECT_EQ(panelOf(document), nullptr);
    close(document);
    VRL_uninstallPageTools();
    DocumentWindowController::setCanvasFactory({});
}
