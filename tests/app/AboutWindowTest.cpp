#include "app/AboutWindow.h"

#include "platform/text/Rtf.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QListWidget>
#include <QTest>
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
    const auto about = rows(Tab::About, versionText(QStringLiteral("2.1"), QStringLiteral("210")));
    ASSERT_EQ(about.size(), 1u);
    EXPECT_TRUE(about[0]->toPlainText().contains(QStringLiteral("2.1 (210)")));
    EXPECT_FALSE(about[0]->toPlainText().contains(QStringLiteral("<version>")));
    EXPECT_EQ(rows(Tab::Changes, {}).size(), 2u);
    const auto credits = rows(Tab::Credits, {});
    EXPECT_EQ(credits.size(), 4u);
    EXPECT_EQ(rows(Tab::EULA, {}).size(), 1u);

    EXPECT_EQ(rowHeight(Tab::Credits, 0, credits[0].get(), 500), 90);
    const int narrow = rowHeight(Tab::Credits, 3, credits[3].get(), 300);
    const int wide = rowHeight(Tab::Credits, 3, credits[3].get(), 900);
    EXPECT_GT(narrow, wide);
    EXPECT_GE(wide, 56);
}

TEST(AboutWindow, EachCommandOpensItsOwnWindowOnTheAboutTab)
{
    auto* first = VRL_AboutWindowController::showNew();
    auto* second = VRL_AboutWindowController::showNew();
    EXPECT_NE(first, second);
    EXPECT_EQ(first->selectedTabType(), Tab::About);
    EXPECT_EQ(first->rowCount(), 1);
    first->selectTab(Tab::Credits);
    EXPECT_EQ(first->rowCount(), 4);
    first->close();
    second->close();
}

namespace {

// Whether the widget's picture holds dark pixels (drawn text) anywhere.
int darkPixels(QWidget* w)
{
    const QImage image = w->grab().toImage();
    int dark = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 100)
                ++dark;
    return dark;
}

} // namespace

// The cards are measured for the width the list has once the window is laid
// out and shown, and show their text.
TEST(AboutWindow, CardsShowTheirTextAtTheWindowsWidth)
{
    auto* window = VRL_AboutWindowController::showNew();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    // The About tab as the window opened with it, then the others.
    for (Tab tab : { Tab::About, Tab::Changes, Tab::Credits }) {
        if (tab != Tab::About)
            window->selectTab(tab);
        QCoreApplication::processEvents();
        auto* list = window->findChild<QListWidget*>();
        ASSERT_TRUE(list);
        const int width = list->viewport()->width();
        ASSERT_GT(width, 200);
        for (int r = 0; r < list->count(); ++r) {
            QWidget* card = list->itemWidget(list->item(r));
            ASSERT_TRUE(card);
            auto* label = card->findChild<QLabel*>();
            ASSERT_TRUE(label);
            EXPECT_FALSE(label->text().isEmpty());
            // The card spans the list, is as high as its row, and its label
            // has room for the whole text.
            EXPECT_GE(card->width(), width - 40) << "tab " << int(tab) << " row " << r;
            EXPECT_LE(card->width(), width);
            const int needed = label->heightForWidth(label->width());
            EXPECT_GE(label->height(), needed) << "tab " << int(tab) << " row " << r;
            EXPECT_LE(card->height(), needed + 80) << "tab " << int(tab) << " row " << r;
        }
        // The text shows in the visible part of the list.
        EXPECT_GT(darkPixels(list->viewport()), 50) << "tab " << int(tab);
    }
    // A wider window makes lower rows.
    window->selectTab(Tab::Changes);
    QCoreApplication::processEvents();
    auto* list = window->findChild<QListWidget*>();
    // Start narrow enough for the first card's lines to wrap, whatever frame
    // the window was given.
    window->resize(420, window->height());
    QCoreApplication::processEvents();
    const int before = list->item(0)->sizeHint().height();
    window->resize(window->width() + 500, window->height());
    QCoreApplication::processEvents();
    EXPECT_LT(list->item(0)->sizeHint().height(), before);
    window->close();
}
