// Scripts that change a document in its window, each taken back with one
// Undo and made again with Redo: the file written after Undo reads as the
// one written before the script, the one written after Redo as the one
// written after it (pages, boxes, labels, annotations and their
// appearances, form values, outline, a small render of each page).
#include "document/PDFVarnelDocument.h"
#include "scripting/ScriptEngine.h"

#include "platform/testing/EventPump.h"
#include "platform/testing/TestFiles.h"
#include "platform/ui/DocumentController.h"
#include "platform/ui/ResponderChain.h"
#include "platform/undo/UndoManager.h"
#include "tests/support/CanvasWindow.h"
#include "tests/support/ReaderDump.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

namespace {

// Runs a table of scripts, each against a fresh copy of one PDF opened in a canvas window, and
// compares dumps of four files written along the way. A is written before the script, B after it,
// A2 after Undo and B2 after Redo; A must equal A2, B must equal B2, and A must differ from B. The
// rows share one script engine, which reaches the current document through the window member.
// Members are destroyed in reverse order, so the temporary directory outlives the window.
class ScriptUndoRoundTrip : public ::testing::Test
{
protected:
    // Also runs when an early ASSERT ended the test before a window was opened, and after the loop
    // has closed the last one.
    void TearDown() override { w.close(); }

    QTemporaryDir dir;
    varnel::test::CanvasWindow w;
    VRL_ScriptEngine engine;
};

TEST_F(ScriptUndoRoundTrip, EveryScriptedChangeUndoesAndRedoesToWhatAReaderSaw)
{
    ASSERT_TRUE(dir.isValid());
    const QString fixture = dir.filePath(QStringLiteral("Every kind.pdf"));
    ASSERT_TRUE(plat::testing::writeFile(fixture, varnel::test::everyKindPdf()));
    plat::DocumentController::shared()->registerDocumentType({ QStringLiteral("com.adobe.pdf"),
        QStringLiteral("PDF Document"), { QStringLiteral("pdf") }, false, true });
    // Put in front of each script, so d is bound again to the document of the current row. field()
    // gives undefined when no annotation on that page has the name, and setting a property on it
    // then throws.
    const char* const d = "var d = app.documents.item(1);\n"
                          "function field(name) { return d.pages.item(2).scriptingAnnotations.all()"
                          ".filter(function (a) { return a.fieldName === name; })[0]; }\n";
    const struct
    {
        const char* name;
        const char* script;
    } cases[] = {
        { "crop box", "d.pages.item(1).cropBoxForScripting = [20, 20, 20, 20]" },
        { "page labels shown", "d.pageLabelModeForScripting = 'Top '" },
        { "outline renamed", "d.outlines.item(1).label = 'Renamed'" },
        { "outline made", "d.outlines.make({label: 'New'})" },
        { "outline removed", "d.outlines.remove(2)" },
        { "text field filled", "field('name').stringValue = 'Zed'" },
        { "check box cleared", "field('agree').state = 0" },
        { "text highlighted", "var p = d.pages.item(1); p.selectText({startLine: 2}); p.highlight()" },
        { "several changes at once",
            "d.pages.item(1).cropBoxForScripting = [5, 5, 5, 5]; field('name').stringValue = '';"
            " d.outlines.item(1).label = 'One'" },
    };
    // Numbers the copies, since QFile::copy refuses to overwrite an existing file.
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A failed ASSERT returns from the enclosing function. Inside this lambda it ends only the
        // row, and the loop still closes the window and goes on to the next case.
        const auto row = [&] {
            const QString copy = dir.filePath(QStringLiteral("Row %1.pdf").arg(n++));
            ASSERT_TRUE(QFile::copy(fixture, copy));
            w = varnel::test::openCanvasWindow(copy);
            ASSERT_TRUE(w);
            engine.setDocumentSource([this] { return QList<PDFVarnelDocument*> { w.doc }; });
            // Uses EXPECT because ASSERT cannot stand in a function that returns a value. In the
            // first row A goes to "Row 0.pdfA.pdf".
            const auto write = [&](const char* which) {
                const QString path = copy + QLatin1String(which) + QStringLiteral(".pdf");
                plat::Error error;
                EXPECT_TRUE(
                    w.doc->writeToUrl(QUrl::fromLocalFile(path), QStringLiteral("com.adobe.pdf"), &error))
                    << which << ": " << error.toString().toStdString();
                return varnel::test::readerDump(path);
            };
            const auto send = [&](const char* command) {
                EXPECT_TRUE(plat::ResponderChain::send(QString::fromLatin1(command), nullptr, w.canvas))
                    << command;
                plat::EventPump::endEvent();
            };
            ASSERT_FALSE(w.doc->isDocumentEdited());
            const QString a = write("A");
            const auto result = engine.run(QString::fromLatin1(d) + QString::fromUtf8(c.script));
            ASSERT_TRUE(result.ok) << result.errorNumber << " " << result.errorMessage.toStdString();
            plat::EventPump::endEvent();
            const QString b = write("B");
            // Without this check a script with no effect would pass both comparisons below.
            EXPECT_FALSE(a == b) << "the script changed nothing a reader sees";
            // Read after B is written, so writing a copy must leave the edited mark alone.
            EXPECT_TRUE(w.doc->isDocumentEdited());
            // Undo is sent only once, so even the case with three changes must count as one step.
            ASSERT_EQ(w.doc->undoManager()->undoCount(), 1) << "one script, one step to undo";

            send("undo");
            EXPECT_FALSE(w.doc->isDocumentEdited()) << "Undo back to the opened file leaves it marked";
            const QString a2 = write("A2");
            EXPECT_TRUE(a == a2) << "Undo does not give back what was there:\n"
                                 << varnel::test::readerDumpDifference(a, a2).toStdString();
            send("redo");
            EXPECT_TRUE(w.doc->isDocumentEdited());
            const QString b2 = write("B2");
            EXPECT_TRUE(b == b2) << "Redo does not make the change again:\n"
                                 << varnel::test::readerDumpDifference(b, b2).toStdString();
        };
        row();
        // Reached after a failed row too, so the next copy opens with the previous window closed.
        w.close();
        plat::EventPump::endEvent();
    }
}

} // namespace
