// The HTML of wv's converter (the text of a Word 97-2003 document) read into
// a text document, with pictures from its own folder only. The converter
// writes what the document's bytes tell it to, so its HTML is outside input
// too: no input may hang the mending of it or read a file elsewhere.
#include "platform/text/Word97Document.h"
#include "tests/fuzz/FuzzSupport.h"

#include <QTemporaryDir>
#include <QTextDocument>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    varnel::fuzz::startApplication(true);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // An empty folder: a picture named in the HTML is never there.
    static QTemporaryDir folder;
    const plat::text::Word97ReadResult read = plat::text::Word97Reader::readConverterOutput(
        QString::fromUtf8(varnel::fuzz::bytes(data, size)), folder.path());
    VARNEL_FUZZ_CHECK(read.text || !read.error.isEmpty());
    if (read.text)
        (void)read.text->toPlainText();
    return 0;
}
