// Pages drawn on other threads from a drawing state taken on the main thread,
// while the main thread goes on changing the pages' drawing objects, their
// annotations and the document's settings. Run under ThreadSanitizer
// (scripts/test.sh --tsan) this shows that no drawing reads a live object.
#include "document/PDFVarnelDocument.h"

#include "model/AnnotationButtonWidget.h"
#include "model/AnnotationClasses.h"
#include "model/AnnotationLine.h"
#include "model/AnnotationStamp.h"
#include "model/OcrModel.h"
#include "model/VRL_PDFDocument.h"
#include "model/VRL_PDFPage.h"
#include "platform/pdf/PDFAnnotationShapes.h"
#include "platform/pdf/PageCanvas.h"
#include "platform/store/UserDefaults.h"
#include "services/FactoryDefaults.h"
#include "shapes/Shape.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace {

constexpr QRectF kShapeRect(100, 100, 100, 100);
// Where the annotations that draw themselves sit on every page.
constexpr QPointF kLineStart(300, 300), kLineEnd(500, 300);
constexpr QRectF kStampRect(300, 380, 120, 60);
constexpr QRectF kButtonRect(300, 620, 120, 30);
// A point of the button's face, clear of its frame and caption.
constexpr QPointF kButtonFace(306, 635);
// Where the recognised text is drawn.
constexpr QRectF kTextRect(100, 650, 120, 20);

// Recognised text of one word, one symbol a letter, in box space.
std::shared_ptr<VRL_OCRPage> recognizedWord(const QString& text, const QPointF& at)
{
    auto page = VRL_OCRPage::create();
    auto line = VRL_OCRLine::create();
    auto word = VRL_OCRWord::create();
    const QFont font(QStringLiteral("DejaVu Sans"), 14);
    word->setBounds(QRectF(at, QSizeF(12 * text.size(), 14)));
    for (int i = 0; i < text.size(); ++i) {
        auto symbol = VRL_OCRSymbol::create();
        symbol->setSymbolText(VRL_OCRText::make(QString(text[i]), { { VRL_OCRFontAttribute, font } }));
        symbol->setBounds(QRectF(at.x() + 12 * i, at.y(), 12, 14));
        word->appendSymbol(symbol);
    }
    word->setRecognizedText(word->text());
    line->setBounds(word->bounds());
    line->appendWord(word);
    line->setBaselineAtHead(at);
    page->appendLine(line);
    return page;
}

struct Defaults
{
    Defaults()
        : defaults(dir.filePath(QStringLiteral("prefs.plist")))
    {
        defaults.registerDefaults(VRL_UserDefaults::registrationDictionary(true));
    }
    QTemporaryDir dir;
    plat::UserDefaults defaults;
};

// A document of blank Letter pages, each with a filled rectangle and a square
// annotation.
struct Document
{
    explicit Document(int count)
    {
        doc = std::make_unique<PDFVarnelDocument>(defaults.defaults);
        pdf = std::make_shared<VRL_PDFDocument>();
        for (int i = 0; i < count; ++i)
            pdf->insertPage(VRL_PDFPage::create(), i);
        doc->setSourcePDFDocument(pdf);
        for (int i = 0; i < count; ++i) {
            auto page = pdf->varnelPageAtIndex(i);
            auto shape = VRL_Rectangle::create(page, kShapeRect);
            shape->setDrawsFill(true);
            shape->setFillColor(Qt::blue);
            shape->setStrokeStyle(0);
            page->addShape(shape);
            shapes.push_back(shape);
            auto square = std::make_shared<VRL_PDFAnnotationSquare>(QRectF(300, 500, 80, 60));
            square->setColor(Qt::green);
            page->addAnnotation(square);
            annotations.push_back(square);
            // A line drawn by the program (no end names beyond the
            // platform's), a stamp and a button without appearance.
            auto line
                = std::make_shared<VRL_PDFAnnotationLine>(QRectF(kLineStart, kLineEnd).adjusted(0, -5, 0, 5));
            line->setBorder(plat::PDFBorder(0, 4));
            line->setPointsAndBounds(
                kLineStart, kLineEnd, QRectF(kLineStart, kLineEnd).adjusted(0, -5, 0, 5));
            line->setColor(Qt::red);
            page->addAnnotation(line);
            line->recordLineEndNames(QStringLiteral("None"), QStringLiteral("None"));
            lines.push_back(line);
            auto stamp = std::make_shared<VRL_AnnotationStamp>(kStampRect);
            page->addAnnotation(stamp);
            stamps.push_back(stamp);
            auto button = std::make_shared<VRL_PDFAnnotationButtonWidget>(
                kButtonRect, int(plat::PDFWidgetPushButtonControl));
            button->setCaption(QStringLiteral("Go"));
            button->setState(0);
            page->addAnnotation(button);
            buttons.push_back(button);
            // Recognised text, drawn in black over a hidden page image
            // where the page hides its original.
            page->setOcrPageInfo(recognizedWord(QStringLiteral("Scan"), kTextRect.topLeft()));
            page->setRenderOCRText(true);
            pages.push_back(page);
        }
    }
    ~Document() { doc->setSourcePDFDocument(nullptr); }

