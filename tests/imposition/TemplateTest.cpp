// Templates: defaults, the grid and its slot arrays, paper sizes, integer
// points and step-and-repeat rules.
#include "imposition/ImpositionTemplate.h"
#include "imposition/PaperSizes.h"
#include "platform/notify/NotificationCenter.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// The parentheses of the call also shield the commas of the list, which would otherwise split the
// arguments of a test macro.
QList<qint64> seq(std::initializer_list<qint64> v)
{
    return QList<qint64>(v);
}

// Counts announcements of keys on a template.
struct Announcements
{
    // Observes each key on its own. The callback captures this, so the object must stay where it
    // was built and must not be copied while its tokens are held.
    explicit Announcements(VRL_ImpositionTemplate& t, const QStringList& keys)
    {
        for (const QString& key : keys)
            tokens.push_back(t.addObserver(key, [this, key](const plat::KVChange&) { seen.append(key); }));
    }
    std::vector<plat::Observation> tokens;
    QStringList seen;
};

} // namespace

TEST(ImpositionTemplate, NewTemplateHasTheDefaults)
{
    VRL_ImpositionTemplate t(QStringLiteral("ID-1"), QStringLiteral("Cards"));
    EXPECT_EQ(t.name(), QStringLiteral("Cards"));
    EXPECT_EQ(t.uniqueID(), QStringLiteral("ID-1"));
    EXPECT_EQ(t.rows(), 1);
    EXPECT_EQ(t.columns(), 1);
    EXPECT_EQ(t.pageSequenceFrontSide(), seq({ 1 }));
    EXPECT_EQ(t.pageSequenceBackSide(), seq({ 2 }));
    EXPECT_EQ(t.slotCreepIndexesFrontSide(), QList<TQIntegerPoint>({ { 0, 0 } }));
    EXPECT_EQ(t.slotCreepIndexesBackSide(), QList<TQIntegerPoint>({ { 0, 0 } }));
    EXPECT_EQ(t.sheetSize(), QSizeF(595, 842));
    EXPECT_EQ(t.contentFit(), 1);
    EXPECT_EQ(t.alignmentWithinSlot(), 5);
    EXPECT_EQ(t.contentScaling(), QPointF(1, 1));
    EXPECT_EQ(t.displayBoxForDrawingPages(), 2147483647);
    for (const QColor& c : { t.pageFrameColor(), t.slotFrameColor(), t.bleedMarkColor(), t.trimMarkColor(),
             t.registrationMarkColor() })
        EXPECT_EQ(c, QColor(Qt::black));
    EXPECT_EQ(t.bleedMarkHorizontalLength(), 10);
    EXPECT_EQ(t.trimMarkVerticalLength(), 10);
    EXPECT_EQ(t.registrationMarkCrosshairLength(), 15);
    EXPECT_EQ(t.registrationMarkInnerCircleDiameter(), 5);
    EXPECT_EQ(t.registrationMarkOuterCircleDiameter(), 10);
    ASSERT_EQ(t.colorBarColors().size(), 12);
    EXPECT_EQ(t.colorBarColors()[0], QColor::fromRgbF(1, 1, 0));
    EXPECT_EQ(t.colorBarColors()[9], QColor::fromRgbF(0.6f, 0.4f, 0.2f));
    ASSERT_EQ(t.grayBarColors().size(), 11);
    // The middle of the eleven greys, hence one half of each component.
    EXPECT_EQ(t.grayBarColors()[5], QColor::fromRgbF(0.5, 0.5, 0.5));
    EXPECT_EQ(t.drawnRegistrationMarks(), 0u);
    EXPECT_TRUE(t.stepAndRepeatRules().isEmpty());

    VRL_ImpositionTemplate unnamed;
    EXPECT_EQ(unnamed.name(), QStringLiteral("New Imposition Template"));
    // 36 characters is the length of a UUID in text form without braces: 32 hex digits and 4
    // hyphens.
    EXPECT_EQ(unnamed.uniqueID().size(), 36);
    EXPECT_NE(unnamed.uniqueID(), VRL_ImpositionTemplate().uniqueID());
    const QString old = unnamed.uniqueID();
    EXPECT_NE(unnamed.resetUniqueID(), old);
}

