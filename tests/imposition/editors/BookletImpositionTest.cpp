// The booklet settings turned into a template: the sheet turned to suit the
// pages, the page order of magazines and signatures, every chosen mark kept
// by a rebuild, the mark toggles' bits and the proposed export names.
#include "imposition/editors/BookletImposition.h"

#include "imposition/ImposedDocument.h"
#include "imposition/ImpositionTemplate.h"
#include "imposition/PaperSizes.h"
#include "tests/imposition/ImpositionTestSupport.h"

#include <gtest/gtest.h>

using namespace BookletImposition;

// With one row and two columns the block is twice the page width by one page height, and that
// shape alone decides which way the sheet lies, whatever way it was stored. Pages of 200 x 300
// make a 400 x 300 block, so landscape; 100 x 300 makes 200 x 300, so portrait. At 100 x 200 the
// block is a 200 x 200 square, and the tie goes to landscape.
TEST(BookletImposition, TheSheetTurnsToHoldTheBlockOfPages)
{
    const QSizeF a4(595, 842);
    struct Case
    {
        const char* what;
        QSizeF stored;
        QSizeF page;
        QSizeF expected;
    };
    const Case cases[] = {
        { "upright pages side by side: landscape", a4, QSizeF(200, 300), QSizeF(842, 595) },
        { "a landscape sheet stays landscape", QSizeF(842, 595), QSizeF(200, 300), QSizeF(842, 595) },
        { "pages twice as tall as wide: a square block, still landscape", a4, QSizeF(100, 200),
            QSizeF(842, 595) },
        { "pages taller than twice their width: portrait", QSizeF(842, 595), QSizeF(100, 300), a4 },
        { "no pages: the zero size", a4, QSizeF(), QSizeF(0, 0) },
    };
    for (const Case& c : cases)
        EXPECT_EQ(orientedSheetSize(c.stored, c.page, 1, 2), c.expected) << c.what;
}

// Each case runs the whole path from settings through makeTemplate and layoutImposition, then
// reads back the page numbers side by side. A signature size of 0 means a magazine, where all
// sheets nest into one fold.
TEST(BookletImposition, MagazinesAndSignaturesPlaceThePagesForFolding)
{
    struct Case
    {
        const char* what;
        quint32 sheetsPerSignature;
        qint64 pages;
        // One string for each side of a sheet, front before back, with the page numbers from left
        // to right.
        QStringList sides;
    };
    // The two pages on a side add up to one more than the first and last page of their signature
    // allow for: 8 + 1 and 2 + 7 both give 9 in the nested magazine. With one sheet per signature
    // the sums are 5 for pages 1 to 4 and 13 for pages 5 to 8.
    const Case cases[] = {
        { "four pages, magazine", 0, 4, { "4 1", "2 3" } },
        { "eight pages, magazine: two nested sheets", 0, 8, { "8 1", "2 7", "6 3", "4 5" } },
        { "eight pages, one sheet per signature", 1, 8, { "4 1", "2 3", "8 5", "6 7" } },
    };
    for (const Case& c : cases) {
        VRLCommonImpositionDefaults settings;
        settings.numberOfSheetsPerSignature = c.sheetsPerSignature;
        VRL_ImposedPDFDocument d;
        d.setSourceDocument(imptest::pages(c.pages));
        d.setImpositionTemplate(makeTemplate(settings, QSizeF(842, 595)));
        // The placements mean nothing without a finished layout, so a failure here ends the test,
        // including the cases still to come.
        ASSERT_TRUE(d.layoutImposition().ok()) << c.what;
        EXPECT_EQ(imptest::placements(d), c.sides) << c.what;
    }
}

TEST(BookletImposition, TheTemplateTakesTheSettingsAndEveryChosenMark)
{
    VRLCommonImpositionDefaults settings;
    settings.gutters = QSizeF(18, 18);
    // The rectangle is only a carrier for four margin lengths; it is not an area on the sheet.
    settings.margins = QRectF(20, 20, 20, 20);
    settings.slotSizeMode = 2;
    settings.paperThickness = 0.25;
    settings.numberOfSheetsPerSignature = 70000; // the template holds 16 bits
    settings.proofingMarkFlags = RegistrationMarks | BleedMarks | TrimMarks | ColorBar | GrayBar;
    const auto t = makeTemplate(settings, QSizeF(842, 595));
    EXPECT_EQ(t->rows(), 1);
    EXPECT_EQ(t->columns(), 2);
    EXPECT_EQ(t->sheetSize(), QSizeF(842, 595));
    EXPECT_EQ(t->horizontalInterGroupGutter(), 18);
    EXPECT_EQ(t->columnGroupingBy(), 1);
    EXPECT_EQ(t->sheetMarginsOddPages(), settings.margins);
    EXPECT_EQ(t->sheetMarginsEvenPages(), settings.margins);
    EXPECT_EQ(t->slotSizeMode(), 2);
    EXPECT_EQ(t->sheetThickness(), 0.25);
    // 70000 is capped at 65535. Plain truncation to 16 bits would give 4464, a wrong but
    // believable signature size.
    EXPECT_EQ(t->sheetsPerSignature(), 0xffff);
    EXPECT_TRUE(t->centersContentsWithinSheetMargins());
    EXPECT_TRUE(t->derivesMarksFromSourcePages());
    EXPECT_EQ(t->trimMarkHorizontalLength(), 15);
    EXPECT_EQ(t->trimMarkVerticalGap(), 5);
    // A rebuild keeps every mark the menu shows on, with what it needs to show.
    for (Mark mark : kAllMarks)
        EXPECT_TRUE(templateDrawsMark(*t, mark)) << int(mark);
    EXPECT_EQ(t->drawnRegistrationMarks(), kRegistrationPositions);
    EXPECT_EQ(t->registrationMarkPageGap(), 10);
    EXPECT_EQ(t->tintBarSquareSize(), 15);

    // With the grey bar as the only flag, the square size has to come from that flag alone, not
    // from the colour bar. The second template also shows that marks absent from the flags stay
    // off.
    settings.proofingMarkFlags = GrayBar;
    const auto grey = makeTemplate(settings, QSizeF(842, 595));
    EXPECT_TRUE(grey->drawsGrayBar());
    EXPECT_FALSE(grey->drawsTrimMarks());
    EXPECT_GT(grey->tintBarSquareSize(), 0) << "a grey bar without squares draws nothing";
}

