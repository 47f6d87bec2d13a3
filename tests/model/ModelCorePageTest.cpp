// The program's document and page types: class substitution, identity,
// labels, boxes, scaling, page objects, copies, annotation order, form values,
// text search and page images.
#include "tests/model/ModelCoreFixtures.h"

#include "model/PageFormValues.h"
#include "platform/base/Paths.h"
#include "platform/notify/NotificationCenter.h"
#include "platform/pdf/Engine.h"
#include "platform/pdf/PDFAnnotationMarkup.h"
#include "platform/pdf/PDFAnnotationNotes.h"
#include "platform/pdf/PDFAnnotationShapes.h"
#include "platform/pdf/PDFAnnotationWidgets.h"
#include "platform/pdf/PageCanvas.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <future>

using namespace modeltest;
using plat::PDFDisplayBox;

// The box argument is ignored, so the object looks the same whichever box is drawn. The image
// tests below look for this red.
void modeltest::TestObject::drawWithBox(plat::PageCanvas& canvas, plat::PDFDisplayBox)
{
    canvas.painter().fillRect(rect, Qt::red);
}

namespace {

// Page texts count from 1, so the page at index 0 reads "Page text 1".
std::shared_ptr<VRL_PDFDocument> documentWithPages(int n)
{
    QStringList texts;
    for (int i = 0; i < n; ++i)
        texts << QStringLiteral("Page text %1").arg(i + 1);
    return openPdf(makePdf(texts));
}

// Packs four characters with the first in the top byte: "Ebbx" gives 0x45626278. The casts to
// uchar keep a character above 0x7F from sign-extending over the other bytes. The string must have
// at least four readable bytes.
quint32 fourCC(const char* s)
{
    return quint32(uchar(s[0])) << 24 | quint32(uchar(s[1])) << 16 | quint32(uchar(s[2])) << 8
        | quint32(uchar(s[3]));
}

} // namespace

TEST(ClassSubstitution, LayerMakesTheProgramsTypes)
{
    // The checks below depend on this call: the layer's factories return its own base types unless
    // the substitution is in place.
    VRL_installClassSubstitution();
    EXPECT_TRUE(VRL_isClassSubstitutionInstalled());
    EXPECT_TRUE(std::dynamic_pointer_cast<VRL_PDFDocument>(plat::Engine::newDocument()));
    EXPECT_TRUE(std::dynamic_pointer_cast<VRL_PDFPage>(plat::Engine::newPage()));

    // Opened through the layer's own entry point, with pages made while parsing.
    auto doc = plat::PDFDocument::fromData(makePdf(QStringList { QStringLiteral("a"), QStringLiteral("b") }));
    // An ASSERT leaves the test at once, which is needed here because the lines below dereference
    // the document.
    ASSERT_TRUE(doc);
    EXPECT_TRUE(std::dynamic_pointer_cast<VRL_PDFDocument>(doc));
    for (const auto& page : doc->pages())
        EXPECT_TRUE(std::dynamic_pointer_cast<VRL_PDFPage>(page));

    // A page the layer copies, or makes from an image, is the program's page.
    EXPECT_TRUE(std::dynamic_pointer_cast<VRL_PDFPage>(doc->pageAtIndex(0)->plat::PDFPage::copy().value()));
    QImage image(40, 30, QImage::Format_RGB32);
    // A new QImage holds undefined pixels until it is filled.
    image.fill(Qt::green);
    EXPECT_TRUE(std::dynamic_pointer_cast<VRL_PDFPage>(plat::PDFPage::fromImage(image)));
}

TEST(VRLPDFDocument, PageAccessAndRotatedPages)
{
    auto doc = documentWithPages(3);
    ASSERT_TRUE(doc);
    // An index below zero or equal to the page count gives a null page, not an error. With three
    // pages, 2 is the last valid index.
    EXPECT_FALSE(doc->varnelPageAtIndex(-1));
    EXPECT_FALSE(doc->varnelPageAtIndex(3));
    EXPECT_TRUE(doc->varnelPageAtIndex(2));
    VRL_PDFDocument empty;
    EXPECT_FALSE(empty.varnelPageAtIndex(0));
    EXPECT_EQ(empty.begin(), empty.end());

    EXPECT_EQ(doc->numberOfRotatedPages(), 0u);
    doc->varnelPageAtIndex(0)->setRotation(90);
    doc->varnelPageAtIndex(2)->setRotation(270);
    // The pages turned by 90 and 270 degrees count and the untouched middle page does not, so
    // three pages give 2.
    EXPECT_EQ(doc->numberOfRotatedPages(), 2u);

    std::vector<quint64> indexes;
    for (const auto& page : *doc)
        indexes.push_back(page->rawIndexInDocument());
    // Iterating the document yields the pages in index order, and each page reports its own
    // position.
    EXPECT_EQ(indexes, (std::vector<quint64> { 0, 1, 2 }));
}

