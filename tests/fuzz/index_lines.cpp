// Index lines of the text automations: the page numbers of each line linked
// to the pages they name. The input: a first byte of options (link whole
// match), then lines: the page labels (separated by tabs), the skip
// expression (a regular expression, none when empty), and the lines to read.
#include "outlines/IndexLinks.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    varnel::fuzz::startApplication(false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 64 * 1024)
        return 0;
    const bool linkWholeMatch = data[0] & 1;
    const QStringList lines
        = QString::fromUtf8(varnel::fuzz::bytes(data + 1, size - 1)).split(QLatin1Char('\n'));
    QHash<QString, qint64> labels;
    const QStringList names = lines.value(0).split(QLatin1Char('\t'), Qt::SkipEmptyParts);
    for (qsizetype i = 0; i < names.size(); ++i)
        labels.insert(names[i], i);
    QString skip = lines.value(1);
    if (!VRL_IndexLinks::problemWithSkipExpression(skip).isEmpty())
        skip.clear(); // the sheet refuses it before any line is read
    for (qsizetype i = 2; i < lines.size(); ++i) {
        const QString& text = lines[i];
        for (const VRL_IndexRecord& r : VRL_IndexLinks::recordsForLine(text, labels, linkWholeMatch, skip)) {
            VARNEL_FUZZ_CHECK(r.location >= 0 && r.length > 0 && r.location + r.length <= text.size());
            VARNEL_FUZZ_CHECK(r.targetPage >= 0 && r.targetPage < names.size());
            VARNEL_FUZZ_CHECK(text.mid(qsizetype(r.location), qsizetype(r.length)) == r.linkText);
        }
    }
    return 0;
}
