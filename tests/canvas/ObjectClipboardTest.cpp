// The object clipboard: which clipboard type Paste takes, where copies land,
// how pasted fields are named, and Copy, Cut, Paste, Duplicate, Delete and
// Select All on real documents, between documents and with undo.
#include "canvas/ObjectClipboard.h"
#include "tests/canvas/ObjectCommandsFixture.h"

#include "platform/pdf/PDFAnnotationShapes.h"
#include "platform/pdf/PDFAnnotationWidgets.h"
#include "platform/pdf/PDFDocument.h"
#include "platform/pdf/PDFPage.h"
#include "platform/ui/Pasteboard.h"
#include "shapes/ImageShape.h"
#include "shapes/Line.h"
#include "shapes/PDFPageShape.h"
#include "shapes/Shape.h"
#include "shapes/TextBox.h"
#include "tests/support/Corpus.h"

#include <QBuffer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QMimeData>
#include <QProcess>

using namespace objcmds;
namespace Clip = VRL_ObjectClipboard;
namespace T = plat::PasteboardType;

namespace {

// The chooser gets two callbacks, one for public types and one for this program's own markers, so
// the rules run without a real clipboard. Together the rows fix the order: own objects, then RTFD,
// RTF and plain text, then PDF, then TIFF, then own pages, then a bare image. The result comes
// from rank and not from the order offered: plain text is listed before PDF in one row and after
// RTF in another.
TEST(ObjectClipboardRules, BestTypeAmongWhatTheClipboardOffers)
{
    struct Case
    {
        QStringList types;
        QStringList ownMarkers;
        // An empty string means that nothing on offer can be pasted.
        QString expected;
    };
    const Case cases[] = {
        { {}, {}, QString() },
        // Our own copy also carries text, PDF and a picture: the objects win.
        { { T::String, T::RTF, T::PDF, T::TIFF }, { Clip::ObjectsType }, Clip::ObjectsType },
        // Another program's copy: text wins over PDF and pictures.
        { { T::String, T::PDF, T::TIFF }, {}, T::String },
        { { T::RTF, T::String }, {}, T::RTF },
        { { T::RTFD, T::RTF }, {}, T::RTFD },
        { { T::PDF, T::TIFF }, {}, T::PDF },
        { { T::TIFF, T::Image }, { Clip::PagesType }, T::TIFF },
        { { T::Image }, { Clip::PagesType }, Clip::PagesType },
        // An image in no other type is still pasteable.
        { { T::Image }, {}, T::Image },
    };
    for (const Case& c : cases) {
        Clip::Offer offer;
        // Both lambdas hold a reference to the current row, so the offer must not outlive this
        // turn of the loop.
        offer.hasType = [&](const QString& t) { return c.types.contains(t); };
        offer.hasOwnMarker = [&](const QString& t) { return c.ownMarkers.contains(t); };
        EXPECT_EQ(Clip::bestType(offer), c.expected) << c.types.join(u',').toStdString();
    }
}

// Page coordinates have y pointing up, so 10 points down lowers y by 10. Centring puts the middle
// of the bounds on the middle of the page: for a 50 by 40 box on 612 by 792, x is (612 - 50) / 2 =
// 281 and y is (792 - 40) / 2 = 376. The margin is judged on the bounds before they move: the box
// at x -60 ends at -10, more than 6 points out, and is centred although the shift would have
// brought its right edge to 0.
TEST(ObjectClipboardRules, PastedBoundsOffsetOrCentre)
{
    const QRectF letter(0, 0, 612, 792);
    struct Case
    {
        const char* what;
        QRectF bounds;
        // For a line the rectangle is not a position and a size: x and y hold the start point,
        // width and height hold the end point. All four numbers therefore move with the offset.
        // Off the page, the line from (700,900) to (800,950) spans 100 by 50, so it starts at
        // (256,371) and ends at (356,421).
        bool isLine;
        QRectF expected;
    };
    const Case cases[] = {
        { "inside: 10 right, 10 down", QRectF(100, 100, 50, 40), false, QRectF(110, 90, 50, 40) },
        { "still touching the margin", QRectF(-54, 700, 50, 40), false, QRectF(-44, 690, 50, 40) },
        { "off the page: centred", QRectF(700, 900, 50, 40), false, QRectF(281, 376, 50, 40) },
        { "beyond the 6 point margin: centred", QRectF(-60, 100, 50, 40), false, QRectF(281, 376, 50, 40) },
        // A line keeps both points: start (100,100), end (200,150).
        { "line inside", QRectF(100, 100, 200, 150), true, QRectF(110, 90, 210, 140) },
        // A flat line is not an empty rectangle.
        { "flat line", QRectF(100, 300, 200, 300), true, QRectF(110, 290, 210, 290) },
        // Off the page the line's span is centred, its shape kept.
        { "line off the page", QRectF(700, 900, 800, 950), true, QRectF(256, 371, 356, 421) },
    };
    for (const Case& c : cases)
        EXPECT_EQ(Clip::pastedBounds(c.bounds, letter, c.isLine), c.expected) << c.what;
}

// The base name joins the two numbers with a dash. While the name is in the list of taken ones, a
// further suffix is tried, starting at 2, so with "2-3" and "2-3-2" both taken the result is
// "2-3-3".
TEST(ObjectClipboardRules, PastedFieldNamesAreNewInTheDocument)
{
    EXPECT_EQ(Clip::pastedFieldName(2, 3, {}), QStringLiteral("2-3"));
    EXPECT_EQ(Clip::pastedFieldName(2, 3, { QStringLiteral("2-3") }), QStringLiteral("2-3-2"));
    EXPECT_EQ(Clip::pastedFieldName(2, 3, { QStringLiteral("2-3"), QStringLiteral("2-3-2") }),
        QStringLiteral("2-3-3"));
}

// Adds a rectangle straight to the first page, without going through a canvas command. The pointer
// is returned so that a test can later check for this very object and not just for one that looks
// the same.
std::shared_ptr<VRL_Rectangle> rectangle(OpenDocument& d, const QRectF& r)
{
    auto shape = VRL_Rectangle::create(d.page(0), r);
    d.page(0)->addShape(shape);
    return shape;
}

// Follows one selection through the whole cycle: select all, copy, paste twice, undo twice. Copies
// are appended after the existing objects in the order of their originals, which is why the checks
// can address them as indexes 2 and 3.
TEST_F(ObjectCommandsTest, CopyTwoRectanglesAndPasteThemOnTheSamePage)
{
    OpenDocument& d = open({ QStringLiteral("One") });
    auto a = rectangle(d, QRectF(100, 100, 50, 40));
    auto b = rectangle(d, QRectF(200, 300, 20, 20));
    d.canvas->setViewMode(VRLViewModeAnnotation, false);
    // Nothing is selected yet, so there is nothing to copy and the command must be off.
    EXPECT_FALSE(d.enabled(QStringLiteral("copy")));
    ASSERT_TRUE(d.run(QStringLiteral("selectAll")));
    ASSERT_EQ(d.canvas->selectedObjects().size(), 2);
    // The last object selected becomes the active one, here the second rectangle.
    EXPECT_EQ(d.canvas->activePageObject().object, b);
    ASSERT_TRUE(d.run(QStringLiteral("copy")));
    // The clipboard also holds a PDF and a picture of the same copy, yet the object type has to
    // win, or a paste here would give a flat image of the shapes instead of editable ones.
    EXPECT_EQ(d.canvas->bestPasteBoardType(), Clip::ObjectsType);
    // Other programs get a PDF and a picture.
    const plat::Pasteboard& pb = plat::Pasteboard::general();
    EXPECT_TRUE(pb.hasType(T::PDF));
    EXPECT_TRUE(pb.hasType(T::TIFF));
    const auto copiedPdf = plat::PDFDocument::fromData(pb.data(T::PDF));
    ASSERT_TRUE(copiedPdf);
    // Both rectangles share one PDF page; a copy does not make a page for each object.
    EXPECT_EQ(copiedPdf->pageCount(), 1);

    ASSERT_TRUE(d.run(QStringLiteral("paste")));
    const auto objects = d.page(0)->pageObjects();
    ASSERT_EQ(objects.size(), 4u);
    EXPECT_EQ(objects[2]->bounds(), QRectF(110, 90, 50, 40));
    EXPECT_EQ(objects[3]->bounds(), QRectF(210, 290, 20, 20));
    // The paste replaces the selection with the new copies, so the user can move them at once.
    ASSERT_EQ(d.canvas->selectedObjects().size(), 2);
    EXPECT_EQ(d.canvas->selectedObjects()[0].object, objects[2]);
    EXPECT_EQ(d.undo().undoActionName(), QStringLiteral("Add objects"));
    // The cache is kept: a second paste makes more copies.
    ASSERT_TRUE(d.run(QStringLiteral("paste")));
    EXPECT_EQ(d.page(0)->pageObjects().size(), 6u);
    // Each paste is one undo step however many objects it added, so the count goes from 6 to 4 to
    // 2.
    d.undo().undo();
    d.undo().undo();
    EXPECT_EQ(d.page(0)->pageObjects().size(), 2u);
}

// Mixes a shape, a plain annotation and a form field in one cut, and pastes them into a different
// page of another document. Each document has its own undo stack, so the paste and the cut are
// taken back separately.
TEST_F(ObjectCommandsTest, CopyInOneDocumentPasteInAnotherAndUndoBoth)
{
    OpenDocument& first = open({ QStringLiteral("One") });
    OpenDocument& second = open({ QStringLiteral("A"), QStringLiteral("B") });
    auto line = VRL_Line::create(first.page(0), QPointF(100, 100), QPointF(200, 150));
    first.page(0)->addShape(line);
    auto square = std::make_shared<plat::PDFAnnotationSquare>(QRectF(300, 300, 40, 40));
    first.page(0)->addAnnotation(square);
    auto field = std::make_shared<plat::PDFAnnotationTextWidget>(QRectF(100, 500, 120, 20));
    first.page(0)->addAnnotation(field);
    field->setFieldName(QStringLiteral("1-2"));
    // The target already has a field of the name the paste would give.
    auto existing = std::make_shared<plat::PDFAnnotationTextWidget>(QRectF(10, 10, 50, 20));
    second.page(1)->addAnnotation(existing);
    existing->setFieldName(QStringLiteral("2-1"));

    first.canvas->setViewMode(VRLViewModeAnnotation, false);
    first.run(QStringLiteral("selectAll"));
    ASSERT_EQ(first.canvas->selectedObjects().size(), 3);
    ASSERT_TRUE(first.run(QStringLiteral("cut")));
    EXPECT_TRUE(first.page(0)->pageObjects().empty());
    EXPECT_TRUE(first.page(0)->annotations().empty());
    EXPECT_TRUE(first.canvas->selectedObjects().isEmpty());

    // The paste lands on the target canvas's current page. The event is ended and the page checked
    // first, so that a late page change can't send the objects to page A and blur the later
    // failures.
    second.canvas->goToPage(second.page(1));
    plat::EventPump::endEvent();
    ASSERT_EQ(second.canvas->currentPage(), second.page(1));
    ASSERT_TRUE(second.run(QStringLiteral("paste")));
    EXPECT_EQ(second.canvas->viewMode(), VRLViewModeAnnotation);
    const auto objects = second.page(1)->pageObjects();
    ASSERT_EQ(objects.size(), 1u);
    auto* pastedLine = dynamic_cast<VRL_Line*>(objects[0].get());
    ASSERT_TRUE(pastedLine);
    // The offset reaches both ends of the line: (100,100) becomes (110,90) and (200,150) becomes
    // (210,140).
    EXPECT_EQ(pastedLine->startPoint(), QPointF(110, 90));
    EXPECT_EQ(pastedLine->endPoint(), QPointF(210, 140));
    // The pasted line must belong to the page it landed on. A link left to the source page would
    // tie it to the other document.
    EXPECT_EQ(pastedLine->page(), second.page(1));
    const auto annotations = second.page(1)->annotations();
    ASSERT_EQ(annotations.size(), 3u);
    // Index 0 is the field that was there before; the pasted square and the pasted field follow it
    // in that order.
    EXPECT_EQ(annotations[1]->bounds(), QRectF(310, 290, 40, 40));
    auto* pastedField = dynamic_cast<plat::PDFAnnotationTextWidget*>(annotations[2].get());
    ASSERT_TRUE(pastedField);
    // The name is built from the target: page 2, with two annotations already on it when the field
    // is added, the existing one and the pasted square. The field's old name "1-2" plays no part.
    EXPECT_EQ(pastedField->fieldName(), QStringLiteral("2-2"));
    EXPECT_EQ(second.canvas->selectedObjects().size(), 3);

    // One undo removes the shape and both annotations together and leaves the field that was there
    // before.
    second.undo().undo();
    EXPECT_TRUE(second.page(1)->pageObjects().empty());
    EXPECT_EQ(second.page(1)->annotations().size(), 1u);
    // The cut is undone in the first document after its contents were pasted and removed
    // elsewhere, which shows that the originals did not depend on the copies.
    first.undo().undo();
    EXPECT_EQ(first.page(0)->pageObjects().size(), 1u);
    EXPECT_EQ(first.page(0)->annotations().size(), 2u);
    EXPECT_EQ(first.page(0)->pageObjects()[0], line); // the same object came back
}

// The second number in a pasted name is the count of annotations already on the page. The first
// paste finds one, and since "1-1" is in use it becomes "1-1-2". The second finds two, and "1-2"
// is free, so it needs no suffix.
TEST_F(ObjectCommandsTest, PastedFieldNamesNeverRepeatAnExistingField)
{
    OpenDocument& d = open({ QStringLiteral("One") });
    auto field = std::make_shared<plat::PDFAnnotationTextWidget>(QRectF(100, 500, 120, 20));
    d.page(0)->addAnnotation(field);
    field->setFieldName(QStringLiteral("1-1"));
    d.canvas->setViewMode(VRLViewModeAnnotation, false);
    d.canvas->selectObject({ field, nullptr }, false, true);
    d.run(QStringLiteral("copy"));
    d.run(QStringLiteral("paste")); // 1 annotation before it: "1-1" is taken
    d.run(QStringLiteral("paste")); // 2 before it
    QStringList names;
    // The cast to a reference throws if an annotation is not a form field, so a paste that
    // produced some other kind fails the test here.
    for (const auto& a : d.page(0)->annotations())
        names << dynamic_cast<plat::PDFAnnotationWidget&>(*a).fieldName();
    EXPECT_EQ(names, (QStringList { QStringLiteral("1-1"), QStringLiteral("1-1-2"), QStringLiteral("1-2") }));
}

// An annotation's name tells it from the others of its page (replies and
// other programs find it by it): copies pasted beside it take names of their
// own, and the written file keeps all three.
TEST_F(ObjectCommandsTest, PastedAnnotationsTakeNamesOfTheirOwn)
{
    OpenDocument& d = open({ QStringLiteral("One") });
    auto square = std::make_shared<plat::PDFAnnotationSquare>(QRectF(300, 300, 40, 40));
    d.page(0)->addAnnotation(square);
    const QString original = QStringLiteral("4b70e900-a90c-4812-bf8c-5e2051350478");
    square->setName(original);
    auto unnamed = std::make_shared<plat::PDFAnnotationCircle>(QRectF(100, 300, 40, 40));
    d.page(0)->addAnnotation(unnamed);
    d.canvas->setViewMode(VRLViewModeAnnotation, false);
    d.canvas->selectObject({ square, nullptr }, false, true);
    // The first call passes true and this one false, so that both annotations end up selected. The
    // count below rests on it: 2 originals, 2 from Duplicate and 2 from Paste make 6.
    d.canvas->selectObject({ unnamed, nullptr }, false, false);
    ASSERT_TRUE(d.run(QStringLiteral("duplicate")));
    ASSERT_TRUE(d.run(QStringLiteral("paste")));
    ASSERT_EQ(d.page(0)->annotations().size(), 6u);

    // The names are read back from the written bytes, not from the objects in memory, so a name
    // that is changed in memory but not saved would be caught.
    const auto data = d.canvas->document()->dataRepresentation();
    ASSERT_TRUE(data);
    const auto written = plat::PDFDocument::fromData(data.value());
    ASSERT_TRUE(written && written->pageCount() == 1);
    QStringList squares;
    for (const auto& a : written->pageAtIndex(0)->annotations()) {
        if (a->type() == QLatin1String("Square"))
            squares << a->name();
        else
            EXPECT_TRUE(a->name().isEmpty()) << "an unnamed annotation stays unnamed";
    }
    ASSERT_EQ(squares.size(), 3);
    EXPECT_EQ(squares.at(0), original);
    // The set below would still count three if one name were empty, so emptiness is checked on its
    // own.
    EXPECT_FALSE(squares.at(1).isEmpty());
    EXPECT_FALSE(squares.at(2).isEmpty());
    EXPECT_EQ(QSet<QString>(squares.begin(), squares.end()).size(), 3);
}

TEST_F(ObjectCommandsTest, DeleteOfAMixedSelectionIsOneUndoStep)
{
    OpenDocument& d = open({ QStringLiteral("One") });
    rectangle(d, QRectF(100, 100, 50, 40));
    auto square = std::make_shared<plat::PDFAnnotationSquare>(QRectF(300, 300, 40, 40));
    d.page(0)->addAnnotation(square);
    d.canvas->setViewMode(VRLViewModeAnnotation, false);
    d.run(QStringLiteral("selectAll"));
    // Select All takes the shapes first and the annotations after them, and the last one taken is
    // active.
    EXPECT_EQ(d.canvas->activePageObject().annotation, square);
    ASSERT_TRUE(d.run(QStringLiteral("delete")));
    EXPECT_TRUE(d.canvas->selectedObjects().isEmpty());
    // The active object has to be cleared along with the selection, or it would still refer to
    // something no longer on the page.
    EXPECT_TRUE(d.canvas->activePageObject().isNull());
    EXPECT_TRUE(d.page(0)->pageObjects().empty());
    EXPECT_TRUE(d.page(0)->annotations().empty());
    EXPECT_FALSE(d.enabled(QStringLiteral("delete")));
    // A single undo must bring back both kinds, although shapes and annotations are kept in
    // separate lists.
    d.undo().undo();
    EXPECT_EQ(d.page(0)->pageObjects().size(), 1u);
    EXPECT_EQ(d.page(0)->annotations().size(), 1u);
}

namespace {

// The form of a written file as qpdf reads it: each field of /AcroForm
// /Fields by its name (/T) with the number of its kids.
QMap<QString, int> formFieldsOf(const QString& path)
{
    QProcess qpdf;
    qpdf.start(
        QStringLiteral("qpdf"), { QStringLiteral("--json=2"), QStringLiteral("--json-key=qpdf"), path });
    if (!qpdf.waitForFinished(60000))
        return {};
    // In this JSON form the "qpdf" entry is an array: general data first, then the table of
    // objects.
    const QJsonArray parts = QJsonDocument::fromJson(qpdf.readAllStandardOutput()).object()["qpdf"].toArray();
    const QJsonObject objects = parts.at(1).toObject();
    // A direct dictionary, or the one a reference leads to.
    const auto value = [&](const QJsonValue& v) {
        return v.isObject() ? v.toObject()
                            : objects[QStringLiteral("obj:") + v.toString()].toObject()["value"].toObject();
    };
    const QJsonObject root = value(objects["trailer"].toObject()["value"].toObject()["/Root"]);
    QMap<QString, int> fields;
    for (const QJsonValue& ref : value(root["/AcroForm"])["/Fields"].toArray()) {
        const QJsonObject field = value(ref);
        // Text strings come with a two-character mark such as "u:" in front, which is cut off to
        // get the plain name.
        fields.insert(field["/T"].toString().mid(2), int(field["/Kids"].toArray().size()));
    }
    return fields;
}

} // namespace

// Deleting form fields takes them out of the form, not only off the page: the
// written file's form has neither the deleted text field nor the deleted
// radio button among its group's kids, and undoing puts both back.
TEST_F(ObjectCommandsTest, DeletedFormFieldsLeaveTheFormAndComeBackWithUndo)
{
    VARNEL_REQUIRE_CORPUS();
    const auto entry = varnel::test::corpusEntry(QStringLiteral("libreoffice-form.pdf"));
    ASSERT_TRUE(entry);
    varnel::test::noteCorpusFileUsed(*entry);
    const QString copy = path(QStringLiteral("form.pdf"));
    ASSERT_TRUE(QFile::copy(entry->path, copy));
    // QFile::copy carries the permissions over, so a read-only corpus file would give a copy that
    // can't be written.
    QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner);
    const QMap<QString, int> before = formFieldsOf(copy);
    // These two checks make sure the file has what the test is about: a field called Birthday, and
    // a group called female with two buttons. Without them the later comparison could succeed for
    // no reason.
    ASSERT_TRUE(before.contains(QStringLiteral("Birthday")));
    ASSERT_EQ(before.value(QStringLiteral("female")), 2);

