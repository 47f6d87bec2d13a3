// Scripts that end, land their changes or fail with an error a user can act
// on, through the real batch run of the program: serialising any element
// ends, a runaway script stops at the time limit, the first document
// information write lands, a wrong destination changes no link, a throw in
// a forEach callback fails the script, a read-only file is not replaced,
// a save under a file size limit fails with the reason, values outside a
// property's codes or range fail, and errors name the
// object, the line, the path and the reason with the PDF library's
// messages folded.
#include "model/VRL_PDFDocument.h"

#include "platform/pdf/PDFDocument.h"
#include "platform/testing/TestFiles.h"
#include "tests/support/Corpus.h"

#include "tests/scripting/BatchEnvironment.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <cerrno>
#include <cstring>
#include <sys/resource.h>

namespace {

QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class ScriptSafety : public TwoPageBatchTest
{
};

} // namespace

// An annotation's action leads back to the annotation, an outline item's to
// the item: JSON.stringify of either ends (with the expression naming it),
// because one thing of the program is one object of the script.
TEST_F(ScriptSafety, SerialisingAnyElementEnds)
{
    expectRuns({
        { "var d = app.documents.item(1), p = d.pages.item(1);\n"
          "var l = p.annotationLinks.make({scriptingBounds: [10, 10, 50, 20], actionType: 'GoTo', "
          "actionPageIndex: 2});\n"
          "var o = d.outlines.make({label: 'Start', actionType: 'GoTo', actionPage: p});\n"
          "[JSON.stringify(l), JSON.stringify({item: o, action: o.action}), l.mouseUpAction.container === "
          "l,\n"
          " d.pages.item(1) === p, JSON.stringify(d.pages)]",
            0,
            R"(["\"app.documents.item(1).pages.item(1).scriptingAnnotations.item(1)\"",)"
            R"("{\"item\":\"app.documents.item(1).outlines.item(1)\",)"
            R"(\"action\":\"app.documents.item(1).outlines.item(1).action\"}",true,true,)"
            R"("[\"app.documents.item(1).pages.item(1)\",\"app.documents.item(1).pages.item(2)\"]"])",
            "" },
    });
}

// A script that never ends is stopped at the limit the user sets, also in a
// callback the engine's own code calls.
TEST_F(ScriptSafety, AScriptPastTheTimeLimitIsStopped)
{
    env.insert(QStringLiteral("VARNEL_SCRIPT_TIME_LIMIT"), QStringLiteral("1"));
    QElapsedTimer took;
    took.start();
    expectRuns({
        { "var n = 0;\nfor (;;) ++n;", 1, "", "error -1712: The script ran longer than scripts may (1 s" },
        { "var a = [1, 2, 3];\na.sort(function () { for (;;) {} });", 1, "", "error -1712:" },
    });
    EXPECT_LT(took.elapsed(), 20000);
}

// The first write of a document information field on a file without any
// lands, in the document and in the file saved.
TEST_F(ScriptSafety, TheFirstDocumentInformationWriteLands)
{
    const QString saved = dir.filePath(QStringLiteral("Titled.pdf"));
    expectRuns({
        { "var d = app.documents.item(1);\nd.titleAttributeForScripting = 'T1';\n"
          "d.save({File: '"
                + saved.toUtf8() + "'});\n[d.titleAttributeForScripting, d.authorAttributeForScripting]",
            0, R"(["T1",""])", "" },
    });
    EXPECT_TRUE(plat::testing::qpdfCheck(saved).passed());
    const auto reopened = plat::PDFDocument::fromFile(saved);
    ASSERT_TRUE(reopened);
    EXPECT_EQ(reopened->documentAttributes().value(plat::PDFDocumentAttribute::Title).toString(), "T1");
}

// changeDestination with anything but a page of the document (and a point)
// fails with error 6 and leaves the link leading where it led.
TEST_F(ScriptSafety, AWrongDestinationLeavesTheLinkAsItWas)
{
    const QString saved = dir.filePath(QStringLiteral("Linked.pdf"));
    expectRuns({
        { "var d = app.documents.item(1), p = d.pages.item(1);\n"
          "var a = p.annotationLinks.make({scriptingBounds: [10, 10, 50, 20], actionType: 'GoTo', "
          "actionPageIndex: 2}).mouseUpAction;\n"
          "var errors = [['two'], [null], [d.pages.item(2), 'abc'], [d.pages.item(2), [NaN, 1]], [5, [1, 2]]]"
          ".map(function (args) {\n"
          "  try { a.changeDestination.apply(a, args); return 'changed'; } catch (e) { return e.number; } "
          "});\n"
          "d.save({File: '"
                + saved.toUtf8() + "'});\n[errors, p.annotationLinks.item(1).actionPageIndex]",
            0, "[[6,6,6,6,6],2]", "" },
    });
    EXPECT_TRUE(plat::testing::qpdfCheck(saved).passed());
    expectRuns(
        { { "app.documents.item(1).pages.item(1).annotationLinks.item(1).actionPageIndex", 0, "2", "" } },
        saved);
}

