// The open document's settings, its part as delegate of its PDF, and the page
// records of a document package applied to the pages.
#include "document/PDFVarnelDocument.h"
#include "platform/testing/TestFiles.h"

#include "model/PageObject.h"
#include "model/PagePersistence.h"
#include "model/VRL_PDFDocument.h"
#include "model/VRL_PDFFillerPage.h"
#include "model/VRL_PDFPage.h"
#include "platform/pdf/Engine.h"
#include "platform/pdf/PDFAnnotationShapes.h"
#include "platform/pdf/PageCanvas.h"
#include "platform/store/KeyedArchiver.h"
#include "platform/store/KeyedUnarchiver.h"
#include "platform/store/UserDefaults.h"
#include "platform/undo/UndoManager.h"
#include "services/FactoryDefaults.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QTemporaryDir>

namespace {

// Page i carries the text "Original page i+1", so page index 2 reads "Original page 3"; the
// package test looks for that text to tell that the original content survived a save.
QByteArray makePdf(int pages)
{
    return plat::testing::drawPdf([pages](QPainter& p, QPdfWriter& w) {
        p.setFont(QFont(QStringLiteral("DejaVu Sans"), 12));
        for (int i = 0; i < pages; ++i) {
            // A QPdfWriter starts with its first page already open, so a new page is begun only
            // between pages; without the check makePdf(3) would give four pages.
            if (i > 0)
                w.newPage();
            p.drawText(QPointF(72, 100), QStringLiteral("Original page %1").arg(i + 1));
        }
    });
}

// A drawing object as archived in page records.
struct ArchivedObject
{
    QString name;
    QRectF bounds;
};

// A page record as the package archive holds it.
struct ArchivedRecord
{
    // An invalid QVariant in any of these fields means that the archive gets no entry for it,
    // which is how the tests build records with parts left out.
    QVariant sourceName;
    QVariant privateLabel;
    QVariant pageObjects;
};

// The decoded counterpart of ArchivedObject: the decoder registered in archiveOfRecords builds one
// for each archived "VRL_RecordObject", so the tests can compare its rect with the bounds that
// were archived.
class RecordObject : public VRL_PageObject
{
public:
    std::shared_ptr<VRL_PageObject> copy() const override { return std::make_shared<RecordObject>(*this); }
    void drawWithBox(plat::PageCanvas& canvas, plat::PDFDisplayBox) override
    {
        canvas.painter().fillRect(rect, Qt::blue);
    }
    QRectF bounds() const override { return rect; }
    void setStrokeStyle(unsigned) override { }
    QString name;
    QRectF rect;
};

// User defaults of the test's own, kept in a temporary directory, so that values stored by a test
// do not reach the shared store or another test. Only registered fallbacks are present until the
// test stores something.
class TempDefaults
{
public:
    TempDefaults()
        : defaults(dir.filePath(QStringLiteral("prefs.plist")))
    {
        defaults.registerDefaults(VRL_UserDefaults::registrationDictionary(true));
    }
    // Must be declared before defaults: members are initialised in this order, and the path given
    // to defaults comes from dir. Destruction runs the other way, so the directory outlives the
    // defaults that use it.
    QTemporaryDir dir;
    plat::UserDefaults defaults;
};

} // namespace

// The macro specialises a Qt template and so has to stand at global scope; that is why the unnamed
// namespace is closed above and opened again below.
Q_DECLARE_METATYPE(ArchivedObject)
Q_DECLARE_METATYPE(ArchivedRecord)

