// A free-text annotation's font keeps its bold and italic face: the default
// appearance names the standard family's face (HeBo, TiIt, CoBO, Helvetica's
// for other families), the appearance is drawn in that face, and reading it
// back gives the family and the style, also from the written file.
#include "PdfTestUtil.h"
#include "platform/pdf/PDFAnnotationNotes.h"
#include "platform/pdf/PDFDocument.h"
#include "platform/pdf/PDFPage.h"

#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace plat;

TEST(FreeTextFontStyle, BoldAndItalicFacesAreKept)
{
    QTemporaryDir dir;
    auto doc = PDFDocument::fromData(pdftest::makePdf({ QStringLiteral("one") }));
    ASSERT_TRUE(doc);
    auto page = doc->pageAtIndex(0);
    struct Face
    {
        const char* family;
        bool bold;
        bool italic;
    };
    const Face faces[] = {
        { "Helvetica", true, false },
        { "Times", false, true },
        { "Courier", true, true },
        { "Helvetica", false, false },
        { "DejaVu Serif", true, false },
    };
    QList<std::shared_ptr<PDFAnnotationFreeText>> notes;
    for (const Face& f : faces) {
        auto note = std::make_shared<PDFAnnotationFreeText>(QRectF(100, 100 + 50 * notes.size(), 200, 40));
        page->addAnnotation(note);
        QFont font(QLatin1String(f.family), 13);
        font.setBold(f.bold);
        font.setItalic(f.italic);
        note->setFont(font);
        note->setContents(QStringLiteral("words"));
        notes << note;
    }
    const QString path = dir.filePath(QStringLiteral("faces.pdf"));
    QString error;
    ASSERT_TRUE(doc->writeToFile(path, {}, &error)) << error.toStdString();
    // The appearances are drawn in those faces.
    QProcess fonts;
    fonts.start(QStringLiteral("pdffonts"), { path });
    ASSERT_TRUE(fonts.waitForFinished(60000));
    const QString listed = QString::fromLocal8Bit(fonts.readAllStandardOutput());
    for (const char* face : { "Helvetica-Bold", "Times-Italic", "Courier-BoldOblique", "DejaVuSerif-Bold" })
        EXPECT_TRUE(listed.contains(QLatin1String(face))) << face << "\n" << listed.toStdString();
    auto back = PDFDocument::fromFile(path);
    ASSERT_TRUE(back);
    const auto read = back->pageAtIndex(0)->annotations();
    ASSERT_EQ(read.size(), std::size(faces));
    for (size_t i = 0; i < std::size(faces); ++i) {
        const Face& f = faces[i];
        SCOPED_TRACE(f.family);
        for (const auto& a :
            { std::static_pointer_cast<PDFAnnotation>(notes.at(qsizetype(i))), read.at(i) }) {
            auto* note = dynamic_cast<PDFAnnotationFreeText*>(a.get());
            ASSERT_TRUE(note);
            EXPECT_EQ(note->font().family(), QLatin1String(f.family));
            EXPECT_EQ(note->font().bold(), f.bold);
            EXPECT_EQ(note->font().italic(), f.italic);
            EXPECT_EQ(note->font().pointSizeF(), 13);
        }
    }
}
