/*
 * Exercises the annotation layer end to end: annotations are built in memory, put on pages,
 * written to a file, and compared with what a second document reads from it. Outside programs
 * (qpdf, poppler, MuPDF) judge the written file too, so a mistake shared by the layer's writer and
 * reader still shows. An annotation is found again by its position on the page, so the order of
 * the add and insert calls fixes the indices used after reading. Later tests cover the bounds: how
 * they relate to the points inside them, and how kept values follow changes. The last ones look
 * for gaps in rendered dashes by counting changes of ink along a pixel row.
 */
#include "platform/pdf/PDFAnnotationKinds.h"
#include "PdfTestUtil.h"
#include "platform/pdf/PDFAnnotationBounds.h"
#include "platform/pdf/PDFDocument.h"
#include "platform/pdf/PDFOutline.h"
#include "platform/pdf/PDFPage.h"
#include "tests/support/AppearanceReaders.h"
#include "tests/support/Corpus.h"

#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimeZone>
#include <gtest/gtest.h>

using namespace plat;

namespace {

// Runs a program to its end and returns its standard output followed by its standard error, so
// that the text can go straight into a failure message. When the wait fails, exitCode is left as
// the caller set it, so a caller that checks it must start it at something other than 0.
QString runTool(const QString& tool, const QStringList& args, int* exitCode = nullptr)
{
    // Local to the call: if the wait below gives up, the destructor kills the process still
    // running.
    QProcess p;
    p.start(tool, args);
    // The limit is in milliseconds, one minute here. The wait also fails for a program that could
    // not be started, so a missing tool returns the same text.
    if (!p.waitForFinished(60000))
        return QStringLiteral("timed out");
    if (exitCode)
        *exitCode = p.exitCode();
    return QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
}

// Gives null both for an index past the end and for an annotation of another class, so callers
// assert the result before using it. The index counts from 0 in the order of the page's list.
template <class T> std::shared_ptr<T> kindAt(const std::shared_ptr<PDFPage>& page, size_t i)
{
    auto list = page->annotations();
    return i < list.size() ? std::dynamic_pointer_cast<T>(list[i]) : nullptr;
}

// The difference is absolute and the limit itself passes: with the default, 99.96 counts as 100
// and 99.9 does not.
bool near(double a, double b, double tolerance = 0.05)
{
    return std::abs(a - b) <= tolerance;
}

} // namespace