namespace {

// Builds the bytes of a package archive. The map's key is the zero-based page index, and each
// record is stored at top level under the key that VRL_ExtraPDFPagePersistence gives for that
// index.
QByteArray archiveOfRecords(const QMap<int, ArchivedRecord>& records)
{
    // The encoders and the decoder are registered process-wide. Initialising a static local runs
    // the lambda on the first call only, however many archives are built.
    static const bool registered = [] {
        // The archive stores the class names given here, not the C++ type. The name
        // "VRL_RecordObject" and the keys "name" and "bounds" have to match the decoder registered
        // below, or the objects do not come back.
        plat::KeyedArchiver::registerEncoder(QMetaType::fromType<ArchivedObject>(),
            { "VRL_RecordObject", "NSObject" }, [](const QVariant& v, plat::KeyedArchiver& c) {
                const auto o = v.value<ArchivedObject>();
                c.encodeObject(o.name, QStringLiteral("name"));
                c.encodeRect(o.bounds, QStringLiteral("bounds"));
            });
        plat::KeyedArchiver::registerEncoder(QMetaType::fromType<ArchivedRecord>(),
            { "VRL_ExtraPDFPagePersistence", "NSObject" }, [](const QVariant& v, plat::KeyedArchiver& c) {
                const auto r = v.value<ArchivedRecord>();
                // Writing only valid fields makes a missing value a missing key rather than an
                // archived null.
                if (r.sourceName.isValid())
                    c.encodeObject(r.sourceName, QStringLiteral("sourceName"));
                if (r.privateLabel.isValid())
                    c.encodeObject(r.privateLabel, QStringLiteral("privateLabel"));
                if (r.pageObjects.isValid())
                    c.encodeObject(r.pageObjects, QStringLiteral("pageObjects"));
            });
        // Makes the class known to the page records' decoding. The QColor in the test's last
        // record has no such registration as a page object, which is the difference that test
        // relies on.
        VRL_PageObject::registerArchivedClass(
            QStringLiteral("VRL_RecordObject"), [](plat::KeyedUnarchiver& c) {
                auto o = std::make_shared<RecordObject>();
                o->name = c.decodeString(QStringLiteral("name"));
                o->rect = c.decodeRect(QStringLiteral("bounds"));
                return o;
            });
        return true;
    }();
    Q_UNUSED(registered);
    plat::KeyedArchiver archiver;
    for (auto it = records.cbegin(); it != records.cend(); ++it)
        archiver.encodeObject(
            QVariant::fromValue(it.value()), VRL_ExtraPDFPagePersistence::keyForPageIndex(it.key()));
    // A top-level entry that is no page record, so the archive holds more than the keys for pages.
    archiver.encodeInt64(3, QStringLiteral("saveCount"));
    return archiver.archivedData().bytes;
}

} // namespace

TEST(PDFVarnelDocument, SettingsFromTheFactoryDefaults)
{
    TempDefaults d;
    PDFVarnelDocument doc(d.defaults);
    EXPECT_FALSE(doc.showGrid());
    EXPECT_TRUE(doc.gridOnTop());
    EXPECT_FALSE(doc.snapToGrid());
    EXPECT_EQ(doc.gridSize(), QSizeF(72, 72));
    EXPECT_EQ(doc.gridStepsHorizontal(), 4u);
    // A bit mask with eight bits set: 2925 = 2048 + 512 + 256 + 64 + 32 + 8 + 4 + 1. They belong
    // to the eight marks that are switched off further down.
    EXPECT_EQ(doc.drawnRegistrationMarks(), 2925u);
    EXPECT_TRUE(doc.fillsRegistrationMarksInnerCircle());
    EXPECT_EQ(doc.colorBarColors().size(), 12);
    EXPECT_EQ(doc.grayBarColors().size(), 11);
    EXPECT_EQ(doc.colorBarColors().first().toRgb(), QColor(Qt::yellow).toRgb());
    EXPECT_EQ(doc.pageLabelFontName(), QStringLiteral("Helvetica"));
    EXPECT_EQ(doc.pageLabelFontSize(), 12.0);
    EXPECT_EQ(doc.pageLabelOddPagesJustification(), 2u);
    EXPECT_EQ(doc.pageLabelEvenPagesJustification(), 2u);
    EXPECT_EQ(doc.printerMarkSettings().trimMarkHorizontalGap, 5.0);
    EXPECT_EQ(doc.printerMarkSettings().registrationMarkTrimMarkGap, 5.0);
    EXPECT_EQ(doc.printerMarkSettings().tintBarPageGap, 7.5);
    EXPECT_TRUE(doc.watermarks().isEmpty());
    EXPECT_FALSE(doc.renderTargetIsExternal());

    // A new session identifier for every document.
    PDFVarnelDocument other(d.defaults);
    EXPECT_EQ(doc.sessionID().size(), 36);
    EXPECT_NE(doc.sessionID(), other.sessionID());

    // Stored values win; the fill switch reads as a whole number.
    for (const char* key : { "TopLeftRegistrationMark", "TopRightRegistrationMark",
             "RightTopRegistrationMark", "RightBottomRegistrationMark", "BottomRightRegistrationMark",
             "BottomLeftRegistrationMark", "LeftBottomRegistrationMark", "LeftTopRegistrationMark" })
        d.defaults.setBool(QString::fromLatin1(key), false);
    // 0.5 tells the two readings apart: taken directly as a truth value it would be true, but cut
    // to a whole number it is 0 and so false.
    d.defaults.setDouble(QStringLiteral("RegistrationMarkFillInnerCircle"), 0.5);
    d.defaults.setBool(QStringLiteral("TopCenterRegistrationMark"), true);
    PDFVarnelDocument changed(d.defaults);
    // With the eight default marks off nothing of 2925 remains, and the top centre mark alone
    // contributes the value 2.
    EXPECT_EQ(changed.drawnRegistrationMarks(), 2u);
    EXPECT_FALSE(changed.fillsRegistrationMarksInnerCircle());
}

