// Actions are objects: outline items and annotations hand out the action they
// hold, a change made in it is seen through every holder and, once announced,
// written with the file; Undo can give the same object its old values back.
#include "PdfTestUtil.h"
#include "platform/pdf/PDFAction.h"
#include "platform/pdf/PDFActionHolders.h"
#include "platform/pdf/PDFAnnotation.h"
#include "platform/pdf/PDFDocument.h"
#include "platform/pdf/PDFOutline.h"
#include "platform/pdf/PDFPage.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace plat;

namespace {

// Two pages; outline items One and Two refer to one action object (11) of
// the file, item Page has a plain destination; page 1 has a web link and a
// link with a plain destination.
QByteArray sharedActionPdf()
{
    return pdftest::rawPdf({
        "<< /Type /Catalog /Pages 2 0 R /Outlines 5 0 R >>",
        "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Annots [9 0 R 10 0 R] >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>",
        "<< /Type /Outlines /First 6 0 R /Last 8 0 R /Count 3 >>",
        "<< /Title (One) /Parent 5 0 R /Next 7 0 R /A 11 0 R >>",
        "<< /Title (Two) /Parent 5 0 R /Prev 6 0 R /Next 8 0 R /A 11 0 R >>",
        "<< /Title (Page) /Parent 5 0 R /Prev 7 0 R /Dest [4 0 R /XYZ 10 20 0] >>",
        "<< /Type /Annot /Subtype /Link /Rect [10 10 50 50] /P 3 0 R /A << /S /URI /URI "
        "(https://link.example/) >> >>",
        "<< /Type /Annot /Subtype /Link /Rect [60 10 100 50] /P 3 0 R /Dest [4 0 R /Fit] >>",
        "<< /S /URI /URI (https://shared.example/) >>",
    });
}

QUrl urlOf(const std::shared_ptr<PDFAction>& a)
{
    const auto web = std::dynamic_pointer_cast<PDFActionURL>(a);
    return web ? web->url() : QUrl();
}

} // namespace

TEST(PDFActionIdentity, HoldersHandOutTheirActionAndAChangeInItIsEveryHoldersAndWritten)
{
    auto doc = PDFDocument::fromData(sharedActionPdf());
    ASSERT_TRUE(doc);
    const auto root = doc->outlineRoot();
    ASSERT_TRUE(root);
    ASSERT_EQ(root->numberOfChildren(), 3);
    const auto one = root->childAtIndex(0), two = root->childAtIndex(1), plain = root->childAtIndex(2);
    const auto links = doc->pageAtIndex(0)->annotations();
    ASSERT_EQ(links.size(), 2u);
    const auto web = links[0], toPage = links[1];

    // The same object each time; items sharing the file's action object share one action.
    ASSERT_TRUE(one->action());
    EXPECT_EQ(one->action(), one->action());
    EXPECT_EQ(one->action(), two->action());
    ASSERT_TRUE(web->mouseUpAction());
    EXPECT_EQ(web->mouseUpAction(), web->mouseUpAction());
    ASSERT_TRUE(toPage->mouseUpAction());
    EXPECT_EQ(toPage->mouseUpAction(), toPage->mouseUpAction()) << "a plain destination's go-to action";

    // A change made through one holder is the other's.
    std::static_pointer_cast<PDFActionURL>(one->action())->setURL(QUrl("https://edited.example/"));
    EXPECT_EQ(urlOf(two->action()), QUrl("https://edited.example/"));

    // Setting holds the object given: an annotation and an outline item share one go-to action.
    const auto goTo = std::make_shared<PDFActionGoTo>(PDFDestination(doc->pageAtIndex(1), QPointF(5, 6)));
    toPage->setMouseUpAction(goTo);
    plain->setAction(goTo);
    EXPECT_EQ(toPage->mouseUpAction(), goTo);
    EXPECT_EQ(plain->action(), goTo);
    goTo->setDestination(PDFDestination(doc->pageAtIndex(1), QPointF(30, 40)));
    actionDidChange(*goTo);

    // Undo's form: the object takes values of its kind back in place, and
    // is written again; a copy is another object and changes nothing.
    const auto webAction = web->mouseUpAction();
    const auto before = webAction->copy();
    EXPECT_NE(before, webAction);
    std::static_pointer_cast<PDFActionURL>(webAction)->setURL(QUrl("https://wrong.example/"));
    EXPECT_TRUE(setActionValues(*webAction, *before));
    EXPECT_FALSE(setActionValues(*webAction, PDFActionNamed(PDFActionNamed::NextPage)));
    EXPECT_EQ(web->mouseUpAction(), webAction);
    EXPECT_EQ(urlOf(webAction), QUrl("https://link.example/"));
    std::static_pointer_cast<PDFActionURL>(before)->setURL(QUrl("https://copy.example/"));
    const auto copied = toPage->copy();
    ASSERT_TRUE(copied);
    EXPECT_NE(copied->mouseUpAction(), goTo) << "a copied annotation has an action of its own";
    std::static_pointer_cast<PDFActionURL>(webAction)->setURL(QUrl("https://in-place.example/"));
    actionDidChange(*webAction);

    QTemporaryDir dir;
    const QString path = dir.filePath("identity.pdf");
    ASSERT_TRUE(doc->writeToFile(path));
    const auto check = plat::testing::qpdfCheck(path);
    if (check.ran) {
        EXPECT_TRUE(check.passed()) << check.report.toStdString();
    }
    auto back = PDFDocument::fromFile(path);
    ASSERT_TRUE(back);
    const auto r = back->outlineRoot();
    ASSERT_TRUE(r && r->numberOfChildren() == 3);
    EXPECT_EQ(urlOf(r->childAtIndex(0)->action()), QUrl("https://edited.example/"));
    EXPECT_EQ(urlOf(r->childAtIndex(1)->action()), QUrl("https://edited.example/"));
    EXPECT_EQ(r->childAtIndex(2)->destination().page(), back->pageAtIndex(1));
    EXPECT_EQ(r->childAtIndex(2)->destination().point(), QPointF(30, 40));
    const auto backLinks = back->pageAtIndex(0)->annotations();
    ASSERT_EQ(backLinks.size(), 2u);
    EXPECT_EQ(urlOf(backLinks[0]->mouseUpAction()), QUrl("https://in-place.example/"));
    const auto backGoTo = std::dynamic_pointer_cast<PDFActionGoTo>(backLinks[1]->mouseUpAction());
    ASSERT_TRUE(backGoTo);
    EXPECT_EQ(backGoTo->destination().page(), back->pageAtIndex(1));
    EXPECT_EQ(backGoTo->destination().point(), QPointF(30, 40));
}
