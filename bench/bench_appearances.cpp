// Appearance drawing of filled form fields: 1,000 text fields (ten pages of
// a hundred) take a value each, and each value draws its field's
// appearance. bench/appearances.sh runs it beside the same benchmark built
// from another tree (the figure to stay within) and beside MuPDF's own
// appearance synthesis of the same fields (mutool run).
//
//   bench_appearances [latin|mixed] [ROUNDS]   prints the best round's milliseconds
//   bench_appearances form FILE                writes the fields without values (for the peer)
//
// latin: values in the fields' own font (Helvetica); mixed: every fourth
// value in Greek, Cyrillic, Chinese or Hebrew (fonts of the machine).
// Not a Google Benchmark: one figure for a script to compare.
#include "platform/pdf/PDFAnnotationWidgets.h"
#include "platform/pdf/PDFDocument.h"
#include "platform/pdf/PDFPage.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>

using namespace plat;

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QString kind = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("latin");
    const bool formOnly = kind == QLatin1String("form") && argc > 2;
    const int rounds = formOnly ? 1 : argc > 2 ? std::max(1, atoi(argv[2])) : 5;
    const QStringList others = { QStringLiteral("Καλημέρα κόσμε"), QStringLiteral("Привет, мир"),
        QStringLiteral("你好，世界"), QStringLiteral("שלום עולם") };
    qint64 best = -1;
    for (int round = 0; round < rounds; ++round) {
        PDFDocument doc;
        std::vector<std::shared_ptr<PDFAnnotationTextWidget>> fields;
        for (int p = 0; p < 10; ++p) {
            auto page = std::make_shared<PDFPage>();
            (void)doc.insertPage(page, p);
            for (int i = 0; i < 100; ++i) {
                auto field = std::make_shared<PDFAnnotationTextWidget>(
                    QRectF(20 + (i % 4) * 145, 20 + (i / 4) * 29, 140, 24));
                page->addAnnotation(field);
                field->setMultiline(false);
                fields.push_back(field);
            }
        }
        if (formOnly)
            return doc.writeToFile(QString::fromLocal8Bit(argv[2])) ? 0 : 1;
        QElapsedTimer timer;
        timer.start();
        for (size_t i = 0; i < fields.size(); ++i) {
            const QString latin = QStringLiteral("Value %1 of the form").arg(i);
            fields[i]->setStringValue(kind == QLatin1String("mixed") && i % 4 == 0
                    ? others[int(i / 4 % 4)] + QString::number(i)
                    : latin);
        }
        const qint64 ms = timer.elapsed();
        best = best < 0 ? ms : std::min(best, ms);
    }
    std::printf("%lld\n", best);
    return 0;
}
