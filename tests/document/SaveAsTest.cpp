// Save As through its panel: owner rights first (the password sheet), then
// the options accessory, whose choices the written file and later saves carry.
#include "document/PDFVarnelDocument.h"
#include "document/PasswordSheet.h"
#include "document/SaveOptionsAccessory.h"

#include "model/VRL_PDFDocument.h"
#include "platform/base/Beep.h"
#include "platform/pdf/PDFDocument.h"
#include "platform/pdf/PDFPage.h"
#include "platform/store/UserDefaults.h"
#include "platform/testing/TestFiles.h"
#include "platform/ui/DocumentController.h"
#include "platform/ui/SavePanel.h"
#include "tests/support/Corpus.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

namespace {

// A plain Save writes in place only for a type the program writes, as the
// program registers PDF at start-up; without it Save asks for a place.
void registerPdfAsWritable()
{
    // The first test alone calls this, because it alone ends with a plain save(); the others write
    // through the panel, which supplies the place itself.
    plat::DocumentController::shared()->registerDocumentType(
        { QStringLiteral("com.adobe.pdf"), QStringLiteral("PDF"), { QStringLiteral("pdf") }, false, true });
}

// Searches the top-level widgets of the whole application, not one document, so a test must not
// have two sheets up at once. Hidden sheets are passed over because a closed one can live on as an
// object for a while. The tests therefore use a null result as the sign that the sheet has gone.
VRL_EnterPasswordSheet* visiblePasswordSheet()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* sheet = qobject_cast<VRL_EnterPasswordSheet*>(w); sheet && sheet->isVisible())
            return sheet;
    return nullptr;
}

// Finds the panel through QObject parentage, so it sees only panels that are descendants of this
// document. A panel whose dialog is missing or hidden counts as closed, and null is what the tests
// wait for after a save.
plat::SavePanel* openSavePanel(PDFVarnelDocument& doc)
{
    for (auto* panel : doc.findChildren<plat::SavePanel*>())
        if (panel->dialog() && panel->dialog()->isVisible())
            return panel;
    return nullptr;
}

} // namespace

