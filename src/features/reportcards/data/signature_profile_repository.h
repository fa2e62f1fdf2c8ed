#pragma once

#include <QByteArray>
#include <QString>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

namespace quillora::session {
class BackendClient;
}

namespace quillora::reportcards {

// What a signer saved once to be printed on every card they sign (the backend's `signature_profile` row of a
// school and person): object names in the "signatures" bucket.
struct SignatureProfile {
    QString fullName; // empty when the row has none
    std::optional<QString> title;
    std::optional<QString> signaturePath;
    std::optional<QString> stampPath;
    friend bool operator==(const SignatureProfile&, const SignatureProfile&) = default;
};

// A picture chosen for a profile: the whole file and its extension, one of "png", "jpg" and "jpeg".
struct PickedPicture {
    QByteArray bytes;
    QString ext;
};

// The largest picture a profile takes, in bytes (1 MiB).
inline constexpr qsizetype kSignaturePictureLimit = 1024 * 1024;

// The extension a picture is stored under: the file name's own when it is "png", "jpg" or "jpeg" (in any case),
// else the kind the bytes hold, "png" or "jpeg"; none for anything else.
std::optional<QString> pictureExtension(const QString& fileName, const QByteArray& bytes);

// What save() writes.
struct SignatureSave {
    QString schoolId;
    QString personId;
    QString fullName; // trimmed when stored
    QString title; // trimmed; empty is stored as null
    std::optional<PickedPicture> newSignature;
    std::optional<PickedPicture> newStamp;
    bool removeSignature = false;
    bool removeStamp = false;
};

// The signed-in user's signature profile on the backend: the row, and its pictures in the "signatures" bucket,
// each upload under a name of its own "<school>/<person>/<kind>-<ms since epoch>.<ext>" (the ids encoded as path
// segments) so that no cached copy of an earlier picture is ever shown.
class SignatureProfileRepository {
public:
    explicit SignatureProfileRepository(std::shared_ptr<session::BackendClient> client);

    // The profile of the school and person, none without a row; errors of the backend rise.
    QCoro::Task<std::optional<SignatureProfile>> load(QString personId, QString schoolId) const;
    // The bytes of an object of the bucket; none for no name and on any failure.
    QCoro::Task<std::optional<QByteArray>> image(std::optional<QString> objectName) const;
    // Reads the stored row afresh, uploads the new pictures (signature first, never over an existing object),
    // upserts the row on (school_id, person_id), then removes the pictures the row no longer names, ignoring a
    // failure of that last step. Every other error rises, the row unchanged when its write did not happen.
    QCoro::Task<> save(SignatureSave values) const;

    // The object name of a new picture of `kind` ("signature" or "stamp").
    static QString objectName(
        const QString& schoolId, const QString& personId, const QString& kind, qint64 msSinceEpoch, const QString& ext);

private:
    QCoro::Task<QString> upload(
        const QString& schoolId, const QString& personId, const QString& kind, const PickedPicture& picture) const;

    std::shared_ptr<session::BackendClient> m_client;
};

} // namespace quillora::reportcards
