// The OCR set-up sheet in a real document window: the document's commands
// open it with their page scope, its controls make the request OK sends
// (boxes, filters, resolution, installed languages), Cancel sends and stores
// nothing, "Store as defaults" writes the settings, the preview follows the
// sliders without touching the document; the language data folder is seeded
// from shipped archives and the language table follows installs and
// downloads.
#include "document/PDFVarnelDocument.h"
#include "model/OcrModel.h"
#include "model/VRL_PDFDocument.h"
#include "model/VRL_PDFPage.h"
#include "ocr/OcrController.h"
#include "ocr/OcrEngine.h"
#include "ocr/OcrLanguageData.h"
#include "ocr/SetupOCRWindowController.h"
#include "platform/notify/NotificationCenter.h"
#include "platform/pdf/PDFDocument.h"
#include "platform/store/UserDefaults.h"
#include "platform/testing/EventPump.h"
#include "platform/testing/TempXdg.h"
#include "platform/testing/TestFiles.h"
#include "platform/ui/Alert.h"
#include "platform/ui/Popover.h"
#include "platform/ui/ResponderChain.h"
#include "platform/ui/Sheet.h"
#include "platform/ui/Spinner.h"
#include "platform/undo/UndoManager.h"
#include "services/AppServices.h"
#include "shapes/ShapeArchiving.h"

#include "tests/support/ArchiveFixtures.h"
#include "tests/support/CanvasWindow.h"
#include "tests/support/OcrWords.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSlider>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <mutex>

namespace {

// What the run's engines were given.
struct Seen
{
    // The factory and setPage write under this lock, as a run may call them away from the test's
    // thread. The test bodies read without it, so they must read only before a run starts or after
    // runEnded() has returned true.
    std::mutex lock;
    // The list given for the engine made last; each new engine overwrites it.
    QStringList languages;
    // The filters of the page set last, not a collection over all pages.
    QVariantMap filters;
    // Counts setPage calls over all engines that share this record, so a run of three pages gives
    // 3 however many engines it used.
    int pages = 0;
};

// Stands in for a real recogniser: setPage notes what the run passed in, and
// extractLayoutInfoFromRects answers with a fixed result for that page. No language data is read,
// so the tests depend only on the choices that reach the engine.
class RecordingEngine : public VRL_OCREngine
{
public:
    // The record is borrowed, not owned, and must outlive the engine. The fixture keeps it as a
    // member; the slow engine of the closing test uses a static one.
    explicit RecordingEngine(Seen* seen)
        : m_seen(seen)
    {
    }
    bool setPage(const std::shared_ptr<VRL_PDFPage>& page, int, const QVariantMap& filters) override
    {
        // Needs no lock: m_page belongs to this engine alone, whereas the record is shared with
        // the test and with other engines.
        m_page = page;
        std::lock_guard guard(m_seen->lock);
        m_seen->filters = filters;
        ++m_seen->pages;
        return true;
    }
    // One word on every page, apart from the page's own text: the run goes on
    // to the corrections.
    std::shared_ptr<VRL_OCRPage> extractLayoutInfoFromRects(const std::optional<QList<QRectF>>&) override
    {
        auto result = VRL_OCRPage::create();
        // The result is tied to the page from the last setPage call, so setPage has to come first.
        result->setPage(m_page);
        auto line = VRL_OCRLine::create();
        const QRectF bounds(72, 400, 40, 12);
        line->setBounds(bounds);
        result->appendLine(line);
        line->appendWord(varnel::test::fillOcrWord(VRL_OCRWord::create(), QStringLiteral("Seen"), bounds));
        return result;
    }
    void cleanup() override { }
    double scaleFactor() const override { return 1.0; }

private:
    Seen* m_seen;
    std::shared_ptr<VRL_PDFPage> m_page;
};

plat::UserDefaults& defaults()
{
    return plat::UserDefaults::standard();
}

// Strings stay strings and every other variant is stored as an integer, so { 1, 3 } becomes two
// integers. A value that is neither text nor a number would be stored as 0.
void storeArray(const QString& key, const QVariantList& values)
{
    plat::PlistArray array;
    for (const QVariant& v : values)
        array.push_back(v.typeId() == QMetaType::QString ? plat::PlistValue(v.toString())
                                                         : plat::PlistValue(v.toLongLong()));
    defaults().setObject(key, plat::PlistValue(array));
}

// A document window with the OCR controller, settings at their factory
// values, the user's data folder private to the test and a recording engine.
class OcrSetupSheet : public ::testing::Test
{
protected:
    // The order matters: the defaults are set up, then stored values are cleared, and only then is
    // the recording factory put in place. Tests that call hasStoredValue rely on the clearing,
    // since a value left behind would look as if the sheet had written it.
    void SetUp() override
    {
        VRL_AppServices::setupUserDefaults();
        // Deskewing turns a page's content as a drawing object, as in the program.
        VRL_registerShapeClasses();
        // Lists every OCR setting that the tests below write. A test that stores a further key
        // should add it here, because the standard defaults are one shared object.
        for (const char* key : { "VRL_OCRAutoDeskewBeforeOCR", "VRL_OCRPrepGamma", "VRL_OCRPrepContrast",
                 "VRL_OCRPrepBackgroundThreshold", "VRL_OCRTarget", "VRL_OCRDisplayBoxesToRecognize",
                 "VRL_OCRAllowCorrections", "VRL_OCRTargetDPIFactor", "VRL_OCRAffectedPages",
                 "VRL_OCRActiveLanguages" })
            defaults().remove(QString::fromLatin1(key));
        // The lambda holds the fixture's address, so it must not stay registered after the fixture
        // is gone; TearDown resets the factory.
        VRL_OCREngines::setFactory(
            [this](const QStringList& languages, QString*) -> std::unique_ptr<VRL_OCREngine> {
                std::lock_guard guard(seen.lock);
                seen.languages = languages;
                return std::make_unique<RecordingEngine>(&seen);
            });
        // Only a path at this point. Tests that install languages create the folder themselves
        // with mkpath.
        userTessdata = xdg.dataHome() + QStringLiteral("/PDF Varnel/tessdata");
    }
    // Runs from the inside out: the sheet is cancelled, the window closed, and only then are the
    // static hooks put back. The catalogue and downloader hooks refer to locals of a test body and
    // the factory to the fixture, so none of them may carry over into the next test.
    void TearDown() override
    {
        if (auto* sheet = VRL_SetupOCRWindowController::of(w.doc))
            sheet->endSession(0);
        w.close();
        VRL_OCREngines::resetFactory();
        VRL_OCRLanguageData::setCatalogue({});
        VRL_OCRLanguageData::setDownloader({});
    }