// Qt's engine lands a throw out of a forEach callback that holds a
// try/catch in that catch at the next call: element lists and arrays alike
// fail the script at the throw's line.
TEST_F(ScriptSafety, AThrowInAForEachCallbackFailsTheScript)
{
    const QByteArray callback = "function (x) {\n"
                                "  try { JSON.parse('1'); } catch (e) { }\n"
                                "  throw new Error('stop');\n"
                                "});\n"
                                "'went on'";
    expectRuns({
        { "app.documents.item(1).pages.forEach(" + callback, 1, "", "error -2700: stop (line 3)" },
        { "[1, 2, 3].forEach(" + callback, 1, "", "error -2700: stop (line 3)" },
    });
    // The comparator of sort, which the engine mishandles the same way.
    const QByteArray comparator = "function (a, b) {\n"
                                  "  try { JSON.parse('1'); } catch (e) { }\n"
                                  "  throw new Error('stop');\n"
                                  "});\n"
                                  "'went on'";
    expectRuns({
        { "[3, 1, 2].sort(" + comparator, 1, "", "error -2700: stop (line 3)" },
        // A sort that does not throw still sorts as the language says:
        // stable, numbers as text without a comparator, undefined last.
        { "[10, 9, 1, undefined, 2].sort().join(',') + ' ' + [[2, 'a'], [1, 'b'], [2, 'c'], [1, 'd']]"
          ".sort(function (a, b) { return a[0] - b[0]; }).map(function (x) { return x[1]; }).join('')",
            0, "\"1,10,2,9, bdac\"", "" },
    });
}

// d.save() does not replace a file the user may not write: error 8 with the
// path and the reason, and the bytes stay.
TEST_F(ScriptSafety, AReadOnlyFileIsNotReplaced)
{
    ASSERT_TRUE(
        QFile::setPermissions(pdf, QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther));
    const QByteArray before = fileBytes(pdf);
    expectRuns({
        { "var d = app.documents.item(1);\nd.pages.item(1).ovals.make({});\nd.save();", 1, "",
            "error 8: Unable to save " + pdf.toUtf8() + ": The file " + pdf.toUtf8()
                + " is read-only: you may not write it. (line 3)" },
    });
    EXPECT_EQ(fileBytes(pdf), before);
}

// A save under a file size limit smaller than the file fails with error 8
// and the reason, instead of the system ending the program: the file stays
// as it was and no temporary file is left beside it.
TEST_F(ScriptSafety, ASaveUnderAFileSizeLimitFailsWithTheReason)
{
    const QByteArray before = fileBytes(pdf);
    const QString script = writeScript(dir, QStringLiteral("s.js"),
        "var d = app.documents.item(1);\nd.pages.item(1).ovals.make({});\nd.save();");
    QProcess run;
    run.setProcessEnvironment(env);
    const rlim_t limit = rlim_t(before.size() / 2);
    run.setChildProcessModifier([limit] {
        struct rlimit r
        {
        };
        ::getrlimit(RLIMIT_FSIZE, &r);
        r.rlim_cur = limit;
        ::setrlimit(RLIMIT_FSIZE, &r);
    });
    run.start(QStringLiteral(VARNEL_PROGRAM),
        { QStringLiteral("--script"), script, QStringLiteral("--no-window"), pdf });
    ASSERT_TRUE(run.waitForFinished(60000));
    EXPECT_EQ(run.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(run.exitCode(), 1);
    const QByteArray err = run.readAllStandardError();
    EXPECT_TRUE(err.contains("error 8: Unable to save " + pdf.toUtf8())) << err.toStdString();
    EXPECT_TRUE(err.contains(std::strerror(EFBIG))) << err.toStdString();
    EXPECT_EQ(fileBytes(pdf), before);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name),
        (QStringList { QStringLiteral("Two.pdf"), QStringLiteral("s.js") }));
}

