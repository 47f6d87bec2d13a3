// Recognising the text of image-only pages as the program does (run by
// bench/ocr-vs-tesseract.sh, which runs the tesseract command on the same
// images in the same run).
//
//   bench_ocr make OUT.pdf IMAGE...   one page per image (300 dpi), the
//                                     image alone, written to OUT.pdf
//   bench_ocr run IN.pdf OUT.pdf      recognise every page of IN.pdf (the
//                                     document's run, its workers, made
//                                     searchable), write OUT.pdf and print
//                                     "pages N seconds S recognised R"
//                                     (R: the seconds until the results
//                                     were on the pages)
//   bench_ocr run IN.pdf OUT.pdf TEXT also writes the recognised text (as
//                                     the engine gave it, before the pages
//                                     were made searchable) to TEXT
//   WORKERS=n bench_ocr run ...       at most n pages in hand at once
//                                     instead of the program's own number
#include "document/PDFVarnelDocument.h"
#include "model/OcrModel.h"
#include "model/VRL_PDFDocument.h"
#include "model/VRL_PDFPage.h"
#include "ocr/OcrController.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QTimer>
#include <QUrl>

#include <cstdio>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() >= 4 && args[1] == QLatin1String("make")) {
        auto pdf = std::make_shared<VRL_PDFDocument>();
        for (int i = 3; i < args.size(); ++i) {
            QImage image(args[i]);
            if (image.isNull()) {
                std::fprintf(stderr, "cannot read %s\n", qPrintable(args[i]));
                return 1;
            }
            image.setDotsPerMeterX(int(300 / 0.0254 + 0.5));
            image.setDotsPerMeterY(int(300 / 0.0254 + 0.5));
            auto page = VRL_PDFPage::fromImage(image);
            if (!page || !pdf->insertPage(page, pdf->pageCount())) {
                std::fprintf(stderr, "cannot make a page of %s\n", qPrintable(args[i]));
                return 1;
            }
        }
        return pdf->writeToFile(args[2]) ? 0 : 1;
    }
    if (args.size() < 4 || args[1] != QLatin1String("run")) {
        std::fprintf(
            stderr, "usage: bench_ocr make OUT.pdf IMAGE... | bench_ocr run IN.pdf OUT.pdf [TEXT]\n");
        return 1;
    }
    PDFVarnelDocument document;
    plat::Error error;
    if (!document.initWithContentsOfUrl(
            QUrl::fromLocalFile(args[2]), QStringLiteral("com.adobe.pdf"), &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error.toString()));
        return 1;
    }
    VRL_OCRController* controller = VRL_OCRController::install(&document);
    // WORKERS=n compares other numbers of pages in hand with the default.
    if (const int workers = qEnvironmentVariableIntValue("WORKERS"); workers > 0)
        VRL_OCRController::setMaximumWorkers(workers);
    VRL_OCRRequest request;
    request.affectedPagesType = VRL_OCRRequest::AllPages;
    request.filters = { { QStringLiteral("gamma"), 1.0 }, { QStringLiteral("contrast"), 0.0 },
        { QStringLiteral("bgThreshold"), 128 } };
    int status = 0;
    double recognised = 0;
    QElapsedTimer timer;
    QObject::connect(controller, &VRL_OCRController::finalized, &app, [&] {
        const double seconds = double(timer.nsecsElapsed()) / 1e9;
        if (!controller->lastError().isEmpty()) {
            std::fprintf(stderr, "%s\n", qPrintable(controller->lastError()));
            status = 1;
        }
        plat::Error writeError;
        if (!document.writeToUrl(
                QUrl::fromLocalFile(args[3]), QStringLiteral("com.adobe.pdf"), &writeError)) {
            std::fprintf(stderr, "%s\n", qPrintable(writeError.toString()));
            status = 1;
        }
        std::printf("pages %lld seconds %.3f recognised %.3f\n",
            static_cast<long long>(document.countOfPages()), seconds, recognised);
        app.quit();
    });
    QObject::connect(controller, &VRL_OCRController::runFinished, &app, [&] {
        recognised = double(timer.nsecsElapsed()) / 1e9;
        if (args.size() >= 5) {
            QFile file(args[4]);
            if (file.open(QIODevice::WriteOnly)) {
                for (qint64 i = 0; i < document.countOfPages(); ++i)
                    if (auto page = document.objectInPagesAtIndex(i); page && page->ocrPageInfo())
                        file.write(page->ocrPageInfo()->text().string.toUtf8() + "\n");
            }
        }
        if (!controller->lastError().isEmpty()) {
            std::fprintf(stderr, "%s\n", qPrintable(controller->lastError()));
            status = 1;
            app.quit();
        }
    });
    QTimer::singleShot(0, &app, [&] {
        timer.start();
        if (!controller->userDidRequestOCR(request)) {
            status = 1;
            app.quit();
        }
    });
    app.exec();
    return status;
}