TEST(ImpositionTemplate, GridKeepsOneEntryPerSlotInEveryArray)
{
    VRL_ImpositionTemplate t;
    Announcements a(t, { "rows", "columns" });
    ASSERT_TRUE(t.setRowsColumns(2, 2).ok());
    EXPECT_EQ(a.seen, QStringList({ "rows", "columns" }));
    EXPECT_EQ(t.pageSequenceFrontSide(), seq({ 1, 2, 3, 4 }));
    // Growing keeps the entries already there and gives each new one its slot number: the back
    // keeps its 2 in the first slot and then gets 2, 3 and 4.
    EXPECT_EQ(t.pageSequenceBackSide(), seq({ 2, 2, 3, 4 }));
    EXPECT_EQ(t.slotCreepIndexesFrontSide().size(), 4);
    EXPECT_EQ(t.slotCreepIndexesBackSide(), QList<TQIntegerPoint>(4));
    ASSERT_TRUE(t.setRowsColumns(1, 1).ok());
    // Shrinking cuts from the end, so the first entry survives with its value.
    EXPECT_EQ(t.pageSequenceFrontSide(), seq({ 1 }));
    EXPECT_EQ(t.pageSequenceBackSide(), seq({ 2 }));

    // The same grid announces nothing and leaves arrays as they are.
    a.seen.clear();
    // The list is handed out by reference, so it can be given a length that does not fit the grid;
    // three entries for one slot show whether the next call touches it.
    t.pageSequenceFrontSide() = seq({ 7, 8, 9 });
    ASSERT_TRUE(t.setRowsColumns(1, 1).ok());
    EXPECT_TRUE(a.seen.isEmpty());
    EXPECT_EQ(t.pageSequenceFrontSide().size(), 3);

    ASSERT_TRUE(t.setRows(3).ok());
    EXPECT_EQ(a.seen, QStringList({ "rows" }));
    // Zero is an accepted count, unlike a negative one. It leaves no slots, so the slot arrays
    // become empty.
    ASSERT_TRUE(t.setRowsColumns(0, 3).ok());
    EXPECT_TRUE(t.pageSequenceFrontSide().isEmpty());
    EXPECT_TRUE(t.slotCreepIndexesBackSide().isEmpty());
    EXPECT_EQ(t.slotsPerSheetSide(), 0u);
}

TEST(ImpositionTemplate, GridOutsideTheLimitsIsRefusedWithAMessage)
{
    VRL_ImpositionTemplate t;
    // One past the limit in each direction, one negative, and 65536, which would turn into the
    // accepted 0 if it were cut to 16 bits before the check. The pairs are qint64 so that such
    // values reach setRowsColumns unchanged.
    for (auto [r, c] : { std::pair<qint64, qint64> { 101, 1 }, { 1, 101 }, { -1, 2 }, { 65536, 65536 } }) {
        const ImpositionStatus s = t.setRowsColumns(r, c);
        EXPECT_FALSE(s.ok()) << r << " x " << c;
        EXPECT_TRUE(s.error.contains(QStringLiteral("100"))) << s.error.toStdString();
        EXPECT_EQ(t.rows(), 1);
        EXPECT_EQ(t.pageSequenceFrontSide().size(), 1);
    }
    // The limit itself is allowed: 100 x 100 = 10,000 slots, each with an entry.
    EXPECT_TRUE(t.setRowsColumns(100, 100).ok());
    EXPECT_EQ(t.pageSequenceBackSide().size(), 10000);
}

TEST(ImpositionTemplate, SelfDuplicatingLayouts)
{
    struct Case
    {
        QList<qint64> front, back;
        bool split;
        bool expected;
    };
    // The two true cases have every page twice on its side, in whatever order: 1 1 2 2 as well as
    // 1 2 1 2. A single entry repeats nothing, one side without repeats, such as { 1, 2 }, is
    // enough for false, and so are sides of unequal length. Split halves give false even for the
    // lists of the first case.
    const Case cases[] = {
        { { 1, 1, 2, 2 }, { 3, 3, 4, 4 }, false, true },
        { { 1, 2, 1, 2 }, { 3, 4, 4, 3 }, false, true },
        { { 1 }, { 1 }, false, false },
        { { 1, 2 }, { 2, 2 }, false, false },
        { { 1, 1, 1 }, { 2, 2 }, false, false },
        { { 1, 1, 2, 2 }, { 3, 3, 4, 4 }, true, false },
    };
    for (const Case& c : cases) {
        VRL_ImpositionTemplate t;
        // Only the lists are set and the grid stays 1 x 1, so the answer comes from the sequences
        // and not from rows and columns.
        t.pageSequenceFrontSide() = c.front;
        t.pageSequenceBackSide() = c.back;
        t.setSplitHalves(c.split);
        EXPECT_EQ(t.isSelfDuplicatingLayout(), c.expected) << c.front.size() << " " << c.split;
    }
}

