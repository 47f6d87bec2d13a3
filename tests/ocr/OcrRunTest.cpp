// The run over a document's pages with a fake engine (the pages chosen, the
// progress texts and bar, a cancel within a page, an engine that cannot start,
// the document going away mid-run), finalisation into searchable and
// text-only pages and rich text with fake results, and a real recognition of
// a corpus page made image-only, read back with pdftotext.
#include "document/DocumentProgress.h"
#include "document/PDFVarnelDocument.h"
#include "model/OcrModel.h"
#include "model/VRL_PDFDocument.h"
#include "model/VRL_PDFPage.h"
#include "ocr/OcrController.h"
#include "ocr/OcrEngine.h"
#include "platform/base/Dispatch.h"
#include "platform/testing/EventPump.h"
#include "platform/testing/TestFiles.h"
#include "platform/text/Rtf.h"
#include "platform/undo/UndoManager.h"
#include "shapes/ShapeArchiving.h"
#include "tests/support/AppearanceReaders.h"

#include "tests/support/Corpus.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QThread>
#include <QUrl>

#include <atomic>
#include <mutex>
#include <semaphore>
#include <stdexcept>

namespace {

const QString kPdf = QStringLiteral("com.adobe.pdf");

// What the fake engines of a test saw, shared with them.
struct Recorder
{
    std::mutex lock;
    QStringList texts; // progress texts seen at setPage and extract
    QList<qint64> pages; // page indexes handed to setPage
    std::atomic<int> engines { 0 }; // engines made
    std::atomic<int> clears { 0 }; // pages dropped by clearPage
    std::atomic<int> cleanups { 0 };
    // Runs in setPage (on the worker) when set.
    std::function<void(qint64 index)> onSetPage;
    // Pages (indexes) whose result is empty or none.
    QSet<qint64> emptyPages;
    QSet<qint64> noResultPages;
    // Pages (indexes) that take until the run stops the engine (30 s at most).
    QSet<qint64> longPages;
    // Each word's box against its text's natural width.
    double widthFactor = 1.0;
    // Pages (indexes) whose setPage throws bad_alloc, whose extraction
    // throws a runtime error.
    QSet<qint64> setPageThrows;
    QSet<qint64> extractThrows;
    // The progress bar's value at each setPage.
    QList<double> values;
    PDFVarnelDocument* document = nullptr;
};

QString progressText(PDFVarnelDocument* document)
{
    QString text;
    if (document)
        plat::Dispatch::mainSync([&] { text = document->progress()->progressText(); });
    return text;
}

// One line "page N words" (N the page's 1-based index), words 20 points
// apart at y 700, each box widthFactor times as wide as its text.
std::shared_ptr<VRL_OCRPage> fakeResult(
    const std::shared_ptr<VRL_PDFPage>& page, qint64 index, double widthFactor = 1.0)
{
    auto result = VRL_OCRPage::create();
    result->setPage(page);
    auto line = VRL_OCRLine::create();
    line->setBounds(QRectF(72, 700, 300, 14));
    line->setBaselineAtHead(QPointF(72, 702));
    line->setBaselineAtTail(QPointF(372, 702));
    result->appendLine(line);
    const QStringList words { QStringLiteral("page"), QString::number(index + 1), QStringLiteral("words") };
    double x = 72;
    for (const QString& w : words) {
        auto word = VRL_OCRWord::create();
        word->setFontSize(12);
        line->appendWord(word);
        for (qsizetype i = 0; i < w.size(); ++i) {
            auto symbol = VRL_OCRSymbol::create();
            word->appendSymbol(symbol);
            symbol->setBounds(QRectF(x + 7 * double(i), 702, 6, 9));
            symbol->setSymbolText(VRL_OCRText::make(w.mid(i, 1), symbol->attributes()));
        }
        const double width = VRL_OCRText::width(word->text()) * widthFactor;
        word->setBounds(QRectF(x, 700, width, 12));
        word->setRecognizedText(word->text());
        x += width + 20;
    }
    line->setRecognizedText(line->text());
    return result;
}

class FakeEngine : public VRL_OCREngine
{
public:
    explicit FakeEngine(std::shared_ptr<Recorder> recorder)
        : m_recorder(std::move(recorder))
    {
        ++m_recorder->engines;
    }
    bool setPage(const std::shared_ptr<VRL_PDFPage>& page, int, const QVariantMap&) override
    {
        m_page = page;
        m_index = page->index();
        {
            std::lock_guard guard(m_recorder->lock);
            m_recorder->pages << m_index;
            m_recorder->texts << progressText(m_recorder->document);
            if (PDFVarnelDocument* d = m_recorder->document) {
                double value = 0;
                plat::Dispatch::mainSync([&] { value = d->progress()->progressValue(); });
                m_recorder->values << value;
            }
        }
        if (m_recorder->setPageThrows.contains(m_index))
            throw std::bad_alloc();
        if (m_recorder->onSetPage)
            m_recorder->onSetPage(m_index);
        return true;
    }
    std::shared_ptr<VRL_OCRPage> extractLayoutInfoFromRects(const std::optional<QList<QRectF>>&) override
    {
        {
            std::lock_guard guard(m_recorder->lock);
            m_recorder->texts << progressText(m_recorder->document);
        }
        if (m_recorder->extractThrows.contains(m_index))
            throw std::runtime_error("the engine broke down");
        if (m_recorder->longPages.contains(m_index)) {
            QElapsedTimer held;
            held.start();
            while (held.elapsed() < 30000 && !stopRequested())
                QThread::msleep(5);
        }
        if (m_recorder->noResultPages.contains(m_index))
            return nullptr;
        if (m_recorder->emptyPages.contains(m_index)) {
            auto empty = VRL_OCRPage::create();
            empty->setPage(m_page);
            return empty;
        }
        return fakeResult(m_page, m_index, m_recorder->widthFactor);
    }
    void clearPage() override { ++m_recorder->clears; }
    void cleanup() override { ++m_recorder->cleanups; }
    double scaleFactor() const override { return 6.0; }

private:
    std::shared_ptr<Recorder> m_recorder;
    std::shared_ptr<VRL_PDFPage> m_page;
    qint64 m_index = -1;
};

class OcrRun : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // Deskewing turns a page's content as a drawing object, as in the program.
        VRL_registerShapeClasses();
        VRL_OCRController::setMaximumWorkers(1);
        VRL_OCRController::setWrapUpDelay(0);
    }
    void TearDown() override
    {
        VRL_OCREngines::resetFactory();
        VRL_OCRController::setMaximumWorkers(0);
        VRL_OCRController::setWrapUpDelay(1000);
        VRL_OCRController::setSaveLocationChooser({});
    }

    // A document of n text pages, with its OCR controller and a fake engine.
    std::unique_ptr<PDFVarnelDocument> open(int n)
    {
        QStringList texts;
        for (int i = 0; i < n; ++i)
            texts << QStringLiteral("Page text %1").arg(i + 1);
        const QString file = dir.filePath(QStringLiteral("in.pdf"));
        EXPECT_TRUE(plat::testing::writeFile(file, plat::testing::makePdf(texts)));
        return openFile(file);
    }
    std::unique_ptr<PDFVarnelDocument> openFile(const QString& file)
    {
        auto doc = std::make_unique<PDFVarnelDocument>();
        plat::Error error;
        EXPECT_TRUE(doc->initWithContentsOfUrl(QUrl::fromLocalFile(file), kPdf, &error))
            << error.toString().toStdString();
        controller = VRL_OCRController::install(doc.get());
        recorder->document = doc.get();
        return doc;
    }
    void useFakeEngine()
    {
        auto r = recorder;
        VRL_OCREngines::setFactory([r](const QStringList&, QString*) -> std::unique_ptr<VRL_OCREngine> {
            return std::make_unique<FakeEngine>(r);
        });
    }
    bool runAndWait(const VRL_OCRRequest& request, bool untilFinalized = false)
    {
        bool ran = false;
        bool finalized = false;
        QObject::connect(controller, &VRL_OCRController::runFinished, [&] { ran = true; });
        QObject::connect(controller, &VRL_OCRController::finalized, [&] { finalized = true; });
        if (!controller->userDidRequestOCR(request))
            return false;
        const bool ok = plat::EventPump::until([&] { return untilFinalized ? finalized : ran; }, 300000);
        QObject::disconnect(controller, nullptr, nullptr, nullptr);
        return ok;
    }
    static VRL_OCRRequest request(int pages, bool corrections, int target = 0)
    {
        VRL_OCRRequest r;
        r.affectedPagesType = pages;
        r.allowCorrections = corrections;
        r.targetOperation = target;
        return r;
    }
    QString path(const QString& name) const { return dir.filePath(name); }

    QTemporaryDir dir;
    std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
    VRL_OCRController* controller = nullptr;
};