TEST(VRLPDFPage, NeverSetUpAndFinishSetup)
{
    // A page made this way belongs to no document and has not been through finishSetup(), so its
    // getters must give harmless defaults.
    auto page = VRL_PDFPage::create();
    EXPECT_EQ(page->originalMediaBox(), QRectF());
    EXPECT_TRUE(page->label().isNull());
    EXPECT_FALSE(page->hasPageObjectList());
    // No infinities from a page never set up.
    EXPECT_EQ(page->rawScale(), QSizeF(1, 1));
    // PDFNotFound is converted to the unsigned type the index getters return, so that both sides
    // compare alike.
    EXPECT_EQ(page->rawIndexInDocument(), quint64(plat::PDFNotFound));
    EXPECT_EQ(page->userIndexInDocument(), quint64(plat::PDFNotFound));

    // Added before the set-up on purpose: finishSetup() must keep objects the page already has.
    auto object = std::make_shared<TestObject>(QStringLiteral("kept"));
    page->addShape(object);
    // The set-up hooks run for the page (the hook stays registered: it keeps
    // its own counter and a weak reference).
    auto hooked = std::make_shared<int>(0);
    // The captures are by value because the hook outlives this test; a reference to a local would
    // dangle when a later test sets up a page. Once this page is gone, lock() gives null, which
    // never equals the address of p, so other pages are not counted.
    VRL_PDFPage::addFinishSetupHook([hooked, target = std::weak_ptr<VRL_PDFPage>(page)](VRL_PDFPage& p) {
        if (target.lock().get() == &p)
            ++*hooked;
    });
    page->finishSetup();
    EXPECT_EQ(*hooked, 1);
    // With no page data behind it, the page takes 612 x 792 points, US Letter, as its original
    // media box.
    EXPECT_EQ(page->originalMediaBox(), QRectF(0, 0, 612, 792));
    ASSERT_EQ(page->pageObjects().size(), 1);
    // The same object is still in the list, not a replacement, and it points back to its page.
    EXPECT_EQ(page->pageObjects().front(), object);
    EXPECT_EQ(object->page(), page);
}

TEST(VRLPDFPage, LabelVariables)
{
    auto doc = documentWithPages(5);
    ASSERT_TRUE(doc);
    for (const auto& page : *doc)
        page->setPrivSourceName(QStringLiteral("Report"));
    auto fifth = doc->varnelPageAtIndex(4);
    fifth->setPrivateLabel(QStringLiteral("$sourceName-$currentPageNumber"));
    // The variables are expanded when the label is read. Index 4 is shown as 5, because page
    // numbers count from 1.
    EXPECT_EQ(fifth->label(), QStringLiteral("Report-5"));
    // The argument is evaluated first, so the page is out of the document before it goes back in
    // at the front. Its label then follows the new position although nobody set it again.
    doc->insertPage(doc->removePageAtIndex(4), 0);
    EXPECT_EQ(fifth->label(), QStringLiteral("Report-1"));

    struct Case
    {
        QString raw, sourceName, expected;
    };
    doc->setDocumentAttributes({ { plat::PDFDocumentAttribute::Author, QStringLiteral("Ann") } });
    // The cases run on the page moved to the front of the five-page document, so
    // $currentPageNumber gives 1 and $totalPages gives 5. The attributes set above have an author
    // but no title.
    const Case cases[] = {
        { QStringLiteral("Plain label"), {}, QStringLiteral("Plain label") },
        // A missing attribute is written as nothing.
        { QStringLiteral("[$title]"), {}, QStringLiteral("[]") },
        { QStringLiteral("$author p$currentPageNumber/$totalPages"), {}, QStringLiteral("Ann p1/5") },
        // A value put in is not expanded again.
        { QStringLiteral("$sourceName"), QStringLiteral("$author"), QStringLiteral("$author") },
        { QString(), {}, QString() },
    };
    for (const Case& c : cases) {
        // The cases share one page, so both inputs are set each time. An entry of {} is a null
        // string and clears the source name left by the case before.
        fifth->setPrivSourceName(c.sourceName);
        fifth->setPrivateLabel(c.raw);
        EXPECT_EQ(fifth->label(), c.expected) << c.raw.toStdString();
        // QString compares a null and an empty string as equal, so the check above cannot tell
        // them apart. A null raw label must give a null label, while "[]" and the others must not
        // be null.
        EXPECT_EQ(fifth->label().isNull(), c.expected.isNull());
    }
}

TEST(VRLPDFPage, UndoableNameAndLabel)
{
    auto doc = documentWithPages(1);
    FakeDelegate delegate;
    doc->setDelegate(&delegate);
    auto page = doc->varnelPageAtIndex(0);
    // The page has no undo manager of its own here; it reaches the delegate's through its
    // document.
    EXPECT_EQ(page->undoManager(), &delegate.undo);

    page->setPrivateLabel(QStringLiteral("Page $currentPageNumber"));
    page->setLabel(QStringLiteral("Intro"));
    EXPECT_EQ(delegate.undo.undoActionName(), QStringLiteral("Relabel page"));
    page->setSourceName(QStringLiteral("Book"));
    EXPECT_EQ(delegate.undo.undoActionName(), QStringLiteral("Rename source"));
    // Undo runs newest first: this step takes back the source name, the next one the label.
    delegate.undo.undo();
    EXPECT_TRUE(page->sourceName().isNull());
    delegate.undo.undo();
    // The raw label comes back with its variables.
    EXPECT_EQ(page->privateLabel(), QStringLiteral("Page $currentPageNumber"));
    // Redo starts with the step undone last, which is the label, so "Intro" returns before the
    // source name would.
    delegate.undo.redo();
    EXPECT_EQ(page->label(), QStringLiteral("Intro"));
    // The document holds a plain pointer to the delegate. The delegate is declared later and so
    // destroyed first, and clearing the pointer keeps the document from reaching a dead object
    // while it is torn down.
    doc->setDelegate(nullptr);
}

TEST(VRLPDFPage, ScaleFollowsMediaBox)
{
    auto doc = documentWithPages(1);
    auto page = doc->varnelPageAtIndex(0);
    // The raw scale is the current media box over the original one: 1224 / 612 = 2 across and 792
    // / 792 = 1 down.
    page->setBoundsForBox(QRectF(0, 0, 1224, 792), PDFDisplayBox::Media);
    EXPECT_EQ(page->rawScale(), QSizeF(2, 1));
    EXPECT_EQ(page->scale(), QSizeF(2, 1));
    page->setScalesProportionately(true);
    // Proportionate scaling uses one factor for both directions. Of 2 and 1 it is the smaller, so
    // the content still fits the box.
    EXPECT_EQ(page->scale(), QSizeF(1, 1));
    page->setRotation(90);
    // A quarter turn exchanges the two factors, so (2, 1) becomes (1, 2).
    EXPECT_EQ(page->rawScale(), QSizeF(1, 2));
}

