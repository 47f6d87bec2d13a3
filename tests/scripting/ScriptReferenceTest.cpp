// The scripting reference (docs/scripting.md) against the engine: every
// class of the class table, its properties and methods, every command,
// every code and every error number are in it; and its five examples run as
// they are written on real files, whose written copies pass qpdf.
#include "document/PDFVarnelDocument.h"
#include "model/AnnotationScripting.h"
#include "model/VRL_PDFDocument.h"
#include "scripting/ScriptCommands.h"
#include "scripting/ScriptEngine.h"
#include "scripting/ScriptLaunch.h"
#include "scripting/ScriptObjects.h"
#include "scripting/ScriptService.h"
#include "scripting/ScriptValues.h"

#include "platform/pdf/PDFAnnotationWidgets.h"
#include "platform/pdf/PDFOutline.h"
#include "platform/pdf/PDFPage.h"
#include "platform/testing/TestFiles.h"
#include "tests/support/Corpus.h"

#include "tests/scripting/BatchEnvironment.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QMetaMethod>
#include <QMetaProperty>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUrl>

namespace {

// An unreadable file gives an empty string, not an error. The first test asserts against that
// directly, and the second fails when it compares the example names.
QString reference()
{
    QFile file(QStringLiteral(VARNEL_SOURCE_DIR "/docs/scripting.md"));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// The closing backtick makes the search match the whole name: `size` is not found inside
// `sizeLimit`.
QString quoted(const QString& name)
{
    return QLatin1Char('`') + name + QLatin1Char('`');
}

// The examples: name and script, in their order.
QList<std::pair<QString, QString>> examples(const QString& text)
{
    QList<std::pair<QString, QString>> out;
    // The marker line must stand directly above the js fence, with a name of lowercase letters and
    // hyphens. The dot has to match newlines for a script of several lines to be captured, and the
    // lazy group ends at the first closing fence instead of running on into later examples.
    static const QRegularExpression block(QStringLiteral("<!-- example: ([a-z-]+) -->\\n```js\\n(.*?)```"),
        QRegularExpression::DotMatchesEverythingOption);
    for (auto it = block.globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        out.append({ m.captured(1), m.captured(2) });
    }
    return out;
}

} // namespace

TEST(ScriptReference, NamesEveryClassPropertyMethodAndCommandOfTheEngine)
{
    const QString text = reference();
    ASSERT_FALSE(text.isEmpty()) << "docs/scripting.md cannot be read";
    // Gaps are collected and reported together at the end, so one run shows everything the
    // reference lacks.
    QStringList missing;
    // This is a plain search through the whole text, so a name counts wherever it stands; the
    // second argument only labels the entry in the report.
    const auto need = [&](const QString& what, const QString& where) {
        if (!text.contains(what))
            missing << where + QStringLiteral(": ") + what;
    };
    const QMetaObject& base = VRL_ScriptObject::staticMetaObject;
    // Meta-object indices count inherited properties first. Starting at QObject's own count leaves
    // out objectName and keeps what the script base class adds.
    for (int i = QObject::staticMetaObject.propertyCount(); i < base.propertyCount(); ++i)
        need(quoted(QString::fromLatin1(base.property(i).name())), QStringLiteral("every object"));
    // An empty or shortened class table would let the loop below pass with little checked. More
    // classes than this are fine.
    ASSERT_GE(VRL_scriptClasses().size(), 11);
    for (const VRL_ScriptClass& c : VRL_scriptClasses()) {
        // The newline ends the heading, so a class whose name merely begins with this one does not
        // satisfy it.
        need(QStringLiteral("### ") + c.name + QLatin1Char('\n'), c.name);
        const QMetaObject* meta = c.metaObject;
        // The offset skips inherited properties; those of the common base were checked once above.
        for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i) {
            const QMetaProperty p = meta->property(i);
            need(quoted(QString::fromLatin1(p.name())), c.name);
        }
        for (int i = meta->methodOffset(); i < meta->methodCount(); ++i) {
            const QMetaMethod m = meta->method(i);
            // Signals, slots and constructors have other method types and are passed over. The
            // search text ends at the opening parenthesis, so the reference may write any
            // parameters after it.
            if (m.methodType() == QMetaMethod::Method && m.access() == QMetaMethod::Public)
                need(QLatin1Char('`') + QString::fromLatin1(m.name()) + QLatin1Char('('), c.name);
        }
    }
    for (const VRL_ScriptCommands::Command& command : VRL_ScriptCommands::commands())
        need(QLatin1Char('`') + command.name + QLatin1Char('('),
            command.className + QStringLiteral(" command"));

