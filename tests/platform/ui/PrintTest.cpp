/*
 * Follows a document on its way to paper: the layout computes scale and turn for each page, the
 * job writes a new PDF from it and then submits that PDF or leaves it as a file, and the
 * controller feeds the job from a dialog. Pages come from a small generated source with one
 * portrait and one landscape page. A recording submitter stands in for the print system, so most
 * cases need no printer; the last one calls the real submitter.
 */
#include "platform/pdf/PDFDocument.h"
#include "platform/pdf/PDFPage.h"
#include "platform/ui/PrintController.h"
#include "platform/ui/PrintJob.h"
#include "platform/ui/PrintLayout.h"
#include "platform/ui/PrintSubmitter.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

using namespace plat;

namespace {

// A4 in points of 1/72 inch: 210 mm / 25.4 * 72 = 595.28.
const QRectF kA4(0, 0, 595.28, 841.89);

// Compares position and size with a tolerance of 0.01 point, as mapped rectangles carry rounding
// errors.
bool near(const QRectF& a, const QRectF& b)
{
    auto eq = [](double x, double y) { return std::abs(x - y) < 0.01; };
    return eq(a.left(), b.left()) && eq(a.top(), b.top()) && eq(a.width(), b.width())
        && eq(a.height(), b.height());
}

// A portrait page saying "Alpha" and a landscape page saying "Beta".
QString makeSource(const QString& folder)
{
    const QString path = folder + "/source.pdf";
    QPdfWriter writer(path);
    // At 72 dots per inch one painter unit is one point, so the text starts one inch from the
    // left.
    writer.setResolution(72);
    writer.setPageSize(QPageSize(QPageSize::Letter));
    writer.setPageMargins({});
    QPainter p(&writer);
    p.setFont(QFont(QStringLiteral("DejaVu Sans"), 24));
    p.drawText(QPointF(72, 100), QStringLiteral("Alpha"));
    // Must come before newPage(): a changed size applies to the next page, not to the one already
    // begun.
    writer.setPageSize(QPageSize(QSizeF(842, 595), QPageSize::Point, QString(), QPageSize::ExactMatch));
    writer.newPage();
    p.drawText(QPointF(72, 100), QStringLiteral("Beta"));
    // Ending the painter completes the file; the caller opens it straight away.
    p.end();
    return path;
}

// Stands in for the print system and keeps what it was given. The first bytes of the PDF are read
// during the call, so the test does not rely on the file still existing afterwards. The result 42
// is an arbitrary job number that run() must hand through.
class RecordingSubmitter : public PrintSubmitter
{
public:
    QString printer, title;
    QByteArray header;
    QMap<QString, QString> options;
    int calls = 0;
    int submit(const QString& p, const QString& pdf, const QString& t, const QMap<QString, QString>& o,
        QString*) override
    {
        ++calls;
        printer = p;
        title = t;
        options = o;
        QFile f(pdf);
        if (f.open(QIODevice::ReadOnly))
            header = f.read(5);
        return 42;
    }
};

} // namespace