// The delegate's state and the page's forced box together decide the effective box. The steps
// build on each other: external stays true once set, and imposed is added on top of it.
TEST(VRLPDFPage, BoxesForDrawingAndImposition)
{
    auto doc = documentWithPages(1);
    FakeDelegate delegate;
    doc->setDelegate(&delegate);
    auto page = doc->varnelPageAtIndex(0);

    EXPECT_EQ(page->effectiveDisplayBox(), PDFDisplayBox::Crop); // the canvas's box
    delegate.external = true;
    EXPECT_EQ(page->effectiveDisplayBox(), PDFDisplayBox::Media);
    delegate.imposed = true;
    // While pages are imposed, a forced box wins: 1 selects the crop box. The value -1 means
    // nothing is forced, and then imposition falls back to the trim box.
    page->setForcedDisplayBox(1);
    EXPECT_EQ(page->effectiveDisplayBox(), PDFDisplayBox::Crop);
    page->setForcedDisplayBox(-1);
    EXPECT_EQ(page->effectiveDisplayBox(), PDFDisplayBox::Trim);
    page->setScriptingForcedDisplayBox(fourCC("Ebbx"));
    EXPECT_EQ(page->effectiveDisplayBox(), PDFDisplayBox::Bleed);
    // A code that names no box resets the forced box to -1 instead of keeping the bleed box set
    // just before.
    page->setScriptingForcedDisplayBox(fourCC("Exxx"));
    EXPECT_EQ(page->forcedDisplayBox(), -1);
    doc->setDelegate(nullptr);
    // With no delegate to ask and nothing forced, the media box is the default.
    EXPECT_EQ(page->effectiveDisplayBox(), PDFDisplayBox::Media);

    page->setBoundsForBox(QRectF(10, 20, 300, 400), PDFDisplayBox::Crop);
    page->setRotation(90);
    EXPECT_EQ(page->effectiveBoundsForBox(1), QRectF(20, 300, 400, 10));
    EXPECT_EQ(page->effectiveBoundsForBox(0), QRectF(0, 0, 792, 612));
}

TEST(VRLPDFPage, UndoableBoxAndScaling)
{
    auto doc = documentWithPages(1);
    FakeDelegate delegate;
    doc->setDelegate(&delegate);
    auto page = doc->varnelPageAtIndex(0);
    page->undoableSetBounds(QRectF(50, 50, 200, 200), PDFDisplayBox::Crop);
    EXPECT_EQ(page->boundsForBox(PDFDisplayBox::Crop), QRectF(50, 50, 200, 200));
    // A changed box asks the delegate for a new layout. The two scaling changes below ask for a
    // redisplay instead, one each, which is why the counters differ.
    EXPECT_EQ(delegate.layouts, 1);
    page->undoableSetScalesToCurrentMediaBox(true);
    page->undoableSetProportionateScalingAlignment(2);
    EXPECT_EQ(delegate.redisplays, 2);
    // Three changes were made, so three undos are needed. They run from the alignment back to the
    // crop box, which returns to the full 612 x 792 page.
    delegate.undo.undo();
    delegate.undo.undo();
    delegate.undo.undo();
    EXPECT_EQ(page->boundsForBox(PDFDisplayBox::Crop), QRectF(0, 0, 612, 792));
    EXPECT_FALSE(page->scalesToCurrentMediaBox());
    EXPECT_EQ(page->proportionateScalingAlignment(), 0);
    doc->setDelegate(nullptr);
}

TEST(VRLPDFPage, PageObjectList)
{
    auto doc = documentWithPages(1);
    FakeDelegate delegate;
    doc->setDelegate(&delegate);
    auto page = doc->varnelPageAtIndex(0);
    auto a = std::make_shared<TestObject>(QStringLiteral("a"));
    auto b = std::make_shared<TestObject>(QStringLiteral("b"));
    // The last argument makes c a text box, which the editing check further down needs.
    auto c = std::make_shared<TestObject>(QStringLiteral("c"), QRectF(0, 0, 5, 5), true);
    for (const auto& o : { a, b, c })
        page->addShape(o);
    EXPECT_EQ(a->page(), page);

    // Moving an object onto its own position changes nothing. The next move takes a out of a, b,
    // c, leaving b, c, and puts it in at index 2, giving b, c, a. The target therefore counts
    // positions after the removal.
    page->moveShapeFromIndex(1, 1);
    page->moveShapeFromIndex(0, 2);
    EXPECT_EQ(page->pageObjects(), (VRL_PDFPage::PageObjectList { b, c, a }));
    page->moveShapeFromIndex(0, 7); // an invalid position changes nothing
    EXPECT_EQ(page->indexOfShape(a.get()), 2);

    // Removing the text box being edited ends its editing first.
    delegate.editing = c.get();
    page->removeShape(c);
    ASSERT_EQ(delegate.ended.size(), 1u);
    EXPECT_EQ(delegate.ended.front(), c.get());
    // The other two keep their order when c is taken out between them.
    EXPECT_EQ(page->pageObjects(), (VRL_PDFPage::PageObjectList { b, a }));
    EXPECT_EQ(c->page(), page); // the object keeps its page

    // A restored list is claimed by its page.
    auto other = documentWithPages(1)->varnelPageAtIndex(0);
    // The list holds shared pointers, so this page receives the very same objects, not copies. The
    // temporary document that made it is already gone; the shared pointer alone keeps the page
    // alive.
    other->setPageObjects(page->pageObjects());
    other->claimObjects();
    // An object has one page at a time, so claiming moves its back pointer from the old page to
    // this one.
    EXPECT_EQ(a->page(), other);
    doc->setDelegate(nullptr);
}

