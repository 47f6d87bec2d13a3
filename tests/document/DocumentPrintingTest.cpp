// Printing a document: to a file through the print dialog, with the
// program's content drawn into the pages; the options tab and its summary;
// "Print Annotations Only" for one print; the password a PDF that forbids
// printing asks for first.
#include "document/DocumentWindow.h"
#include "document/PDFVarnelDocument.h"
#include "document/PasswordSheet.h"
#include "document/PrintAccessory.h"

#include "model/AnnotationClasses.h"
#include "model/VRL_PDFDocument.h"
#include "model/VRL_PDFPage.h"
#include "platform/base/Beep.h"
#include "platform/pdf/PDFAnnotationShapes.h"
#include "platform/testing/EventPump.h"
#include "platform/testing/FakeBeep.h"
#include "platform/testing/TestFiles.h"
#include "platform/ui/PrintController.h"
#include "platform/ui/PrintInfo.h"
#include "shapes/Shape.h"
#include "tests/support/Corpus.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QRadioButton>
#include <QSet>
#include <QTabWidget>
#include <QTemporaryDir>

namespace {

const QString kPdf = QStringLiteral("com.adobe.pdf");
// Pixels of renders at half size: inside the blue box every test page
// draws (300, 300, 100, 50 from the top left), inside the drawing object.
constexpr QPoint kPageBoxPixel(175, 162);
// The rectangle from addContent() is centred on (200, 275), counted from the bottom left. On a
// page 792 high that is 517 from the top, and half of both numbers gives about (100, 259).
constexpr QPoint kShapePixel(100, 259);

// Fixed options make two renders comparable pixel by pixel. The last conversion gives 32 bits a
// pixel, which difference() counts on when it reads scan lines as QRgb.
QImage render(const plat::PDFPage& page)
{
    plat::PDFRenderOptions options;
    options.box = plat::PDFDisplayBox::Media;
    options.transparent = false;
    options.scale = 0.5;
    return page.render(options).value().convertToFormat(QImage::Format_RGB32);
}

// Mean absolute difference per channel (0-255).
double difference(const QImage& a, const QImage& b)
{
    // 255 is the largest mean there can be, so images of different sizes fail the caller's limit.
    if (a.size() != b.size())
        return 255;
    double sum = 0;
    for (int y = 0; y < a.height(); ++y) {
        const auto* pa = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* pb = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x)
            sum += std::abs(qRed(pa[x]) - qRed(pb[x])) + std::abs(qGreen(pa[x]) - qGreen(pb[x]))
                + std::abs(qBlue(pa[x]) - qBlue(pb[x]));
    }
    // Three channels a pixel: one white pixel turned pure blue adds 255 + 255 + 0 = 510, which in
    // an image of 10 pixels makes 510 / 30 = 17.
    return sum / (3.0 * a.width() * a.height());
}

// Share of pixels that are not white.
double inked(const QImage& image)
{
    qint64 n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != qRgb(255, 255, 255))
                ++n;
    // Without the conversion to double this would be an integer division and give 0 for every
    // image with some white left.
    return double(n) / (image.width() * image.height());
}

// Searches all widgets of the application, because the test has no pointer to the sheet. Sheets
// that are hidden but not yet deleted are passed over, so a null result also serves as the sign
// that a sheet has closed.
VRL_EnterPasswordSheet* visiblePasswordSheet()
{
    for (QWidget* w : QApplication::allWidgets())
        if (auto* sheet = qobject_cast<VRL_EnterPasswordSheet*>(w); sheet && sheet->isVisible())
            return sheet;
    return nullptr;
}

