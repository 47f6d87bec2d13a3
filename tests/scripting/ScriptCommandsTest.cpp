// The script commands on a document in its window: text selected by
// characters, words, lines and occurrences on the canvas, marked up line by
// line and undone; pages sorted; the document saved by the argument rules;
// text recognition started with translated arguments; and the export in
// each of its forms, every written file read back by other tools.
#include "scripting/ScriptCommands.h"
#include "canvas/VRL_PDFView.h"
#include "document/DocumentWindow.h"
#include "document/PDFVarnelDocument.h"
#include "model/OcrModel.h"
#include "model/VRL_PDFDocument.h"
#include "model/VRL_PDFPage.h"
#include "ocr/OcrController.h"
#include "ocr/OcrEngine.h"
#include "scripting/ScriptEngine.h"

#include "platform/pdf/PDFAnnotationMarkup.h"
#include "platform/pdf/PDFOutline.h"
#include "platform/pdf/PDFSelection.h"
#include "platform/store/UserDefaults.h"
#include "platform/testing/EventPump.h"
#include "platform/testing/TestFiles.h"
#include "platform/text/SpeechSynthesizer.h"
#include "platform/ui/DocumentController.h"
#include "platform/undo/UndoManager.h"
#include "tests/support/CanvasWindow.h"
#include "tests/support/Corpus.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstdio>
#include <mutex>

namespace SC = VRL_ScriptCommands;

namespace {

using Range = std::optional<std::pair<qint64, qint64>>;

// Both numbers are offsets from zero with the end left out, while the script arguments count from
// one. Words 2 to 3 of "Hello, brave new world" are range(7, 16): "brave" starts at offset 7 and
// "new" ends just before offset 16.
Range range(qint64 s, qint64 e)
{
    return std::make_pair(s, e);
}

// Builds the map a script's argument object would arrive as. A key given twice keeps the later
// value, since insert replaces.
QVariantMap args(std::initializer_list<std::pair<const char*, QVariant>> list)
{
    QVariantMap m;
    for (const auto& [k, v] : list)
        m.insert(QString::fromLatin1(k), v);
    return m;
}

// A document in a shown window, with a script engine that sees it.
class ScriptCommandsInWindow : public ::testing::Test
{
protected:
    // Must come first in a test: it writes the bytes to Doc.pdf in the temporary folder, opens
    // that file in a window and fills w, from which the helpers below read the document and the
    // canvas.
    void open(const QByteArray& pdf)
    {
        ASSERT_TRUE(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("Doc.pdf"));
        ASSERT_TRUE(plat::testing::writeFile(path, pdf));
        plat::DocumentController::shared()->registerDocumentType({ QStringLiteral("com.adobe.pdf"),
            QStringLiteral("PDF Document"), { QStringLiteral("pdf") }, false, true });
        w = varnel::test::openCanvasWindow(path);
        ASSERT_TRUE(w);
        // The source returns this one document, which is why the scripts can address it as
        // documents.item(1). The lambda reads w.doc when it is called, not when it is set, and
        // captures the fixture, so it must not be called after the fixture is gone.
        engine.setDocumentSource([this] { return QList<PDFVarnelDocument*> { w.doc }; });
    }
    // Closes the window while the temporary folder and the engine still exist; both are destroyed
    // later, with the fixture.
    void TearDown() override { w.close(); }

    // Runs a script that is expected to succeed and returns its answer as JSON, so a string comes
    // back with its quotes, and nothing as the word null. A failed script is reported with its
    // error but does not stop the test.
    QString value(const QString& source)
    {
        const auto r = engine.run(source);
        EXPECT_TRUE(r.ok) << source.toStdString() << ": " << r.errorNumber << " "
                          << r.errorMessage.toStdString();
        return r.json;
    }
    // The counterpart of value() for a script expected to fail. It hands back the whole result so
    // that the caller can check the error number and message.
    VRL_ScriptEngine::Result failure(const QString& source)
    {
        const auto r = engine.run(source);
        EXPECT_FALSE(r.ok) << source.toStdString();
        return r;
    }
    // Takes an index from zero, while pages.item() in a script counts from one: pageText(0) is the
    // text of pages.item(1).
    QString pageText(int index) { return w.doc->sourcePDFDocument()->pageAtIndex(index)->string(); }
    QString selected() { return w.canvas->currentSelection().string(); }
    // Reads the annotations afresh at each call, so a call after a command or an undo sees its
    // effect. The page's order is kept, and the tests rely on that when they take back() as the
    // annotation just made.
    std::vector<std::shared_ptr<plat::PDFAnnotationMarkup>> markups(int index)
    {
        std::vector<std::shared_ptr<plat::PDFAnnotationMarkup>> out;
        for (const auto& a : w.doc->sourcePDFDocument()->pageAtIndex(index)->annotations())
            if (auto m = std::dynamic_pointer_cast<plat::PDFAnnotationMarkup>(a))
                out.push_back(m);
        return out;
    }
    QString path(const QString& name) { return dir.filePath(name); }

    // Declared first and therefore destroyed last: the folder that holds the open file outlives
    // the window and the engine.
    QTemporaryDir dir;
    varnel::test::CanvasWindow w;
    VRL_ScriptEngine engine;
};

} // namespace

