/*
 * Decides whether a list of numbers falls into equal pairs, by sorting a copy and comparing
 * neighbours.
 */
#include "foundation/Collections.h"

namespace {

// Goes by the stored type, not by whether the value converts: the string "1" is no number, a bool
// is.
bool isNumber(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::Float:
    case QMetaType::Double:
        return true;
    default:
        return false;
    }
}

} // namespace

bool TQ_containsOnlyDuplicatedNumbers(const QVariantList& list)
{
    if (list.size() < 2 || list.size() % 2 != 0)
        return false;
    // Every pair must hold two numbers, so any other element decides at once.
    if (!std::all_of(list.begin(), list.end(), isNumber))
        return false;
    QVariantList sorted = list;
    std::sort(sorted.begin(), sorted.end(), [](const QVariant& a, const QVariant& b) {
        return QVariant::compare(a, b) == QPartialOrdering::Less;
    });
    // The even count gives each i a partner. Sorted 1, 1, 1, 2 fails at its second pair.
    for (qsizetype i = 0; i + 1 < sorted.size(); i += 2)
        if (QVariant::compare(sorted.at(i), sorted.at(i + 1)) != QPartialOrdering::Equivalent)
            return false;
    return true;
}