QStringList pageTexts(PDFVarnelDocument& doc)
{
    QStringList texts;
    for (qint64 i = 0; i < doc.countOfPages(); ++i) {
        const auto result = doc.objectInPagesAtIndex(i)->ocrPageInfo();
        texts << (result ? result->text().string : QStringLiteral("-"));
    }
    return texts;
}

} // namespace

TEST_F(OcrRun, RecognisesEveryPageInOrderWithTheProgressTexts)
{
    auto doc = open(3);
    useFakeEngine();
    ASSERT_TRUE(runAndWait(request(VRL_OCRRequest::AllPages, true)));
    EXPECT_EQ(pageTexts(*doc),
        QStringList({ QStringLiteral("page 1 words\n"), QStringLiteral("page 2 words\n"),
            QStringLiteral("page 3 words\n") }));
    EXPECT_EQ(recorder->texts,
        QStringList({ QStringLiteral("OCR page 1 of 3 (Preparing Page)"),
            QStringLiteral("OCR page 1 of 3 (Building Content)"),
            QStringLiteral("OCR page 2 of 3 (Preparing Page)"),
            QStringLiteral("OCR page 2 of 3 (Building Content)"),
            QStringLiteral("OCR page 3 of 3 (Preparing Page)"),
            QStringLiteral("OCR page 3 of 3 (Building Content)") }));
    DocumentProgress* progress = doc->progress();
    EXPECT_EQ(progress->progressMaximum(), 6.0);
    EXPECT_EQ(progress->progressValue(), 6.0);
    // The bar counts what is done: two steps a page, none of them before
    // the page's preparation is over.
    EXPECT_EQ(recorder->values, QList<double>({ 0.0, 2.0, 4.0 }));
    EXPECT_EQ(progress->progressText(), QStringLiteral("Finished OCR"));
    EXPECT_FALSE(doc->longWindedOperationInProgress());
    // One worker: one engine reads the three pages, dropping each page after
    // it, and is freed once at the end.
    EXPECT_EQ(recorder->engines.load(), 1);
    EXPECT_EQ(recorder->clears.load(), 3);
    EXPECT_EQ(recorder->cleanups.load(), 1);
    // Correction mode follows: the results stay, the mode is on.
    EXPECT_TRUE(controller->ocrModeActive());
    EXPECT_FALSE(doc->objectInPagesAtIndex(0)->renderOCRText());
    // A page recognised again loses its earlier result; the shown page alone
    // shows "OCR Page".
    controller->cancelOCR();
    EXPECT_EQ(pageTexts(*doc), QStringList({ "-", "-", "-" }));
    recorder->texts.clear();
    ASSERT_TRUE(runAndWait(request(VRL_OCRRequest::ShownPage, true)));
    EXPECT_EQ(controller->rowIndexesToUseForOCR(), QList<qint64>({ 0 }));
    EXPECT_EQ(pageTexts(*doc), QStringList({ QStringLiteral("page 1 words\n"), "-", "-" }));
}