TEST(VRLPDFPage, CopyCarriesTheProgramsState)
{
    auto doc = documentWithPages(2);
    auto page = doc->varnelPageAtIndex(1);
    page->setPrivSourceName(QStringLiteral("Src"));
    // The page sits at index 1, so this label reads "Src 2" here. The number tells later whether
    // the copy took the raw label or the expanded one.
    page->setPrivateLabel(QStringLiteral("$sourceName $currentPageNumber"));
    page->setForcedDisplayBox(3);
    page->setScalesToCurrentMediaBox(true);
    page->addShape(std::make_shared<TestObject>(QStringLiteral("o")));
    page->addAnnotation(std::make_shared<plat::PDFAnnotationSquare>(QRectF(100, 100, 50, 50)));
    page->addAnnotation(std::make_shared<plat::PDFAnnotationCircle>(QRectF(200, 100, 50, 50)));

    auto copy = page->copy();
    ASSERT_TRUE(copy);
    // A copy starts outside any document until it is inserted somewhere.
    EXPECT_EQ(copy->document(), nullptr);
    EXPECT_EQ(copy->sourceName(), QStringLiteral("Src"));
    EXPECT_EQ(copy->privateLabel(), page->privateLabel());
    EXPECT_EQ(copy->forcedDisplayBox(), 3);
    EXPECT_TRUE(copy->scalesToCurrentMediaBox());
    EXPECT_EQ(copy->originalMediaBox(), page->originalMediaBox());
    ASSERT_EQ(copy->pageObjects().size(), 1);
    auto object = std::static_pointer_cast<TestObject>(copy->pageObjects().front());
    // The changed name shows that the object itself was copied, not shared, and the next check
    // that the copy points to the new page.
    EXPECT_EQ(object->name, QStringLiteral("o copy"));
    EXPECT_EQ(object->page(), copy);
    const auto annots = copy->annotations();
    ASSERT_EQ(annots.size(), 2u);
    // Annotations keep their class and their order in the copy, while the source page below still
    // has both of its own.
    EXPECT_EQ(annots[0]->platformClassName(), QStringLiteral("PDFAnnotationSquare"));
    EXPECT_EQ(annots[1]->platformClassName(), QStringLiteral("PDFAnnotationCircle"));
    EXPECT_EQ(page->annotations().size(), 2u);

    doc->insertPage(copy, 0);
    // The copied label is expanded for its new place at index 0. Had the expanded text been
    // copied, it would still say 2.
    EXPECT_EQ(copy->label(), QStringLiteral("Src 1"));
}

TEST(VRLPDFPage, AnnotationOrder)
{
    auto doc = documentWithPages(1);
    FakeDelegate delegate;
    doc->setDelegate(&delegate);
    auto page = doc->varnelPageAtIndex(0);
    std::vector<std::shared_ptr<plat::PDFAnnotation>> abc;
    for (int i = 0; i < 3; ++i) {
        // The squares start at x = 10, 70 and 130 and are 50 wide, so they do not overlap.
        auto a = std::make_shared<plat::PDFAnnotationSquare>(QRectF(10 + 60 * i, 10, 50, 50));
        a->setContents(QString(QChar('A' + i)));
        page->addAnnotation(a);
        abc.push_back(a);
    }
    // Joins the contents in layering order as the page reports it at that moment, so one short
    // string such as "CBA" checks the whole sequence.
    const auto order = [&] {
        QString s;
        for (const auto& a : page->annotations())
            s += a->contents();
        return s;
    };
    page->reverseAnnotationLayering();
    EXPECT_EQ(order(), QStringLiteral("CBA"));
    EXPECT_EQ(delegate.undo.undoActionName(), QStringLiteral("Reverse Annotation Sequence"));
    delegate.undo.undo();
    EXPECT_EQ(order(), QStringLiteral("ABC"));

    // Remembers the number of undo steps, so that the swap of an annotation with itself can be
    // shown to add none.
    const int steps = delegate.undo.undoCount();
    page->swapAnnotation(abc[0], abc[0]); // nothing to swap: no undo step
    EXPECT_EQ(delegate.undo.undoCount(), steps);
    page->swapAnnotation(abc[0], abc[2]);
    // Swapping the first and third leaves B in the middle, so the result equals a full reversal;
    // the action name tells the two apart.
    EXPECT_EQ(order(), QStringLiteral("CBA"));
    EXPECT_EQ(delegate.undo.undoActionName(), QStringLiteral("Swap Annotation Sequence"));
    delegate.undo.undo();
    EXPECT_EQ(order(), QStringLiteral("ABC"));

    // As with page objects, the target counts positions after the removal: taking A out leaves BC,
    // and index 2 puts it at the end. Index 9 is past the end and is ignored.
    page->moveAnnotationFromIndex(0, 2);
    EXPECT_EQ(order(), QStringLiteral("BCA"));
    page->moveAnnotationFromIndex(0, 9);
    EXPECT_EQ(order(), QStringLiteral("BCA"));
    doc->setDelegate(nullptr);
}

