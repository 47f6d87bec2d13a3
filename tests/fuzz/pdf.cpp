// The PDF layer over MuPDF: a file opened as the program opens one, its
// pages read (text, annotations, a small drawing under a time limit), a
// note added, written out and read back. Bounded as the program bounds
// hostile files: MuPDF's memory under a limit, drawings under a deadline.
#include "platform/pdf/Engine.h"
#include "platform/pdf/PDFAnnotation.h"
#include "platform/pdf/PDFDocument.h"
#include "platform/pdf/PDFPage.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    varnel::fuzz::startApplication(true);
    plat::Engine::initialize();
    plat::Engine::setMemoryLimit(std::size_t(256) << 20);
    plat::Engine::setMaxPixmapPixels(qint64(4) << 20);
    return 0;
}

// What was written, kept for a look where VARNEL_FUZZ_KEEP_OUTPUT names a file.
static void keepOutput(const QByteArray& written)
{
    if (const char* keep = std::getenv("VARNEL_FUZZ_KEEP_OUTPUT"))
        if (FILE* f = std::fopen(keep, "wb")) {
            std::fwrite(written.constData(), 1, size_t(written.size()), f);
            std::fclose(f);
        }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QString error;
    const std::shared_ptr<plat::PDFDocument> doc
        = plat::PDFDocument::fromData(varnel::fuzz::bytes(data, size), &error);
    if (!doc) {
        VARNEL_FUZZ_CHECK(!error.isEmpty());
        return 0;
    }
    if (doc->isLocked() && !doc->unlockWithPassword(QString()))
        return 0;
    const int pages = doc->pageCount();
    VARNEL_FUZZ_CHECK(pages >= 0);
    for (int i = 0; i < std::min(pages, 4); ++i) {
        const std::shared_ptr<plat::PDFPage> page = doc->pageAtIndex(i);
        if (!page)
            continue;
        plat::PDFRenderOptions o;
        o.scale = 0.1;
        o.timeoutMs = 2000;
        const plat::PDFResult<QImage> image = page->render(o);
        // A page whose drawing ran out of time reads its text as slowly,
        // under the program's longer bound of the text (a minute): left out
        // here to keep the search going.
        if (image || !image.failure().isCancelled()) {
            try {
                (void)page->string();
            } catch (const plat::PDFError&) {
            }
        }
        (void)page->annotations();
        (void)page->label();
        if (i == 0) {
            const QRectF crop = page->boundsForBox(plat::PDFDisplayBox::Crop);
            auto note = std::make_shared<plat::PDFAnnotation>(
                QRectF(crop.topLeft() + QPointF(1, 1), QSizeF(10, 10)), QStringLiteral("Square"));
            note->setContents(QStringLiteral("fuzz"));
            page->addAnnotation(note);
        }
    }
    const plat::PDFResult<QByteArray> written = doc->dataRepresentation();
    if (!written)
        return 0;
    // What the layer writes, it reads again, with every page.
    const std::shared_ptr<plat::PDFDocument> again = plat::PDFDocument::fromData(written.value(), &error);
    if (!again) {
        std::fprintf(stderr, "written, not read again: %s\n", qPrintable(error));
        std::fprintf(
            stderr, "warnings: %s\n", qPrintable(doc->lastWriteWarnings().join(QLatin1String("; "))));
        keepOutput(written.value());
    }
    VARNEL_FUZZ_CHECK(again);
    if (again->pageCount() != doc->pageCount()) {
        std::fprintf(stderr, "pages: %d read, %d written and read again (lost on load: %d, %d)\n",
            doc->pageCount(), again->pageCount(), doc->pagesLostOnLoad(), again->pagesLostOnLoad());
        keepOutput(written.value());
    }
    VARNEL_FUZZ_CHECK(again->pageCount() == doc->pageCount());
    return 0;
}