// Runs the whole path twice, once stopped by a wrong owner password and once carried through. The
// source opens with "1234" for user rights (status 1) and "5678" for owner rights (status 2).
TEST(SaveAs, AsksForOwnerRightsThenWritesTheChosenProtection)
{
    VARNEL_REQUIRE_CORPUS();
    registerPdfAsWritable();
    QTemporaryDir dir;
    const QString copy = dir.filePath(QStringLiteral("locked.pdf"));
    // Works on a copy, so nothing here can change the corpus file.
    ASSERT_TRUE(
        QFile::copy(varnel::test::corpusEntry(QStringLiteral("enc-aes128-user-owner.pdf"))->path, copy));
    // QFile::copy carries over the permissions of its source, so a read-only corpus would give a
    // read-only copy.
    QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner);
    PDFVarnelDocument doc;
    plat::Error error;
    ASSERT_TRUE(
        doc.initWithContentsOfUrl(QUrl::fromLocalFile(copy), QStringLiteral("com.adobe.pdf"), &error));
    // User rights are what bring up the password sheet. A document unlocked with its owner
    // password, as in the last test of this file, goes straight to the panel.
    ASSERT_TRUE(doc.sourcePDFDocument()->unlockWithPassword(QStringLiteral("1234")));
    ASSERT_EQ(doc.sourcePDFDocument()->permissionsStatus(), 1);

    // A wrong owner password beeps and ends the command.
    doc.saveDocumentAs();
    VRL_EnterPasswordSheet* sheet = visiblePasswordSheet();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->message(),
        QStringLiteral("Without the proper password you do not have permission to save this document."));
    // The counter runs on through the whole process, so the test compares with its value just
    // before the attempt.
    const long long beeps = plat::Beep::count();
    sheet->passwordTextField()->setText(QStringLiteral("wrong"));
    sheet->accept();
    ASSERT_TRUE(QTest::qWaitFor([] { return !visiblePasswordSheet(); }, 5000));
    // The sheet vanishes before its outcome is fully dealt with. The extra wait lets a panel that
    // wrongly follows appear, so that the check for none means something.
    QTest::qWait(50);
    EXPECT_EQ(plat::Beep::count(), beeps + 1);
    EXPECT_FALSE(openSavePanel(doc));
    // A failed try for owner rights must leave the user rights already gained.
    EXPECT_EQ(doc.sourcePDFDocument()->permissionsStatus(), 1);

    // The owner password leads on to the panel with its accessory.
    doc.saveDocumentAs();
    // The sheet is looked up again, since the pointer from the first attempt belongs to a sheet
    // that has closed.
    sheet = visiblePasswordSheet();
    ASSERT_TRUE(sheet);
    sheet->passwordTextField()->setText(QStringLiteral("5678"));
    sheet->accept();
    // The panel follows the sheet through the event loop and has to be waited for; without a sheet
    // it is there as soon as saveDocumentAs() returns.
    ASSERT_TRUE(QTest::qWaitFor([&] { return openSavePanel(doc) != nullptr; }, 5000));
    plat::SavePanel* panel = openSavePanel(doc);
    EXPECT_EQ(panel->nameFieldStringValue(), QStringLiteral("locked.pdf"));
    auto* accessory = qobject_cast<VRL_SaveOptionsAccessory*>(panel->accessoryView());
    ASSERT_TRUE(accessory);
    // Two different passwords, and copying and printing set opposite ways, so that any mix-up
    // between the fields or the boxes shows in the written file.
    accessory->ownerPasswordField()->setText(QStringLiteral("newowner"));
    accessory->userPasswordField()->setText(QStringLiteral("newuser"));
    accessory->allowCopyingCheckBox()->setChecked(false);
    accessory->allowPrintingCheckBox()->setChecked(true);
    panel->setDirectory(dir.path());
    panel->setNameFieldStringValue(QStringLiteral("protected.pdf"));
    panel->save();
    const QString out = dir.filePath(QStringLiteral("protected.pdf"));
    // Both conditions are needed: the file can exist while it is still being written, and
    // isSaving() can be false before the write has begun.
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(out) && !doc.isSaving(); }, 20000));
    // The document now belongs to the new file, which is why the plain save further down writes to
    // the same path.
    EXPECT_EQ(doc.fileUrl(), QUrl::fromLocalFile(out));

    // Read afresh from disk, so the checks see what was written and not what the document holds in
    // memory.
    auto back = VRL_PDFDocument::fromFile(out);
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->isLocked());
    EXPECT_FALSE(back->unlockWithPassword(QStringLiteral("1234")));
    ASSERT_TRUE(back->unlockWithPassword(QStringLiteral("newuser")));
    // Asked while opened with the user password, because the limits bind user rights and not the
    // owner.
    EXPECT_FALSE(back->allowsCopying());
    EXPECT_TRUE(back->allowsPrinting());
    // A second instance, since the first is already unlocked as user; starting locked, it shows
    // that the owner password by itself leads to status 2 and not 1.
    auto owner = VRL_PDFDocument::fromFile(out);
    ASSERT_TRUE(owner->unlockWithPassword(QStringLiteral("newowner")));
    EXPECT_EQ(owner->permissionsStatus(), 2);

    // A later plain save applies the same protection.
    bool done = false;
    // The file exists from the save before, so its presence proves nothing here and the callback
    // marks the end. Its argument is ignored because the reload below shows the result.
    doc.save([&](bool) { done = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, 20000));
    auto again = VRL_PDFDocument::fromFile(out);
    EXPECT_TRUE(again->isLocked());
    EXPECT_TRUE(again->unlockWithPassword(QStringLiteral("newuser")));
}

