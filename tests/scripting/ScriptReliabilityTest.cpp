// What an automation user relies on, through the real batch run of the
// program: changes read as changes inside the script, every uncaught throw
// is a failure with its line, one script leaves nothing behind for the next,
// runaway memory ends the script and not the program, no setting is ignored
// in silence, and exports write the pages and the kind of file asked for.
#include "document/PDFVarnelDocument.h"
#include "model/AnnotationExtensions.h"
#include "model/VRL_PDFDocument.h"
#include "model/VRL_PDFPage.h"
#include "scripting/ScriptEngine.h"
#include "scripting/ScriptService.h"

#include "platform/notify/NotificationCenter.h"
#include "platform/pdf/PDFAnnotation.h"
#include "platform/testing/TestFiles.h"
#include "platform/ui/DocumentController.h"
#include "platform/undo/UndoManager.h"
#include "tests/support/Corpus.h"

#include "tests/scripting/BatchEnvironment.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>
#include <QUrl>

namespace {

QByteArray contentsOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QByteArray headOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.read(5) : QByteArray();
}

class ScriptBatchReliability : public TwoPageBatchTest
{
};

} // namespace

// `if (d.modified) d.save()` saves the script's own changes.
TEST_F(ScriptBatchReliability, ADocumentReadsModifiedFromTheScriptsFirstChange)
{
    expectRuns({
        { "var d = app.documents.item(1), before = d.modified;"
          "d.pages.item(1).ovals.make({scriptingBounds: [10, 10, 50, 50]});"
          "var after = d.modified;"
          "if (d.modified) d.save({File: '"
                + out("Kept.pdf")
                + "'});"
                  "[before, after, d.modified]",
            0, "[false,true,false]", "" },
        // A property change of an annotation is a change too.
        { "var d = app.documents.item(1), p = d.pages.item(2);"
          "p.annotationSquares.make({scriptingBounds: [100, 100, 40, 40]});"
          "d.save({File: '"
                + out("Square.pdf")
                + "'});"
                  "var saved = d.modified; p.annotationSquares.item(1).scriptingLineWidth = 4; [saved, "
                  "d.modified]",
            0, "[false,true]", "" },
    });
    EXPECT_TRUE(plat::testing::qpdfCheck(dir.filePath(QStringLiteral("Kept.pdf"))).passed());
}

// Whatever a script throws fails it, with the line the throw came from; an
// error keeps its own number and message.
TEST_F(ScriptBatchReliability, EveryUncaughtThrowIsAFailureWithItsLine)
{
    expectRuns({
        { "var x = 1;\nthrow 'boom';", 1, "", "error -2700: Uncaught exception: boom (line 2)" },
        { "throw {reason: 'no title'};", 1, "",
            "error -2700: Uncaught exception: {\"reason\":\"no title\"} (line 1)" },
        { "\n\nthrow undefined;", 1, "", "error -2700: Uncaught exception: undefined (line 3)" },
        { "throw null;", 1, "", "error -2700: Uncaught exception: null (line 1)" },
        { "throw {number: 42, message: 'mine'};", 1, "", "error 42: mine" },
        { "function f() { throw new TypeError('bad'); }\nf();", 1, "", "error -2700: bad (line 1)" },
        // A throw that is caught is no failure.
        { "try { throw 'x'; } catch (e) { 'caught ' + e }", 0, "\"caught x\"", "" },
    });
}

// A runaway script is stopped at the memory bound; the run reports it and
// the program ends normally.
TEST_F(ScriptBatchReliability, AnAllocatingLoopEndsTheScriptNotTheProgram)
{
    env.insert(QStringLiteral("VARNEL_SCRIPT_MEMORY_MB"), QStringLiteral("200"));
    expectRuns({
        { "var a = []; for (;;) a.push(new Array(1 << 16).fill(1.5));", 1, "", "error -108:" },
        { "var s = 'x'; for (;;) { s += s; s.charAt(s.length - 1); }", 1, "", "error" },
        { "var a = []; for (;;) a.push({ v: a.length, w: 'item ' + a.length });", 1, "", "error -108:" },
        // Below the bound nothing changes.
        { "var a = []; for (var i = 0; i < 100000; ++i) a.push(i); a.length", 0, "100000", "" },
    });
}

