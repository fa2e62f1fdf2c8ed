#pragma once

#include "features/school/domain/school_identity.h"
#include "quillora_domain/finance/fee_payment_mode.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

namespace quillora::local {
class Row;
}

namespace quillora::school {

// How a school collects its fees, read the one way the fee rules read it.
using finance::FeePaymentMode;
using finance::parseFeePaymentMode;
using finance::storedName;

// One `school` row as the application reads it. A NULL column takes the default named beside it; an empty
// text stays empty.
struct SchoolView {
    QString id;
    QString name; // NULL: empty
    QString verificationStatus = QStringLiteral("verified"); // NULL: "verified"
    QString schoolCode; // NULL: empty
    std::optional<QString> type; // "secondary", "high_school" or "both"
    std::optional<int> termCount;
    QStringList categories; // "general", "commercial", "technical"
    std::optional<QString> country;
    std::optional<QString> region;
    std::optional<QString> city;
    std::optional<QString> address;
    std::optional<QString> ownerName;
    std::optional<QString> registrationNumber;
    std::optional<int> vicePrincipalCount;
    std::optional<QString> principalName;
    std::optional<QString> principalPhone;
    std::optional<QString> rejectionReason;
    std::optional<QString> schoolNumber;
    std::optional<QString> domain;
    std::optional<QString> shortName;
    QString defaultLanguage = QStringLiteral("en"); // NULL: "en"
    std::optional<QString> phone;
    std::optional<QString> email;
    QString feePaymentMode = QStringLiteral("termly"); // NULL: "termly"
    std::optional<QString> badgePath; // in the "school-documents" bucket
    std::optional<QString> bannerPath;

    static SchoolView fromRow(const local::Row& row);

    // Exactly "verified" (a NULL status reads as that); any other text, whatever its case, is not.
    bool isVerified() const { return verificationStatus == u"verified"; }
    bool isPending() const { return verificationStatus == u"pending"; }
    bool isRejected() const { return verificationStatus == u"rejected"; }
    bool hasBadge() const { return badgePath && !badgePath->isEmpty(); }

    friend bool operator==(const SchoolView&, const SchoolView&) = default;
};

// The categories of a raw `categories` value: a database array text ({general,technical}), a JSON array
// (["general","commercial"]) or a single word; blanks, quotes and empty pieces go, duplicates stay.
QStringList parseSchoolCategories(const QVariant& raw);

// One row of the local `school_document` table.
SchoolDocView schoolDocFromRow(const local::Row& row);

} // namespace quillora::school
