#include "ocr/OcrExistingText.h"

#include "model/OcrModel.h"
#include "model/VRL_PDFPage.h"
#include "platform/pdf/TextPage.h"

#include <QTransform>

#include <algorithm>
#include <vector>

namespace VRL_OCRExistingText {

namespace {

double area(const QRectF& r)
{
    return r.isValid() ? r.width() * r.height() : 0.0;
}

// The characters' boxes, ordered by their lower edge (y upwards: a box's
// top() is its lower edge), and the tallest box's height.
struct CharBoxes
{
    std::vector<QRectF> boxes;
    double tallest = 0;
};

// Whether at least half of the word's box lies on the characters' boxes; a
// box without area counts by its centre.
bool liesOnText(const QRectF& word, const CharBoxes& chars)
{
    const QRectF w = word.normalized();
    const double wordArea = area(w);
    // The boxes that may reach the word: their lower edge below its upper
    // one, and no lower than the tallest box reaches.
    const auto& boxes = chars.boxes;
    const auto begin = std::lower_bound(boxes.begin(), boxes.end(), w.top() - chars.tallest,
        [](const QRectF& box, double lowest) { return box.top() < lowest; });
    const auto end = std::upper_bound(
        begin, boxes.end(), w.bottom(), [](double top, const QRectF& box) { return top < box.top(); });
    double covered = 0;
    for (auto it = begin; it != end; ++it) {
        if (it->bottom() < w.top())
            continue;
        if (wordArea <= 0) {
            if (it->contains(w.center()))
                return true;
            continue;
        }
        covered += area(it->intersected(w));
        if (covered >= wordArea * 0.5)
            return true;
    }
    return false;
}

} // namespace

int dropWordsOnPageText(VRL_OCRPage& result, const VRL_PDFPage& page)
{
    const std::shared_ptr<const plat::TextPage> text = page.textPage();
    if (!text || text->chars().empty())
        return 0;
    // The characters' boxes in the space of the result: the page's own,
    // from its media box's corner.
    const QRectF media = page.boundsForBox(plat::PDFDisplayBox::Media);
    const QTransform upright = QTransform::fromTranslate(-media.x(), -media.y());
    CharBoxes chars;
    std::vector<QRectF>& boxes = chars.boxes;
    boxes.reserve(text->chars().size());
    for (qint64 i = 0, n = qint64(text->chars().size()); i < n; ++i)
        if (!text->chars()[size_t(i)].isEmpty()) {
            boxes.push_back(upright.mapRect(text->boundsOf(i).normalized()));
            chars.tallest = std::max(chars.tallest, boxes.back().height());
        }
    if (boxes.empty())
        return 0;
    std::sort(boxes.begin(), boxes.end(), [](const QRectF& a, const QRectF& b) { return a.top() < b.top(); });

    int dropped = 0;
    std::vector<std::shared_ptr<VRL_OCRLine>> lines;
    for (const std::shared_ptr<VRL_OCRLine>& line : result.lines()) {
        std::vector<std::shared_ptr<VRL_OCRWord>> kept;
        for (const std::shared_ptr<VRL_OCRWord>& word : line->words())
            if (liesOnText(word->bounds(), chars))
                ++dropped;
            else
                kept.push_back(word);
        if (kept.empty())
            continue;
        if (kept.size() != line->words().size())
            line->setWords(std::move(kept));
        lines.push_back(line);
    }
    if (dropped > 0)
        result.setLines(std::move(lines));
    return dropped;
}

bool hasWords(const VRL_OCRPage& result)
{
    return std::any_of(result.lines().begin(), result.lines().end(),
        [](const std::shared_ptr<VRL_OCRLine>& line) { return !line->words().empty(); });
}

} // namespace VRL_OCRExistingText
