/*
 * Exercises data exchange by clipboard and drag: mapping type names to MIME types, reading and
 * writing through a pasteboard, producing data on demand, and turning drops into file paths or row
 * numbers. The same pasteboard interface works on the system clipboard and on a QMimeData object
 * handed to it. Private markers count only when this process wrote them. Lazy providers are
 * registered first and run when their data is read, which the tests prove with counters.
 */
#include "platform/ui/Pasteboard.h"
#include "platform/ui/DropHelper.h"
#include "platform/ui/LazyMimeData.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QMimeData>
#include <QTemporaryDir>
#include <QUrl>

using namespace plat;

TEST(Pasteboard, TypeMap)
{
    struct Case
    {
        QString type;
        QStringList mimes;
    };
    // The order inside each MIME list is part of the expectation. A name without a standard
    // counterpart gets a private MIME type, in which characters such as space, slash and semicolon
    // become underscores.
    const QList<Case> cases {
        { "com.adobe.pdf", { "application/pdf" } },
        { "NSPDFPboardType", { "application/pdf" } },
        { "NSTIFFPboardType", { "image/tiff", "image/png" } },
        { "public.rtf", { "text/rtf", "application/rtf" } },
        { "com.apple.rtfd", { "application/x-rtfd" } },
        { "NSStringPboardType", { "text/plain;charset=utf-8", "text/plain" } },
        { "NSFilenamesPboardType", { "text/uri-list" } },
        { "PDF_PAGE_PB_TYPE", { "application/x-pdf-varnel-PDF_PAGE_PB_TYPE" } },
        { "odd name/with;chars", { "application/x-pdf-varnel-odd_name_with_chars" } },
    };
    for (const Case& c : cases)
        EXPECT_EQ(Pasteboard::mimeTypesFor(c.type), c.mimes) << c.type.toStdString();
    EXPECT_TRUE(Pasteboard::isPrivateType(QStringLiteral("ANNOTATION_PBOARD_TYPE")));
    EXPECT_FALSE(Pasteboard::isPrivateType(PasteboardType::PDF));
}

TEST(Pasteboard, CopyAndPasteThroughTheClipboardWithPreferences)
{
    Pasteboard& pb = Pasteboard::general();
    pb.clearContents();
    // Marker, image and text are added one after another to the same contents. Only
    // clearContents() starts afresh, so a setter must not wipe what an earlier one stored.
    pb.setMarker(QStringLiteral("ANNOTATION_PBOARD_TYPE"));
    QImage img(8, 6, QImage::Format_RGB32);
    img.fill(Qt::red);
    pb.setImage(img);
    pb.setString(QStringLiteral("héllo"));

    const QStringList preference { PasteboardType::RTFD, PasteboardType::RTF,
        QStringLiteral("ANNOTATION_PBOARD_TYPE"), PasteboardType::PDF, PasteboardType::TIFF };
    // The caller's order decides, not the order of writing: RTFD and RTF are absent, so the third
    // entry wins although TIFF could be served too.
    EXPECT_EQ(pb.availableType(preference), QStringLiteral("ANNOTATION_PBOARD_TYPE"));
    EXPECT_TRUE(pb.hasOwnMarker(QStringLiteral("ANNOTATION_PBOARD_TYPE")));
    EXPECT_EQ(pb.string(), QStringLiteral("héllo"));
    EXPECT_TRUE(pb.hasType(PasteboardType::Image));
    EXPECT_EQ(pb.image().size(), QSize(8, 6));
    EXPECT_EQ(pb.image().pixelColor(2, 2), QColor(Qt::red));
    // Only an image was stored; asking for TIFF bytes must still yield data.
    EXPECT_FALSE(pb.data(QStringLiteral("NSTIFFPboardType")).isEmpty());
    EXPECT_FALSE(pb.hasType(QStringLiteral("PDF_PAGE_PB_TYPE")));

    // New contents replace the old ones.
    pb.clearContents();
    // PDF is stored under one type name and read back below under another. Both names map to
    // application/pdf, so they reach the same bytes.
    pb.setData(PasteboardType::PDF, QByteArrayLiteral("%PDF-1.4"));
    EXPECT_EQ(pb.availableType(preference), PasteboardType::PDF);
    EXPECT_EQ(pb.data(QStringLiteral("NSPDFPboardType")), QByteArrayLiteral("%PDF-1.4"));
    EXPECT_FALSE(pb.hasType(QStringLiteral("ANNOTATION_PBOARD_TYPE")));
}

