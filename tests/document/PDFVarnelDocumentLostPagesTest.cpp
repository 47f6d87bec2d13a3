// A file whose page tree lists pages that cannot be read: the document says
// so when it opens, and saving never writes the file over with fewer pages
// unless the user agreed.
#include "document/PDFVarnelDocument.h"

#include "model/VRL_PDFDocument.h"
#include "platform/testing/TestFiles.h"
#include "tests/support/Corpus.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <QUrl>

namespace {

const QString kPdf = QStringLiteral("com.adobe.pdf");

QByteArray contents(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// A large file opens before its page objects are all read; saving over it
// right away still knows of the page that does not load and refuses.
TEST(DocumentLostPages, SavingALargeFileAtOnceKnowsItsLostPages)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("large.pdf"));
    const int n = 1000;
    ASSERT_TRUE(plat::testing::writeFile(path, plat::testing::largeTreeWithAnUnreadableLastPage(n)));
    const QByteArray original = contents(path);

    PDFVarnelDocument doc;
    plat::Error error;
    ASSERT_TRUE(doc.readFromUrl(QUrl::fromLocalFile(path), kPdf, &error));
    EXPECT_FALSE(doc.writeToUrl(QUrl::fromLocalFile(path), kPdf, &error));
    EXPECT_FALSE(error.isNull());
    EXPECT_EQ(contents(path), original);
    EXPECT_EQ(doc.sourcePDFDocument()->pageCount(), n - 1);
    EXPECT_FALSE(doc.openWarning().isEmpty());
    // Elsewhere it writes the pages that load.
    const QString copy = dir.filePath(QStringLiteral("copy.pdf"));
    ASSERT_TRUE(doc.writeToUrl(QUrl::fromLocalFile(copy), kPdf, &error)) << error.toString().toStdString();
    auto reread = VRL_PDFDocument::fromFile(copy);
    ASSERT_TRUE(reread);
    EXPECT_EQ(reread->pageCount(), n - 1);
}

TEST(DocumentLostPages, WarnsOnOpenAndKeepsTheFile)
{
    VARNEL_REQUIRE_CORPUS();
    const auto entry = varnel::test::corpusEntry(QStringLiteral("hostile-deep-pages-tree.pdf"));
    ASSERT_TRUE(entry);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("deep.pdf"));
    ASSERT_TRUE(QFile::copy(entry->path, path));
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    const QByteArray original = contents(path);

    PDFVarnelDocument doc;
    plat::Error error;
    // No page of this file loads: it does not open (there would be nothing to
    // show or save), the message names the file, and the file is untouched.
    EXPECT_FALSE(doc.readFromUrl(QUrl::fromLocalFile(path), kPdf, &error));
    EXPECT_TRUE(error.toString().contains(QStringLiteral("deep.pdf"))) << error.toString().toStdString();
    EXPECT_FALSE(doc.sourcePDFDocument() && doc.sourcePDFDocument()->pageCount() > 0);
    EXPECT_EQ(contents(path), original);
}

TEST(DocumentLostPages, SoundFilesOpenWithoutAWarning)
{
    VARNEL_REQUIRE_CORPUS();
    for (const char* file : { "latex-minimal-document.pdf", "hostile-pages-tree-loop.pdf" }) {
        SCOPED_TRACE(file);
        const auto entry = varnel::test::corpusEntry(QString::fromLatin1(file));
        ASSERT_TRUE(entry);
        PDFVarnelDocument doc;
        plat::Error error;
        ASSERT_TRUE(doc.readFromUrl(QUrl::fromLocalFile(entry->path), kPdf, &error));
        EXPECT_TRUE(doc.openWarning().isEmpty());
        EXPECT_GT(doc.sourcePDFDocument()->pageCount(), 0);
    }
}
