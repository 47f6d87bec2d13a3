/*
 * Checks how exported files are named and which pages go into each: explode groups, even and odd
 * files, outline entries and selections. These functions only compute paths and page ranges, so
 * most tests compare strings and number pairs without touching the disk. Titles, labels and source
 * names come from documents, so several tests feed in path-like text and check that the result
 * stays one name in the target folder. The last test uses a real folder, because the panel's name
 * check depends on which files exist there.
 */
#include "commands/ExportNames.h"
#include "document/PanelNameCheck.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

using namespace VRL_ExportNames;
// The panels' name check lives with the document's panels.
using NameCheckContext = VRL_PanelNameCheck::Context;
using VRL_PanelNameCheck::invalidDestinationText;
using VRL_PanelNameCheck::validateFileName;

namespace {

// Drops the folder, so tests that care where a file goes check the absolute path separately.
QStringList fileNames(const QList<PageGroup>& groups)
{
    QStringList names;
    for (const PageGroup& g : groups)
        names << QFileInfo(g.path).fileName();
    return names;
}

// Pairs of the first page, counted from 0, and the number of pages.
QList<QPair<qint64, qint64>> ranges(const QList<PageGroup>& groups)
{
    QList<QPair<qint64, qint64>> r;
    for (const PageGroup& g : groups)
        r << qMakePair(g.first, g.count);
    return r;
}

} // namespace

TEST(ExportNames, SafeComponentKeepsNamesInsideTheFolder)
{
    struct Case
    {
        QString in;
        QString out;
    };
    // Slashes and backslashes become hyphens and control characters vanish. The dots of a path may
    // stay, since without a separator they lead to no parent folder; a name that is just one or
    // two dots, or empty, gives way to the fallback.
    const Case cases[] = {
        { "Chapter 1", "Chapter 1" },
        { "  padded  ", "padded" },
        { "a/b\\c", "a-b-c" },
        { "../../etc/passwd", "..-..-etc-passwd" },
        { "..", "Fallback" },
        { ".", "Fallback" },
        { "", "Fallback" },
        { "line\nbreak\ttab\x01", "linebreaktab" },
        { "/", "-" },
    };
    for (const Case& c : cases) {
        const QString out = safeComponent(c.in, QStringLiteral("Fallback"));
        EXPECT_EQ(out, c.out) << c.in.toStdString();
        EXPECT_FALSE(out.contains(QLatin1Char('/')));
        // The path has the two slashes of /tmp/x and one before the name; a fourth would mean that
        // the name had opened a folder of its own.
        EXPECT_EQ(
            QDir(QStringLiteral("/tmp/x")).filePath(out + QStringLiteral(".pdf")).count(QLatin1Char('/')), 3);
    }
    // Long names are cut to whole characters within the byte limit.
    const QString longName = QString(300, QChar(0x00e9)) + QString::fromUtf16(u"\U0001F600");
    // 300 characters of two bytes each make 600 bytes, and the last character adds four more, so
    // the limit must be counted in UTF-8 bytes and not in characters.
    const QString cut = safeComponent(longName, QStringLiteral("x"));
    EXPECT_LE(cut.toUtf8().size(), MaxComponentBytes);
    EXPECT_EQ(cut.toUtf8().size(), MaxComponentBytes);
    // A high surrogate at the end would be the first half of a character cut in two.
    EXPECT_FALSE(cut.back().isHighSurrogate());
}

