// A file whose page tree lists pages that cannot be read: the document says
// so when it opens, and saving never writes the file over with fewer pages
// unless the user agreed.
#include "document/PDFVarnelDocument.h"

#include "model/VRL_PDFDocument.h"
#include "tests/support/Corpus.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>

namespace {

const QString kPdf = QStringLiteral("com.adobe.pdf");

QByteArray contents(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

int qpdfCheck(const QString& path)
{
    QProcess qpdf;
    qpdf.start(QStringLiteral("qpdf"), { QStringLiteral("--check"), path });
    return qpdf.waitForFinished(60000) ? qpdf.exitCode() : -1;
}

} // namespace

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
    ASSERT_TRUE(doc.readFromUrl(QUrl::fromLocalFile(path), kPdf, &error)) << error.toString().toStdString();
    const auto pdf = doc.sourcePDFDocument();
    // The page the tree hides is not shown, and the document says so.
    EXPECT_EQ(pdf->pageCount(), 0);
    int pages = 0;
    for (const auto& page : *pdf) {
        EXPECT_TRUE(page);
        ++pages;
    }
    EXPECT_EQ(pages, 0);
    EXPECT_FALSE(doc.openWarning().isEmpty());
    EXPECT_TRUE(doc.openWarning().contains(QLatin1Char('1'))) << doc.openWarning().toStdString();

    // Saving over the file fails and leaves it as it was.
    plat::Error saveError;
    EXPECT_FALSE(doc.writeToUrl(QUrl::fromLocalFile(path), kPdf, &saveError));
    EXPECT_FALSE(saveError.isNull());
    EXPECT_EQ(contents(path), original);
    EXPECT_FALSE(doc.renderTargetIsExternal());

    // Another file can be written; once the user agreed, so can this one.
    const QString other = dir.filePath(QStringLiteral("other.pdf"));
    ASSERT_TRUE(doc.writeToUrl(QUrl::fromLocalFile(other), kPdf, &saveError))
        << saveError.toString().toStdString();
    EXPECT_EQ(qpdfCheck(other), 0);
    doc.setMayDropUnreadablePages(true);
    ASSERT_TRUE(doc.writeToUrl(QUrl::fromLocalFile(path), kPdf, &saveError))
        << saveError.toString().toStdString();
    EXPECT_NE(contents(path), original);

    // Reading the file again asks again.
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(QFile::copy(entry->path, path));
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    ASSERT_TRUE(doc.readFromUrl(QUrl::fromLocalFile(path), kPdf, &error));
    EXPECT_FALSE(doc.mayDropUnreadablePages());
    EXPECT_FALSE(doc.writeToUrl(QUrl::fromLocalFile(path), kPdf, &saveError));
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
