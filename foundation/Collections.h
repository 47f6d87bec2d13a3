// Additions to lists and maps: deep copies, block insertion, paired numbers and
// string keys.
#pragma once

#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <algorithm>
#include <type_traits>

// The copy of one element: an element that can copy itself (`copy()` on the
// element or on what it points to) is asked to; a plain value is copied.
template <typename T> T TQ_copyElement(const T& element)
{
    if constexpr (requires {
                      {
                          element->copy()
                          } -> std::convertible_to<T>;
                  }) {
        return element ? T(element->copy()) : element;
    } else if constexpr (requires {
                             {
                                 element.copy()
                                 } -> std::convertible_to<T>;
                         }) {
        return element.copy();
    } else {
        return element;
    }
}

// A new list holding a copy of each element, in order.
template <typename T> QList<T> TQ_deepCopy(const QList<T>& list)
{
    QList<T> copy;
    copy.reserve(list.size());
    for (const T& element : list)
        copy.append(TQ_copyElement(element));
    return copy;
}

// Element k of `objects` is inserted at index + k: the block keeps its order
// and starts at `index` (clamped to the list).
template <typename T> void TQ_insertObjectsFromArray(QList<T>& list, const QList<T>& objects, qsizetype index)
{
    index = std::clamp<qsizetype>(index, 0, list.size());
    for (qsizetype k = 0; k < objects.size(); ++k)
        list.insert(index + k, objects.at(k));
}

// True when the list has an even count of at least 2 and its elements, sorted,
// come in pairs of equal numbers (1, 2, 1, 2 and 1, 1, 1, 1 do; 1, 1, 2 does not).
bool TQ_containsOnlyDuplicatedNumbers(const QVariantList& list);

template <typename N>
requires std::is_arithmetic_v<N>
bool TQ_containsOnlyDuplicatedNumbers(const QList<N>& list)
{
    QVariantList variants;
    variants.reserve(list.size());
    for (N n : list)
        variants.append(QVariant::fromValue(n));
    return TQ_containsOnlyDuplicatedNumbers(variants);
}

// True when one of the map's keys equals `key` as a string.
template <typename Map> bool TQ_hasKey(const Map& map, const QString& key)
{
    for (auto it = map.keyBegin(); it != map.keyEnd(); ++it)
        if (QString(*it) == key)
            return true;
    return false;
}