TEST(BookletImposition, TogglesRecordTheirBitsAndKeepPositionsWhenTurnedOff)
{
    VRLCommonImpositionDefaults settings;
    auto t = makeTemplate(settings, QSizeF(842, 595));
    // One call changes both the template and the settings, so a later rebuild from the settings
    // agrees with what is drawn now.
    toggleMark(*t, settings, RegistrationMarks);
    EXPECT_TRUE(t->drawsRegistrationMarks());
    EXPECT_EQ(settings.proofingMarkFlags, RegistrationMarks);
    // Eleven positions: every one but the left centre.
    EXPECT_EQ(t->drawnRegistrationMarks(), 0xBFFu);
    EXPECT_FALSE(t->drawnRegistrationMarks() & 0x400);
    // Adding the left centre by hand makes the positions differ from the default 0xBFF, so a
    // toggle that reset them would show up below.
    t->setDrawnRegistrationMarks(t->drawnRegistrationMarks() | 0x400);
    toggleMark(*t, settings, RegistrationMarks);
    EXPECT_FALSE(t->drawsRegistrationMarks());
    EXPECT_EQ(settings.proofingMarkFlags, 0);
    EXPECT_EQ(t->drawnRegistrationMarks(), 0xFFFu) << "turning off keeps the positions";
    // Turning the marks on again must not bring back the default eleven positions.
    toggleMark(*t, settings, RegistrationMarks);
    EXPECT_EQ(t->drawnRegistrationMarks(), 0xFFFu);

    toggleMark(*t, settings, ColorBar);
    toggleMark(*t, settings, TrimMarks);
    EXPECT_EQ(settings.proofingMarkFlags, RegistrationMarks | ColorBar | TrimMarks);
    EXPECT_EQ(t->tintBarSquareSize(), 15);
    EXPECT_EQ(t->tintBarPageGap(), 10);
    // Only the colour bar's own bit is cleared, and the square size of 15 outlives the bar being
    // switched off.
    toggleMark(*t, settings, ColorBar);
    EXPECT_EQ(settings.proofingMarkFlags, RegistrationMarks | TrimMarks);
    EXPECT_EQ(t->tintBarSquareSize(), 15);
}

TEST(BookletImposition, ProposedNamesAndPaperItems)
{
    // The second argument is the number of sheets per signature: 0 names a magazine, 2 a book. A
    // document without a name falls back to Untitled.
    EXPECT_EQ(proposedFileName(QStringLiteral("Report"), 0), QStringLiteral("Report (Magazine).pdf"));
    EXPECT_EQ(proposedFileName(QString(), 2), QStringLiteral("Untitled (Book).pdf"));
    // Each placeholder takes the next value in order, so the first %d becomes 3 and the second 12.
    EXPECT_EQ(fillFormat(QStringLiteral("Saving page %d of %d"), QStringLiteral("%d"), { "3", "12" }),
        QStringLiteral("Saving page 3 of 12"));
    EXPECT_EQ(paperTitle(1006), QStringLiteral("A4"));
    EXPECT_EQ(paperTitle(1000), QStringLiteral("4A0"));
    EXPECT_EQ(paperTitle(3012), QStringLiteral("JIS B12"));
    EXPECT_EQ(paperTitle(4003), QStringLiteral("Tabloid/Ledger"));
    EXPECT_EQ(paperTitle(8011), QStringLiteral("SRA3"));
    // A code may lie in a known series and still name no paper; the title is then empty.
    EXPECT_TRUE(paperTitle(1013).isEmpty());
    // Every item is a code of the paper table, in the submenu of its series.
    for (const PaperSeries& series : paperSeries())
        for (const PaperItem& item : series.items) {
            // Integer division drops the last three digits and leaves the series: 3012 / 1000 is
            // 3.
            EXPECT_EQ(item.code / 1000, series.series) << item.title.toStdString();
            EXPECT_FALSE(PaperSizes::sizeForPaperCode(item.code).isEmpty()) << item.title.toStdString();
        }
}