TEST_F(OcrRun, SeveralWorkersStillAttachEveryPageOnce)
{
    VRL_OCRController::setMaximumWorkers(3);
    auto doc = open(7);
    useFakeEngine();
    ASSERT_TRUE(runAndWait(request(VRL_OCRRequest::AllPages, true)));
    for (qint64 i = 0; i < 7; ++i)
        EXPECT_EQ(pageTexts(*doc)[i], QStringLiteral("page %1 words\n").arg(i + 1));
    QList<qint64> seen = recorder->pages;
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen, QList<qint64>({ 0, 1, 2, 3, 4, 5, 6 }));
    // An engine per worker at most, each freed once, every page dropped.
    EXPECT_GE(recorder->engines.load(), 1);
    EXPECT_LE(recorder->engines.load(), 3);
    EXPECT_EQ(recorder->cleanups.load(), recorder->engines.load());
    EXPECT_EQ(recorder->clears.load(), 7);
}

TEST_F(OcrRun, CancelStopsThePageInHandAndStartsNoOther)
{
    auto doc = open(5);
    useFakeEngine();
    PDFVarnelDocument* d = doc.get();
    recorder->longPages = { 1 };
    recorder->onSetPage = [d](qint64 index) {
        if (index == 1)
            plat::Dispatch::mainSync([d] { d->progress()->setUserCancelRequested(true); });
    };
    QElapsedTimer run;
    run.start();
    ASSERT_TRUE(runAndWait(request(VRL_OCRRequest::AllPages, true)));
    EXPECT_LT(run.elapsed(), 20000);
    // Page 2 is given up in its middle and keeps nothing, pages 3 to 5 are
    // never handed to the engine; page 1 goes on to its corrections.
    EXPECT_EQ(recorder->pages, QList<qint64>({ 0, 1 }));
    EXPECT_EQ(pageTexts(*doc), QStringList({ "page 1 words\n", "-", "-", "-", "-" }));
    EXPECT_EQ(doc->progress()->progressText(), QStringLiteral("OCR aborted"));
    EXPECT_FALSE(doc->progress()->userCancelRequested());
    EXPECT_TRUE(controller->ocrModeActive());
}

TEST_F(OcrRun, AnEngineThatCannotStartEndsTheRunWithWhatIsMissing)
{
    auto doc = open(3);
    VRL_OCREngines::setFactory([](const QStringList&, QString* error) -> std::unique_ptr<VRL_OCREngine> {
        *error = QStringLiteral("The language data xqz.traineddata is missing.");
        return nullptr;
    });
    VRL_OCRRequest r = request(VRL_OCRRequest::AllPages, false);
    ASSERT_TRUE(runAndWait(r));
    EXPECT_TRUE(controller->lastError().contains(QStringLiteral("xqz.traineddata")));
    EXPECT_TRUE(doc->progress()->progressText().contains(QStringLiteral("xqz.traineddata")));
    EXPECT_EQ(pageTexts(*doc), QStringList({ "-", "-", "-" }));
    EXPECT_FALSE(controller->ocrModeActive());
    EXPECT_FALSE(controller->isFinalizing());
    EXPECT_FALSE(doc->longWindedOperationInProgress());
    // No page was replaced by an empty one.
    for (qint64 i = 0; i < 3; ++i)
        EXPECT_NE(doc->objectInPagesAtIndex(i)->sourceName(), QStringLiteral("OCR"));
}

TEST_F(OcrRun, AnEngineThatCannotStartOnAnotherWorkerDropsThePagesDoneMeanwhile)
{
    // Three workers take a page each; the first one's engine starts and
    // finishes its page, the other two fail a moment later, while that
    // page's result is on its way: the run ends with the error and leaves no
    // result behind.
    VRL_OCRController::setMaximumWorkers(3);
    auto doc = open(3);
    auto r = recorder;
    auto made = std::make_shared<std::atomic<int>>(0);
    VRL_OCREngines::setFactory(
        [r, made](const QStringList&, QString* error) -> std::unique_ptr<VRL_OCREngine> {
            if (made->fetch_add(1) == 0)
                return std::make_unique<FakeEngine>(r);
            QElapsedTimer waited;
            waited.start();
            while (made->load() < 3 && waited.elapsed() < 10000)
                QThread::msleep(1);
            QThread::msleep(50);
            *error = QStringLiteral("The language data xqz.traineddata is missing.");
            return nullptr;
        });
    // The working engine reads its page once every worker has taken one.
    recorder->onSetPage = [made](qint64) {
        QElapsedTimer waited;
        waited.start();
        while (made->load() < 3 && waited.elapsed() < 10000)
            QThread::msleep(1);
    };
    ASSERT_TRUE(runAndWait(request(VRL_OCRRequest::AllPages, true)));
    EXPECT_EQ(made->load(), 3);
    EXPECT_TRUE(controller->lastError().contains(QStringLiteral("xqz.traineddata")));
    EXPECT_EQ(pageTexts(*doc), QStringList({ "-", "-", "-" }));
    EXPECT_FALSE(controller->ocrModeActive());
    EXPECT_FALSE(doc->longWindedOperationInProgress());
}

