// Outlines in written files: what a user made is read back the same by the
// program and by other tools, and importing a PDF brings its outline along.
#include "tests/outlines/OutlineSupport.h"

#include "platform/pdf/PDFAction.h"
#include "platform/testing/EventPump.h"

#include <QProcess>
#include <QStandardPaths>

using namespace outlines_test;

namespace {

// Saves documents whose outlines hold page, URL, named, script and launch targets, opens the
// written file again and compares what comes back. Both tests check the program's own reading
// first and end with an outside tool, so the main checks still run on a machine without that tool.
// The second test writes its PDF by hand, so its script and launch items enter through reading a
// file and not through the outline classes. The tests share no state: each has its own Files
// folder.
const QString kPdf = QStringLiteral("com.adobe.pdf");

} // namespace

TEST(OutlineFile, SavedOutlinesReadBackWithTheirTargets)
{
    Files files;
    // The plus opens Parts, while Closed has a child and stays shut, so both states go into the
    // file. Web and Next start without a target.
    auto d = files.withTree(3, "Intro@0 Parts+(One@1(Deep@2) Two@2) Web Next Closed(Hidden@0)");
    // Replaces the destination the tree text gave One (point 10, 20 and no zoom) with distinct
    // values, so losing the point or the zoom on the way shows up.
    find(d.get(), "One")
        ->setDestination(plat::PDFDestination(d->objectInPagesAtIndex(1), QPointF(72, 500), 1.5));
    find(d.get(), "Web")->setAction(std::make_shared<plat::PDFActionURL>(QUrl("https://example.org/doc")));
    find(d.get(), "Next")->setAction(std::make_shared<plat::PDFActionNamed>(plat::PDFActionNamed::NextPage));
    find(d.get(), "One")->setIsOpen(true);

    const QString path = files.path("saved.pdf");
    plat::Error error;
    ASSERT_TRUE(d->writeToUrl(QUrl::fromLocalFile(path), kPdf, &error)) << error.toString().toStdString();
    const auto check = plat::testing::qpdfCheck(path);
    if (check.ran) {
        EXPECT_TRUE(check.passed()) << check.report.toStdString();
    }

    // The program reads the same tree, targets and open flags.
    auto again = files.open(path);
    // describe writes no mark for open outlines, so Parts has no plus here and the flags are
    // checked separately below.
    EXPECT_EQ(describe(again.get(), true), "Intro@0 Parts(One@1(Deep@2) Two@2) Web Next Closed(Hidden@0)");
    EXPECT_TRUE(find(again.get(), "Parts")->isOpen());
    EXPECT_TRUE(find(again.get(), "One")->isOpen());
    EXPECT_FALSE(find(again.get(), "Closed")->isOpen());
    const plat::PDFDestination one = find(again.get(), "One")->destination();
    EXPECT_EQ(one.point(), QPointF(72, 500));
    EXPECT_DOUBLE_EQ(one.zoom(), 1.5);
    // The cast gives null if the action came back as another type, and the ASSERT stops the test
    // before it is used.
    const auto web = std::dynamic_pointer_cast<plat::PDFActionURL>(find(again.get(), "Web")->action());
    ASSERT_TRUE(web);
    EXPECT_EQ(web->url(), QUrl("https://example.org/doc"));
    const auto next = std::dynamic_pointer_cast<plat::PDFActionNamed>(find(again.get(), "Next")->action());
    ASSERT_TRUE(next);
    EXPECT_EQ(next->name(), plat::PDFActionNamed::NextPage);

    // Another reader sees the titles in order, nested, with their targets.
    const auto listing = mutoolOutline(path);
    // Skipping ends the test here, after the program's own reading has been checked.
    if (!listing)
        GTEST_SKIP() << "mutool is not installed";
    const QStringList lines = listing->split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 9) << listing->toStdString();
    const QStringList titles { "Intro", "Parts", "One", "Deep", "Two", "Web", "Next", "Closed", "Hidden" };
    for (qsizetype i = 0; i < titles.size(); ++i)
        EXPECT_TRUE(lines.at(i).contains(QLatin1Char('"') + titles.at(i) + QLatin1Char('"')))
            << lines.at(i).toStdString();
    // One tab a level after the open (-) or closed (+) mark.
    EXPECT_TRUE(lines.at(3).contains(QStringLiteral("\t\t\t\"Deep\""))) << lines.at(3).toStdString();
    EXPECT_TRUE(lines.at(1).startsWith(QLatin1Char('-'))) << lines.at(1).toStdString();
    EXPECT_TRUE(lines.at(7).startsWith(QLatin1Char('+'))) << lines.at(7).toStdString();
    // Pages count from one in this listing: Intro at index 0 gives page 1, One at index 1 gives
    // page 2.
    EXPECT_TRUE(lines.at(0).contains("#page=1")) << lines.at(0).toStdString();
    EXPECT_TRUE(lines.at(2).contains("#page=2")) << lines.at(2).toStdString();
    EXPECT_TRUE(lines.at(5).contains("https://example.org/doc")) << lines.at(5).toStdString();
}