TEST(ScriptTextPositions, WordsLinesCharactersAndOccurrencesCountFromOne)
{
    const QString hello = QStringLiteral("Hello, brave new world");
    const QString lines = QStringLiteral("  first line\n\n   second one  \nthird");
    struct Case
    {
        const char* name;
        QString text;
        QVariantMap arguments;
        // No value means that nothing is to be selected, which differs from an empty range. A
        // start of 0, a start past the last word and an end before the start give it, while an end
        // past the text is cut to the text's length, as 99 is to 22.
        Range expected;
    } cases[] = {
        { "two words", hello, args({ { "startWord", 2 }, { "endWord", 3 } }), range(7, 16) },
        { "from a word to the end", hello, args({ { "startWord", 2 } }), range(7, 22) },
        { "characters", hello, args({ { "startCharacter", 1 }, { "endCharacter", 5 } }), range(0, 5) },
        { "start character alone", hello, args({ { "startCharacter", 8 } }), range(7, 22) },
        { "end character alone", hello, args({ { "endCharacter", 5 } }), range(0, 5) },
        { "character 0 selects nothing", hello, args({ { "startCharacter", 0 } }), std::nullopt },
        { "word 0 alone selects nothing", hello, args({ { "startWord", 0 } }), std::nullopt },
        { "end before start", hello, args({ { "startCharacter", 6 }, { "endCharacter", 3 } }), std::nullopt },
        { "end past the text", hello, args({ { "startCharacter", 18 }, { "endCharacter", 99 } }),
            range(17, 22) },
        { "word past the last", hello, args({ { "startWord", 9 } }), std::nullopt },
        { "second non-blank line alone", lines, args({ { "startLine", 2 } }), range(17, 29) },
        { "lines one to three", lines, args({ { "startLine", 1 }, { "endLine", 3 } }), range(2, 35) },
        { "end word alone from the start", hello, args({ { "endWord", 2 } }), range(0, 12) },
    };
    for (const Case& c : cases)
        EXPECT_EQ(SC::pageTextRange(c.text, c.arguments), c.expected) << c.name;

    // Occurrences: no regard to case, none overlapping, white space ordinary.
    EXPECT_EQ(
        SC::occurrenceOffsets(QStringLiteral("ab abab"), QStringLiteral("ab")), (QList<qint64> { 0, 3, 5 }));
    EXPECT_EQ(SC::occurrenceOffsets(QStringLiteral("AB"), QStringLiteral("ab")), (QList<qint64> { 0 }));
    // The search goes on after the end of a match, so "aa" is found in "aaaa" at 0 and 2 but not
    // at 1.
    EXPECT_EQ(SC::occurrenceOffsets(QStringLiteral("aaaa"), QStringLiteral("aa")), (QList<qint64> { 0, 2 }));
    EXPECT_EQ(
        SC::occurrenceOffsets(QStringLiteral("a b\na b"), QStringLiteral("b\na")), (QList<qint64> { 2 }));
    // An empty search text finds nothing, rather than matching at every offset.
    EXPECT_TRUE(SC::occurrenceOffsets(QStringLiteral("abc"), QString()).isEmpty());
}

// Goes from the script through to the canvas: each selectText call replaces the canvas selection,
// and the tests read it back there. Page 2 holds "the" four times regardless of case, twice as a
// word and twice inside "then" and "there".
TEST_F(ScriptCommandsInWindow, SelectTextSetsTheCanvasSelectionOnAPageAndAcrossPages)
{
    open(plat::testing::linesPdf({ { "Hello, brave new world" }, { "the cat and THE dog", "then there" } }));
    EXPECT_EQ(
        value("app.documents.item(1).pages.item(1).selectText({startWord: 2, endWord: 3}).unstyledText"),
        "\"brave new\"");
    EXPECT_EQ(selected(), "brave new");
    // Position 0 lies before the first character, so the call clears the selection made above
    // instead of leaving it in place.
    value("app.documents.item(1).pages.item(1).selectText({startCharacter: 0})");
    EXPECT_TRUE(w.canvas->currentSelection().isEmpty());

    // Occurrences win over a range given with them.
    value("app.documents.item(1).pages.item(2).selectText({occurrences: 'the', startCharacter: 1})");
    // Had the range won, startCharacter 1 alone would have selected the page's whole text. The
    // selection's string joins its four parts with nothing between them.
    EXPECT_EQ(selected().toLower(), "thethethethe");

    // The document counts its pages' texts one after the other.
    const QString first = pageText(0);
    const QString second = pageText(1);
    // No separator is counted between pages: if page 1 has n characters, character n + 1 is the
    // first one of page 2.
    const qint64 n = first.size();
    value(QStringLiteral("app.documents.item(1).selectText({startCharacter: %1, endCharacter: %2})")
              .arg(n + 1)
              .arg(n + 5));
    EXPECT_EQ(selected(), second.left(5));
    // A range across the boundary takes characters n - 2, n - 1 and n from page 1, then two from
    // page 2. With n at 22 that would be characters 20 to 24.
    value(QStringLiteral("app.documents.item(1).selectText({startCharacter: %1, endCharacter: %2})")
              .arg(n - 2)
              .arg(n + 2));
    EXPECT_EQ(selected(), first.right(3) + second.left(2));
    // Every page's occurrences; a text that starts with white space is not
    // found by the document's search.
    value("app.documents.item(1).selectText({occurrences: 'THE'})");
    EXPECT_EQ(selected().toLower(), "thethethethe");
    value("app.documents.item(1).selectText({occurrences: ' the'})");
    // Page 2 does contain " THE" after "and", so the empty selection comes from the rule on
    // leading white space and not from missing text. It also shows that a search without a result
    // clears the earlier selection.
    EXPECT_TRUE(w.canvas->currentSelection().isEmpty());
}