    // Writes a PDF with the given number of pages and opens it in a canvas window. False means the
    // file could not be written or no window came up; callers wrap it in ASSERT_TRUE, since
    // everything after it needs w.doc.
    bool open(int pages = 2)
    {
        QStringList texts;
        for (int i = 0; i < pages; ++i)
            texts << QStringLiteral("Page text %1").arg(i + 1);
        // The file name is visible to users: the closing test expects "scan.pdf" in the text of
        // the busy message.
        file = dir.filePath(QStringLiteral("scan.pdf"));
        // Small pages keep the preview's rendering quick.
        if (!plat::testing::writeFile(file, plat::testing::makePdf(texts, QSizeF(300, 200))))
            return false;
        varnel::test::CanvasWindowSetup setup;
        // Installs the controller on the document through the set-up hook, so that
        // VRL_OCRController::of finds it in the tests.
        setup.beforeWindow = [](PDFVarnelDocument& d) { VRL_OCRController::install(&d); };
        w = varnel::test::openCanvasWindow(file, setup);
        return bool(w);
    }

    // The command sent as the menu and the page list send it; the sheet it opened.
    VRL_SetupOCRWindowController* command(const char* name)
    {
        // The command starts at the canvas and travels along the responder chain. If nothing takes
        // it the result is null, which the caller's ASSERT_TRUE turns into a failure.
        if (!plat::ResponderChain::send(QString::fromLatin1(name), nullptr, w.canvas))
            return nullptr;
        return VRL_SetupOCRWindowController::of(w.doc);
    }

    // Finds a control by type and object name, first among the sheet's own children and then
    // inside its popovers, whose content may not be part of the sheet's child tree. Callers use
    // the result unchecked, so name and type must match the sheet exactly.
    template <typename T> T* control(VRL_SetupOCRWindowController* sheet, const char* name)
    {
        if (T* direct = sheet->findChild<T*>(QString::fromLatin1(name)))
            return direct;
        for (auto* popover : sheet->findChildren<plat::Popover*>())
            if (popover->contentWidget())
                if (T* inside = popover->contentWidget()->findChild<T*>(QString::fromLatin1(name)))
                    return inside;
        return nullptr;
    }

    // A real mouse click, which a disabled button ignores. It therefore tests the way a user
    // takes, unlike a direct call of endSession(1).
    void clickOk(VRL_SetupOCRWindowController* sheet)
    {
        QTest::mouseClick(control<QPushButton>(sheet, "okButton"), Qt::LeftButton);
    }

    // Both conditions are needed: isRunning() is also false before the run has started, and
    // ocrModeActive() tells that it did start. Gives up after 30 seconds and returns false.
    bool runEnded()
    {
        VRL_OCRController* c = VRL_OCRController::of(w.doc);
        return plat::EventPump::until([&] { return c->ocrModeActive() && !c->isRunning(); }, 30000);
    }

    // Declared first, so the private folders exist before the other members are built and go away
    // after them.
    plat::TempXdg xdg;
    QString userTessdata;
    QTemporaryDir dir;
    QString file;
    varnel::test::CanvasWindow w;
    // Declared last and so destroyed first, although engines hold its address. That is one reason
    // why TearDown closes the window instead of leaving it to the members' destructors.
    Seen seen;
};

} // namespace

// Opens the sheet by both commands, changes its controls and compares them with what reached the
// controller and the engine. The first sheet is cancelled, so whatever the run receives comes from
// the second.
TEST_F(OcrSetupSheet, TheCommandsOpenTheSheetAndOkRunsWithItsChoices)
{
    ASSERT_TRUE(open(3));
    // The menu's scope comes from the settings, the page list's is its selection.
    defaults().setInteger(QStringLiteral("VRL_OCRAffectedPages"), 2);
    VRL_SetupOCRWindowController* sheet = command("ocrSelectedPages");
    ASSERT_TRUE(sheet);
    EXPECT_TRUE(sheet->isVisible());
    // Index 1 although the stored setting is 2: the page list's command overrides the setting.
    EXPECT_EQ(control<QComboBox>(sheet, "pageRangePopupButton")->currentIndex(), 1);
    sheet->endSession(0);
    // The sheet goes away through the event loop, not within endSession. Without this wait the
    // next command could be given the old sheet.
    ASSERT_TRUE(plat::EventPump::until([&] { return !VRL_SetupOCRWindowController::of(w.doc); }));

    sheet = command("showOCRSetup");
    ASSERT_TRUE(sheet);
    EXPECT_EQ(control<QComboBox>(sheet, "pageRangePopupButton")->currentIndex(), 2);
    // Nothing runs until OK.
    EXPECT_FALSE(VRL_OCRController::of(w.doc)->isRunning());
    EXPECT_EQ(seen.pages, 0);

    // Moves away from the first page, so that the rows 0, 1, 2 expected below show that index 0
    // covers the whole document and does not depend on the current page.
    w.doc->showPageAtIndex(1);
    control<QComboBox>(sheet, "actionTypePopupMenu")->setCurrentIndex(1);
    control<QComboBox>(sheet, "pageRangePopupButton")->setCurrentIndex(0);
    control<QSlider>(sheet, "backgroundThresholdSlider")->setValue(150);
    control<QSlider>(sheet, "gammaAdjustSlider")->setValue(50);
    QCheckBox* crop = control<QCheckBox>(sheet, "cropBoxCheckBox");
    crop->click();
    QComboBox* resolution = control<QComboBox>(sheet, "targetResolutionPopupButton");
    resolution->setCurrentIndex(2);
    // setCurrentIndex does not emit activated, which Qt keeps for a choice made by the user, so
    // the test emits it itself.
    emit resolution->activated(2);
    clickOk(sheet);
    ASSERT_TRUE(runEnded());

    VRL_OCRController* c = VRL_OCRController::of(w.doc);
    EXPECT_EQ(c->rowIndexesToUseForOCR(), (QList<qint64> { 0, 1, 2 }));
    EXPECT_EQ(c->ocrTarget(), 1);
    // The factor is the popup's index plus one: index 2 gives 3, just as a stored factor of 2
    // shows as index 1 in the defaults test.
    EXPECT_EQ(c->targetDPIFactor(), 3u);
    EXPECT_EQ(seen.pages, 3);
    // No active languages are stored in this test, so this is the list the sheet starts with.
    EXPECT_EQ(seen.languages, QStringList { QStringLiteral("eng") });
    // Exactly threshold, gamma and contrast; a further entry would fail here.
    EXPECT_EQ(seen.filters.size(), 3);
    EXPECT_EQ(seen.filters.value(QStringLiteral("bgThreshold")).toInt(), 150);
    // The gamma slider counts in hundredths, so 50 arrives as 0.5. The contrast slider was not
    // moved and stays at 0.
    EXPECT_FLOAT_EQ(seen.filters.value(QStringLiteral("gamma")).toFloat(), 0.5f);
    EXPECT_FLOAT_EQ(seen.filters.value(QStringLiteral("contrast")).toFloat(), 0.0f);
    // OK stores nothing.
    EXPECT_FALSE(defaults().hasStoredValue(QStringLiteral("VRL_OCRPrepBackgroundThreshold")));
    EXPECT_FALSE(defaults().hasStoredValue(QStringLiteral("VRL_OCRTarget")));
    c->cancelOCR();
}