TEST(ExportNames, ExplodeNamesFollowNumbersLabelsAndSourceNames)
{
    const QString base = QStringLiteral("/out/Report.pdf");
    ExplodeNaming numbers;
    // Seven pages in threes give two full groups and a rest of one page, which is named by a
    // single number instead of a range.
    EXPECT_EQ(fileNames(explodeGroups(base, 7, 3, numbers)),
        QStringList({ "Report 1-3.pdf", "Report 4-6.pdf", "Report 7.pdf" }));
    EXPECT_EQ(ranges(explodeGroups(base, 7, 3, numbers)),
        (QList<QPair<qint64, qint64>> { { 0, 3 }, { 3, 3 }, { 6, 1 } }));
    // Shifts the numbers in the names: the group starting at page index 3 becomes 104-106.
    numbers.firstNumber = 101;
    EXPECT_EQ(fileNames(explodeGroups(base, 7, 3, numbers)),
        QStringList({ "Report 101-103.pdf", "Report 104-106.pdf", "Report 107.pdf" }));
    numbers.firstNumber = 1;
    EXPECT_EQ(fileNames(explodeGroups(base, 3, 1, numbers)),
        QStringList({ "Report 1.pdf", "Report 2.pdf", "Report 3.pdf" }));
    EXPECT_EQ(fileNames(explodeGroups(base, 7, 50, numbers)), QStringList({ "Report 1-7.pdf" }));
    // A group size of 0 gives no groups at all, as does a document without pages.
    EXPECT_TRUE(explodeGroups(base, 7, 0, numbers).isEmpty());
    EXPECT_TRUE(explodeGroups(base, 0, 3, numbers).isEmpty());

    const QStringList roman = { "i", "ii", "iii", "iv", "v", "vi", "vii" };
    ExplodeNaming labels;
    // This special value takes the numbers from labelOf, which is asked with page indexes from 0:
    // the first group spans indexes 0 to 2 and so is named i-iii.
    labels.firstNumber = UsePageLabels;
    labels.labelOf = [&](qint64 i) { return roman.value(i); };
    EXPECT_EQ(fileNames(explodeGroups(base, 7, 3, labels)),
        QStringList({ "Report i-iii.pdf", "Report iv-vi.pdf", "Report vii.pdf" }));
    // A label that is a path stays one name in the folder; a missing label
    // gives the page number.
    labels.labelOf = [](qint64 i) { return i == 0 ? QStringLiteral("../../x") : QString(); };
    const QList<PageGroup> hostile = explodeGroups(base, 2, 1, labels);
    EXPECT_EQ(fileNames(hostile), QStringList({ "Report ..-..-x.pdf", "Report 2.pdf" }));
    for (const PageGroup& g : hostile)
        EXPECT_EQ(QFileInfo(g.path).absolutePath(), QStringLiteral("/out"));

    ExplodeNaming source;
    // The source name replaces the stem of the base path. It changes at index 3, just where the
    // second group starts, so no group here mixes two sources.
    source.sourceNameOf = [](qint64 i) { return i < 3 ? QStringLiteral("Scan") : QStringLiteral("a/b"); };
    EXPECT_EQ(fileNames(explodeGroups(base, 7, 3, source)),
        QStringList({ "Scan 1-3.pdf", "a-b 4-6.pdf", "a-b 7.pdf" }));
}

TEST(ExportNames, EvenAndOddFilesAreNamedAfterThePagesTheyHold)
{
    const EvenOddPaths plain = evenOddPaths(QStringLiteral("/out/Report.pdf"));
    EXPECT_EQ(plain.odd, QStringLiteral("/out/Report [Odd Pages].pdf"));
    EXPECT_EQ(plain.even, QStringLiteral("/out/Report [Even Pages].pdf"));
    // Exporting to a name that already carries either suffix gives the same pair again; the
    // suffixes do not pile up.
    for (const QString& again :
        { QStringLiteral("/out/Report [Even Pages].pdf"), QStringLiteral("/out/Report [Odd Pages].pdf") }) {
        const EvenOddPaths p = evenOddPaths(again);
        EXPECT_EQ(p.odd, plain.odd);
        EXPECT_EQ(p.even, plain.even);
    }
}

TEST(ExportNames, OutlinePlanFollowsTheEntries)
{
    const QList<OutlineRow> rows = { { "A", 0 }, { "B", 3 }, { "C", 8 } };
    // The arguments after the rows are the chosen rows, where an empty set means all of them, the
    // page count, and whether a group also takes the page on which the next entry starts. Without
    // that, A runs from 0 up to 3, B up to 8 and C to the end at 12.
    const OutlinePlan off = outlineGroups(QStringLiteral("/out"), rows, {}, 12, false);
    EXPECT_EQ(ranges(off.groups), (QList<QPair<qint64, qint64>> { { 0, 3 }, { 3, 5 }, { 8, 4 } }));
    EXPECT_EQ(fileNames(off.groups), QStringList({ "A.pdf", "B.pdf", "C.pdf" }));
    EXPECT_TRUE(off.skipped.isEmpty());
    const OutlinePlan on = outlineGroups(QStringLiteral("/out"), rows, {}, 12, true);
    // A and B each gain the first page of the entry after them; C already ends with the document
    // and stays at 4 pages.
    EXPECT_EQ(ranges(on.groups), (QList<QPair<qint64, qint64>> { { 0, 4 }, { 3, 6 }, { 8, 4 } }));
    // Only B chosen: it ends where the row after it in the list begins.
    const OutlinePlan onlyB = outlineGroups(QStringLiteral("/out"), rows, { 1 }, 12, false);
    EXPECT_EQ(ranges(onlyB.groups), (QList<QPair<qint64, qint64>> { { 3, 5 } }));

    // Two entries on one page: the first gets that page, the second none.
    const OutlinePlan same
        = outlineGroups(QStringLiteral("/out"), { { "A", 2 }, { "B", 2 }, { "C", 5 } }, {}, 8, false);
    EXPECT_EQ(ranges(same.groups), (QList<QPair<qint64, qint64>> { { 2, 1 }, { 5, 3 } }));
    EXPECT_EQ(same.skipped.size(), 1);

    // No destination, or an end before the start: skipped and told.
    const OutlinePlan bad = outlineGroups(QStringLiteral("/out"),
        { { "Lost", -1 }, { "Late", 6 }, { "Early", 2 }, { "Out", 40 } }, {}, 10, false);
    // Lost has no page, Late at 6 is followed by an entry at 2, and Out lies past the 10 pages.
    // Early stays, and its end is held to the document's: 10 - 2 = 8 pages.
    EXPECT_EQ(fileNames(bad.groups), QStringList({ "Early.pdf" }));
    EXPECT_EQ(ranges(bad.groups), (QList<QPair<qint64, qint64>> { { 2, 8 } }));
    EXPECT_EQ(bad.skipped.size(), 3);

    // Equal titles get distinct names; hostile titles stay in the folder.
    const OutlinePlan names = outlineGroups(QStringLiteral("/out"),
        { { "Intro", 0 }, { "intro", 1 }, { "../../evil", 2 }, { "", 3 } }, {}, 4, false);
    // Titles that differ only in case count as equal, because on some file systems they would name
    // the same file. An empty title becomes Untitled.
    EXPECT_EQ(fileNames(names.groups),
        QStringList({ "Intro.pdf", "intro 2.pdf", "..-..-evil.pdf", "Untitled.pdf" }));
    for (const PageGroup& g : names.groups)
        EXPECT_EQ(QFileInfo(g.path).absolutePath(), QStringLiteral("/out"));
}