TEST_F(OcrRun, ADocumentClosingMidRunIsLeftAlone)
{
    auto doc = open(3);
    useFakeEngine();
    auto release = std::make_shared<std::binary_semaphore>(0);
    std::atomic<bool> entered { false };
    recorder->onSetPage = [release, &entered](qint64) {
        entered = true;
        release->acquire();
    };
    const auto page = doc->objectInPagesAtIndex(0);
    ASSERT_TRUE(controller->userDidRequestOCR(request(VRL_OCRRequest::AllPages, true)));
    ASSERT_TRUE(plat::EventPump::until([&] { return entered.load(); }));
    doc.reset();
    recorder->document = nullptr;
    release->release();
    // The page in hand is finished and cleaned up, no other one started, and
    // nothing reached the page.
    ASSERT_TRUE(plat::EventPump::until([&] { return recorder->cleanups.load() == 1; }));
    plat::EventPump::until([] { return false; }, 200);
    EXPECT_EQ(recorder->pages, QList<qint64>({ 0 }));
    EXPECT_FALSE(page->ocrPageInfo());
}

// ---- finalisation ----------------------------------------------------------------------------

namespace {

QStringList words(const QString& text)
{
    return text.split(QRegularExpression(QStringLiteral("\\W+")), Qt::SkipEmptyParts);
}

// The output of a poppler tool, or nothing when it cannot run.
std::optional<QString> tool(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(30000) || process.exitCode() != 0)
        return std::nullopt;
    return QString::fromUtf8(process.readAllStandardOutput());
}

// The images of the file as pdfimages lists them: pixel size, colour,
// components, bits and encoding, one entry per image.
QStringList imageList(const QString& file)
{
    QStringList images;
    const auto list = tool(QStringLiteral("pdfimages"), { QStringLiteral("-list"), file });
    if (!list)
        return { QStringLiteral("pdfimages failed") };
    for (const QString& line : list->split(QLatin1Char('\n')).mid(2)) {
        const QStringList f = line.simplified().split(QLatin1Char(' '));
        if (f.size() > 8)
            images << f.mid(3, 6).join(QLatin1Char(' '));
    }
    return images;
}

// The font names pdffonts lists.
QSet<QString> fontNames(const QString& file)
{
    QSet<QString> names;
    const auto list = tool(QStringLiteral("pdffonts"), { file });
    if (list)
        for (const QString& line : list->split(QLatin1Char('\n')).mid(2))
            if (!line.trimmed().isEmpty())
                names << line.section(QLatin1Char(' '), 0, 0);
    return names;
}

// A scan: lines of dark bars (turned by skew degrees) on white, at dpi
// dots per inch, width by height inches, as a file of its image alone.
QString writeScan(const QString& file, double dpi, QSizeF inches, double skew, int pages = 1)
{
    QImage image(int(inches.width() * dpi), int(inches.height() * dpi), QImage::Format_Grayscale8);
    image.fill(Qt::white);
    {
        QPainter p(&image);
        p.translate(image.width() / 2.0, image.height() / 2.0);
        p.rotate(skew);
        p.translate(-image.width() / 2.0, -image.height() / 2.0);
        const double u = dpi / 72.0;
        for (double y = 60 * u; y < image.height() - 60 * u; y += 20 * u)
            for (double x = 50 * u; x < image.width() - 80 * u; x += 40 * u)
                p.fillRect(QRectF(x, y, 30 * u, 8 * u), Qt::black);
    }
    image = image.convertToFormat(QImage::Format_Mono);
    image.setDotsPerMeterX(int(dpi / 0.0254 + 0.5));
    image.setDotsPerMeterY(int(dpi / 0.0254 + 0.5));
    auto page = VRL_PDFPage::fromImage(image);
    page->setBoundsForBox(
        QRectF(0, 0, inches.width() * 72, inches.height() * 72), plat::PDFDisplayBox::Media);
    const auto data = page->dataRepresentation();
    if (!data)
        return {};
    if (!plat::testing::writeFile(file, data.value()))
        return {};
    if (pages > 1) {
        // The same page again, as often as asked.
        auto many = VRL_PDFDocument::fromFile(file);
        for (int i = 1; i < pages; ++i)
            many->insertPage(VRL_PDFPage::fromImage(image), i);
        for (int i = 0; i < pages; ++i)
            many->varnelPageAtIndex(i)->setBoundsForBox(
                QRectF(0, 0, inches.width() * 72, inches.height() * 72), plat::PDFDisplayBox::Media);
        if (!many->writeToFile(file))
            return {};
    }
    return file;
}

} // namespace