TEST(VRLPDFPage, FormValuesForExport)
{
    auto doc = documentWithPages(1);
    auto page = doc->varnelPageAtIndex(0);
    auto agree = std::make_shared<plat::PDFAnnotationButtonWidget>(QRectF(10, 10, 20, 20));
    page->addAnnotation(agree);
    agree->setFieldName(QStringLiteral("Agree"));
    agree->setState(1);
    struct Field
    {
        QString name, value;
    };
    // Each field needs quoting for another reason: a comma in the value, quotation marks in the
    // value, and a comma in the name together with a line break in the value.
    const Field fields[] = { { QStringLiteral("City"), QStringLiteral("Paris, France") },
        { QStringLiteral("Quote"), QStringLiteral("say \"hi\"") },
        { QStringLiteral("Two,lines"), QStringLiteral("one\ntwo") } };
    double y = 50;
    for (const Field& f : fields) {
        auto w = std::make_shared<plat::PDFAnnotationTextWidget>(QRectF(10, y, 100, 20));
        page->addAnnotation(w);
        w->setFieldName(f.name);
        w->setStringValue(f.value);
        y += 30;
    }
    // A square is no form widget, so five annotations give four lines.
    page->addAnnotation(std::make_shared<plat::PDFAnnotationSquare>(QRectF(300, 300, 10, 10)));

    const QStringList lines = page->annotationWidgetFieldNamesAndUserValuesForExport();
    ASSERT_EQ(lines.size(), 4);
    // A button writes three columns, while the text fields below write two.
    EXPECT_EQ(lines[0], QStringLiteral("Agree,Yes,1"));
    EXPECT_EQ(lines[1], QStringLiteral("City,\"Paris, France\""));
    // A quotation mark inside a quoted column is doubled, so say "hi" becomes "say ""hi""" with
    // the outer pair added.
    EXPECT_EQ(lines[2], QStringLiteral("Quote,\"say \"\"hi\"\"\""));
    EXPECT_EQ(lines[3], QStringLiteral("\"Two,lines\",\"one\ntwo\""));

    // The reader gives back every field, and still reads the older form.
    const QList<QStringList> records
        = VRL_FormValues::parseRecords(lines.join(QLatin1Char('\n')) + QLatin1Char('\n'));
    // The joined text has five line breaks but four records, because the break inside the quoted
    // "one\ntwo" belongs to the value.
    ASSERT_EQ(records.size(), 4);
    EXPECT_EQ(records[0], (QStringList { "Agree", "Yes", "1" }));
    EXPECT_EQ(records[1], (QStringList { "City", "Paris, France" }));
    EXPECT_EQ(records[2], (QStringList { "Quote", "say \"hi\"" }));
    EXPECT_EQ(records[3], (QStringList { "Two,lines", "one\ntwo" }));
    // In the older form a value could hold bare quotation marks. They are kept as they are when
    // the column does not begin with one. A record may end in \r\n, and the blank line gives no
    // record, so three remain.
    const QList<QStringList> old = VRL_FormValues::parseRecords(
        QStringLiteral("Name,say \"hi\"\r\nCity,\"Paris, France\"\n\n\"A,B\",x\n"));
    ASSERT_EQ(old.size(), 3);
    EXPECT_EQ(old[0], (QStringList { "Name", "say \"hi\"" }));
    EXPECT_EQ(old[1], (QStringList { "City", "Paris, France" }));
    EXPECT_EQ(old[2], (QStringList { "A,B", "x" }));
}

TEST(VRLPDFPage, TextSearch)
{
    auto doc = openPdf(
        makePdf(QList<QStringList> { { QStringLiteral("Alpha   Beta"), QStringLiteral("Gamma Delta") } }));
    auto page = doc->varnelPageAtIndex(0);
    const QString text = page->string();
    ASSERT_TRUE(text.contains(QStringLiteral("Gamma")));
    // A default range stands for the whole text as a search range and for "not found" as a result.
    const VRL_TextRange all;

    // The third argument makes the search case-sensitive, so "gamma" does not match "Gamma". The
    // fourth permits the retries that ignore blanks.
    EXPECT_EQ(page->rangeOfString(QStringLiteral("gamma"), all, true, false), VRL_TextRange());
    const VRL_TextRange g = page->rangeOfString(QStringLiteral("gamma"), all, false, false);
    EXPECT_EQ(text.mid(g.location, g.length), QStringLiteral("Gamma"));

    // "Gam ma" occurs only without the blank: found only when permissive.
    EXPECT_FALSE(page->rangeOfString(QStringLiteral("Gam ma"), all, false, false).found());
    const VRL_TextRange squeezed = page->rangeOfString(QStringLiteral("Gam ma"), all, false, true);
    EXPECT_EQ(text.mid(squeezed.location, squeezed.length), QStringLiteral("Gamma"));

    // Across the line break: the range refers to the page's own text.
    const VRL_TextRange across = page->rangeOfString(QStringLiteral("beta gamma"), all, false, true);
    ASSERT_TRUE(across.found());
    // The match spans the line break, whose exact characters are not fixed here, so only its two
    // ends are compared.
    const QString found = text.mid(across.location, across.length);
    EXPECT_TRUE(found.startsWith(QStringLiteral("Beta"))) << found.toStdString();
    EXPECT_TRUE(found.endsWith(QStringLiteral("Gamma"))) << found.toStdString();

    // A search range before the text finds nothing in the retries.
    EXPECT_FALSE(page->rangeOfString(QStringLiteral("Gam ma"), VRL_TextRange { 0, 3 }, false, true).found());

    // An empty range still gives a point: an unspecified x, and y at the top of the 792-point
    // page.
    const QPointF none = page->basePointForRange(VRL_TextRange(), 4);
    EXPECT_EQ(none.x(), plat::PDFUnspecified);
    EXPECT_EQ(none.y(), 792);
    const QPointF base = page->basePointForRange(g, 4);
    // Glyph measures vary a little, hence the tolerance. The y check only asks that the text lies
    // within the top 150 points, as y grows upwards.
    EXPECT_NEAR(base.x(), 68, 3);
    EXPECT_GT(base.y(), 792 - 150);
}

