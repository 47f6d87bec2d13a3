// The scanner window: scanned files handed in as the device delivers them
// (target choice, names, deskew, files that are neither PDF nor image, a
// target that closes), the private scan folder, and real scans through
// SANE's test backend in a private configuration (one finding no scanner,
// one adding a page to an open document through "Import from Scanner…").
#include "document/PDFVarnelDocument.h"
#include "model/VRL_PDFDocument.h"
#include "model/VRL_PDFPage.h"
#include "ocr/SaneScanner.h"
#include "ocr/ScannerWindowController.h"
#include "platform/pdf/PDFDocument.h"
#include "platform/testing/EventPump.h"
#include "platform/testing/TestFiles.h"
#include "platform/ui/DocumentController.h"
#include "platform/ui/ResponderChain.h"
#include "platform/undo/UndoManager.h"
#include "shapes/Shape.h"
#include "shapes/ShapeArchiving.h"

#include "tests/support/CanvasWindow.h"
#include "tests/support/ScanImages.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

namespace {

// A scan of a sheet whose lines lean by the angle.
QImage skewedScan(double degrees)
{
    return varnel::test::ruledScan(QSize(850, 1100), degrees);
}

class ScannerWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Deskewing turns a page's content as a drawing object, as in the program.
        VRL_registerShapeClasses();
        controller = plat::DocumentController::sharedIfAny();
        if (!controller)
            controller = plat::DocumentController::shared();
        controller->registerDocumentType({ QStringLiteral("com.adobe.pdf"), QStringLiteral("PDF Document"),
            { QStringLiteral("pdf") }, false, true });
        controller->setDocumentFactory(
            [](const QString&) -> plat::Document* { return new PDFVarnelDocument; });
        // No device is looked for until a test says where SANE reads its set-up.
        sane.setPath(QStringLiteral("SANE_CONFIG_DIR"));
        configure({});
    }
    void TearDown() override
    {
        if (window)
            window->close();
        plat::EventPump::endEvent();
        plat::ResponderChain::setApplicationDelegate(nullptr);
        for (plat::Document* d : controller->documents())
            d->close();
        plat::EventPump::endEvent();
        DocumentWindowController::setCanvasFactory({});
    }
    // SANE reads dll.conf from a private folder naming these backends.
    void configure(const QStringList& backends)
    {
        // SANE keeps the folder it first read for the whole process: one
        // folder serves every test, its dll.conf written anew by each.
        static QTemporaryDir config;
        QFile conf(config.filePath(QStringLiteral("dll.conf")));
        ASSERT_TRUE(conf.open(QIODevice::WriteOnly | QIODevice::Truncate));
        conf.write(backends.join(QLatin1Char('\n')).toUtf8() + "\n");
        conf.close();
        qputenv("SANE_CONFIG_DIR", QFile::encodeName(config.path()));
    }
    PDFVarnelDocument* openDocument(const char* name, int pages)
    {
        QStringList texts;
        for (int i = 0; i < pages; ++i)
            texts << QStringLiteral("%1 page %2").arg(QString::fromLatin1(name)).arg(i + 1);
        const QString path = files.filePath(QString::fromLatin1(name) + QStringLiteral(".pdf"));
        if (!plat::testing::writeFile(path, plat::testing::makePdf(texts)))
            return nullptr;
        varnel::test::CanvasWindow w = varnel::test::openCanvasWindow(path);
        if (!w)
            return nullptr;
        controller->addDocument(w.doc);
        return w.doc;
    }
    VRL_ScannerWindowController* openWindow()
    {
        plat::ResponderChain::setApplicationDelegate(&delegate);
        VRL_ScannerWindowController::install(&delegate);
        EXPECT_TRUE(plat::ResponderChain::send(QStringLiteral("importFromScanner")));
        window = VRL_ScannerWindowController::shared();
        if (window)
            plat::EventPump::until([&] { return !window->isBusy(); }, 30000);
        return window;
    }
    // A scan file of the window's folder.
    QString scanFile(const QString& name, const QByteArray& bytes)
    {
        const QString path = QDir(window->scanFolder()).filePath(name);
        plat::testing::writeFile(path, bytes);
        return path;
    }
    QString imageScan(const QString& name, const QImage& image)
    {
        const QString path = QDir(window->scanFolder()).filePath(name);
        image.save(path);
        return path;
    }
    void choose(const QString& title)
    {
        QComboBox* target = window->targetDocumentPopupButton();
        const int i = target->findText(title);
        ASSERT_GE(i, 0) << title.toStdString();
        target->setCurrentIndex(i);
    }
    // The window on SANE's test device (it scans solid black), set to scan
    // an area of the size in millimetres (small areas keep scans quick).
    ::testing::AssertionResult openOnTheTestDevice(double width, double height)
    {
        configure({ QStringLiteral("test") });
        if (!openWindow() || window->deviceMenu()->count() < 1)
            return ::testing::AssertionFailure()
                << (window ? window->statusLabel()->text().toStdString() : std::string("no window"));
        window->findChild<QDoubleSpinBox*>(QStringLiteral("areaWidth"))->setValue(width);
        window->findChild<QDoubleSpinBox*>(QStringLiteral("areaHeight"))->setValue(height);
        return ::testing::AssertionSuccess();
    }
    // Presses Scan as a user does and waits until the scan is delivered.
    ::testing::AssertionResult scanDelivered()
    {
        bool delivered = false;
        QObject::connect(
            window, &VRL_ScannerWindowController::scanDelivered, window, [&](bool ok) { delivered = ok; });
        QTest::mouseClick(window->findChild<QPushButton*>(QStringLiteral("scanButton")), Qt::LeftButton);
        if (plat::EventPump::until([&] { return delivered; }, 30000))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << window->statusLabel()->text().toStdString();
    }

    plat::DocumentController* controller = nullptr;
    QObject delegate;
    QTemporaryDir files;
    struct Env
    {
        QByteArray name, saved;
        bool had = false;
        void setPath(const QString& n)
        {
            name = n.toLatin1();
            had = qEnvironmentVariableIsSet(name.constData());
            saved = qgetenv(name.constData());
        }
        ~Env()
        {
            if (had)
                qputenv(name.constData(), saved);
            else
                qunsetenv(name.constData());
        }
    } sane;
    QPointer<VRL_ScannerWindowController> window;
};

} // namespace