    namespace SV = VRL_ScriptValues;
    // Only the code strings have to be in the reference; the engine values they map to are not
    // looked up.
    for (const SV::CodeTable* table : { &SV::boxCodes(), &SV::scalingAlignmentCodes(),
             &SV::strokeStyleCodes(), &SV::blendModeCodes(), &SV::labelJustificationCodes(),
             &SV::labelModeCodes(), &SV::actionTypeCodes(), &SV::namedActionCodes() })
        for (const auto& [code, value] : table->entries)
            need(quoted(code), QStringLiteral("code"));
    // These functions offer no list of their codes, so a range of values is probed and those
    // without a code are skipped. An enum value of 40 or more would need a higher bound here.
    for (int v = -1; v < 40; ++v)
        for (const auto& code : { numberForBorderStyle(v), numberForLineStyle(v), numberForIconType(v),
                 numberForHorizontalAlignment(v), std::optional<quint32>(numberForControlType(v)),
                 numberForNamedAction(v) })
            if (code)
                need(quoted(VRL_fourCharCodeString(*code)), QStringLiteral("annotation code"));

    // The bars and spaces demand a whole table cell: "| 8 |" is not found in "| -108 |". A new
    // error number has to be added to this list by hand.
    for (const int number : { VRL_ScriptEngine::kNoSuchObject, VRL_ScriptEngine::kMissingProperty,
             VRL_ScriptEngine::kInvalidArgument, VRL_ScriptEngine::kStopped, VRL_ScriptEngine::kOutOfMemory,
             VRL_ScriptEngine::kTimedOut, VRL_ScriptEngine::kGenericScriptError,
             VRL_ScriptService::kResultTooLarge, VRL_ScriptService::kCannotOpen,
             VRL_ScriptLaunch::kModuleMissing, 8, -31000, -31001, -31002 })
        need(QStringLiteral("| %1 |").arg(number), QStringLiteral("error"));
    EXPECT_TRUE(missing.isEmpty()) << "missing from docs/scripting.md:\n"
                                   << missing.join(QLatin1Char('\n')).toStdString();
}