TEST(PrintLayout, ScalingModesAndAutoRotation)
{
    struct Case
    {
        const char* name;
        QRectF box;
        int rotation;
        int mode;
        bool autoRotate;
        double scale;
        bool rotated;
    };
    // Fitting takes the smaller of the two ratios. Letter on A4: 595.28 / 612 = 0.973 against
    // 841.89 / 792 = 1.063, so the width decides. For 200 x 300 it is 2.976 against 2.806, so the
    // height decides. ScaleDownLarge caps this at 1. The landscape page, once turned, measures 595
    // x 842, so its long side meets the paper's height.
    const QList<Case> cases {
        { "letter fit", QRectF(0, 0, 612, 792), 0, PrintInfo::ScaleToFit, true, 595.28 / 612, false },
        { "landscape turned to fit", QRectF(0, 0, 842, 595), 0, PrintInfo::ScaleToFit, true, 841.89 / 842,
            true },
        { "landscape kept", QRectF(0, 0, 842, 595), 0, PrintInfo::ScaleToFit, false, 595.28 / 842, false },
        { "small fit grows", QRectF(0, 0, 200, 300), 0, PrintInfo::ScaleToFit, true, 841.89 / 300, false },
        { "small only-down stays", QRectF(0, 0, 200, 300), 0, PrintInfo::ScaleDownLarge, true, 1.0, false },
        { "large none stays", QRectF(0, 0, 1200, 1600), 0, PrintInfo::NoScaling, true, 1.0, false },
        { "large only-down shrinks", QRectF(0, 0, 1200, 1600), 0, PrintInfo::ScaleDownLarge, true,
            595.28 / 1200, false },
        { "rotated page shown landscape is turned back", QRectF(0, 0, 612, 792), 90, PrintInfo::ScaleToFit,
            true, 595.28 / 612, true },
        { "offset box", QRectF(50, 60, 612, 792), 180, PrintInfo::NoScaling, true, 1.0, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The box is passed unrotated, with the page's own rotation beside it. At 90 degrees a 612
        // x 792 box is shown as 792 x 612, which counts as landscape for the automatic turn.
        const PrintLayout l = PrintLayout::compute(c.box, c.rotation, kA4, c.mode, c.autoRotate);
        EXPECT_NEAR(l.scale, c.scale, 1e-6);
        EXPECT_EQ(l.rotated, c.rotated);
        // The box lands exactly on the placed rectangle, centred on the paper.
        EXPECT_TRUE(near(l.transform.mapRect(c.box), l.placedRect));
        // Centring holds in every mode, also for a page larger than the paper, whose placed
        // rectangle then extends beyond it on both sides.
        EXPECT_NEAR(l.placedRect.center().x(), kA4.center().x(), 1e-6);
        EXPECT_NEAR(l.placedRect.center().y(), kA4.center().y(), 1e-6);
    }
    // A landscape page is turned a quarter counter-clockwise: its top-left
    // corner goes to the bottom-left corner of the paper area.
    const QRectF box(0, 0, 842, 595);
    const PrintLayout l = PrintLayout::compute(box, 0, kA4, PrintInfo::ScaleToFit, true);
    // Coordinates are those of PDF, with y growing upwards, so the page's top-left corner is (0,
    // 595). For the same reason QRectF::top(), the smallest y, is the lower edge on paper.
    const QPointF topLeft = l.transform.map(QPointF(0, 595));
    EXPECT_NEAR(topLeft.x(), l.placedRect.left(), 1e-6);
    EXPECT_NEAR(topLeft.y(), l.placedRect.top(), 1e-6);
    // A page shown turned by its own rotation keeps that turn when no more is needed.
    const PrintLayout turned
        = PrintLayout::compute(QRectF(0, 0, 842, 595), 90, kA4, PrintInfo::ScaleToFit, true);
    // The 842 x 595 box with a rotation of 90 is already shown upright as 595 x 842. The flag
    // reports only a turn added for the paper, not the page's own.
    EXPECT_FALSE(turned.rotated);
    EXPECT_TRUE(near(turned.transform.mapRect(QRectF(0, 0, 842, 595)), turned.placedRect));
}

TEST(PrintJob, LaysThePagesOutOnThePaperAsVectorPdf)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    QString error;
    auto source = PDFDocument::fromFile(makeSource(tmp.path()), &error);
    ASSERT_TRUE(source) << error.toStdString();
    ASSERT_EQ(source->pageCount(), 2);

    PrintInfo info;
    // The margins are zero, so the pages are laid out on the full sheet.
    info.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, {}, QPageLayout::Point));
    PrintJob job(source, info);
    const QString out = tmp.path() + "/laid-out.pdf";
    ASSERT_TRUE(job.writePdf(out, &error)) << error.toStdString();

    auto printed = PDFDocument::fromFile(out, &error);
    ASSERT_TRUE(printed) << error.toStdString();
    ASSERT_EQ(printed->pageCount(), 2);
    for (int i = 0; i < 2; ++i) {
        const QRectF media = printed->pageAtIndex(i)->boundsForBox(PDFDisplayBox::Media);
        // Both output pages have the paper's size, also the one made from a landscape page. Half a
        // point is allowed for rounding of the page size.
        EXPECT_NEAR(media.width(), 595.28, 0.5);
        EXPECT_NEAR(media.height(), 841.89, 0.5);
    }
    // The external tools are optional, and each check is skipped where its tool is not installed.
    // Finding the words shows that text stayed text and was not turned into a picture.
    if (!QStandardPaths::findExecutable("pdftotext").isEmpty()) {
        QProcess p;
        p.start("pdftotext", { out, "-" });
        ASSERT_TRUE(p.waitForFinished(30000));
        const QString text = QString::fromUtf8(p.readAllStandardOutput());
        EXPECT_TRUE(text.contains("Alpha"));
        EXPECT_TRUE(text.contains("Beta"));
    }
    if (!QStandardPaths::findExecutable("qpdf").isEmpty()) {
        EXPECT_EQ(QProcess::execute("qpdf", { "--check", out }), 0);
    }

    // Page ranges choose the pages; nothing to print is an error.
    info.pageRanges = { { 2, 2 } };
    // Ranges count pages from 1, indexes from 0, so the range 2 to 2 gives index 1.
    EXPECT_EQ(PrintJob(source, info).pageIndexes(), std::vector<int> { 1 });
    info.pageRanges = { { 5, 9 } };
    // The source has two pages, so 5 to 9 selects none. The job must fail before it creates a
    // file.
    EXPECT_FALSE(PrintJob(source, info).writePdf(tmp.path() + "/none.pdf", &error));
    EXPECT_FALSE(QFile::exists(tmp.path() + "/none.pdf"));
}

