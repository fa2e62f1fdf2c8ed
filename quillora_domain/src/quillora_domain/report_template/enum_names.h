#pragma once

#include <QString>
#include <QStringView>

#include <array>
#include <cstddef>
#include <iterator>
#include <optional>

namespace quillora::domain::templates {

// The stored names of an enumeration's values, in declaration order, given next to each enumeration as
// `template <> struct EnumNames<E> { static constexpr QStringView names[] = {u"first", ...}; };`.
template <typename E> struct EnumNames;

// The number of values of an enumeration.
template <typename E> constexpr std::size_t enumCount()
{
    return std::size(EnumNames<E>::names);
}

// The stored name of a value.
template <typename E> QString nameOf(E value)
{
    return EnumNames<E>::names[static_cast<std::size_t>(value)].toString();
}

// The value whose stored name is exactly `name` (letter case matters), or nothing.
template <typename E> std::optional<E> enumFromName(QStringView name)
{
    for (std::size_t i = 0; i < enumCount<E>(); ++i) {
        if (EnumNames<E>::names[i] == name)
            return static_cast<E>(i);
    }
    return std::nullopt;
}

// Every value of an enumeration, in declaration order.
template <typename E> constexpr std::array<E, enumCount<E>()> allValues()
{
    std::array<E, enumCount<E>()> values {};
    for (std::size_t i = 0; i < values.size(); ++i)
        values[i] = static_cast<E>(i);
    return values;
}

} // namespace quillora::domain::templates