TEST(PDFVarnelDocument, GridAccessorsAndLineWidth)
{
    TempDefaults d;
    PDFVarnelDocument doc(d.defaults);
    int changes = 0;
    QObject::connect(&doc, &PDFVarnelDocument::gridChanged, [&] { ++changes; });
    // Sets the width only; the height keeps its default of 72. This is the first of the three
    // changes counted below.
    doc.setGridSizeHorizontal(36);
    EXPECT_EQ(doc.gridSize(), QSizeF(36, 72));
    doc.setGridOffset(QPointF(5, 7));
    EXPECT_EQ(doc.gridOffsetVertical(), 7);
    // QObject::setProperty returns true only for a declared property and false when it merely adds
    // a dynamic one, so this also checks that the grid height is reachable by name.
    EXPECT_TRUE(doc.setProperty("gridSizeVertical", 10.0));
    EXPECT_EQ(doc.gridSize(), QSizeF(36, 10));
    EXPECT_EQ(changes, 3);

    // The marks' line width follows the defaults at every call.
    PDFVarnelDocument::initialize();
    // The line width is read from the shared store, not from the defaults the document was
    // constructed with, so this test has to change the shared one.
    auto& standard = plat::UserDefaults::standard();
    standard.setDouble(QStringLiteral("FinishingMarksLineWidth"), 0.75);
    EXPECT_DOUBLE_EQ(doc.finishingMarksLineWidth(), 0.75);
    // Removing the stored value lets the fallback of 2.0 show again, and keeps the override from
    // leaking into later tests in the same process.
    standard.remove(QStringLiteral("FinishingMarksLineWidth"));
    EXPECT_DOUBLE_EQ(doc.finishingMarksLineWidth(), 2.0);
}

