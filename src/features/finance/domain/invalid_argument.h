#pragma once

#include <QString>
#include <QVariant>

#include <stdexcept>

namespace quillora::finance {

// A value a write cannot take, named as the argument it came in, with the value given.
class InvalidArgument : public std::invalid_argument {
public:
    InvalidArgument(QString name, const QString& message, QVariant value)
        : std::invalid_argument((name + QStringLiteral(": ") + message).toStdString())
        , m_name(std::move(name))
        , m_value(std::move(value))
    {
    }
    const QString& name() const { return m_name; }
    const QVariant& value() const { return m_value; }

private:
    QString m_name;
    QVariant m_value;
};

} // namespace quillora::finance