TEST_F(OcrRun, SearchablePagesKeepTheirOwnTextAndFontsAndCanBeUndone)
{
    auto doc = open(3);
    useFakeEngine();
    recorder->noResultPages = { 1 };
    doc->undoManager()->registerUndo(this, [] {});
    const QString in = path(QStringLiteral("in.pdf"));
    const QSet<QString> fontsBefore = fontNames(in);
    ASSERT_FALSE(fontsBefore.isEmpty());
    VRL_OCRRequest r = request(VRL_OCRRequest::AllPages, false, VRL_OCRRequest::Searchable);
    r.targetDPIFactor = 2;
    ASSERT_TRUE(runAndWait(r, true));
    EXPECT_EQ(controller->targetDPIFactor(), 2u);
    ASSERT_EQ(doc->countOfPages(), 3);
    // The recognised pages are replaced at their places by pages named
    // "OCR"; the page without a result keeps its place and content.
    EXPECT_EQ(doc->objectInPagesAtIndex(0)->sourceName(), QStringLiteral("OCR"));
    EXPECT_NE(doc->objectInPagesAtIndex(1)->sourceName(), QStringLiteral("OCR"));
    EXPECT_EQ(doc->objectInPagesAtIndex(2)->sourceName(), QStringLiteral("OCR"));
    EXPECT_EQ(pageTexts(*doc), QStringList({ "-", "-", "-" }));
    EXPECT_FALSE(controller->ocrModeActive());
    EXPECT_TRUE(controller->lastError().isEmpty()) << controller->lastError().toStdString();
    EXPECT_TRUE(doc->isDocumentEdited());

    const QString out = path(QStringLiteral("searchable.pdf"));
    plat::Error error;
    ASSERT_TRUE(doc->writeToUrl(QUrl::fromLocalFile(out), kPdf, &error)) << error.toString().toStdString();
    EXPECT_TRUE(plat::testing::qpdfCheck(out).passed());
    const auto text = plat::testing::pdftotextText(out);
    ASSERT_TRUE(text);
    // The words of the results beside the pages' own text, in their own
    // fonts: nothing was turned into an image.
    const QString all = words(*text).join(QLatin1Char(' '));
    EXPECT_TRUE(all.contains(QStringLiteral("page 1 words"))) << all.toStdString();
    EXPECT_TRUE(all.contains(QStringLiteral("page 3 words"))) << all.toStdString();
    for (const char* own : { "Page text 1", "Page text 2", "Page text 3" })
        EXPECT_TRUE(text->contains(QString::fromUtf8(own))) << own;
    EXPECT_TRUE(fontNames(out).contains(fontsBefore));
    EXPECT_EQ(imageList(out), QStringList());

    // The new pages are one step to undo, above the history before the run.
    plat::UndoManager* um = doc->undoManager();
    ASSERT_TRUE(um->canUndo());
    um->undo();
    for (qint64 i = 0; i < 3; ++i)
        EXPECT_NE(doc->objectInPagesAtIndex(i)->sourceName(), QStringLiteral("OCR")) << i;
    EXPECT_TRUE(um->canUndo());
    um->redo();
    EXPECT_EQ(doc->objectInPagesAtIndex(0)->sourceName(), QStringLiteral("OCR"));
}

// Eight pages made searchable share the font of their invisible text: the
// saved file carries one subset of it, not one per page, and every page's
// words read back.
TEST_F(OcrRun, SearchablePagesShareOneSubsetOfTheirTextsFont)
{
    auto doc = open(8);
    useFakeEngine();
    ASSERT_TRUE(runAndWait(request(VRL_OCRRequest::AllPages, false, VRL_OCRRequest::Searchable), true));
    ASSERT_EQ(doc->countOfPages(), 8);
    const QString out = path(QStringLiteral("eight.pdf"));
    plat::Error error;
    ASSERT_TRUE(doc->writeToUrl(QUrl::fromLocalFile(out), kPdf, &error)) << error.toString().toStdString();
    EXPECT_TRUE(plat::testing::qpdfCheck(out).passed());
    // The pages' own font, and one more for the words of all eight.
    const auto fonts = [](const QString& file) {
        return varnel::test::readerOutput(QStringLiteral("pdffonts"), { file })
            .split(QLatin1Char('\n'), Qt::SkipEmptyParts)
            .mid(2);
    };
    const QStringList before = fonts(path(QStringLiteral("in.pdf")));
    const QStringList after = fonts(out);
    ASSERT_FALSE(before.isEmpty());
    EXPECT_EQ(after.size(), before.size() + 1) << after.join(QLatin1Char('\n')).toStdString();
    const auto text = plat::testing::pdftotextText(out);
    ASSERT_TRUE(text);
    const QString all = words(*text).join(QLatin1Char(' '));
    for (int i = 1; i <= 8; ++i)
        EXPECT_TRUE(all.contains(QStringLiteral("page %1 words").arg(i))) << all.toStdString();
}