// Each group of settings is one value: setting it announces one change (none
// when nothing changed), and a drawing's copy of the settings holds it.
TEST(PDFVarnelDocument, SettingsGroupsAndTheDrawingCopy)
{
    TempDefaults d;
    PDFVarnelDocument doc(d.defaults);
    int marks = 0, labels = 0, rendering = 0;
    QObject::connect(&doc, &PDFVarnelDocument::marksChanged, [&] { ++marks; });
    QObject::connect(&doc, &PDFVarnelDocument::pageLabelSettingsChanged, [&] { ++labels; });
    QObject::connect(&doc, &PDFVarnelDocument::renderingChanged, [&] { ++rendering; });

    VRL_PrinterMarkSettings m = doc.printerMarkSettings();
    m.drawsTrimMarks = true;
    m.trimMarkColor = Qt::red;
    m.bleedMarkVerticalInset = 4;
    doc.setPrinterMarkSettings(m);
    // The same value a second time: the document compares before announcing, so the count stays at
    // 1.
    doc.setPrinterMarkSettings(m);
    EXPECT_EQ(marks, 1);
    VRL_PageLabelSettings l = doc.pageLabelSettings();
    l.mode = 2;
    doc.setPageLabelSettings(l);
    // The mode is already 2 from the group set just before. The setter for a single field follows
    // the same rule as the group's and announces nothing.
    doc.setPageLabelMode(2);
    EXPECT_EQ(labels, 1);
    doc.setRenderTargetIsExternal(true);
    doc.setDrawPagesMirrored(true);
    EXPECT_EQ(rendering, 2);

    const VRL_DocumentDrawingSettings s = doc.drawingSettings();
    EXPECT_TRUE(s.marks.drawsTrimMarks);
    EXPECT_EQ(s.marks.trimMarkColor, QColor(Qt::red));
    EXPECT_EQ(s.marks.bleedMarkVerticalInset, 4.0);
    EXPECT_EQ(s.marks.drawnRegistrationMarks, 2925u);
    EXPECT_DOUBLE_EQ(s.marks.finishingMarksLineWidth, doc.finishingMarksLineWidth());
    EXPECT_EQ(s.pageLabel.mode, 2);
    EXPECT_EQ(s.pageLabel.fontName, QStringLiteral("Helvetica"));
    EXPECT_TRUE(s.rendering.renderTargetIsExternal);
    EXPECT_TRUE(s.rendering.drawPagesMirrored);
    // Without a canvas pages are shown with their media box.
    EXPECT_EQ(s.canvasDisplayBox, plat::PDFDisplayBox::Media);
}

// The mark geometry by its setting's name reaches exactly its own field.
TEST(PDFVarnelDocument, MarkGeometryByName)
{
    TempDefaults d;
    PDFVarnelDocument doc(d.defaults);
    using S = VRL_PrinterMarkSettings;
    // Pairs each setting's name with a pointer to its member, so that the loop can write the
    // expected field without going through the name lookup under test.
    const struct
    {
        const char* name;
        double S::*field;
    } cases[] = {
        { "tintBarSquareSize", &S::tintBarSquareSize },
        { "tintBarMarkGap", &S::tintBarMarkGap },
        { "tintBarPageGap", &S::tintBarPageGap },
        { "bleedMarkHorizontalLength", &S::bleedMarkHorizontalLength },
        { "bleedMarkVerticalLength", &S::bleedMarkVerticalLength },
        { "bleedMarkHorizontalGap", &S::bleedMarkHorizontalGap },
        { "bleedMarkVerticalGap", &S::bleedMarkVerticalGap },
        { "bleedMarkHorizontalInset", &S::bleedMarkHorizontalInset },
        { "bleedMarkVerticalInset", &S::bleedMarkVerticalInset },
        { "trimMarkHorizontalLength", &S::trimMarkHorizontalLength },
        { "trimMarkVerticalLength", &S::trimMarkVerticalLength },
        { "trimMarkHorizontalGap", &S::trimMarkHorizontalGap },
        { "trimMarkVerticalGap", &S::trimMarkVerticalGap },
        { "trimMarkHorizontalInset", &S::trimMarkHorizontalInset },
        { "trimMarkVerticalInset", &S::trimMarkVerticalInset },
        { "registrationMarkInnerCircleDiameter", &S::registrationMarkInnerCircleDiameter },
        { "registrationMarkOuterCircleDiameter", &S::registrationMarkOuterCircleDiameter },
        { "registrationMarkCrosshairLength", &S::registrationMarkCrosshairLength },
        { "registrationMarkPageGap", &S::registrationMarkPageGap },
        { "registrationMarkTrimMarkGap", &S::registrationMarkTrimMarkGap },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Taken anew on each pass, because the document keeps the 123.5 written to the fields of
        // earlier cases.
        const S before = doc.printerMarkSettings();
        ASSERT_TRUE(doc.setMarkGeometry(QString::fromLatin1(c.name), 123.5));
        S expected = before;
        // Comparing whole structs after changing one field here also catches a name that writes to
        // a neighbouring field, such as a horizontal gap landing in the vertical one.
        expected.*(c.field) = 123.5;
        EXPECT_EQ(doc.printerMarkSettings(), expected);
    }
    // This width comes from the user defaults, as the grid test shows, so it is not among the
    // names accepted here and the call reports failure.
    EXPECT_FALSE(doc.setMarkGeometry(QStringLiteral("finishingMarksLineWidth"), 1));
}

