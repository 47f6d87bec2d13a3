#include "ocr/TesseractWrapper.h"

#include "model/OcrModel.h"
#include "model/PageDrawing.h"
#include "model/VRL_PDFPage.h"
#include "ocr/LeptonicaWrapper.h"
#include "ocr/OcrLanguageData.h"
#include "ocr/OcrLibraries.h"
#include "platform/base/Paths.h"

#include <QDir>
#include <QFileInfo>

#include <cmath>
#include <cstdio>
#include <mutex>

// ---- factory and language data -------------------------------------------------------------

namespace {

std::mutex& factoryLock()
{
    static std::mutex lock;
    return lock;
}

VRL_OCREngines::Factory& currentFactory()
{
    static VRL_OCREngines::Factory factory;
    return factory;
}

std::unique_ptr<VRL_OCREngine> makeTesseract(const QStringList& languages, QString* error)
{
    return VRL_TesseractWrapper::create(languages, error);
}

QString trainedData(const QString& folder, const QString& code)
{
    return QDir(folder).filePath(code + QStringLiteral(".traineddata"));
}

// The file a language is read from: its data in the first folder holding it.
QString languageFile(const QString& code)
{
    for (const QString& folder : VRL_OCREngines::tessdataFolders())
        if (VRL_OCRLanguageData::isLanguageInstalledIn(code, { folder }))
            return QFileInfo(trainedData(folder, code)).absoluteFilePath();
    return {};
}

// The engine reads every language of a run from one folder. When the chosen
// languages lie in several (the system's and the user's downloads), the
// folder "tessdata" in the process's private temporary folder gets a link to
// each language's file; a link that points elsewhere (the language was
// downloaded since) is replaced in one step, so an engine starting at the
// same time always finds a file.
QString linkedFolder(const QStringList& codes, QString* error)
{
    static std::mutex lock;
    std::lock_guard guard(lock);
    const QString folder = plat::Paths::tempFolder(QStringLiteral("tessdata"));
    const auto fail = [&](const QString& what) {
        if (error)
            *error = QStringLiteral("The language data of %1 could not be gathered for recognition (%2).")
                         .arg(codes.join(QStringLiteral(", ")), what);
        return QString();
    };
    if (folder.isEmpty())
        return fail(QStringLiteral("no private temporary folder"));
    for (const QString& code : codes) {
        const QString target = languageFile(code);
        const QString link = trainedData(folder, code);
        if (target.isEmpty() || QFileInfo(link).symLinkTarget() == target)
            continue;
        const QString fresh = link + QStringLiteral(".new");
        QFile::remove(fresh);
        if (!QFile::link(target, fresh)
            || std::rename(QFile::encodeName(fresh).constData(), QFile::encodeName(link).constData()) != 0) {
            QFile::remove(fresh);
            return fail(link);
        }
    }
    return folder;
}

} // namespace

namespace VRL_OCREngines {

Factory factory()
{
    std::lock_guard guard(factoryLock());
    return currentFactory() ? currentFactory() : Factory(makeTesseract);
}

void setFactory(Factory factory)
{
    std::lock_guard guard(factoryLock());
    currentFactory() = std::move(factory);
}

void resetFactory()
{
    setFactory({});
}

QStringList tessdataFolders()
{
    QStringList folders { plat::Paths::applicationSupport() + QStringLiteral("/PDF Varnel/tessdata") };
    for (const char* system : { "/usr/share/tesseract-ocr/5/tessdata",
             "/usr/share/tesseract-ocr/4.00/tessdata", "/usr/share/tessdata" })
        folders << QString::fromLatin1(system);
    return folders;
}

QString tessdataFolderFor(const QStringList& languages, QString* error)
{
    const auto fail = [error](const QString& message) {
        if (error)
            *error = message;
        return QString();
    };
    if (languages.isEmpty())
        return fail(QStringLiteral("No language was chosen for text recognition."));
    QStringList missing;
    for (const QString& code : languages) {
        if (!VRL_OCRLanguageData::isSafeLanguageCode(code))
            return fail(QStringLiteral("\u201c%1\u201d is not a language code.").arg(code));
        if (languageFile(code).isEmpty())
            missing << code + QStringLiteral(".traineddata");
    }
    if (!missing.isEmpty())
        return fail(
            QStringLiteral("The language data %1 is missing (looked in %2).")
                .arg(missing.join(QStringLiteral(", ")), tessdataFolders().join(QStringLiteral(", "))));
    // The orientation data goes with the languages wherever it lies.
    QStringList wanted = languages;
    const QString osd = QStringLiteral("osd");
    if (!wanted.contains(osd) && !languageFile(osd).isEmpty())
        wanted << osd;
    for (const QString& folder : tessdataFolders()) {
        bool all = true;
        for (const QString& code : wanted)
            all = all && VRL_OCRLanguageData::isLanguageInstalledIn(code, { folder });
        if (all)
            return folder;
    }
    return linkedFolder(wanted, error);
}

} // namespace VRL_OCREngines