TEST_F(ScriptCommandsInWindow, MarkUpMakesOneAnnotationPerSelectedLineInItsColourAsOneUndoStep)
{
    open(plat::testing::linesPdf(
        { { "first line here", "second line here", "third line" }, { "other page" } }));
    const QString page1 = QStringLiteral("app.documents.item(1).pages.item(1)");
    // The script's answer is that of its last statement, here highlight(). It refers to the last
    // annotation made, item(2), because two lines were selected on a page that had no annotations.
    const QString made = value(page1 + ".selectText({startLine: 1, endLine: 2}); " + page1 + ".highlight()");
    // Has to stop the test on a wrong count, since both elements are indexed below.
    ASSERT_EQ(markups(0).size(), 2u);
    EXPECT_EQ(made, "\"" + page1 + ".scriptingAnnotations.item(2)\"");
    for (const auto& m : markups(0)) {
        EXPECT_EQ(m->markupType(), plat::PDFMarkupTypeHighlight);
        EXPECT_EQ(m->color().rgb(), QColor(Qt::yellow).rgb());
    }
    // Different tops show that the two annotations lie on different lines and do not cover the
    // same one twice.
    EXPECT_TRUE(markups(0)[0]->bounds().top() != markups(0)[1]->bounds().top());

    struct Case
    {
        const char* command;
        // A null pointer stands for a call without markupColor, which must give the command's own
        // default colour.
        const char* color;
        int type;
        QColor expected;
    } cases[] = {
        { "strikethrough", nullptr, plat::PDFMarkupTypeStrikeOut, Qt::blue },
        { "underline", nullptr, plat::PDFMarkupTypeUnderline, Qt::red },
        { "highlight", "#00ff00", plat::PDFMarkupTypeHighlight, Qt::green },
    };
    for (const Case& c : cases) {
        const size_t before = markups(0).size();
        // Without a colour this stays empty and the call becomes a plain "()", so the default is
        // tested with no argument object at all.
        const QString color
            = c.color ? QStringLiteral("{markupColor: '%1'}").arg(QLatin1String(c.color)) : QString();
        value(page1 + ".selectText({startLine: 3}); " + page1 + "." + c.command + "(" + color + ")");
        ASSERT_EQ(markups(0).size(), before + 1) << c.command;
        EXPECT_EQ(markups(0).back()->markupType(), c.type) << c.command;
        EXPECT_EQ(markups(0).back()->color().rgb(), c.expected.rgb()) << c.command;
    }

    // A selection on another page only: the page's command makes nothing.
    EXPECT_EQ(
        value("app.documents.item(1).pages.item(2).selectText({startWord: 1}); " + page1 + ".highlight()"),
        "null");
    // Two from the first highlight and three from the table; the call that answered null has added
    // nothing.
    EXPECT_EQ(markups(0).size(), 5u);
    // The document's command marks up every line of a selection across pages.
    const qint64 n = pageText(0).size();
    // The range takes the last four characters of page 1 and the first three of page 2. It touches
    // one line on each page, so one underline is expected on either side.
    value(
        QStringLiteral("var d = app.documents.item(1); d.selectText({startCharacter: %1, endCharacter: %2});"
                       " d.underline()")
            .arg(n - 3)
            .arg(n + 3));
    EXPECT_EQ(markups(0).size(), 6u);
    ASSERT_EQ(markups(1).size(), 1u);
    EXPECT_EQ(markups(1)[0]->markupType(), plat::PDFMarkupTypeUnderline);

    // One script, one undo step.
    w.doc->undoManager()->undo();
    // A single undo takes back the underlines on both pages, from 6 to 5 on the first and from 1
    // to 0 on the second, while the marks of earlier scripts stay.
    EXPECT_EQ(markups(0).size(), 5u);
    EXPECT_TRUE(markups(1).empty());
    EXPECT_EQ(failure(page1 + ".highlight({markupColor: 'no colour'})").errorNumber, 6);
}

