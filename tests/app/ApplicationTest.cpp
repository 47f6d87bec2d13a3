// The application class's filter of exceptions that reach the event loop.
#include "app/Application.h"

#include "foundation/FileContent.h"
#include "model/VRL_PDFDocument.h"
#include "platform/base/Log.h"
#include "platform/testing/TestFiles.h"

#include <QImage>
#include <QTemporaryDir>
#include <QUrl>

#include <any>
#include <memory>

#include <gtest/gtest.h>

TEST(VRLApplication, FiltersOnlyTheKnownReasons)
{
    struct Case
    {
        const char* reason;
        bool filtered;
    };
    const Case cases[] = {
        { "this method is supposed to only be invoked on top level items", true },
        { "Constant is not finite!  That's illegal.  constant:-inf", true },
        { "Constant is not finite!  That's illegal.  constant:nan", true },
        { "Constant is not finite!  That's illegal.  constant:inf", false },
        { "Constant is not finite! That's illegal.  constant:nan", false },
        { "this method is supposed to only be invoked on top level items.", false },
        { "", false },
    };
    for (const Case& c : cases) {
        const QString reason = QString::fromLatin1(c.reason);
        EXPECT_EQ(VRL_Application::isFilteredReason(reason), c.filtered) << c.reason;
        plat::LogCapture capture;
        EXPECT_EQ(
            VRL_Application::reportException(reason, QStringLiteral("description: ") + reason), c.filtered);
        // The filtered ones are one plain log line; the others are reported.
        EXPECT_EQ(capture.count(plat::LogLevel::Critical), c.filtered ? 0 : 1) << c.reason;
        EXPECT_TRUE(capture.contains(QStringLiteral("description: ") + reason));
    }
}

// From start-up on, a dropped PDF file reads as a document of the program's
// type; other files keep their kinds.
TEST(VRLApplication, DroppedPdfFilesOpenAsDocuments)
{
    VRL_Application::load();
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("dropped.pdf"));
    ASSERT_TRUE(plat::testing::writeFile(
        pdf, plat::testing::makePdf({ QStringLiteral("first"), QStringLiteral("second") })));
    const TQFileContent content = contentObjectForFileURL(QUrl::fromLocalFile(pdf));
    ASSERT_EQ(content.kind, TQFileContent::Kind::PDFDocument);
    const auto document = std::any_cast<std::shared_ptr<plat::PDFDocument>>(content.pdfDocument);
    ASSERT_TRUE(document);
    EXPECT_EQ(document->pageCount(), 2);
    EXPECT_TRUE(std::dynamic_pointer_cast<VRL_PDFDocument>(document));

    // Text and an image are not PDFs, whatever their names.
    const QString text = dir.filePath(QStringLiteral("notes.pdf"));
    ASSERT_TRUE(plat::testing::writeFile(text, "just some words\n"));
    EXPECT_EQ(contentObjectForFileURL(QUrl::fromLocalFile(text)).kind, TQFileContent::Kind::AttributedString);
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::red);
    const QString png = dir.filePath(QStringLiteral("picture.png"));
    ASSERT_TRUE(image.save(png));
    EXPECT_EQ(contentObjectForFileURL(QUrl::fromLocalFile(png)).kind, TQFileContent::Kind::Image);
}