    Defaults defaults;
    std::unique_ptr<PDFVarnelDocument> doc;
    std::shared_ptr<VRL_PDFDocument> pdf;
    std::vector<std::shared_ptr<VRL_PDFPage>> pages;
    std::vector<std::shared_ptr<VRL_Shape>> shapes;
    std::vector<std::shared_ptr<VRL_PDFAnnotationSquare>> annotations;
    std::vector<std::shared_ptr<VRL_PDFAnnotationLine>> lines;
    std::vector<std::shared_ptr<VRL_AnnotationStamp>> stamps;
    std::vector<std::shared_ptr<VRL_PDFAnnotationButtonWidget>> buttons;
};

// How many dark pixels the rectangle of the page holds.
int darkPixelsIn(const QImage& image, const QRectF& pageRect)
{
    int n = 0;
    for (int y = int(792 - pageRect.bottom()); y < int(792 - pageRect.top()); ++y)
        for (int x = int(pageRect.left()); x < int(pageRect.right()); ++x)
            n += qGray(image.pixel(x, y)) < 96;
    return n;
}

// The colour at a page point of a Letter page rendered at scale 1.
QColor colourAt(const QImage& image, const QPointF& pagePoint)
{
    return image.pixelColor(int(pagePoint.x()), int(792 - pagePoint.y()));
}

QImage renderOnAnotherThread(plat::PDFPage& page, const plat::PDFPageDrawingState* state)
{
    QImage image;
    std::thread worker([&] {
        image = plat::ScreenPageCanvas::renderPage(page, plat::PDFDisplayBox::Media, 1.0, false, state)
                    .valueOr(QImage());
    });
    worker.join();
    return image;
}

} // namespace

// A drawing state holds what the page and its document were when it was
// taken: changes made afterwards on the main thread do not reach a drawing
// made from it, and reach the next state taken.
TEST(RenderWhileEditing, CapturedStateKeepsWhatItWasGiven)
{
    Document d(1);
    auto& page = *d.pages[0];
    const QPointF inside = kShapeRect.center();
    const QPointF mirrored(612 - inside.x(), inside.y());

    const auto before = page.captureDrawingState(false);
    ASSERT_TRUE(before);
    d.shapes[0]->setFillColor(Qt::red);
    d.doc->setDrawPagesMirrored(true);

    const QImage old = renderOnAnotherThread(page, before.get());
    ASSERT_FALSE(old.isNull());
    EXPECT_EQ(colourAt(old, inside), QColor(Qt::blue));
    EXPECT_EQ(colourAt(old, mirrored), QColor(Qt::white));

    const auto after = page.captureDrawingState(false);
    const QImage now = renderOnAnotherThread(page, after.get());
    EXPECT_EQ(colourAt(now, mirrored), QColor(Qt::red));
    EXPECT_EQ(colourAt(now, inside), QColor(Qt::white));
}

