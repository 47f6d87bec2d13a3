// A script fills in a real form and edits the annotations it finds on the
// page: text fields, a choice, a check box and a radio group take their
// values as filling them in on the page does, a note and a link change;
// written by the script's save, the file carries the values for every
// reader. A value the field cannot take is an error that names it, and
// each change is undone with the document's Undo.
#include "document/PDFVarnelDocument.h"
#include "model/VRL_PDFDocument.h"
#include "model/VRL_PDFPage.h"
#include "scripting/ScriptEngine.h"

#include "platform/pdf/PDFAnnotationWidgets.h"
#include "platform/testing/TestFiles.h"
#include "platform/undo/UndoManager.h"
#include "tests/support/Corpus.h"

#include "tests/scripting/BatchEnvironment.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>

namespace {

// The dictionary of the field mutool shows for an object number, on one line.
QString objectText(const QString& file, int number)
{
    QProcess p;
    p.start(QStringLiteral("mutool"), { QStringLiteral("show"), file, QString::number(number) });
    if (!p.waitForFinished(30000))
        return {};
    return QString::fromUtf8(p.readAllStandardOutput()).simplified();
}

// The value of the annotation whose field has the name, in a document as
// read back.
QString storedValue(VRL_PDFDocument& pdf, const QString& name)
{
    for (const auto& a : pdf.pageAtIndex(0)->annotations()) {
        auto* w = dynamic_cast<plat::PDFAnnotationWidget*>(a.get());
        if (!w || w->fieldName() != name)
            continue;
        if (auto* t = dynamic_cast<plat::PDFAnnotationTextWidget*>(w))
            return t->stringValue();
        if (auto* c = dynamic_cast<plat::PDFAnnotationChoiceWidget*>(w))
            return c->selectedValues().join(u',');
        if (auto* b = dynamic_cast<plat::PDFAnnotationButtonWidget*>(w); b && b->state())
            return b->onStateValue();
    }
    return QStringLiteral("Off");
}

const char* const kFieldFinder
    = "var d = app.documents.item(1), list = d.pages.item(1).scriptingAnnotations;\n"
      "function field(name) {\n"
      "  return list.all().filter(function (a) { return a.fieldName === name; });\n"
      "}\n";

} // namespace

