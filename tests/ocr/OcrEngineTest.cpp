// The engine's image preparation (the filter chain and its order, the text
// extent) on small pictures, the coordinates of a real recognition, the
// missing language data named by the engine, a stop within a page.
#include "ocr/OcrEngine.h"
#include "model/OcrModel.h"
#include "ocr/LeptonicaWrapper.h"
#include "ocr/OcrLibraries.h"
#include "ocr/TesseractWrapper.h"
#include "platform/base/Paths.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QScopeGuard>

#include <dlfcn.h>

#include <atomic>

namespace {

QImage filled(QSize size, QColor color)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    return image;
}

struct PixHolder
{
    Pix* pix = nullptr;
    explicit PixHolder(Pix* p)
        : pix(p)
    {
    }
    ~PixHolder() { VRL_LeptonicaWrapper::destroy(pix); }
};

// A 300 x 100 point picture at s pixels a point: one line of text in the ink
// whose baseline sits 40 points above the bottom.
QImage textPicture(double s, QColor ink, const QString& text = QStringLiteral("Hello world"))
{
    QImage image = filled(QSize(int(300 * s), int(100 * s)), Qt::white);
    QPainter p(&image);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(int(24 * s));
    p.setFont(font);
    p.setPen(ink);
    p.drawText(QPointF(20 * s, (100 - 40) * s), text);
    return image;
}

const QVariantMap kFactoryFilters { { QStringLiteral("gamma"), 1.0 }, { QStringLiteral("contrast"), 0.0 },
    { QStringLiteral("bgThreshold"), 128 } };

} // namespace

TEST(OcrFilters, GreyTakesTheDarkestChannelAndTheThresholdMakesOneBit)
{
    // Left half magenta-ish (its green is dark), right half light grey.
    QImage image = filled(QSize(40, 10), QColor(200, 200, 200));
    QPainter(&image).fillRect(0, 0, 20, 10, QColor(220, 60, 220));
    PixHolder raw(VRL_LeptonicaWrapper::pixFromImage(image));
    ASSERT_TRUE(raw.pix);
    PixHolder prepared(VRL_LeptonicaWrapper::applyFilters(kFactoryFilters, raw.pix));
    ASSERT_TRUE(prepared.pix);
    EXPECT_EQ(VRL_leptonica()->getDepth(prepared.pix), 1);
    const QImage out = VRL_LeptonicaWrapper::imageFromPix(prepared.pix);
    EXPECT_EQ(out.pixel(5, 5), qRgb(0, 0, 0));
    EXPECT_EQ(out.pixel(35, 5), qRgb(255, 255, 255));
    // Without a threshold the result stays grey, the darkest channel's value.
    PixHolder grey(VRL_LeptonicaWrapper::applyFilters({}, raw.pix));
    EXPECT_EQ(VRL_leptonica()->getDepth(grey.pix), 8);
    EXPECT_EQ(qGray(VRL_LeptonicaWrapper::imageFromPix(grey.pix).pixel(5, 5)), 60);
}

TEST(OcrFilters, TheGreyPictureGivesWhatTheFiltersMakeOfTheColours)
{
    // Recognition makes the page grey straight from the rendered picture and
    // filters that; the result must be the filters' own on the colour image.
    QImage colours(64, 48, QImage::Format_RGB32);
    for (int y = 0; y < colours.height(); ++y)
        for (int x = 0; x < colours.width(); ++x)
            colours.setPixel(x, y, qRgb(x * 4, 255 - y * 5, (x * 7 + y * 11) % 256));
    const QImage rendered = colours.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QImage other = colours.convertToFormat(QImage::Format_RGB888);
    PixHolder raw(VRL_LeptonicaWrapper::pixFromImage(colours));
    const auto gamma = [](double g) { return QVariantMap { { QStringLiteral("gamma"), g } }; };
    const QVariantMap contrast { { QStringLiteral("contrast"), 0.7 } };
    const QVariantMap all { { QStringLiteral("gamma"), 1.6 }, { QStringLiteral("contrast"), 0.4 },
        { QStringLiteral("bgThreshold"), 140 } };
    for (const QVariantMap& filters :
        { QVariantMap(), gamma(0.5), gamma(2.2), contrast, all, kFactoryFilters }) {
        SCOPED_TRACE(QVariant(filters).toString().toStdString() + std::to_string(filters.size()));
        PixHolder expected(VRL_LeptonicaWrapper::applyFilters(filters, raw.pix));
        const QImage want = VRL_LeptonicaWrapper::imageFromPix(expected.pix);
        for (const QImage& picture : { colours, rendered, other }) {
            PixHolder grey(VRL_LeptonicaWrapper::greyPixFromImage(picture));
            ASSERT_TRUE(grey.pix);
            EXPECT_EQ(VRL_leptonica()->getDepth(grey.pix), 8);
            PixHolder prepared(VRL_LeptonicaWrapper::applyFilters(filters, grey.pix));
            EXPECT_EQ(VRL_LeptonicaWrapper::imageFromPix(prepared.pix), want) << picture.format();
        }
    }
}

