#pragma once

#include <QString>
#include <QVariant>

#include <functional>

namespace quillora::engine {

// One call on a named channel: a method name and its arguments (usually a QVariantMap).
struct MethodCall {
    QString method;
    QVariant arguments;

    QVariant argument(const QString& name) const { return arguments.toMap().value(name); }
};

// The answer to a call: a value, an error with a code and message, or "not implemented".
struct MethodResult {
    enum class Kind { success, error, notImplemented };

    Kind kind = Kind::notImplemented;
    QVariant value;
    QString errorCode;
    QString errorMessage;
    QVariant errorDetails;

    static MethodResult success(QVariant value = {}) { return {Kind::success, std::move(value), {}, {}, {}}; }
    static MethodResult error(QString code, QString message, QVariant details = {})
    {
        return {Kind::error, {}, std::move(code), std::move(message), std::move(details)};
    }
    static MethodResult notImplemented() { return {}; }

    bool isSuccess() const { return kind == Kind::success; }
    bool isError() const { return kind == Kind::error; }
    bool isNotImplemented() const { return kind == Kind::notImplemented; }
};

// Replies may come at once or later (a dialog, a keychain job); each reply is called exactly once.
using MethodReply = std::function<void(MethodResult)>;
using MethodHandler = std::function<void(const MethodCall&, MethodReply)>;

} // namespace quillora::engine