// Creates one annotation of every kind with its properties, writes the file,
// checks it with qpdf and poppler, and reads it back with the layer.
TEST(PDFAnnotationKinds, EveryKindIsWrittenAndReadBack)
{
    // Removes the directory and what was written into it when the test ends, also when an ASSERT
    // leaves the test early.
    QTemporaryDir dir;
    // Two pages are needed: a link on the first leads to the second, and the form's widgets go on
    // the second, where their indices start again at 0.
    auto doc = PDFDocument::fromData(pdftest::makePdf({ QStringLiteral("one"), QStringLiteral("two") }));
    ASSERT_TRUE(doc);
    auto page = doc->pageAtIndex(0);
    auto page2 = doc->pageAtIndex(1);

    auto square = std::make_shared<PDFAnnotationSquare>(QRectF(100, 500, 100, 60));
    // An alpha of 128 out of 255 is about 0.502. Both the rendered pixel and the opacity read back
    // are checked against it.
    square->setColor(QColor(255, 0, 0, 128));
    square->setInteriorColor(QColor(0, 0, 255));
    square->setBorder(PDFBorder(PDFBorder::Dashed, 3, { 2, 3 }));
    square->setUserName(QStringLiteral("Ann Author"));
    // UTC and whole seconds, because a PDF date carries no milliseconds and the value read back is
    // compared for equality.
    const QDateTime when(QDate(2024, 5, 6), QTime(7, 8, 9), QTimeZone::utc());
    square->setModificationDate(when);
    page->addAnnotation(square);

    auto circle = std::make_shared<PDFAnnotationCircle>(QRectF(250, 500, 80, 80));
    circle->setInteriorColor(QColor(0, 255, 0));
    page->addAnnotation(circle);

    auto line = std::make_shared<PDFAnnotationLine>(QRectF(100, 400, 200, 50));
    // These points are in page space, the opposite corners of the rectangle above, while
    // startPoint() and endPoint() answer relative to the origin of the bounds.
    line->setPoints(QPointF(100, 400), QPointF(300, 450));
    line->setLineEndNames(QStringLiteral("Slash"), QStringLiteral("ClosedArrow"));
    line->setInteriorColor(QColor(0, 0, 255));
    page->addAnnotation(line);

    auto note = std::make_shared<PDFAnnotationText>(QRectF(400, 700, 20, 20));
    note->setIconType(PDFIconHelp);
    note->setContents(QStringLiteral("A note"));
    auto popup = std::make_shared<PDFAnnotationPopup>(QRectF(430, 600, 150, 100));
    popup->setIsOpen(true);
    // Linked before either of the two is on a page. Both are then added one after the other, and
    // the page read back must list the popup once, directly after its note.
    note->setPopup(popup);
    page->addAnnotation(note);
    page->addAnnotation(popup);

    auto freeText = std::make_shared<PDFAnnotationFreeText>(QRectF(100, 250, 200, 40));
    freeText->setFont(QFont(QStringLiteral("Courier"), 14));
    freeText->setFontColor(QColor(0, 0, 255));
    freeText->setAlignment(PDFTextAlignmentCenter);
    freeText->setContents(QStringLiteral("Free text note"));
    page->addAnnotation(freeText);

    // A font outside the standard ones gets an appearance drawn by the layer.
    auto ownFont = std::make_shared<PDFAnnotationFreeText>(QRectF(320, 250, 200, 40));
    // Added first and given its properties afterwards, the reverse of the free text above, so both
    // orders must end up in the file.
    page->addAnnotation(ownFont);
    ownFont->setFont(QFont(QStringLiteral("DejaVu Serif"), 12));
    ownFont->setContents(QStringLiteral("Serif words"));

    auto link = std::make_shared<PDFAnnotationLink>(QRectF(72, 680, 100, 20));
    link->setDestination(PDFDestination(page2, QPointF(72, 700))); // detached: written when added
    page->addAnnotation(link);

    auto urlLink = std::make_shared<PDFAnnotationLink>(QRectF(72, 650, 100, 20));
    page->addAnnotation(urlLink);
    urlLink->setURL(QUrl(QStringLiteral("https://example.org/a?b=c")));

    auto ink = std::make_shared<PDFAnnotationInk>(QRectF(400, 400, 100, 100));
    QPainterPath curve;
    curve.moveTo(0, 0);
    curve.cubicTo(30, 90, 60, -40, 90, 50);
    ink->setPaths({ curve });
    page->addAnnotation(ink);

    auto markup = std::make_shared<PDFAnnotationMarkup>(QRectF(72, 100, 60, 12), PDFMarkupTypeUnderline);
    page->addAnnotation(markup);
    // The order is upper left, upper right, lower left, lower right, with y up and relative to the
    // origin of the bounds: (0, 12) here is (72, 112) on the page.
    markup->setQuadrilateralPoints({ QPointF(0, 12), QPointF(60, 12), QPointF(0, 0), QPointF(60, 0) });

    auto stamp = std::make_shared<PDFAnnotationStamp>(QRectF(350, 100, 150, 50), QStringLiteral("Approved"));
    page->addAnnotation(stamp);

    auto check
        = std::make_shared<PDFAnnotationButtonWidget>(QRectF(100, 180, 20, 20), PDFWidgetCheckBoxControl);
    check->setFieldName(QStringLiteral("agree"));
    check->setState(1);
    page2->addAnnotation(check);
    auto push
        = std::make_shared<PDFAnnotationButtonWidget>(QRectF(150, 180, 80, 20), PDFWidgetPushButtonControl);
    push->setCaption(QStringLiteral("Reset"));
    auto reset = std::make_shared<PDFActionResetForm>();
    // The action refers to its field by name, not by object, so this text must match the field
    // name given to the check box.
    reset->setFields({ QStringLiteral("agree") });
    push->setMouseUpAction(reset);
    page2->addAnnotation(push);
    auto text = std::make_shared<PDFAnnotationTextWidget>(QRectF(100, 140, 200, 20));
    text->setFieldName(QStringLiteral("name"));
    text->setStringValue(QStringLiteral("Alice"));
    text->setMaximumLength(20);
    text->setBackgroundColor(QColor(230, 230, 230));
    page2->addAnnotation(text);
    // No field name is set on this one, which leaves the layer to generate it; a check before
    // writing makes sure it is not empty.
    auto choice = std::make_shared<PDFAnnotationChoiceWidget>(QRectF(100, 100, 120, 20));
    choice->setChoices({ QStringLiteral("Red"), QStringLiteral("Green") });
    choice->setStringValue(QStringLiteral("Green"));
    page2->addAnnotation(choice);

    // Identity: a removed annotation can be put back, at an index of /Annots.
    page->removeAnnotation(circle);
    EXPECT_EQ(circle->page(), nullptr);
    // The circle was added second and now goes ahead of the square. That is why the list read back
    // starts with the circle and the square is looked up at index 1.
    page->insertAnnotation(circle, 0);
    EXPECT_EQ(page->annotations().front(), circle);
    EXPECT_EQ(circle->page(), page);

    // Properties as set, before writing.
    EXPECT_EQ(note->popup(), popup);
    EXPECT_EQ(popup->popupParent(), note);
    EXPECT_EQ(link->destination().page(), page2);
    EXPECT_EQ(line->startLineStyle(), PDFLineStyleNone); // "Slash" is beyond the six
    EXPECT_EQ(line->endLineStyle(), PDFLineStyleClosedArrow);
    EXPECT_FALSE(square->hasAppearanceStream()); // the layer's own appearance
    EXPECT_TRUE(check->fieldName() == QStringLiteral("agree"));
    EXPECT_FALSE(choice->fieldName().isEmpty()); // a generated name

    const QString path = dir.filePath(QStringLiteral("kinds.pdf"));
    QString error;
    // An assertion rather than an expectation, since everything after it works on this file.
    ASSERT_TRUE(doc->writeToFile(path, {}, &error)) << error.toStdString();

    // Starts at -1 so that a run which never finishes cannot pass for an exit code of 0.
    int code = -1;
    // qpdf ends with 0 only when it finds neither errors nor warnings, so a file it merely warns
    // about fails here as well.
    const QString qpdf = runTool(QStringLiteral("qpdf"), { QStringLiteral("--check"), path }, &code);
    EXPECT_EQ(code, 0) << qpdf.toStdString();
    // Poppler draws the square's appearance: a blue fill at half opacity.
    runTool(QStringLiteral("pdftoppm"),
        { QStringLiteral("-r"), QStringLiteral("72"), QStringLiteral("-png"), QStringLiteral("-f"),
            QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("1"), QStringLiteral("-singlefile"),
            path, dir.filePath(QStringLiteral("p1")) });
    // With -singlefile the tool adds the extension but no page number to the name. Its exit code
    // is not looked at; a run that drew nothing shows as a null image.
    QImage img(dir.filePath(QStringLiteral("p1.png")));
    ASSERT_FALSE(img.isNull());
    // At 72 dpi a pixel is a point, and image rows run downwards: y 530 on a page 792 high is row
    // 262. The point (150, 530) is the centre of the square, well clear of its border.
    const QColor inside = img.pixelColor(150, 792 - 530);
    EXPECT_GT(inside.blue(), 200);
    // Blue at alpha 128 over white leaves red at about 255 - 128 = 127. An opaque fill would give
    // 0 and a missing one 255.
    EXPECT_NEAR(inside.red(), 128, 30); // the opacity applies to the fill too
    // MuPDF's own tool lists the fields of the form.
    const QString fields = runTool(QStringLiteral("mutool"),
        { QStringLiteral("show"), path, QStringLiteral("trailer/Root/AcroForm/Fields") });
    // Each indirect reference is printed as two numbers and an R, so counting " R" counts the
    // fields: check box, push button, text and choice.
    EXPECT_EQ(fields.count(QStringLiteral(" R")), 4) << fields.toStdString();

    // A document of its own made from the file, so the checks below see what was written and not
    // the objects set up above.
    auto back = PDFDocument::fromFile(path);
    ASSERT_TRUE(back);
    auto p1 = back->pageAtIndex(0), p2 = back->pageAtIndex(1);
    // The order matters as much as the names: the kindAt() calls below rely on these positions.
    QStringList classes;
    for (const auto& a : p1->annotations())
        classes << a->platformClassName();
    EXPECT_EQ(classes,
        (QStringList { "PDFAnnotationCircle", "PDFAnnotationSquare", "PDFAnnotationLine", "PDFAnnotationText",
            "PDFAnnotationPopup", "PDFAnnotationFreeText", "PDFAnnotationFreeText", "PDFAnnotationLink",
            "PDFAnnotationLink", "PDFAnnotationInk", "PDFAnnotationMarkup", "PDFAnnotationStamp" }));
    for (const auto& a : p1->annotations())
        if (a->type() != QLatin1String("Link") && a->type() != QLatin1String("Popup")) {
            EXPECT_TRUE(a->hasAppearanceStream()) << a->type().toStdString();
        }

    auto sq = kindAt<PDFAnnotationSquare>(p1, 1);
    ASSERT_TRUE(sq);
    EXPECT_EQ(sq->color().red(), 255);
    EXPECT_NEAR(sq->color().alphaF(), 0.5, 0.01); // opacity kept in the file
    EXPECT_EQ(sq->interiorColor().blue(), 255);
    ASSERT_TRUE(sq->border());
    EXPECT_EQ(sq->border()->style(), PDFBorder::Dashed);
    EXPECT_DOUBLE_EQ(sq->border()->lineWidth(), 3);
    EXPECT_EQ(sq->border()->dashPattern(), (QList<double> { 2, 3 }));
    EXPECT_EQ(sq->userName(), QStringLiteral("Ann Author"));
    EXPECT_EQ(sq->modificationDate(), when);

    auto ln = kindAt<PDFAnnotationLine>(p1, 2);
    ASSERT_TRUE(ln);
    // The name survives although the style has no value for it: startLineStyle() reported
    // PDFLineStyleNone for the same end before writing.
    EXPECT_EQ(ln->startLineEndName(), QStringLiteral("Slash"));
    EXPECT_EQ(ln->endLineStyle(), PDFLineStyleClosedArrow);
    EXPECT_TRUE(near(ln->startPointInPageSpace().x(), 100) && near(ln->endPointInPageSpace().y(), 450));
    // The topLeft() of a QRectF is its smallest x and y, which with y up is the lower left corner.
    // Relative points are measured from there.
    EXPECT_EQ(ln->startPoint() + ln->bounds().topLeft(), ln->startPointInPageSpace());

    auto nt = kindAt<PDFAnnotationText>(p1, 3);
    ASSERT_TRUE(nt);
    EXPECT_EQ(nt->iconType(), PDFIconHelp);
    EXPECT_EQ(nt->contents(), QStringLiteral("A note"));
    auto pop = std::dynamic_pointer_cast<PDFAnnotationPopup>(nt->popup());
    ASSERT_TRUE(pop);
    EXPECT_TRUE(pop->isOpen());
    // Compares objects, not contents: the popup must lead back to the very note that the page's
    // list handed out.
    EXPECT_EQ(pop->popupParent(), nt);

    auto ft = kindAt<PDFAnnotationFreeText>(p1, 5);
    ASSERT_TRUE(ft);
    EXPECT_EQ(ft->font().family(), QStringLiteral("Courier"));
    EXPECT_DOUBLE_EQ(ft->font().pointSizeF(), 14);
    EXPECT_EQ(ft->fontColor(), QColor(0, 0, 255));
    EXPECT_EQ(ft->alignment(), PDFTextAlignmentCenter);
    auto own = kindAt<PDFAnnotationFreeText>(p1, 6);
    ASSERT_TRUE(own);
    EXPECT_EQ(own->font().family(), QStringLiteral("DejaVu Serif"));

    auto lk = kindAt<PDFAnnotationLink>(p1, 7);
    ASSERT_TRUE(lk);
    // Also a comparison of objects: the destination must resolve to the page that the reopened
    // document returns for index 1.
    EXPECT_EQ(lk->destination().page(), p2);
    EXPECT_EQ(lk->destination().point(), QPointF(72, 700));
    // No zoom was given, and that has to stay distinguishable from a real value such as 1.
    EXPECT_EQ(lk->destination().zoom(), PDFUnspecified);
    auto ul = kindAt<PDFAnnotationLink>(p1, 8);
    ASSERT_TRUE(ul);
    EXPECT_EQ(ul->url(), QUrl(QStringLiteral("https://example.org/a?b=c")));
    EXPECT_FALSE(ul->border());

    auto ik = kindAt<PDFAnnotationInk>(p1, 9);
    ASSERT_TRUE(ik);
    ASSERT_EQ(ik->paths().size(), 1u);
    // A move and one cubic make 1 + 3 = 4 elements in a QPainterPath, so more than 8 shows that
    // the curve came back as many short segments.
    EXPECT_GT(ik->paths()[0].elementCount(), 8); // the curve as a polyline
    auto mk = kindAt<PDFAnnotationMarkup>(p1, 10);
    ASSERT_TRUE(mk);
    EXPECT_EQ(mk->markupType(), PDFMarkupTypeUnderline);
    EXPECT_EQ(mk->quadrilateralPoints().size(), 4u);
    auto st = kindAt<PDFAnnotationStamp>(p1, 11);
    ASSERT_TRUE(st);
    EXPECT_EQ(st->name(), QStringLiteral("Approved"));

    auto cb = kindAt<PDFAnnotationButtonWidget>(p2, 0);
    ASSERT_TRUE(cb);
    EXPECT_EQ(cb->controlType(), PDFWidgetCheckBoxControl);
    EXPECT_EQ(cb->state(), 1);
    EXPECT_EQ(cb->fieldName(), QStringLiteral("agree"));
    auto pb = kindAt<PDFAnnotationButtonWidget>(p2, 1);
    ASSERT_TRUE(pb);
    EXPECT_EQ(pb->controlType(), PDFWidgetPushButtonControl);
    EXPECT_EQ(pb->caption(), QStringLiteral("Reset"));
    auto rf = std::dynamic_pointer_cast<PDFActionResetForm>(pb->mouseUpAction());
    ASSERT_TRUE(rf);
    EXPECT_EQ(rf->fields(), QStringList { QStringLiteral("agree") });
    // The flag was left alone above, so this pins its default: the fields listed are the ones
    // reset.
    EXPECT_TRUE(rf->fieldsIncludedAreCleared());
    auto tw = kindAt<PDFAnnotationTextWidget>(p2, 2);
    ASSERT_TRUE(tw);
    EXPECT_EQ(tw->stringValue(), QStringLiteral("Alice"));
    EXPECT_EQ(tw->maximumLength(), 20);
    // Also a default, as nothing above asked for a multiline field; the same goes for
    // isListChoice() of the choice below.
    EXPECT_TRUE(tw->isMultiline());
    EXPECT_EQ(tw->backgroundColor(), QColor(230, 230, 230));
    auto cw = kindAt<PDFAnnotationChoiceWidget>(p2, 3);
    ASSERT_TRUE(cw);
    EXPECT_EQ(cw->choices(), (QStringList { "Red", "Green" }));
    EXPECT_EQ(cw->stringValue(), QStringLiteral("Green"));
    EXPECT_FALSE(cw->isListChoice());
}