    const varnel::test::CanvasWindow w = varnel::test::openCanvasWindow(copy);
    ASSERT_TRUE(w);
    m_open.push_back({ w.doc, w.window, w.canvas });
    OpenDocument& d = m_open.back();
    d.canvas->setViewMode(VRLViewModeAnnotation, false);
    std::shared_ptr<plat::PDFAnnotation> birthday, female;
    for (const auto& a : d.page(0)->annotations())
        if (auto* widget = dynamic_cast<plat::PDFAnnotationWidget*>(a.get())) {
            if (widget->fieldName() == QLatin1String("Birthday"))
                birthday = a;
            else if (widget->fieldName() == QLatin1String("female") && !female)
                female = a;
        }
    ASSERT_TRUE(birthday && female);
    d.canvas->selectObject({ birthday, nullptr }, false, true);
    d.canvas->selectObject({ female, nullptr }, false, false);
    ASSERT_TRUE(d.run(QStringLiteral("delete")));

    const QString deleted = path(QStringLiteral("deleted.pdf"));
    plat::Error error;
    ASSERT_TRUE(d.doc->writeToUrl(QUrl::fromLocalFile(deleted), QStringLiteral("com.adobe.pdf"), &error));
    // The expectation is the original form with two changes: Birthday gone and female down from 2
    // kids to 1. Every other field is thereby checked to be untouched.
    QMap<QString, int> expected = before;
    expected.remove(QStringLiteral("Birthday"));
    expected[QStringLiteral("female")] = 1;
    EXPECT_EQ(formFieldsOf(deleted), expected);