// Each test gets its own two-page PDF in a temporary directory. open() must come before
// addContent() and printToFile(), which work on the document it leaves in doc.
class DocumentPrintingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        source = dir.filePath(QStringLiteral("Print me.pdf"));
        ASSERT_TRUE(plat::testing::writeFile(
            source, plat::testing::makePdf({ QStringLiteral("First page"), QStringLiteral("Second page") })));
    }
    void TearDown() override
    {
        // doc is null if the test opened nothing or the document is already deleted. Closing
        // happens here, before the fixture's members go, so the temporary directory still exists.
        if (doc) {
            doc->close();
            plat::EventPump::endEvent();
        }
    }
    void open(const QString& path)
    {
        doc = new PDFVarnelDocument;
        plat::Error error;
        ASSERT_TRUE(doc->initWithContentsOfUrl(QUrl::fromLocalFile(path), kPdf, &error));
        doc->makeWindowControllers();
        doc->showWindows();
        wc = qobject_cast<DocumentWindowController*>(doc->windowControllers().constFirst());
        ASSERT_TRUE(plat::EventPump::until([&] { return wc->window()->isVisible(); }));
    }
    // The program's own content on page 1 and an annotation on page 2.
    void addContent()
    {
        const auto pdf = doc->sourcePDFDocument();
        auto page1 = std::dynamic_pointer_cast<VRL_PDFPage>(pdf->pageAtIndex(0));
        auto page2 = std::dynamic_pointer_cast<VRL_PDFPage>(pdf->pageAtIndex(1));
        auto shape = VRL_Rectangle::create(page1, QRectF(100, 200, 200, 150));
        shape->setDrawsFill(true);
        shape->setFillColor(Qt::blue);
        doc->undoableAddShape(shape, page1, false);
        auto square = std::make_shared<VRL_PDFAnnotationSquare>(QRectF(300, 400, 120, 90));
        square->setColor(Qt::green);
        doc->undoableAddAnnotation(square, page2, false);
    }
    // Paper without margins (Letter unless told), pages printed as they
    // are, to a file.
    void printToFile(
        const QString& out, bool annotationsOnly = false, QPageSize::PageSizeId paper = QPageSize::Letter)
    {
        plat::PrintInfo& info = doc->printInfo();
        info.setPageLayout(QPageLayout(QPageSize(paper), QPageLayout::Portrait, QMarginsF()));
        info.outputFile = out;
        // Scaling and rotation would move the content away from the fixed pixel positions the
        // tests look at. A document starts with 1 and true here, so both have to be switched off
        // before printing.
        doc->workingSettings().printedPageScaling = 0;
        doc->workingSettings().autoRotatePrintOut = false;
        doc->printDocument();
        plat::PrintController* operation = doc->currentPrintOperation();
        ASSERT_TRUE(operation);
        ASSERT_TRUE(plat::EventPump::until([&] { return operation->dialog()->isVisible(); }));
        EXPECT_TRUE(doc->renderTargetIsExternal());
        TQPrintAccessoryViewController* accessory = doc->printAccessoryViewController();
        ASSERT_TRUE(accessory);
        EXPECT_TRUE(operation->dialog()->isAncestorOf(accessory));
        // The click goes through the dialog's own control, and the choice is checked before
        // accept(), since it is cleared once the print is over.
        if (annotationsOnly)
            accessory->renderAnnotationsOnlyCheckBox()->click();
        EXPECT_EQ(doc->renderAnnotationsOnly(), annotationsOnly);
        // The printer is given the file name as well, and its .pdf ending makes QPrinter write PDF
        // instead of going to a device.
        operation->printer()->setOutputFileName(out);
        operation->dialog()->accept();
        // The operation goes away when the print has ended; before that the file may be
        // incomplete.
        ASSERT_TRUE(plat::EventPump::until([&] { return !doc->currentPrintOperation(); }));
    }

    QTemporaryDir dir;
    QString source;
    QPointer<PDFVarnelDocument> doc;
    DocumentWindowController* wc = nullptr;
};