// Each case stores a box list, opens a new sheet, clicks some check boxes and compares the list,
// the ticks and the OK button. The loop waits for each sheet to go, since the stored list is only
// taken up by a new one.
TEST_F(OcrSetupSheet, BoxCheckBoxesFollowTheirRulesAndAnEmptyListRefusesOk)
{
    ASSERT_TRUE(open(1));
    struct Case
    {
        // Box tags as written to the settings; they may include a tag that has no check box, such
        // as 9.
        QVariantList stored;
        QList<int> clicks; // box tags clicked in turn
        // The list the sheet should report after the clicks; when empty, OK has to be refused.
        QList<int> boxes;
        // The expected tick for each of the tags 0 to 4, in that order.
        QList<bool> checks;
    };
    // Tag 0 excludes the others. From { 1, 3 }, ticking 0 leaves { 0 }, and ticking 1 after that
    // leaves { 1 }. Tags 1 to 4 combine: from { 0 }, ticking 2 and 4 gives { 2, 4 }. Unticking the
    // last box leaves an empty list. The unknown tag 9 survives while nothing is clicked, but the
    // first click drops it: { 2, 9 } and 3 give { 2, 3 }.
    const Case cases[] = {
        { { 1, 3 }, { 0 }, { 0 }, { true, false, false, false, false } },
        { { 1, 3 }, { 0, 1 }, { 1 }, { false, true, false, false, false } },
        { { 0 }, { 2, 4 }, { 2, 4 }, { false, false, true, false, true } },
        { { 0 }, { 0 }, {}, { false, false, false, false, false } },
        { { 2, 9 }, {}, { 2, 9 }, { false, false, true, false, false } },
        { { 2, 9 }, { 3 }, { 2, 3 }, { false, false, true, true, false } },
    };
    // The position in this array is the box tag, so the order must not change; trimBoxCheckBox,
    // for example, is tag 3.
    const char* const names[5]
        = { "mediaBoxCheckBox", "cropBoxCheckBox", "bleedBoxCheckBox", "trimBoxCheckBox", "artBoxCheckBox" };
    for (const Case& c : cases) {
        storeArray(QStringLiteral("VRL_OCRDisplayBoxesToRecognize"), c.stored);
        // A run started from the stored settings reads the same boxes.
        QList<int> stored;
        for (const QVariant& v : c.stored)
            stored << v.toInt();
        // The stored list is taken over as it stands, including the unknown tag 9.
        EXPECT_EQ(VRL_OCRRequest::fromDefaults().displayBoxes, stored);
        VRL_SetupOCRWindowController* sheet = command("showOCRSetup");
        ASSERT_TRUE(sheet);
        for (const int tag : c.clicks)
            control<QCheckBox>(sheet, names[tag])->click();
        EXPECT_EQ(sheet->displayBoxesToRecognize(), c.boxes) << c.stored.size() << " " << c.clicks.size();
        for (int tag = 0; tag < 5; ++tag)
            EXPECT_EQ(control<QCheckBox>(sheet, names[tag])->isChecked(), c.checks[tag]) << tag;
        QPushButton* ok = control<QPushButton>(sheet, "okButton");
        EXPECT_EQ(ok->isEnabled(), !c.boxes.isEmpty());
        if (c.boxes.isEmpty()) {
            // Refused, with the reason beside the button; the sheet stays.
            EXPECT_FALSE(control<QLabel>(sheet, "okRefusalLabel")->text().isEmpty());
            EXPECT_FALSE(ok->toolTip().isEmpty());
            // Calling this directly goes round the disabled button, so the refusal has to be in
            // endSession too, not only in the button's state.
            sheet->endSession(1);
            EXPECT_EQ(VRL_SetupOCRWindowController::of(w.doc), sheet);
            EXPECT_FALSE(VRL_OCRController::of(w.doc)->isRunning());
        }
        // Cancelling works even with an empty list; only ending with 1 is refused.
        sheet->endSession(0);
        ASSERT_TRUE(plat::EventPump::until([&] { return !VRL_SetupOCRWindowController::of(w.doc); }));
    }
    EXPECT_EQ(seen.pages, 0);
}

