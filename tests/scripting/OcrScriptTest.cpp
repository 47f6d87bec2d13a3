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
#include <QTransform>

namespace {

// A scanned strip of text: one image page, no text of its own; stored
// sideways and shown upright by its rotation when turned.
QString writeScan(const QTemporaryDir& dir, bool turned = false)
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
    if (turned)
        image = image.transformed(QTransform().rotate(-90));
    auto pdf = std::make_shared<VRL_PDFDocument>();
    const auto page = VRL_PDFPage::fromImage(image);
    if (!page || !pdf->insertPage(page, 0).ok())
        return {};
    if (turned)
        page->setRotation(90);
    const QString path = dir.filePath(QStringLiteral("Scan.pdf"));
    const auto data = pdf->dataRepresentation();
    return data && plat::testing::writeFile(path, data.value()) ? path : QString();
}

} // namespace

// Also of a scan stored sideways that its rotation shows upright: the page
// is read as it is seen, and its words come out in their order.
TEST(OcrInABatchScript, TheSavedCopyHoldsTheRecognisedWords)
{
    for (const bool turned : { false, true }) {
        SCOPED_TRACE(turned ? "stored sideways, shown upright" : "upright");
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString scan = writeScan(dir, turned);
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
        EXPECT_TRUE(words.simplified().contains(QStringLiteral("Quiet harbour"), Qt::CaseInsensitive))
            << words.toStdString();
    }
}
