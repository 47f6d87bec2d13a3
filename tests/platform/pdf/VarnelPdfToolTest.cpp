// The varnel-pdf tool: annotate adds one annotation of each kind the layer
// creates, through the layer's annotation classes.
#include "PdfTestUtil.h"
#include "platform/pdf/PDFAnnotation.h"
#include "platform/pdf/PDFAnnotationWidgets.h"
#include "platform/pdf/PDFDocument.h"
#include "platform/pdf/PDFPage.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace plat;

TEST(VarnelPdfTool, AnnotateAddsEveryKindAndWritesAValidFile)
{
#ifndef VARNEL_PDF_TOOL
    GTEST_SKIP() << "varnel-pdf is not built";
#else
    QTemporaryDir dir;
    const QString in = dir.filePath(QStringLiteral("in.pdf")), out = dir.filePath(QStringLiteral("out.pdf"));
    {
        QFile f(in);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(pdftest::makePdf({ QStringLiteral("First"), QStringLiteral("Second") }));
    }
    QProcess tool;
    tool.start(QStringLiteral(VARNEL_PDF_TOOL), { QStringLiteral("annotate"), in, out });
    ASSERT_TRUE(tool.waitForFinished(120000));
    ASSERT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();

    QProcess qpdf;
    qpdf.start(QStringLiteral("qpdf"), { QStringLiteral("--check"), out });
    ASSERT_TRUE(qpdf.waitForFinished(60000));
    EXPECT_EQ(qpdf.exitCode(), 0) << qpdf.readAllStandardOutput().toStdString();

    auto doc = PDFDocument::fromFile(out);
    ASSERT_TRUE(doc);
    ASSERT_EQ(doc->pageCount(), 2);
    QStringList classes;
    for (const auto& a : doc->pageAtIndex(0)->annotations())
        classes << a->platformClassName();
    EXPECT_EQ(classes,
        (QStringList { "PDFAnnotationSquare", "PDFAnnotationCircle", "PDFAnnotationLine",
            "PDFAnnotationFreeText", "PDFAnnotationText", "PDFAnnotationPopup", "PDFAnnotationInk",
            "PDFAnnotationMarkup", "PDFAnnotationStamp", "PDFAnnotationLink", "PDFAnnotationLink",
            "PDFAnnotationButtonWidget", "PDFAnnotationTextWidget", "PDFAnnotationChoiceWidget" }));
    const auto list = doc->pageAtIndex(0)->annotations();
    EXPECT_EQ(list[0]->contents(), QStringLiteral("Square annotation"));
    EXPECT_EQ(list[1]->color().alpha(), 128); // opacity kept in the file
    EXPECT_EQ(list[4]->popup(), list[5]);
    // Kinds whose bounds follow their geometry (added before it was set) sit
    // in their cells on the page.
    const QRectF pageBox = doc->pageAtIndex(0)->boundsForBox(PDFDisplayBox::Crop);
    for (int i : { 2, 6, 7 }) {
        const QRectF b = list[size_t(i)]->bounds();
        EXPECT_TRUE(pageBox.contains(b) && b.width() > 50) << i << " " << b.x() << " " << b.width();
    }
    auto check = std::dynamic_pointer_cast<PDFAnnotationButtonWidget>(list[11]);
    ASSERT_TRUE(check);
    EXPECT_EQ(check->state(), 1);

    // Bad input: a clear error, no output.
    QProcess bad;
    bad.start(QStringLiteral(VARNEL_PDF_TOOL),
        { QStringLiteral("annotate"), dir.filePath(QStringLiteral("none.pdf")),
            dir.filePath(QStringLiteral("never.pdf")) });
    ASSERT_TRUE(bad.waitForFinished(60000));
    EXPECT_NE(bad.exitCode(), 0);
    EXPECT_FALSE(bad.readAllStandardError().isEmpty());
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("never.pdf"))));
#endif
}
