// Outlines in written files: what a user made is read back the same by the
// program and by other tools, and importing a PDF brings its outline along.
#include "tests/outlines/OutlineSupport.h"

#include "platform/pdf/PDFAction.h"
#include "platform/testing/EventPump.h"

#include <QProcess>
#include <QStandardPaths>

using namespace outlines_test;

namespace {

const QString kPdf = QStringLiteral("com.adobe.pdf");

} // namespace

TEST(OutlineFile, SavedOutlinesReadBackWithTheirTargets)
{
    Files files;
    auto d = files.withTree(3, "Intro@0 Parts+(One@1(Deep@2) Two@2) Web Next Closed(Hidden@0)");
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
    EXPECT_EQ(describe(again.get(), true), "Intro@0 Parts(One@1(Deep@2) Two@2) Web Next Closed(Hidden@0)");
    EXPECT_TRUE(find(again.get(), "Parts")->isOpen());
    EXPECT_TRUE(find(again.get(), "One")->isOpen());
    EXPECT_FALSE(find(again.get(), "Closed")->isOpen());
    const plat::PDFDestination one = find(again.get(), "One")->destination();
    EXPECT_EQ(one.point(), QPointF(72, 500));
    EXPECT_DOUBLE_EQ(one.zoom(), 1.5);
    const auto web = std::dynamic_pointer_cast<plat::PDFActionURL>(find(again.get(), "Web")->action());
    ASSERT_TRUE(web);
    EXPECT_EQ(web->url(), QUrl("https://example.org/doc"));
    const auto next = std::dynamic_pointer_cast<plat::PDFActionNamed>(find(again.get(), "Next")->action());
    ASSERT_TRUE(next);
    EXPECT_EQ(next->name(), plat::PDFActionNamed::NextPage);

    // Another reader sees the titles in order, nested, with their targets.
    const auto listing = mutoolOutline(path);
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
    EXPECT_TRUE(lines.at(0).contains("#page=1")) << lines.at(0).toStdString();
    EXPECT_TRUE(lines.at(2).contains("#page=2")) << lines.at(2).toStdString();
    EXPECT_TRUE(lines.at(5).contains("https://example.org/doc")) << lines.at(5).toStdString();
}
