// Relabelling and renaming the selected pages, each as one undoable action.
#include "document/DocumentStrings.h"
#include "document/PDFVarnelDocument.h"
#include "document/PageRelabelling.h"

#include "foundation/StringExtensions.h"
#include "model/VRL_PDFPage.h"
#include "platform/l10n/Strings.h"
#include "platform/undo/UndoManager.h"

#include <limits>

namespace {

using VRL_DocumentStrings::text;

// The integer a string starts with: leading white space, an optional sign
// and digits; 0 when it does not start with a number.
qint64 leadingInteger(const QString& s)
{
    qsizetype i = 0;
    while (i < s.size() && s.at(i).isSpace())
        ++i;
    bool negative = false;
    if (i < s.size() && (s.at(i) == QLatin1Char('-') || s.at(i) == QLatin1Char('+')))
        negative = s.at(i++) == QLatin1Char('-');
    qint64 value = 0;
    // isDigit also accepts digits of other scripts. The bound of 128 keeps to ASCII ones, for
    // which subtracting '0' gives the value.
    for (; i < s.size() && s.at(i).isDigit() && s.at(i).unicode() < 128; ++i) {
        value = value * 10 + (s.at(i).unicode() - '0');
        // Checked after each digit, so the 64-bit value cannot overflow however long the string
        // is. "-12b" gives -12, and "99999999999" stops at 2147483647.
        if (value > std::numeric_limits<qint32>::max())
            return negative ? std::numeric_limits<qint32>::min() : std::numeric_limits<qint32>::max();
    }
    return negative ? -value : value;
}

// The result of the numeral readers that relabelStartValue takes to mean the text is no numeral of
// that style.
constexpr std::int64_t kNotANumeral = std::numeric_limits<qint32>::max();

} // namespace

// Turns the typed start into the number the relabelling counts from. Styles 3 and 4 read letters,
// 1 and 2 roman numerals, and any other style plain digits. Upper and lower case styles share a
// reader, since case matters only when the label is written.
qint64 PDFVarnelDocument::relabelStartValue(int numeralStyle, const QString& startValue)
{
    std::int64_t value;
    if (numeralStyle == 3 || numeralStyle == 4)
        value = TQ_integerForAlphabeticNumeral(startValue, false);
    else if (numeralStyle == 1 || numeralStyle == 2)
        value = TQ_integerForRomanNumeral(startValue);
    else
        return leadingInteger(startValue);
    // Digits in a lettered or roman style count from one.
    if (value == kNotANumeral)
        return leadingInteger(startValue) - 1;
    // The text was a numeral of the chosen style, so its value is used as read, without the step
    // down by one that digits get: "5" typed for a lettered style starts from 4.
    return value;
}

void PDFVarnelDocument::relabelSelectedPages(int numeralStyle, const QString& startValue,
    const QString& prefix, const QString& suffix, bool incorporatePageIndex)
{
    // The work is in a free function that takes the indexes, so pages other than the selected ones
    // can be relabelled by the same rules.
    VRL_relabelPagesAtIndexes(
        *this, indexSetWithSelectedPages(), numeralStyle, startValue, prefix, suffix, incorporatePageIndex);
}

void VRL_relabelPagesAtIndexes(PDFVarnelDocument& document, const QList<qint64>& indexes, int numeralStyle,
    const QString& startValue, const QString& prefix, const QString& suffix, bool incorporatePageIndex)
{
    if (indexes.isEmpty())
        return;
    // The count runs over the given indexes, not over page positions: pages at 2, 5 and 9 with
    // style 0 and start "3" are numbered 3, 4 and 5.
    qint64 n = PDFVarnelDocument::relabelStartValue(numeralStyle, startValue);
    QString numeral;
    for (qint64 index : indexes) {
        if (incorporatePageIndex) {
            // Each numbered case writes n and then advances it, so the first page gets the start
            // value itself. The upper case styles reuse the lower case numeral.
            switch (numeralStyle) {
            case 0:
                numeral = QString::number(n++);
                break;
            case 1:
                numeral = TQ_romanNumeralForInteger(n++);
                break;
            case 2:
                numeral = TQ_romanNumeralForInteger(n++).toUpper();
                break;
            case 3:
                numeral = TQ_alphabeticNumeralForInteger(n++);
                break;
            case 4:
                numeral = TQ_alphabeticNumeralForInteger(n++).toUpper();
                break;
            default:
                break; // the numeral of the page before, n unchanged
            }
        } else {
            // Without a numeral every page gets the same label, the prefix followed directly by
            // the suffix.
            numeral.clear();
            ++n;
        }
        // An index without a page is passed over, but its number is already used up: with style 0
        // and start 1, a missing second page leaves the labels 1 and 3.
        if (const auto page = document.objectInPagesAtIndex(index))
            page->setLabel(prefix + numeral + suffix);
    }
    // Named after the pages' own namings, so that this name stands.
    if (plat::UndoManager* um = document.undoManager(); um && !um->isUndoing() && !um->isRedoing())
        um->setActionName(indexes.size() == 1 ? text("Relabel page") : text("Relabel pages"));
    // The canvas is redrawn only in a label mode other than 0, while pagesChanged goes out in
    // every mode.
    if (document.pageLabelMode() != 0)
        document.setCanvasNeedsDisplay();
    emit document.pagesChanged();
}

void PDFVarnelDocument::renameSourceNameOfSelectedPagesTo(const QString& name)
{
    // The selection is read once, so the pages renamed and the singular or plural of the action
    // name come from the same list.
    const QList<qint64> indexes = indexSetWithSelectedPages();
    for (qint64 index : indexes)
        if (const auto page = objectInPagesAtIndex(index))
            page->setSourceName(name);
    nameAction(indexes.size() == 1 ? text("Rename source") : text("Rename sources"));
    emit pagesChanged();
}

void PDFVarnelDocument::undoableSetLabelOfPage(const QString& label, const std::shared_ptr<VRL_PDFPage>& page)
{
    // The page's setter registers the raw label (with its variables), which
    // undo puts back.
    if (page)
        page->setLabel(label);
}

void PDFVarnelDocument::undoableSetSourceNameOfPage(
    const QString& name, const std::shared_ptr<VRL_PDFPage>& page)
{
    // A null page is ignored. The name goes through the same setter as the rename command.
    if (page)
        page->setSourceName(name);
}
