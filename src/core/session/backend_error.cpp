/*
 * Turns error answers of the auth, table and storage services into typed exceptions. Each decoder
 * reads the body as a JSON object, picks the members its service uses, and falls back to plain
 * text or the HTTP status when there is no message. The exception is returned, so throwing it is
 * up to the caller.
 */
#include "core/session/backend_error.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace Qt::Literals::StringLiterals;

namespace quillora::session {
namespace {

QJsonObject bodyObject(const QByteArray& body)
{
    // A body that is not a JSON object gives an empty object, so the lookups that follow find
    // nothing and the fallbacks apply.
    return QJsonDocument::fromJson(body).object();
}

// A JSON member as text: strings as they are, other values in compact JSON, null and absent as empty.
QString text(const QJsonObject& object, const QString& key)
{
    const QJsonValue value = object.value(key);
    if (value.isString())
        return value.toString();
    if (value.isDouble())
        return QString::number(value.toDouble());
    if (value.isBool())
        return value.toBool() ? u"true"_s : u"false"_s;
    if (value.isObject())
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    if (value.isArray())
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    return {};
}

QString firstText(const QJsonObject& object, std::initializer_list<QString> keys)
{
    // The order of the keys is their precedence; a member that is null or an empty string is
    // passed over.
    for (const QString& key : keys) {
        const QString value = text(object, key);
        if (!value.isEmpty())
            return value;
    }
    return {};
}

// What to say when the body explains nothing: a short plain-text body, else the status.
QString fallbackMessage(int status, const QByteArray& body)
{
    const QString plain = QString::fromUtf8(body.left(200)).trimmed();
    // A body that starts like JSON or markup is not fit to show: a 502 with an HTML page gives
    // "HTTP status 502".
    if (!plain.isEmpty() && !plain.startsWith(u'{') && !plain.startsWith(u'<'))
        return plain;
    return u"HTTP status %1"_s.arg(status);
}

QString describe(int status, const QString& message)
{
    // Status 0 means that no answer came, so no suffix is added; 404 with "Not found" gives "Not
    // found (HTTP 404)".
    return status ? u"%1 (HTTP %2)"_s.arg(message).arg(status) : message;
}

} // namespace

// The text for what() is encoded once and stored, so the pointer it returns lasts as long as the
// exception. It is built from m_message, as the parameter has been moved from by then, and so
// relies on the declaration order of the members.
BackendException::BackendException(int status, QString message)
    : m_status(status)
    , m_message(std::move(message))
    , m_what(describe(status, m_message).toUtf8())
{
}

AuthException::AuthException(int status, QString code, QString message, QStringList weakPasswordReasons)
    : BackendException(status, std::move(message))
    , m_code(std::move(code))
    , m_reasons(std::move(weakPasswordReasons))
{
}

RestException::RestException(int status, QString code, QString message, QString details, QString hint)
    : BackendException(status, std::move(message))
    , m_code(std::move(code))
    , m_details(std::move(details))
    , m_hint(std::move(hint))
{
}

StorageException::StorageException(int status, QString statusCode, QString code, QString error, QString message)
    : BackendException(status, std::move(message))
    , m_statusCode(std::move(statusCode))
    , m_code(std::move(code))
    , m_error(std::move(error))
{
}

int StorageException::effectiveStatus() const
{
    bool ok = false;
    const int inner = m_statusCode.toInt(&ok);
    // An HTTP 400 whose body says "404" gives 404. Text that is empty, not a number, or not above
    // zero leaves the HTTP status in force.
    return ok && inner > 0 ? inner : status();
}

AuthException decodeAuthError(int status, const QByteArray& errorCodeHeader, const QByteArray& body)
{
    const QJsonObject object = bodyObject(body);
    QStringList reasons;
    for (const QJsonValue& reason : object.value(u"weak_password"_s).toObject().value(u"reasons"_s).toArray())
        reasons.append(reason.toString());
    // The current shape names the code in "code" (and the header); the legacy one puts the status
    // there and the code in "error_code"; OAuth-style answers use "error".
    QString code = QString::fromUtf8(errorCodeHeader).trimmed();
    if (code.isEmpty())
        code = text(object, u"error_code"_s);
    // Only a string counts: a numeric "code" is the legacy status, so {"code": 422} alone yields
    // no code.
    if (code.isEmpty() && object.value(u"code"_s).isString())
        code = object.value(u"code"_s).toString();
    // Without a description beside it, "error" may be the message itself, so it is not taken as a
    // code.
    if (code.isEmpty() && object.value(u"error"_s).isString() && object.contains(u"error_description"_s))
        code = object.value(u"error"_s).toString();
    if (code.isEmpty() && !reasons.isEmpty())
        code = u"weak_password"_s;
    // The description goes before "error", which holds the code in OAuth-style answers.
    QString message = firstText(object, {u"msg"_s, u"message"_s, u"error_description"_s, u"error"_s});
    if (message.isEmpty())
        message = fallbackMessage(status, body);
    return AuthException(status, code, message, reasons);
}

RestException decodeRestError(int status, const QByteArray& body)
{
    const QJsonObject object = bodyObject(body);
    QString message = text(object, u"message"_s);
    if (message.isEmpty())
        message = fallbackMessage(status, body);
    return RestException(status, text(object, u"code"_s), message, text(object, u"details"_s), text(object, u"hint"_s));
}

StorageException decodeStorageError(int status, const QByteArray& body)
{
    const QJsonObject object = bodyObject(body);
    QString message = text(object, u"message"_s);
    if (message.isEmpty())
        message = fallbackMessage(status, body);
    return StorageException(
        status, text(object, u"statusCode"_s), text(object, u"code"_s), text(object, u"error"_s), message);
}

} // namespace quillora::session