    // One undo covers both deletions, and the form is written again because the repair has to show
    // in the file, not just on the page.
    d.undo().undo();
    const QString restored = path(QStringLiteral("restored.pdf"));
    ASSERT_TRUE(d.doc->writeToUrl(QUrl::fromLocalFile(restored), QStringLiteral("com.adobe.pdf"), &error));
    EXPECT_EQ(formFieldsOf(restored), before);
    const auto check = plat::testing::qpdfCheck(restored);
    ASSERT_TRUE(check.ran);
    // qpdf's own exit codes are 2 for errors and 3 for warnings, so neither is accepted here.
    EXPECT_LT(check.exitCode, 2) << check.report.toStdString();
}

// Duplicate is Copy followed by Paste: the copy gets the usual offset and becomes the selection,
// and the clipboard keeps the original's bounds.
TEST_F(ObjectCommandsTest, DuplicateCopiesAndPastesTheSelection)
{
    OpenDocument& d = open({ QStringLiteral("One") });
    auto a = rectangle(d, QRectF(100, 100, 50, 40));
    d.canvas->setViewMode(VRLViewModeAnnotation, false);
    d.canvas->selectObject({ nullptr, a }, false, true);
    ASSERT_TRUE(d.run(QStringLiteral("duplicate")));
    ASSERT_EQ(d.page(0)->pageObjects().size(), 2u);
    const auto copy = d.page(0)->pageObjects()[1];
    EXPECT_EQ(copy->bounds(), QRectF(110, 90, 50, 40));
    ASSERT_EQ(d.canvas->selectedObjects().size(), 1);
    EXPECT_EQ(d.canvas->selectedObjects()[0].object, copy);
    // Paste afterwards lands at the same offset from the first rectangle.
    d.run(QStringLiteral("paste"));
    // The clipboard still holds the first rectangle, so this copy lands exactly on the duplicate.
    // Had Paste worked from the selected duplicate, the bounds would start at (120,80).
    EXPECT_EQ(d.page(0)->pageObjects()[2]->bounds(), QRectF(110, 90, 50, 40));
}

