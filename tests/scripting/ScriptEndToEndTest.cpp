// A batch script over a real-world file: `pdf-varnel --script … --no-window`
// highlights every "the" on a page, exports pages 1-3 as PDF and the text of
// the document, and saves a marked copy; the same exports chosen from the
// window's menus write the same text.
#include "commands/DocumentCommands.h"
#include "document/DocumentWindow.h"
#include "document/PDFVarnelDocument.h"
#include "model/VRL_PDFDocument.h"
#include "platform/pdf/PDFAnnotationMarkup.h"
#include "platform/pdf/PDFPage.h"
#include "platform/pdfview/PDFThumbnailView.h"
#include "platform/testing/EventPump.h"
#include "platform/testing/TestFiles.h"
#include "platform/ui/ResponderChain.h"
#include "platform/ui/SavePanel.h"
#include "platform/ui/SegmentedControl.h"
#include "tests/support/Corpus.h"

#include "tests/scripting/BatchEnvironment.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMessageBox>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>

namespace {

// Runs the program as a child process on a corpus PDF, then judges it by its exit code, standard
// output and the files it leaves in a temporary directory. The first test goes on to open the same
// book in a window inside the test process, sends the export commands there and compares both sets
// of files. The second reads back the preferences file that the child wrote. Both tests are
// skipped when the corpus file is absent. The helpers report failure by value, as empty bytes or
// -1, so callers check for a real result before comparing.
QByteArray bytesOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// How often pdftotext reads the word on one page, in any case.
int occurrences(const QString& file, int page, const QString& word)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"),
        { QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"), QString::number(page), file,
            QStringLiteral("-") });
    // False covers a pdftotext that could not be started as well as one still running after 60
    // seconds. The -1 then fails the caller's check for a count above 0.
    if (!p.waitForFinished(60000))
        return -1;
    // Counts substrings, not whole words: "other" and "Then" each add one for "the".
    return int(QString::fromUtf8(p.readAllStandardOutput()).count(word, Qt::CaseInsensitive));
}

} // namespace