TEST(VRLPDFPage, PageImageDrawsIntoAReusedImageOnlyWhenItFits)
{
    auto doc = documentWithPages(2);
    auto first = doc->varnelPageAtIndex(0);
    auto second = doc->varnelPageAtIndex(1);
    second->addShape(std::make_shared<TestObject>(QStringLiteral("o")));
    // Drawn without a spare image, this is the reference for the reused one.
    const QImage expected = second->imageRepresentationForBox(PDFDisplayBox::Media, 0.5, Qt::white);
    ASSERT_FALSE(expected.isNull());

    // The previous page's memory, whatever it held and as the opaque format
    // a writer left it in, becomes the next page's image.
    QImage spare = first->imageRepresentationForBox(PDFDisplayBox::Media, 0.5, QColor());
    // This changes the format label and leaves the pixels alone, which works because both formats
    // use 32 bits a pixel.
    spare.reinterpretAsFormat(QImage::Format_RGB32);
    // constBits() never detaches, so it gives the address of the memory in use, which is compared
    // after the reuse.
    const uchar* memory = spare.constBits();
    const QImage reused
        = second->imageRepresentationForBox(PDFDisplayBox::Media, 0.5, Qt::white, std::move(spare));
    // The same address proves that nothing new was allocated. Moving the spare in matters: a copy
    // left behind would count as a second owner and rule out the reuse.
    EXPECT_EQ(reused.constBits(), memory);
    EXPECT_EQ(reused.format(), QImage::Format_ARGB32_Premultiplied);
    // Equal pixels show that nothing of the first page, drawn there without a background, is left.
    EXPECT_TRUE(reused == expected);

    // An image still shared, or of another size, is left as it is.
    const QImage kept = reused;
    // Passing the image by copy leaves it with several owners. Drawing the first page into it
    // would change the image that kept still refers to.
    const QImage again = first->imageRepresentationForBox(PDFDisplayBox::Media, 0.5, Qt::white, reused);
    EXPECT_NE(again.constBits(), kept.constBits());
    EXPECT_TRUE(kept == expected);
    const QImage small = second->imageRepresentationForBox(PDFDisplayBox::Media, 0.25, Qt::white, again);
    // At 0.25 the page needs 153 x 198 pixels, so the 306 x 396 image offered does not fit and
    // keeps its size.
    EXPECT_EQ(small.size(), QSize(153, 198));
    EXPECT_EQ(again.size(), QSize(306, 396));
}

TEST(VRLPDFPage, PageImages)
{
    auto doc = documentWithPages(1);
    auto page = doc->varnelPageAtIndex(0);
    page->addShape(std::make_shared<TestObject>(QStringLiteral("o")));

    // No image of a box without extent, nor one too large to allocate.
    page->setBoundsForBox(QRectF(0, 0, 0.001, 100), PDFDisplayBox::Art);
    // At scale 1 this box is a thousandth of a pixel wide, which leaves no column to draw.
    EXPECT_TRUE(page->imageRepresentationForBox(PDFDisplayBox::Art, 1).isNull());
    // 612 points times 1e9 is far beyond the range of an int, so the size must be refused before
    // it is converted.
    EXPECT_TRUE(page->imageRepresentationForBox(PDFDisplayBox::Media, 1e9).isNull());
    EXPECT_TRUE(page->contentImageForBox(PDFDisplayBox::Media, 1e12, true).isNull());

    const QImage image = page->imageRepresentationForBox(PDFDisplayBox::Media, 0.5, Qt::red);
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), QSize(306, 396));
    // This point lies near the top right corner, clear of the object, so it shows the background
    // asked for. The content image below has white at the same place.
    EXPECT_EQ(image.pixelColor(300, 5), QColor(Qt::red));

    const QImage content = page->contentImageForBox(PDFDisplayBox::Media, 0.5, true);
    ASSERT_FALSE(content.isNull());
    EXPECT_EQ(content.size(), QSize(306, 396));
    EXPECT_EQ(QColor(content.pixel(300, 5)), QColor(Qt::white));
    page->setRotation(90);
    // The quarter turn exchanges the sides: 306 x 396 becomes 396 x 306.
    EXPECT_EQ(page->contentImageForBox(PDFDisplayBox::Media, 0.5, false).size(), QSize(396, 306));

    // Every type scripting names (0 TIFF ... 5 JPEG 2000) gives data that
    // decodes to the page turned a quarter, its object red; Qt reads no
    // JPEG 2000, MuPDF does.
    EXPECT_FALSE(VRL_PDFPage::bitmapTypeFromCode(6).has_value());
    EXPECT_FALSE(VRL_PDFPage::bitmapTypeFromCode(-1).has_value());
    const QString folder = plat::Paths::tempFilePath(QStringLiteral("page-bitmaps"));
    ASSERT_TRUE(QDir().mkpath(folder));
    // Indexed by the type code. The null at 5 marks the type that goes through mutool instead of
    // Qt.
    const char* formats[] = { "TIFF", "BMP", "GIF", "JPEG", "PNG", nullptr };
    for (qint64 code = 0; code <= 5; ++code) {
        // Adds the code to any failure message, so that a failing format can be told from the
        // others.
        SCOPED_TRACE(code);
        const auto type = VRL_PDFPage::bitmapTypeFromCode(code);
        ASSERT_TRUE(type.has_value());
        const QByteArray data = page->bitmapRepresentationForBox(PDFDisplayBox::Media, 0.25, *type);
        ASSERT_FALSE(data.isEmpty());
        QImage decoded;
        if (formats[code]) {
            ASSERT_TRUE(decoded.loadFromData(data, formats[code]));
        } else {
            // A JP2 file opens with its signature box: four bytes of length, then the type "jP  "
            // and four fixed bytes. The check therefore starts at offset 4.
            EXPECT_EQ(data.mid(4, 8), QByteArray("jP  \r\n\x87\n"));
            const QString jp2 = folder + QStringLiteral("/page.jp2"),
                          png = folder + QStringLiteral("/page.png");
            ASSERT_TRUE(plat::testing::writeFile(jp2, data));
            QProcess mutool;
            // At 72 dots per inch one pixel stands for one point, which the size check below
            // needs.
            mutool.start(QStringLiteral("mutool"),
                { QStringLiteral("draw"), QStringLiteral("-q"), QStringLiteral("-r"), QStringLiteral("72"),
                    QStringLiteral("-o"), png, jp2 });
            // This also fails when mutool could not be started, so the tool must be on the path.
            // The limit is a minute.
            ASSERT_TRUE(mutool.waitForFinished(60000));
            ASSERT_EQ(mutool.exitCode(), 0) << mutool.readAllStandardError().toStdString();
            decoded.load(png);
        }
        // 612 x 792 at 0.25 is 153 x 198, and the page is still turned from above, so the sides
        // are exchanged.
        ASSERT_EQ(decoded.size(), QSize(198, 153));
        // The clockwise turn carries the page's bottom left corner, where the object lies, to the
        // top left. Lossy and palette formats shift colours a little, so the checks use limits
        // instead of exact red.
        const QColor object = decoded.pixelColor(5, 5);
        EXPECT_GT(object.red(), 200) << object.name().toStdString();
        EXPECT_LT(object.green(), 60) << object.name().toStdString();
    }
}