// Plain text carries no position, so the new box is centred on the 612 by 792 page, at (306,396).
// The tolerance is there because the box's size comes from measuring the text.
TEST_F(ObjectCommandsTest, TextFromAnotherProgramBecomesATextBox)
{
    OpenDocument& d = open({ QStringLiteral("One") });
    QGuiApplication::clipboard()->setText(QStringLiteral("Pasted words"));
    EXPECT_EQ(d.canvas->bestPasteBoardType(), T::String);
    ASSERT_TRUE(d.run(QStringLiteral("paste")));
    ASSERT_EQ(d.page(0)->pageObjects().size(), 1u);
    auto* box = dynamic_cast<VRL_TextBox*>(d.page(0)->pageObjects()[0].get());
    ASSERT_TRUE(box);
    EXPECT_EQ(box->plainText(), QStringLiteral("Pasted words"));
    EXPECT_NEAR(box->bounds().center().x(), 306, 0.5);
    EXPECT_NEAR(box->bounds().center().y(), 396, 0.5);
    EXPECT_GT(box->bounds().width(), 20);
    EXPECT_EQ(box->strokeStyle(), 0u); // no border under the factory settings
    EXPECT_EQ(d.canvas->viewMode(), VRLViewModeAnnotation);
    // The step has a name of its own, unlike the "Add objects" of pasted objects.
    EXPECT_EQ(d.undo().undoActionName(), QStringLiteral("Add Text Box"));
    d.undo().undo();
    EXPECT_TRUE(d.page(0)->pageObjects().empty());
}