TEST(OcrFilters, GammaComesBeforeTheThreshold)
{
    // Grey 110 is black under threshold 128; a gamma that lightens it first
    // makes it white: the tone curve runs before the cut.
    const QImage image = filled(QSize(8, 8), QColor(110, 110, 110));
    PixHolder raw(VRL_LeptonicaWrapper::pixFromImage(image));
    QVariantMap filters = kFactoryFilters;
    PixHolder plain(VRL_LeptonicaWrapper::applyFilters(filters, raw.pix));
    EXPECT_EQ(VRL_LeptonicaWrapper::imageFromPix(plain.pix).pixel(4, 4), qRgb(0, 0, 0));
    filters.insert(QStringLiteral("gamma"), 3.0);
    PixHolder lighter(VRL_LeptonicaWrapper::applyFilters(filters, raw.pix));
    EXPECT_EQ(VRL_LeptonicaWrapper::imageFromPix(lighter.pix).pixel(4, 4), qRgb(255, 255, 255));
}

TEST(OcrFilters, TextExtentIsTheInkInBottomUpPixels)
{
    QImage blank = filled(QSize(400, 300), Qt::white);
    PixHolder none(VRL_LeptonicaWrapper::pixFromImage(blank));
    EXPECT_TRUE(VRL_LeptonicaWrapper::textExtent(none.pix).isEmpty());

    QImage inked = blank;
    // A block 100 wide, 40 high, its top 50 pixels from the top.
    QPainter(&inked).fillRect(120, 50, 100, 40, Qt::black);
    PixHolder ink(VRL_LeptonicaWrapper::pixFromImage(inked));
    const QRect extent = VRL_LeptonicaWrapper::textExtent(ink.pix);
    ASSERT_FALSE(extent.isEmpty());
    // Bottom-up: the block's bottom lies 300 - 90 = 210 pixels up. The
    // morphology may grow the block by a few pixels.
    EXPECT_NEAR(extent.left(), 120, 8);
    EXPECT_NEAR(extent.width(), 100, 16);
    EXPECT_NEAR(extent.y(), 210, 8);
    EXPECT_NEAR(extent.height(), 40, 16);
}

TEST(OcrEngine, AnEngineAmongSeveralRunsItsParallelPartsOnItsOwnThread)
{
    // A parallel region as the engine opens them (asking for 4 threads),
    // through the OpenMP runtime the engine uses.
    using Region = void (*)(void (*)(void*), void*, unsigned, unsigned);
    using Count = int (*)();
    const auto region = reinterpret_cast<Region>(dlsym(RTLD_DEFAULT, "GOMP_parallel"));
    static Count count = nullptr;
    count = reinterpret_cast<Count>(dlsym(RTLD_DEFAULT, "omp_get_num_threads"));
    if (!region || !count || qEnvironmentVariableIsSet("OMP_THREAD_LIMIT"))
        GTEST_SKIP() << "no OpenMP runtime loaded, or its threads limited";
    const auto teamSize = [region] {
        // One atomic for every region, reset atomically: the runtime's join
        // is not visible to the thread sanitizer, a fresh variable on the
        // same stack slot would look like a race with the last team.
        static std::atomic<int> seen { 0 };
        seen.store(0);
        region([](void* data) { static_cast<std::atomic<int>*>(data)->store(count()); }, &seen, 4, 0);
        return seen.load();
    };
    {
        const VRL_EngineThreads alone(true);
        EXPECT_EQ(teamSize(), 1);
    }
    // Afterwards, and for an engine on its own, the team is as before.
    EXPECT_EQ(teamSize(), 4);
    const VRL_EngineThreads shared(false);
    EXPECT_EQ(teamSize(), 4);
}