// The names are chosen so that a plain text comparison would fail: it puts "part 10" before "part
// 2", because the character 1 comes before 2.
TEST_F(ScriptCommandsInWindow, SortOrdersPagesWithDigitsAsNumbersAndUndoes)
{
    open(plat::testing::makePdf({ "a", "b", "c" }));
    const QStringList names { "part 10", "part 2", "part 1" };
    for (int i = 0; i < 3; ++i)
        w.doc->objectInPagesAtIndex(i)->setPrivSourceName(names[i]);
    // Asks the document for its pages at every call, so the same lambda serves after a sort and
    // after an undo.
    const auto order = [this] {
        QStringList out;
        for (int i = 0; i < 3; ++i)
            out << w.doc->objectInPagesAtIndex(i)->sourceName();
        return out;
    };
    value("app.documents.item(1).sortPages({by: 'SNmS'})");
    EXPECT_EQ(order(), (QStringList { "part 1", "part 2", "part 10" }));
    value("app.documents.item(1).sortPages({by: 'SNmS', direction: 'srtD'})");
    EXPECT_EQ(order(), (QStringList { "part 10", "part 2", "part 1" }));
    // Takes back the descending sort alone. The pages return to the ascending order of the first
    // sort, not to the order in which the document was opened.
    w.doc->undoManager()->undo();
    EXPECT_EQ(order(), (QStringList { "part 1", "part 2", "part 10" }));
    EXPECT_EQ(failure("app.documents.item(1).sortPages({by: 'what'})").errorNumber, 6);
}