// A value outside a property's codes or range fails with error 6 naming the
// property, and changes nothing.
TEST_F(ScriptSafety, ValuesOutsideAPropertysCodesOrRangeFail)
{
    expectRuns({
        { "var d = app.documents.item(1), p = d.pages.item(1);\n"
          "var o = p.rectangles.make({scriptingStrokeStyle: 'BdSl'}), n = p.annotationTexts.make({});\n"
          "var b = p.annotationButtonWidgets.make({fieldName: 'b', scriptingControlType: 'ChBx'});\n"
          "var tries = [\n"
          " function () { d.pageLabelModeForScripting = 'XXXX'; },\n"
          " function () { d.pageLabelOddPagesJustificationForScripting = 'Zzzz'; },\n"
          " function () { p.scriptingForcedDisplayBox = 'zz'; },\n"
          " function () { p.proportionateScalingAlignmentForScripting = 'xxxx'; },\n"
          " function () { o.scriptingStrokeStyle = 'nope'; },\n"
          " function () { o.scriptingFillBlendMode = 'mix!'; },\n"
          " function () { o.scriptingOpacity = 7; },\n"
          " function () { o.scriptingLineWidth = -1; },\n"
          " function () { n.iconType = 'Nope'; },\n"
          " function () { n.scriptingBorderStyle = 'BdXx'; },\n"
          " function () { n.actionType = 'Jump'; },\n"
          " function () { b.state = 5; },\n"
          " function () { d.watermarks.make({name: 'W', rotation: 1e30}); },\n"
          " function () { d.watermarks.make({name: 'W', opacity: 2}); },\n"
          " function () { d.watermarks.make({name: 'W', scriptingPageDistribution: 'evry'}); },\n"
          " function () { p.ovals.make({scriptingFillBlendMode: 'xxxx'}); },\n"
          " function () { p.polygons.make({numberOfSides: 100000}); },\n"
          " function () { p.annotationSquares.make({color: 'not a colour'}); },\n"
          " function () { p.annotationLines.make({scriptingEndLineShape: 'Arrw'}); }\n"
          "].map(function (f) { try { f(); return 'accepted'; } catch (e) { return e.number; } });\n"
          "[tries.every(function (n) { return n === 6; }), tries.length, o.scriptingStrokeStyle,\n"
          " o.scriptingOpacity, d.watermarks.length, p.ovals.length, p.polygons.length,\n"
          " p.annotationSquares.length, b.state]",
            0, R"([true,19,"BdSl",1,0,0,0,0,0])", "" },
        { "app.documents.item(1).pages.item(1).rectangles.make({}).scriptingStrokeStyle = 'nope'", 1, "",
            "error 6: Invalid value for scriptingStrokeStyle: one of StNo, BdSl" },
    });
}

// Errors name the object as the script names it (no addresses), and the
// line of the script, also when they come out of an element list.
TEST_F(ScriptSafety, ErrorsNameTheObjectAndTheLine)
{
    expectRuns({
        { "var p = app.documents.item(1).pages.item(2);\n\np.nosuch();", 1, "",
            "error -2700: Property 'nosuch' of object app.documents.item(1).pages.item(2) is not a function "
            "(line 3)" },
        { "var p = app.documents.item(1).pages.item(1);\np.ovals.make({scriptingBounds: [NaN, 1, 2, 3]});", 1,
            "",
            "error 6: Invalid value for scriptingBounds: every number must be finite and no larger than "
            "10000000 in size. (line 2)" },
    });
}

// The PDF library's messages about a damaged file come once per kind, with
// their count, instead of thousands of lines around the script's error.
TEST_F(ScriptSafety, TheLibrarysMessagesAreFolded)
{
    const auto entry = varnel::test::corpusEntry(QStringLiteral("hostile-deeply-nested-objects.pdf"));
    if (!entry)
        GTEST_SKIP() << "corpus absent";
    varnel::test::noteCorpusFileUsed(*entry);
    QProcess run;
    run.setProcessEnvironment(env);
    run.start(QStringLiteral(VARNEL_PROGRAM),
        { QStringLiteral("--script"), writeScript(dir, QStringLiteral("fail.js"), "app.documents.item(2)"),
            QStringLiteral("--no-window"), entry->path });
    ASSERT_TRUE(run.waitForFinished(60000));
    EXPECT_EQ(run.exitCode(), 1);
    const QList<QByteArray> lines = run.readAllStandardError().trimmed().split('\n');
    qsizetype same = 0;
    for (const QByteArray& line : lines)
        same += line.contains("invalid key in dict");
    EXPECT_LE(same, 2);
    EXPECT_LT(lines.size(), 40);
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_TRUE(lines.last().startsWith("error -1728:")) << lines.last().constData();
}