TEST_F(OcrRun, AScanMadeSearchableKeepsItsImageAtItsOwnResolution)
{
    // A 300-dpi one-bit scan, straight, and one skewed that the run
    // straightens: both keep their image as it was (its pixels, its
    // encoding), whatever resolution factor the run has.
    for (const bool deskew : { false, true }) {
        SCOPED_TRACE(deskew ? "deskewed" : "straight");
        const QString in = writeScan(path(QStringLiteral("scan.pdf")), 300, QSizeF(6, 11), deskew ? 3 : 0);
        ASSERT_FALSE(in.isEmpty());
        const QStringList before = imageList(in);
        ASSERT_EQ(before.size(), 1) << before.join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(before[0].startsWith(QStringLiteral("1800 3300"))) << before[0].toStdString();
        auto doc = openFile(in);
        useFakeEngine();
        VRL_OCRRequest r = request(VRL_OCRRequest::AllPages, false, VRL_OCRRequest::Searchable);
        r.targetDPIFactor = 1;
        r.autoDeskew = deskew;
        ASSERT_TRUE(runAndWait(r, true));
        EXPECT_TRUE(controller->lastError().isEmpty()) << controller->lastError().toStdString();
        EXPECT_EQ(doc->objectInPagesAtIndex(0)->sourceName(), QStringLiteral("OCR"));
        const QString out = path(QStringLiteral("scan-searchable.pdf"));
        plat::Error error;
        ASSERT_TRUE(doc->writeToUrl(QUrl::fromLocalFile(out), kPdf, &error));
        EXPECT_TRUE(plat::testing::qpdfCheck(out).passed());
        EXPECT_EQ(imageList(out), before);
        const auto text = plat::testing::pdftotextText(out);
        ASSERT_TRUE(text);
        EXPECT_EQ(words(*text), QStringList({ "page", "1", "words" })) << text->toStdString();
        doc.reset();
    }
}

TEST_F(OcrRun, NothingAWorkerThrowsEndsTheProgramAndThePageStaysAsItWas)
{
    // A page whose image cannot be made (out of memory) and one the engine
    // breaks down on, among pages that go well, on one and on two workers;
    // then a page far larger than any image could be, finalised.
    for (const int workers : { 1, 2 }) {
        SCOPED_TRACE(workers);
        VRL_OCRController::setMaximumWorkers(workers);
        recorder = std::make_shared<Recorder>();
        auto doc = open(4);
        useFakeEngine();
        recorder->setPageThrows = { 1 };
        recorder->extractThrows = { 2 };
        ASSERT_TRUE(runAndWait(request(VRL_OCRRequest::AllPages, true)));
        EXPECT_EQ(pageTexts(*doc), QStringList({ "page 1 words\n", "-", "-", "page 4 words\n" }));
        EXPECT_TRUE(controller->lastError().contains(QStringLiteral("Page 2")))
            << controller->lastError().toStdString();
        EXPECT_TRUE(controller->lastError().contains(QStringLiteral("Page 3")));
        EXPECT_TRUE(controller->lastError().contains(QStringLiteral("broke down")));
        // The ribbon says pages failed, not that the run finished.
        const QString ribbon = doc->progress()->progressText();
        EXPECT_TRUE(ribbon.contains(QStringLiteral("could not be recognised"))) << ribbon.toStdString();
        EXPECT_TRUE(ribbon.contains(QStringLiteral("1 more"))) << ribbon.toStdString();
        EXPECT_FALSE(doc->longWindedOperationInProgress());
        EXPECT_TRUE(controller->ocrModeActive());
        EXPECT_EQ(recorder->cleanups.load(), recorder->engines.load());
        controller->cancelOCR();
    }
    VRL_OCRController::setMaximumWorkers(1);
    recorder = std::make_shared<Recorder>();
    auto doc = open(1);
    useFakeEngine();
    const auto page = doc->objectInPagesAtIndex(0);
    page->setBoundsForBox(QRectF(0, 0, 14400, 14400), plat::PDFDisplayBox::Media);
    VRL_OCRRequest r = request(VRL_OCRRequest::AllPages, false, VRL_OCRRequest::Searchable);
    r.targetDPIFactor = 3;
    ASSERT_TRUE(runAndWait(r, true));
    EXPECT_TRUE(controller->lastError().isEmpty()) << controller->lastError().toStdString();
    ASSERT_EQ(doc->countOfPages(), 1);
    EXPECT_EQ(
        doc->objectInPagesAtIndex(0)->boundsForBox(plat::PDFDisplayBox::Media), QRectF(0, 0, 14400, 14400));
    const QString out = path(QStringLiteral("huge.pdf"));
    plat::Error error;
    ASSERT_TRUE(doc->writeToUrl(QUrl::fromLocalFile(out), kPdf, &error));
    const auto text = plat::testing::pdftotextText(out);
    ASSERT_TRUE(text);
    EXPECT_TRUE(words(*text).join(QLatin1Char(' ')).contains(QStringLiteral("page 1 words")));
}

TEST_F(OcrRun, ACancelledRunLeavesPagesItStraightenedAsTheyWere)
{
    const QString in = writeScan(path(QStringLiteral("skewed.pdf")), 150, QSizeF(4, 3), 3, 2);
    ASSERT_FALSE(in.isEmpty());
    auto doc = openFile(in);
    useFakeEngine();
    PDFVarnelDocument* d = doc.get();
    plat::UndoManager* um = doc->undoManager();
    // Cancelled in the middle of the first page: nothing stays straightened,
    // nothing to undo, the document unchanged.
    recorder->longPages = { 0 };
    recorder->onSetPage = [d](qint64 index) {
        if (index == 0)
            plat::Dispatch::mainSync([d] { d->progress()->setUserCancelRequested(true); });
    };
    VRL_OCRRequest r = request(VRL_OCRRequest::AllPages, false, VRL_OCRRequest::Searchable);
    r.autoDeskew = true;
    ASSERT_TRUE(runAndWait(r));
    EXPECT_EQ(recorder->pages, QList<qint64>({ 0 }));
    EXPECT_FALSE(doc->objectInPagesAtIndex(0)->detachedContents());
    EXPECT_FALSE(doc->objectInPagesAtIndex(1)->detachedContents());
    EXPECT_FALSE(doc->isDocumentEdited());
    EXPECT_FALSE(um->canUndo());
    EXPECT_FALSE(controller->ocrModeActive());

    // A run whose results are kept keeps its straightening as a step to
    // undo, also when the corrections are then cancelled.
    recorder->longPages.clear();
    recorder->onSetPage = {};
    r.allowCorrections = true;
    ASSERT_TRUE(runAndWait(r));
    ASSERT_TRUE(doc->objectInPagesAtIndex(0)->detachedContents());
    EXPECT_TRUE(doc->isDocumentEdited());
    controller->cancelOCR();
    ASSERT_TRUE(um->canUndo());
    EXPECT_EQ(um->undoActionName(), QStringLiteral("Deskew pages"));
    um->undo();
    EXPECT_FALSE(doc->objectInPagesAtIndex(0)->detachedContents());
    EXPECT_FALSE(doc->objectInPagesAtIndex(1)->detachedContents());
    EXPECT_FALSE(doc->isDocumentEdited());
    um->redo();
    EXPECT_TRUE(doc->objectInPagesAtIndex(0)->detachedContents());
}

