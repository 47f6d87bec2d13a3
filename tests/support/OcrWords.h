// Recognised words made by hand for tests: the word spans its bounds, each
// letter a symbol of equal width in 12 pt Helvetica.
#pragma once

#include "model/OcrModel.h"

#include <QFont>
#include <QRectF>
#include <QString>

#include <memory>

namespace varnel::test {

inline std::shared_ptr<VRL_OCRWord> fillOcrWord(
    std::shared_ptr<VRL_OCRWord> word, const QString& text, const QRectF& bounds)
{
    word->VRL_OCRPageElement::setBounds(bounds);
    word->setFontSize(12);
    const double w = bounds.width() / double(text.size());
    for (int i = 0; i < text.size(); ++i) {
        auto symbol = VRL_OCRSymbol::create();
        symbol->setBounds(QRectF(bounds.x() + i * w, bounds.y(), w, bounds.height()));
        QFont font(QStringLiteral("Helvetica"));
        font.setPointSize(12);
        symbol->setSymbolText(VRL_OCRText::make(text.mid(i, 1), { { VRL_OCRFontAttribute, font } }));
        word->appendSymbol(symbol);
    }
    word->setRecognizedText(word->text());
    return word;
}

} // namespace varnel::test