// A stamp's name is a name object: one past Latin-1 (Polish, a check mark,
// Hebrew) is written as UTF-8 and read back whole.
TEST(PDFAnnotationKinds, AStampsNameKeepsEveryCharacter)
{
    QTemporaryDir dir;
    auto doc = PDFDocument::fromData(pdftest::makePdf({ QStringLiteral("a") }));
    ASSERT_TRUE(doc);
    const QString name = QStringLiteral("Zatwierdzono ✓ שלום");
    auto stamp = std::make_shared<PDFAnnotationStamp>(QRectF(100, 100, 150, 50), name);
    doc->pageAtIndex(0)->addAnnotation(stamp);
    EXPECT_EQ(stamp->name(), name);
    // Changes the name once the stamp is on the page, so the file shows the setter's work, while
    // the check above covers the constructor's.
    stamp->setName(name + QStringLiteral(" żółć"));
    const QString path = dir.filePath(QStringLiteral("stamp.pdf"));
    ASSERT_TRUE(doc->writeToFile(path));
    auto back = PDFDocument::fromFile(path);
    ASSERT_TRUE(back);
    auto read = kindAt<PDFAnnotationStamp>(back->pageAtIndex(0), 0);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->name(), name + QStringLiteral(" żółć"));
}

// Hangs each action on a link of its own, in the order of the vector, so that the link at index i
// of the reopened page must carry the action pushed at i. The checks then cast to the expected
// class, which fails when an action is read as another kind.
TEST(PDFAnnotationKinds, ActionsRoundTripThroughTheFile)
{
    QTemporaryDir dir;
    auto doc = PDFDocument::fromData(pdftest::makePdf({ QStringLiteral("a"), QStringLiteral("b") }));
    ASSERT_TRUE(doc);
    auto page = doc->pageAtIndex(0);
    std::vector<std::shared_ptr<PDFAction>> actions;
    // Page index 3 belongs to the other file and so may exceed this document's two pages. The
    // space in the file name must survive the way into the PDF and back; the path is only
    // compared, not opened.
    actions.push_back(std::make_shared<PDFActionRemoteGoTo>(
        3, QPointF(10, 20), QUrl::fromLocalFile(QStringLiteral("/tmp/other file.pdf"))));
    actions.push_back(std::make_shared<PDFActionNamed>(PDFActionNamed::LastPage));
    // LastPage is one of the four named actions the PDF standard defines, ZoomIn is not, so names
    // outside the standard have to be kept as well.
    actions.push_back(std::make_shared<PDFActionNamed>(PDFActionNamed::ZoomIn));
    actions.push_back(std::make_shared<PDFActionURL>(QUrl(QStringLiteral("mailto:someone@example.org"))));
    auto exclude = std::make_shared<PDFActionResetForm>();
    exclude->setFields({ QStringLiteral("a.b"), QStringLiteral("c") });
    // Turns the list round: the named fields are the ones spared and the others are reset. Losing
    // this flag in the file would reset exactly the wrong fields.
    exclude->setFieldsIncludedAreCleared(false);
    actions.push_back(exclude);
    // x is left open while y and the zoom are given, so each part of a destination must be written
    // and read separately from the others.
    actions.push_back(std::make_shared<PDFActionGoTo>(
        PDFDestination(doc->pageAtIndex(1), QPointF(PDFUnspecified, 300), 2.0)));
    for (size_t i = 0; i < actions.size(); ++i) {
        auto link = std::make_shared<PDFAnnotationLink>(QRectF(10, 10 + 30 * double(i), 50, 20));
        page->addAnnotation(link);
        link->setMouseUpAction(actions[i]);
    }
    const QString path = dir.filePath(QStringLiteral("actions.pdf"));
    ASSERT_TRUE(doc->writeToFile(path));
    auto back = PDFDocument::fromFile(path);
    ASSERT_TRUE(back);
    auto list = back->pageAtIndex(0)->annotations();
    // Guards the plain indexing below, which would run past the end of a shorter list.
    ASSERT_EQ(list.size(), actions.size());
    auto r = std::dynamic_pointer_cast<PDFActionRemoteGoTo>(list[0]->mouseUpAction());
    ASSERT_TRUE(r);
    EXPECT_EQ(r->pageIndex(), 3);
    EXPECT_EQ(r->point(), QPointF(10, 20));
    EXPECT_EQ(r->url().toLocalFile(), QStringLiteral("/tmp/other file.pdf"));
    for (auto [i, name] :
        { std::pair { 1, PDFActionNamed::LastPage }, std::pair { 2, PDFActionNamed::ZoomIn } }) {
        auto n = std::dynamic_pointer_cast<PDFActionNamed>(list[size_t(i)]->mouseUpAction());
        ASSERT_TRUE(n);
        EXPECT_EQ(n->name(), name);
    }
    auto u = std::dynamic_pointer_cast<PDFActionURL>(list[3]->mouseUpAction());
    ASSERT_TRUE(u);
    EXPECT_EQ(u->url().toString(), QStringLiteral("mailto:someone@example.org"));
    auto rf = std::dynamic_pointer_cast<PDFActionResetForm>(list[4]->mouseUpAction());
    ASSERT_TRUE(rf);
    EXPECT_EQ(rf->fields(), (QStringList { "a.b", "c" }));
    EXPECT_FALSE(rf->fieldsIncludedAreCleared());
    auto g = std::dynamic_pointer_cast<PDFActionGoTo>(list[5]->mouseUpAction());
    ASSERT_TRUE(g);
    EXPECT_EQ(g->destination().page(), back->pageAtIndex(1));
    EXPECT_EQ(g->destination().point().x(), PDFUnspecified);
    EXPECT_EQ(g->destination().point().y(), 300);
    EXPECT_EQ(g->destination().zoom(), 2.0);
}

