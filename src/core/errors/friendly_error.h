#pragma once

#include <QNetworkReply>
#include <QString>

#include <exception>
#include <optional>

namespace quillora::l10n {
class AppLocalizations;
}

namespace quillora::errors {

// What a screen tells the user about a failure it caught: a short message and, sometimes, what to do about
// it, in the language of the catalogue it was made with.
struct FriendlyError {
    QString message;
    std::optional<QString> hint;

    // Any thrown object: a lost connection, a refusal of sign-in or of the database, or anything else.
    static FriendlyError from(std::exception_ptr error, const l10n::AppLocalizations& texts);
    // A failed Qt network request, by its error code.
    static FriendlyError from(QNetworkReply::NetworkError error, const l10n::AppLocalizations& texts);
    // A write the server refused, by its SQLSTATE (or HTTP) code; `removal` when the write deleted a row.
    static FriendlyError fromRefusalCode(const QString& code, bool removal, const l10n::AppLocalizations& texts);

    // The message, then one space and the hint when there is one.
    QString oneLine() const;

    friend bool operator==(const FriendlyError&, const FriendlyError&) = default;
};

// Whether a refusal's code says the user lacks the right (SQLSTATE 42501, or an HTTP 401 or 403).
bool isRefusedRight(const QString& code);

// What a screen shows of a failure it caught (`what` says in the log where it happened): the friendly one-line
// text; the failure's own text, which may hold the server's codes and SQL, goes to the log alone.
QString shownFailure(std::exception_ptr error, const l10n::AppLocalizations& texts, const QString& what);

// The text of a failure that says the device cannot reach the network ("failed host lookup", ...).
bool looksOffline(const QString& text);

// Qt's network errors that mean the connection itself failed (no host, refused, timed out, no network, TLS).
bool isOfflineNetworkError(QNetworkReply::NetworkError error);

} // namespace quillora::errors