// The rows run in order on one document, and that order matters: the copy is checked against the
// original path, so it has to come before the row that moves the document to Renamed.pdf.
TEST_F(ScriptCommandsInWindow, SaveFollowsItsArgumentAndExtensionRulesAndReportsAFailedWrite)
{
    open(plat::testing::makePdf({ "Saved text" }));
    const QString original = w.doc->fileUrl().toLocalFile();
    const QString locked = path(QStringLiteral("locked"));
    ASSERT_TRUE(QDir().mkpath(locked));
    QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    // When the folder can be written to despite its permissions, the last row uses a folder that
    // does not exist instead. The same message is expected either way.
    const bool canWriteLocked = QFileInfo(locked).isWritable(); // root writes anyway
    struct Case
    {
        QString arguments;
        // Zero marks a row that must succeed; then written is checked and message is not used.
        int error;
        QString message;
        QString written;
    } cases[] = {
        { "{FileType: 'com.adobe.pdf'}", 6, "Missing file argument.", {} },
        { "{File: 42}", 6, "The file is not a file or alias.", {} },
        { "{File: 'relative.pdf'}", 6, "The file is not a file or alias.", {} },
        { QStringLiteral("{File: '%1'}").arg(path("Upper.PDF")), 6,
            "Invalid file extension for this file type.", {} },
        { QStringLiteral("{File: '%1', FileType: 'com.adobe.pdf'}").arg(path("Copy")), 0, {},
            path("Copy.pdf") },
        { QStringLiteral("{File: '%1'}").arg(path("Renamed")), 0, {}, path("Renamed.pdf") },
        { QStringLiteral("{File: '%1/Nope.pdf'}").arg(canWriteLocked ? path("missing/folder") : locked), 8,
            QStringLiteral("Unable to save %1/Nope.pdf: The folder cannot be written to.")
                .arg(canWriteLocked ? path("missing/folder") : locked),
            {} },
    };
    for (const Case& c : cases) {
        // Calls the engine directly because the table mixes successes with failures, while value()
        // and failure() each expect one outcome.
        const auto r = engine.run("app.documents.item(1).save(" + c.arguments + ")");
        EXPECT_EQ(r.ok, c.error == 0) << c.arguments.toStdString() << " " << r.errorMessage.toStdString();
        if (c.error) {
            EXPECT_EQ(r.errorNumber, c.error) << c.arguments.toStdString();
            EXPECT_EQ(r.errorMessage, c.message + QStringLiteral(" (line 1)")) << c.arguments.toStdString();
        } else {
            EXPECT_TRUE(plat::testing::qpdfCheck(c.written).passed()) << c.written.toStdString();
            EXPECT_TRUE(plat::testing::pdftotextText(c.written).value_or(QString()).contains("Saved text"));
        }
        if (c.written == path("Copy.pdf")) {
            EXPECT_EQ(w.doc->fileUrl().toLocalFile(), original) << "a copy leaves the document's file";
        }
    }
    // An upper-case extension is refused here, not corrected, and the refusal comes before
    // anything is written.
    EXPECT_FALSE(QFile::exists(path("Upper.PDF")));
    // Without a FileType the save moves the document to the new file, whereas the row with one
    // wrote a copy and left the document's file alone. In both the missing extension was added.
    EXPECT_EQ(w.doc->fileUrl().toLocalFile(), path("Renamed.pdf"));
    // The plain save writes the document's own file.
    value("app.documents.item(1).pages.item(1).rectangles.make({scriptingBounds: [10, 10, 50, 50]})");
    EXPECT_TRUE(w.doc->isDocumentEdited());
    EXPECT_EQ(value("app.documents.item(1).save()"), "true");
    EXPECT_FALSE(w.doc->isDocumentEdited());
    QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

// A file another program replaced after it was opened (a new file renamed
// over it, as programs save) is not written over by a script's save: error 8
// with the path and the reason, and the other program's file stays.
TEST_F(ScriptCommandsInWindow, SaveOverAFileAnotherProgramReplacedFails)
{
    // The edit below leaves the document with a change not yet saved, so the end of the test can
    // tell whether the failed save kept it.
    open(plat::testing::makePdf({ "Saved text", "second page" }));
    const QString file = w.doc->fileUrl().toLocalFile();
    value("app.documents.item(1).pages.item(1).rectangles.make({scriptingBounds: [10, 10, 50, 50]})");
    const QByteArray other = plat::testing::makePdf({ "another program's page" });
    // Written under another name first: the rename then puts a different file at the document's
    // path, instead of changing the contents of the one that was opened.
    ASSERT_TRUE(plat::testing::writeFile(path(QStringLiteral("new.tmp")), other));
    ASSERT_EQ(::rename(QFile::encodeName(path(QStringLiteral("new.tmp"))).constData(),
                  QFile::encodeName(file).constData()),
        0);
    const auto r = failure("app.documents.item(1).save()");
    EXPECT_EQ(r.errorNumber, 8);
    EXPECT_TRUE(
        r.errorMessage.startsWith(QStringLiteral("Unable to save %1: The file %1 was changed by another "
                                                 "application")
                                      .arg(file)))
        << r.errorMessage.toStdString();
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Compares the whole file byte by byte, so even a partial write by the failed save would show.
    EXPECT_TRUE(f.readAll() == other);
    // A failed save must leave the document marked as edited, or the user's change would pass for
    // saved.
    EXPECT_TRUE(w.doc->isDocumentEdited());
}

namespace {

// Records what the run asks of its engines; recognises nothing.
struct Recorded
{
    // Held by the engine and the factory while they write and by the test while it reads, so the
    // record may be filled from another thread.
    std::mutex lock;
    QStringList languages;
    QVariantMap filters;
    // Counts the calls of setPage, which gives the number of pages the run handed to its engines.
    int pages = 0;
};

// Takes the place of the real engine so that a run finishes without recognising anything. The
// record is shared and not owned by one engine: it outlives the engine, and several engines of one
// run would add to the same count.
class RecordingEngine : public VRL_OCREngine
{
public:
    explicit RecordingEngine(std::shared_ptr<Recorded> r)
        : m_r(std::move(r))
    {
    }
    bool setPage(const std::shared_ptr<VRL_PDFPage>& page, int, const QVariantMap& filters) override
    {
        std::lock_guard<std::mutex> hold(m_r->lock);
        // Each page overwrites the filters of the one before, so the test sees those of the last
        // page set.
        m_r->filters = filters;
        ++m_r->pages;
        m_page = page;
        return true;
    }
    std::shared_ptr<VRL_OCRPage> extractLayoutInfoFromRects(const std::optional<QList<QRectF>>&) override
    {
        auto result = VRL_OCRPage::create();
        // The result has no words but must still belong to a page, so it is tied to the one last
        // given to setPage.
        result->setPage(m_page);
        return result;
    }
    void cleanup() override { }
    double scaleFactor() const override { return 6.0; }

private:
    std::shared_ptr<Recorded> m_r;
    std::shared_ptr<VRL_PDFPage> m_page;
};

} // namespace

TEST_F(ScriptCommandsInWindow, RecognizeTextHandsTheEngineTheTranslatedArguments)
{
    open(plat::testing::makePdf({ "one", "two", "three" }, QSizeF(144, 144)));
    plat::UserDefaults& defaults = plat::UserDefaults::standard();
    // The runs fall back on these stored values where a script leaves an argument out, which is
    // why the table expects 1.0, 0.3 and 128 in rows that name no filter.
    defaults.setBool(QStringLiteral("VRL_OCRAllowCorrections"), true);
    defaults.setDouble(QStringLiteral("VRL_OCRPrepGamma"), 1.0);
    defaults.setDouble(QStringLiteral("VRL_OCRPrepContrast"), 0.3);
    defaults.setInteger(QStringLiteral("VRL_OCRPrepBackgroundThreshold"), 128);
    VRL_OCRController* controller = VRL_OCRController::install(w.doc);
    struct Case
    {
        QString arguments;
        QStringList languages;
        // May be asked for by code or by number: 'oPRh' gives 3 and a plain 4 gives 4, while a
        // call without the argument gives 1. The rows that follow the second one also show that
        // the arguments of one run do not carry over into the next.
        unsigned factor;
        double gamma;
        double contrast;
        qint64 threshold;
        int pages;
    } cases[] = {
        { "{ocrLanguages: ['oENG', 'oDEF', 'oXYZ'], targetDPIFactor: 'oPRh'}", { "eng", "deu-frak" }, 3, 1.0,
            0.3, 128, 3 },
        { "{ocrLanguages: ['oFRN'], targetDPIFactor: 4, gamma: 1.5, contrast: 2, bgThreshold: 90,"
          " pagesType: 'curP'}",
            { "fra" }, 4, 1.5, 2.0, 90, 1 },
        // A factor beyond what the engine renders is bounded.
        { "{ocrLanguages: ['oENG'], targetDPIFactor: 1000000}", { "eng" }, 6, 1.0, 0.3, 128, 3 },
        { "{ocrLanguages: ['oENG']}", { "eng" }, 1, 1.0, 0.3, 128, 3 },
    };
    for (const Case& c : cases) {
        // A new record for each row starts the page count at zero again.
        auto recorded = std::make_shared<Recorded>();
        VRL_OCREngines::setFactory([recorded](const QStringList& languages, QString*) {
            {
                // The inner block ends the lock before the engine is built, so the record is held
                // just for the assignment.
                std::lock_guard<std::mutex> hold(recorded->lock);
                recorded->languages = languages;
            }
            return std::make_unique<RecordingEngine>(recorded);
        });
        value("app.documents.item(1).recognizeText(" + c.arguments + ")");
        // The command's return does not mean the run is over, so events are pumped until reading
        // has ended and then until the results are finalised. Comparing earlier could meet a
        // half-filled record, and the next row could start during this run.
        ASSERT_TRUE(plat::EventPump::until([&] { return !controller->isRunning(); }, 60000));
        ASSERT_TRUE(plat::EventPump::until([&] { return !controller->isFinalizing(); }, 60000));
        std::lock_guard<std::mutex> hold(recorded->lock);
        // The unknown 'oXYZ' of the first row is dropped because valid languages stand beside it.
        // Given alone, as further below, it leaves no language and the command fails with error 6.
        EXPECT_EQ(recorded->languages, c.languages) << c.arguments.toStdString();
        EXPECT_EQ(controller->targetDPIFactor(), c.factor) << c.arguments.toStdString();
        EXPECT_DOUBLE_EQ(recorded->filters.value("gamma").toDouble(), c.gamma) << c.arguments.toStdString();
        EXPECT_DOUBLE_EQ(recorded->filters.value("contrast").toDouble(), c.contrast)
            << c.arguments.toStdString();
        EXPECT_EQ(recorded->filters.value("bgThreshold").toLongLong(), c.threshold)
            << c.arguments.toStdString();
        EXPECT_EQ(recorded->pages, c.pages) << c.arguments.toStdString();
    }
    // The factory is shared by the whole program, so the recording engine has to be taken out
    // before other tests use recognition.
    VRL_OCREngines::resetFactory();
    // The user's choice for the set-up sheet is left alone.
    EXPECT_TRUE(defaults.boolFor(QStringLiteral("VRL_OCRAllowCorrections")));
    EXPECT_EQ(failure("app.documents.item(1).recognizeText({ocrLanguages: ['oXYZ']})").errorNumber, 6);
    // Filters that are no numbers, or a threshold that is no grey level, are
    // refused before any page is read.
    for (const char* refused :
        { "gamma: NaN", "contrast: Infinity", "bgThreshold: -1e300", "bgThreshold: 256" }) {
        // The two thresholds miss the grey levels 0 to 255 in different ways: -1e300 does not even
        // fit a 64-bit integer, so it has to be refused before any conversion, and 256 is just one
        // step too high.
        const auto r = failure(
            QStringLiteral("app.documents.item(1).recognizeText({ocrLanguages: ['oENG'], %1})").arg(refused));
        EXPECT_EQ(r.errorNumber, 6) << refused;
        EXPECT_TRUE(r.errorMessage.startsWith("Invalid value for ")) << r.errorMessage.toStdString();
        // A refused argument must not leave a run going in the background.
        EXPECT_FALSE(controller->isRunning()) << refused;
    }
    defaults.setDouble(QStringLiteral("VRL_OCRPrepContrast"), 0);
}

namespace {

// Sorted by name because the callers compare the files by position. Subfolders are not searched,
// and a folder that does not exist gives an empty list.
QStringList pdfsIn(const QString& folder)
{
    QStringList out;
    for (const QFileInfo& f :
        QDir(folder).entryInfoList({ QStringLiteral("*.pdf") }, QDir::Files, QDir::Name))
        out << f.filePath();
    return out;
}

// The pages' texts of a written PDF, in order.
QStringList pageTexts(const QString& file)
{
    QStringList out;
    const auto pdf = VRL_PDFDocument::fromFile(file);
    // A file that cannot be opened gives an empty list, which then fails the caller's comparison
    // instead of crashing the test.
    for (qint64 i = 0; pdf && i < pdf->pageCount(); ++i)
        out << pdf->pageAtIndex(i)->string().trimmed();
    return out;
}

QString textOfFile(const QString& file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = f.readAll();
    // The bytes FF FE mark little-endian UTF-16. They are skipped and the rest is counted in units
    // of two bytes, so a file of 12 bytes gives 5 units. Without the mark the text is read as
    // UTF-8.
    if (bytes.startsWith("\xff\xfe"))
        return QString::fromUtf16(
            reinterpret_cast<const char16_t*>(bytes.constData() + 2), (bytes.size() - 2) / 2);
    return QString::fromUtf8(bytes);
}

// Turns each run of white space into one space, so that texts with different line breaks and
// spacing compare by their words.
QString words(const QString& text)
{
    return text.simplified();
}

} // namespace

TEST_F(ScriptCommandsInWindow, ExportRefusesBadArgumentsAndWritesNothing)
{
    open(plat::testing::makePdf({ "Page 1", "Page 2" }));
    // Precedes the reason in the error for an unknown argument key; the errors about a file or an
    // export type come without it.
    const QString prefix = QStringLiteral("An error occurred while trying to export the master file");
    struct Case
    {
        QString arguments;
        int error;
        QString message;
    } cases[] = {
        { QStringLiteral("{to: '%1', format: 1, DPI: 150.7}").arg(path("a.pdf")), -31000,
            prefix + ": Invalid argument key \"format\"." },
        { QStringLiteral("{to: '%1', exportType: 'xpPG'}").arg(path("shot.jpeg")), 6,
            "Invalid file extension for this file type." },
        { QStringLiteral("{to: '%1', exportType: 'xpPT'}").arg(path("notes.rtf")), 6,
            "Invalid file extension for this file type." },
        { QStringLiteral("{to: '%1', exportType: 'what'}").arg(path("a.pdf")), 6, "Invalid export type." },
        { "{exportType: 'xpPD'}", 6, "Missing file argument." },
        { "{to: 'a.pdf'}", 6, "The file is not a file or alias." },
    };
    for (const Case& c : cases) {
        const auto r = failure("app.documents.item(1).export(" + c.arguments + ")");
        EXPECT_EQ(r.errorNumber, c.error) << c.arguments.toStdString();
        EXPECT_EQ(r.errorMessage, c.message + QStringLiteral(" (line 1)")) << c.arguments.toStdString();
    }
    // The resolution is kept even when the command fails.
    EXPECT_EQ(w.doc->workingSettings().exportBitmapDPIValue, 150u);
    // Looks for the destination names used in the table, so the document's own Doc.pdf does not
    // count as output.
    EXPECT_TRUE(
        QDir(dir.path()).entryList(QDir::Files).filter(QRegularExpression("^(a|shot|notes)")).isEmpty());
}

// In the range rows the order given is the order written, and a repeated page is written twice. A
// range partly outside the five pages is cut to fit, so '4-2000000000' becomes 4 to 5 and '0-1'
// becomes 1, while '9' and the reversed '2-1' are dropped.
TEST_F(ScriptCommandsInWindow, ExportWritesPdfPagesInTheOrderGivenAndEachSplit)
{
    open(plat::testing::makePdf({ "Page 1", "Page 2", "Page 3", "Page 4", "Page 5" }));
    const QString all = QStringLiteral("Page 1,Page 2,Page 3,Page 4,Page 5");
    struct Case
    {
        const char* folder;
        QString arguments; // DEST stands for the destination in the folder
        // Not the number of files: the three files of the groups row answer 1, and the two of the
        // even and odd split answer 0.
        QString answer;
        QList<QString> files; // each file's pages, joined by commas
    } cases[] = {
        { "whole", "{to: DEST, exportType: 'xpPD'}", "1", { all } },
        { "ranges", "{to: DEST, pageRanges: ['3-4', '1', '1']}", "1", { "Page 3,Page 4,Page 1,Page 1" } },
        { "skipped", "{to: DEST, pageRanges: ['3-4', '9', '2-1']}", "1", { "Page 3,Page 4" } },
        { "clamped", "{to: DEST, pageRanges: ['4-2000000000', '0-1']}", "1", { "Page 4,Page 5,Page 1" } },
        { "groups", "{to: DEST, groupSize: 2}", "1", { "Page 1,Page 2", "Page 3,Page 4", "Page 5" } },
        { "evenodd", "{to: DEST, splitting: true}", "0", { "Page 2,Page 4", "Page 1,Page 3,Page 5" } },
    };
    for (const Case& c : cases) {
        // A folder for each row keeps the files of one export out of the next row's listing.
        const QString folder = path(QString::fromLatin1(c.folder));
        ASSERT_TRUE(QDir().mkpath(folder));
        QString arguments = c.arguments;
        // The destination has no extension, so the rows also show that the command adds .pdf
        // itself.
        arguments.replace(QStringLiteral("DEST"), "'" + folder + "/Out'");
        EXPECT_EQ(value("app.documents.item(1).export(" + arguments + ")"), c.answer) << c.folder;
        const QStringList files = pdfsIn(folder);
        QStringList contents;
        for (const QString& f : files) {
            EXPECT_TRUE(plat::testing::qpdfCheck(f).passed()) << f.toStdString();
            contents << pageTexts(f).join(QLatin1Char(','));
        }
        // The whole list is compared, so a surplus file fails as surely as a missing one. The
        // order is that of the file names, in which the even pages come first.
        EXPECT_EQ(contents, QStringList(c.files)) << c.folder;
    }
    EXPECT_TRUE(QFile::exists(path("whole/Out.pdf")));
    EXPECT_TRUE(plat::testing::pdftotextText(path("ranges/Out.pdf")).value_or(QString()).contains("Page 3"));
}

TEST_F(ScriptCommandsInWindow, ExportWritesTextInTheTypesFormatSpeechAndPageImages)
{
    open(plat::testing::makePdf({ "Page one text", "Page two text" }));
    // The expected words are taken from the document's file by another tool, not from the
    // program's own text extraction.
    const QString document
        = words(plat::testing::pdftotextText(w.doc->fileUrl().toLocalFile()).value_or(QString()));
    // With an empty text here, an export that wrote nothing would pass the comparison below.
    ASSERT_FALSE(document.isEmpty());
    // The export type decides the format, whatever the document's setting.
    w.doc->workingSettings().textExportFormat = 1;
    EXPECT_EQ(value(QStringLiteral("app.documents.item(1).export({to: '%1', exportType: 'xpPT'})")
                        .arg(path("notes.txt"))),
        "1");
    EXPECT_EQ(words(textOfFile(path("notes.txt"))), document);
    // Set to the other value before the rich text export, so that neither export can succeed by
    // following the setting.
    w.doc->workingSettings().textExportFormat = 0;
    EXPECT_EQ(value(QStringLiteral("app.documents.item(1).export({to: '%1', exportType: 'xpRT'})")
                        .arg(path("notes"))),
        "1");
    const QString rtf = textOfFile(path("notes.rtf"));
    EXPECT_TRUE(rtf.startsWith(QLatin1String("{\\rtf"))) << rtf.left(40).toStdString();
    EXPECT_TRUE(rtf.contains(QLatin1String("Page two text")));

    // Page images: every page at the resolution asked for, 72 without one.
    struct Case
    {
        QString arguments;
        QString pattern;
        quint64 imageType;
        // The pages measure 612 by 792 points at 72 to the inch. A DPI of 144.9 is cut to 144,
        // twice that, which gives 1224 by 1584 pixels.
        QSize size;
    } cases[] = {
        { QStringLiteral("{to: '%1', exportType: 'xpPG', DPI: 144.9}").arg(path("shot.PNG")), "shot %1.png",
            4, { 1224, 1584 } },
        { QStringLiteral("{to: '%1', exportType: 'xpJP'}").arg(path("photo")), "photo %1.jpg", 3,
            { 612, 792 } },
    };
    for (const Case& c : cases) {
        // Here the answer matches the number of images, one for each page. The files take the
        // given name, a space and the page number, and the upper-case PNG is accepted but written
        // in lower case.
        EXPECT_EQ(value("app.documents.item(1).export(" + c.arguments + ")"), "2")
            << c.arguments.toStdString();
        EXPECT_EQ(w.doc->workingSettings().imageType, c.imageType);
        for (int page = 1; page <= 2; ++page) {
            QImageReader reader(path(c.pattern.arg(page)));
            EXPECT_EQ(reader.size(), c.size) << c.pattern.arg(page).toStdString();
        }
    }
    // The second row named no resolution, so the 144 left by the first must have been replaced and
    // not reused.
    EXPECT_EQ(w.doc->workingSettings().exportBitmapDPIValue, 72u);

    // Spoken audio: an AIFF file, or the failure when no speech engine is here.
    const auto spoken = engine.run(
        QStringLiteral("app.documents.item(1).export({to: '%1', exportType: 'xpSP'})").arg(path("talk")));
    QFile aiff(path("talk.aiff"));
    if (plat::SpeechSynthesizer::isAvailable()) {
        EXPECT_TRUE(spoken.ok) << spoken.errorMessage.toStdString();
        ASSERT_TRUE(aiff.open(QIODevice::ReadOnly));
        // An AIFF file opens with FORM and a size of four bytes, so the kind stands at offset 8.
        // AIFC is the variant that allows compression.
        const QByteArray header = aiff.read(12);
        EXPECT_TRUE(header.startsWith("FORM") && (header.mid(8) == "AIFF" || header.mid(8) == "AIFC"));
        // The size rules out a file that has a header but hardly any sound in it.
        EXPECT_GT(aiff.size(), 1000);
    } else {
        EXPECT_EQ(spoken.errorNumber, -31001);
    }
}

TEST_F(ScriptCommandsInWindow, ExportSplitsByOutlinesIntoAFolderNamedAfterTheDestination)
{
    const auto entry = varnel::test::corpusEntry(QStringLiteral("latex-mistitled-outlines.pdf"));
    if (!entry)
        GTEST_SKIP() << "corpus absent";
    QFile source(entry->path);
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    open(source.readAll());
    // Stored as the opposite of what the script passes, so that the check after the export can
    // tell that the command wrote its argument to the defaults.
    plat::UserDefaults::standard().setBool(QStringLiteral("VRL_AppendFirstPageOfNextOutline"), true);
    EXPECT_EQ(value(QStringLiteral("app.documents.item(1).export({to: '%1', explodeByOutlines: true,"
                                   " appendingFirstPageOfNextOutline: false})")
                        .arg(path("Parts.pdf"))),
        "1");
    EXPECT_FALSE(plat::UserDefaults::standard().boolFor(QStringLiteral("VRL_AppendFirstPageOfNextOutline")));
    // The destination Parts.pdf gives its name, without the extension, to a folder that receives
    // the parts.
    const QStringList files = pdfsIn(path("Parts"));
    EXPECT_GE(files.size(), 2);
    for (const QString& f : files)
        EXPECT_TRUE(plat::testing::qpdfCheck(f).passed()) << f.toStdString();
    // The defaults are shared between tests, so the value the export changed is set to true again.
    plat::UserDefaults::standard().setBool(QStringLiteral("VRL_AppendFirstPageOfNextOutline"), true);
}