// Moves a line by its bounds alone, then checks that a copy shares neither page nor colour with
// its source, and that colour and border can be taken away again without detaching the line.
TEST(PDFAnnotationKinds, GeometryMovesWithTheBoundsAndCopiesAreIndependent)
{
    auto doc = PDFDocument::fromData(pdftest::makePdf({ QStringLiteral("a") }));
    ASSERT_TRUE(doc);
    auto page = doc->pageAtIndex(0);
    auto line = std::make_shared<PDFAnnotationLine>(QRectF(100, 100, 100, 50));
    page->addAnnotation(line);
    line->setPoints(QPointF(100, 100), QPointF(200, 150));
    const QPointF rel = line->endPoint();
    // Starts from the bounds as reported now, because they may have grown beyond the given
    // rectangle to hold the drawing. Shifting them keeps the size, so the line should move without
    // being stretched.
    QRectF b = line->bounds();
    b.translate(50, -20);
    line->setBounds(b);
    // By (50, -20) the start goes from (100, 100) to (150, 80) and the end from (200, 150) to
    // (250, 130). The point relative to the bounds stays put, as both moved together.
    EXPECT_NEAR(line->startPointInPageSpace().x(), 150, 0.01);
    EXPECT_NEAR(line->endPointInPageSpace().y(), 130, 0.01);
    EXPECT_NEAR(line->endPoint().x(), rel.x(), 0.5);

    auto copy = line->copy();
    ASSERT_TRUE(std::dynamic_pointer_cast<PDFAnnotationLine>(copy));
    EXPECT_EQ(copy->page(), nullptr);
    copy->setColor(Qt::green);
    EXPECT_NE(line->color(), copy->color());
    page->addAnnotation(copy);
    EXPECT_EQ(page->annotations().size(), 2u);

    // Colour and border removal.
    line->setBorder(std::nullopt);
    EXPECT_FALSE(line->border());
    // An invalid QColor stands for no colour at all, and must be reported as such rather than as
    // black.
    line->setColor(QColor());
    EXPECT_FALSE(line->color().isValid());
    EXPECT_EQ(line->page(), page);
}

