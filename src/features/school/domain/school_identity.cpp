/*
 * Holds the rules for a school's identity data: which required entries are still empty, how the
 * values of one save become a JSON object of columns, and under which path a document is stored.
 * The functions work on their arguments alone and report nothing back but their result. The
 * completeness check and the save share one test for empty text, so a name of spaces counts as
 * missing in the first and is left out by the second.
 */
#include "features/school/domain/school_identity.h"

#include <QJsonArray>

using namespace Qt::StringLiterals;

namespace quillora::school {

namespace {

bool blank(const QString& text)
{
    return text.trimmed().isEmpty();
}

} // namespace

std::vector<KycRequirement> KycCompleteness::missing(const KycInput& input)
{
    // The result follows the order of this table, so a new entry belongs at its place in the
    // enumeration. The pointers refer to `input` and are used within this call only.
    const std::pair<const QString*, KycRequirement> texts[] = {{&input.name, KycRequirement::name},
        {&input.country, KycRequirement::country}, {&input.region, KycRequirement::region},
        {&input.city, KycRequirement::city}, {&input.address, KycRequirement::address},
        {&input.ownerName, KycRequirement::ownerName}, {&input.principalName, KycRequirement::principalName},
        {&input.principalPhone, KycRequirement::principalPhone}};
    std::vector<KycRequirement> result;
    for (const auto& [text, requirement] : texts) {
        if (blank(*text))
            result.push_back(requirement);
    }
    if (!input.hasBadge)
        result.push_back(KycRequirement::badge);
    return result;
}

QString normalisedShortName(const QString& shortName)
{
    // The cut to eight comes after the filter, so dropped characters do not use up places: " St.
    // Mary's College " gives "stmaryscollege" and then "stmarysc".
    QString result;
    for (const QChar c : shortName.trimmed().toLower()) {
        if ((c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9'))
            result.append(c);
    }
    return result.left(8);
}

QJsonObject kycColumns(const KycDetails& details)
{
    QJsonObject columns;
    // A held value is written as it is, even an empty one, so an empty text overwrites the column
    // while none leaves its key out.
    const auto optional = [&](const char* column, const std::optional<QString>& value) {
        if (value)
            columns.insert(QLatin1String(column), *value);
    };
    if (details.name && !blank(*details.name))
        columns.insert(u"name"_s, details.name->trimmed());
    optional("phone", details.phone);
    optional("email", details.email);
    columns.insert(u"country"_s, details.country);
    columns.insert(u"region"_s, details.region);
    columns.insert(u"city"_s, details.city);
    columns.insert(u"address"_s, details.address);
    optional("owner_name", details.ownerName);
    optional("registration_number", details.registrationNumber);
    if (details.vicePrincipalCount)
        columns.insert(u"vice_principal_count"_s, *details.vicePrincipalCount);
    columns.insert(u"principal_name"_s, details.principalName);
    columns.insert(u"principal_phone"_s, details.principalPhone);
    optional("type", details.type);
    if (details.termCount)
        columns.insert(u"term_count"_s, *details.termCount);
    if (details.categories)
        columns.insert(u"categories"_s, QJsonArray::fromStringList(*details.categories));
    if (details.defaultLanguage
        && (*details.defaultLanguage == u"en" || *details.defaultLanguage == u"fr"
            || *details.defaultLanguage == u"bilingual"))
        columns.insert(u"default_language"_s, *details.defaultLanguage);
    if (details.shortName && !blank(*details.shortName))
        columns.insert(u"short_name"_s, normalisedShortName(*details.shortName));
    return columns;
}

const std::vector<DocumentKind>& documentKinds()
{
    // Two kinds share the category "principal", so the document type is what tells them apart.
    static const std::vector<DocumentKind> kinds = {
        {u"school"_s, u"school_license"_s},
        {u"principal"_s, u"principal_id"_s},
        {u"principal"_s, u"teaching_license"_s},
    };
    return kinds;
}

QString documentPath(
    const QString& schoolId, const QString& category, const QString& docType, qint64 epochMs, const QString& fileName)
{
    // For "s1", "principal", "principal_id", 1700 and "scan.final.PDF" the result is
    // "s1/principal/principal_id_1700.PDF".
    const qsizetype dot = fileName.lastIndexOf(u'.');
    const QString extension = dot < 0 ? u"bin"_s : fileName.mid(dot + 1);
    return schoolId + u'/' + category + u'/' + docType + u'_' + QString::number(epochMs) + u'.' + extension;
}

} // namespace quillora::school