TEST(ScriptEndToEnd, ABatchScriptHighlightsAndExportsWhatTheMenusExport)
{
    const auto entry = varnel::test::corpusEntry(QStringLiteral("latex-mistitled-outlines.pdf"));
    if (!entry)
        GTEST_SKIP() << "corpus absent";
    varnel::test::noteCorpusFileUsed(*entry);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString book = dir.filePath(QStringLiteral("Book.pdf"));
    ASSERT_TRUE(QFile::copy(entry->path, book));
    // The copy takes over the permissions of the corpus file, which may be read-only, so owner
    // read and write are set explicitly.
    QFile::setPermissions(book, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const QString out = dir.filePath(QStringLiteral("out"));
    ASSERT_TRUE(QDir().mkpath(out));

    // The script, run without windows.
    const QString script = dir.filePath(QStringLiteral("mark.js"));
    // Script indexes start at 1, so item(2) is the second page. The value of the last expression
    // is what the run prints; subtracting `before` keeps annotations the page already had out of
    // the number. One arg() call fills in every %1.
    ASSERT_TRUE(plat::testing::writeFile(script,
        QStringLiteral("var d = app.documents.item(1);\n"
                       "var p = d.pages.item(2);\n"
                       "var before = p.scriptingAnnotations.length;\n"
                       "p.selectText({occurrences: 'the'});\n"
                       "p.highlight();\n"
                       "d.export({to: '%1/Script 1-3.pdf', pageRanges: ['1-3']});\n"
                       "d.export({to: '%1/Script.txt', exportType: 'xpPT'});\n"
                       "d.save({File: '%1/Marked.pdf'});\n"
                       "p.scriptingAnnotations.length - before\n")
            .arg(out)
            .toUtf8()));
    const QProcessEnvironment env = batchEnvironment(dir);
    QProcess run;
    run.setProcessEnvironment(env);
    run.start(QStringLiteral(VARNEL_PROGRAM),
        { QStringLiteral("--script"), script, QStringLiteral("--no-window"), book });
    ASSERT_TRUE(run.waitForFinished(120000));
    ASSERT_EQ(run.exitCode(), 0) << run.readAllStandardError().toStdString();
    // toInt gives 0 for output that is not a number, which cannot pass below because the expected
    // count must be above 0.
    const int highlights = run.readAllStandardOutput().trimmed().toInt();

    // One highlight per occurrence of "the" (each is a part of the
    // selection of its own), in the saved copy too.
    const int expected = occurrences(book, 2, QStringLiteral("the"));
    // Without this, a page with no match and a script that marked nothing would agree at 0.
    ASSERT_GT(expected, 0);
    EXPECT_EQ(highlights, expected);
    const QString marked = QDir(out).filePath(QStringLiteral("Marked.pdf"));
    EXPECT_TRUE(plat::testing::qpdfCheck(marked).passed());
    const auto saved = VRL_PDFDocument::fromFile(marked);
    ASSERT_TRUE(saved);
    int found = 0;
    // Index 1 here is the script's item(2). The loop counts every highlight on the page, not just
    // new ones, so it relies on the source page having none of its own. The cast passes over links
    // and other kinds.
    for (const auto& a : saved->pageAtIndex(1)->annotations())
        if (auto m = std::dynamic_pointer_cast<plat::PDFAnnotationMarkup>(a))
            found += m->markupType() == plat::PDFMarkupTypeHighlight ? 1 : 0;
    EXPECT_EQ(found, highlights);

    // The same exports from the window's menus.
    auto* document = new PDFVarnelDocument;
    plat::Error error;
    ASSERT_TRUE(
        document->initWithContentsOfUrl(QUrl::fromLocalFile(book), QStringLiteral("com.adobe.pdf"), &error));
    VRL_DocumentCommands* commands = VRL_DocumentCommands::install(document);
    int finished = 0;
    // Counts finished exports across both menu commands, so the waits below test for 1 and then 2.
    // It holds `finished` by reference.
    commands->onFinished = [&](const VRL_FilesOutcome& o) {
        EXPECT_TRUE(o.ok);
        ++finished;
    };
    document->makeWindowControllers();
    auto* wc = qobject_cast<DocumentWindowController*>(document->windowControllers().constFirst());
    ASSERT_TRUE(wc);
    wc->setAnimationDuration(0);
    wc->window()->resize(1200, 900);
    document->showWindows();
    ASSERT_TRUE(plat::EventPump::until([&] { return wc->pagesListView() && wc->thumbnailView(); }));
    emit wc->activeListSegmentedControl()->clicked(1);
    plat::PDFThumbnailView* thumbs = wc->thumbnailView();
    // The corpus file has four pages. Rows are fetched by index right after this, so the list has
    // to be filled first.
    ASSERT_TRUE(plat::EventPump::until([&] { return thumbs->isVisible() && thumbs->count() == 4; }));
    // Rows 0 to 2 are pages 1 to 3, the same pages as the script's '1-3'. A row left selected from
    // before would add a page to the export.
    thumbs->clearSelection();
    for (int row : { 0, 1, 2 })
        thumbs->item(row)->setSelected(true);
    plat::EventPump::endEvent();
    // An ASSERT in here returns from the lambda only, not from the test. If the panel never
    // appears, the wait on `finished` after the call is what stops the test.
    const auto choose = [&](const QString& command, const QString& name) {
        // Objects an earlier step handed to deleteLater are destroyed now, before the current
        // panel is looked up.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_TRUE(plat::ResponderChain::send(command, nullptr, wc->window()));
        auto* panel = qobject_cast<plat::SavePanel*>(commands->currentPanel());
        ASSERT_TRUE(panel);
        panel->setDirectory(out);
        panel->setNameFieldStringValue(name);
        panel->save();
    };
    choose(QStringLiteral("exportSelectedPages"), QStringLiteral("Menu 1-3.pdf"));
    // The first export has to be done before the next command is sent, as `finished` does not tell
    // which export ended.
    ASSERT_TRUE(plat::EventPump::until([&] { return finished >= 1; }, 60000));
    choose(QStringLiteral("exportText"), QStringLiteral("Menu.txt"));
    ASSERT_TRUE(plat::EventPump::until([&] { return finished >= 2; }, 60000));

    const QString scriptPages = QDir(out).filePath(QStringLiteral("Script 1-3.pdf"));
    const QString menuPages = QDir(out).filePath(QStringLiteral("Menu 1-3.pdf"));
    for (const QString& f : { scriptPages, menuPages })
        EXPECT_TRUE(plat::testing::qpdfCheck(f).passed()) << f.toStdString();
    const auto scriptText = plat::testing::pdftotextText(scriptPages);
    // Two failed extractions would also compare equal, so one side must first be shown to hold
    // text.
    ASSERT_TRUE(scriptText && !scriptText->trimmed().isEmpty());
    // The two PDFs are compared by their extracted text, while the text exports below must match
    // byte for byte.
    EXPECT_EQ(scriptText, plat::testing::pdftotextText(menuPages));
    const QByteArray text = bytesOf(QDir(out).filePath(QStringLiteral("Script.txt")));
    // bytesOf returns empty bytes for a missing file, so without a minimum size two missing
    // exports would count as equal.
    EXPECT_GT(text.size(), 100);
    EXPECT_EQ(text, bytesOf(QDir(out).filePath(QStringLiteral("Menu.txt"))));

    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible())
            box->close();
    document->close();
    plat::EventPump::endEvent();
}