// A new mark-up covers the bounds it was made with, and points set before
// it is on a page land where they were meant (the rectangle around the
// points is the bounds, whatever their order).
TEST(PDFAnnotationKinds, AMarkupKeepsItsBoundsAndPointsBeforeItIsOnAPage)
{
    const QRectF bounds(71, 669, 102, 16);
    auto markup = std::make_shared<PDFAnnotationMarkup>(bounds);
    // No points have been set yet, so the rectangle from the constructor has to answer by itself.
    EXPECT_EQ(markup->bounds(), bounds);
    // Two lines, four points each, relative to the origin of the bounds.
    markup->setQuadrilateralPoints({ QPointF(0, 16), QPointF(102, 16), QPointF(0, 8), QPointF(102, 8),
        QPointF(0, 8), QPointF(50, 8), QPointF(0, 0), QPointF(50, 0) });
    // The first line spans x 0 to 102 and y 8 to 16, the second x 0 to 50 and y 0 to 8. Together
    // they cover 102 by 16, the size given, so the bounds must not change.
    EXPECT_EQ(markup->bounds(), bounds);
    ASSERT_EQ(markup->quadrilateralPoints().size(), 8u);
    EXPECT_EQ(markup->quadrilateralPoints()[1], QPointF(102, 16));
    EXPECT_EQ(markup->quadrilateralPoints()[6], QPointF(0, 0));
    auto doc = PDFDocument::fromData(pdftest::makePdf({ QStringLiteral("a") }));
    ASSERT_TRUE(doc);
    // On a page its appearance may widen the rectangle, never move the points.
    doc->pageAtIndex(0)->addAnnotation(markup);
    EXPECT_TRUE(markup->bounds().contains(bounds));
    // Point 6 is the lower left corner of the second line, the origin of the original bounds. If
    // the rectangle grew by 2 on each side, the point would read (2, 2) from a corner at (69,
    // 667), again (71, 669) on the page.
    EXPECT_EQ(markup->bounds().topLeft() + markup->quadrilateralPoints()[6], bounds.topLeft());
}