// Follows a refused name through to an accepted one on the same panel. The document has its pages
// set directly and no file URL, and being unprotected it meets no password sheet.
TEST(SaveAs, RequiringAPasswordRefusesANameWithoutOwnerPassword)
{
    QTemporaryDir dir;
    // An untitled document of one page (one without pages is not saved).
    const QString page = dir.filePath(QStringLiteral("page.pdf"));
    ASSERT_TRUE(plat::testing::writeFile(page, plat::testing::makePdf({ QStringLiteral("page") })));
    PDFVarnelDocument doc;
    doc.setSourcePDFDocument(VRL_PDFDocument::fromFile(page));
    doc.saveDocumentAs();
    plat::SavePanel* panel = openSavePanel(doc);
    ASSERT_TRUE(panel);
    auto* accessory = qobject_cast<VRL_SaveOptionsAccessory*>(panel->accessoryView());
    ASSERT_TRUE(accessory);
    // The box is ticked while both password fields stay blank, the combination that must be
    // refused.
    accessory->requirePasswordCheckBox()->setChecked(true);
    panel->setDirectory(dir.path());
    panel->setNameFieldStringValue(QStringLiteral("x.pdf"));
    const long long beeps = plat::Beep::count();
    panel->save();
    // Checked with no wait in between: the refusal happens inside save() itself.
    EXPECT_EQ(plat::Beep::count(), beeps + 1);
    EXPECT_TRUE(panel->dialog()->isVisible());
    // The options count as chosen only once the panel accepts the name, so a refused attempt must
    // leave nothing behind for later saves.
    EXPECT_FALSE(doc.saveOptions().chosen);
    // The panel says why, in a sheet on it.
    QMessageBox* why = nullptr;
    // Unlike the beep, the message box arrives through the event loop. The search is confined to
    // children of the panel's dialog, which also proves that the box is attached to it.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            for (auto* box : panel->dialog()->findChildren<QMessageBox*>())
                if (box->isVisible())
                    why = box;
            return why != nullptr;
        },
        5000));
    // The message opens with the full path and closes with the state that led to the refusal: YES
    // for the ticked box, and NO twice while both password fields are blank.
    EXPECT_TRUE(why->text().startsWith(QStringLiteral("Invalid destination: \"") + dir.filePath("x.pdf")));
    EXPECT_TRUE(
        why->text().endsWith(QStringLiteral("(Prompt was: Save)\n(Require Password:YES UP:NO OP:NO)")));
    // Dismissed first, so that the second save() does not meet a panel still covered by its
    // message.
    why->reject();

    // With the check switched off the name passes and the panel closes.
    plat::UserDefaults::standard().setBool(QStringLiteral("VRL_IgnoreFileNameSafetyWhenSaving"), true);
    panel->save();
    // The setting is shared by the whole process, so it is removed right after save() and before
    // any check. That is early enough because the name has been judged by the time save() returns.
    plat::UserDefaults::standard().remove(QStringLiteral("VRL_IgnoreFileNameSafetyWhenSaving"));
    EXPECT_TRUE(doc.saveOptions().chosen);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !openSavePanel(doc); }, 5000));
    // Waiting for the write to end also keeps it from running while the temporary directory is
    // being removed.
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return QFile::exists(dir.filePath("x.pdf")) && !doc.isSaving(); }, 5000));
}

TEST(SaveAs, TheChosenFilterGoesIntoTheWrittenFile)
{
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("colour.pdf"));
    // A page of colour that only a shading and an inline image give.
    const QByteArray content = "q 0 0 300 100 re W n /Sh0 sh Q\n"
                               "q 100 0 0 100 100 100 cm BI /W 2 /H 1 /CS /RGB /BPC 8 ID "
        + QByteArray("\x00\xc0\x40\xc0\x20\xff", 6) + " EI Q\n";
    // The objects refer to one another by their place in this list, so their order must stay. The
    // image holds 2 x 1 pixels of 3 bytes, hence the explicit 6 above: its data starts with a zero
    // byte, at which a plain C string would end. The stream length is taken from the content and
    // follows any change to it.
    ASSERT_TRUE(plat::testing::writeFile(source,
        plat::testing::rawPdf({
            "<< /Type /Catalog /Pages 2 0 R >>",
            "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] /Contents 4 0 R /Resources << /Shading << "
            "/Sh0 << /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 300 0] /Function << /FunctionType 2 "
            "/Domain [0 1] /C0 [1 0.5 0] /C1 [0 0.4 1] /N 1 >> >> >> >> >>",
            "<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content + "\nendstream",
        })));
    PDFVarnelDocument doc;
    plat::Error error;
    ASSERT_TRUE(
        doc.initWithContentsOfUrl(QUrl::fromLocalFile(source), QStringLiteral("com.adobe.pdf"), &error));
    doc.saveDocumentAs();
    plat::SavePanel* panel = openSavePanel(doc);
    ASSERT_TRUE(panel);
    auto* accessory = qobject_cast<VRL_SaveOptionsAccessory*>(panel->accessoryView());
    ASSERT_TRUE(accessory);
    const int gray = accessory->filterPopUp()->findText(QStringLiteral("Gray Tone"));
    // findText() gives -1 for a missing entry; asking for more than 0 also rules out the first
    // entry, so the selection below is a real change.
    ASSERT_GT(gray, 0);
    accessory->filterPopUp()->setCurrentIndex(gray);
    panel->setDirectory(dir.path());
    panel->setNameFieldStringValue(QStringLiteral("gray.pdf"));
    panel->save();
    const QString out = dir.filePath(QStringLiteral("gray.pdf"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(out) && !doc.isSaving(); }, 20000));
    EXPECT_TRUE(doc.saveOptions().filterPath.endsWith(QStringLiteral("Gray Tone.qfilter")));
    EXPECT_TRUE(plat::testing::qpdfCheck(out).passed());

    // The written page has no colour left; the document's own page keeps it.
    const auto colours = [](const QImage& image) {
        // Counts the pixels whose three channels are not all equal: (255, 128, 0) adds 1 and (90,
        // 90, 90) adds 0.
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QRgb p = image.pixel(x, y);
                n += qRed(p) != qGreen(p) || qGreen(p) != qBlue(p);
            }
        return n;
    };
    const auto render = [](const QString& path) {
        plat::PDFRenderOptions o;
        o.scale = 0.5;
        o.transparent = false;
        o.opaqueRGB = true;
        const auto image = VRL_PDFDocument::fromFile(path)->pageAtIndex(0)->render(o);
        // A failed render gives a null image, whose width and height are 0, so it counts as having
        // no coloured pixels.
        return image ? image.value().convertToFormat(QImage::Format_RGB32) : QImage();
    };
    // This count gives the zero below its meaning: the same page, rendered the same way, did have
    // colour to lose.
    EXPECT_GT(colours(render(source)), 100);
    EXPECT_EQ(colours(render(out)), 0);
}