// Covers the way from slider to value to label, then the three moments at which settings could be
// written: Cancel, the preparation's button and the options' button. Each reopened sheet shows
// what was really stored.
TEST_F(OcrSetupSheet, SliderLabelsAndStoredDefaults)
{
    struct LabelCase
    {
        float gamma;
        const char* label;
    };
    // The label is the distance of gamma from 1 in tenths, rounded with halves away from zero: 0.5
    // gives -5, 1.25 gives 2.5 and so 3, and 0.95 gives about -0.5 and so -1.
    for (const LabelCase& c : { LabelCase { 1.0f, "0" }, { 0.5f, "-5" }, { 1.25f, "3" }, { 0.95f, "-1" } })
        EXPECT_EQ(VRL_SetupOCRWindowController::gammaLabelText(c.gamma), QString::fromLatin1(c.label))
            << c.gamma;
    // Contrast is rounded to one decimal; 0.26 and 0.24 lie on either side of the step at 0.25.
    EXPECT_FLOAT_EQ(VRL_SetupOCRWindowController::contrastFromSlider(0.26), 0.3f);
    EXPECT_FLOAT_EQ(VRL_SetupOCRWindowController::contrastFromSlider(0.24), 0.2f);

    ASSERT_TRUE(open(1));
    defaults().setInteger(QStringLiteral("VRL_OCRTargetDPIFactor"), 2);
    VRL_SetupOCRWindowController* sheet = command("showOCRSetup");
    ASSERT_TRUE(sheet);
    EXPECT_EQ(control<QComboBox>(sheet, "targetResolutionPopupButton")->currentIndex(), 1);
    EXPECT_EQ(control<QLabel>(sheet, "gammaAdjustValueLabel")->text(), QStringLiteral("0"));
    control<QSlider>(sheet, "gammaAdjustSlider")->setValue(125);
    EXPECT_EQ(control<QLabel>(sheet, "gammaAdjustValueLabel")->text(), QStringLiteral("3"));
    // Slider 26 means 0.26, which is rounded to 0.3 and labelled in tenths as 3. The slider itself
    // is finer than the value it yields.
    control<QSlider>(sheet, "contrastSlider")->setValue(26);
    EXPECT_FLOAT_EQ(sheet->contrastValue(), 0.3f);
    EXPECT_EQ(control<QLabel>(sheet, "contrastValueLabel")->text(), QStringLiteral("3"));
    control<QSlider>(sheet, "backgroundThresholdSlider")->setValue(90);
    EXPECT_EQ(control<QLabel>(sheet, "backgroundThresholdValueLabel")->text(), QStringLiteral("90"));

    // Cancel stores nothing.
    sheet->endSession(0);
    ASSERT_TRUE(plat::EventPump::until([&] { return !VRL_SetupOCRWindowController::of(w.doc); }));
    EXPECT_FALSE(defaults().hasStoredValue(QStringLiteral("VRL_OCRPrepContrast")));
    sheet = command("showOCRSetup");
    ASSERT_TRUE(sheet);
    // The new sheet is back at contrast 0 and threshold 128, so the cancelled sheet's values did
    // not survive in memory either.
    EXPECT_FLOAT_EQ(sheet->contrastValue(), 0.0f);
    EXPECT_EQ(sheet->backgroundThreshold(), 128);

    // The preparation's and the options' "Store as defaults".
    control<QSlider>(sheet, "contrastSlider")->setValue(26);
    control<QSlider>(sheet, "backgroundThresholdSlider")->setValue(90);
    control<QCheckBox>(sheet, "autoDeskewCheckBox")->click();
    control<QPushButton>(sheet, "preparationStoreAsDefaultsButton")->click();
    // The rounded value is what gets stored, 0.3 and not the slider's 0.26.
    EXPECT_FLOAT_EQ(defaults().floatFor(QStringLiteral("VRL_OCRPrepContrast")), 0.3f);
    EXPECT_EQ(defaults().integerFor(QStringLiteral("VRL_OCRPrepBackgroundThreshold")), 90);
    EXPECT_TRUE(defaults().boolFor(QStringLiteral("VRL_OCRAutoDeskewBeforeOCR")));
    // The two buttons write separate groups: storing the preparation must not touch the target,
    // which the options' button writes further down.
    EXPECT_FALSE(defaults().hasStoredValue(QStringLiteral("VRL_OCRTarget")));
    control<QComboBox>(sheet, "actionTypePopupMenu")->setCurrentIndex(2);
    control<QComboBox>(sheet, "pageRangePopupButton")->setCurrentIndex(1);
    // Ticking tag 3 removes tag 0 by the rule of the box test, so the stored list is expected to
    // hold the single entry 3.
    control<QCheckBox>(sheet, "trimBoxCheckBox")->click();
    // One click is expected to store false, so the box has to be ticked when the sheet opens with
    // nothing stored.
    control<QCheckBox>(sheet, "allowCorrectionsAfterRecognitionCheckBox")->click();
    control<QPushButton>(sheet, "setupStoreAsDefaultsButton")->click();
    EXPECT_EQ(defaults().integerFor(QStringLiteral("VRL_OCRTarget")), 2);
    EXPECT_EQ(defaults().integerFor(QStringLiteral("VRL_OCRAffectedPages")), 1);
    // The resolution popup was not touched in this sheet, so the factor of 2 stored at the start
    // is written back unchanged.
    EXPECT_EQ(defaults().integerFor(QStringLiteral("VRL_OCRTargetDPIFactor")), 2);
    EXPECT_FALSE(defaults().boolFor(QStringLiteral("VRL_OCRAllowCorrections")));
    const plat::PlistArray boxes = defaults().arrayFor(QStringLiteral("VRL_OCRDisplayBoxesToRecognize"));
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].toInteger(), 3);
    sheet->endSession(0);
    ASSERT_TRUE(plat::EventPump::until([&] { return !VRL_SetupOCRWindowController::of(w.doc); }));

    sheet = command("showOCRSetup");
    ASSERT_TRUE(sheet);
    EXPECT_FLOAT_EQ(sheet->contrastValue(), 0.3f);
    // The slider is set from the stored 0.3 and stands at 30, no longer at the 26 it was dragged
    // to.
    EXPECT_EQ(control<QSlider>(sheet, "contrastSlider")->value(), 30);
    EXPECT_EQ(control<QComboBox>(sheet, "actionTypePopupMenu")->currentIndex(), 2);
    EXPECT_TRUE(sheet->autoDeskew());
}

