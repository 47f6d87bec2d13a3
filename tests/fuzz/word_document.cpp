// Word-processor documents (.docx, .odt: zip archives of XML) read into a
// text document. Besides whole archives, an input that does not start like
// one is the XML of the parts themselves, so that mutations reach the XML
// without the archive's checksums in between: its first byte picks the
// format (even .docx, odd .odt), and NUL bytes part the rest into the main
// text, the styles and the numbering.
#include "platform/text/WordDocument.h"
#include "platform/text/WordTextBuilder.h"
#include "tests/fuzz/FuzzSupport.h"

#include <QTextDocument>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    varnel::fuzz::startApplication(true);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input = varnel::fuzz::bytes(data, size);
    QTextDocument document;
    if (!input.startsWith("PK") && !input.isEmpty()) {
        const bool docx = (uchar(input.at(0)) & 1) == 0;
        const QList<QByteArray> parts = input.mid(1).split('\0');
        const QStringList names = docx
            ? QStringList { QStringLiteral("word/document.xml"), QStringLiteral("word/styles.xml"),
                  QStringLiteral("word/numbering.xml") }
            : QStringList { QStringLiteral("content.xml"), QStringLiteral("styles.xml") };
        QHash<QString, QByteArray> files;
        for (qsizetype i = 0; i < parts.size() && i < names.size(); ++i)
            files.insert(names.at(i), parts.at(i));
        const plat::text::WordReadOptions options;
        QStringList leftOut;
        plat::text::word::TextBuilder builder(document, options, leftOut);
        QString error;
        const bool ok = docx ? plat::text::word::readDocx(files, builder, options, &error)
                             : plat::text::word::readOdt(files, builder, options, &error);
        VARNEL_FUZZ_CHECK(ok || !error.isEmpty());
        builder.finish();
        (void)document.toPlainText();
        return 0;
    }
    const plat::text::WordReadResult read = plat::text::WordDocumentReader::read(input, &document);
    if (!read.ok) {
        VARNEL_FUZZ_CHECK(!read.error.isEmpty());
        VARNEL_FUZZ_CHECK(document.isEmpty());
        return 0;
    }
    (void)document.toPlainText();
    return 0;
}