// A batch run ends without taking its application down: what its script
// changed in the preferences is still written, and its output is whole.
TEST(ScriptEndToEnd, ABatchRunWritesThePreferencesItsScriptChanged)
{
    const auto entry = varnel::test::corpusEntry(QStringLiteral("latex-mistitled-outlines.pdf"));
    if (!entry)
        GTEST_SKIP() << "corpus absent";
    varnel::test::noteCorpusFileUsed(*entry);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString script = dir.filePath(QStringLiteral("parts.js"));
    // The file name given is Parts.pdf, but with explodeByOutlines the pieces are looked for below
    // in a folder named Parts.
    ASSERT_TRUE(plat::testing::writeFile(script,
        QStringLiteral("app.documents.item(1).export({to: '%1/Parts.pdf', explodeByOutlines: true,"
                       " appendingFirstPageOfNextOutline: true});\n"
                       "'done'\n")
            .arg(dir.path())
            .toUtf8()));
    const QProcessEnvironment env = batchEnvironment(dir);
    QProcess run;
    run.setProcessEnvironment(env);
    run.start(QStringLiteral(VARNEL_PROGRAM),
        { QStringLiteral("--script"), script, QStringLiteral("--no-window"), entry->path });
    ASSERT_TRUE(run.waitForFinished(60000));
    ASSERT_EQ(run.exitCode(), 0) << run.readAllStandardError().toStdString();
    // The result is printed as JSON, so a string arrives with its quotes, while the number in the
    // test above is bare.
    EXPECT_EQ(run.readAllStandardOutput().trimmed(), QByteArray("\"done\""));
    EXPECT_FALSE(
        QDir(dir.filePath(QStringLiteral("Parts"))).entryList({ QStringLiteral("*.pdf") }).isEmpty());

    QStringList preferences;
    // Searches the whole tree under config, so the test does not depend on the folder the file is
    // in, but exactly one must be found.
    QDirIterator it(dir.filePath(QStringLiteral("config")), { QStringLiteral("preferences.plist") },
        QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        preferences << it.next();
    ASSERT_EQ(preferences.size(), 1) << "no preferences written";
    const QByteArray written = bytesOf(preferences.first());
    // indexOf gives -1 for a missing key; the check that follows stops the test before mid() would
    // use it.
    const int key = int(written.indexOf("<key>VRL_AppendFirstPageOfNextOutline</key>"));
    ASSERT_GE(key, 0) << written.toStdString();
    // simplified() turns the line break and indentation between key and value into one space.
    // Matching from the key onwards ties <true/> to this key and not to another one.
    EXPECT_TRUE(
        written.mid(key).simplified().startsWith("<key>VRL_AppendFirstPageOfNextOutline</key> <true/>"))
        << written.toStdString();
}