// Tests the filter first with a made-up predicate, then the check against real files, and last the
// path through the sheet to the engine. Each part relies on the one before it.
TEST_F(OcrSetupSheet, OnlyInstalledLanguagesAreSent)
{
    struct Case
    {
        QStringList active;
        QStringList missing;
        QStringList sent;
    };
    // "eng" appears twice on purpose, to show what the filter does with duplicates.
    const QStringList eed { QStringLiteral("eng"), QStringLiteral("deu"), QStringLiteral("eng") };
    // Filtering removes missing codes and nothing else: order and duplicates stay, so eng, deu,
    // eng without deu leaves eng twice. If all are missing the result is empty and nothing is put
    // in their place.
    const Case cases[] = {
        { eed, { QStringLiteral("deu") }, { QStringLiteral("eng"), QStringLiteral("eng") } },
        { eed, { QStringLiteral("eng") }, { QStringLiteral("deu") } },
        { eed, {}, eed },
        { eed, { QStringLiteral("eng"), QStringLiteral("deu") }, {} },
    };
    for (const Case& c : cases)
        EXPECT_EQ(VRL_OCRLanguageData::filteredToInstalled(
                      c.active, [&](const QString& code) { return !c.missing.contains(code); }),
            c.sent);

    // Codes name files of the data folders and nothing else.
    ASSERT_TRUE(QDir().mkpath(userTessdata));
    for (const char* name : { "deu.traineddata", "empty.traineddata" }) {
        QFile f(QDir(userTessdata).filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Only deu gets content; the other file stays at zero bytes and must not count as
        // installed.
        if (QByteArray(name).startsWith("deu"))
            f.write("data");
    }
    // Lies one level above the tessdata folder, exactly where the code "../x" would lead. The file
    // exists and has content, so the check below can fail only because of the code itself.
    QFile outside(xdg.dataHome() + QStringLiteral("/PDF Varnel/x.traineddata"));
    ASSERT_TRUE(outside.open(QIODevice::WriteOnly));
    outside.write("data");
    // Closing writes the buffered bytes to disk; until then the file could still look empty to the
    // check.
    outside.close();
    EXPECT_TRUE(VRL_OCRLanguageData::isLanguageInstalled(QStringLiteral("deu")));
    EXPECT_FALSE(VRL_OCRLanguageData::isLanguageInstalled(QStringLiteral("empty")));
    EXPECT_FALSE(VRL_OCRLanguageData::isLanguageInstalled(QStringLiteral("../x")));
    EXPECT_FALSE(VRL_OCRLanguageData::isLanguageInstalled(QStringLiteral("zzz")));

    // Through the sheet: OK sends the stored languages that are installed.
    ASSERT_TRUE(open(1));
    // Stored before the sheet opens, since the sheet reads its active list from the settings. Of
    // the three, zzz has no file and ../x is not accepted as a code, which leaves deu.
    defaults().setObject(QStringLiteral("VRL_OCRActiveLanguages"),
        plat::PlistValue(plat::PlistArray { plat::PlistValue(QStringLiteral("zzz")),
            plat::PlistValue(QStringLiteral("deu")), plat::PlistValue(QStringLiteral("../x")) }));
    VRL_SetupOCRWindowController* sheet = command("showOCRSetup");
    ASSERT_TRUE(sheet);
    clickOk(sheet);
    ASSERT_TRUE(runEnded());
    EXPECT_EQ(seen.languages, QStringList { QStringLiteral("deu") });
    VRL_OCRController::of(w.doc)->cancelOCR();
}

// Drives the preview through its waiting points: first image, threshold changes, another page, and
// closing in mid-run. At the end it checks that the document bears no trace of it.
TEST_F(OcrSetupSheet, ThePreviewFollowsTheSlidersAndLeavesTheDocumentAlone)
{
    ASSERT_TRUE(open(2));
    // Turns deskewing on, as this is the preparation step that could change a page's content; the
    // checks at the end would show it.
    defaults().setBool(QStringLiteral("VRL_OCRAutoDeskewBeforeOCR"), true);
    VRL_SetupOCRWindowController* sheet = command("showOCRSetup");
    ASSERT_TRUE(sheet);
    ASSERT_TRUE(plat::EventPump::until([&] { return !sheet->previewImage().isNull(); }, 30000));
    // The page rendered at six pixels a point, filtered to black and white.
    const QSizeF page
        = w.doc->sourcePDFDocument()->pageAtIndex(0)->boundsForBox(plat::PDFDisplayBox::Media).size();
    // For the 300 by 200 point test page this is 1800 by 1200 pixels.
    EXPECT_EQ(sheet->baseImage().size(), (page * 6).toSize());
    // Converts to one byte a pixel and counts the values under 128, the middle of the range, so
    // the count does not depend on the image's own format. Rows are fetched one by one because
    // image lines may be padded.
    const auto blackPixels = [](const QImage& image) {
        const QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
        qint64 n = 0;
        for (int y = 0; y < grey.height(); ++y) {
            const uchar* row = grey.constScanLine(y);
            for (int x = 0; x < grey.width(); ++x)
                n += row[x] < 128;
        }
        return n;
    };
    const qint64 atStart = blackPixels(sheet->previewImage());
    EXPECT_GT(atStart, 0);

    // The threshold cuts the grey edges of the letters: more ink the higher it is.
    const auto inkAt = [&](int threshold) {
        // Read before the slider moves, or a quick run could finish uncounted and the wait would
        // never end. The threshold must also differ from the slider's current value, since an
        // unchanged value sends no signal.
        const int runs = sheet->previewRuns();
        control<QSlider>(sheet, "backgroundThresholdSlider")->setValue(threshold);
        // A higher run count alone is not enough, as another run may still be pending; the preview
        // is final only when the spinner has no requests left.
        EXPECT_TRUE(plat::EventPump::until(
            [&] { return sheet->previewRuns() > runs && sheet->spinnerRequestCount() == 0; }, 30000));
        return blackPixels(sheet->previewImage());
    };
    // The two measurements run in this order, each waiting for its own preview, and lie near the
    // ends of the range so that both differ clearly from the starting image.
    const qint64 low = inkAt(2), high = inkAt(254);
    EXPECT_LT(low, atStart);
    EXPECT_GT(high, atStart);

    // Another page makes a new base image.
    const int bases = sheet->baseImagesMade();
    // Moves only the preview's view; the count of base images was taken just before, so the wait
    // recognises the new one.
    sheet->pdfView()->goToPage(w.doc->sourcePDFDocument()->pageAtIndex(1));
    ASSERT_TRUE(plat::EventPump::until([&] { return sheet->baseImagesMade() > bases; }, 30000));

    // Cancel while a run may be under way: the sheet waits for it as it goes.
    control<QSlider>(sheet, "backgroundThresholdSlider")->setValue(100);
    sheet->endSession(0);
    ASSERT_TRUE(plat::EventPump::until([&] { return !VRL_SetupOCRWindowController::of(w.doc); }));
    plat::EventPump::endEvent();
    // Three separate traces are checked: an undo step, detached page contents on either page, and
    // the edited mark. Any one of them would mean the preview had worked on the document itself.
    EXPECT_FALSE(w.doc->undoManager()->canUndo());
    for (qint64 i = 0; i < 2; ++i)
        EXPECT_FALSE(w.doc->objectInPagesAtIndex(i)->detachedContents()) << i;
    EXPECT_FALSE(w.doc->isDocumentEdited());
}

// Needs no fixture: seedFolder and isLanguageInstalledIn are given their folders, so everything
// happens inside the temporary directory.
TEST(OcrLanguageSeeding, ShippedArchivesFillAMissingFolderOnly)
{
    using varnel::test::ArchiveEntry;
    QTemporaryDir dir;
    const auto archive = [&](const char* name, const QList<ArchiveEntry>& entries) {
        const QString path = dir.filePath(QString::fromLatin1(name));
        plat::testing::writeFile(path, varnel::test::makeZip(entries));
        return path;
    };
    // Holds a directory entry, one language file and the kind of extra entry that macOS adds to
    // archives, which must not end up in the program folder.
    const QString lang = archive("tessdata_lang.zip",
        { { "tessdata/", {}, ArchiveEntry::Directory }, { "tessdata/fra.traineddata", "fra data" },
            { "__MACOSX/tessdata/._fra.traineddata", "junk" } });
    const QString osd = archive("osdtraineddata.zip", { { "tessdata/osd.traineddata", "osd data" } });
    // Cut to 40 bytes, in the middle of the first entry's header and name. A zip file's directory
    // is at its end, so it is missing altogether.
    const QString broken = dir.filePath(QStringLiteral("broken.zip"));
    plat::testing::writeFile(
        broken, varnel::test::makeZip({ { "tessdata/ita.traineddata", "ita" } }).left(40));
    // The entry's path climbs out of the folder it is unpacked into and would land next to it.
    const QString escaping = archive("escaping.zip", { { "../spa.traineddata", "spa" } });

    // First opening: both archives unpacked, no Finder leftovers.
    const QString program = dir.filePath(QStringLiteral("PDF Varnel"));
    auto seeded = VRL_OCRLanguageData::seedFolder(program, { lang, osd });
    EXPECT_TRUE(seeded.ok) << seeded.error.toStdString();
    EXPECT_TRUE(seeded.seeded);
    const QStringList folder { program + QStringLiteral("/tessdata") };
    EXPECT_TRUE(VRL_OCRLanguageData::isLanguageInstalledIn(QStringLiteral("fra"), folder));
    EXPECT_TRUE(VRL_OCRLanguageData::isLanguageInstalledIn(QStringLiteral("osd"), folder));
    EXPECT_FALSE(QFileInfo::exists(program + QStringLiteral("/__MACOSX")));
    EXPECT_TRUE(QFileInfo::exists(lang)); // the shipped archive stays

    // An existing folder, even empty, is left alone.
    const QString other = dir.filePath(QStringLiteral("Other"));
    ASSERT_TRUE(QDir().mkpath(other + QStringLiteral("/tessdata")));
    seeded = VRL_OCRLanguageData::seedFolder(other, { lang });
    EXPECT_TRUE(seeded.ok);
    // Success without seeding: ok says that nothing went wrong, seeded that archives were
    // unpacked.
    EXPECT_FALSE(seeded.seeded);
    EXPECT_FALSE(VRL_OCRLanguageData::isLanguageInstalledIn(QStringLiteral("fra"), { other + "/tessdata" }));

    // An archive that cannot be unpacked is named and installs nothing; the
    // folder stays missing so that the next opening tries again.
    for (const QString& bad : { broken, escaping }) {
        const QString third = dir.filePath(QStringLiteral("Third"));
        // The bad archive is paired with a good one, so the missing tessdata folder afterwards
        // also shows that a partial set is not kept. Both passes can use the same folder name
        // because a failure must leave nothing there.
        seeded = VRL_OCRLanguageData::seedFolder(third, { bad, osd });
        EXPECT_FALSE(seeded.ok);
        EXPECT_TRUE(seeded.error.contains(QFileInfo(bad).fileName())) << seeded.error.toStdString();
        EXPECT_FALSE(QFileInfo::exists(third + QStringLiteral("/tessdata")));
        // Where the climbing entry would have arrived, one level above the target folder.
        EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("spa.traineddata"))));
    }

    // No archive shipped: the folder is made for the user's languages.
    const QString fourth = dir.filePath(QStringLiteral("Fourth"));
    // An empty path and a path without a file both count as not shipped and are passed over
    // without an error.
    seeded = VRL_OCRLanguageData::seedFolder(fourth, { QString(), dir.filePath(QStringLiteral("none.zip")) });
    EXPECT_TRUE(seeded.ok);
    EXPECT_TRUE(QFileInfo(fourth + QStringLiteral("/tessdata")).isDir());
}

