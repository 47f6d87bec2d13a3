// Page labels: the label of a page from the document's number tree, and a
// new tree made from the labels of every page.
#include "platform/pdf/PDFDocument.h"
#include "platform/pdf/PDFPageLabels.h"

#include "platform/pdf/MuPDF.h"

namespace plat {

using namespace mu;

namespace {

// Works for 1 to 39999; zero, negative and larger values come back as decimal digits, which also
// bounds the run of leading m's. 1994 becomes m, cm, xc, iv: "mcmxciv".
QString roman(qint64 n)
{
    if (n <= 0 || n >= 40000)
        return QString::number(n);
    static const std::pair<int, const char*> table[]
        = { { 1000, "m" }, { 900, "cm" }, { 500, "d" }, { 400, "cd" }, { 100, "c" }, { 90, "xc" },
              { 50, "l" }, { 40, "xl" }, { 10, "x" }, { 9, "ix" }, { 5, "v" }, { 4, "iv" }, { 1, "i" } };
    QString s;
    // The table must stay in falling order with the two-letter pairs in place: 9 has to meet "ix"
    // before "v", or it would come out as "viiii".
    for (auto [v, t] : table)
        while (n >= v) {
            s += QLatin1String(t);
            n -= v;
        }
    return s;
}

// Repeats one letter rather than counting in base 26: 1 is "a", 26 is "z", 27 is "aa", 28 is "bb".
// The upper limit keeps the string at 3847 characters or fewer; values outside the range come back
// as digits.
QString letters(qint64 n)
{
    if (n <= 0 || n > 100000)
        return QString::number(n);
    const QChar ch(char16_t(u'a' + (n - 1) % 26));
    return QString(int((n - 1) / 26 + 1), ch);
}

QString styledNumber(const QString& style, qint64 value)
{
    if (style == QLatin1String("D"))
        return QString::number(value);
    if (style == QLatin1String("r"))
        return roman(value);
    if (style == QLatin1String("R"))
        return roman(value).toUpper();
    if (style == QLatin1String("a"))
        return letters(value);
    if (style == QLatin1String("A"))
        return letters(value).toUpper();
    // An absent or unknown style adds no number, so the label is then the prefix alone.
    return QString();
}

} // namespace

QString PDFDocument::labelForPageIndex(qint64 index) const
{
    // Held to the end of the method, because best points into the document and is still read after
    // the walk.
    Lock lock(m_core->mutex);
    pdf_document* doc = m_core->doc;
    // Number tree walk: bounded depth and size, each node once.
    qint64 bestKey = -1;
    // Borrowed from the document, so it is not dropped. It stays null when no range starts at or
    // before index.
    pdf_obj* best = nullptr;
    run([&](fz_context* c) {
        pdf_obj* tree = pdf_dict_getp(c, pdf_trailer(c, doc), "Root/PageLabels");
        if (!pdf_is_dict(c, tree))
            return;
        pdf_obj* stack[64];
        int depth = 0;
        int visited = 0;
        stack[depth++] = tree;
        // The visiting order does not matter, since the greatest fitting key wins. The visit count
        // is what ends the walk if kids lead back to an ancestor.
        while (depth > 0 && visited < 10000) {
            pdf_obj* node = stack[--depth];
            ++visited;
            pdf_obj* nums = pdf_dict_get(c, node, PDF_NAME(Nums));
            const int n = pdf_array_len(c, nums);
            // A last key without a value is ignored.
            for (int i = 0; i + 1 < n; i += 2) {
                const qint64 key = pdf_to_int64(c, pdf_array_get(c, nums, i));
                // With keys 0, 4 and 10, index 7 picks 4. Negative keys never match because
                // bestKey starts at -1, and of two equal keys the one met first stays.
                if (key <= index && key > bestKey) {
                    bestKey = key;
                    best = pdf_array_get(c, nums, i + 1);
                }
            }
            pdf_obj* kids = pdf_dict_get(c, node, PDF_NAME(Kids));
            const int k = pdf_array_len(c, kids);
            for (int i = 0; i < k && depth < 64; ++i)
                if (pdf_obj* kid = pdf_array_get(c, kids, i); pdf_is_dict(c, kid) && kid != node)
                    stack[depth++] = kid;
        }
    });
    if (!best)
        return QString::number(index + 1);
    QString prefix;
    QString style;
    qint64 start = 1;
    prefix = textOf(run([&](fz_context* c) { return pdf_dict_get(c, best, PDF_NAME(P)); }));
    const char* s = run([&](fz_context* c) { return pdf_to_name(c, pdf_dict_get(c, best, PDF_NAME(S))); });
    style = QString::fromLatin1(s ? s : "");
    pdf_obj* st = run([&](fz_context* c) { return pdf_dict_gets(c, best, "St"); });
    if (st)
        start = run([&](fz_context* c) { return pdf_to_int64(c, st); });
    // The offset counts from the start of the range: with St 5 at key 4, page index 7 gets number
    // 8.
    return prefix + styledNumber(style, start + (index - bestKey));
}

// Tests only that the tree is a dictionary; one without any ranges counts as well.
bool hasPageLabels(const PDFDocument& document)
{
    const std::shared_ptr<DocCore> core = document.core();
    Lock lock(core->mutex);
    pdf_document* doc = core->doc;
    return run([&](fz_context* c) {
        return pdf_is_dict(c, pdf_dict_getp(c, pdf_trailer(c, doc), "Root/PageLabels"));
    });
}

namespace {

// One range of a /PageLabels tree: from its first page on, the prefix and
// the numbering in the style counting from first (no style: the prefix only).
struct LabelRange
{
    qint64 page = 0;
    QString prefix;
    QString style;
    qint64 first = 1;
    QString labelAt(qint64 index) const
    {
        return style.isEmpty() ? prefix : prefix + styledNumber(style, first + (index - page));
    }
};

// The range a label starts: numbered when it ends in a decimal number or in
// a roman numeral standing alone or after a sign; else the label as prefix.
LabelRange rangeStartingWith(const QString& label, qint64 page)
{
    LabelRange plain { page, label, QString(), 1 };
    qsizetype cut = label.size();
    // isDigit() also accepts digits of other scripts, which styledNumber() would not write back,
    // hence the ASCII test.
    while (cut > 0 && label.at(cut - 1).isDigit() && label.at(cut - 1).unicode() < 128)
        --cut;
    if (cut < label.size() && label.size() - cut <= 9) {
        const LabelRange r { page, label.left(cut), QStringLiteral("D"), label.mid(cut).toLongLong() };
        // Reading and writing must agree: "A-07" would come back as "A-7", so it stays a plain
        // prefix, as does a number of zero.
        return r.first > 0 && r.labelAt(page) == label ? r : plain;
    }
    for (const bool upper : { false, true }) {
        const QString digits = upper ? QStringLiteral("IVXLCDM") : QStringLiteral("ivxlcdm");
        cut = label.size();
        while (cut > 0 && digits.contains(label.at(cut - 1)))
            --cut;
        // Skips labels without a numeral at the end and those where it is the tail of a word, such
        // as the "l" of "Final".
        if (cut == label.size() || (cut > 0 && label.at(cut - 1).isLetter()))
            continue;
        const QString numeral = label.mid(cut).toLower();
        qint64 value = 0;
        for (qsizetype i = 0; i < numeral.size(); ++i) {
            static const QString kDigits = QStringLiteral("ivxlcdm");
            static const int kValues[] = { 1, 5, 10, 50, 100, 500, 1000 };
            const int v = kValues[kDigits.indexOf(numeral.at(i))];
            const int next = i + 1 < numeral.size() ? kValues[kDigits.indexOf(numeral.at(i + 1))] : 0;
            // A digit before a greater one is subtracted: "xiv" gives 10 - 1 + 5 = 14.
            value += v < next ? -v : v;
        }
        const LabelRange r { page, label.left(cut), upper ? QStringLiteral("R") : QStringLiteral("r"),
            value };
        // Only the spelling roman() produces is accepted. "civil" adds up to 153, which is written
        // "cliii", so it stays a prefix.
        if (value > 0 && r.labelAt(page) == label)
            return r;
    }
    return plain;
}

} // namespace

void setPageLabels(PDFDocument& document, const QStringList& labels)
{
    // Labels that merely count 1, 2, 3 need no tree. The ranges then stay empty, as for an empty
    // list, and the old tree is removed below.
    bool numbers = true;
    for (qsizetype i = 0; i < labels.size() && numbers; ++i)
        numbers = labels.at(i) == QString::number(i + 1);
    std::vector<LabelRange> ranges;
    if (!numbers) {
        // A range goes on as long as it predicts the next label. For i, ii, iii, 1, 2 there are
        // two: roman from page 0 and decimal from page 3.
        for (qsizetype i = 0; i < labels.size(); ++i)
            if (ranges.empty() || ranges.back().labelAt(i) != labels.at(i))
                ranges.push_back(rangeStartingWith(labels.at(i), i));
    }
    const std::shared_ptr<DocCore> core = document.core();
    Lock lock(core->mutex);
    core->prepareForEdit();
    pdf_document* doc = core->doc;
    run([&](fz_context* c) {
        pdf_obj* root = pdf_dict_get(c, pdf_trailer(c, doc), PDF_NAME(Root));
        if (!pdf_is_dict(c, root))
            return;
        if (ranges.empty()) {
            pdf_dict_dels(c, root, "PageLabels");
            return;
        }
        // The tree is filled before it is hung into the catalog, so a failure while filling leaves
        // the previous labels in place.
        pdf_obj* tree = pdf_add_new_dict(c, doc, 1);
        fz_try(c)
        {
            pdf_obj* nums = pdf_dict_put_array(c, tree, PDF_NAME(Nums), int(ranges.size() * 2));
            for (const LabelRange& r : ranges) {
                // Keys go in rising order, as a number tree requires, because the ranges were made
                // in page order.
                pdf_array_push_int(c, nums, r.page);
                pdf_obj* entry = pdf_array_push_dict(c, nums, 3);
                if (!r.style.isEmpty()) {
                    pdf_dict_put_name(c, entry, PDF_NAME(S), r.style.toLatin1().constData());
                    // A start of 1 is left out, being what labelForPageIndex() assumes without St.
                    if (r.first != 1)
                        pdf_dict_puts_drop(c, entry, "St", pdf_new_int(c, r.first));
                }
                if (!r.prefix.isEmpty())
                    pdf_dict_put_text_string(c, entry, PDF_NAME(P), r.prefix.toUtf8().constData());
            }
            pdf_dict_puts(c, root, "PageLabels", tree);
        }
        fz_always(c)
        {
            pdf_drop_obj(c, tree);
        }
        fz_catch(c)
        {
            fz_rethrow(c);
        }
    });
}

} // namespace plat