// Files with annotations of other programs read as the expected kinds.
TEST(PDFAnnotationKinds, CorpusFilesReadWithTheirKinds)
{
    VARNEL_REQUIRE_CORPUS();
    struct Case
    {
        const char* file;
        // Kinds that must occur somewhere in the file. Others may occur too, since the check looks
        // only for missing ones.
        QStringList expect;
    };
    const Case cases[] = {
        { "annotation-line.pdf", { "PDFAnnotationLine", "PDFAnnotationPopup" } },
        { "annotation-square-circle.pdf",
            { "PDFAnnotationSquare", "PDFAnnotationCircle", "PDFAnnotationPopup" } },
        { "annotation-freetext.pdf", { "PDFAnnotationFreeText" } },
        { "annotation-caret-ink.pdf", { "PDFAnnotationInk" } },
        { "annotation-markup-multiline-no-ap.pdf", { "PDFAnnotationMarkup" } },
        { "annotation-link-text-popup.pdf",
            { "PDFAnnotationLink", "PDFAnnotationText", "PDFAnnotationPopup" } },
        { "annotation-stamp-with-ap.pdf", { "PDFAnnotationStamp" } },
        { "libreoffice-form.pdf",
            { "PDFAnnotationTextWidget", "PDFAnnotationButtonWidget", "PDFAnnotationChoiceWidget" } },
        { "list-of-uri-actions.pdf", { "PDFAnnotationLink" } },
    };
    for (const Case& c : cases) {
        // Adds the file's name to failures inside the loop. A failed ASSERT there ends the whole
        // test, so the files after it are not tried.
        SCOPED_TRACE(c.file);
        auto entry = varnel::test::corpusEntry(QString::fromLatin1(c.file));
        ASSERT_TRUE(entry);
        auto doc = PDFDocument::fromFile(entry->path);
        ASSERT_TRUE(doc);
        QSet<QString> seen;
        for (const auto& p : doc->pages())
            for (const auto& a : p->annotations()) {
                seen.insert(a->platformClassName());
                // Every property reads without failing.
                (void)a->color();
                (void)a->border();
                (void)a->mouseUpAction();
                (void)a->popup();
                (void)a->hasAppearanceStream();
            }
        for (const QString& k : c.expect)
            EXPECT_TRUE(seen.contains(k)) << k.toStdString();
    }

    // Specific properties from other writers.
    auto lines
        = PDFDocument::fromFile(varnel::test::corpusEntry(QStringLiteral("annotation-line.pdf"))->path);
    for (const auto& a : lines->pageAtIndex(0)->annotations())
        if (auto l = std::dynamic_pointer_cast<PDFAnnotationLine>(a)) {
            EXPECT_TRUE(l->hasAppearanceStream());
            EXPECT_NE(l->startPointInPageSpace(), l->endPointInPageSpace());
        }
    auto markup = PDFDocument::fromFile(
        varnel::test::corpusEntry(QStringLiteral("annotation-markup-multiline-no-ap.pdf"))->path);
    QSet<int> types;
    for (const auto& a : markup->pageAtIndex(0)->annotations())
        if (auto m = std::dynamic_pointer_cast<PDFAnnotationMarkup>(a)) {
            types.insert(m->markupType());
            // Reading must not make the layer claim an appearance that the file lacks.
            EXPECT_FALSE(m->hasAppearanceStream());
            EXPECT_GE(m->quadrilateralPoints().size(), 4u);
        }
    // The file has to yield all four mark-up types and nothing else; one type read as another
    // would drop a number from the set.
    EXPECT_EQ(types, (QSet<int> { 0, 1, 2, 3 }));
    auto uris
        = PDFDocument::fromFile(varnel::test::corpusEntry(QStringLiteral("list-of-uri-actions.pdf"))->path);
    for (const auto& a : uris->pageAtIndex(0)->annotations())
        if (auto l = std::dynamic_pointer_cast<PDFAnnotationLink>(a)) {
            EXPECT_TRUE(l->url().isValid() && !l->url().isEmpty());
        }
    auto remote
        = PDFDocument::fromFile(varnel::test::corpusEntry(QStringLiteral("link-gotor-foxit.pdf"))->path);
    // One such action on the page is enough. An annotation without an action adds nothing, as
    // casting a null pointer gives null.
    bool sawRemote = false;
    for (const auto& a : remote->pageAtIndex(0)->annotations())
        sawRemote |= std::dynamic_pointer_cast<PDFActionRemoteGoTo>(a->mouseUpAction()) != nullptr;
    EXPECT_TRUE(sawRemote);
}

// Follows one line through three kinds of bounds: wider than needed, which are kept; too tight,
// which grow; and much larger than the line, where rendering shows that the drawing is not moved
// or scaled to fill them.
TEST(PDFAnnotationKinds, LineKeepsTheBoundsItWasGivenAndReportsItsLineEndNames)
{
    auto doc = PDFDocument::fromData(pdftest::makePdf({ QStringLiteral("a") }));
    ASSERT_TRUE(doc);
    auto page = doc->pageAtIndex(0);
    auto line = std::make_shared<PDFAnnotationLine>(QRectF(100, 100, 100, 50));
    page->addAnnotation(line);
    EXPECT_TRUE(line->lineEndNames().isEmpty());
    line->setBorder(PDFBorder(0, 4));
    // Bounds wider than the drawing needs stay as given, through later edits.
    const QRectF wide(68, 68, 164, 114);
    // The rectangle runs from 68 to 232 and from 68 to 182, a margin of 32 around the line on each
    // side. That leaves room for the stroke and for the arrow head added below, so neither edit
    // has a reason to change it.
    line->setPointsAndBounds(QPointF(100, 100), QPointF(200, 150), wide);
    EXPECT_EQ(line->bounds(), wide);
    line->setColor(Qt::red);
    line->setEndLineStyle(PDFLineStyleClosedArrow);
    EXPECT_EQ(line->bounds(), wide);
    // 100 - 68 = 32 in both directions: the relative point follows from the bounds given, not from
    // a tighter box around the line.
    EXPECT_EQ(line->startPoint(), QPointF(32, 32));
    // Bounds too small for the drawing grow to hold it.
    line->setPointsAndBounds(QPointF(100, 100), QPointF(200, 150), QRectF(100, 100, 100, 50));
    // The line runs from corner to corner of this rectangle, so its stroke and arrow head stick
    // out and the bounds must widen past 100.
    EXPECT_TRUE(line->bounds().contains(QRectF(100, 100, 100, 50)));
    EXPECT_GT(line->bounds().width(), 100);
    // The appearance is drawn where the line is: render it and find its ink.
    line->setPointsAndBounds(QPointF(100, 100), QPointF(200, 100), QRectF(0, 0, 400, 400));
    PDFRenderOptions opts;
    opts.box = PDFDisplayBox::Media;
    // Leaves out the page's own content, so that a pixel with any alpha comes from an annotation.
    opts.content = false;
    const QImage img = page->render(opts).value();
    const double top = page->boundsForBox(PDFDisplayBox::Media).height();
    EXPECT_GT(qAlpha(img.pixel(150, int(top - 100))), 0) << "the line stays on the page where it was";
    // The line lies 100 above the bottom of bounds 400 high; drawn upside down within them it
    // would show at 300, so that spot must be empty.
    EXPECT_EQ(qAlpha(img.pixel(150, int(top - 300))), 0);

    line->setLineEndNames(QStringLiteral("Slash"), QStringLiteral("Butt"));
    EXPECT_EQ(line->lineEndNames(), (QStringList { QStringLiteral("Slash"), QStringLiteral("Butt") }));
}