// ---- the engine ---------------------------------------------------------------------------

std::unique_ptr<VRL_TesseractWrapper> VRL_TesseractWrapper::create(
    const QStringList& languages, QString* error)
{
    QString problem;
    const VRL_TesseractApi* api = VRL_tesseract(&problem);
    if (api && !VRL_leptonica(&problem))
        api = nullptr;
    QString folder;
    if (api)
        folder = VRL_OCREngines::tessdataFolderFor(languages, &problem);
    if (!api || folder.isEmpty()) {
        if (error)
            *error = problem;
        return nullptr;
    }
    std::unique_ptr<VRL_TesseractWrapper> wrapper(new VRL_TesseractWrapper);
    wrapper->m_api = api;
    wrapper->m_languages = languages;
    wrapper->m_engine = api->create();
    // The data folder goes to the engine alone, never into the environment.
    const QByteArray path = QFile::encodeName(folder);
    const QByteArray codes = languages.join(QLatin1Char('+')).toUtf8();
    if (!wrapper->m_engine
        || api->init(wrapper->m_engine, path.constData(), codes.constData(), tesseract::OEM_DEFAULT, nullptr,
               0, nullptr, nullptr, 0, 0)
            != 0) {
        if (error) {
            // The files the user knows, wherever the engine read them from
            // (it may be a private folder of links to them).
            QStringList files;
            for (const QString& code : languages)
                files << languageFile(code);
            *error = QStringLiteral("Text recognition could not start with the languages %1: their language "
                                    "data may be damaged (%2).")
                         .arg(QString::fromUtf8(codes), files.join(QStringLiteral(", ")));
        }
        if (wrapper->m_engine)
            api->destroy(wrapper->m_engine);
        wrapper->m_engine = nullptr;
        return nullptr;
    }
    // A language whose data it could not read is dropped by the engine with
    // a line on stderr only, when another one loads: the run would read the
    // page in the others alone. It is refused as when it is chosen alone.
    QStringList loaded;
    if (char** names = api->loadedLanguages(wrapper->m_engine)) {
        for (char** name = names; *name; ++name)
            loaded << QString::fromUtf8(*name);
        api->deleteTextArray(names);
    }
    QStringList unread;
    for (const QString& code : languages)
        if (!loaded.contains(code))
            unread << code;
    if (!unread.isEmpty()) {
        if (error) {
            QStringList files;
            for (const QString& code : unread)
                files << languageFile(code);
            *error
                = QStringLiteral("Text recognition could not load the language %1: its language data may be "
                                 "damaged (%2).")
                      .arg(unread.join(QStringLiteral(", ")), files.join(QStringLiteral(", ")));
        }
        return nullptr; // the engine ends with the wrapper
    }
    // The engine asks before each word whether the run still wants the page.
    wrapper->m_monitor = api->monitorCreate();
    if (wrapper->m_monitor) {
        api->monitorSetCancelThis(wrapper->m_monitor, wrapper.get());
        api->monitorSetCancelFunc(wrapper->m_monitor,
            [](void* self, int) { return static_cast<VRL_TesseractWrapper*>(self)->stopRequested(); });
    }
    // The page layout with orientation and script needs the orientation data.
    wrapper->m_osd = QFileInfo::exists(trainedData(folder, QStringLiteral("osd")));
    return wrapper;
}