// Each example is run, as the reference writes it, on a copy of a real file;
// what it writes passes qpdf and holds what the example made.
TEST(ScriptReference, TheExamplesRunAsWrittenOnRealFiles)
{
    const auto found = examples(reference());
    QStringList names;
    for (const auto& [name, script] : found)
        names << name;
    // Names and order must both match. A new example needs an entry here and a Case below,
    // otherwise it fails here or is never run.
    ASSERT_EQ(names,
        (QStringList { QStringLiteral("mark-up"), QStringLiteral("fill-form"), QStringLiteral("booklet"),
            QStringLiteral("ocr-text"), QStringLiteral("outline") }));

    struct Case
    {
        const char* example;
        const char* corpusFile;
        const char* written; // the file the example writes, after the copy's base name
        // Receives the trimmed standard output and the full path of the written file. An ASSERT
        // inside a check leaves only that check, and the loop goes on to the next case.
        std::function<void(const QString& output, const QString& written)> check;
    };
    const Case cases[] = {
        { "mark-up", "latex-mistitled-outlines.pdf", " marked.pdf",
            [](const QString& output, const QString& written) {
                // toInt gives 0 for text that is not a number, so this also catches output of the
                // wrong kind.
                EXPECT_GT(output.toInt(), 0) << output.toStdString();
                const auto doc = VRL_PDFDocument::fromFile(written);
                ASSERT_TRUE(doc);
                int markups = 0;
                for (qint64 i = 0; i < doc->pageCount(); ++i)
                    markups += int(doc->pageAtIndex(i)->annotations().size());
                EXPECT_GT(markups, 0);
            } },
        { "fill-form", "libreoffice-form.pdf", " filled.pdf",
            [](const QString& output, const QString& written) {
                EXPECT_GT(output.toInt(), 0) << output.toStdString();
                const auto doc = VRL_PDFDocument::fromFile(written);
                ASSERT_TRUE(doc);
                int filled = 0;
                for (const auto& a : doc->pageAtIndex(0)->annotations())
                    if (auto* field = dynamic_cast<plat::PDFAnnotationTextWidget*>(a.get()))
                        filled += field->stringValue().startsWith(QStringLiteral("Filled: ")) ? 1 : 0;
                // The script's count must equal the fields found on the first page, so a field
                // filled elsewhere would break the match.
                EXPECT_EQ(filled, output.toInt());
            } },
        { "booklet", "word-mac-quartz-lorem-ipsum.pdf", " booklet.pdf",
            [](const QString& output, const QString& written) {
                // Only the beginning is compared, leaving further decimals open. The leading 4
                // agrees with the page count read back below.
                EXPECT_TRUE(output.startsWith(QStringLiteral("[4,1190.55"))) << output.toStdString();
                const auto doc = VRL_PDFDocument::fromFile(written);
                ASSERT_TRUE(doc);
                EXPECT_EQ(doc->pageCount(), 4);
            } },
        { "ocr-text", "scan-kodak-capture.pdf", " searchable.pdf",
            [](const QString& output, const QString& written) {
                EXPECT_EQ(output, "true");
                // This example writes a second file beside the PDF: "Input searchable.pdf" leads
                // to "Input text.txt". The replacement works on a copy because replace changes its
                // string in place.
                QFile text(
                    QString(written).replace(QStringLiteral(" searchable.pdf"), QStringLiteral(" text.txt")));
                ASSERT_TRUE(text.open(QIODevice::ReadOnly)) << text.fileName().toStdString();
                EXPECT_FALSE(text.readAll().trimmed().isEmpty());
                const auto words = plat::testing::pdftotextText(written);
                if (words) {
                    EXPECT_FALSE(words->trimmed().isEmpty());
                }
            } },
        { "outline", "word-mac-quartz-lorem-ipsum.pdf", " outlined.pdf",
            [](const QString& output, const QString& written) {
                EXPECT_EQ(output, "[\"Start\",\"Middle\",\"End\"]");
                const auto doc = VRL_PDFDocument::fromFile(written);
                ASSERT_TRUE(doc);
                const auto root = doc->outlineRoot();
                ASSERT_TRUE(root);
                // Asserted, not expected, because the index 2 below needs a third child.
                ASSERT_EQ(root->numberOfChildren(), 3);
                EXPECT_EQ(root->childAtIndex(2)->label(), "End");
            } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.example);
        const auto entry = varnel::test::corpusEntry(QString::fromLatin1(c.corpusFile));
        if (!entry) {
            // The skip returns from the whole test, so the remaining cases do not run either.
            GTEST_SKIP() << "corpus absent";
        }
        varnel::test::noteCorpusFileUsed(*entry);
        // Each case gets its own folder, since QFile::copy refuses to overwrite the previous
        // Input.pdf.
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString copy = dir.filePath(QStringLiteral("Input.pdf"));
        ASSERT_TRUE(QFile::copy(entry->path, copy));
        // The copy takes over the permissions of the corpus file, which may be read-only.
        QFile::setPermissions(copy, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        QString source;
        for (const auto& [name, script] : found)
            if (name == QLatin1String(c.example))
                source = script;
        const QString script = dir.filePath(QStringLiteral("example.js"));
        ASSERT_TRUE(plat::testing::writeFile(script, source.toUtf8()));
        QProcess run;
        run.setProcessEnvironment(batchEnvironment(dir));
        run.start(QStringLiteral(VARNEL_PROGRAM),
            { QStringLiteral("--script"), script, QStringLiteral("--no-window"), copy });
        // False after four minutes, and also when the program could not be started.
        ASSERT_TRUE(run.waitForFinished(240000));
        // Trimmed because some checks compare the output exactly, and a final newline would fail
        // them.
        const QString output = QString::fromUtf8(run.readAllStandardOutput()).trimmed();
        ASSERT_EQ(run.exitCode(), 0) << run.readAllStandardError().toStdString();
        const QString written = dir.filePath(QStringLiteral("Input") + QLatin1String(c.written));
        ASSERT_TRUE(QFileInfo::exists(written)) << written.toStdString();
        const auto check = plat::testing::qpdfCheck(written);
        // Where qpdf could not be run, this step is left out and the example's own check still
        // follows.
        if (check.ran) {
            EXPECT_EQ(check.exitCode, 0) << check.report.toStdString();
        }
        c.check(output, written);
    }
}