// Settings and geometry a script gives either take effect or fail with the
// property's name.
TEST_F(ScriptBatchReliability, NoSettingIsIgnoredInSilence)
{
    expectRuns({
        { "var d = app.documents.item(1); d.sheetSizeForScripting = [1000, 700]; d.sheetSizeForScripting", 0,
            "[1000,700]", "" },
        { "app.documents.item(1).pages.item(1).ovals.make({scriptingBounds: [NaN, 10, 50, 50]})", 1, "",
            "error 6: Invalid value for scriptingBounds" },
        { "app.documents.item(1).pages.item(1).annotationSquares.make({scriptingBounds: [10, 10, Infinity, "
          "5]})",
            1, "", "error 6: Invalid value for scriptingBounds" },
        { "var o = app.documents.item(1).pages.item(1).rectangles.make({}); o.scriptingBounds = [0, 0, 1e40, "
          "1];",
            1, "", "error 6: Invalid value for scriptingBounds" },
        { "app.documents.item(1).pages.item(1).cropBoxForScripting = [NaN, 0, 0, 0]", 1, "",
            "error 6: Invalid value for cropBoxForScripting" },
        { "app.documents.item(1).sheetSizeForScripting = ['inf', 5]", 1, "",
            "error 6: Invalid value for sheetSizeForScripting" },
        { "app.documents.item(1).previewCanvas.displayBoxForScripting = 'Ecbx'", 1, "",
            "error 6: Can't set displayBoxForScripting" },
        { "app.documents.item(1).previewCanvas.displayBoxForScripting = 'what'", 1, "",
            "error 6: Invalid value for displayBoxForScripting" },
        // After a failure nothing was made.
        { "var p = app.documents.item(1).pages.item(1);"
          "try { p.ovals.make({scriptingBounds: [1, 2, NaN, 4]}); } catch (e) {} p.ovals.length",
            0, "0", "" },
        // A page without a media box is refused, not a crash of the program.
        { "app.documents.item(1).pages.make({mediaBoxForScripting: [0, 0, -5, 0]})", 1, "",
            "error 6: Invalid value for mediaBoxForScripting" },
        { "var d = app.documents.item(1);"
          "try { d.pages.make({mediaBoxForScripting: [0, 0, 0, 0]}); } catch (e) {} d.pageCount",
            0, "2", "" },
        // A box that would have no width or height is refused, not ignored
        // (the media box) or unset (the others).
        { "app.documents.item(1).pages.item(1).mediaBoxForScripting = [0, 0, -100, -100]", 1, "",
            "error 6: Invalid value for mediaBoxForScripting" },
        { "app.documents.item(1).pages.item(1).cropBoxForScripting = [500, 500, 500, 500]", 1, "",
            "error 6: Invalid value for cropBoxForScripting" },
        // Numbers a PDF file cannot hold as they are (past 32-bit whole
        // numbers, written without an exponent) are refused.
        { "app.documents.item(1).pages.item(1).mediaBoxForScripting = [0, 0, 3e9, 3e9]", 1, "",
            "error 6: Invalid value for mediaBoxForScripting" },
        { "app.documents.item(1).pages.item(1).annotationSquares.make({scriptingLineWidth: 1e20})", 1, "",
            "error 6: Invalid value for scriptingLineWidth" },
        { "app.documents.item(1).pages.item(1).annotationTextWidgets.make({fieldName: 'f', fontSize: 1e30})",
            1, "", "error 6: Invalid value for fontSize" },
        { "var a = app.documents.item(1).pages.item(1).annotationSquares.make({}); a.scriptingLineWidth = "
          "1e308",
            1, "", "error 6: Invalid value for scriptingLineWidth" },
        // The numbers of a drawing object: not finite is refused, not drawn
        // as nothing (a rotation), or invisible (an opacity).
        { "var o = app.documents.item(1).pages.item(1).rectangles.make({}); o.scriptingRotation = NaN", 1, "",
            "error 6: Invalid value for scriptingRotation" },
        { "var o = app.documents.item(1).pages.item(1).rectangles.make({}); o.scriptingOpacity = NaN", 1, "",
            "error 6: Invalid value for scriptingOpacity" },
        { "var o = app.documents.item(1).pages.item(1).rectangles.make({}); o.scriptingLineWidth = Infinity",
            1, "", "error 6: Invalid value for scriptingLineWidth" },
        { "var o = app.documents.item(1).pages.item(1).rectangles.make({});"
          "o.scriptingHorizontalCornerRadius = -Infinity",
            1, "", "error 6: Invalid value for scriptingHorizontalCornerRadius" },
        { "var o = app.documents.item(1).pages.item(1).rectangles.make({}); o.scriptingDashPattern = [3, "
          "NaN]",
            1, "", "error 6: Invalid value for scriptingDashPattern" },
        { "var o = app.documents.item(1).pages.item(1).rectangles.make({});"
          "o.scriptingRotation = 30; o.scriptingOpacity = 0.5; o.scriptingDashPattern = [3, 2];"
          "[o.scriptingRotation, o.scriptingOpacity, o.scriptingDashPattern]",
            0, "[30,0.5,[3,2]]", "" },
    });
}