TEST_F(ObjectCommandsTest, AnImageInNoOtherTypeIsPastedAsAnImageObject)
{
    OpenDocument& d = open({ QStringLiteral("One") });
    QImage picture(30, 20, QImage::Format_RGB32);
    picture.fill(Qt::red);
    QByteArray bmp;
    QBuffer buffer(&bmp);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "BMP");
    auto* mime = new QMimeData;
    // Only the raw BMP bytes are offered, under their own MIME type, so that no text, PDF or TIFF
    // is there to win over the image.
    mime->setData(QStringLiteral("image/bmp"), bmp);
    // The clipboard takes ownership of the MIME data, so the test must not delete it.
    QGuiApplication::clipboard()->setMimeData(mime);
    EXPECT_EQ(d.canvas->bestPasteBoardType(), T::Image);
    ASSERT_TRUE(d.run(QStringLiteral("paste")));
    ASSERT_EQ(d.page(0)->pageObjects().size(), 1u);
    auto* image = dynamic_cast<VRL_ImageShape*>(d.page(0)->pageObjects()[0].get());
    ASSERT_TRUE(image);
    // Its size in points follows the picture's resolution.
    EXPECT_EQ(image->bounds().size(), VRL_Image::fromImage(QImage::fromData(bmp)).size);
    EXPECT_EQ(image->bounds().center(), QPointF(306, 396));
}

