/*
 * Checks rectangle and point arithmetic, page size matching, image writing, and how a dropped file
 * is recognised and turned into content. The first two need only numbers. The others write small
 * files into a temporary directory and read them back through the helpers. The last test also
 * installs a PDF opener that applies beyond the single call, and has to take it out again at its
 * end.
 */
#include "foundation/Geometry.h"
#include "foundation/FileContent.h"
#include "foundation/Utilities.h"

#include "Printers.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QTemporaryDir>
#include <QTextDocument>

TEST(Geometry, IntegralRectGrownByMargin)
{
    // The edges go outwards to whole numbers and then by the margin: 0.5 to 2.5 becomes 0 to 3,
    // and with margin 1 it is -1 to 4, a width of 5. In the third case x runs from -1.5 to -0.5,
    // becomes -2 to 0, and with margin 2 ends as -4 to 2, a width of 6.
    EXPECT_EQ(integralRectGrownByMargin(1, QRectF(0.5, 0.5, 2, 2)), QRectF(-1, -1, 5, 5));
    EXPECT_EQ(integralRectGrownByMargin(0, QRectF(1, 1, 2, 2)), QRectF(1, 1, 2, 2));
    EXPECT_EQ(integralRectGrownByMargin(2, QRectF(-1.5, 0.2, 1, 0.3)), QRectF(-4, -2, 6, 5));
}

TEST(Geometry, PointsAndSizes)
{
    // The points may be any two opposite corners; the smaller x and the smaller y make the origin,
    // so the size is not negative.
    EXPECT_EQ(rectFromPoints(QPointF(5, 1), QPointF(2, 4)), QRectF(2, 1, 3, 3));
    const QRectF empty = rectFromPoints(QPointF(3, 3), QPointF(3, 3));
    EXPECT_EQ(empty.topLeft(), QPointF(3, 3));
    EXPECT_TRUE(empty.size().isNull());
    EXPECT_EQ(addPoints(QPointF(1, 2), QPointF(3, 5)), QPointF(4, 7));
    EXPECT_EQ(subtractPoints(QPointF(1, 2), QPointF(3, 5)), QPointF(-2, -3));
    // A size made from a point may be negative; the way there and back must not clamp it.
    EXPECT_EQ(pointFromSize(sizeFromPoint(QPointF(-4, 9))), QPointF(-4, 9));
    EXPECT_DOUBLE_EQ(degreesToRadians(180), 3.141592653589793);
}

TEST(Utilities, CongruentSize)
{
    const QSizeF a4(595, 842), a4Landscape(842, 595), square(500, 500);
    // The second size is turned to lie the way the first one does. When the first is not square it
    // decides alone, so the Landscape asked for in the next line changes nothing.
    EXPECT_EQ(Utilities::congruentSizeForOriginalSize(a4, a4Landscape, Utilities::AsGiven), a4);
    EXPECT_EQ(Utilities::congruentSizeForOriginalSize(a4, a4, Utilities::Landscape), a4);
    // A square has no orientation to follow, so now the third argument decides. AsGiven, or a
    // value outside the enum, leaves the second size as it is.
    EXPECT_EQ(Utilities::congruentSizeForOriginalSize(square, a4, Utilities::Landscape), a4Landscape);
    EXPECT_EQ(Utilities::congruentSizeForOriginalSize(square, a4Landscape, Utilities::Portrait), a4);
    EXPECT_EQ(Utilities::congruentSizeForOriginalSize(square, a4, Utilities::AsGiven), a4);
    EXPECT_EQ(Utilities::congruentSizeForOriginalSize(square, a4, static_cast<Utilities::Orientation>(7)),
        a4); // square reference: nothing to match
    EXPECT_EQ(Utilities::congruentSizeForOriginalSize(a4Landscape, square, Utilities::Portrait), square);
    // Sides count as equal within a small tolerance: a difference of 0.00005 passes and 0.001 does
    // not.
    EXPECT_TRUE(Utilities::isSquareSize(QSizeF(10, 10.00005)));
    EXPECT_FALSE(Utilities::isSquareSize(QSizeF(10, 10.001)));
}

