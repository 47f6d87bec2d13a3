// The state archive of a document package ("data.varnel"): decoded with the
// package's allow-list and read as a package's opening reads it (the page
// records applied to a document of three pages, the outline generation and
// printer's mark settings); the drawing objects it gave the pages are then
// drawn.
#include "model/PageObject.h"
#include "model/PagePersistence.h"
#include "model/VRL_PDFDocument.h"
#include "model/VRL_PDFPage.h"
#include "platform/pdf/PageCanvas.h"
#include "platform/store/GeometryStrings.h"
#include "platform/store/KeyedUnarchiver.h"
#include "shapes/ShapeArchiving.h"
#include "tests/fuzz/FuzzSupport.h"

#include <QColor>
#include <QImage>
#include <QPainter>

namespace {

// A PDF of three empty pages, its cross-reference table in order.
QByteArray threePages()
{
    QByteArray pdf("%PDF-1.7\n");
    QList<qsizetype> offsets;
    const QList<QByteArray> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 300] >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 300] >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] /Rotate 90 >>",
    };
    // Object numbers start at 1, so the catalog becomes "1 0 obj", the one /Root names. Each
    // offset is noted before its object is appended and so points at its first byte: the first is
    // 9, the length of the header line.
    for (qsizetype i = 0; i < objects.size(); ++i) {
        offsets << pdf.size();
        pdf += QByteArray::number(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const qsizetype xref = pdf.size();
    // The table has one entry more than there are objects, 6 for 5, because entry 0 heads the list
    // of free objects.
    pdf += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    // The format wants entries of exactly 20 bytes, so offsets are padded to ten digits (9 becomes
    // 0000000009) and a space stands before the newline.
    for (const qsizetype o : offsets)
        pdf += QByteArray::number(o).rightJustified(10, '0') + " 00000 n \n";
    // The number after startxref is where the table begins, which is why it was taken before the
    // table was appended.
    pdf += "trailer\n<< /Size " + QByteArray::number(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n"
        + QByteArray::number(xref) + "\n%%EOF\n";
    return pdf;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    varnel::fuzz::startApplication(true);
    // Registered once, ahead of the first input, which builds the static class registry.
    VRL_registerShapeClasses();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const QByteArray pdfBytes = threePages();
    static const plat::KeyedClassRegistry classes = VRL_ExtraPDFPagePersistence::stateArchiveClasses();
    plat::KeyedUnarchiver c(varnel::fuzz::bytes(data, size), classes);
    if (!c.isValid())
        return 0;
    // The bytes and the registry are shared between inputs, but the document is made anew, so page
    // records applied by one input do not carry over to the next.
    const std::shared_ptr<VRL_PDFDocument> pdf = VRL_PDFDocument::fromData(pdfBytes);
    VARNEL_FUZZ_CHECK(pdf && pdf->pageCount() == 3);
    const auto key = [](const char* k) { return QString::fromLatin1(k); };
    (void)c.decodeInt64(key("saveCount"));
    const int applied = VRL_ExtraPDFPagePersistence::restorePageData(c, *pdf);
    // With three pages, at most three records can count as applied.
    VARNEL_FUZZ_CHECK(applied >= 0 && applied <= 3);
    for (const QVariant& term : c.decodeObject(key("outlineGenerationSpecialTerms")).toList())
        (void)term.toMap();
    for (const char* k :
        { "outlineGenerationStartIndex", "outlineGenerationEndIndex", "drawnRegistrationMarks" })
        (void)c.decodeInt64(key(k));
    for (const char* k : { "outlineGenerationIndentationStyle", "outlineGenerationPageIndexLocation" })
        (void)c.decodeInt32(key(k));
    for (const char* k : { "guessOutlineTargetPoints", "drawsBleedMarks", "drawsTrimMarks" })
        (void)c.decodeBool(key(k));
    for (const char* k : { "outlineGenerationLinkHeightInset", "evenPagesOffset", "tintBarSquareSize" })
        (void)c.decodeFloat(key(k));
    for (const QVariant& v : c.decodeObject(key("outlineGenerationInterestingRects")).toList())
        (void)plat::GeometryStrings::rectFromString(v.toString());
    for (const char* k : { "bleedMarkColor", "trimMarkColor", "registrationMarkColor" }) {
        // The archive may hold another kind of value under these keys, so the type is asked before
        // converting.
        const QVariant v = c.decodeObject(key(k));
        if (v.canConvert<QColor>())
            (void)v.value<QColor>().isValid();
    }
    for (const char* k : { "colorBarColors", "grayBarColors" })
        for (const QVariant& v : c.decodeObject(key(k)).toList())
            if (v.canConvert<QColor>())
                (void)v.value<QColor>().isValid();

    // The drawing objects the records gave the pages, drawn small.
    QImage image(64, 64, QImage::Format_ARGB32_Premultiplied);
    for (qint64 i = 0; i < pdf->pageCount(); ++i) {
        const std::shared_ptr<VRL_PDFPage> page = pdf->varnelPageAtIndex(i);
        VARNEL_FUZZ_CHECK(page);
        (void)page->label();
        for (const std::shared_ptr<VRL_PageObject>& object : page->pageObjects()) {
            VARNEL_FUZZ_CHECK(object);
            (void)object->bounds();
            image.fill(Qt::white);
            // The painter lives for one object only, so it has released the shared image before
            // the next fill.
            QPainter painter(&image);
            // At a scale of 0.2 the 64 pixels span 320 units, enough for the longest page side of
            // 300.
            plat::ScreenPageCanvas canvas(painter, QTransform::fromScale(0.2, 0.2));
            object->drawWithBox(canvas, plat::PDFDisplayBox::Media);
        }
    }
    return 0;
}