TEST_F(DocumentPrintingTest, PrintingToAFileGivesTheSavedPagesAndACheckedPdf)
{
    open(source);
    addContent();
    const QString printed = dir.filePath(QStringLiteral("printed.pdf"));
    printToFile(printed);
    EXPECT_FALSE(doc->renderTargetIsExternal());
    EXPECT_FALSE(doc->renderAnnotationsOnly());
    ASSERT_TRUE(QFile::exists(printed));
    const plat::testing::QpdfCheck check = plat::testing::qpdfCheck(printed);
    EXPECT_TRUE(check.ran);
    EXPECT_TRUE(check.passed()) << check.report.toStdString();

    // The pages look as the saved document's do, the program's content in them.
    const QString saved = dir.filePath(QStringLiteral("saved.pdf"));
    plat::Error error;
    // Written from the same open document, so it holds the same unsaved additions as the print.
    ASSERT_TRUE(doc->writeToUrl(QUrl::fromLocalFile(saved), kPdf, &error)) << error.toString().toStdString();
    const auto out = plat::PDFDocument::fromFile(printed);
    const auto reference = plat::PDFDocument::fromFile(saved);
    ASSERT_TRUE(out && reference);
    ASSERT_EQ(out->pageCount(), 2);
    for (int i = 0; i < 2; ++i) {
        const QImage a = render(*out->pageAtIndex(i));
        const QImage b = render(*reference->pageAtIndex(i));
        // A mean of 1.5 out of 255 leaves room for small differences at edges. Were the blue
        // rectangle missing from one file, some 6 percent of a Letter page would differ by 170 a
        // channel, a mean of about 10.
        EXPECT_LT(difference(a, b), 1.5) << "page " << i;
    }
    // The blue rectangle and the green square are there.
    const QImage first = render(*out->pageAtIndex(0));
    // Equal pages could both lack the content, so the pixels themselves are looked at too.
    EXPECT_EQ(first.pixelColor(kShapePixel), QColor(Qt::blue));
    EXPECT_NE(first.pixelColor(kPageBoxPixel), QColor(Qt::white));
    const QImage second = render(*out->pageAtIndex(1));
    EXPECT_GT(inked(second), 0.01);
}

// The bounds of the strongly blue pixels of a render (empty when none).
QRect blueBounds(const QImage& image)
{
    // Starts as a null rectangle, which the union ignores. Right and bottom are the last pixels
    // inside: hits at (10, 5) and (12, 8) give left 10, top 5, right 12, bottom 8.
    QRect bounds;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            // Pure blue passes, but an edge pixel mixed half with white, about (128, 128, 255),
            // does not, so pale edge pixels stay out of the bounds.
            if (qBlue(p) > 120 && qRed(p) < 80 && qGreen(p) < 80)
                bounds |= QRect(x, y, 1, 1);
        }
    return bounds;
}

// Annotations whose appearance carries a Matrix (as Word and Acrobat write
// them) print where they stand on the page, as for one without.
TEST_F(DocumentPrintingTest, AnnotationsWithAnAppearanceMatrixPrintWhereTheyStand)
{
    VARNEL_REQUIRE_CORPUS();
    const auto entry = varnel::test::corpusEntry(QStringLiteral("annotation-square-circle.pdf"));
    ASSERT_TRUE(entry);
    open(entry->path);
    const QRect expected = blueBounds(render(*plat::PDFDocument::fromFile(entry->path)->pageAtIndex(0)));
    // The expected bounds come from the file itself, without a print. Were they empty, a print
    // without any blue would match them and prove nothing.
    ASSERT_FALSE(expected.isEmpty());
    for (const bool annotationsOnly : { false, true }) {
        const QString printed
            = dir.filePath(annotationsOnly ? QStringLiteral("only.pdf") : QStringLiteral("all.pdf"));
        printToFile(printed, annotationsOnly, QPageSize::A4);
        const auto out = plat::PDFDocument::fromFile(printed);
        ASSERT_TRUE(out);
        const QRect shown = blueBounds(render(*out->pageAtIndex(0)));
        // At half size, 2 pixels stand for 4 points on the page. All four edges are compared, so a
        // wrong scale shows as well as a wrong place.
        EXPECT_LE(std::abs(shown.left() - expected.left()), 2) << annotationsOnly;
        EXPECT_LE(std::abs(shown.top() - expected.top()), 2) << annotationsOnly;
        EXPECT_LE(std::abs(shown.right() - expected.right()), 2) << annotationsOnly;
        EXPECT_LE(std::abs(shown.bottom() - expected.bottom()), 2) << annotationsOnly;
    }
}