TEST(Utilities, ImageWriterAndFileKinds)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QImage image(8, 4, QImage::Format_RGB32);
    image.fill(Qt::red);
    const QString tiff = dir.filePath("page.tif");
    ASSERT_TRUE(Utilities::VRL_CGImageWriteToFile(image, tiff, "public.tiff"));
    QImageReader reader(tiff);
    EXPECT_EQ(reader.format(), "tiff");
    EXPECT_EQ(reader.read().size(), QSize(8, 4));
    // The writer does not create missing folders, and it refuses a type it does not know; both are
    // told by the return value.
    EXPECT_FALSE(Utilities::VRL_CGImageWriteToFile(image, dir.filePath("missing/x.png"), "public.png"));
    EXPECT_FALSE(Utilities::VRL_CGImageWriteToFile(image, dir.filePath("x.xyz"), "public.nothing"));

    EXPECT_EQ(fileKindForPath("/some/where/x.PDF"), "pdf");
    // Without an extension the kind comes from the first bytes. The file is closed before the
    // check so that they are on disk and not still in the buffer.
    QFile noExtension(dir.filePath("document"));
    ASSERT_TRUE(noExtension.open(QIODevice::WriteOnly));
    noExtension.write("%PDF-1.4\n%%EOF\n");
    noExtension.close();
    EXPECT_EQ(fileKindForPath(noExtension.fileName()), "pdf");
    QFile plain(dir.filePath("notes"));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.write("hello");
    plain.close();
    EXPECT_EQ(fileKindForPath(plain.fileName()), "");
}

TEST(Utilities, ContentOfDroppedFiles)
{
    QTemporaryDir dir;
    // The QFile closes when the lambda returns, so the bytes are on disk before the URL is used.
    // Writing to the same name again replaces the file.
    auto write = [&](const QString& name, const QByteArray& bytes) {
        QFile f(dir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return QUrl::fromLocalFile(f.fileName());
    };
    const QByteArray pdf = "%PDF-1.4\n1 0 obj<<>>endobj\ntrailer<<>>\n%%EOF\n";
    // A clipping gives its bytes even when they are a valid PDF.
    const TQFileContent clipping = contentObjectForFileURL(write("x.pdfc", pdf));
    EXPECT_EQ(clipping.kind, TQFileContent::Kind::Data);
    EXPECT_EQ(clipping.data, pdf);
    EXPECT_TRUE(contentObjectForFileURL(write("x.textclipping", "hello")).isNull());

    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::blue);
    const QString png = dir.filePath("i.png");
    image.save(png);
    const TQFileContent picture = contentObjectForFileURL(QUrl::fromLocalFile(png));
    EXPECT_EQ(picture.kind, TQFileContent::Kind::Image);
    EXPECT_EQ(picture.image.size(), QSize(4, 4));

    const TQFileContent rtf = contentObjectForFileURL(write("t.rtf", "{\\rtf1\\ansi {\\b Bold} text}"));
    ASSERT_EQ(rtf.kind, TQFileContent::Kind::AttributedString);
    EXPECT_TRUE(rtf.text->toPlainText().contains("Bold text"));
    const TQFileContent plain = contentObjectForFileURL(write("t.txt", "just words"));
    ASSERT_EQ(plain.kind, TQFileContent::Kind::AttributedString);
    EXPECT_EQ(plain.text->toPlainText(), "just words");
    // The length is given because the data begins with a zero byte; without it the array would end
    // there and be empty.
    EXPECT_TRUE(contentObjectForFileURL(write("b.bin", QByteArray("\x00\x01\x02\xff\xfe", 5))).isNull());

    // What a rich text leaves out is told; a file named as a word-processor
    // document that is none, or is cut off, is told what is wrong with it.
    EXPECT_EQ(contentObjectForFileURL(write("p.rtf", "{\\rtf1 Seal {\\pict\\pngblip 89504e47}}")).leftOut,
        QStringList { "1 picture" });
    EXPECT_TRUE(rtf.leftOut.isEmpty());
    // A file that can't be read for what its name says carries a message in `failure`, so the user
    // can be told why instead of seeing nothing happen.
    const TQFileContent named = contentObjectForFileURL(write("notes.doc", "plain words, no document"));
    EXPECT_TRUE(named.failure.contains("is named as a word-processor document, but it is not one"))
        << named.failure.toStdString();
    const TQFileContent cut = contentObjectForFileURL(write("cut.docx", QByteArray("PK\x03\x04\x14\x00", 6)));
    EXPECT_TRUE(cut.failure.contains("cut.docx cannot be imported: it is damaged or incomplete"))
        << cut.failure.toStdString();

    // With the page model's opener, a PDF file opens as a document.
    EXPECT_NE(contentObjectForFileURL(write("d.pdf", pdf)).kind, TQFileContent::Kind::PDFDocument);
    // The content code knows the opener only as a function returning std::any. An empty any means
    // no document; what it holds otherwise is passed on unchanged in pdfDocument, so the reader
    // must cast to the very type the opener put in.
    TQSetPDFDocumentOpener([](const QString& path) -> std::any {
        return path.endsWith(".pdf") ? std::any(QString("opened")) : std::any();
    });
    const TQFileContent document = contentObjectForFileURL(write("d.pdf", pdf));
    EXPECT_EQ(document.kind, TQFileContent::Kind::PDFDocument);
    EXPECT_EQ(std::any_cast<QString>(document.pdfDocument), "opened");
    // The opener stays set after this test unless it is cleared, and would change what later tests
    // in the same process get for a PDF file.
    TQSetPDFDocumentOpener({});
}