// A save writes the file asked for or fails: a misspelt argument does not
// save over the document's own file, a folder does not become a file beside
// it, and a document whose pages were all removed is not written at all.
TEST_F(ScriptBatchReliability, ASaveWritesWhereAskedOrFails)
{
    const QByteArray original = contentsOf(pdf);
    expectRuns({
        { "var d = app.documents.item(1); d.pages.remove(1); d.pages.remove(1); d.save()", 1, "",
            "error 8: Unable to save " + pdf.toUtf8() + ": The document has no pages" },
        { "var d = app.documents.item(1); d.pages.item(1).ovals.make({});"
          "d.save({file: '"
                + out("Copy.pdf") + "'})",
            1, "", "error 6: Invalid argument key \"file\"" },
        { "app.documents.item(1).save({File: '" + dir.path().toUtf8() + "'})", 1, "",
            "error 6: The file is not a file" },
        { "app.documents.item(1).save({File: '" + out("Missing") + "/'})", 1, "",
            "error 6: The file is not a file" },
        { "app.documents.item(1).export({to: '" + dir.path().toUtf8() + "/'})", 1, "",
            "error 6: The file is not a file" },
        { "app.documents.item(1).save({File: '" + out("Copy.pdf") + "', FileType: 'com.adobe.pdf'}); 1", 0,
            "1", "" },
    });
    EXPECT_EQ(contentsOf(pdf), original);
    EXPECT_FALSE(QFileInfo::exists(dir.path() + QStringLiteral(".pdf")));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("Missing.pdf"))));
    EXPECT_TRUE(QFileInfo::exists(dir.filePath(QStringLiteral("Copy.pdf"))));
}

// The text a batch script selects is the canvas's current selection.
TEST_F(ScriptBatchReliability, TheCanvasSelectionIsTheBatchSelection)
{
    expectRuns({
        { "var d = app.documents.item(1), p = d.pages.item(2);"
          "var none = d.previewCanvas.currentSelection;"
          "p.selectText({occurrences: 'second'});"
          "[none, d.previewCanvas.currentSelection.unstyledText]",
            0, "[null,\"second\"]", "" },
    });
}

// Bitmaps are written for the pages of the ranges; an export without a type
// takes it from the destination's extension.
TEST_F(ScriptBatchReliability, ExportsWriteThePagesAndTheKindOfFileAskedFor)
{
    QDir(dir.path()).mkpath(QStringLiteral("out"));
    expectRuns({
        { "app.documents.item(1).export({to: '" + out("out/Shot.png") + "', pageRanges: ['2']})", 0, "1",
            "" },
        { "app.documents.item(1).export({to: '" + out("out/Notes.txt") + "'})", 0, "1", "" },
        { "app.documents.item(1).export({to: '" + out("out/Pages.PNG") + "', pageRanges: ['9']})", 1, "",
            "error 6: Invalid value for pageRanges" },
        { "app.documents.item(1).export({to: '" + out("out/Copy.pdf") + "'})", 0, "1", "" },
    });
    const QStringList images
        = QDir(dir.filePath(QStringLiteral("out"))).entryList({ QStringLiteral("*.png") }, QDir::Files);
    EXPECT_EQ(images, QStringList { QStringLiteral("Shot 2.png") });
    EXPECT_EQ(headOf(dir.filePath(QStringLiteral("out/Shot 2.png"))).mid(1, 3), "PNG");
    QFile notes(dir.filePath(QStringLiteral("out/Notes.txt")));
    ASSERT_TRUE(notes.open(QIODevice::ReadOnly));
    EXPECT_FALSE(notes.peek(4).startsWith("%PDF"));
    QTextStream stream(&notes); // the text export's encoding, by its byte order mark
    const QString text = stream.readAll();
    EXPECT_TRUE(text.contains(QStringLiteral("the second page"))) << text.toStdString();
    EXPECT_EQ(headOf(dir.filePath(QStringLiteral("out/Copy.pdf"))), "%PDF-");
}