TEST_F(DocumentPrintingTest, AnnotationsOnlyActsOnOnePrint)
{
    open(source);
    addContent();
    const QString onlyAnnotations = dir.filePath(QStringLiteral("annotations.pdf"));
    printToFile(onlyAnnotations, true);
    // printToFile() saw the choice on before the print; here it is off again without any call to
    // reset it.
    EXPECT_FALSE(doc->renderAnnotationsOnly());
    auto out = plat::PDFDocument::fromFile(onlyAnnotations);
    ASSERT_TRUE(out);
    // The page's own content (its text and blue box) is left out; the
    // program's drawing object and the square annotation print.
    const QImage first = render(*out->pageAtIndex(0));
    const QImage second = render(*out->pageAtIndex(1));
    EXPECT_EQ(first.pixelColor(kPageBoxPixel), QColor(Qt::white));
    EXPECT_EQ(second.pixelColor(kPageBoxPixel), QColor(Qt::white));
    EXPECT_EQ(first.pixelColor(kShapePixel), QColor(Qt::blue));
    // A half-size Letter render has 306 x 396 = 121176 pixels, so the limits are about 121 and 606
    // pixels. The outline of the 120 x 90 square runs some 210 pixels around, while the page's
    // blue box alone would cover 50 x 25 = 1250 and break the upper limit.
    EXPECT_GT(inked(second), 0.001);
    EXPECT_LT(inked(second), 0.005);

    // The next print starts with the choice off and prints everything.
    const QString everything = dir.filePath(QStringLiteral("everything.pdf"));
    printToFile(everything);
    EXPECT_FALSE(doc->printAccessoryViewController()->renderAnnotationsOnlyCheckBox()->isChecked());
    out = plat::PDFDocument::fromFile(everything);
    ASSERT_TRUE(out);
    EXPECT_NE(render(*out->pageAtIndex(1)).pixelColor(kPageBoxPixel), QColor(Qt::white));
}

