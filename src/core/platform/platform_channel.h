#pragma once

#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <stdexcept>

namespace quillora::platform {

// A plug-in answered a call with an error: its code ("unavailable", "unsupported_scheme"), message and
// optional details.
class PlatformException : public std::runtime_error {
public:
    PlatformException(QString code, QString message, QVariant details = {});

    const QString& code() const { return m_code; }
    const QString& message() const { return m_message; }
    const QVariant& details() const { return m_details; }

private:
    QString m_code;
    QString m_message;
    QVariant m_details;
};

// No plug-in handles the channel, or the plug-in does not know the method.
class MissingPluginException : public std::runtime_error {
public:
    MissingPluginException(QString channel, QString method);

    const QString& channel() const { return m_channel; }
    const QString& method() const { return m_method; }

private:
    QString m_channel;
    QString m_method;
};

// Calls `method` on the plug-in channel `channel` of the engine's messenger and gives the value it
// answers. Replies may come at once or later; both work. Throws PlatformException for an error reply
// and MissingPluginException for "not implemented" or when no messenger is installed.
QCoro::Task<QVariant> invokePlatformMethod(QString channel, QString method, QVariantMap arguments = {});

} // namespace quillora::platform