// The bounds read for many annotations at once are what each answers,
// across two documents, for one not on a page and for none.
TEST(PDFAnnotationKinds, BoundsOfManyAreEachOnesBounds)
{
    auto one = PDFDocument::fromData(pdftest::makePdf({ QStringLiteral("one") }));
    auto two = PDFDocument::fromData(pdftest::makePdf({ QStringLiteral("two") }));
    ASSERT_TRUE(one && two);
    std::vector<std::shared_ptr<PDFAnnotation>> annotations;
    for (int i = 0; i < 6; ++i) {
        // Each rectangle differs, for example (70, 22, 25, 38) for i = 2, so a result in the wrong
        // slot is noticed. Odd ones go to the first document and even ones to the second, which
        // makes neighbours in the list belong to different documents.
        auto square = std::make_shared<PDFAnnotationSquare>(QRectF(10 + i * 30, 20 + i, 25, 40 - i));
        (i % 2 ? one : two)->pageAtIndex(0)->addAnnotation(square);
        annotations.push_back(square);
    }
    annotations[3]->setBounds(QRectF(300, 310, 12, 14));
    annotations.push_back(std::make_shared<PDFAnnotationCircle>(QRectF(5, 6, 7, 8)));
    annotations.push_back(nullptr);

    const std::vector<QRectF> bounds = boundsOfAnnotations(annotations);
    ASSERT_EQ(bounds.size(), annotations.size());
    // Stops before the last entry, which is null and has no bounds() to ask; its slot is checked
    // separately below. The circle at index 6 is on no page and is still compared.
    for (size_t i = 0; i + 1 < annotations.size(); ++i)
        EXPECT_EQ(bounds[i], annotations[i]->bounds()) << i;
    EXPECT_EQ(bounds[3], QRectF(300, 310, 12, 14));
    EXPECT_TRUE(bounds.back().isNull());
    EXPECT_TRUE(boundsOfAnnotations({}).empty());
}

// Bounds are kept between readings while the document is unchanged, and
// read again after any change made under the document's lock: through the
// annotation, through another object for the same dictionary (whose changes
// the first one never hears of), and the appearances MuPDF makes for a page
// being drawn or for another annotation's change (which may rewrite /Rect).
TEST(PDFAnnotationKinds, KeptBoundsFollowEveryChangeOfTheRectangle)
{
    // Objects are numbered from 1 in the order listed, so the line is 4 and the square 5. The
    // line's /Rect does not hold its end points in /L, so making its appearance has cause to
    // rewrite the rectangle.
    const QByteArray file
        = pdftest::rawPdf({ "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Count 1 /Kids [3 0 R] >>",
            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Annots [4 0 R 5 0 R] >>",
            "<< /Type /Annot /Subtype /Line /Rect [1 1 2 2] /L [50 60 250 200] /C [1 0 0] /Border [0 0 6] >>",
            "<< /Type /Annot /Subtype /Square /Rect [10 20 60 90] /C [0 0 1] >>" });
    auto doc = PDFDocument::fromData(file);
    ASSERT_TRUE(doc);
    auto page = doc->pageAtIndex(0);
    const auto annotations = page->annotations();
    ASSERT_EQ(annotations.size(), 2u);
    auto readAgain = [&doc](size_t i) {
        // What the file says now, read by a document of its own.
        auto written = doc->dataRepresentation();
        EXPECT_TRUE(written.ok());
        auto copy = PDFDocument::fromData(written.ok() ? written.value() : QByteArray());
        // A copy that cannot be opened yields a null rectangle, so the comparison fails instead of
        // the test crashing.
        return copy ? copy->pageAtIndex(0)->annotations().at(i)->bounds() : QRectF();
    };

    // Reads the bounds before anything is drawn, so that there is a kept value which the rendering
    // below could leave out of date.
    EXPECT_EQ(boundsOfAnnotations(annotations)[0], annotations[0]->bounds());
    ASSERT_FALSE(page->render({}).value().isNull());
    EXPECT_EQ(annotations[0]->bounds(), readAgain(0));
    // Changes the square but checks the line: one annotation's edit may touch the rectangle of
    // another.
    annotations[1]->setColor(Qt::green);
    EXPECT_EQ(annotations[0]->bounds(), readAgain(0));
    EXPECT_EQ(boundsOfAnnotations(annotations)[0], readAgain(0));
    // /Rect holds two corners, so [10 20 60 90] is 50 wide and 70 high. The new colour must leave
    // it alone.
    EXPECT_EQ(annotations[1]->bounds(), QRectF(10, 20, 50, 70));

    // Through the annotation, read one by one and many at once.
    annotations[1]->setBounds(QRectF(30, 40, 5, 6));
    EXPECT_EQ(boundsOfAnnotations(annotations)[1], QRectF(30, 40, 5, 6));
    // Follows directly on a reading of many, whose kept value must not be returned for this
    // annotation.
    annotations[1]->setBounds(QRectF(31, 41, 7, 8));
    EXPECT_EQ(annotations[1]->bounds(), QRectF(31, 41, 7, 8));
    EXPECT_EQ(readAgain(1), QRectF(31, 41, 7, 8));

    // Through another object: the page's list read anew.
    page->invalidate();
    const auto again = page->annotations();
    ASSERT_EQ(again.size(), 2u);
    // Without two distinct objects for the one dictionary, the checks below would prove nothing.
    ASSERT_NE(again[1], annotations[1]);
    const quint64 version = annotations[1]->version();
    again[1]->setBounds(QRectF(100, 110, 20, 30));
    // The first object's version did not move, so it cannot be what tells that the kept bounds are
    // out of date. The new rectangle must show all the same.
    EXPECT_EQ(annotations[1]->version(), version);
    EXPECT_EQ(annotations[1]->bounds(), QRectF(100, 110, 20, 30));
    EXPECT_EQ(boundsOfAnnotations(annotations)[1], QRectF(100, 110, 20, 30));
}

