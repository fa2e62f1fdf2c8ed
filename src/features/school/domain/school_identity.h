#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace quillora::school {

// What a submission for verification still lacks, in the order the page lists it.
enum class KycRequirement { name, country, region, city, address, ownerName, principalName, principalPhone, badge };

// The values the completeness rule looks at.
struct KycInput {
    QString name;
    QString country;
    QString region;
    QString city;
    QString address;
    QString ownerName;
    QString principalName;
    QString principalPhone;
    bool hasBadge = false;
};

struct KycCompleteness {
    // The requirements `input` still misses (a text is missing when blank after trimming), in enumeration order.
    [[nodiscard]] static std::vector<KycRequirement> missing(const KycInput& input);
};

// The school's identity details as one save writes them; what is none stays as it is on the backend.
struct KycDetails {
    QString schoolId;
    QString country;
    QString region;
    QString city;
    QString address;
    QString principalName;
    QString principalPhone;
    std::optional<QString> name;
    std::optional<QString> phone;
    std::optional<QString> email;
    std::optional<QString> ownerName;
    std::optional<QString> registrationNumber;
    std::optional<int> vicePrincipalCount;
    std::optional<QString> type;
    std::optional<int> termCount;
    std::optional<QStringList> categories;
    std::optional<QString> defaultLanguage;
    std::optional<QString> shortName;
};

// The `school` columns one save writes: a blank name is left alone, a default language other than "en", "fr" or
// "bilingual" is dropped, a short name is normalised.
[[nodiscard]] QJsonObject kycColumns(const KycDetails& details);

// Trimmed, lower-cased, only a to z and 0 to 9 kept, at most 8 characters.
[[nodiscard]] QString normalisedShortName(const QString& shortName);

// One kind of verification document the page asks for.
struct DocumentKind {
    QString category;
    QString docType;
};
[[nodiscard]] const std::vector<DocumentKind>& documentKinds();

// "<school>/<category>/<doc type>_<epoch ms>.<extension>": the extension as the file's name has it after its last
// ".", "bin" when it has none.
[[nodiscard]] QString documentPath(
    const QString& schoolId, const QString& category, const QString& docType, qint64 epochMs, const QString& fileName);

// One row of the local `school_document` table.
struct SchoolDocView {
    QString id;
    std::optional<QString> category;
    QString docType; // NULL: empty
    std::optional<QString> originalName;
    std::optional<QString> status;
};

} // namespace quillora::school