TEST_F(OcrRun, CancelWithSeveralEnginesKeepsEveryFinishedPageAndSaysWhich)
{
    // Two engines: page 1 takes until the run stops it; page 2 finishes;
    // page 3 is in hand when the user cancels, and finishes all the same.
    VRL_OCRController::setMaximumWorkers(2);
    auto doc = open(4);
    useFakeEngine();
    PDFVarnelDocument* d = doc.get();
    recorder->longPages = { 0 };
    recorder->onSetPage = [d](qint64 index) {
        if (index != 2)
            return;
        plat::Dispatch::mainSync([d] { d->progress()->setUserCancelRequested(true); });
        // Long enough for the run to hear of the cancel.
        QThread::msleep(300);
    };
    ASSERT_TRUE(runAndWait(request(VRL_OCRRequest::AllPages, true)));
    EXPECT_EQ(pageTexts(*doc), QStringList({ "-", "page 2 words\n", "page 3 words\n", "-" }));
    EXPECT_EQ(doc->progress()->progressText(), QStringLiteral("OCR aborted"));
    EXPECT_TRUE(controller->lastNotice().contains(QStringLiteral("Pages recognised: 2, 3.")))
        << controller->lastNotice().toStdString();
    EXPECT_TRUE(controller->lastNotice().contains(QStringLiteral("Pages not recognised: 1, 4.")));
    // The bar counts the finished pages only.
    EXPECT_LT(doc->progress()->progressValue(), doc->progress()->progressMaximum());
    EXPECT_TRUE(controller->ocrModeActive());
}

TEST_F(OcrRun, WordsWiderOrNarrowerThanTheirTextStayWholeWordsInTheSavedText)
{
    // Recognised boxes rarely match the fallback font's width: the saved
    // page's text must still read as the words, neither spelt out letter by
    // letter nor run into each other.
    for (const int target : { VRL_OCRRequest::Searchable, VRL_OCRRequest::TextOnly }) {
        for (const double factor : { 1.7, 0.6 }) {
            SCOPED_TRACE(testing::Message() << "target " << target << " width x" << factor);
            auto doc = open(1);
            useFakeEngine();
            recorder->widthFactor = factor;
            ASSERT_TRUE(runAndWait(request(VRL_OCRRequest::AllPages, false, target), true));
            const QString out = path(QStringLiteral("fitted.pdf"));
            plat::Error error;
            ASSERT_TRUE(doc->writeToUrl(QUrl::fromLocalFile(out), kPdf, &error));
            const auto text = plat::testing::pdftotextText(out);
            ASSERT_TRUE(text);
            // A searchable page keeps its own text beside the words.
            QStringList read = words(*text);
            if (target == VRL_OCRRequest::Searchable) {
                EXPECT_TRUE(text->contains(QStringLiteral("Page text 1")));
                const qsizetype own = read.join(QLatin1Char(' ')).indexOf(QStringLiteral("Page text 1"));
                ASSERT_GE(own, 0);
                read
                    = read.join(QLatin1Char(' ')).remove(own, 11).split(QLatin1Char(' '), Qt::SkipEmptyParts);
            }
            EXPECT_EQ(read, QStringList({ "page", "1", "words" })) << text->toStdString();
        }
    }
}

TEST_F(OcrRun, TextOnlyKeepsAPageWithNothingRecognised)
{
    auto doc = open(2);
    useFakeEngine();
    recorder->emptyPages = { 0 };
    ASSERT_TRUE(runAndWait(request(VRL_OCRRequest::AllPages, false, VRL_OCRRequest::TextOnly), true));
    ASSERT_EQ(doc->countOfPages(), 2);
    EXPECT_NE(doc->objectInPagesAtIndex(0)->sourceName(), QStringLiteral("OCR"));
    EXPECT_EQ(doc->objectInPagesAtIndex(1)->sourceName(), QStringLiteral("OCR"));
    EXPECT_TRUE(controller->lastNotice().contains(QStringLiteral("No text was recognised on page 1")))
        << controller->lastNotice().toStdString();
    const QString out = path(QStringLiteral("textonly.pdf"));
    plat::Error error;
    ASSERT_TRUE(doc->writeToUrl(QUrl::fromLocalFile(out), kPdf, &error));
    const auto text = plat::testing::pdftotextText(out);
    ASSERT_TRUE(text);
    EXPECT_TRUE(text->contains(QStringLiteral("Page text 1")));
    EXPECT_TRUE(words(*text).join(QLatin1Char(' ')).contains(QStringLiteral("page 2 words")));
}