VRL_TesseractWrapper::~VRL_TesseractWrapper()
{
    cleanup();
}

bool VRL_TesseractWrapper::setPage(
    const std::shared_ptr<VRL_PDFPage>& page, int box, const QVariantMap& filters)
{
    clearPage();
    m_originalPage = page;
    if (!page) {
        m_error = QStringLiteral("No page to recognise.");
        return false;
    }
    const QRectF bounds = page->boundsForBox(plat::PDFDisplayBox(box));
    const double longer = std::max(bounds.width(), bounds.height());
    double scale = m_renderScale;
    if (longer * scale > kMaxPixels && longer > 0)
        scale = kMaxPixels / longer;
    // The previous page's picture is drawn over when the size matches: a
    // page-sized buffer is not mapped, faulted in and given back per page.
    m_picture
        = page->imageRepresentationForBox(plat::PDFDisplayBox(box), scale, Qt::white, std::move(m_picture));
    if (m_picture.isNull()) {
        m_error = QStringLiteral("The page image could not be made.");
        return false;
    }
    if (!setImage(m_picture, scale, filters))
        return false;
    // The picture shows the box as the page is seen (turned by its
    // rotation): the words go back to the page's own space.
    const int rotation = ((page->rotation() % 360) + 360) % 360;
    m_pageQuarterTurns = rotation / 90;
    m_shownToTree = VRL_PageDrawing::displaySpaceTransform(bounds, rotation).inverted()
        * QTransform::fromTranslate(-bounds.x(), -bounds.y());
    return true;
}

bool VRL_TesseractWrapper::setImage(const QImage& image, double scaleFactor, const QVariantMap& filters)
{
    // Nothing of an earlier image stays: neither the picture, nor its ink,
    // nor the engine's results for it.
    VRL_LeptonicaWrapper::destroy(m_pix);
    m_textExtent = QRectF();
    m_shownToTree = QTransform();
    m_pageQuarterTurns = 0;
    if (m_engine)
        m_api->clear(m_engine);
    m_scaleFactor = scaleFactor;
    m_pageSize = QSizeF(image.width(), image.height());
    // The filters turn the image grey anyway: made grey at once, it spares a
    // colour copy four times the size.
    Pix* raw = VRL_LeptonicaWrapper::greyPixFromImage(image, &m_error);
    if (!raw)
        return false;
    m_pix = VRL_LeptonicaWrapper::applyFiltersForRecognition(filters, raw);
    VRL_LeptonicaWrapper::destroy(raw);
    if (!m_pix || !m_engine)
        return false;
    const int dpi = int(std::lround(72.0 * scaleFactor));
    VRL_leptonica()->setResolution(m_pix, dpi, dpi);
    m_api->setImage(m_engine, m_pix);
    m_api->setSourceResolution(m_engine, dpi);
    // The ink is found on the black and white image the engine reads: its own
    // cut of a grey image (pale print that a fixed cut would lose is ink), or
    // the one-bit image itself.
    Pix* cut = m_api->thresholdedImage(m_engine);
    m_textExtent = QRectF(VRL_LeptonicaWrapper::textExtent(cut ? cut : m_pix));
    VRL_LeptonicaWrapper::destroy(cut);
    return true;
}

namespace {

QString takeText(const VRL_TesseractApi* api, char* text)
{
    if (!text)
        return {};
    const QString s = QString::fromUtf8(text);
    api->deleteText(text);
    return s;
}

} // namespace

