// A recognition engine for tests of the program's OCR: each page is
// recognised as one line of one word near its top (its box as wide as its
// text), the word a function picks for the page. A page may be held (a long
// page): the engine then answers only once the run asks it to stop, or after
// the hold.
#pragma once

#include "model/OcrModel.h"
#include "model/VRL_PDFPage.h"
#include "ocr/OcrEngine.h"

#include "tests/support/OcrWords.h"

#include <QElapsedTimer>
#include <QThread>

#include <functional>
#include <memory>

namespace varnel::test {

class OcrWordEngine : public VRL_OCREngine
{
public:
    using WordOf = std::function<QString(const VRL_PDFPage& page)>;

    explicit OcrWordEngine(WordOf wordOf, int holdMilliseconds = 0)
        : m_wordOf(std::move(wordOf))
        , m_hold(holdMilliseconds)
    {
    }

    bool setPage(const std::shared_ptr<VRL_PDFPage>& page, int, const QVariantMap&) override
    {
        m_page = page;
        return true;
    }
    std::shared_ptr<VRL_OCRPage> extractLayoutInfoFromRects(const std::optional<QList<QRectF>>&) override
    {
        QElapsedTimer held;
        held.start();
        while (held.elapsed() < m_hold && !stopRequested())
            QThread::msleep(5);
        const QString text = m_wordOf(*m_page);
        const QRectF bounds(72, 680, VRL_OCRText::width(VRL_OCRText::make(text)), 12);
        auto result = VRL_OCRPage::create();
        result->setPage(m_page);
        auto line = VRL_OCRLine::create();
        line->setBounds(bounds.adjusted(0, 0, 0, 2));
        line->setBaselineAtHead(QPointF(72, 682));
        result->appendLine(line);
        line->appendWord(fillOcrWord(VRL_OCRWord::create(), text, bounds));
        return result;
    }
    void cleanup() override { }
    double scaleFactor() const override { return 6.0; }

    // The program's runs recognise with this engine until the factory is
    // reset.
    static void use(WordOf wordOf, int holdMilliseconds = 0)
    {
        VRL_OCREngines::setFactory([wordOf, holdMilliseconds](const QStringList&, QString*) {
            return std::make_unique<OcrWordEngine>(wordOf, holdMilliseconds);
        });
    }

private:
    WordOf m_wordOf;
    int m_hold = 0;
    std::shared_ptr<VRL_PDFPage> m_page;
};

} // namespace varnel::test