// Follows one sheet through the life of a language: installed and ticked, declined, downloading,
// arrived, removed and failed. The steps build on each other, so their order matters.
TEST_F(OcrSetupSheet, TheLanguageTableFollowsInstallsAndDownloads)
{
    ASSERT_TRUE(QDir().mkpath(userTessdata));
    // True only if all four bytes were written. The file is closed when the lambda returns, so its
    // size is right for the next check.
    const auto install = [&](const char* code) {
        QFile f(QDir(userTessdata).filePath(QString::fromLatin1(code) + QStringLiteral(".traineddata")));
        return f.open(QIODevice::WriteOnly) && f.write("data") == 4;
    };
    ASSERT_TRUE(install("deu"));
    const auto entry = [](const char* name, const char* code) {
        return QVariant(QVariantMap { { QStringLiteral("name"), QString::fromLatin1(name) },
            { QStringLiteral("code"), QString::fromLatin1(code) },
            { QStringLiteral("url"), QStringLiteral("https://example.com/x") } });
    };
    VRL_OCRLanguageData::setCatalogue([&] {
        return QVariantList { entry("English", "eng"), entry("German", "deu"), entry("Welsh", "cym") };
    });
    QStringList downloads;
    // Only notes the requested code and delivers nothing. The test plays the rest of the download
    // itself by writing the file and posting the notice.
    VRL_OCRLanguageData::setDownloader([&](const QString& code) { downloads << code; });

    ASSERT_TRUE(open(1));
    VRL_SetupOCRWindowController* sheet = command("showOCRSetup");
    ASSERT_TRUE(sheet);
    // The languages popover opens from its button.
    QTest::mouseClick(control<QPushButton>(sheet, "languagesButton"), Qt::LeftButton);
    auto* popover = sheet->findChild<plat::Popover*>(QStringLiteral("languagesPopover"));
    ASSERT_TRUE(plat::EventPump::until([&] { return popover->isShown(); }));
    QTableWidget* table = sheet->languagesTableView();
    ASSERT_EQ(table->rowCount(), 3);
    const QStringList names { QStringLiteral("English"), QStringLiteral("German"), QStringLiteral("Welsh") };
    // This test writes only deu, so the data for eng has to be found elsewhere for the first row
    // to read "installed".
    const QStringList states { QStringLiteral("installed"), QStringLiteral("installed"),
        QStringLiteral("not installed") };
    for (int row = 0; row < 3; ++row) {
        EXPECT_EQ(sheet->languageCheckBox(row)->text(), names[row]);
        EXPECT_EQ(sheet->languageStatusLabel(row)->text(), states[row]);
    }
    EXPECT_TRUE(sheet->languageCheckBox(0)->isChecked());
    EXPECT_FALSE(sheet->languageCheckBox(1)->isChecked());

    // An installed language: on, off, on leaves one occurrence.
    QCheckBox* german = sheet->languageCheckBox(1);
    // Three clicks mean on, off, on. They are aimed near the left edge, at the tick box, because
    // the middle of a wide cell could miss the check box's active area.
    for (int i = 0; i < 3; ++i)
        QTest::mouseClick(german, Qt::LeftButton, {}, QPoint(6, german->height() / 2));
    EXPECT_EQ(sheet->activeLanguages(), (QStringList { QStringLiteral("eng"), QStringLiteral("deu") }));

    // A missing one asks first; "Don't download" turns it off again.
    QList<plat::Alert*> answered;
    // Waits for a download question not yet handled and presses the given button. Earlier alerts
    // may still be children of the sheet under the same name, so the answered ones are skipped.
    const auto answer = [&](int button) {
        plat::Alert* alert = nullptr;
        EXPECT_TRUE(plat::EventPump::until([&] {
            alert = nullptr;
            for (auto* a : sheet->findChildren<plat::Alert*>(QStringLiteral("confirmTessdataDownload")))
                if (!answered.contains(a) && a->messageBox() && a->messageBox()->isVisible())
                    alert = a;
            return alert != nullptr;
        }));
        // EXPECT_TRUE does not leave the function, so this return keeps a missing alert from being
        // dereferenced.
        if (!alert)
            return;
        answered << alert;
        EXPECT_EQ(alert->messageText(), QStringLiteral("Download Language Data?"));
        alert->pressButton(button);
        plat::EventPump::endEvent();
    };
    // The pointer is used again after reloadLanguagesTable(), so a reload has to update the row's
    // widgets and not replace them.
    QCheckBox* welsh = sheet->languageCheckBox(2);
    welsh->click();
    answer(plat::Sheet::SecondButton);
    EXPECT_FALSE(welsh->isChecked());
    EXPECT_TRUE(downloads.isEmpty());
    EXPECT_EQ(sheet->activeLanguages().size(), 2);

    // "Download": the row waits, disabled, also across reloads.
    welsh->click();
    answer(plat::Sheet::FirstButton);
    EXPECT_EQ(downloads, QStringList { QStringLiteral("cym") });
    EXPECT_EQ(sheet->languagesBeingDownloaded(), QStringList { QStringLiteral("cym") });
    EXPECT_TRUE(welsh->isChecked());
    EXPECT_FALSE(welsh->isEnabled());
    EXPECT_EQ(sheet->languageStatusLabel(2)->text(), QStringLiteral("downloading"));
    EXPECT_TRUE(sheet->languageSpinner(2)->isAnimating());
    // The file is still missing at this point, so a reload that looked only at the data folder
    // would fall back to "not installed" and enable the row again.
    sheet->reloadLanguagesTable();
    EXPECT_FALSE(welsh->isEnabled());

    // A notice for a language the table does not list changes nothing.
    const auto ended = [](const char* code, bool success) {
        plat::NotificationCenter::defaultCenter().post(
            QString::fromLatin1(VRL_OCRLanguageData::kDownloadProgressNotification), nullptr,
            { { QStringLiteral("code"), QString::fromLatin1(code) },
                { QStringLiteral("success"), success } });
        plat::EventPump::endEvent();
    };
    ended("ita", true);
    EXPECT_FALSE(welsh->isEnabled());

    // The data arrives: installed, enabled, and the ticked language joins.
    ASSERT_TRUE(install("cym"));
    ended("cym", true);
    EXPECT_EQ(sheet->languageStatusLabel(2)->text(), QStringLiteral("installed"));
    EXPECT_TRUE(welsh->isEnabled());
    EXPECT_TRUE(welsh->isChecked());
    EXPECT_FALSE(sheet->languageSpinner(2)->isAnimating());
    EXPECT_EQ(sheet->activeLanguages(),
        (QStringList { QStringLiteral("eng"), QStringLiteral("deu"), QStringLiteral("cym") }));

    // "Store as defaults" keeps the active list.
    control<QPushButton>(sheet, "languagesStoreAsDefaultsButton")->click();
    EXPECT_EQ(defaults().stringArrayFor(QStringLiteral("VRL_OCRActiveLanguages")), sheet->activeLanguages());

    // A download that fails leaves the language out.
    QFile::remove(QDir(userTessdata).filePath(QStringLiteral("cym.traineddata")));
    // Makes the table notice that the file is gone; only then does ticking the row ask for a
    // download again.
    sheet->reloadLanguagesTable();
    welsh->click(); // off
    welsh->click(); // on: asks again
    answer(plat::Sheet::FirstButton);
    ended("cym", false);
    // A failure unticks the row but enables it, so the user can try again, and the code must not
    // stay in the active list.
    EXPECT_FALSE(welsh->isChecked());
    EXPECT_TRUE(welsh->isEnabled());
    EXPECT_FALSE(sheet->activeLanguages().contains(QStringLiteral("cym")));
    // The status is shown whole, beside its spinner.
    QLabel* status = sheet->languageStatusLabel(2);
    EXPECT_EQ(status->text(), QStringLiteral("download failed"));
    plat::EventPump::endEvent();
    // The label must be at least as wide as its text, and its right edge must lie within the
    // table's visible area. The edge is mapped from the label's parent, because geometry() is
    // given in the parent's coordinates.
    EXPECT_GE(status->width(), status->fontMetrics().horizontalAdvance(status->text()));
    EXPECT_LE(status->parentWidget()->mapTo(table, QPoint(status->geometry().right(), 0)).x(),
        table->viewport()->width());
}