TEST(ImpositionTemplate, MemberAccessorsChangeOneMemberAndAnnounceTheirKeys)
{
    VRL_ImpositionTemplate t;
    Announcements a(
        t, { "sheetSize", "sheetWidth", "fixedSlotSize", "fixedSlotWidth", "sheetMarginsEvenPages" });
    // The margins share one rectangle, with the bottom in y and the top in height; each call
    // leaves the member of the other alone.
    t.setSheetMarginEvenPagesTop(20);
    t.setSheetMarginEvenPagesBottom(5);
    EXPECT_EQ(t.sheetMarginsEvenPages(), QRectF(0, 5, 0, 20));
    t.setSheetWidth(700);
    EXPECT_EQ(t.sheetSize(), QSizeF(700, 842));
    t.setFixedSlotWidth(50);
    EXPECT_EQ(t.fixedSlotSize(), QSizeF(50, 0));
    // What is announced differs by setting: a single margin announces the key of the whole
    // rectangle, the sheet width only its own key and not sheetSize, the fixed slot width first
    // the size and then itself.
    EXPECT_EQ(a.seen,
        QStringList({ "sheetMarginsEvenPages", "sheetMarginsEvenPages", "sheetWidth", "fixedSlotSize",
            "fixedSlotWidth" }));

    // The arguments are slot index, side and page; side 1 is the back, whose 2 becomes 9.
    t.setSlotIndexOfSide(0, 1, 9);
    t.setSlotIndexOfSide(5, 0, 9); // past the sequence: nothing
    EXPECT_EQ(t.pageSequenceBackSide(), seq({ 9 }));
    EXPECT_EQ(t.pageSequenceFrontSide(), seq({ 1 }));
}

TEST(ImpositionTemplate, EverySettingIsReachedByItsKey)
{
    VRL_ImpositionTemplate t;
    // Reading: each key gives what its getter gives.
    EXPECT_EQ(t.valueForKey(QStringLiteral("contentFit")).toLongLong(), 1);
    EXPECT_EQ(t.valueForKey(QStringLiteral("sheetSize")).toSizeF(), QSizeF(595, 842));
    EXPECT_EQ(t.valueForKey(QStringLiteral("registrationMarkCrosshairLength")).toDouble(), 15);
    EXPECT_EQ(t.valueForKey(QStringLiteral("stepAndRepeat")).toBool(), false);
    EXPECT_EQ(t.valueForKey(QStringLiteral("pageSequenceBackSide")).toList(), QVariantList({ qint64(2) }));
    EXPECT_EQ(t.valueForKey(QStringLiteral("colorBarColors")).toList().size(), 12);

    struct Case
    {
        const char* key;
        QVariant value;
        std::function<bool(const VRL_ImpositionTemplate&)> check;
    };
    // The cases run on one template and add up. The last sets 3 columns on one row, which the
    // check of slotsPerSheetSide after the loop relies on: 1 x 3 = 3.
    const std::vector<Case> cases = {
        { "sheetMarginEvenPagesTop", 20.0,
            [](auto& t) { return t.sheetMarginsEvenPages() == QRectF(0, 0, 0, 20); } },
        { "trimBoxBoundsLeft", 7.0, [](auto& t) { return t.trimBoxBounds() == QRectF(7, 0, 0, 0); } },
        { "sheetWidth", 1000.0, [](auto& t) { return t.sheetSize() == QSizeF(1000, 842); } },
        { "fixedSlotHeight", 50.0, [](auto& t) { return t.fixedSlotSize() == QSizeF(0, 50); } },
        { "contentScalingX", 0.5, [](auto& t) { return t.contentScaling() == QPointF(0.5, 1); } },
        { "drawsTrimMarks", true, [](auto& t) { return t.drawsTrimMarks(); } },
        { "stepAndRepeat", true, [](auto& t) { return t.isStepAndRepeat(); } },
        { "alignmentWithinSlot", 9, [](auto& t) { return t.alignmentWithinSlot() == 9; } },
        { "trimMarkColor", QColor(Qt::red), [](auto& t) { return t.trimMarkColor() == QColor(Qt::red); } },
        { "name", QStringLiteral("By key"), [](auto& t) { return t.name() == QLatin1String("By key"); } },
        { "columns", 3, [](auto& t) { return t.columns() == 3 && t.pageSequenceFrontSide().size() == 3; } },
    };
    for (const Case& c : cases) {
        // Made anew for each case, so it listens only for the key of that case and must hear it
        // exactly once.
        Announcements heard(t, { QLatin1String(c.key) });
        EXPECT_TRUE(t.setValueForKey(c.value, QLatin1String(c.key))) << c.key;
        EXPECT_TRUE(c.check(t)) << c.key;
        EXPECT_EQ(heard.seen, QStringList({ QLatin1String(c.key) })) << c.key;
    }
    // Refused: a grid beyond its limits, a key the template has not, a
    // derived value; a cleared number leaves the setting as it was.
    EXPECT_FALSE(t.setValueForKey(101, QStringLiteral("rows")));
    EXPECT_EQ(t.rows(), 1);
    EXPECT_FALSE(t.setValueForKey(1, QStringLiteral("noSuchSetting")));
    EXPECT_FALSE(t.setValueForKey(4, QStringLiteral("slotsPerSheetSide")));
    EXPECT_EQ(t.valueForKey(QStringLiteral("slotsPerSheetSide")).toULongLong(), 3u);
    t.setSheetThickness(0.1);
    // An empty QVariant stands for the cleared number. The 0.1 is found again in full double
    // precision, unlike after a trip through the dictionary.
    t.setValueForKey(QVariant(), QStringLiteral("sheetThickness"));
    EXPECT_EQ(t.sheetThickness(), 0.1);
}