TEST(VRLPDFPage, DeskewAngleOfSkewedText)
{
    QList<QStringList> pages { {} };
    // Thirty long lines give the measurement enough straight text edges to work with.
    for (int i = 0; i < 30; ++i)
        pages[0] << QStringLiteral("The quick brown fox jumps over the lazy dog again and again %1").arg(i);
    auto straight = openPdf(makePdf(pages));
    auto skewed = openPdf(makePdf(pages, QSizeF(612, 792), 3.0));
    const double a0 = straight->varnelPageAtIndex(0)->autoDeskewAngleForBox(PDFDisplayBox::Media);
    const double a3 = skewed->varnelPageAtIndex(0)->autoDeskewAngleForBox(PDFDisplayBox::Media);
    EXPECT_NEAR(a0, 0.0, 0.3);
    // The size of the angle is checked but not its sign, so the test does not fix the direction of
    // a positive angle.
    EXPECT_NEAR(std::abs(a3), 3.0, 0.6);
    // A blank page has no measurable skew.
    EXPECT_EQ(VRL_PDFPage::create()->autoDeskewAngleForBox(PDFDisplayBox::Media), 0.0);
}

TEST(VRLPDFPage, DetachingMakesOneSnapshotObject)
{
    auto doc = documentWithPages(1);
    auto page = doc->varnelPageAtIndex(0);
    int made = 0;
    // The maker is shared by the whole program and captures a local by reference, so it must be
    // taken out again before this test returns. It stands in for the real snapshot and checks what
    // it is given: the page represents itself, in the box asked for.
    VRL_PageObject::setPageSnapshotMaker(
        [&](VRL_PDFPage& p, const QRectF& bounds, VRL_PDFPage& represented, PDFDisplayBox box) {
            ++made;
            EXPECT_EQ(&p, &represented);
            EXPECT_EQ(box, PDFDisplayBox::Crop);
            auto o = std::make_shared<TestObject>(QStringLiteral("snapshot"), bounds);
            o->setPage(&p);
            return o;
        });
    page->detachFromBaseForBox(PDFDisplayBox::Crop);
    // The second call must find the page already detached and reuse its object, which the count of
    // 1 confirms.
    page->detachFromBaseForBox(PDFDisplayBox::Crop);
    VRL_PageObject::setPageSnapshotMaker({});
    EXPECT_EQ(made, 1);
    auto contents = std::dynamic_pointer_cast<TestObject>(page->detachedContents());
    ASSERT_TRUE(contents);
    EXPECT_EQ(contents->stroke, 0u);
    // No crop box was set, so the bounds handed to the maker are those of the full page.
    EXPECT_EQ(contents->rect, QRectF(0, 0, 612, 792));
}

TEST(VRLPDFDocument, TextOfHighlightsAndNotes)
{
    auto doc = openPdf(makePdf(
        QList<QStringList> { { QStringLiteral("First marked words"), QStringLiteral("Second line here") } }));
    auto page = doc->varnelPageAtIndex(0);
    const QString text = page->string();
    // Highlights over the first word of each line, from the characters' boxes.
    const auto wordRect = [&](const QString& word) {
        const qsizetype at = text.indexOf(word);
        QRectF r;
        for (qsizetype i = at; i < at + word.size(); ++i)
            r = r.united(page->characterBoundsAtIndex(i));
        return r;
    };
    for (const QString& word : { QStringLiteral("First"), QStringLiteral("Second") }) {
        const QRectF r = wordRect(word);
        auto markup = std::make_shared<plat::PDFAnnotationMarkup>(r);
        page->addAnnotation(markup);
        // The corners are relative to the annotation's own origin, not to the page, and run upper
        // left, upper right, lower left, lower right.
        markup->setQuadrilateralPoints(
            { QPointF(0, r.height()), QPointF(r.width(), r.height()), QPointF(0, 0), QPointF(r.width(), 0) });
    }
    // An underline uses the same class as a highlight, so its word "here" must be filtered out by
    // the markup type.
    auto underline = std::make_shared<plat::PDFAnnotationMarkup>(
        wordRect(QStringLiteral("here")), plat::PDFMarkupTypeUnderline);
    page->addAnnotation(underline);
    EXPECT_EQ(doc->stringForHighlightedTextOnPagesWithIndexes({ 0 }), QStringLiteral("First\n\nSecond"));
    EXPECT_EQ(doc->stringForHighlightedTextOnPagesWithIndexes({}), QString());

    auto note = std::make_shared<plat::PDFAnnotationText>(QRectF(10, 10, 20, 20));
    page->addAnnotation(note);
    note->setContents(QStringLiteral("Check this"));
    // This note is given no contents and must not appear in the collected text.
    auto empty = std::make_shared<plat::PDFAnnotationText>(QRectF(40, 10, 20, 20));
    page->addAnnotation(empty);
    auto freeText = std::make_shared<plat::PDFAnnotationFreeText>(QRectF(80, 10, 100, 20));
    page->addAnnotation(freeText);
    freeText->setContents(QStringLiteral("Boxed"));
    freeText->setUserName(QStringLiteral("Bo"));
    const QString bullets(5, QChar(0x2022));
    // Each entry has a heading with the page number from 1 and the user name, or "--" when there
    // is none. A line of bullets and a blank line part it from the next entry, so the last one
    // ends with its text.
    const QString expected = bullets + QStringLiteral(" Annotation on page 1 (by --) ") + bullets
        + QStringLiteral("\nCheck this\n") + bullets + QStringLiteral("\n\n") + bullets
        + QStringLiteral(" Annotation on page 1 (by Bo) ") + bullets + QStringLiteral("\nBoxed");
    // Index 7 is past the one-page document and is skipped without disturbing the text of page 0.
    EXPECT_EQ(doc->stringForAnnotationTextOnPagesWithIndexes({ 0, 7 }), expected);
}