TEST_F(OcrRun, RichTextKeepsTheResultsUntilTheFileIsWritten)
{
    auto doc = open(3);
    useFakeEngine();
    QString answer;
    int asked = 0;
    VRL_OCRController::setSaveLocationChooser([&](QWidget*, std::function<void(QString)> done) {
        ++asked;
        done(answer);
    });
    // Cancelled: the results stay, the mode too.
    ASSERT_TRUE(runAndWait(request(VRL_OCRRequest::AllPages, false, VRL_OCRRequest::RichText)));
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(pageTexts(*doc)[1], QStringLiteral("page 2 words\n"));
    EXPECT_TRUE(controller->ocrModeActive());
    // A write that fails is reported and keeps them.
    answer = path(QStringLiteral("missing/folder/text.rtf"));
    controller->finalizeOCR();
    EXPECT_EQ(asked, 2);
    EXPECT_FALSE(controller->lastError().isEmpty());
    EXPECT_EQ(pageTexts(*doc)[1], QStringLiteral("page 2 words\n"));
    // Written: the pages' texts, two line breaks between them; the results go.
    answer = path(QStringLiteral("text.rtf"));
    controller->finalizeOCR();
    EXPECT_TRUE(controller->lastError().isEmpty());
    EXPECT_EQ(pageTexts(*doc), QStringList({ "-", "-", "-" }));
    EXPECT_FALSE(controller->ocrModeActive());
    QFile file(answer);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray rtf = file.readAll();
    EXPECT_TRUE(rtf.startsWith("{\\rtf"));
    QTextDocument read;
    ASSERT_TRUE(plat::text::RtfReader::read(rtf, &read));
    EXPECT_EQ(
        read.toPlainText().trimmed(), QStringLiteral("page 1 words\n\n\npage 2 words\n\n\npage 3 words"));
    EXPECT_EQ(doc->countOfPages(), 3);
}

TEST_F(OcrRun, RecognisesAnImageOnlyCorpusPageIntoSearchableText)
{
    VARNEL_REQUIRE_CORPUS();
    const auto entry = varnel::test::corpusEntry(QStringLiteral("latex-minimal-document.pdf"));
    if (!entry)
        GTEST_SKIP() << "corpus file missing";
    varnel::test::noteCorpusFileUsed(*entry);
    QString error;
    if (!VRL_OCREngines::factory()({ QStringLiteral("eng") }, &error))
        GTEST_SKIP() << error.toStdString();
    // The page drawn at 300 dots per inch into a page of its image alone.
    const auto original = VRL_PDFDocument::fromFile(entry->path);
    ASSERT_TRUE(original);
    const auto source = original->varnelPageAtIndex(0);
    QImage image = source->imageRepresentationForBox(plat::PDFDisplayBox::Media, 300.0 / 72.0, Qt::white);
    ASSERT_FALSE(image.isNull());
    image.setDotsPerMeterX(int(300 / 0.0254 + 0.5));
    image.setDotsPerMeterY(int(300 / 0.0254 + 0.5));
    auto imagePage = VRL_PDFPage::fromImage(image);
    imagePage->setBoundsForBox(source->boundsForBox(plat::PDFDisplayBox::Media), plat::PDFDisplayBox::Media);
    const auto data = imagePage->dataRepresentation();
    ASSERT_TRUE(data);
    const QString scanned = path(QStringLiteral("scanned.pdf"));
    ASSERT_TRUE(plat::testing::writeFile(scanned, data.value()));
    const auto before = plat::testing::pdftotextText(scanned);
    ASSERT_TRUE(before);
    EXPECT_TRUE(words(*before).isEmpty());

    auto doc = openFile(scanned);
    const auto inked = [](const QImage& i) {
        for (int y = 0; y < i.height(); y += 4)
            for (int x = 0; x < i.width(); x += 4)
                if (qGray(i.pixel(x, y)) < 100)
                    return true;
        return false;
    };
    ASSERT_TRUE(inked(image));
    ASSERT_TRUE(inked(
        doc->objectInPagesAtIndex(0)->imageRepresentationForBox(plat::PDFDisplayBox::Media, 1.0, Qt::white)));
    ASSERT_TRUE(runAndWait(request(VRL_OCRRequest::AllPages, false, VRL_OCRRequest::Searchable), true));
    EXPECT_TRUE(controller->lastError().isEmpty()) << controller->lastError().toStdString();
    const QString out = path(QStringLiteral("recognised.pdf"));
    plat::Error writeError;
    ASSERT_TRUE(doc->writeToUrl(QUrl::fromLocalFile(out), kPdf, &writeError));
    const auto expected = plat::testing::pdftotextText(entry->path);
    const auto got = plat::testing::pdftotextText(out);
    ASSERT_TRUE(expected && got);
    // Word recall: each original word found among the recognised ones.
    QHash<QString, int> pool;
    for (const QString& w : words(*got))
        ++pool[w];
    const QStringList wanted = words(*expected);
    int found = 0;
    for (const QString& w : wanted)
        if (pool.value(w) > 0) {
            --pool[w];
            ++found;
        }
    ASSERT_GT(wanted.size(), 50);
    EXPECT_GE(double(found) / double(wanted.size()), 0.95) << found << " of " << wanted.size();
}
