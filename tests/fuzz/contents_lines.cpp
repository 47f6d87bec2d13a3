// Contents lines of the text automations: the lines of a contents page read
// as outline entries. The input: a first byte of options (where page labels
// stand, how levels are found, the options of an extra special term), then
// lines: the page labels (separated by tabs), an extra special term (a
// regular expression, none when empty), and the items to read.
#include "outlines/ContentsLine.h"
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
    const unsigned options = data[0];
    const QStringList lines
        = QString::fromUtf8(varnel::fuzz::bytes(data + 1, size - 1)).split(QLatin1Char('\n'));
    const QStringList labels = lines.value(0).split(QLatin1Char('\t'), Qt::SkipEmptyParts);
    VRL_SpecialTerms terms = VRL_defaultSpecialTerms();
    if (!lines.value(1).isEmpty()) {
        TQOutlineGenerationSpecialTerm term = VRL_newSpecialTerm();
        term.string = lines.value(1);
        for (int option = 1; option <= 9; ++option)
            term.setOption(option, (options >> (option % 8)) & 1);
        terms << TQOutlineGenerationSpecialTerm::fromVariant(term.toVariant());
    }
    std::vector<VRL_ContentsItem> items;
    for (qsizetype i = 2; i < lines.size(); ++i)
        items.push_back({ lines[i], QRectF(0, 10.0 * double(i), 100, 10), qint64(i % 3 == 2 ? -1 : i % 5) });
    const VRL_ContentsLineParser parser(terms, int(options & 1), int((options >> 1) % 3), labels);
    const std::vector<TQOutlineGenerationLine> parsed = parser.parseAll(items);
    VARNEL_FUZZ_CHECK(parsed.size() == items.size());
    TQOutlineGenerationLine joined;
    for (size_t i = 0; i < parsed.size(); ++i) {
        const TQOutlineGenerationLine& line = parsed[i];
        VARNEL_FUZZ_CHECK(line.targetPage >= -1 && line.targetPage < qint64(labels.size()));
        VARNEL_FUZZ_CHECK(line.specialTerm >= -1 && line.specialTerm < int(terms.size()));
        (void)line.textNumberingLevel();
        (void)line.description();
        joined.appendLine(line);
        (void)parser.pageWithLabel(line.targetPageLabel);
    }
    for (const QString& line : lines) {
        (void)VRL_ContentsLineParser::cleanupOutlineCandidateString(line);
        (void)parser.specialOutlineGenerationWordInString(line);
    }
    return 0;
}