TEST(OcrEngine, MissingLanguageDataIsNamed)
{
    QString error;
    EXPECT_TRUE(VRL_OCREngines::tessdataFolderFor({ QStringLiteral("xqz") }, &error).isEmpty());
    EXPECT_TRUE(error.contains(QStringLiteral("xqz.traineddata"))) << error.toStdString();
    error.clear();
    EXPECT_FALSE(VRL_TesseractWrapper::create({ QStringLiteral("eng"), QStringLiteral("xqz") }, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("xqz.traineddata"))) << error.toStdString();
}

TEST(OcrEngine, RecognisesAPictureIntoPagePointsFromTheBottomLeft)
{
    QString error;
    auto engine = VRL_TesseractWrapper::create({ QStringLiteral("eng") }, &error);
    if (!engine)
        GTEST_SKIP() << error.toStdString();
    const double s = 4.0;
    ASSERT_TRUE(engine->setImage(textPicture(s, Qt::black), s, kFactoryFilters));
    // No rectangles: none at all; an empty list: no lines.
    EXPECT_TRUE(engine->extractLayoutInfoFromRects(QList<QRectF>())->lines().empty());
    const auto page = engine->extractLayoutInfoFromRects(std::nullopt);
    ASSERT_EQ(page->lines().size(), 1u);
    const auto& line = page->lines().front();
    ASSERT_EQ(line->words().size(), 2u);
    EXPECT_EQ(line->text().string, QStringLiteral("Hello world"));
    const auto& hello = line->words().front();
    EXPECT_EQ(hello->symbols().size(), 5u);
    EXPECT_EQ(hello->recognizedText().string, QStringLiteral("Hello"));
    // The word's bottom is the baseline (no descender in "Hello"), 40 points
    // up; it starts about 20 points from the left.
    EXPECT_NEAR(hello->bounds().y(), 40, 2);
    EXPECT_NEAR(hello->bounds().x(), 21, 3);
    EXPECT_NEAR(line->baselineAtHead().y(), 40, 2);
    EXPECT_GT(hello->fontSize(), 10u);
    EXPECT_LT(hello->fontSize(), 40u);
    // Every symbol belongs to its word and carries its font.
    for (const auto& symbol : hello->symbols()) {
        EXPECT_EQ(symbol->parentWord(), hello);
        EXPECT_TRUE(symbol->symbolText().runs.size() == 1);
    }
    // A rectangle outside the ink is passed over; two rectangles over the
    // same text give its lines twice.
    const QRectF whole(0, 0, 300 * s, 100 * s);
    EXPECT_TRUE(engine->extractLayoutInfoFromRects(QList<QRectF> { QRectF(0, 0, 50, 50) })->lines().empty());
    EXPECT_EQ(engine->extractLayoutInfoFromRects(QList<QRectF> { whole, whole })->lines().size(), 2u);
    engine->cleanup();
}