TEST(PDFVarnelDocument, UndoableSettingsRedrawAndUndo)
{
    TempDefaults d;
    PDFVarnelDocument doc(d.defaults);
    // The four changes below happen without a turn of the event loop. Grouped by event they could
    // collapse into one undo step; the test needs to undo them one at a time.
    doc.undoManager()->setGroupsByEvent(false);
    int redraws = 0;
    PDFVarnelDocument::CanvasHooks hooks;
    hooks.displayBox = [] { return plat::PDFDisplayBox::Crop; };
    hooks.setNeedsDisplay = [&] { ++redraws; };
    int layouts = 0;
    hooks.layoutDocumentView = [&] { ++layouts; };
    doc.setCanvasHooks(hooks);

    // A new layout is asked for later, on the main queue.
    doc.refreshLayouts();
    // Still zero: refreshLayouts must not call the hook from inside itself.
    EXPECT_EQ(layouts, 0);
    // No event loop runs during a test, so queued calls are delivered by hand.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(layouts, 1);

    doc.undoableSetDrawsBleedMarks(true);
    doc.undoableSetPageLabelMode(2);
    doc.undoableSetPageLabelFontName(QStringLiteral("Courier"));
    doc.undoableSetPageLabelOpacity(0.5);
    // One redraw for each undoable change. It is checked before undoing, which may ask for redraws
    // as well.
    EXPECT_EQ(redraws, 4);
    EXPECT_TRUE(doc.drawsBleedMarks());
    EXPECT_EQ(doc.pageLabelMode(), 2);
    // Undo goes backwards: opacity, font name, label mode and finally the bleed marks.
    for (int i = 0; i < 4; ++i)
        doc.undoManager()->undo();
    EXPECT_FALSE(doc.drawsBleedMarks());
    EXPECT_EQ(doc.pageLabelMode(), 0);
    EXPECT_EQ(doc.pageLabelFontName(), QStringLiteral("Helvetica"));
    EXPECT_EQ(doc.pageLabelOpacity(), 0.0);
    // The change undone last is the first to be redone, so a single redo brings back the bleed
    // marks.
    doc.undoManager()->redo();
    EXPECT_TRUE(doc.drawsBleedMarks());
}

