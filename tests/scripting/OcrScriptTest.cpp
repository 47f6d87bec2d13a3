// Recognising text from a batch script: the command answers once the pages
// are finalised, so a save that follows writes the recognised words and the
// run ends before the program quits.
#include "model/VRL_PDFDocument.h"
#include "model/VRL_PDFPage.h"
#include "platform/testing/TestFiles.h"
#include "tests/scripting/BatchEnvironment.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>

namespace {

// A scanned strip of text: one image page, no text of its own.
QString writeScan(const QTemporaryDir& dir)
{
    QImage image(1500, 300, QImage::Format_RGB32);
    image.fill(Qt::white);
    image.setDotsPerMeterX(11811); // 300 dots per inch
    image.setDotsPerMeterY(11811);
    {
        QPainter p(&image);
        p.setPen(Qt::black);
        QFont font(QStringLiteral("DejaVu Serif"));
        font.setPixelSize(90);
        p.setFont(font);
        p.drawText(
            QRect(60, 80, 1400, 160), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Quiet harbour"));
    }
    auto pdf = std::make_shared<VRL_PDFDocument>();
    if (!pdf->insertPage(VRL_PDFPage::fromImage(image), 0).ok())
        return {};
    const QString path = dir.filePath(QStringLiteral("Scan.pdf"));
    const auto data = pdf->dataRepresentation();
    return data && plat::testing::writeFile(path, data.value()) ? path : QString();
}

} // namespace

TEST(OcrInABatchScript, TheSavedCopyHoldsTheRecognisedWords)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString scan = writeScan(dir);
    ASSERT_FALSE(scan.isEmpty());
    ASSERT_TRUE(VRL_PDFDocument::fromFile(scan)->varnelPageAtIndex(0)->string().trimmed().isEmpty());
    const QString searchable = dir.filePath(QStringLiteral("Searchable.pdf"));
    const QString script = dir.filePath(QStringLiteral("ocr.js"));
    ASSERT_TRUE(plat::testing::writeFile(script,
        QStringLiteral("var d = app.documents.item(1);\n"
                       "d.recognizeText({ocrLanguages: ['oENG']});\n"
                       "d.save({File: '%1'});\n")
            .arg(searchable)
            .toUtf8()));
    QProcess run;
    run.setProcessEnvironment(batchEnvironment(dir));
    run.start(QStringLiteral(VARNEL_PROGRAM),
        { QStringLiteral("--script"), script, QStringLiteral("--no-window"), scan });
    ASSERT_TRUE(run.waitForFinished(240000));
    const QString errors = QString::fromUtf8(run.readAllStandardError());
    ASSERT_EQ(run.exitCode(), 0) << errors.toStdString();
    // Nothing ran on a thread that does not own it while the program quit.
    EXPECT_FALSE(errors.contains(QStringLiteral("different thread"))) << errors.toStdString();

    EXPECT_TRUE(plat::testing::qpdfCheck(searchable).passed());
    const auto saved = VRL_PDFDocument::fromFile(searchable);
    ASSERT_TRUE(saved && saved->pageCount() == 1);
    const QString words = saved->varnelPageAtIndex(0)->string();
    EXPECT_TRUE(words.contains(QStringLiteral("harbour"), Qt::CaseInsensitive)) << words.toStdString();
}