namespace {
// Ink changes along a row of an image between x0 and x1 (gaps of a dashed line).
int inkChangesAlong(const QImage& img, int y, int x0, int x1)
{
    int changes = 0;
    bool last = false;
    for (int x = x0; x <= x1; ++x) {
        bool ink = false;
        // A column counts as inked if one of five rows around y is darker than grey 200. This
        // absorbs rounding and the readers' slightly different placement; rows outside the image
        // are skipped.
        for (int dy = -2; dy <= 2; ++dy)
            ink = ink || (img.valid(x, y + dy) && qGray(img.pixel(x, y + dy)) < 200);
        // The first column only sets the starting state. Each dash lying wholly inside the range
        // adds two changes, one on entering and one on leaving, while a solid line adds none.
        if (x > x0 && ink != last)
            ++changes;
        last = ink;
    }
    return changes;
}

// Page 1 of the file at path at 72 dpi as the program, poppler and MuPDF
// draw it (the readers' images written into dir); a null image for a reader
// that drew nothing.
std::vector<std::pair<const char*, QImage>> drawnByEveryReader(const QString& path, const QTemporaryDir& dir)
{
    return varnel::test::drawnByTheReaders(path, dir, 72);
}
} // namespace

// An underline recorded with a dashed border is drawn dashed by the program,
// in the written file by poppler and MuPDF alike.
TEST(PDFAnnotationKinds, ADashedUnderlineIsDashedEverywhere)
{
    QTemporaryDir dir;
    auto doc = PDFDocument::fromData(pdftest::makePdf({ QStringLiteral("one") }));
    ASSERT_TRUE(doc);
    auto page = doc->pageAtIndex(0);
    const double height = page->boundsForBox(PDFDisplayBox::Media).height();
    auto underline = std::make_shared<PDFAnnotationMarkup>(QRectF(100, 600, 300, 28), PDFMarkupTypeUnderline);
    underline->setColor(Qt::black);
    underline->setBorder(PDFBorder(PDFBorder::Dashed, 1, { 6, 6 }));
    page->addAnnotation(underline);
    const QString path = dir.filePath(QStringLiteral("underline.pdf"));
    QString error;
    ASSERT_TRUE(doc->writeToFile(path, {}, &error)) << error.toStdString();

    // The line lies a seventh of the area's height above its lower edge.
    const int row = int(height - (600 + 28.0 / 7));
    for (const auto& [who, image] : drawnByEveryReader(path, dir)) {
        ASSERT_FALSE(image.isNull()) << who;
        // The 280 points looked at hold about 23 periods of 6 on and 6 off, some 46 changes.
        // Asking for more than 20 allows for dashes that blur together, and a solid line gives 0.
        // The range starts 10 points inside each end of the line.
        EXPECT_GT(inkChangesAlong(image, row, 110, 390), 20) << who << " draws it solid";
    }
}

// Squares, circles and lines recorded with a dashed border are drawn dashed
// in the written file, by poppler, MuPDF and the program alike (MuPDF's own
// drawing of their appearance strokes every border solid).
TEST(PDFAnnotationKinds, DashedBordersOfShapesAreDashedEverywhere)
{
    QTemporaryDir dir;
    auto doc = PDFDocument::fromData(pdftest::makePdf({ QString() }));
    ASSERT_TRUE(doc);
    auto page = doc->pageAtIndex(0);
    const double height = page->boundsForBox(PDFDisplayBox::Media).height();
    const PDFBorder dashed(PDFBorder::Dashed, 3, { 6, 6 });
    auto square = std::make_shared<PDFAnnotationSquare>(QRectF(100, 550, 400, 150));
    square->setColor(Qt::black);
    // Yellow has a qGray value of 215, above the limit of 200, so the fill seen through the gaps
    // does not count as ink.
    square->setInteriorColor(Qt::yellow);
    square->setBorder(dashed);
    page->addAnnotation(square);
    auto circle = std::make_shared<PDFAnnotationCircle>(QRectF(100, 300, 400, 200));
    circle->setColor(Qt::black);
    circle->setBorder(dashed);
    page->addAnnotation(circle);
    auto line = std::make_shared<PDFAnnotationLine>(QRectF(90, 190, 420, 20));
    line->setStartPoint(QPointF(10, 10)); // from the lower left corner of the bounds
    // Added to the corner (90, 190), the points are (100, 200) and (500, 200), which leaves 10
    // points of room for the stroke all round.
    line->setEndPoint(QPointF(410, 10));
    line->setColor(Qt::black);
    line->setBorder(dashed);
    page->addAnnotation(line);
    const QString path = dir.filePath(QStringLiteral("dashed.pdf"));
    QString error;
    ASSERT_TRUE(doc->writeToFile(path, {}, &error)) << error.toStdString();
    const auto check = plat::testing::qpdfCheck(path);
    EXPECT_TRUE(check.passed()) << check.report.toStdString();

    // Rows through the middle of the square's upper edge, the circle's top
    // and the line (y down in the images).
    const struct
    {
        const char* what;
        // The 3 point border runs inside the bounds, so its middle is 1.5 below the top: 698.5 for
        // the square and 498.5 for the circle. The circle is followed only 40 points either side
        // of its top, where the curve drops by about 2, still within the rows searched.
        int row, x0, x1;
    } edges[] = { { "square", int(height - 698.5), 130, 470 }, { "circle", int(height - 498.5), 260, 340 },
        { "line", int(height - 200), 130, 470 } };
    for (const auto& [who, image] : drawnByEveryReader(path, dir)) {
        ASSERT_FALSE(image.isNull()) << who;
        // The limit grows with the range: 340 points ask for more than 14 changes and 80 for more
        // than 3. A 12 point period gives about two changes every 12 points, four times the limit.
        for (const auto& e : edges)
            EXPECT_GT(inkChangesAlong(image, e.row, e.x0, e.x1), (e.x1 - e.x0) / 24)
                << who << " draws the " << e.what << " solid";
    }
}
