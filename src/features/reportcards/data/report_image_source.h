#pragma once

#include <QByteArray>
#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

namespace quillora::reportcards {

// A signer as their signature profile shows them.
struct SignerProfile {
    QString fullName; // empty when the profile has none
    std::optional<QString> title;
    std::optional<QByteArray> signature;
    std::optional<QByteArray> stamp;
};

// Where the pictures of report cards come from: the school badge, pupils' photos and signers' profiles. No
// operation fails: whatever cannot be had is none. The builder bounds how long it waits for each.
class ReportImageSource {
public:
    virtual ~ReportImageSource() = default;
    virtual QCoro::Task<std::optional<QByteArray>> schoolBadge(QString schoolId) const = 0;
    virtual QCoro::Task<std::optional<QByteArray>> studentPhoto(
        std::optional<QString> photoPath, std::optional<QString> thumbPath, QString schoolId) const = 0;
    virtual QCoro::Task<std::optional<SignerProfile>> signatureProfile(QString personId, QString schoolId) const = 0;
};

} // namespace quillora::reportcards