// The annotations that draw themselves and the recognised text are drawn as
// they were when the state was taken, not as the main thread left them.
TEST(RenderWhileEditing, CapturedStateKeepsAnnotationsAndRecognizedText)
{
    struct Case
    {
        const char* name;
        std::function<void(Document&)> change;
        // Whether the drawing shows the state before the change.
        std::function<bool(const QImage&)> showsBefore;
        // Recognised text shows (in black) over a hidden page image only.
        bool hidesOriginalPage = false;
    };
    const QPointF onLine = (kLineStart + kLineEnd) / 2;
    const std::vector<Case> cases = {
        { "line colour", [](Document& d) { d.lines[0]->setColor(Qt::blue); },
            [&](const QImage& i) { return colourAt(i, onLine) == QColor(Qt::red); } },
        { "stamp image",
            [](Document& d) {
                QImage green(40, 20, QImage::Format_ARGB32);
                green.fill(Qt::green);
                d.stamps[0]->setStampImage(green);
            },
            [](const QImage& i) { return colourAt(i, kStampRect.center()).green() < 250; } },
        { "button highlight", [](Document& d) { d.buttons[0]->setHighlighted(true); },
            [](const QImage& i) { return qGray(colourAt(i, kButtonFace).rgb()) > 128; } },
        { "recognised text moved",
            [](Document& d) {
                auto ocr = d.pages[0]->ocrPageInfo();
                for (const auto& line : ocr->lines())
                    line->setBounds(line->bounds().translated(0, -400));
            },
            [](const QImage& i) { return darkPixelsIn(i, kTextRect) > 0; }, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Document d(1);
        auto& page = *d.pages[0];
        page.setHideOriginalPage(c.hidesOriginalPage);
        const auto before = page.captureDrawingState(false);
        c.change(d);
        const QImage old = renderOnAnotherThread(page, before.get());
        ASSERT_FALSE(old.isNull());
        EXPECT_TRUE(c.showsBefore(old));
        const QImage now = renderOnAnotherThread(page, page.captureDrawingState(false).get());
        ASSERT_FALSE(now.isNull());
        EXPECT_FALSE(c.showsBefore(now));
    }
}

// Two workers draw the pages from states the main thread takes, while the
// main thread changes objects, annotations and settings between takes. Every
// drawing completes, and the last state shows the last change.
TEST(RenderWhileEditing, WorkersDrawWhileTheMainThreadEdits)
{
    Document d(3);
    struct Job
    {
        std::shared_ptr<VRL_PDFPage> page;
        std::shared_ptr<const plat::PDFPageDrawingState> state;
    };
    std::mutex mutex;
    std::condition_variable ready;
    std::deque<Job> jobs;
    bool closed = false;
    int drawn = 0, failed = 0;

    auto work = [&] {
        for (;;) {
            Job job;
            {
                std::unique_lock lock(mutex);
                ready.wait(lock, [&] { return closed || !jobs.empty(); });
                if (jobs.empty())
                    return;
                job = std::move(jobs.front());
                jobs.pop_front();
            }
            QImage image;
            try {
                image = plat::ScreenPageCanvas::renderPage(
                    *job.page, plat::PDFDisplayBox::Media, 0.5, false, job.state.get())
                            .valueOr(QImage());
            } catch (const std::exception&) {
            }
            std::lock_guard lock(mutex);
            ++(image.isNull() ? failed : drawn);
        }
    };
    std::thread a(work), b(work);

    const int rounds = 25;
    for (int round = 0; round < rounds; ++round) {
        for (const auto& page : d.pages) {
            Job job { page, page->captureDrawingState(false) };
            std::lock_guard lock(mutex);
            jobs.push_back(std::move(job));
        }
        ready.notify_all();
        const QColor colour = QColor::fromHsv((round * 37) % 360, 255, 255);
        for (size_t i = 0; i < d.pages.size(); ++i) {
            d.shapes[i]->setFillColor(colour);
            d.shapes[i]->setBounds(kShapeRect.translated(round % 5, 0));
            d.annotations[i]->setColor(colour);
            d.annotations[i]->setBounds(QRectF(300 + round % 7, 500, 80, 60));
            d.lines[i]->setColor(colour);
            d.lines[i]->recordLineEndNames(
                round % 2 ? QStringLiteral("OpenArrow") : QStringLiteral("Circle"), QStringLiteral("Square"));
            d.stamps[i]->setName(QStringLiteral("Draft %1").arg(round));
            d.stamps[i]->setFont(QFont(QStringLiteral("DejaVu Sans"), 8 + round % 5));
            d.buttons[i]->setHighlighted(round % 2 == 0);
            d.buttons[i]->setCaption(QStringLiteral("Go %1").arg(round));
            d.pages[i]->setHideOriginalPage(round % 3 == 2);
            for (const auto& line : d.pages[i]->ocrPageInfo()->lines())
                for (const auto& word : line->words()) {
                    word->setBounds(word->bounds().translated(round % 2 ? 3 : -3, 0));
                    word->setRecognizedText(VRL_OCRText::make(QStringLiteral("Scan%1").arg(round), {}));
                }
            // Objects come and go while earlier states still draw copies.
            auto extra = VRL_Rectangle::create(d.pages[i], QRectF(20, 20, 30, 30));
            d.pages[i]->addShape(extra);
            d.pages[i]->removeShape(extra.get());
        }
        d.doc->setDrawsTrimMarks(round % 2 == 0);
        d.doc->setMarkGeometry(QStringLiteral("trimMarkHorizontalGap"), round % 9);
        d.doc->setPageLabelMode(round % 3);
        d.doc->setDrawPagesMirrored(round % 4 == 1);
        d.doc->setRenderAnnotationsOnly(round % 2 == 1);
    }
    {
        std::lock_guard lock(mutex);
        closed = true;
    }
    ready.notify_all();
    a.join();
    b.join();
    EXPECT_EQ(failed, 0);
    EXPECT_EQ(drawn, rounds * int(d.pages.size()));

    d.doc->setDrawPagesMirrored(false);
    d.shapes[1]->setBounds(kShapeRect);
    d.shapes[1]->setFillColor(Qt::magenta);
    const auto last = d.pages[1]->captureDrawingState(false);
    const QImage image = renderOnAnotherThread(*d.pages[1], last.get());
    EXPECT_EQ(colourAt(image, kShapeRect.center()), QColor(Qt::magenta));
}