TEST(PaperSizes, EveryCodeGivesItsSizeAndBack)
{
    const QList<qint64> codes = PaperSizes::allPaperCodes();
    ASSERT_EQ(codes.size(), 86);
    EXPECT_EQ(codes.front(), 1000);
    EXPECT_EQ(codes.back(), 8014);
    // Codes that share a size give the lower one back.
    const QHash<qint64, qint64> shared { { 8003, 1002 }, { 5000, 4000 }, { 5001, 4003 }, { 6001, 4005 } };
    for (qint64 code : codes) {
        const QSizeF s = PaperSizes::sizeForPaperCode(code);
        ASSERT_GT(s.width(), 0) << code;
        EXPECT_LE(s.width(), s.height()) << code;
        EXPECT_EQ(PaperSizes::paperCodeForSize(s), shared.value(code, code)) << code;
        EXPECT_EQ(PaperSizes::paperCodeForSize(s.transposed()), shared.value(code, code)) << code;
    }
}

TEST(PaperSizes, KnownSizesAndCodesOutsideTheList)
{
    // This is A4 in points: 210 mm / 25.4 x 72 = 595.2756. Such sizes do not fall on whole points,
    // hence the tolerance.
    EXPECT_NEAR(PaperSizes::sizeForPaperCode(1006).width(), 595.27559049, 1e-6);
    EXPECT_NEAR(PaperSizes::sizeForPaperCode(1006).height(), 841.889763693, 1e-6);
    EXPECT_EQ(PaperSizes::sizeForPaperCode(4001), QSizeF(612, 1008));
    EXPECT_NEAR(PaperSizes::sizeForPaperCode(8011).width(), 907.08661408, 1e-6);
    EXPECT_NEAR(PaperSizes::sizeForPaperCode(8011).height(), 1275.59055105, 1e-6);
    // Besides values out of range, these include numbers in the gaps between codes, such as 1014
    // and 4008; both kinds give an empty size.
    for (qint64 code : { 999, 1014, 2012, 4008, 9000, 0, -1006 })
        EXPECT_EQ(PaperSizes::sizeForPaperCode(code), QSizeF(0, 0)) << code;

    // The lookup allows small differences: 595 x 842 and 595.4 x 841.6 both find 1006, whose size
    // is about 595.28 x 841.89. It is still narrow enough to tell 865 x 1295 from 864 x 1296.
    // Without a match it returns 0, which is not a paper code.
    const std::pair<QSizeF, qint64> lookups[]
        = { { { 842, 595 }, 1006 }, { { 595, 842 }, 1006 }, { { 612, 792 }, 4000 }, { { 864, 1296 }, 4005 },
              { { 865, 1295 }, 8014 }, { { 600, 800 }, 0 }, { { 595.4, 841.6 }, 1006 } };
    for (const auto& [size, code] : lookups)
        EXPECT_EQ(PaperSizes::paperCodeForSize(size), code) << size.width() << " x " << size.height();
}