TEST(VRLPDFDocument, FindInNoteTexts)
{
    auto doc = documentWithPages(3);
    FakeDelegate delegate;
    doc->setDelegate(&delegate);
    // The middle page gets no note, which shows that a page without matches still reports its end.
    for (int i : { 0, 2 }) {
        auto note = std::make_shared<plat::PDFAnnotationText>(QRectF(10, 10, 20, 20));
        doc->varnelPageAtIndex(i)->addAnnotation(note);
        note->setContents(QStringLiteral("a Needle here"));
    }
    // Guards the event list, which the observers fill during the find while this thread clears and
    // copies it.
    std::mutex m;
    QStringList events;
    auto& center = plat::NotificationCenter::defaultCenter();
    std::vector<plat::NotificationCenter::Token> tokens;
    for (const QString& name : { VRL_FindInAnnotationsNotification::DidBegin,
             VRL_FindInAnnotationsNotification::DidEndPage, VRL_FindInAnnotationsNotification::DidEnd })
        tokens.push_back(center.addObserver(static_cast<const void*>(nullptr), name,
            static_cast<const plat::PDFDocument*>(doc.get()), [&](const plat::Notification& n) {
                std::lock_guard lock(m);
                // Keeps the part of the name before "Find". A page event also gets its index, so
                // the end of the first page is recorded as "VRL_PDFDocumentDidEndPage0".
                QString e = n.name.section(QLatin1String("Find"), 0, 0);
                if (n.userInfo.contains(QStringLiteral("PDFDocumentPageIndex")))
                    e += n.userInfo.value(QStringLiteral("PDFDocumentPageIndex")).toString();
                events << e;
            }));
    // The find thread stops at its first match until the test lets it go on.
    const auto runFind = [&](bool cancel) {
        {
            std::lock_guard lock(m);
            events.clear();
        }
        delegate.matches.clear();
        // Two signals fix the order of the threads: entered tells the test that the first match is
        // reached, and release lets the find continue. Cancelling thus always falls within the
        // first page, whatever the timing.
        std::promise<void> entered;
        std::promise<void> release;
        std::shared_future<void> released = release.get_future().share();
        bool first = true; // used on the find thread only
        // The hook captures locals of this call by reference, so it may be cleared only after the
        // find has ended, and must be cleared before the call returns.
        delegate.matchHook = [&] {
            if (!first)
                return;
            first = false;
            entered.set_value();
            released.wait();
        };
        // Option 1 makes the search ignore case, so "needle" finds "Needle". Without a match the
        // wait below would not end.
        doc->beginFindAnnotationString(QStringLiteral("needle"), 1);
        entered.get_future().wait();
        EXPECT_TRUE(doc->isFindingInAnnotations());
        if (cancel)
            doc->cancelFindAnnotationString();
        // Must come before waiting for the find, whose thread is still held in the hook; the other
        // way round both would wait for each other.
        release.set_value();
        doc->waitForFindInAnnotations();
        delegate.matchHook = {};
        EXPECT_FALSE(doc->isFindingInAnnotations());
        std::lock_guard lock(m);
        return events;
    };
    EXPECT_EQ(runFind(false),
        (QStringList { "VRL_PDFDocumentDidBegin", "VRL_PDFDocumentDidEndPage0", "VRL_PDFDocumentDidEndPage1",
            "VRL_PDFDocumentDidEndPage2", "VRL_PDFDocumentDidEnd" }));
    // One match each from the first and third pages.
    EXPECT_EQ(delegate.matches.size(), 2u);
    // Cancelled while the first page is searched: that page ends, then the find.
    EXPECT_EQ(runFind(true),
        (QStringList { "VRL_PDFDocumentDidBegin", "VRL_PDFDocumentDidEndPage0", "VRL_PDFDocumentDidEnd" }));
    // The match already reached on the first page is kept; the third page is never searched.
    EXPECT_EQ(delegate.matches.size(), 1u);

    // Case-sensitive: no match.
    delegate.matches.clear();
    // This variant returns when the search is done, so the matches can be read without waiting.
    doc->findAnnotationString(QStringLiteral("needle"), 0);
    EXPECT_TRUE(delegate.matches.empty());
    // The observers refer to the local mutex and list, and the notification center outlives the
    // test, so they must be removed here.
    for (auto t : tokens)
        center.removeObserver(t);
    doc->setDelegate(nullptr);
}
