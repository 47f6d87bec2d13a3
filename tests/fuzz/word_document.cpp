// Word-processor documents (.docx, .odt: zip archives of XML) read into a
// text document.
#include "platform/text/WordDocument.h"
#include "tests/fuzz/FuzzSupport.h"

#include <QTextDocument>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    varnel::fuzz::startApplication(true);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QTextDocument document;
    const plat::text::WordReadResult read
        = plat::text::WordDocumentReader::read(varnel::fuzz::bytes(data, size), &document);
    if (!read.ok) {
        VARNEL_FUZZ_CHECK(!read.error.isEmpty());
        VARNEL_FUZZ_CHECK(document.isEmpty());
        return 0;
    }
    (void)document.toPlainText();
    return 0;
}