std::shared_ptr<VRL_OCRPage> VRL_TesseractWrapper::extractLayoutInfoFromRects(
    const std::optional<QList<QRectF>>& rects)
{
    auto result = VRL_OCRPage::create();
    result->setPage(m_originalPage);
    if (!m_pix || !m_engine)
        return result;
    const double s = m_scaleFactor;
    const double imageHeight = m_pageSize.height();
    const QRectF extent = m_textExtent;
    const QList<QRectF> areas = rects ? *rects : QList<QRectF> { QRectF(QPointF(0, 0), m_pageSize) };
    const TessPageIteratorLevel lineLevel = tesseract::RIL_TEXTLINE;

    // Engine pixels (top-down, whole image) to points of the box as shown
    // (bottom-up), then to the tree's space.
    const QTransform toTree = QTransform(1 / s, 0, 0, -1 / s, 0, imageHeight / s) * m_shownToTree;
    const auto toPoints = [&](int left, int top, int right, int bottom) {
        return toTree.mapRect(QRectF(left, top, right - left, bottom - top)).normalized();
    };
    // How often the lines' text stands each way up, as seen.
    int upCounts[4] = { 0, 0, 0, 0 };

    for (QRectF area : areas) {
        if (stopRequested())
            break;
        area.setWidth(std::min(area.width(), m_pageSize.width()));
        area.setHeight(std::min(area.height(), m_pageSize.height()));
        const QRectF r = area.intersected(extent);
        if (r.width() <= 0 || r.height() <= 0)
            continue;
        m_api->setRectangle(
            m_engine, int(r.x()), int(imageHeight - (r.y() + r.height())), int(r.width()), int(r.height()));
        m_api->setPageSegMode(m_engine, m_osd ? tesseract::PSM_AUTO_OSD : tesseract::PSM_AUTO);
        {
            const VRL_EngineThreads threads(true);
            if (m_api->recognize(m_engine, m_monitor) != 0 || stopRequested())
                continue;
        }
        TessResultIterator* it = m_api->getIterator(m_engine);
        if (!it)
            continue;
        const TessPageIterator* pi = m_api->pageIterator(it);

        std::shared_ptr<VRL_OCRLine> line;
        std::shared_ptr<VRL_OCRWord> word;
        QString lineText;
        QString wordText;
        int confidence = 0;
        int lineUp = 0;
        const auto finishWord = [&] {
            if (!word)
                return;
            plat::AttributedString text = word->text();
            if (text.string != wordText && !word->symbols().empty())
                text = VRL_OCRText::make(wordText, word->symbols().front()->attributes());
            word->setRecognizedText(text);
            if (text.string.size() > 1 || confidence >= 45)
                line->appendWord(word);
            word.reset();
        };
        const auto finishLine = [&] {
            finishWord();
            if (!line)
                return;
            QVariantMap attributes;
            if (!line->words().empty() && !line->words().front()->symbols().empty())
                attributes = line->words().front()->symbols().front()->attributes();
            line->setRecognizedText(VRL_OCRText::make(lineText, attributes));
            line.reset();
        };
        const auto boxAt = [&](TessPageIteratorLevel level) {
            int left = 0, top = 0, right = 0, bottom = 0;
            if (!m_api->boundingBox(pi, level, &left, &top, &right, &bottom))
                return QRectF();
            return toPoints(left, top, right, bottom);
        };

        do {
            if (m_api->isAtBeginningOf(pi, lineLevel)) {
                finishLine();
                lineText = takeText(m_api, m_api->utf8Text(it, lineLevel)).trimmed();
                if (!lineText.isEmpty()) {
                    line = VRL_OCRLine::create();
                    line->setBounds(boxAt(lineLevel));
                    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
                    if (m_api->baseline(pi, lineLevel, &x1, &y1, &x2, &y2)) {
                        line->setBaselineAtHead(toTree.map(QPointF(x1, y1)));
                        line->setBaselineAtTail(toTree.map(QPointF(x2, y2)));
                    }
                    if (m_api->orientation) {
                        TessOrientation up = tesseract::ORIENTATION_PAGE_UP;
                        TessWritingDirection direction = tesseract::WRITING_DIRECTION_LEFT_TO_RIGHT;
                        TessTextlineOrder order = tesseract::TEXTLINE_ORDER_TOP_TO_BOTTOM;
                        float deskew = 0;
                        m_api->orientation(
                            const_cast<TessPageIterator*>(pi), &up, &direction, &order, &deskew);
                        lineUp = int(up) >= 0 && int(up) < 4 ? int(up) : 0;
                        ++upCounts[lineUp];
                    }
                    result->appendLine(line);
                }
            }
            if (!line)
                continue;
            if (m_api->isAtBeginningOf(pi, tesseract::RIL_WORD)) {
                finishWord();
                word = VRL_OCRWord::create();
                word->setParentLine(line);
                wordText = takeText(m_api, m_api->utf8Text(it, tesseract::RIL_WORD));
                confidence = int(m_api->confidence(it, tesseract::RIL_WORD));
                const QRectF bounds = boxAt(tesseract::RIL_WORD);
                word->setBounds(bounds);
                BOOL bold = 0, italic = 0, underlined = 0, monospace = 0, serif = 0, smallCaps = 0;
                int pointSize = 0, fontId = 0;
                const char* fontName = m_api->wordFontAttributes(
                    it, &bold, &italic, &underlined, &monospace, &serif, &smallCaps, &pointSize, &fontId);
                if (fontName && *fontName)
                    word->setFontName(QString::fromUtf8(fontName));
                // The engine answers the size in points at the image's
                // resolution; without it the line's height stands in (its
                // width, where the text stands sideways in the tree).
                const bool sideways = ((lineUp - m_pageQuarterTurns) & 1) != 0;
                word->setFontSize(pointSize > 0
                        ? unsigned(pointSize)
                        : unsigned(std::lround(sideways ? bounds.width() : bounds.height())));
                word->setSerif(serif);
                word->setSmallCaps(smallCaps);
                word->setMonospace(monospace);
                word->setBold(bold);
                word->setItalic(italic);
                word->setUnderlined(underlined);
            }
            if (!word)
                continue;
            QString symbolText = takeText(m_api, m_api->utf8Text(it, tesseract::RIL_SYMBOL));
            if (symbolText.isEmpty())
                continue;
            auto symbol = VRL_OCRSymbol::create();
            const QRectF bounds = boxAt(tesseract::RIL_SYMBOL);
            symbol->setBounds(bounds);
            if ((symbolText == QString(QChar(0x2013)) || symbolText == QString(QChar(0x2014)))
                && VRL_OCRText::width(VRL_OCRText::make(symbolText)) > bounds.width() + 2)
                symbolText = QStringLiteral("-");
            symbol->setSuperScript(m_api->isSuperscript(it));
            symbol->setSubScript(m_api->isSubscript(it));
            symbol->setDropCap(m_api->isDropcap(it));
            word->appendSymbol(symbol);
            symbol->setSymbolText(VRL_OCRText::make(symbolText, symbol->attributes()));
        } while (m_api->next(it, tesseract::RIL_SYMBOL));
        finishLine();
        m_api->iteratorDelete(it);
    }
    // The text's way up as the page shows it, less the page's own turn:
    // where its top points in the tree's space.
    const int shownUp = int(std::max_element(upCounts, upCounts + 4) - upCounts);
    result->setTextQuarterTurns(shownUp - m_pageQuarterTurns);
    return result;
}

void VRL_TesseractWrapper::clearPage()
{
    if (m_engine) {
        m_api->clear(m_engine);
        // What the engine learnt from this page (adapted shapes, the page's
        // words) does not steer the next one.
        m_api->clearAdaptiveClassifier(m_engine);
    }
    VRL_LeptonicaWrapper::destroy(m_pix);
    m_textExtent = QRectF();
    m_pageSize = QSizeF();
    m_originalPage.reset();
    m_error.clear();
}

void VRL_TesseractWrapper::cleanup()
{
    if (m_engine) {
        m_api->end(m_engine);
        m_api->destroy(m_engine);
        m_engine = nullptr;
    }
    if (m_monitor) {
        m_api->monitorDelete(m_monitor);
        m_monitor = nullptr;
    }
    VRL_LeptonicaWrapper::destroy(m_pix);
    m_picture = QImage();
    m_originalPage.reset();
}