// Outline items that run a script or launch a program are neither edited nor
// run by the program: they are written back as the file had them.
TEST(OutlineFile, ScriptAndLaunchActionsAreKeptOnSave)
{
    const QByteArray script = "app.alert(1)";
    // An object's number is its place in the list plus one: the catalog is 1, the script's stream
    // is 8. The references in the texts depend on this order, so inserting an object means
    // renumbering them.
    const QList<QByteArray> objects {
        "<< /Type /Catalog /Pages 2 0 R /Outlines 4 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>",
        "<< /Type /Outlines /First 5 0 R /Last 7 0 R /Count 3 >>",
        "<< /Title (Script) /Parent 4 0 R /Next 6 0 R /A << /S /JavaScript /JS 8 0 R >> >>",
        "<< /Title (Launch) /Parent 4 0 R /Prev 5 0 R /Next 7 0 R /A << /S /Launch /F (calc.exe) >> >>",
        "<< /Title (Page) /Parent 4 0 R /Prev 6 0 R /Dest [3 0 R /Fit] >>",
        "<< /Length " + QByteArray::number(script.size()) + " >>\nstream\n" + script + "\nendstream",
    };
    QByteArray pdf = "%PDF-1.7\n";
    QList<qsizetype> offsets;
    for (qsizetype i = 0; i < objects.size(); ++i) {
        // Taken before the object is appended, so the offset points at its "N 0 obj" line. The
        // first is 9, the length of the header line.
        offsets << pdf.size();
        pdf += QByteArray::number(i + 1) + " 0 obj\n" + objects.at(i) + "\nendobj\n";
    }
    const qsizetype xref = pdf.size();
    // One entry more than there are objects, here 9 for 8, since entry 0 heads the free list.
    pdf += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    // An entry must be exactly 20 bytes, including the space before the line feed. Offset 9 is
    // written as 0000000009.
    for (qsizetype o : offsets)
        pdf += QByteArray::number(o).rightJustified(10, '0') + " 00000 n \n";
    pdf += "trailer\n<< /Root 1 0 R /Size " + QByteArray::number(objects.size() + 1) + " >>\nstartxref\n"
        + QByteArray::number(xref) + "\n%%EOF\n";
    Files files;
    const QString path = files.path("kept.pdf");
    ASSERT_TRUE(plat::testing::writeFile(path, pdf));

    auto d = files.open(path);
    ASSERT_EQ(describe(d.get(), true), "Script Launch Page@0");
    EXPECT_EQ(find(d.get(), "Script")->action()->type(), "JavaScript");
    EXPECT_EQ(find(d.get(), "Launch")->action()->type(), "Launch");
    // Changes a neighbour, so the outline saved differs from the one read while the two actions
    // stay untouched.
    find(d.get(), "Page")->setLabel("First page");
    const QString saved = files.path("kept-saved.pdf");
    plat::Error error;
    ASSERT_TRUE(d->writeToUrl(QUrl::fromLocalFile(saved), kPdf, &error)) << error.toString().toStdString();
    const auto check = plat::testing::qpdfCheck(saved);
    if (check.ran) {
        EXPECT_TRUE(check.passed()) << check.report.toStdString();
    }
    auto again = files.open(saved);
    EXPECT_EQ(describe(again.get(), true), "Script Launch First page@0");
    EXPECT_EQ(find(again.get(), "Script")->action()->type(), "JavaScript");
    EXPECT_EQ(find(again.get(), "Launch")->action()->type(), "Launch");

    if (QStandardPaths::findExecutable(QStringLiteral("qpdf")).isEmpty())
        GTEST_SKIP() << "qpdf is not installed";
    QProcess qpdf;
    // QDF form leaves streams uncompressed, and without object streams the dictionaries are plain
    // text too, so the searches below can find them. The dash sends the result to standard output.
    qpdf.start(QStringLiteral("qpdf"), { "--qdf", "--object-streams=disable", saved, "-" });
    ASSERT_TRUE(qpdf.waitForFinished(60000));
    const QByteArray written = qpdf.readAllStandardOutput();
    EXPECT_TRUE(written.contains("/S /JavaScript"));
    // The action refers to the script as a separate object, so copying the action's dictionary
    // alone would lose it.
    EXPECT_TRUE(written.contains(script)) << "the script's stream comes along";
    EXPECT_TRUE(written.contains("/S /Launch"));
    EXPECT_TRUE(written.contains("(calc.exe)"));
}