TEST(IntegerPoint, TextForms)
{
    // Odd input still gives a point: a part that is missing or not a number counts as 0, and a
    // number too large for qint64 stops at the largest value.
    const std::pair<const char*, TQIntegerPoint> cases[]
        = { { "{12, -3}", { 12, -3 } }, { "{7,8}", { 7, 8 } }, { "{ x, 4}", { 0, 4 } }, { "{5}", { 5, 0 } },
              { "", { 0, 0 } }, { "{99999999999999999999, 1}", { std::numeric_limits<qint64>::max(), 1 } } };
    for (const auto& [text, point] : cases)
        EXPECT_EQ(TQIntegerPoint::fromString(QString::fromLatin1(text)), point) << text;
    EXPECT_EQ(TQIntegerPoint(7, 8).string(), QStringLiteral("{7, 8}"));
    EXPECT_EQ(TQIntegerPoint(2, -1).string(), QStringLiteral("{2, -1}"));
}

TEST(StepRepeatRule, EverySetterPostsAndTheDictionaryReadsBack)
{
    VRL_StepRepeatRule rule;
    int posted = 0;
    auto& nc = plat::NotificationCenter::defaultCenter();
    // The rule is given as the sender too, so that posts of other rules are not counted.
    auto token = nc.addObserver(
        &rule, VRL_StepRepeatRuleChanged, &rule, [&](const plat::Notification&) { ++posted; });
    // The same value twice: the setter posts each time without comparing it with the old value, so
    // posted reaches 2.
    ASSERT_TRUE(rule.setDistributionAmount(0));
    ASSERT_TRUE(rule.setDistributionAmount(0));
    EXPECT_EQ(posted, 2);
    EXPECT_FALSE(rule.setDistributionAmount(-1));
    EXPECT_FALSE(rule.setDistributionAmount(VRL_StepRepeatRule::kMaxDistributionAmount + 1));
    EXPECT_EQ(posted, 2);
    EXPECT_TRUE(rule.insertObjectInPageRangesAtIndex(std::nullopt, 0)); // posts, inserts nothing
    EXPECT_EQ(posted, 3);
    EXPECT_FALSE(rule.removeObjectFromPageRangesAtIndex(0)); // out of range: nothing, no post
    EXPECT_EQ(posted, 3);
    rule.setDistributionAmount(4);
    // A cleared amount becomes 0, which is why it is set to 4 first.
    rule.setNilValueForKey(QStringLiteral("distributionAmount"));
    EXPECT_EQ(rule.distributionAmount(), 0u);
    nc.removeObserver(token);

    plat::PlistDict d;
    d.insert(QStringLiteral("ruleType"), plat::PlistValue(qint64(1)));
    d.insert(QStringLiteral("pageRanges"), plat::PlistValue(plat::PlistArray { "{1, 0}", "{4, 2}" }));
    d.insert(QStringLiteral("distributionType"), plat::PlistValue(qint64(0)));
    d.insert(QStringLiteral("distributionAmount"), plat::PlistValue(qint64(6)));
    const auto read = VRL_StepRepeatRule::fromDictionary(plat::PlistValue(d));
    ASSERT_TRUE(read.ok());
    EXPECT_EQ(read.value->pageRanges(), QList<plat::StringRange>({ { 1, 0 }, { 4, 2 } }));
    EXPECT_EQ(read.value->distributionAmount(), 6u);
    // Equal only if the rule writes exactly these four keys, with the ranges in the same text
    // form.
    EXPECT_EQ(read.value->dictionary(), plat::PlistValue(d));

    // Reading refuses a negative amount as the setter does, and the whole rule fails with it.
    d.insert(QStringLiteral("distributionAmount"), plat::PlistValue(qint64(-2)));
    EXPECT_FALSE(VRL_StepRepeatRule::fromDictionary(plat::PlistValue(d)).ok());
}