TEST(FormScript, ABatchScriptFillsTheFormAndItsSaveWritesTheValues)
{
    const auto entry = varnel::test::corpusEntry(QStringLiteral("libreoffice-form.pdf"));
    if (!entry)
        GTEST_SKIP() << "corpus absent";
    varnel::test::noteCorpusFileUsed(*entry);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString form = dir.filePath(QStringLiteral("Form.pdf"));
    ASSERT_TRUE(QFile::copy(entry->path, form));
    QFile::setPermissions(form, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const QString filled = dir.filePath(QStringLiteral("Filled.pdf"));

    const BatchCase cases[] = {
        // What the fields hold as the file comes.
        { "[field('First Name')[0].stringValue, field('gdpr')[0].stringValue, field('gdpr')[0].state, "
          "field('Nationality')[0].fieldName, list.item(1).contents]",
            0, "[\"Alice\",\"Off\",0,\"Nationality\",\"\"]", "" },
        // Filled in and saved; read back in the same run.
        { "field('Last Name')[0].stringValue = 'Smith';\n"
          "field('Nationality')[0].stringValue = 'German';\n"
          "field('gdpr')[0].state = 1;\n"
          "var radios = field('female'); radios[1].state = 1;\n"
          "var note = d.pages.item(1).annotationTexts.make({scriptingBounds: [400, 700, 20, 20]});\n"
          "note.contents = 'Checked by the script'; note.iconType = 'KyIc'; note.scriptingLineWidth = 2;\n"
          "var link = d.pages.item(1).annotationLinks.make({scriptingBounds: [60, 60, 100, 20],"
          " actionType: 'URLT'});\n"
          "link.actionUrl = 'https://example.org/form';\n"
          "d.save({File: '"
                + filled.toUtf8()
                + "'});\n"
                  "[radios[0].state, radios[1].state, note.contents, note.iconType, note.scriptingLineWidth,"
                  " link.actionUrl]",
            0, "[0,1,\"Checked by the script\",\"KyIc\",2,\"https://example.org/form\"]", "" },
        // Values a field cannot take, named in the error.
        { "field('Nationality')[0].stringValue = 'Martian'", 1, "",
            "error 6: \"Martian\" is not a choice of the field Nationality." },
        { "field('gdpr')[0].stringValue = 'Maybe'", 1, "",
            "error 6: \"Maybe\" is not a state of the field gdpr." },
        { "list.item(1).iconType = 'KyIc'", 1, "", "error 6: Only notes have an icon." },
    };
    const QProcessEnvironment env = batchEnvironment(dir);
    for (const BatchCase& c : cases) {
        const QString script = dir.filePath(QStringLiteral("fill.js"));
        ASSERT_TRUE(plat::testing::writeFile(script, QByteArray(kFieldFinder) + c.source));
        expectBatchRun(env, script, form, c);
    }

    EXPECT_TRUE(plat::testing::qpdfCheck(filled).passed());
    const auto pdf = VRL_PDFDocument::fromFile(filled);
    ASSERT_TRUE(pdf);
    EXPECT_EQ(storedValue(*pdf, QStringLiteral("Last Name")), "Smith");
    EXPECT_EQ(storedValue(*pdf, QStringLiteral("First Name")), "Alice");
    EXPECT_EQ(storedValue(*pdf, QStringLiteral("Nationality")), "German");
    EXPECT_EQ(storedValue(*pdf, QStringLiteral("gdpr")), "Yes");
    EXPECT_EQ(storedValue(*pdf, QStringLiteral("female")), "2");
    // As other readers see the fields: the values and the radio group's
    // parent.
    EXPECT_TRUE(objectText(filled, 11).contains(QLatin1String("/V /Yes")))
        << objectText(filled, 11).toStdString();
    EXPECT_TRUE(objectText(filled, 8).contains(QLatin1String("/V /2")))
        << objectText(filled, 8).toStdString();
    EXPECT_TRUE(objectText(filled, 6).contains(QLatin1String("/V (Smith)")))
        << objectText(filled, 6).toStdString();
    EXPECT_TRUE(objectText(filled, 14).contains(QLatin1String("/V (German)")))
        << objectText(filled, 14).toStdString();
    const auto text = plat::testing::pdftotextText(filled);
    ASSERT_TRUE(text);
    EXPECT_TRUE(text->contains(QLatin1String("Smith")));
    // The original is untouched.
    const auto original = VRL_PDFDocument::fromFile(form);
    ASSERT_TRUE(original);
    EXPECT_EQ(storedValue(*original, QStringLiteral("Last Name")), "");
}

// In the open document: each value is one step of the document's Undo.
TEST(FormScript, AFieldFilledByAScriptIsUndone)
{
    const auto entry = varnel::test::corpusEntry(QStringLiteral("libreoffice-form.pdf"));
    if (!entry)
        GTEST_SKIP() << "corpus absent";
    varnel::test::noteCorpusFileUsed(*entry);
    PDFVarnelDocument doc;
    plat::Error error;
    ASSERT_TRUE(
        doc.initWithContentsOfUrl(QUrl::fromLocalFile(entry->path), QStringLiteral("com.adobe.pdf"), &error));
    VRL_ScriptEngine engine;
    engine.setDocumentSource([&doc] { return QList<PDFVarnelDocument*> { &doc }; });
    const auto run = [&](const QByteArray& source) {
        const auto r = engine.run(QString::fromUtf8(QByteArray(kFieldFinder) + source));
        EXPECT_TRUE(r.ok) << source.toStdString() << ": " << r.errorMessage.toStdString();
        return r.json;
    };
    run("field('First Name')[0].stringValue = 'Carol'; field('female')[0].state = 1;");
    EXPECT_TRUE(doc.isDocumentEdited());
    EXPECT_EQ(run("[field('First Name')[0].stringValue, field('female')[0].state]"), "[\"Carol\",1]");
    ASSERT_TRUE(doc.undoManager()->canUndo());
    doc.undoManager()->undo();
    EXPECT_EQ(run("[field('First Name')[0].stringValue, field('female')[0].state]"), "[\"Alice\",0]");
    EXPECT_FALSE(doc.isDocumentEdited());
}
