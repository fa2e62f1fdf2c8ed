#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <exception>

namespace quillora::session {

// Every failure of a backend call. `status()` is the HTTP status of the answer, 0 when none came.
class BackendException : public std::exception {
public:
    BackendException(int status, QString message);

    int status() const { return m_status; }
    const QString& message() const { return m_message; }
    const char* what() const noexcept override { return m_what.constData(); }

private:
    int m_status;
    QString m_message;
    QByteArray m_what;
};

// The backend could not be reached, or the connection broke before an answer came.
class NetworkException : public BackendException {
public:
    explicit NetworkException(QString message)
        : BackendException(0, std::move(message))
    {
    }
};

// A refusal of the auth service: `code` is its error code ("invalid_credentials", ...).
class AuthException : public BackendException {
public:
    AuthException(int status, QString code, QString message, QStringList weakPasswordReasons = {});

    const QString& code() const { return m_code; }
    // For "weak_password": "length", "characters", "pwned".
    const QStringList& weakPasswordReasons() const { return m_reasons; }
    // A network failure or a server fault (5xx): worth trying again, and not a refusal.
    bool isRetryable() const { return status() == 0 || status() >= 500; }

private:
    QString m_code;
    QStringList m_reasons;
};

// An auth call that failed for a reason worth retrying: no answer, or a 5xx answer.
class AuthRetryableFetchException : public AuthException {
public:
    AuthRetryableFetchException(int status, QString message)
        : AuthException(status, QStringLiteral("retryable_fetch"), std::move(message))
    {
    }
};

// A refusal of the table REST interface or of a remote procedure: the service's error JSON.
class RestException : public BackendException {
public:
    RestException(int status, QString code, QString message, QString details = {}, QString hint = {});

    const QString& code() const { return m_code; } // "23505", "PGRST116", ...
    const QString& details() const { return m_details; }
    const QString& hint() const { return m_hint; }

private:
    QString m_code;
    QString m_details;
    QString m_hint;
};

// A refusal of the storage service. Storage answers 400 for most refusals and carries the real
// status in its body: `statusCode()` is that text ("404"), `effectiveStatus()` its number.
class StorageException : public BackendException {
public:
    StorageException(int status, QString statusCode, QString code, QString error, QString message);

    const QString& statusCode() const { return m_statusCode; }
    const QString& code() const { return m_code; } // "NoSuchKey", "Duplicate", ...
    const QString& error() const { return m_error; }
    int effectiveStatus() const;

private:
    QString m_statusCode;
    QString m_code;
    QString m_error;
};

// Turn an error answer into its exception; `body` is the raw answer, JSON or not.
AuthException decodeAuthError(int status, const QByteArray& errorCodeHeader, const QByteArray& body);
RestException decodeRestError(int status, const QByteArray& body);
StorageException decodeStorageError(int status, const QByteArray& body);

} // namespace quillora::session
