/*
 * Holds a JSON value whose objects keep their keys in insertion order and whose integers and reals
 * stay distinct, and writes it as compact text. Values are made by the static functions, filled
 * through append and set, and written by toJsonText, which walks the tree recursively. toQJson
 * converts the same tree to Qt's types, and the writer uses it to read single values. Equality is
 * looser than the text: key order and the integer or real kind of a number do not count.
 */
#include "quillora_domain/report_template/ordered_json.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>

#include <algorithm>
#include <cmath>

namespace quillora::domain::templates {

namespace {

void writeString(QByteArray& out, const QString& text)
{
    // A one-element array lets Qt escape the text exactly as JSON wants it; the brackets are cut off.
    const QByteArray quoted = QJsonDocument(QJsonArray {text}).toJson(QJsonDocument::Compact);
    // For the text a, Qt gives ["a"], five bytes; taking three from position 1 leaves "a" with its
    // quotes.
    out += quoted.mid(1, quoted.size() - 2);
}

void writeReal(QByteArray& out, double value)
{
    // JSON has no notation for infinity or NaN, so null stands in for them.
    if (!std::isfinite(value)) {
        out += "null";
        return;
    }
    // Whole numbers as "28.0"; others in the shortest form that reads back as the same number.
    if (std::trunc(value) == value && std::abs(value) < 1e15) {
        // Below 1e15 a whole double fits a qint64 exactly, so the cast loses no digits. The ".0"
        // keeps a real apart from an integer in the text: real 28 gives 28.0, integer 28 gives 28.
        out += QByteArray::number(static_cast<qint64>(value)) + ".0";
        return;
    }
    const QByteArray text = QString::number(value, 'g', QLocale::FloatingPointShortest).toLatin1();
    out += text;
}

// Arrays and objects call this again for each child, so the depth of the recursion is the depth of
// the value.
void write(QByteArray& out, const OrderedJson& value)
{
    switch (value.type()) {
    case OrderedJson::Type::null:
        out += "null";
        return;
    case OrderedJson::Type::boolean:
        out += value.toQJson().toBool() ? "true" : "false";
        return;
    case OrderedJson::Type::integer:
        out += QByteArray::number(static_cast<qint64>(value.toQJson().toInteger()));
        return;
    case OrderedJson::Type::real:
        writeReal(out, value.toQJson().toDouble());
        return;
    case OrderedJson::Type::string:
        writeString(out, value.toQJson().toString());
        return;
    case OrderedJson::Type::array: {
        out += '[';
        bool first = true;
        for (const OrderedJson& element : value.elements()) {
            // exchange returns the old flag and clears it, so the first element gets no comma and
            // each later one gets a comma before it: 1, then ,2, giving [1,2].
            if (!std::exchange(first, false))
                out += ',';
            write(out, element);
        }
        out += ']';
        return;
    }
    case OrderedJson::Type::object: {
        out += '{';
        bool first = true;
        // Members are walked directly rather than through toQJson, because a QJsonObject sorts its
        // keys and the insertion order would be lost.
        for (const auto& [key, member] : value.members()) {
            if (!std::exchange(first, false))
                out += ',';
            writeString(out, key);
            out += ':';
            write(out, member);
        }
        out += '}';
        return;
    }
    }
}

bool isNumber(OrderedJson::Type type)
{
    return type == OrderedJson::Type::integer || type == OrderedJson::Type::real;
}

} // namespace

OrderedJson OrderedJson::boolean(bool value)
{
    OrderedJson json;
    json.m_type = Type::boolean;
    json.m_bool = value;
    return json;
}

OrderedJson OrderedJson::integer(qint64 value)
{
    OrderedJson json;
    json.m_type = Type::integer;
    json.m_integer = value;
    return json;
}

OrderedJson OrderedJson::real(double value)
{
    OrderedJson json;
    json.m_type = Type::real;
    json.m_real = value;
    return json;
}

OrderedJson OrderedJson::string(QString value)
{
    OrderedJson json;
    json.m_type = Type::string;
    json.m_string = std::move(value);
    return json;
}

OrderedJson OrderedJson::array()
{
    OrderedJson json;
    json.m_type = Type::array;
    return json;
}

OrderedJson OrderedJson::object()
{
    OrderedJson json;
    json.m_type = Type::object;
    return json;
}

// Returns the value itself so that calls can be chained. The type is not changed here, and
// elements are written only for an array, so start from array().
OrderedJson& OrderedJson::append(OrderedJson value)
{
    m_elements.push_back(std::move(value));
    return *this;
}

// A key already present keeps its place and gets the new value: setting "a" again in {"a":1,"b":2}
// leaves "a" first. This also keeps keys unique, which the equality below relies on.
OrderedJson& OrderedJson::set(const QString& key, OrderedJson value)
{
    const auto found
        = std::find_if(m_members.begin(), m_members.end(), [&](const Member& member) { return member.first == key; });
    if (found != m_members.end())
        found->second = std::move(value);
    else
        m_members.emplace_back(key, std::move(value));
    return *this;
}

const std::vector<OrderedJson>& OrderedJson::elements() const
{
    return m_elements;
}

const std::vector<OrderedJson::Member>& OrderedJson::members() const
{
    return m_members;
}

// The pointer leads into the member list, so a later set that adds a key may invalidate it. The
// result is null for an absent key, and for a value that has no members.
const OrderedJson* OrderedJson::find(const QString& key) const
{
    for (const auto& member : m_members) {
        if (member.first == key)
            return &member.second;
    }
    return nullptr;
}

QByteArray OrderedJson::toJsonText() const
{
    QByteArray out;
    write(out, *this);
    return out;
}

// Builds a separate copy, children included. The order of object keys does not survive, since
// QJsonObject keeps them sorted.
QJsonValue OrderedJson::toQJson() const
{
    switch (m_type) {
    case Type::null:
        return QJsonValue(QJsonValue::Null);
    case Type::boolean:
        return m_bool;
    case Type::integer:
        return m_integer;
    case Type::real:
        return m_real;
    case Type::string:
        return m_string;
    case Type::array: {
        QJsonArray array;
        for (const OrderedJson& element : m_elements)
            array.append(element.toQJson());
        return array;
    }
    case Type::object: {
        QJsonObject object;
        for (const auto& [key, member] : m_members)
            object.insert(key, member.toQJson());
        return object;
    }
    }
    return {};
}

bool operator==(const OrderedJson& a, const OrderedJson& b)
{
    // Numbers are compared by value before the types are, so integer 28 equals real 28.0 although
    // their texts differ.
    if (isNumber(a.m_type) && isNumber(b.m_type)) {
        const double left = a.m_type == OrderedJson::Type::integer ? double(a.m_integer) : a.m_real;
        const double right = b.m_type == OrderedJson::Type::integer ? double(b.m_integer) : b.m_real;
        return left == right;
    }
    if (a.m_type != b.m_type)
        return false;
    switch (a.m_type) {
    case OrderedJson::Type::null:
        return true;
    case OrderedJson::Type::boolean:
        return a.m_bool == b.m_bool;
    case OrderedJson::Type::string:
        return a.m_string == b.m_string;
    case OrderedJson::Type::array:
        return a.m_elements == b.m_elements;
    case OrderedJson::Type::object:
        // With equal sizes and unique keys, finding each member of one side in the other proves
        // both hold the same keys, whatever their order.
        if (a.m_members.size() != b.m_members.size())
            return false;
        for (const auto& [key, value] : a.m_members) {
            const OrderedJson* other = b.find(key);
            if (!other || !(*other == value))
                return false;
        }
        return true;
    // Integers and reals have already returned above, so no number gets this far.
    default:
        return false;
    }
}

} // namespace quillora::domain::templates