TEST_F(ScannerWindow, ScansGoToTheChosenDocumentNamedAfterTheirFiles)
{
    PDFVarnelDocument* report = openDocument("Report", 2);
    ASSERT_TRUE(report);
    ASSERT_TRUE(openWindow());
    // The folder is the window's own.
    struct stat info
    {
    };
    ASSERT_EQ(::stat(QFile::encodeName(window->scanFolder()).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    QComboBox* target = window->targetDocumentPopupButton();
    ASSERT_EQ(target->count(), 3);
    EXPECT_EQ(target->itemText(0), QStringLiteral("New Untitled Document"));
    EXPECT_EQ(target->itemText(1), report->displayName());
    EXPECT_EQ(target->itemText(2), QStringLiteral("No Document"));
    window->autoDeskewCheckBox()->setChecked(false);

    // "No Document": nothing changes, the file stays.
    choose(QStringLiteral("No Document"));
    const QString kept = imageScan(QStringLiteral("Kept.png"), skewedScan(0));
    window->didScanToFile(kept);
    EXPECT_TRUE(QFileInfo::exists(kept));
    EXPECT_EQ(report->countOfPages(), 2);

    // An image scan is one page named after the file, appended with one undo step.
    choose(report->displayName());
    const QString jpeg = imageScan(QStringLiteral("Receipt.jpg"), skewedScan(0));
    window->didScanToFile(jpeg);
    ASSERT_EQ(report->countOfPages(), 3);
    EXPECT_EQ(report->objectInPagesAtIndex(2)->sourceName(), QStringLiteral("Receipt"));
    EXPECT_FALSE(QFileInfo::exists(jpeg));
    EXPECT_EQ(window->targetDocument(), report);

    // A PDF scan keeps its pages in order; with the first target fixed, the
    // "New Untitled Document" choice goes to it too.
    choose(QStringLiteral("New Untitled Document"));
    const QString pdf = scanFile(QStringLiteral("Two Sheets.pdf"),
        plat::testing::makePdf({ QStringLiteral("Sheet A"), QStringLiteral("Sheet B") }));
    window->didScanToFile(pdf);
    ASSERT_EQ(report->countOfPages(), 5);
    EXPECT_TRUE(report->objectInPagesAtIndex(3)->string().contains(QStringLiteral("Sheet A")));
    EXPECT_TRUE(report->objectInPagesAtIndex(4)->string().contains(QStringLiteral("Sheet B")));
    EXPECT_EQ(report->objectInPagesAtIndex(4)->sourceName(), QStringLiteral("Two Sheets"));
    EXPECT_EQ(controller->documents().size(), 1);
    report->undoManager()->undo();
    EXPECT_EQ(report->countOfPages(), 3);

    // A file that is neither is reported and stays.
    const QString junk = scanFile(QStringLiteral("Broken.png"), QByteArray("not an image"));
    bool ok = true;
    QObject::connect(window, &VRL_ScannerWindowController::scanDelivered, window, [&](bool d) { ok = d; });
    window->didScanToFile(junk);
    EXPECT_FALSE(ok);
    EXPECT_TRUE(window->statusLabel()->text().contains(QStringLiteral("Broken.png")));
    EXPECT_EQ(report->countOfPages(), 3);

    // The target closes: it leaves the pop-up and is no longer the target.
    report->close();
    plat::EventPump::endEvent();
    EXPECT_EQ(target->count(), 2);
    EXPECT_EQ(target->findText(QStringLiteral("Report")), -1);
    EXPECT_EQ(window->targetDocument(), nullptr);

    // The folder goes with the window.
    const QString folder = window->scanFolder();
    window->close();
    ASSERT_TRUE(plat::EventPump::until([&] { return !window; }));
    EXPECT_FALSE(QFileInfo::exists(folder));
}

TEST_F(ScannerWindow, TheFirstScanToANewDocumentOpensItAndDeskewsInOrder)
{
    ASSERT_TRUE(openWindow());
    choose(QStringLiteral("New Untitled Document"));
    window->autoDeskewCheckBox()->setChecked(true);
    // Two sheets leaning opposite ways, as one PDF scan.
    QByteArray two;
    {
        const QString a = QDir(files.path()).filePath(QStringLiteral("a.png"));
        skewedScan(3).save(a);
        const QString b = QDir(files.path()).filePath(QStringLiteral("b.png"));
        skewedScan(-2).save(b);
        auto pdf = std::make_shared<VRL_PDFDocument>();
        ASSERT_TRUE(pdf->insertPage(VRL_PDFPage::fromImage(QImage(a)), 0).ok());
        ASSERT_TRUE(pdf->insertPage(VRL_PDFPage::fromImage(QImage(b)), 1).ok());
        two = pdf->dataRepresentation().value();
    }
    window->didScanToFile(scanFile(QStringLiteral("Leaning.pdf"), two));
    ASSERT_EQ(controller->documents().size(), 1);
    auto* made = qobject_cast<PDFVarnelDocument*>(controller->documents().first());
    ASSERT_TRUE(made);
    EXPECT_FALSE(made->windowControllers().isEmpty());
    ASSERT_EQ(made->countOfPages(), 2);
    double angles[2] = {};
    for (int i = 0; i < 2; ++i) {
        const auto page = made->objectInPagesAtIndex(i);
        EXPECT_EQ(page->sourceName(), QStringLiteral("Leaning"));
        auto* contents = dynamic_cast<VRL_Shape*>(page->detachedContents().get());
        ASSERT_TRUE(contents) << i;
        angles[i] = contents->rotation();
    }
    // Each page turned by its own angle, in the scanned order.
    EXPECT_NEAR(std::abs(angles[0]), 3.0, 1.0);
    EXPECT_NEAR(std::abs(angles[1]), 2.0, 1.0);
    EXPECT_LT(angles[0] * angles[1], 0.0);

    // The second scan goes to the same document.
    window->didScanToFile(imageScan(QStringLiteral("More.png"), skewedScan(0)));
    EXPECT_EQ(controller->documents().size(), 1);
    EXPECT_EQ(made->countOfPages(), 3);
}

TEST_F(ScannerWindow, WithoutAScannerTheWindowSaysSo)
{
    ASSERT_TRUE(openWindow());
    EXPECT_EQ(window->deviceMenu()->count(), 0);
    EXPECT_TRUE(window->statusLabel()->text().contains(QStringLiteral("No scanner was found.")));
    EXPECT_FALSE(window->findChild<QPushButton*>(QStringLiteral("scanButton"))->isEnabled());
}

TEST_F(ScannerWindow, ARealScanThroughSaneAddsAPage)
{
    configure({ QStringLiteral("test") });
    PDFVarnelDocument* report = openDocument("Report", 1);
    ASSERT_TRUE(report);
    ASSERT_TRUE(openWindow());
    ASSERT_GE(window->deviceMenu()->count(), 1) << window->statusLabel()->text().toStdString();
    EXPECT_TRUE(window->deviceMenu()->itemData(0).toString().startsWith(QStringLiteral("test")));
    QComboBox* mode = window->findChild<QComboBox*>(QStringLiteral("modeMenu"));
    EXPECT_TRUE(mode->findText(QStringLiteral("Color")) >= 0);
    mode->setCurrentIndex(mode->findText(QStringLiteral("Color")));
    QComboBox* resolution = window->findChild<QComboBox*>(QStringLiteral("resolutionMenu"));
    ASSERT_GT(resolution->count(), 0);
    resolution->setCurrentIndex(0);
    // A small area keeps the scan quick.
    window->findChild<QDoubleSpinBox*>(QStringLiteral("areaWidth"))->setValue(40);
    window->findChild<QDoubleSpinBox*>(QStringLiteral("areaHeight"))->setValue(30);
    window->autoDeskewCheckBox()->setChecked(false);
    choose(report->displayName());

    QTest::mouseClick(window->findChild<QPushButton*>(QStringLiteral("previewButton")), Qt::LeftButton);
    ASSERT_TRUE(plat::EventPump::until([&] { return !window->previewImage().isNull(); }, 30000))
        << window->statusLabel()->text().toStdString();

    ASSERT_TRUE(scanDelivered());
    ASSERT_EQ(report->countOfPages(), 2);
    const auto page = report->objectInPagesAtIndex(1);
    EXPECT_EQ(page->sourceName(), QStringLiteral("Scanned Document 1"));
    // 40 x 30 mm.
    const QSizeF size = page->boundsForBox(plat::PDFDisplayBox::Media).size();
    EXPECT_NEAR(size.width() / size.height(), 40.0 / 30.0, 0.1);
    EXPECT_TRUE(QDir(window->scanFolder()).entryList(QDir::Files).isEmpty());
}

// Scan after scan of one session brings the same whole image. SANE's test
// device hands each scan over from a thread of its own, which it cancels at
// the end of the image, at any instruction: small images end that thread at
// every moment of its last steps, and the program scans on after each.
TEST_F(ScannerWindow, ScanAfterScanOfOneSessionBringsTheWholeImage)
{
    configure({ QStringLiteral("test") });
    QString error;
    const std::vector<VRL_Sane::Device> found = VRL_Sane::devices(&error);
    ASSERT_FALSE(found.empty()) << error.toStdString();
    std::unique_ptr<VRL_Sane::Session> session = VRL_Sane::Session::open(found.front().name, &error);
    ASSERT_TRUE(session) << error.toStdString();
    ASSERT_TRUE(session->setNumberValue("resolution", 10));
    ASSERT_TRUE(session->setArea(QRectF(0, 0, 25.4, 12.7)));
    QSize first;
    for (int i = 0; i < 300; ++i) {
        const QImage image = session->scan(&error);
        ASSERT_FALSE(image.isNull()) << "scan " << i << ": " << error.toStdString();
        if (i == 0)
            first = image.size();
        ASSERT_EQ(image.size(), first) << "scan " << i;
    }
    // An inch by half an inch at 10 dots per inch.
    EXPECT_NEAR(first.width(), 10, 1);
    EXPECT_NEAR(first.height(), 5, 1);
}

// A scan that makes a new untitled document leaves it with unsaved changes,
// so closing its window asks before the scanned pages are thrown away.
TEST_F(ScannerWindow, AScanIntoANewDocumentIsAnUnsavedChange)
{
    ASSERT_TRUE(openOnTheTestDevice(40, 30));
    choose(QStringLiteral("New Untitled Document"));
    ASSERT_TRUE(scanDelivered());
    ASSERT_EQ(controller->documents().size(), 1);
    auto* made = qobject_cast<PDFVarnelDocument*>(controller->documents().first());
    ASSERT_TRUE(made);
    EXPECT_EQ(made->countOfPages(), 1);
    EXPECT_TRUE(made->isDocumentEdited());
}

// The test device scans solid black: with nothing to measure, Auto Deskew
// leaves the scanned page as it came.
TEST_F(ScannerWindow, AutoDeskewLeavesAFeaturelessScanAsItCame)
{
    ASSERT_TRUE(openOnTheTestDevice(60, 80));
    window->autoDeskewCheckBox()->setChecked(true);
    choose(QStringLiteral("New Untitled Document"));
    ASSERT_TRUE(scanDelivered());
    ASSERT_EQ(controller->documents().size(), 1);
    auto* made = qobject_cast<PDFVarnelDocument*>(controller->documents().first());
    ASSERT_TRUE(made);
    ASSERT_EQ(made->countOfPages(), 1);
    const auto* contents
        = dynamic_cast<const VRL_Shape*>(made->objectInPagesAtIndex(0)->detachedContents().get());
    EXPECT_FALSE(contents) << "turned by " << contents->rotation();
}
