// Rich text (RTF) read into a text document.
#include "platform/text/Rtf.h"
#include "tests/fuzz/FuzzSupport.h"

#include <QTextDocument>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // A text document works with fonts, which need the Gui application object, hence true.
    varnel::fuzz::startApplication(true);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QTextDocument document;
    QString error;
    const bool ok = plat::text::RtfReader::read(varnel::fuzz::bytes(data, size), &document, &error);
    // The reader must explain each refusal; the document is looked at only after a success.
    if (!ok) {
        VARNEL_FUZZ_CHECK(!error.isEmpty());
        return 0;
    }
    (void)document.toPlainText();
    return 0;
}