TEST(OcrEngine, AnEngineReadsPageAfterPageEachWithItsOwnWords)
{
    // One engine for a run's pages: each page reads as it does with an
    // engine of its own, never with the words of the page before, also
    // when a page is blank or its picture could not be made.
    QString error;
    auto engine = VRL_TesseractWrapper::create({ QStringLiteral("eng") }, &error);
    if (!engine)
        GTEST_SKIP() << error.toStdString();
    const auto text = [](VRL_TesseractWrapper& e, const QImage& picture) {
        e.setImage(picture, 4, kFactoryFilters);
        const auto page = e.extractLayoutInfoFromRects(std::nullopt);
        return page->text().string.trimmed().toStdString();
    };
    const QImage hello = textPicture(4, Qt::black);
    struct Page
    {
        QImage picture;
        std::optional<std::string> text; // what it reads, where that is sure
    };
    for (const Page& p : { Page { hello, "Hello world" },
             Page { textPicture(4, Qt::black, QStringLiteral("Lazy dogs")), std::nullopt },
             Page { filled(hello.size(), Qt::white), "" }, Page { QImage(), "" },
             Page { textPicture(4, Qt::black, QStringLiteral("Quick fox")), std::nullopt },
             Page { hello, "Hello world" } }) {
        auto own = VRL_TesseractWrapper::create({ QStringLiteral("eng") }, &error);
        ASSERT_TRUE(own);
        const std::string expected = text(*own, p.picture);
        own->cleanup();
        SCOPED_TRACE(expected);
        EXPECT_EQ(expected, p.text.value_or(expected));
        EXPECT_EQ(expected.empty(), p.text == std::string());
        EXPECT_EQ(text(*engine, p.picture), expected);
        engine->clearPage();
    }
    engine->cleanup();
}

TEST(OcrEngine, TheEngineCutsPaleGreyPrintItselfUnlessTheUserChoseAThreshold)
{
    // Pale print (grey 170 on white) is all white under the factory cut at
    // 128: the engine gets the grey page then and places the cut itself. A
    // threshold the user chose still applies, for better (200) or worse (100).
    const double s = 4.0;
    const QImage pale = textPicture(s, QColor(170, 170, 170));
    struct Case
    {
        int threshold;
        QString text;
    };
    for (const Case& c :
        { Case { VRL_LeptonicaWrapper::kFactoryBackgroundThreshold, QStringLiteral("Hello world") },
            Case { 200, QStringLiteral("Hello world") }, Case { 100, QString() } }) {
        SCOPED_TRACE(c.threshold);
        QString error;
        auto engine = VRL_TesseractWrapper::create({ QStringLiteral("eng") }, &error);
        if (!engine)
            GTEST_SKIP() << error.toStdString();
        QVariantMap filters = kFactoryFilters;
        filters.insert(QStringLiteral("bgThreshold"), c.threshold);
        ASSERT_TRUE(engine->setImage(pale, s, filters));
        const auto page = engine->extractLayoutInfoFromRects(std::nullopt);
        EXPECT_EQ(page->text().string.trimmed().toStdString(), c.text.toStdString());
        engine->cleanup();
    }
}

// The system's English language data (the first folder is the user's).
static QString systemEnglishData()
{
    const QStringList folders = VRL_OCREngines::tessdataFolders();
    for (const QString& folder : folders.mid(1))
        if (QFileInfo(folder + QStringLiteral("/eng.traineddata")).isFile())
            return folder + QStringLiteral("/eng.traineddata");
    return {};
}

TEST(OcrEngine, LanguagesFromTheSystemAndTheUsersFolderRecogniseTogether)
{
    // "zzx" stands for a language the user downloaded: a copy of the system's
    // English data in the user's folder, while "eng" stays in the system's.
    const QStringList folders = VRL_OCREngines::tessdataFolders();
    const QString userFolder = folders.front();
    const QString systemEnglish = systemEnglishData();
    if (systemEnglish.isEmpty())
        GTEST_SKIP() << "no English language data in the system";
    ASSERT_TRUE(QDir().mkpath(userFolder));
    const QString userLanguage = userFolder + QStringLiteral("/zzx.traineddata");
    const QString userEnglish = userFolder + QStringLiteral("/eng.traineddata");
    ASSERT_TRUE(QFile::copy(systemEnglish, userLanguage));
    const auto cleanup = qScopeGuard([&] {
        QFile::remove(userLanguage);
        QFile::remove(userEnglish);
    });
    const QByteArray prefix = qgetenv("TESSDATA_PREFIX");

    QString error;
    const QStringList both { QStringLiteral("eng"), QStringLiteral("zzx") };
    const QString folder = VRL_OCREngines::tessdataFolderFor(both, &error);
    ASSERT_FALSE(folder.isEmpty()) << error.toStdString();
    EXPECT_TRUE(folder.startsWith(plat::Paths::privateTemp())) << folder.toStdString();
    EXPECT_EQ(QFileInfo(folder + QStringLiteral("/eng.traineddata")).symLinkTarget(), systemEnglish);
    EXPECT_EQ(QFileInfo(folder + QStringLiteral("/zzx.traineddata")).symLinkTarget(), userLanguage);

    auto engine = VRL_TesseractWrapper::create(both, &error);
    ASSERT_TRUE(engine) << error.toStdString();
    const double s = 4.0;
    ASSERT_TRUE(engine->setImage(textPicture(s, Qt::black), s, kFactoryFilters));
    EXPECT_EQ(engine->extractLayoutInfoFromRects(std::nullopt)->text().string.trimmed().toStdString(),
        "Hello world");
    engine->cleanup();
    EXPECT_EQ(qgetenv("TESSDATA_PREFIX"), prefix);

    // English downloaded into the user's folder since: the user's file is read.
    ASSERT_TRUE(QFile::copy(systemEnglish, userEnglish));
    EXPECT_EQ(VRL_OCREngines::tessdataFolderFor(both, &error), folder);
    EXPECT_EQ(QFileInfo(folder + QStringLiteral("/eng.traineddata")).symLinkTarget(), userEnglish);
}

