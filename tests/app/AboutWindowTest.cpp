#include "app/AboutWindow.h"

#include "platform/text/Rtf.h"

#include <gtest/gtest.h>

#include <QTextBlock>
#include <QTextDocument>

using namespace VRL_AboutTexts;

TEST(AboutWindow, PiecesKeepTheirFormattingAndEmptyPiecesAreDropped)
{
    QTextDocument doc;
    ASSERT_TRUE(plat::text::RtfReader::read("{\\rtf1\\ansi one \\b bold\\b0\\par ==========\\par two\\par"
                                            "==========\\par ==========\\par three}",
                                            &doc));
    const auto parts = pieces(doc);
    ASSERT_EQ(parts.size(), 3u);
    EXPECT_EQ(parts[0]->toPlainText(), QStringLiteral("one bold"));
    EXPECT_EQ(parts[1]->toPlainText(), QStringLiteral("two"));
    EXPECT_EQ(parts[2]->toPlainText(), QStringLiteral("three"));
    // "bold" kept its weight.
    QTextCursor c = parts[0]->find(QStringLiteral("bold"));
    ASSERT_FALSE(c.isNull());
    EXPECT_GE(c.charFormat().fontWeight(), QFont::Bold);

    QTextDocument single;
    single.setPlainText(QStringLiteral("no separator at all"));
    ASSERT_EQ(pieces(single).size(), 1u);
}

TEST(AboutWindow, ShippedTextsFillTheirTabs)
{
    const auto about = rows(About, versionText(QStringLiteral("2.1"), QStringLiteral("210")));
    ASSERT_EQ(about.size(), 1u);
    EXPECT_TRUE(about[0]->toPlainText().contains(QStringLiteral("2.1 (210)")));
    EXPECT_FALSE(about[0]->toPlainText().contains(QStringLiteral("<version>")));
    EXPECT_EQ(rows(Changes, {}).size(), 2u);
    const auto credits = rows(Credits, {});
    EXPECT_EQ(credits.size(), 4u);
    EXPECT_EQ(rows(EULA, {}).size(), 1u);

    EXPECT_EQ(rowHeight(Credits, 0, credits[0].get(), 500), 90);
    const int narrow = rowHeight(Credits, 3, credits[3].get(), 300);
    const int wide = rowHeight(Credits, 3, credits[3].get(), 900);
    EXPECT_GT(narrow, wide);
    EXPECT_GE(wide, 56);
}

TEST(AboutWindow, EachCommandOpensItsOwnWindowOnTheAboutTab)
{
    auto* first = VRL_AboutWindowController::showNew();
    auto* second = VRL_AboutWindowController::showNew();
    EXPECT_NE(first, second);
    EXPECT_EQ(first->selectedTabType(), About);
    EXPECT_EQ(first->rowCount(), 1);
    first->selectTab(Credits);
    EXPECT_EQ(first->rowCount(), 4);
    first->close();
    second->close();
}
