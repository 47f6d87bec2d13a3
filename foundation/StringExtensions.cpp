/*
 * Converts page numbers to and from Roman and alphabetic numerals, compares strings in natural
 * order through ICU, and makes UUID strings. The numeral readers answer TQNotANumeral for text
 * they reject, and the two cross-converters test for that value before they hand the number to a
 * writer. The comparison takes its collator from a per-thread cache, rebuilt when the name of the
 * default locale changes, and falls back on Qt's case-insensitive comparison when ICU fails.
 */
#include "foundation/StringExtensions.h"

#include <QLocale>
#include <QUuid>

#include <unicode/coll.h>
#include <unicode/locid.h>

#include <memory>

QString TQ_romanNumeralForInteger(std::int64_t value)
{
    // The rows must stay in descending order, with the subtractive pairs as rows of their own: the
    // loop below takes the largest row that still fits. 1994 gives m (994 left), cm (94), xc (4),
    // iv, so "mcmxciv".
    static const struct
    {
        std::int64_t value;
        const char* letters;
    } table[] = { { 1000, "m" }, { 900, "cm" }, { 500, "d" }, { 400, "cd" }, { 100, "c" }, { 90, "xc" },
        { 50, "l" }, { 40, "xl" }, { 10, "x" }, { 9, "ix" }, { 5, "v" }, { 4, "iv" }, { 1, "i" } };
    QString result;
    if (value <= 0)
        return result;
    // No upper limit, but a numeral longer than this is never a page label and
    // would only exhaust memory.
    constexpr std::int64_t largest = 10'000'000;
    if (value > largest)
        return result;
    for (const auto& row : table) {
        while (value >= row.value) {
            result += QLatin1String(row.letters);
            value -= row.value;
        }
    }
    return result;
}

static int romanDigit(QChar c)
{
    switch (c.toLower().unicode()) {
    case 'i':
        return 1;
    case 'v':
        return 5;
    case 'x':
        return 10;
    case 'l':
        return 50;
    case 'c':
        return 100;
    case 'd':
        return 500;
    case 'm':
        return 1000;
    default:
        return 0;
    }
}

std::int64_t TQ_integerForRomanNumeral(const QString& numeral)
{
    // The whole text is checked before any sum, so the loop below meets only letters with a value.
    // An empty text passes and sums to 0.
    for (QChar c : numeral)
        if (c.unicode() > 127 || romanDigit(c) == 0)
            return TQNotANumeral;
    std::int64_t total = 0;
    int right = 0;
    // Read from the right, a letter smaller than its right-hand neighbour is subtracted: "iv" is 5
    // - 1 = 4. Only the direct neighbour counts, so "iix" is 10 - 1 + 1 = 10.
    for (qsizetype i = numeral.size() - 1; i >= 0; --i) {
        const int v = romanDigit(numeral.at(i));
        if (v < right)
            total -= v;
        else
            total += v;
        right = v;
    }
    return total;
}

QString TQ_alphabeticNumeralForInteger(std::int64_t index)
{
    QString result;
    if (index < 0)
        return result;
    std::int64_t n = index;
    for (;;) {
        result.prepend(QChar(char16_t(u'a' + n % 26)));
        if (n <= 25)
            break;
        // The extra -1 is there because these numerals have no zero digit. Index 27 writes "b" (27
        // % 26 = 1), then 27 / 26 - 1 = 0 writes "a" in front: "ab". Index 701 gives "zz".
        n = n / 26 - 1;
    }
    return result;
}

