// Text the program draws into saved pages: a 100-page document whose every
// page has a text box in three scripts (Latin, Arabic, Devanagari) and a
// turned, half-transparent watermark, saved. bench/text-writing.sh runs it
// beside the same pages drawn straight onto the painter, as they were
// written before the text went through the writer's own fonts (Qt's PDF
// writer): the figures to stay within.
//
//   bench_textwrite [own|painter] FILE [ROUNDS]
//
// Prints the best round's milliseconds and the file's size in bytes.
// Not a Google Benchmark: figures for a script to compare.
#include "platform/pdf/CanvasText.h"
#include "platform/pdf/PDFDocument.h"
#include "platform/pdf/PDFPage.h"
#include "platform/pdf/PageCanvas.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <cstdio>

using namespace plat;

namespace {

// A page with a text box and a watermark, drawn as the program draws them.
class BenchPage : public PDFPage
{
public:
    explicit BenchPage(bool own, int number)
        : m_own(own)
    {
        m_box.setDefaultFont(QFont(QStringLiteral("DejaVu Sans"), 14));
        m_box.setTextWidth(400);
        QTextCursor c(&m_box);
        c.insertText(QStringLiteral("Page %1: the quick brown fox jumps over the lazy dog.\n").arg(number));
        QTextCharFormat red;
        red.setForeground(QColor(160, 0, 0));
        c.insertText(QStringLiteral("مرحبا بالعالم، هذه صفحة للتجربة\n"), red);
        c.insertText(QStringLiteral("हिन्दी में एक वाक्य, नमस्ते दुनिया"));
        m_mark.setDefaultFont(QFont(QStringLiteral("DejaVu Sans"), 60));
        m_mark.setPlainText(QStringLiteral("Draft %1").arg(number));
    }
    void draw(PageCanvas& canvas, PDFDisplayBox box) override
    {
        PDFPage::draw(canvas, box);
        QPainter& p = canvas.painter();
        p.save();
        p.translate(80, 700);
        p.scale(1, -1);
        p.setClipRect(QRectF(0, 0, 402, 120));
        if (m_own)
            drawTextDocumentContents(&canvas, p, m_box, QRectF(0, 0, 402, 120));
        else
            m_box.drawContents(&p, QRectF(0, 0, 402, 120));
        p.restore();
        p.save();
        p.translate(306, 396);
        p.rotate(45);
        p.scale(1, -1);
        p.setOpacity(0.4);
        QAbstractTextDocumentLayout::PaintContext context;
        context.palette.setColor(QPalette::Text, QColor(0, 0, 160));
        if (m_own)
            drawTextDocument(&canvas, p, m_mark, context);
        else
            m_mark.documentLayout()->draw(&p, context);
        p.restore();
    }

private:
    bool m_own;
    QTextDocument m_box;
    QTextDocument m_mark;
};

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: bench_textwrite own|painter FILE [ROUNDS]\n");
        return 2;
    }
    const bool own = QString::fromLocal8Bit(argv[1]) == QLatin1String("own");
    const QString file = QString::fromLocal8Bit(argv[2]);
    const int rounds = argc > 3 ? std::max(1, atoi(argv[3])) : 3;
    qint64 best = -1;
    for (int round = 0; round < rounds; ++round) {
        PDFDocument doc;
        for (int i = 0; i < 100; ++i)
            (void)doc.insertPage(std::make_shared<BenchPage>(own, i + 1), i);
        QElapsedTimer timer;
        timer.start();
        if (!doc.writeToFile(file))
            return 1;
        const qint64 ms = timer.elapsed();
        best = best < 0 ? ms : std::min(best, ms);
    }
    std::printf("%lld %lld\n", best, QFileInfo(file).size());
    return 0;
}