// Save As of a file read protected: the accessory does not call a password
// required that it accepts empty, and written without passwords the file
// would lose its protection, which the panel asks about before writing.
TEST(SaveAs, LosingTheSourcesProtectionIsAskedFirst)
{
    QTemporaryDir dir;
    const QString plain = dir.filePath(QStringLiteral("plain.pdf"));
    const QString source = dir.filePath(QStringLiteral("protected.pdf"));
    ASSERT_TRUE(plat::testing::writeFile(plain, plat::testing::makePdf({ QStringLiteral("Secret") })));
    {
        // The protected source is made here with known passwords, so this test needs no corpus.
        plat::PDFWriteOptions options;
        options.ownerPassword = QStringLiteral("owner");
        options.userPassword = QStringLiteral("user");
        ASSERT_TRUE(plat::PDFDocument::fromFile(plain)->writeToFile(source, options));
    }
    PDFVarnelDocument doc;
    plat::Error error;
    ASSERT_TRUE(
        doc.initWithContentsOfUrl(QUrl::fromLocalFile(source), QStringLiteral("com.adobe.pdf"), &error));
    // Opened as owner, so saveDocumentAs() shows the panel without asking for a password.
    ASSERT_TRUE(doc.sourcePDFDocument()->unlockWithPassword(QStringLiteral("owner")));
    doc.saveDocumentAs();
    plat::SavePanel* panel = openSavePanel(doc);
    ASSERT_TRUE(panel);
    auto* accessory = qobject_cast<VRL_SaveOptionsAccessory*>(panel->accessoryView());
    ASSERT_TRUE(accessory);
    for (QLabel* label : accessory->findChildren<QLabel*>())
        EXPECT_FALSE(label->text().contains(QStringLiteral("required"))) << label->text().toStdString();
    panel->setDirectory(dir.path());
    panel->setNameFieldStringValue(QStringLiteral("open.pdf"));
    const QString out = dir.filePath(QStringLiteral("open.pdf"));
    // Waits up to 5 seconds for a visible box on the panel and returns null if none comes, which
    // the callers assert on. The visibility check matters on the second call, when the cancelled
    // box may still be a child of the dialog.
    const auto question = [&]() -> QMessageBox* {
        QMessageBox* shown = nullptr;
        (void)QTest::qWaitFor(
            [&] {
                for (auto* box : panel->dialog()->findChildren<QMessageBox*>())
                    if (box->isVisible())
                        shown = box;
                return shown != nullptr;
            },
            5000);
        return shown;
    };
    // Matches the whole button text. If no button has that title nothing is clicked, and the
    // checks after it fail.
    const auto press = [](QMessageBox* box, const QString& title) {
        for (QAbstractButton* b : box->buttons())
            if (b->text() == title)
                b->click();
    };

    // Cancel: nothing written, the panel stays.
    panel->save();
    QMessageBox* box = question();
    ASSERT_TRUE(box);
    EXPECT_EQ(box->text(), QStringLiteral("Save the document without password protection?"));
    // The question must come before the write, so no file may exist while it is open.
    EXPECT_FALSE(QFile::exists(out));
    press(box, QStringLiteral("Cancel"));
    QTest::qWait(50);
    EXPECT_TRUE(panel->dialog()->isVisible());
    EXPECT_FALSE(doc.saveOptions().chosen);

    // Agreed: the file is written, unprotected as the user chose.
    panel->save();
    // Cancelling is not remembered: the same panel with the same blank fields asks again.
    box = question();
    ASSERT_TRUE(box);
    press(box, QStringLiteral("Save Without Protection"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(out) && !doc.isSaving(); }, 20000));
    EXPECT_TRUE(plat::testing::qpdfCheck(out).passed());
    const auto back = VRL_PDFDocument::fromFile(out);
    ASSERT_TRUE(back);
    EXPECT_FALSE(back->isEncrypted());
    // When no text can be extracted, the empty fallback fails the comparison.
    EXPECT_EQ(plat::testing::pdftotextText(out).value_or(QString()).trimmed(), QStringLiteral("Secret"));
}