TEST(PrintJob, SendsThePdfToThePrinterOrToAFile)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    auto source = PDFDocument::fromFile(makeSource(tmp.path()));
    ASSERT_TRUE(source);
    PrintInfo info;
    info.printerName = QStringLiteral("Office");
    info.jobTitle = QStringLiteral("report.pdf");
    info.copies = 2;
    info.duplex = PrintInfo::Duplex::LongEdge;
    // Held by a shared pointer, so the test can read the records after the job has used it.
    auto submitter = std::make_shared<RecordingSubmitter>();
    PrintJob job(source, info);
    job.setSubmitter(submitter);
    QString error;
    EXPECT_EQ(job.run(&error), 42) << error.toStdString();
    EXPECT_EQ(submitter->calls, 1);
    EXPECT_EQ(submitter->printer, QStringLiteral("Office"));
    EXPECT_EQ(submitter->title, QStringLiteral("report.pdf"));
    EXPECT_EQ(submitter->header, QByteArray("%PDF-"));
    // The pages were already scaled by the layout; the print system must not scale them a second
    // time.
    EXPECT_EQ(submitter->options.value("print-scaling"), QStringLiteral("none"));
    EXPECT_EQ(submitter->options.value("copies"), QStringLiteral("2"));
    // Copies and duplex travel as options of the print system and are not worked into the PDF.
    EXPECT_EQ(submitter->options.value("sides"), QStringLiteral("two-sided-long-edge"));

    info.outputFile = tmp.path() + "/to-file.pdf";
    PrintJob toFile(source, info);
    toFile.setSubmitter(submitter);
    // With an output file set, nothing is submitted and success is reported as 1. The call count
    // therefore stays at 1 from the first job.
    EXPECT_EQ(toFile.run(&error), 1);
    EXPECT_EQ(submitter->calls, 1);
    auto written = PDFDocument::fromFile(info.outputFile);
    ASSERT_TRUE(written);
    EXPECT_EQ(written->pageCount(), 2);
}

TEST(PrintController, TheDialogsChoicesReachTheJob)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    auto source = PDFDocument::fromFile(makeSource(tmp.path()));
    ASSERT_TRUE(source);

    QPrinter printer;
    // PDF output lets the printer object carry settings on a machine with no printer installed.
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(tmp.path() + "/x.pdf");
    printer.setCopyCount(3);
    // The range text counts only together with this mode; "2" then becomes the pair { 2, 2 }.
    printer.setPrintRange(QPrinter::PageRange);
    printer.setPageRanges(QPageRanges::fromString("2"));
    PrintInfo applied;
    PrintController::applyPrinterSettings(printer, &applied);
    EXPECT_EQ(applied.outputFile, tmp.path() + "/x.pdf");
    EXPECT_EQ(applied.copies, 3);
    EXPECT_EQ(applied.pageRanges, (QList<QPair<int, int>> { { 2, 2 } }));
    EXPECT_EQ(applied.duplex, PrintInfo::Duplex::None);

    QWidget window;
    window.show();
    PrintInfo info;
    info.outputFile = tmp.path() + "/printed.pdf";
    // The controller is given a pointer to info, which therefore has to stay alive as long as the
    // controller does.
    PrintController controller(source, &info);
    auto* accessory = new QWidget;
    accessory->setWindowTitle(QStringLiteral("Layout"));
    controller.setAccessory(accessory);
    QList<bool> ends;
    // beginSheet() returns while the dialog is still open; the outcome arrives later through the
    // callback.
    controller.beginSheet(&window, [&](bool printed, const QString&) { ends << printed; });
    ASSERT_TRUE(controller.dialog()->isVisible());
    EXPECT_EQ(controller.dialog()->windowModality(), Qt::WindowModal);
    // Ends the dialog as if the user had accepted it. The job runs within this call, so the
    // callback has been made, once, when ends is checked.
    controller.dialog()->done(QDialog::Accepted);
    EXPECT_EQ(ends, QList<bool> { true });
    auto written = PDFDocument::fromFile(info.outputFile);
    ASSERT_TRUE(written);
    EXPECT_EQ(written->pageCount(), 2);
}

// The print system's library is opened on first use: a job for a queue that
// does not exist reaches it and fails with its reason, not with success.
TEST(CupsPrintSubmitter, AJobForAMissingQueueFailsWithTheSystemsReason)
{
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("job.pdf"));
    {
        // The inner block destroys the painter first and then the writer, so the PDF is complete
        // before it is submitted.
        QPdfWriter writer(pdf);
        QPainter painter(&writer);
        painter.drawText(100, 100, QStringLiteral("job"));
    }
    CupsPrintSubmitter submitter;
    QString error;
    // Zero is the failure result, in contrast to the job number or 1 that successful runs return.
    // The reason comes back through error.
    EXPECT_EQ(
        submitter.submit(QStringLiteral("varnel-no-such-queue"), pdf, QStringLiteral("job"), {}, &error), 0);
    EXPECT_FALSE(error.isEmpty());
}