// A page straightens itself alone, as one undoable change.
TEST_F(ScriptBatchReliability, APageHasItsDeskewCommand)
{
    expectRuns({
        { "var p = app.documents.item(1).pages.item(2); [typeof p.deskew, p.deskew()]", 0,
            "[\"function\",null]", "" },
    });
}

// A file a password keeps shut is not handed to the script as a document
// without pages.
TEST_F(ScriptBatchReliability, APasswordProtectedFileIsNotOpenedAsEmpty)
{
    const auto entry
        = varnel::test::corpusEntry(QStringLiteral("enc-aes256-acrobat-user-view-owner-master.pdf"));
    if (!entry)
        GTEST_SKIP() << "corpus absent";
    varnel::test::noteCorpusFileUsed(*entry);
    const BatchCase c { "app.documents.item(1).pageCount", 2, "", "protected by a password" };
    expectBatchRun(env, writeScript(dir, QStringLiteral("count.js"), c.source), entry->path, c);
}

// ---- in the program's engine -------------------------------------------------------------------

namespace {

class ScriptEngineRuns : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(plat::testing::writeFile(path, plat::testing::makePdf({ QStringLiteral("one") })));
        // The program's document type, so that the document saves as PDF.
        plat::DocumentController::shared()->registerDocumentType({ QStringLiteral("com.adobe.pdf"),
            QStringLiteral("PDF Document"), { QStringLiteral("pdf") }, false, true });
        plat::Error error;
        ASSERT_TRUE(
            doc.initWithContentsOfUrl(QUrl::fromLocalFile(path), QStringLiteral("com.adobe.pdf"), &error));
        engine.setDocumentSource(
            [this] { return open ? QList<PDFVarnelDocument*> { &doc } : QList<PDFVarnelDocument*> {}; });
    }
    QString value(const QString& source)
    {
        const auto r = engine.run(source);
        EXPECT_TRUE(r.ok) << source.toStdString() << ": " << r.errorNumber << " "
                          << r.errorMessage.toStdString();
        return r.json;
    }

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("One.pdf"));
    PDFVarnelDocument doc;
    VRL_ScriptEngine engine;
    bool open = true;
};

} // namespace

// Each run starts from a clean global scope: globals, a replaced
// JSON.stringify and changed prototypes stay with the script that made them.
TEST_F(ScriptEngineRuns, OneScriptLeavesNothingBehindForTheNext)
{
    EXPECT_EQ(value("var leaked = 'secret'; JSON.stringify = function () { return '\"hacked\"'; };"
                    "Array.prototype.map = null; app.documents.item(1).pageCount"),
        "1");
    EXPECT_EQ(value("typeof leaked"), "\"undefined\"");
    EXPECT_EQ(value("[1, 2].map(function (x) { return x * 2; })"), "[2,4]");
    EXPECT_EQ(value("({a: [1, 'b']})"), "{\"a\":[1,\"b\"]}");
    // The script's own result does not go through what it replaced either.
    EXPECT_EQ(value("JSON.stringify = null; [app.documents.item(1).pages.item(1)]"),
        "[\"app.documents.item(1).pages.item(1)\"]");
}

// What a script allocated is given back when it ends, not held until the
// next script.
TEST_F(ScriptEngineRuns, TheMemoryOfAScriptIsGivenBackWhenItEnds)
{
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizers' allocators keep freed memory for themselves";
#endif
    const auto resident = [] {
        QFile statm(QStringLiteral("/proc/self/statm"));
        return statm.open(QIODevice::ReadOnly) ? statm.readLine().split(' ').value(1).toLongLong() * 4096 : 0;
    };
    value("1");
    const qint64 before = resident();
    EXPECT_EQ(
        value("var a = []; for (var i = 0; i < 3000000; ++i) a.push({ i: i, s: 'item' + i }); a.length"),
        "3000000");
    EXPECT_LT(resident() - before, 100 * 1024 * 1024);
}

