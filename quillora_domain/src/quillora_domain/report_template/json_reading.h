#pragma once

// The decoding rules shared by every part of a template body. Decoding never fails: a missing or mistyped value
// gives the field's default, numbers are clamped to their ranges, and texts and lists are cut to the lengths
// the editor can produce, so that no stored body lays out without end.
#include "quillora_domain/report_template/enum_names.h"
#include "quillora_domain/report_template/local_text.h"
#include "quillora_domain/report_template/ordered_json.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QStringList>

#include <algorithm>
#include <vector>

namespace quillora::domain::templates::json {

// Longest text kept from a body, in UTF-16 units.
inline constexpr qsizetype maxTextLength = 2000;
// Most lines kept in a list of texts (the official header's lines).
inline constexpr qsizetype maxLines = 12;
// Most blocks kept on a page, and grade bands in a scale.
inline constexpr qsizetype maxBlocks = 200;
inline constexpr qsizetype maxGradeBands = 20;

struct Range {
    double min;
    double max;
};

inline QString text(const QJsonValue& value, const QString& fallback = {})
{
    return value.isString() ? value.toString().left(maxTextLength) : fallback;
}

inline bool boolean(const QJsonValue& value, bool fallback)
{
    return value.isBool() ? value.toBool() : fallback;
}

inline double number(const QJsonValue& value, double fallback)
{
    return value.isDouble() ? value.toDouble() : fallback;
}

inline double number(const QJsonValue& value, double fallback, Range range)
{
    const double read = number(value, fallback);
    // NaN cannot be read from JSON text, but a value built in memory may hold it.
    return read != read ? fallback : std::clamp(read, range.min, range.max);
}

template <typename E> E enumeration(const QJsonValue& value, E fallback)
{
    if (!value.isString())
        return fallback;
    return enumFromName<E>(value.toString()).value_or(fallback);
}

// The values an array names, in order, unknown names skipped and duplicates kept, at most as many as the
// enumeration has values (an ordered checklist offers each once); not an array: the default list.
template <typename E> std::vector<E> enumerations(const QJsonValue& value, const std::vector<E>& fallback)
{
    if (!value.isArray())
        return fallback;
    std::vector<E> values;
    for (const QJsonValue& element : value.toArray()) {
        if (values.size() >= enumCount<E>())
            break;
        if (element.isString()) {
            if (const auto found = enumFromName<E>(element.toString()))
                values.push_back(*found);
        }
    }
    return values;
}

inline QStringList texts(const QJsonValue& value, const QStringList& fallback)
{
    if (!value.isArray())
        return fallback;
    QStringList lines;
    for (const QJsonValue& element : value.toArray()) {
        if (lines.size() >= maxLines)
            break;
        if (element.isString())
            lines.append(text(element));
    }
    return lines;
}

inline LocalText localText(const QJsonValue& value)
{
    if (!value.isObject())
        return {};
    const QJsonObject object = value.toObject();
    return {text(object.value(u"en")), text(object.value(u"fr"))};
}

template <typename E> OrderedJson names(const std::vector<E>& values)
{
    OrderedJson array = OrderedJson::array();
    for (const E value : values)
        array.append(OrderedJson::string(nameOf(value)));
    return array;
}

inline OrderedJson strings(const QStringList& values)
{
    OrderedJson array = OrderedJson::array();
    for (const QString& value : values)
        array.append(OrderedJson::string(value));
    return array;
}

template <typename E> OrderedJson name(E value)
{
    return OrderedJson::string(nameOf(value));
}

} // namespace quillora::domain::templates::json
