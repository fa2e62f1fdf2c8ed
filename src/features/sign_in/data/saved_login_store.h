#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace quillora::sign_in {

// The identifier and password of the last sign-in made with "Remember my password on this computer" ticked,
// kept in the system's secure store on this computer only. Nothing here ever fails towards the caller.
class SavedLoginStore {
public:
    struct SavedLogin {
        QString identifier;
        QString password;
        bool operator==(const SavedLogin&) const = default;
    };

    static inline const QString identifierKey = QStringLiteral("quillora.login.identifier");
    static inline const QString passwordKey = QStringLiteral("quillora.login.password");

    // Both values, when both are stored and neither is empty; none otherwise, and when the store fails.
    static QCoro::Task<std::optional<SavedLogin>> read();
    // Writes the identifier, then the password; a failure ends it silently.
    static QCoro::Task<> save(QString identifier, QString password);
    // Deletes the identifier, then the password; a failure ends it silently.
    static QCoro::Task<> clear();
};

} // namespace quillora::sign_in