// Edits through references kept to a document the user closed while the
// script waited fail instead of changing a document nobody sees.
TEST_F(ScriptEngineRuns, EditsOfADocumentClosedMeanwhileFail)
{
    // The user closes the document while the script waits for its pages to
    // turn.
    QTimer::singleShot(0, [this] { open = false; });
    const auto r
        = engine.run(QStringLiteral("var d = app.documents.item(1), p = d.pages.item(1);"
                                    "var a = p.annotationSquares.make({scriptingBounds: [10, 10, 20, 20]});"
                                    "var o = p.ovals.make({});"
                                    "d.deskew();"
                                    "var failures = [];"
                                    "[function () { p.ovals.make({}); }, function () { a.contents = 'x'; },"
                                    " function () { o.scriptingLineWidth = 3; },"
                                    " function () { d.authorAttributeForScripting = 'me'; }]"
                                    ".forEach(function (f) { try { f(); failures.push('none'); }"
                                    " catch (e) { failures.push(e.number); } });"
                                    "failures"));
    ASSERT_TRUE(r.ok) << r.errorNumber << " " << r.errorMessage.toStdString();
    EXPECT_EQ(r.json, "[-1728,-1728,-1728,-1728]");
}

// A script's changes of an annotation's properties are one undo step with
// the rest of the script, and are announced for redrawing.
TEST_F(ScriptEngineRuns, AnnotationPropertiesAreUndoneWithTheScript)
{
    value("app.documents.item(1).pages.item(1).annotationLines.make({scriptingBounds: [10, 10, 100, 100],"
          " scriptingStartPoint: [0, 0], scriptingEndPoint: [90, 90]});"
          "app.documents.item(1).pages.item(1).annotationLinks.make({scriptingBounds: [200, 200, 50, 20],"
          " actionType: 'URLT', actionUrl: 'https://example.org/a'})");
    auto& undo = *doc.undoManager();
    const int stepsBefore = undo.undoCount();
    int redraws = 0;
    auto& center = plat::NotificationCenter::defaultCenter();
    const auto token = center.addObserver(static_cast<const void*>(nullptr),
        QString(VRL_ObjectNeedsRedisplaying), nullptr, [&redraws](const plat::Notification&) { ++redraws; });
    value("var p = app.documents.item(1).pages.item(1), l = p.annotationLines.item(1), k = "
          "p.annotationLinks.item(1);"
          "l.scriptingLineWidth = 6; l.scriptingBorderStyle = 'BdDs'; k.actionUrl = 'https://example.org/b'; "
          "0");
    center.removeObserver(token);
    EXPECT_EQ(undo.undoCount(), stepsBefore + 1);
    EXPECT_GE(redraws, 3);
    EXPECT_EQ(
        value("var p = app.documents.item(1).pages.item(1);"
              "[p.annotationLines.item(1).scriptingLineWidth, p.annotationLines.item(1).scriptingBorderStyle,"
              " p.annotationLinks.item(1).actionUrl]"),
        "[6,\"BdDs\",\"https://example.org/b\"]");
    undo.undo();
    EXPECT_EQ(value("var p = app.documents.item(1).pages.item(1);"
                    "[p.annotationLines.item(1).scriptingLineWidth === 6, "
                    "p.annotationLines.item(1).scriptingBorderStyle,"
                    " p.annotationLinks.item(1).actionUrl]"),
        "[false,\"BdSl\",\"https://example.org/a\"]");
    undo.redo();
    EXPECT_EQ(value("var p = app.documents.item(1).pages.item(1);"
                    "[p.annotationLines.item(1).scriptingLineWidth, p.annotationLinks.item(1).actionUrl]"),
        "[6,\"https://example.org/b\"]");
}

// A result larger than the bus carries is an error reply, not a message that
// would cost the program its connection.
TEST(ScriptServiceReplies, AResultTooLargeForTheBusIsAnError)
{
    VRL_ScriptResult big;
    big.ok = true;
    big.json = QLatin1Char('"') + QString(VRL_ScriptService::kMaxResultBytes + 10, QLatin1Char('x'))
        + QLatin1Char('"');
    const QJsonObject reply = QJsonDocument::fromJson(VRL_ScriptService::boundedReply(big).toUtf8()).object();
    EXPECT_FALSE(reply.value(QStringLiteral("ok")).toBool());
    EXPECT_EQ(reply.value(QStringLiteral("number")).toInt(), VRL_ScriptService::kResultTooLarge);
    VRL_ScriptResult fits;
    fits.ok = true;
    fits.json = QStringLiteral("[1,2]");
    EXPECT_EQ(VRL_ScriptService::boundedReply(fits), "{\"ok\":true,\"result\":[1,2]}");
}
