/*
 * Turns platform rows, which are JSON objects, into the texts and choices the console shows. The
 * status functions, the place line and the document label read their columns through rowText(), so
 * a missing value becomes an empty text and, for a status, a default. That status and the
 * operator's role then decide which buttons a card offers. Nothing here keeps state.
 */
#include "features/console/domain/platform_actions.h"

#include <QStringList>

using namespace Qt::StringLiterals;

namespace quillora::console {

QString deleteKindName(PlatformDeleteKind kind)
{
    // person leaves the switch for the final return, so a value outside the enumerators also gets
    // a name.
    switch (kind) {
    case PlatformDeleteKind::school:
        return u"school"_s;
    case PlatformDeleteKind::organization:
        return u"organization"_s;
    case PlatformDeleteKind::scholarship:
        return u"scholarship"_s;
    case PlatformDeleteKind::person:
        break;
    }
    return u"person"_s;
}

QString rowText(const QJsonObject& row, const QString& column)
{
    const QJsonValue value = row.value(column);
    if (value.isString())
        return value.toString();
    // Numbers are shown too, with six significant digits: 12 gives "12", 1234567 gives
    // "1.23457e+06".
    if (value.isDouble())
        return QString::number(value.toDouble());
    return {};
}

QString schoolStatusOf(const QJsonObject& school)
{
    const QString status = rowText(school, u"verification_status"_s);
    return status.isEmpty() ? u"unverified"_s : status;
}

QString organizationStatusOf(const QJsonObject& organization)
{
    const QString status = rowText(organization, u"status"_s);
    return status.isEmpty() ? u"pending"_s : status;
}

SchoolCardActions schoolCardActions(const QString& status, const QString& platformRole, bool superAdmin)
{
    SchoolCardActions actions;
    // Set before the role check, so a monitor who is a super admin still gets the delete button,
    // and only that.
    actions.remove = superAdmin;
    if (platformRole == u"monitor")
        return actions;
    actions.revoke = status == u"verified";
    actions.reject = status == u"pending";
    actions.verify = status != u"verified";
    // "pending" offers reject and a verify button that reads "Approve"; "rejected" and
    // "unverified" offer verify alone, read as "Verify".
    actions.verifyReadsApprove = actions.verify && status != u"rejected" && status != u"unverified";
    return actions;
}

OrganizationCardActions organizationCardActions(const QString& status, const QString& platformRole, bool superAdmin)
{
    OrganizationCardActions actions;
    actions.remove = superAdmin;
    if (platformRole == u"monitor")
        return actions;
    actions.suspend = status == u"approved";
    actions.reject = status == u"pending";
    // A suspended or rejected organisation can be approved again; a pending one can be approved or
    // rejected.
    actions.approve = status != u"approved";
    return actions;
}

bool typedNameConfirms(const QString& typed, const QString& name)
{
    const QString expected = name.trimmed();
    // Without the emptiness test a blank field would match a blank name.
    return !expected.isEmpty() && typed.trimmed() == expected;
}

QString placeLine(const QJsonObject& row)
{
    QStringList parts;
    for (const QString& column : {u"city"_s, u"region"_s, u"country"_s}) {
        // Empty parts are skipped, so a city "Lyon" and a country "France" without a region give
        // "Lyon, France".
        if (const QString part = rowText(row, column); !part.isEmpty())
            parts.append(part);
    }
    return parts.join(u", "_s);
}

QString documentTypeLabel(const QJsonObject& document)
{
    return rowText(document, u"doc_type"_s).replace(u'_', u' ');
}

} // namespace quillora::console