TEST(ExportNames, SelectionFileName)
{
    // The page indexes count from 0 and the names from 1; equal first and last pages give one
    // number.
    EXPECT_EQ(selectionFileName(QStringLiteral("Report"), 4, 4), QStringLiteral("Report 5.pdf"));
    EXPECT_EQ(selectionFileName(QStringLiteral("Report"), 2, 6), QStringLiteral("Report 3-7.pdf"));
    EXPECT_EQ(selectionFileName(QStringLiteral("../x"), 0, 0), QStringLiteral("..-x 1.pdf"));
}

TEST(ExportNames, ConfirmedNamesAreCheckedByThePanelsPrompt)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    NameCheckContext c;
    c.folder = dir.path();
    c.pageCount = 7;
    c.pagesPerFile = 3;

    struct Case
    {
        bool require, user, owner, ignore;
        QString prompt;
        QString expected;
    };
    // An empty answer means the name is refused. That happens only in the first row: saving with a
    // required password, a user password but no owner password, and no wish to ignore it. The
    // other rows change one of these conditions or the prompt and get a name back.
    const Case cases[] = {
        { true, true, false, false, "Save", "" },
        { true, false, true, false, "Save", "Doc.pdf" },
        { false, false, false, false, "Save", "Doc.pdf" },
        { true, true, false, true, "Save", "Doc.pdf" },
        { true, true, false, false, "Export", "Doc.pdf" },
        { true, true, false, false, "Explode by Outlines", "Doc.pdf" },
        { false, false, false, false, "Split", "Doc.pdf [Odd Pages]" },
    };
    for (const Case& k : cases) {
        c.requirePasswordToOpen = k.require;
        c.hasUserPassword = k.user;
        c.hasOwnerPassword = k.owner;
        c.ignoreSafety = k.ignore;
        EXPECT_EQ(validateFileName(QStringLiteral("Doc.pdf"), k.prompt, c), k.expected)
            << k.prompt.toStdString();
    }
    // Starts from a fresh context, so the flags set by the last table row do not carry over.
    c = NameCheckContext { dir.path(), 7, 3 };
    c.requirePasswordToOpen = true;
    c.hasUserPassword = true;
    EXPECT_TRUE(invalidDestinationText(QStringLiteral("/x/Doc.pdf"), QStringLiteral("Save"), c)
                    .endsWith(QStringLiteral("(Require Password:YES UP:YES OP:NO)")));

    // The explode prompt maps the name to the first of its files that exists,
    // else the last one.
    c.requirePasswordToOpen = false;
    EXPECT_EQ(validateFileName(QStringLiteral("R"), QStringLiteral("Explode"), c), QStringLiteral("R 4-6"));
    QFile existing(QDir(dir.path()).filePath(QStringLiteral("R 1-3.pdf")));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.close();
    EXPECT_EQ(validateFileName(QStringLiteral("R"), QStringLiteral("Explode"), c), QStringLiteral("R 1-3"));
    // Pages per file of 0 never loops.
    c.pagesPerFile = 0;
    EXPECT_FALSE(validateFileName(QStringLiteral("R"), QStringLiteral("Explode"), c).isEmpty());
    // The split prompt names the even file when it exists.
    QFile even(QDir(dir.path()).filePath(QStringLiteral("R [Even Pages].pdf")));
    ASSERT_TRUE(even.open(QIODevice::WriteOnly));
    even.close();
    // The context still has 0 pages per file here, which makes no difference to the split prompt.
    EXPECT_EQ(
        validateFileName(QStringLiteral("R"), QStringLiteral("Split"), c), QStringLiteral("R [Even Pages]"));
}