TEST(OcrEngine, DamagedLanguageDataIsNamedByTheUsersFile)
{
    // "zzy" downloaded but damaged: the message names the user's file (the
    // engine may read it through a private folder of links, never named).
    const QStringList folders = VRL_OCREngines::tessdataFolders();
    const QString systemEnglish = systemEnglishData();
    if (systemEnglish.isEmpty())
        GTEST_SKIP() << "no English language data in the system";
    ASSERT_TRUE(QDir().mkpath(folders.front()));
    // A download cut short: the first part of real language data.
    const QString damaged = folders.front() + QStringLiteral("/zzy.traineddata");
    {
        QFile source(systemEnglish);
        ASSERT_TRUE(source.open(QIODevice::ReadOnly));
        QFile file(damaged);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(source.read(source.size() / 3));
    }
    const auto cleanup = qScopeGuard([&] { QFile::remove(damaged); });
    QString error;
    const auto engine = VRL_TesseractWrapper::create({ QStringLiteral("zzy") }, &error);
    ASSERT_FALSE(engine);
    EXPECT_TRUE(error.contains(QFileInfo(damaged).absoluteFilePath())) << error.toStdString();
    EXPECT_FALSE(error.contains(plat::Paths::privateTemp())) << error.toStdString();
}

// Asked to stop while it reads the words of a page, the engine gives the
// page up there: the page's answer holds nothing (what it had is cut short),
// and the engine reads the next page in full.
TEST(OcrEngine, AStopRequestedInTheMiddleOfAPageEndsIt)
{
    QString error;
    auto engine = VRL_TesseractWrapper::create({ QStringLiteral("eng") }, &error);
    if (!engine)
        GTEST_SKIP() << error.toStdString();
    const double s = 4.0;
    QImage picture = filled(QSize(int(300 * s), int(200 * s)), Qt::white);
    {
        QPainter p(&picture);
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(int(16 * s));
        p.setFont(font);
        p.setPen(Qt::black);
        for (int line = 0; line < 6; ++line)
            p.drawText(QPointF(20 * s, (30 + 28 * line) * s), QStringLiteral("Quick brown fox %1").arg(line));
    }
    // The engine asks once before the page area; a stop only from its
    // third question on can come only from the middle of the words.
    std::atomic<int> asked { 0 };
    engine->setStopCheck([&] { return ++asked >= 3; });
    ASSERT_TRUE(engine->setImage(picture, s, kFactoryFilters));
    EXPECT_TRUE(engine->extractLayoutInfoFromRects(std::nullopt)->lines().empty());
    EXPECT_GE(asked.load(), 3);
    engine->clearPage();

    engine->setStopCheck({});
    ASSERT_TRUE(engine->setImage(picture, s, kFactoryFilters));
    const auto page = engine->extractLayoutInfoFromRects(std::nullopt);
    EXPECT_EQ(page->lines().size(), 6u);
    EXPECT_TRUE(page->text().string.contains(QStringLiteral("brown")));
    engine->cleanup();
}