TEST(Pasteboard, MarkersOfAnotherProcessCountAsAbsent)
{
    QMimeData foreign;
    // The format itself is present, but its value does not carry this process's token. hasType()
    // therefore has to look at the content and not just at the format name.
    foreign.setData(Pasteboard::mimeTypesFor(QStringLiteral("PDF_PAGE_PB_TYPE")).first(),
        QByteArrayLiteral("x-pdf-varnel-marker:1-deadbeef"));
    QImage img(4, 4, QImage::Format_RGB32);
    img.fill(Qt::blue);
    foreign.setImageData(img);
    Pasteboard drag(&foreign);
    EXPECT_FALSE(drag.hasType(QStringLiteral("PDF_PAGE_PB_TYPE")));
    // The page list then falls back to the picture.
    EXPECT_EQ(drag.availableType({ QStringLiteral("PDF_PAGE_PB_TYPE"), PasteboardType::Image }),
        PasteboardType::Image);
    EXPECT_EQ(drag.image().size(), QSize(4, 4));

    QMimeData own;
    // The pasteboard works on the QMimeData passed in, which is declared first and so outlives it.
    Pasteboard ownDrag(&own);
    ownDrag.setMarker(QStringLiteral("PDF_PAGE_PB_TYPE"));
    EXPECT_TRUE(ownDrag.hasType(QStringLiteral("PDF_PAGE_PB_TYPE")));
    // The token begins with the process id, which ties a marker to the running program.
    EXPECT_TRUE(Pasteboard::processToken().startsWith(
        QByteArray::number(qint64(QCoreApplication::applicationPid()))));
}

TEST(LazyMimeData, ProvidersRunOnlyWhenAskedAndOnce)
{
    LazyMimeData data;
    int rtfRuns = 0;
    // The counter is captured by reference, so it shows exactly when the provider is called.
    // Registering it must not run it.
    data.setProvider(QStringLiteral("text/rtf"), [&] {
        ++rtfRuns;
        return QByteArrayLiteral("{\\rtf1 hi}");
    });
    data.setProvider(
        QStringLiteral("application/x-pdf-varnel-sessionID"), [] { return QByteArrayLiteral("UUID-1"); });
    EXPECT_TRUE(data.hasFormat(QStringLiteral("text/rtf")));
    EXPECT_TRUE(data.formats().contains(QStringLiteral("application/x-pdf-varnel-sessionID")));
    // Asking for formats is answered from the registered names alone; a drag target may do so
    // often, and the costly data must not be built for it.
    EXPECT_EQ(rtfRuns, 0);
    EXPECT_EQ(data.data(QStringLiteral("text/rtf")), QByteArrayLiteral("{\\rtf1 hi}"));
    EXPECT_EQ(data.data(QStringLiteral("text/rtf")), QByteArrayLiteral("{\\rtf1 hi}"));
    // The second read returns the stored result of the first, so the count stays at 1.
    EXPECT_EQ(rtfRuns, 1);
    EXPECT_FALSE(data.hasRun(QStringLiteral("application/x-pdf-varnel-sessionID")));
}

