// Contents lines read as outline entries: cleaning, special terms, page
// labels at either end, look-ahead, joining, numbering levels; and the tree
// the generators build from them.
#include "outlines/ContentsLine.h"
#include "outlines/ContentsOutlines.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>

namespace {

TQOutlineGenerationSpecialTerm term(const QString& s, std::initializer_list<int> options)
{
    TQOutlineGenerationSpecialTerm t;
    t.string = s;
    for (int o : options)
        t.setOption(o, true);
    return t;
}

std::vector<VRL_ContentsItem> itemsOf(const QStringList& lines, qint64 page = 0)
{
    std::vector<VRL_ContentsItem> items;
    double y = 700;
    for (const QString& line : lines) {
        items.push_back({ line, QRectF(72, y, 300, 12), page });
        y -= 14;
    }
    return items;
}

// Page labels "i", "ii", then "1".."20" (page index = label + 1).
QStringList labels()
{
    QStringList l { QStringLiteral("i"), QStringLiteral("ii") };
    for (int i = 1; i <= 20; ++i)
        l << QString::number(i);
    return l;
}

TEST(ContentsLine, CleansLeaderDotsAndSeparators)
{
    const struct
    {
        const char* in;
        const char* out;
    } cases[] = {
        { "Chapter 3 ....... 17", "Chapter 3 17" },
        { "Tools\u00B7\u00B7\u00B7\u00B712", "Tools 12" },
        { "...Intro . . . 4.", " Intro 4" }, // spaces are not trimmed here
        { "A\nB\rC\u000BD\u000CE", "A B C D E" },
        { "  two   spaces  ", " two spaces " },
    };
    for (const auto& c : cases)
        EXPECT_EQ(VRL_ContentsLineParser::cleanupOutlineCandidateString(QString::fromUtf8(c.in)),
            QString::fromUtf8(c.out))
            << c.in;
    EXPECT_TRUE(VRL_ContentsLineParser::cleanupOutlineCandidateString(QString()).isNull());
}

TEST(ContentsLine, ParsesATableOfLines)
{
    const VRL_SpecialTerms terms = { term(QStringLiteral("Table of Contents"), { 6, 7 }),
        term(QStringLiteral("Chapter"), { 2, 3, 7 }), term(QStringLiteral("Part"), {}),
        term(QStringLiteral("Part One"), {}), term(QStringLiteral("Appendix"), { 1, 3 }) };
    const struct
    {
        const char* line;
        int location;
        int style;
        const char* label;
        const char* pageLabel; // "-" none
        qint64 page;
        int term;
    } cases[] = {
        // page label at the end, leader dots
        { "Tools ......... 12", 0, 0, "Tools", "12", 13, -1 },
        { "Tools .17", 0, 0, "Tools", "17", 18, -1 },
        { "Tools 17!", 0, 0, "Tools", "17", 18, -1 },
        // page label at the start
        { "12 Tools and more", 1, 0, "Tools and more", "12", 13, -1 },
        // a label no page bears stays in the text
        { "Tools 99", 0, 0, "Tools 99", "99", -1, -1 },
        // no page label location
        { "Tools 12", 2, 0, "Tools 12", "-", -1, -1 },
        // the term with a trailer: hidden term, the trailer once in front
        { "Chapter 3 Introduction", 0, 0, "3 Introduction", "-", -1, 1 },
        // terms found case-insensitively unless they match case
        { "part 2 tools 5", 0, 0, "Part 2 tools 5", "-", -1, 2 },
        { "chapter 2 tools", 0, 0, "chapter 2 tools", "tools", -1, -1 },
        // the longer of two matching terms wins
        { "Part One Basics", 0, 0, "Part One Basics", "-", -1, 3 },
        // numbering style: the term after one leading word is found, not removed
        { "2.4 Chapter Tools 7", 0, 1, "2.4 Chapter Tools 7", "-", -1, 1 },
        // a term that carries the page label
        { "Appendix A Tables 20", 0, 0, "Appendix A Tables", "20", 21, 4 },
        // nothing left after removals
        { "17", 0, 0, "", "17", 18, -1 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const VRL_ContentsLineParser parser(terms, c.location, c.style, labels());
        const auto lines = parser.parseAll(itemsOf({ QString::fromUtf8(c.line) }, 3));
        ASSERT_EQ(lines.size(), 1u);
        const auto& line = lines[0];
        EXPECT_EQ(line.outlineLabelText, QString::fromUtf8(c.label));
        if (QByteArray(c.pageLabel) == "-")
            EXPECT_TRUE(line.targetPageLabel.isNull()) << line.targetPageLabel.toStdString();
        else
            EXPECT_EQ(line.targetPageLabel, QString::fromUtf8(c.pageLabel));
        EXPECT_EQ(line.targetPage, c.page);
        EXPECT_EQ(line.specialTerm, c.term);
        EXPECT_EQ(line.sourcePage, 3);
    }
}

TEST(ContentsLine, TermsLinkToTheirOwnPageOrLookAhead)
{
    const VRL_ContentsLineParser parser(
        VRL_defaultSpecialTerms() << term(QStringLiteral("Part"), {}), 0, 0, labels());
    // "Table of Contents" alone: the label of the page it stands on, no target page.
    auto lines = parser.parseAll(itemsOf({ QStringLiteral("Table of Contents") }, 1));
    EXPECT_EQ(lines[0].targetPageLabel, QStringLiteral("ii"));
    EXPECT_EQ(lines[0].targetPage, -1);
    EXPECT_EQ(lines[0].outlineLabelText, QStringLiteral("Table of Contents"));

    // A bare term takes the page label of the next line that has one.
    const auto items = itemsOf({ QStringLiteral("Part"), QStringLiteral("Overview"),
        QStringLiteral("Tools .... 9"), QStringLiteral("Part") });
    lines = parser.parseAll(items);
    EXPECT_EQ(lines[0].outlineLabelText, QStringLiteral("Part"));
    EXPECT_EQ(lines[0].targetPageLabel, QStringLiteral("Overview"));
    EXPECT_TRUE(lines[3].targetPageLabel.isNull()) << "the last line has nothing to look ahead to";
    // One line made alone gives what the whole table gives.
    for (size_t i = 0; i < items.size(); ++i)
        EXPECT_EQ(parser.parse(items, i).targetPageLabel, lines[i].targetPageLabel) << i;
}

TEST(ContentsLine, LooksAheadInLinearTime)
{
    // Lines of a bare term without page labels: each looks ahead to the end,
    // which must not cost the square of the lines nor deep calls.
#if defined(__SANITIZE_ADDRESS__)
    // The address sanitizer's test runs unwind the whole stack at every
    // allocation, about a millisecond for each line: 1,000 lines still take
    // minutes if each looks ahead line by line.
    constexpr int count = 1000;
    constexpr qint64 limitMs = 5000;
#elif defined(__SANITIZE_THREAD__)
    constexpr int count = 10000;
    constexpr qint64 limitMs = 10000; // the sanitizer slows every step about tenfold
#else
    constexpr int count = 10000;
    constexpr qint64 limitMs = 1000;
#endif
    const VRL_ContentsLineParser parser({ term(QStringLiteral("Part"), {}) }, 0, 0, labels());
    QStringList text;
    for (int i = 0; i < count; ++i)
        text << QStringLiteral("Part");
    const auto items = itemsOf(text);
    QElapsedTimer timer;
    timer.start();
    const auto lines = parser.parseAll(items);
    EXPECT_LT(timer.elapsed(), limitMs);
    ASSERT_EQ(lines.size(), size_t(count));
    EXPECT_TRUE(lines.front().targetPageLabel.isNull());
    EXPECT_EQ(lines.front().outlineLabelText, QStringLiteral("Part"));
}

TEST(ContentsLine, JoinsAndCountsNumberingLevels)
{
    TQOutlineGenerationLine a;
    a.rawLine = QStringLiteral("A long title that");
    a.outlineLabelText = QString();
    a.bounds = QRectF(72, 700, 200, 12);
    TQOutlineGenerationLine b;
    b.rawLine = QStringLiteral("Introduction 4");
    b.outlineLabelText = QStringLiteral("Introduction");
    b.targetPage = 5;
    b.targetPageLabel = QStringLiteral("4");
    b.bounds = QRectF(72, 686, 220, 12);
    a.appendLine(b);
    EXPECT_EQ(a.outlineLabelText, QStringLiteral(" Introduction"));
    EXPECT_EQ(a.targetPage, 5);
    EXPECT_EQ(a.rawLine, QStringLiteral("A long title that Introduction 4"));
    EXPECT_EQ(a.bounds, QRectF(72, 686, 220, 26));

    const struct
    {
        const char* raw;
        unsigned level;
    } levels[] = { { "2.4.1 Tools", 2 }, { "3. Setup", 1 }, { "Introduction", 0 }, { " 2.4 x", 0 } };
    for (const auto& l : levels) {
        TQOutlineGenerationLine line;
        line.rawLine = QString::fromLatin1(l.raw);
        EXPECT_EQ(line.textNumberingLevel(), l.level) << l.raw;
    }
}

TEST(ContentsLine, SpecialTermsKeepTheirKeyedFormAndReadOnlyExpectedTypes)
{
    auto t = term(QStringLiteral("Chapter"), { 1, 2, 9 });
    const QVariantMap map = t.toVariant();
    EXPECT_EQ(map.value(QStringLiteral("hasPageNumber")), QVariant(true));
    EXPECT_EQ(map.value(QStringLiteral("ignore")), QVariant(true));
    EXPECT_EQ(TQOutlineGenerationSpecialTerm::fromVariant(map), t);
    QVariantMap hostile = map;
    hostile.insert(QStringLiteral("string"), QVariant(42));
    hostile.insert(QStringLiteral("ignore"), QStringLiteral("yes"));
    const auto read = TQOutlineGenerationSpecialTerm::fromVariant(hostile);
    EXPECT_TRUE(read.string.isNull());
    EXPECT_FALSE(read.hideTerm);
    EXPECT_TRUE(VRL_specialTermsFromVariant({ QVariant(QStringLiteral("x")), map }).size() == 1);
}

// Entries made of lines joined until one names a page, then placed in a tree.
struct TreeCase
{
    const char* name;
    int style;
    QStringList lines;
    std::vector<double> margins;
    const char* tree; // label(children) ...
};

QString describe(const std::vector<VRL_OutlineRecord>& records, int parent = -1)
{
    QStringList parts;
    for (size_t i = 0; i < records.size(); ++i)
        if (records[i].parent == parent) {
            QString part = records[i].label;
            const QString children = describe(records, int(i));
            if (!children.isEmpty())
                part += QLatin1Char('(') + children + QLatin1Char(')');
            parts << part;
        }
    return parts.join(QLatin1Char(' '));
}

TEST(ContentsTree, BuildsLevelsInTheThreeStyles)
{
    const std::vector<TreeCase> cases = {
        { "visual", 0, { "Aaa 1", "Bbb 2", "Ccc 3", "Ddd 4", "Eee 5" }, { 72, 90, 90, 108, 72 },
            "Aaa(Bbb Ccc(Ddd)) Eee" },
        { "visual within 4 points", 0, { "Aaa 1", "Bbb 2" }, { 72, 75.5 }, "Aaa Bbb" },
        { "links", 0, { "Aaa 1", "Bbb 2", "Ccc 3", "Ddd 4", "Eee 5" }, { 72, 90, 108, 90, 72 },
            "Aaa(Bbb(Ccc) Ddd) Eee" },
        { "numbering", 1, { "1 Intro 1", "1.1 Scope 2", "1.2 Terms 3", "2 Setup 4" }, {},
            "1 Intro(1.1 Scope 1.2 Terms) 2 Setup" },
        // a level without a recorded parent goes to the top level
        { "numbering orphan", 1, { "1 Intro 1", "1.1.1 Detail 2", "1.2 Terms 3" }, {},
            "1 Intro(1.1.1 Detail) 1.2 Terms" },
        { "flat", 2, { "1 Aaa 1", "1.1 Bbb 2", "Ccc 3" }, {}, "1 Aaa 1.1 Bbb Ccc" },
        { "joined title", 2, { "A title over", "two lines 7", "Next 8" }, {}, "A title over two lines Next" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        VRL_OutlineGenerationRequest request;
        request.indentationStyle = c.style;
        request.specialTerms = {};
        const VRL_ContentsLineParser parser(request.specialTerms, 0, c.style, labels());
        const auto entries = VRL_ContentsOutlines::entriesFromLines(parser, itemsOf(c.lines), true);
        const auto records = VRL_ContentsOutlines::buildTree(
            entries, c.margins, request, labels(), std::vector<double>(22, 792), {});
        EXPECT_EQ(describe(records), QString::fromLatin1(c.tree));
    }
}

TEST(ContentsTree, OutdentLiftsItsEntryAndPushesTheNext)
{
    VRL_OutlineGenerationRequest request;
    request.specialTerms = { term(QStringLiteral("Part"), { 1, 8 }) };
    const VRL_ContentsLineParser parser(request.specialTerms, 0, 0, labels());
    const auto entries = VRL_ContentsOutlines::entriesFromLines(
        parser, itemsOf({ "Alpha 1", "Beta 2", "Part Two 3", "Gamma 4" }), true);
    const auto records = VRL_ContentsOutlines::buildTree(
        entries, { 72, 90, 90, 90 }, request, labels(), std::vector<double>(22, 792), {});
    EXPECT_EQ(describe(records), QStringLiteral("Alpha(Beta) Part Two(Gamma)"));
}

TEST(ContentsTree, TargetsTheLastPageBearingTheLabelOrTheFirstPage)
{
    QStringList l = labels();
    l[10] = QStringLiteral("3"); // "3" on pages 4 and 10
    VRL_OutlineGenerationRequest request;
    request.indentationStyle = VRL_IndentFlat;
    request.guessTargetPoints = true;
    const VRL_ContentsLineParser parser({}, 0, 2, l);
    // pages found through the line's own look-up (the first page) become
    // entries; the tree takes the last page bearing the label.
    const auto entries
        = VRL_ContentsOutlines::entriesFromLines(parser, itemsOf({ "Three 3", "Dots .5" }), true);
    const auto records = VRL_ContentsOutlines::buildTree(entries, {}, request, l,
        std::vector<double>(22, 500), [](qint64 page, const QString& label) -> std::optional<QPointF> {
            if (label == QStringLiteral("Three"))
                return QPointF(page, 100);
            return std::nullopt;
        });
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].pageIndex, 10);
    EXPECT_EQ(records[0].point, QPointF(10, 100));
    EXPECT_EQ(records[1].pageIndex, 6);
    EXPECT_EQ(records[1].point, QPointF(VRL_UnspecifiedCoordinate, 500));
}

TEST(ContentsTree, ReadingOrderIsColumnsThenTopToBottom)
{
    // Left column x 72..200, right column x 300..420, given shuffled; two
    // overlapping links on one line are ordered by height alone.
    const std::vector<QRectF> links
        = { QRectF(300, 700, 120, 12), QRectF(72, 680, 128, 12), QRectF(72, 700, 128, 12),
              QRectF(300, 680, 120, 12), QRectF(150, 660, 100, 12), QRectF(72, 660, 90, 12) };
    const auto order = VRL_ContentsOutlines::readingOrder(links);
    EXPECT_EQ(order, (std::vector<size_t> { 2, 1, 4, 5, 0, 3 }));
    // Any input sorts without complaint (a strict weak ordering).
    std::vector<QRectF> many;
    for (int i = 0; i < 500; ++i)
        many.push_back(QRectF((i * 37) % 400, (i * 53) % 700, 10 + (i * 7) % 90, 12));
    EXPECT_EQ(VRL_ContentsOutlines::readingOrder(many).size(), many.size());
}

} // namespace