// Closes the window twice during a run that would not finish by itself in time, answering Cancel
// first and Stop second. The factory is replaced before the request, so the run is given the slow
// engines.
TEST_F(OcrSetupSheet, ClosingTheWindowDuringARunAsksWhetherToStopIt)
{
    ASSERT_TRUE(open(3));
    // Each page takes until the run stops its engine (half a minute at most).
    VRL_OCREngines::setFactory([](const QStringList&, QString*) -> std::unique_ptr<VRL_OCREngine> {
        class SlowEngine : public RecordingEngine
        {
        public:
            using RecordingEngine::RecordingEngine;
            std::shared_ptr<VRL_OCRPage> extractLayoutInfoFromRects(
                const std::optional<QList<QRectF>>& rects) override
            {
                QElapsedTimer held;
                held.start();
                // Ends as soon as the run asks the engine to stop; the 30 seconds only keep a
                // failed test from hanging for ever.
                while (held.elapsed() < 30000 && !stopRequested())
                    QThread::msleep(5);
                return RecordingEngine::extractLayoutInfoFromRects(rects);
            }
        };
        // Static because the lambda captures nothing and the engines need a record that outlives
        // them. The fixture's own record stays untouched in this test.
        static Seen seen;
        return std::make_unique<SlowEngine>(&seen);
    });
    VRL_OCRController* controller = VRL_OCRController::of(w.doc);
    VRL_OCRRequest request;
    request.affectedPagesType = VRL_OCRRequest::AllPages;
    request.allowCorrections = true;
    ASSERT_TRUE(controller->userDidRequestOCR(request));
    ASSERT_TRUE(w.doc->isBusy());
    // Becomes null when the window is destroyed, so the later check can tell a kept window from a
    // deleted one.
    QPointer<QWidget> window = w.window->window();
    const auto answer = [&](const QString& button) {
        QMessageBox* box = nullptr;
        EXPECT_TRUE(plat::EventPump::until([&] {
            box = nullptr;
            // Searches all widgets of the application, as the message box is not reached through
            // the sheet or the canvas here.
            for (QWidget* widget : QApplication::allWidgets())
                if (auto* b = qobject_cast<QMessageBox*>(widget); b && b->isVisible())
                    box = b;
            return box != nullptr;
        }));
        if (!box)
            return;
        EXPECT_EQ(box->text(), QStringLiteral("\u201cscan.pdf\u201d is still busy."));
        // The button is found by its visible text; if no text matches, nothing is pressed and the
        // checks after the call fail.
        for (QAbstractButton* b : box->buttons())
            if (b->text() == button)
                b->click();
        plat::EventPump::endEvent();
    };
    // Kept: the window stays and the run goes on.
    window->close();
    answer(plat::Alert::localizedCancel());
    EXPECT_TRUE(window);
    EXPECT_TRUE(controller->isRunning());
    // Stopped: the run ends at once and the window closes with the document.
    QElapsedTimer timer;
    timer.start();
    window->close();
    answer(QStringLiteral("Stop"));
    // The wait is shorter than the 30 seconds a slow page may hold out, so it can succeed only if
    // Stop reached the engine, not because a page ran out its time.
    EXPECT_TRUE(plat::EventPump::until([&] { return !w.doc; }, 20000));
    EXPECT_LT(timer.elapsed(), 20000);
}

// The valid tags are 0 to 3; 4 and -1 are the first values beyond either end and must give an
// empty text.
TEST(OcrSetupHelp, EachHelpTagHasItsTextAndOthersNone)
{
    for (int tag = 0; tag < 4; ++tag)
        EXPECT_FALSE(VRL_SetupOCRWindowController::helpText(tag).isEmpty()) << tag;
    EXPECT_TRUE(VRL_SetupOCRWindowController::helpText(4).isEmpty());
    EXPECT_TRUE(VRL_SetupOCRWindowController::helpText(-1).isEmpty());
}