TEST(LazyMimeData, PromisedFileIsWrittenOnRequestUnderASafeName)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    LazyMimeData data;
    int writes = 0;
    // The writer receives the final path and reports success as a bool. The suggested name holds
    // slashes on purpose: taken literally, it would leave the folder.
    data.setPromisedFile(QStringLiteral("../Report/x 3-7.pdf"), folder.path(), [&](const QString& path) {
        ++writes;
        QFile f(path);
        return f.open(QIODevice::WriteOnly) && f.write("%PDF-1.7\n") > 0;
    });
    EXPECT_TRUE(data.hasUrls());
    EXPECT_EQ(writes, 0);
    // Reading the URLs is the request that makes the writer run; hasUrls() above answered without
    // it.
    const QList<QUrl> urls = data.urls();
    ASSERT_EQ(urls.size(), 1);
    EXPECT_EQ(writes, 1);
    const QString path = urls.first().toLocalFile();
    // Each slash becomes a hyphen, so "../Report/x 3-7.pdf" stays one file name and the leading
    // dots no longer form a path step.
    EXPECT_EQ(QFileInfo(path).fileName(), QStringLiteral("..-Report-x 3-7.pdf"));
    // The file lands in a subfolder of its own kind, whose name starts with "promised-", and not
    // directly in the given folder.
    EXPECT_TRUE(QFileInfo(path).absolutePath().startsWith(folder.path() + "/promised-"));
    EXPECT_TRUE(QFile::exists(path));
    EXPECT_EQ(data.urls(), urls);
    EXPECT_EQ(writes, 1);

    // Two dots alone hold no slash to replace but still mean the parent folder, so a fallback name
    // is used.
    EXPECT_EQ(LazyMimeData::safeFileName(QStringLiteral("..")), QStringLiteral("Untitled"));
    EXPECT_EQ(LazyMimeData::safeFileName(QStringLiteral("a\nb")), QStringLiteral("a-b"));

    LazyMimeData failing;
    failing.setPromisedFile(QStringLiteral("x.pdf"), folder.path(), [](const QString&) { return false; });
    // A writer that returns false leaves no URL, so the receiver is not pointed at a file that was
    // never written.
    EXPECT_TRUE(failing.urls().isEmpty());
}

TEST(DropHelper, FoldersAreExpandedLikeTheFileManagerShowsThem)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    QDir root(tmp.path());
    // QFile does not create missing folders, so the parent path is made first. The lambda returns
    // nothing, as ASSERT_TRUE requires.
    auto touch = [&](const QString& rel) {
        root.mkpath(QFileInfo(root.filePath(rel)).path());
        QFile f(root.filePath(rel));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    };
    touch("drop/a.pdf");
    touch("drop/sub/b.png");
    touch("drop/.hidden.pdf");
    touch("drop/.git/c.pdf");
    touch("drop/sub/.d.pdf"); // hidden below the top stays
    // This is a folder on disk, yet it is expected below as one document, without its inner
    // TXT.rtf.
    touch("drop/notes.rtfd/TXT.rtf");
    touch("single.pdf");
    // The link points back to its own ancestor; following it would never end. Nothing from below
    // it appears in the expected list.
    QFile::link(root.filePath("drop"), root.filePath("drop/sub/loop"));

    const QString drop = root.filePath("drop");
    const QString single = root.filePath("single.pdf");
    const QStringList expanded
        = DropHelper::expandedFilePaths(QStringList { drop, single, root.filePath("gone.pdf") });
    // The input order is not kept: plain paths come before the folder's content. A path that does
    // not exist is passed on, while hidden entries directly in the dropped folder are left out.
    const QStringList expected { root.filePath("gone.pdf"), single, drop + "/a.pdf", drop + "/notes.rtfd",
        drop + "/sub/.d.pdf", drop + "/sub/b.png" };
    EXPECT_EQ(expanded, expected);

    QMimeData md;
    md.setUrls({ QUrl::fromLocalFile(single), QUrl(QStringLiteral("https://example.org/x.pdf")) });
    // Only the local file is returned; the web address has no path on disk.
    EXPECT_EQ(DropHelper::filePaths(&md), QStringList { single });
}

TEST(DropHelper, RowListsRoundTripAndRefuseGarbage)
{
    QMimeData md;
    DropHelper::setRows(&md, QStringLiteral("MOVED_PAGES_ROWS_TYPE"), { 3, 5, 9 });
    EXPECT_EQ(DropHelper::rows(&md, QStringLiteral("MOVED_PAGES_ROWS_TYPE")), (QList<int> { 3, 5, 9 }));
    // Rows are filed under their type name, so a list of pages is not mistaken for a list of
    // outlines.
    EXPECT_TRUE(DropHelper::rows(&md, QStringLiteral("MOVED_OUTLINES_ROWS_TYPE")).isEmpty());
    // One bad entry voids the whole list: "1,x" gives nothing, not { 1 }. The long number does not
    // fit a 32-bit int and is refused instead of wrapping round.
    for (const char* bad : { "1,x", "-1", "1,,2", "99999999999", "" })
        EXPECT_TRUE(DropHelper::decodeRows(bad).isEmpty()) << bad;
    // With 4 as the second argument, row 4 is already out of range.
    EXPECT_TRUE(DropHelper::decodeRows("4", 4).isEmpty());
}
