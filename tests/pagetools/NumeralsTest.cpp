// The relabel popover's numeral conversions and the popovers themselves.
#include "PageListSupport.h"

#include "pagetools/Numerals.h"
#include "pagetools/PageListController.h"
#include "pagetools/PagePopovers.h"
#include "pagetools/PagesListView.h"

#include "platform/testing/FakeBeep.h"

#include <QComboBox>
#include <QLineEdit>
#include <QSignalSpy>

namespace {

TEST(Numerals, ConversionTable)
{
    struct Case
    {
        const char* text;
        int from;
        int to;
        std::optional<QString> expected;
    };
    const Case cases[] = {
        // Empty fields start at one.
        { "", 0, 1, QStringLiteral("i") },
        { "", 1, 0, QStringLiteral("1") },
        { "", 0, 3, QStringLiteral("a") },
        // Arabic to the others.
        { "12", 0, 2, QStringLiteral("XII") },
        { "1", 0, 3, QStringLiteral("a") },
        { "27", 0, 3, QStringLiteral("aa") },
        { "-1", 0, 4, QStringLiteral("C") },
        // A start with no value in its style is kept when it is a numeral of
        // the new one, else refused: the field never empties.
        { "iv", 0, 1, QStringLiteral("iv") },
        { "iv", 0, 2, QStringLiteral("IV") },
        { "0", 0, 3, std::nullopt },
        { "0", 0, 1, std::nullopt },
        { "x7", 0, 1, std::nullopt },
        { "99999999", 0, 1, std::nullopt },
        // Roman and alphabetic to the others.
        { "xlii", 1, 0, QStringLiteral("42") },
        { "XII", 2, 3, QStringLiteral("l") },
        { "l", 3, 0, QStringLiteral("12") },
        { "aa", 3, 1, QStringLiteral("xxvii") },
        { "iv", 1, 2, QStringLiteral("IV") },
        { "ab", 3, 4, QStringLiteral("AB") },
        { "7", 0, 0, QStringLiteral("7") },
        // Invalid numerals are refused, never read as 2147483647.
        { "x1", 1, 0, std::nullopt },
        { "q", 2, 3, std::nullopt },
        { "a1", 3, 0, std::nullopt },
        { "a-", 4, 1, std::nullopt },
    };
    for (const Case& c : cases)
        EXPECT_EQ(VRL_convertNumeral(QString::fromUtf8(c.text), c.from, c.to), c.expected)
            << c.text << " " << c.from << "->" << c.to;
}

TEST(PagePopovers, RelabelKeepsTheStartNumberAcrossStyles)
{
    pagetools_test::Documents docs;
    PDFVarnelDocument* document = docs.open(QStringLiteral("ABC"));
    VRL_PagesListView view(document, nullptr);
    VRL_RelabelViewController relabel(view.controller());
    relabel.startField()->setText(QStringLiteral("12"));
    relabel.numeralStylePopupButton()->setCurrentIndex(2);
    EXPECT_EQ(relabel.startField()->text(), QStringLiteral("XII"));
    relabel.numeralStylePopupButton()->setCurrentIndex(3);
    EXPECT_EQ(relabel.startField()->text(), QStringLiteral("l"));
    relabel.numeralStylePopupButton()->setCurrentIndex(0);
    EXPECT_EQ(relabel.startField()->text(), QStringLiteral("12"));
    // An invalid numeral stays as typed.
    plat::FakeBeep beep;
    relabel.numeralStylePopupButton()->setCurrentIndex(1);
    relabel.startField()->setText(QStringLiteral("iz"));
    relabel.numeralStylePopupButton()->setCurrentIndex(0);
    EXPECT_EQ(relabel.startField()->text(), QStringLiteral("iz"));
    EXPECT_EQ(beep.count(), 1);

    // Relabelling acts on the selection and asks to close.
    view.controller()->selectRows({ 0, 1 });
    relabel.numeralStylePopupButton()->setCurrentIndex(1);
    relabel.startField()->setText(QStringLiteral("ii"));
    relabel.prefixField()->setText(QStringLiteral("p."));
    QSignalSpy closed(&relabel, &VRL_PagePopover::closeRequested);
    relabel.performRelabelAction();
    EXPECT_EQ(closed.count(), 1);
    EXPECT_EQ(document->objectInPagesAtIndex(0)->label(), QStringLiteral("p.ii"));
    EXPECT_EQ(document->objectInPagesAtIndex(1)->label(), QStringLiteral("p.iii"));
}

TEST(PagePopovers, RenameAndEveryNthPage)
{
    pagetools_test::Documents docs;
    PDFVarnelDocument* document = docs.open(QStringLiteral("ABCDEFGHIJ"));
    VRL_PagesListView view(document, nullptr);
    view.controller()->selectRows({ 1 });

    VRLSelectEveryNthPageViewController every(view.controller());
    every.textField()->setText(QStringLiteral("3"));
    every.performSelection();
    EXPECT_EQ(view.controller()->selectedRows(), (QList<qint64> { 1, 4, 7 }));
    every.textField()->setText(QStringLiteral("none"));
    every.performSelection();
    EXPECT_EQ(view.controller()->selectedRows(), (QList<qint64> { 1, 4, 7 }));
    // A number past the largest one the field holds skips every page after
    // the first, as the largest would.
    view.controller()->selectRows({ 2 });
    every.textField()->setText(QStringLiteral("99999999999999999999"));
    every.performSelection();
    EXPECT_EQ(view.controller()->selectedRows(), (QList<qint64> { 2 }));
    view.controller()->selectRows({ 1, 4, 7 });

    VRL_RenameSourceNameViewController rename(view.controller());
    rename.sourceNameTextField()->setText(QString());
    rename.performRenameAction();
    EXPECT_EQ(pagetools_test::Documents::names(document), QStringLiteral("ACDFGIJ"));
    EXPECT_EQ(document->undoManager()->undoActionName(), QStringLiteral("Rename sources"));
}

} // namespace