TEST_F(DocumentPrintingTest, TheOptionsTabKeepsRotationAndScalingForTheNextPrint)
{
    open(source);
    EXPECT_EQ(doc->workingSettings().printedPageScaling, 1);
    EXPECT_TRUE(doc->workingSettings().autoRotatePrintOut);
    doc->printDocument();
    TQPrintAccessoryViewController* accessory = doc->printAccessoryViewController();
    ASSERT_TRUE(accessory);
    // The dialog's own tabs and the program's each have a title of their own.
    QStringList tabs;
    for (const QTabWidget* tabView : doc->currentPrintOperation()->dialog()->findChildren<QTabWidget*>())
        if (tabView->indexOf(accessory) >= 0)
            for (int i = 0; i < tabView->count(); ++i)
                tabs << tabView->tabText(i);
    EXPECT_TRUE(tabs.contains(QStringLiteral("PDF Varnel"))) << tabs.join(u',').toStdString();
    EXPECT_EQ(QSet<QString>(tabs.begin(), tabs.end()).size(), tabs.size()) << tabs.join(u',').toStdString();
    // Fetches the items again at each call, so the same helper shows the state before and after
    // the clicks.
    const auto summary = [&](int i) { return accessory->localizedSummaryItems().at(i); };
    EXPECT_EQ(summary(0), qMakePair(QStringLiteral("Page Auto Rotation"), QStringLiteral("On")));
    EXPECT_EQ(summary(1), qMakePair(QStringLiteral("Page Auto Scaling"), QStringLiteral("Scale each page")));
    EXPECT_EQ(summary(2), qMakePair(QStringLiteral("Page Annotation Only Rendering"), QStringLiteral("Off")));

    accessory->scalingModeRadioButton(2)->click();
    accessory->autoRotateCheckBox()->click();
    EXPECT_EQ(summary(1).second, QStringLiteral("Only scale down large pages"));
    EXPECT_EQ(summary(0).second, QStringLiteral("Off"));
    // The clicks reach the document's settings while the dialog is still open, and the reject()
    // below does not take them back.
    EXPECT_EQ(doc->workingSettings().printedPageScaling, 2);
    EXPECT_FALSE(doc->workingSettings().autoRotatePrintOut);

    doc->currentPrintOperation()->dialog()->reject();
    ASSERT_TRUE(plat::EventPump::until([&] { return !doc->currentPrintOperation(); }));
    EXPECT_FALSE(doc->renderTargetIsExternal());

    // The second print from the window starts with those choices.
    doc->printDocument();
    ASSERT_TRUE(doc->currentPrintOperation());
    // The accessory outlives the dialog that showed it, so the pointer from the first print is
    // still valid and its buttons keep their state.
    EXPECT_EQ(doc->printAccessoryViewController(), accessory);
    EXPECT_TRUE(accessory->scalingModeRadioButton(2)->isChecked());
    EXPECT_FALSE(accessory->autoRotateCheckBox()->isChecked());
    EXPECT_EQ(doc->printInfo().scalingMode(), 2);
    EXPECT_FALSE(doc->printInfo().autoRotate());
    doc->currentPrintOperation()->dialog()->reject();
    ASSERT_TRUE(plat::EventPump::until([&] { return !doc->currentPrintOperation(); }));
}

TEST_F(DocumentPrintingTest, AFileThatForbidsPrintingAsksForItsPasswordFirst)
{
    // Opens without a password; printing needs the owner's.
    const QString locked = dir.filePath(QStringLiteral("no printing.pdf"));
    {
        const auto plain = plat::PDFDocument::fromFile(source);
        ASSERT_TRUE(plain);
        plat::PDFWriteOptions options;
        options.ownerPassword = QStringLiteral("owner");
        options.allowsPrinting = false;
        ASSERT_TRUE(plain->writeToFile(locked, options));
    }
    open(locked);
    ASSERT_FALSE(doc->sourcePDFDocument()->allowsPrinting());
    // Counts the beeps of the test, so it has to exist before the wrong password is entered.
    plat::FakeBeep beep;

    doc->printDocument();
    EXPECT_FALSE(doc->currentPrintOperation());
    VRL_EnterPasswordSheet* sheet = visiblePasswordSheet();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->message(),
        QStringLiteral("Without the proper password you do not have permission to print this document."));
    sheet->passwordTextField()->setText(QStringLiteral("wrong"));
    sheet->accept();
    ASSERT_TRUE(plat::EventPump::until([] { return !visiblePasswordSheet(); }));
    // A wrong password closes the sheet with one beep and starts no print; printing has to be
    // asked for again to get another try.
    EXPECT_EQ(beep.count(), 1);
    EXPECT_FALSE(doc->currentPrintOperation());

    doc->printDocument();
    sheet = visiblePasswordSheet();
    ASSERT_TRUE(sheet);
    sheet->passwordTextField()->setText(QStringLiteral("owner"));
    sheet->accept();
    // With the right password the print starts by itself, without another printDocument(). The
    // beep count stays at 1.
    ASSERT_TRUE(plat::EventPump::until([&] { return doc->currentPrintOperation() != nullptr; }));
    EXPECT_EQ(beep.count(), 1);
    doc->currentPrintOperation()->dialog()->reject();
    ASSERT_TRUE(plat::EventPump::until([&] { return !doc->currentPrintOperation(); }));
}

} // namespace