std::int64_t TQ_integerForAlphabeticNumeral(const QString& numeral, bool oneBased)
{
    for (qsizetype i = 0; i < numeral.size(); ++i) {
        const QChar c = numeral.at(i);
        // A letter outside the basic plane takes two code units, neither of which is a letter
        // alone, so the pair is tested as one character and skipped together.
        if (c.isHighSurrogate() && i + 1 < numeral.size()
            && QChar::isLetter(QChar::surrogateToUcs4(c, numeral.at(i + 1)))) {
            ++i;
            continue;
        }
        if (!c.isLetter())
            return TQNotANumeral;
    }
    const QString lower = numeral.toLower();
    std::int64_t sum = 0;
    std::int64_t weight = 1;
    for (qsizetype i = lower.size() - 1; i >= 0; --i) {
        // 'a' has code 97, so a to z count 1 to 26. "ab" is 2 * 1 + 1 * 26 = 28 one-based and 27
        // zero-based, the index from which TQ_alphabeticNumeralForInteger writes "ab".
        const std::int64_t digit = std::int64_t(lower.at(i).unicode()) - 96;
        std::int64_t term = 0;
        // A numeral too long to be counted is not a numeral.
        if (__builtin_mul_overflow(digit, weight, &term) || __builtin_add_overflow(sum, term, &sum))
            return TQNotANumeral;
        // The weight grows only while another letter follows; otherwise a numeral that still fits
        // could be refused for a weight it never uses.
        if (i > 0 && __builtin_mul_overflow(weight, std::int64_t(26), &weight))
            return TQNotANumeral;
    }
    // Tested before the zero-based step below, which would turn the empty text into -1.
    if (lower.isEmpty())
        return 0;
    return oneBased ? sum : sum - 1;
}

QString TQ_alphabeticNumeralForRomanNumeral(const QString& roman)
{
    const std::int64_t v = TQ_integerForRomanNumeral(roman);
    if (v == TQNotANumeral)
        return QString();
    // The writer counts from zero, so the index is one less than the value: "iv" is 4, index 3,
    // "d".
    return TQ_alphabeticNumeralForInteger(v - 1 < 0 ? -(v - 1) : v - 1);
}

QString TQ_romaNumeralForAlphabeticNumeral(const QString& alphabetic)
{
    const std::int64_t v = TQ_integerForAlphabeticNumeral(alphabetic, true);
    if (v == TQNotANumeral)
        return QString();
    return TQ_romanNumeralForInteger(v);
}

namespace {

struct CachedCollator
{
    QString localeName;
    std::unique_ptr<icu::Collator> collator;
};

// The cache keeps ownership of the returned collator. The pointer is good until this thread calls
// again under another locale name, so use it at once and don't delete or store it. As each thread
// has its own cache, no lock is needed.
icu::Collator* collatorForCurrentLocale()
{
    thread_local CachedCollator cache;
    const QString name = QLocale().name();
    if (cache.collator && cache.localeName == name)
        return cache.collator.get();
    UErrorCode status = U_ZERO_ERROR;
    const QByteArray id = name.toLatin1();
    std::unique_ptr<icu::Collator> collator(
        icu::Collator::createInstance(icu::Locale(id.constData()), status));
    // An ICU warning, such as the use of a parent locale's rules, is not a failure here. The
    // status must be reset before the second attempt, because ICU calls do nothing when handed a
    // status that already holds an error.
    if (U_FAILURE(status) || !collator) {
        status = U_ZERO_ERROR;
        collator.reset(icu::Collator::createInstance(icu::Locale::getRoot(), status));
        if (U_FAILURE(status) || !collator)
            return nullptr;
    }
    // Case and width differences are tertiary: secondary strength ignores them
    // and keeps diacritics. Digits by value, canonical equivalence honoured,
    // punctuation significant.
    collator->setStrength(icu::Collator::SECONDARY);
    collator->setAttribute(UCOL_NUMERIC_COLLATION, UCOL_ON, status);
    collator->setAttribute(UCOL_NORMALIZATION_MODE, UCOL_ON, status);
    collator->setAttribute(UCOL_ALTERNATE_HANDLING, UCOL_NON_IGNORABLE, status);
    cache.localeName = name;
    cache.collator = std::move(collator);
    return cache.collator.get();
}

} // namespace

int TQ_compareWithDigitsAsNumber(const QString& a, const QString& b)
{
    icu::Collator* collator = collatorForCurrentLocale();
    if (!collator)
        return QString::compare(a, b, Qt::CaseInsensitive);
    UErrorCode status = U_ZERO_ERROR;
    const UCollationResult r = collator->compare(reinterpret_cast<const UChar*>(a.utf16()), int32_t(a.size()),
        reinterpret_cast<const UChar*>(b.utf16()), int32_t(b.size()), status);
    if (U_FAILURE(status))
        return QString::compare(a, b, Qt::CaseInsensitive);
    // 0 means equal in sort order, not identical: "Page 2" and "page 2" give 0, while "page 9"
    // comes before "page 10".
    return r == UCOL_LESS ? -1 : (r == UCOL_GREATER ? 1 : 0);
}

QString TQ_UUIDString()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}