TEST(PDFVarnelDocument, DelegateOfItsPDF)
{
    TempDefaults d;
    // Held by pointer so that the test can destroy the document while the PDF and its page are
    // still alive.
    auto doc = std::make_unique<PDFVarnelDocument>(d.defaults);
    auto pdf = VRL_PDFDocument::fromData(makePdf(2));
    ASSERT_TRUE(pdf);
    doc->setSourcePDFDocument(pdf);
    auto page = pdf->varnelPageAtIndex(0);
    EXPECT_EQ(page->documentDelegate(), doc.get());
    EXPECT_EQ(page->undoManager(), doc->undoManager());

    // The canvas's box while it shows the document; the media box while saving.
    PDFVarnelDocument::CanvasHooks hooks;
    hooks.displayBox = [] { return plat::PDFDisplayBox::Crop; };
    doc->setCanvasHooks(hooks);
    EXPECT_EQ(page->effectiveDisplayBox(), plat::PDFDisplayBox::Crop);
    // An external render target takes precedence over the canvas: the hook still answers Crop, but
    // the page now uses the media box.
    doc->setRenderTargetIsExternal(true);
    EXPECT_EQ(page->effectiveDisplayBox(), plat::PDFDisplayBox::Media);

    // Annotation classes: the program's class of the same name where there is one.
    // (A class name of the test's own, new on every run: the program registers
    // its real ones.)
    static int run = 0;
    // Registrations last as long as the process. When the test is repeated in one process the
    // counter gives TestKind1, then TestKind2, so the check before registration finds an unknown
    // class each time.
    const QString kind = QStringLiteral("PDFAnnotationTestKind%1").arg(++run);
    EXPECT_EQ(doc->classForAnnotationClass(kind), kind);
    plat::Engine::registerAnnotationClass(
        QStringLiteral("VRL_") + kind, [] { return std::make_shared<plat::PDFAnnotationSquare>(); });
    EXPECT_EQ(doc->classForAnnotationClass(kind), QStringLiteral("VRL_") + kind);
    // The button widget maps to the class for this system where it exists.
    const QString button = doc->classForAnnotationClass(QStringLiteral("PDFAnnotationButtonWidget"));
    // Whether the program's button class is registered depends on what ran or was linked in
    // before, so both outcomes are covered.
    if (plat::Engine::hasAnnotationClass(QStringLiteral("VRL_PDFAnnotationButtonWidget")))
        EXPECT_EQ(button, QStringLiteral("VRL_PDFAnnotationButtonWidget"));
    else
        EXPECT_EQ(button, QStringLiteral("PDFAnnotationButtonWidget"));

    // The PDF outlives its delegate here. The document has to detach itself when destroyed, or the
    // PDF and its pages would keep a dangling pointer.
    doc.reset();
    EXPECT_EQ(pdf->delegate(), nullptr);
    EXPECT_EQ(page->undoManager(), nullptr);
}

