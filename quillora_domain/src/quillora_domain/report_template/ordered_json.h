#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QString>

#include <utility>
#include <vector>

namespace quillora::domain::templates {

// A JSON value whose objects keep their keys in the order they were added, so that a template body is written
// with its keys in a fixed order (Qt's JSON objects sort them). Write-only: bodies are read through QJsonValue.
class OrderedJson {
public:
    enum class Type { null, boolean, integer, real, string, array, object };
    using Member = std::pair<QString, OrderedJson>;

    OrderedJson() = default; // null
    static OrderedJson boolean(bool value);
    static OrderedJson integer(qint64 value);
    // Written with a fractional part (28.0).
    static OrderedJson real(double value);
    static OrderedJson string(QString value);
    static OrderedJson array();
    static OrderedJson object();

    Type type() const { return m_type; }
    // Appends to an array.
    OrderedJson& append(OrderedJson value);
    // Adds a key to an object, or replaces the value of a key it holds in place.
    OrderedJson& set(const QString& key, OrderedJson value);

    const std::vector<OrderedJson>& elements() const;
    const std::vector<Member>& members() const;
    // The value under `key` of an object, or nullptr.
    const OrderedJson* find(const QString& key) const;

    // Compact JSON text (no spaces), keys in their order.
    QByteArray toJsonText() const;
    // The same value as Qt's JSON (objects then sorted by key), for reading it back.
    QJsonValue toQJson() const;

    // Equal values: numbers by numeric value (100 and 100.0 are equal), texts by characters, objects with the
    // same keys and equal values whatever their order, arrays element by element.
    friend bool operator==(const OrderedJson& a, const OrderedJson& b);

private:
    Type m_type = Type::null;
    bool m_bool = false;
    qint64 m_integer = 0;
    double m_real = 0;
    QString m_string;
    std::vector<OrderedJson> m_elements;
    std::vector<Member> m_members;
};

} // namespace quillora::domain::templates