// The clipboard PDF has two pages, yet one paste gives a single object. It keeps the page's size
// of 200 by 100 and is centred: (612 - 200) / 2 = 206 and (792 - 100) / 2 = 346.
TEST_F(ObjectCommandsTest, PDFFromAnotherProgramBecomesAPageObject)
{
    OpenDocument& d = open({ QStringLiteral("One") });
    auto* mime = new QMimeData;
    mime->setData(QStringLiteral("application/pdf"),
        plat::testing::makePdf({ QStringLiteral("X"), QStringLiteral("Y") }, QSizeF(200, 100)));
    QGuiApplication::clipboard()->setMimeData(mime);
    EXPECT_EQ(d.canvas->bestPasteBoardType(), T::PDF);
    ASSERT_TRUE(d.run(QStringLiteral("paste")));
    ASSERT_EQ(d.page(0)->pageObjects().size(), 1u);
    auto* shown = dynamic_cast<VRL_PDFPageShape*>(d.page(0)->pageObjects()[0].get());
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->bounds(), QRectF(206, 346, 200, 100));
}

// What Select All means depends on the view mode: it is off while cropping, and in text mode it
// takes the page's text. The rectangle is there to show that text mode leaves objects alone.
TEST_F(ObjectCommandsTest, SelectAllAndDeselectAllByMode)
{
    OpenDocument& d = open({ QStringLiteral("One") });
    rectangle(d, QRectF(100, 100, 50, 40));
    d.canvas->setViewMode(VRLViewModeCropAndShift, false);
    EXPECT_FALSE(d.enabled(QStringLiteral("selectAll")));
    d.canvas->setViewMode(VRLViewModeText, false);
    d.run(QStringLiteral("selectAll"));
    EXPECT_TRUE(d.canvas->selectedObjects().isEmpty());
    EXPECT_FALSE(d.canvas->currentSelection().isEmpty()); // the text
    // Deselect All has to clear the text selection too, not just selected objects.
    d.run(QStringLiteral("deselectAll"));
    EXPECT_TRUE(d.canvas->currentSelection().isEmpty());
}

} // namespace