TEST(PDFVarnelDocument, PageRecordsOfAPackage)
{
    TempDefaults d;
    PDFVarnelDocument doc(d.defaults);
    auto pdf = VRL_PDFDocument::fromData(makePdf(3));
    ASSERT_TRUE(pdf);
    doc.setSourcePDFDocument(pdf);
    // Gives each page a source name of its own first, so that a name replaced by a record can be
    // told from one left alone.
    for (const auto& page : *pdf) {
        page->finishSetup();
        page->setPrivSourceName(QStringLiteral("File"));
    }
    // Remembered before the records are applied, since page index 1 has no record and must keep
    // this label.
    const QString label1 = pdf->varnelPageAtIndex(1)->label();

    // The label is a pattern, not finished text: on page index 0 "$sourceName $currentPageNumber"
    // becomes "Intro 1", with the name from this same record and a page number counted from one.
    ArchivedRecord first { QStringLiteral("Intro"), QStringLiteral("$sourceName $currentPageNumber"),
        QVariantList { QVariant::fromValue(ArchivedObject { QStringLiteral("box"), QRectF(10, 20, 30, 40) }),
            QVariant::fromValue(ArchivedObject { QStringLiteral("two"), QRectF(1, 2, 3, 4) }) } };
    ArchivedRecord third { QStringLiteral("Appendix"), QVariant(), QVariant() };
    // Stored for index 3, while the three pages have indexes 0 to 2; restoring has to pass over
    // it.
    ArchivedRecord beyond { QStringLiteral("Nowhere"), QVariant(), QVariant() };
    // An object of a class the records may not hold is not decoded.
    ArchivedRecord hostile { QVariant(), QVariant(), QVariantList { QVariant::fromValue(QColor(Qt::red)) } };
    const QByteArray data = archiveOfRecords({ { 0, first }, { 2, third }, { 3, beyond }, { 7, hostile } });
    ASSERT_FALSE(data.isEmpty());

    plat::KeyedUnarchiver unarchiver(data, VRL_ExtraPDFPagePersistence::allowedClasses());
    ASSERT_TRUE(unarchiver.isValid());
    doc.restorePageDataWithUnarchiver(unarchiver, *pdf);

    auto p0 = pdf->varnelPageAtIndex(0);
    EXPECT_EQ(p0->sourceName(), QStringLiteral("Intro"));
    EXPECT_EQ(p0->label(), QStringLiteral("Intro 1"));
    const auto objects = p0->pageObjects();
    ASSERT_EQ(objects.size(), 2);
    // An object comes out of the archive without a page; restoring has to attach it to the page
    // whose record held it.
    for (const auto& o : objects)
        EXPECT_EQ(o->page(), p0);
    // The cast holds because the only page object decoder this test registers creates
    // RecordObject. It also shows that the archived order is kept.
    EXPECT_EQ(std::static_pointer_cast<RecordObject>(objects[0])->rect, QRectF(10, 20, 30, 40));
    EXPECT_EQ(pdf->varnelPageAtIndex(1)->sourceName(), QStringLiteral("File"));
    EXPECT_EQ(pdf->varnelPageAtIndex(1)->label(), label1);
    auto p2 = pdf->varnelPageAtIndex(2);
    EXPECT_EQ(p2->sourceName(), QStringLiteral("Appendix"));
    EXPECT_TRUE(p2->label().isNull()); // a record without a label leaves none
    // A record without objects still gives the page a list, an empty one, which is not the same as
    // having no list.
    EXPECT_TRUE(p2->hasPageObjectList());
    EXPECT_TRUE(p2->pageObjects().isEmpty());

    // A record with a hostile object: only the allowed classes are decoded.
    plat::KeyedUnarchiver again(data, VRL_ExtraPDFPagePersistence::allowedClasses());
    // Read directly because index 7 lies beyond the last page. The fresh unarchiver means that the
    // warnings checked below come from this record alone.
    const auto record = again.decodeObject(VRL_ExtraPDFPagePersistence::keyForPageIndex(7))
                            .value<std::shared_ptr<VRL_ExtraPDFPagePersistence>>();
    // The record itself survives; only the object of the class that is not allowed is dropped from
    // it, with a warning.
    ASSERT_TRUE(record);
    EXPECT_TRUE(record->pageObjects().isEmpty());
    EXPECT_FALSE(again.warnings().isEmpty());

    // The restored document writes a sound file that reopens with its pages.
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("restored.pdf"));
    QString error;
    ASSERT_TRUE(pdf->writeToFile(out, {}, &error)) << error.toStdString();
    QProcess qpdf;
    // Needs the qpdf program on the search path. If it cannot be started, the wait below returns
    // false and the test fails there rather than skipping the check.
    qpdf.start(QStringLiteral("qpdf"), { QStringLiteral("--check"), out });
    ASSERT_TRUE(qpdf.waitForFinished(60000));
    // qpdf exits with 0 only when it found neither errors nor warnings.
    EXPECT_EQ(qpdf.exitCode(), 0) << qpdf.readAllStandardOutput().toStdString();
    auto reopened = VRL_PDFDocument::fromFile(out);
    ASSERT_TRUE(reopened);
    EXPECT_EQ(reopened->pageCount(), 3);
    EXPECT_TRUE(reopened->varnelPageAtIndex(2)->string().contains(QStringLiteral("Original page 3")));
}

TEST(VRLPDFFillerPage, HasNoIndexInAnyDocument)
{
    auto pdf = VRL_PDFDocument::fromData(makePdf(1));
    auto filler = std::make_shared<VRL_PDFFillerPage>();
    pdf->insertPage(filler, 1);
    // The document can still find the filler by searching its pages; index 1 is the place after
    // the single original page.
    EXPECT_EQ(pdf->indexForPage(filler.get()), 1);
    // Asked itself, the filler denies having an index although it was inserted. Code that needs
    // its position has to ask the document instead.
    EXPECT_EQ(filler->rawIndexInDocument(), quint64(plat::PDFNotFound));
    EXPECT_EQ(filler->userIndexInDocument(), quint64(plat::PDFNotFound));
}
