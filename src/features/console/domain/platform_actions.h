#pragma once

#include <QJsonObject>
#include <QString>

namespace quillora::console {

// What a permanent deletion removes; the name of a value is the kind the service is told.
enum class PlatformDeleteKind { school, organization, scholarship, person };
QString deleteKindName(PlatformDeleteKind kind);

// A text column of a platform row: empty when missing or not a text.
QString rowText(const QJsonObject& row, const QString& column);
// A school's verification status, "unverified" when missing; an organisation's status, "pending" when missing.
QString schoolStatusOf(const QJsonObject& school);
QString organizationStatusOf(const QJsonObject& organization);

// The actions a school card of the verification queue offers. Monitors review nothing; only super admins delete.
struct SchoolCardActions {
    bool revoke = false;
    bool reject = false;
    bool verify = false;
    bool verifyReadsApprove = false; // the verify button reads "Approve" rather than "Verify"
    bool remove = false;
    bool operator==(const SchoolCardActions&) const = default;
};
SchoolCardActions schoolCardActions(const QString& status, const QString& platformRole, bool superAdmin);

// The actions an organisation card offers.
struct OrganizationCardActions {
    bool suspend = false;
    bool reject = false;
    bool approve = false;
    bool remove = false;
    bool operator==(const OrganizationCardActions&) const = default;
};
OrganizationCardActions organizationCardActions(const QString& status, const QString& platformRole, bool superAdmin);

// Whether the text typed in the name sheet confirms the record's name: both trimmed, compared exactly. A record
// without a name is never confirmed, whatever is typed.
bool typedNameConfirms(const QString& typed, const QString& name);

// The present parts of a place (city, region, country), joined by ", ".
QString placeLine(const QJsonObject& row);
// A document's chip label: its type code with every "_" a space.
QString documentTypeLabel(const QJsonObject& document);

} // namespace quillora::console
