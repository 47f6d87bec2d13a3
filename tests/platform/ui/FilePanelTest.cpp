/*
 * Runs the save and open panels as sheets on a visible window, with calls such as choose(),
 * open(), save() and cancel() standing in for the user's clicks. Each panel reports its end
 * through a callback that appends to the fixture's results, so an unchanged list means that the
 * panel refused the choice or is still waiting. The files are real ones in a temporary folder,
 * because the panels treat folders, packages and existing files differently.
 */
#include "platform/ui/Alert.h"
#include "platform/ui/FilePanelDialog.h"
#include "platform/ui/OpenPanel.h"
#include "platform/ui/SavePanel.h"
#include "platform/ui/Sheet.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>

using namespace plat;

namespace {

struct PanelFixture : ::testing::Test
{
    QTemporaryDir tmp;
    QWidget window;
    QList<int> results;

    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        window.resize(400, 300);
        window.show();
    }
    QString path(const QString& rel) const { return QDir(tmp.path()).filePath(rel); }
    // The parent folders are made first, so "Book.pdfd/master.pdf" also creates the folder
    // Book.pdfd that the open panel test chooses.
    void touch(const QString& rel)
    {
        QDir().mkpath(QFileInfo(path(rel)).path());
        QFile f(path(rel));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
};

} // namespace

TEST_F(PanelFixture, SavePanelHostsAnAccessoryRenamesLiveAndValidates)
{
    SavePanel panel;
    auto* accessory = new QCheckBox(QStringLiteral("Allow Printing"));
    panel.setAccessoryView(accessory);
    panel.setMessage(QStringLiteral("Export the text"));
    panel.setAllowedFileTypes({ QStringLiteral("public.plain-text") });
    panel.setDirectory(tmp.path());
    panel.setNameFieldStringValue(QStringLiteral("x.txt"));
    QStringList asked;
    bool allow = false;
    // The validator captures allow by reference, so changing the variable later alters its answer
    // without setting it again.
    panel.setValidator([&](const QString& p) {
        asked << p;
        return allow;
    });
    panel.beginSheet(&window, [&](int r) { results << r; });
    ASSERT_TRUE(panel.dialog()->isVisible());
    EXPECT_TRUE(accessory->isVisible());
    EXPECT_TRUE(panel.dialog()->isAncestorOf(accessory));
    EXPECT_EQ(panel.dialog()->windowModality(), Qt::WindowModal);

    // The text format changes while the panel is open.
    panel.setAllowedFileTypes({ QStringLiteral("public.rtf") });
    // The new type replaces the extension in the name field and keeps the base name: x.txt becomes
    // x.rtf.
    EXPECT_EQ(panel.nameFieldStringValue(), QStringLiteral("x.rtf"));

    // The validator is given the full path with the new extension. Its refusal keeps the panel
    // open and reports no result, so the user can try again.
    panel.save();
    EXPECT_EQ(asked, QStringList { path("x.rtf") });
    EXPECT_TRUE(results.isEmpty());
    EXPECT_TRUE(panel.dialog()->isVisible());

    allow = true;
    panel.save();
    EXPECT_EQ(results, QList<int> { Sheet::OK });
    EXPECT_EQ(panel.filePath(), path("x.rtf"));
    EXPECT_FALSE(panel.dialog()->isVisible());
}

TEST_F(PanelFixture, ReplacingAnExistingFileIsAskedInASheet)
{
    touch(QStringLiteral("report.pdf"));
    SavePanel panel;
    panel.setAllowedFileTypes({ QStringLiteral("com.adobe.pdf") });
    panel.setDirectory(tmp.path());
    // Typed without an extension; the allowed type adds it, giving report.pdf, which is already
    // there.
    panel.setNameFieldStringValue(QStringLiteral("report"));
    panel.beginSheet(&window, [&](int r) { results << r; });
    panel.save();
    EXPECT_TRUE(results.isEmpty());
    // The question is attached to the panel's own dialog, not to the window, and the panel gives
    // no result until it is answered.
    auto* question = qobject_cast<QMessageBox*>(Sheet::attachedSheet(panel.dialog()));
    ASSERT_TRUE(question);
    EXPECT_TRUE(question->text().contains(QStringLiteral("“report.pdf” already exists")));
    QAbstractButton* replace = nullptr;
    for (QAbstractButton* b : question->buttons()) {
        if (b->text() == QStringLiteral("Replace"))
            replace = b;
    }
    ASSERT_TRUE(replace);
    replace->click();
    EXPECT_EQ(results, QList<int> { Sheet::OK });
    EXPECT_EQ(panel.filePath(), path("report.pdf"));

    // Cancel reports Cancel once, and the panel can be begun again.
    panel.beginSheet(&window, [&](int r) { results << r; });
    panel.cancel();
    EXPECT_EQ(results, (QList<int> { Sheet::OK, Sheet::Cancel }));
    // The path accepted in the first run must not survive a cancelled one.
    EXPECT_TRUE(panel.filePath().isEmpty());
}

TEST_F(PanelFixture, OpenPanelChoosesPdfdFoldersAsDocuments)
{
    touch(QStringLiteral("Book.pdfd/master.pdf"));
    touch(QStringLiteral("Upper.PDFD/master.pdf"));
    touch(QStringLiteral("plain/a.pdf"));
    touch(QStringLiteral("b.pdf"));
    touch(QStringLiteral("c.txt"));

    OpenPanel panel;
    panel.setAllowedFileTypes({ QStringLiteral("com.adobe.pdf") });
    // Folders with this extension count as choosable documents in addition to the allowed file
    // types.
    panel.setPackageExtensions({ QStringLiteral("pdfd") });
    panel.beginSheet(&window, [&](int r) { results << r; });

    // A plain folder is entered, not chosen; so is a folder whose extension
    // differs in case.
    panel.choose({ path("plain") });
    panel.open();
    EXPECT_TRUE(results.isEmpty());
    panel.choose({ path("Upper.PDFD") });
    panel.open();
    EXPECT_TRUE(results.isEmpty());
    // A file of another type is refused.
    panel.choose({ path("c.txt") });
    panel.open();
    EXPECT_TRUE(results.isEmpty());

    panel.choose({ path("Book.pdfd") });
    panel.open();
    ASSERT_EQ(results, QList<int> { Sheet::OK });
    EXPECT_EQ(panel.filePaths(), QStringList { path("Book.pdfd") });

    panel.beginSheet(&window, [&](int r) { results << r; });
    panel.choose({ path("b.pdf") });
    panel.open();
    EXPECT_EQ(results, (QList<int> { Sheet::OK, Sheet::OK }));
    // The second run replaces the selection of the first, so Book.pdfd is no longer in the list.
    EXPECT_EQ(panel.urls(), QList<QUrl> { QUrl::fromLocalFile(path("b.pdf")) });
}
