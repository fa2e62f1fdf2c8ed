/*
 * Gives the access terms for report templates, their versions and assignments, checks the base
 * template a row names, and stamps a new version with its publisher. The stamp is an update of a
 * row that already exists, so recordPublisher has to follow the insert.
 */
#include "policy/report_template_rules.h"

#include "catalog/catalog.h"

namespace quillora::backend {

namespace {

const std::vector<std::string>& templateWriterRoles()
{
    static const std::vector<std::string> roles = {"principal", "vice_principal"};
    return roles;
}

AccessTerm term(AccessTerm::Kind kind, unsigned access)
{
    AccessTerm made;
    made.kind = kind;
    made.column = "school_id";
    made.access = access;
    // Other kinds carry no role list.
    if (kind == AccessTerm::Kind::roleSchool)
        made.roles = templateWriterRoles();
    return made;
}

// Builds a JSON array for json_each, so one SQL parameter can carry a whole set: ids a and b
// become ["a","b"], and an empty set becomes [], which matches no person.
std::string idList(const std::set<std::string>& ids)
{
    std::string list = "[";
    for (const auto& id : ids) {
        if (list.size() > 1)
            list += ',';
        list += '"';
        for (const char c : id) {
            if (c == '"' || c == '\\')
                list += '\\';
            list += c;
        }
        list += '"';
    }
    return list + "]";
}

} // namespace

std::optional<std::vector<AccessTerm>> reportTemplateRules(const std::string& table)
{
    using Kind = AccessTerm::Kind;
    if (table == "report_card_template" || table == "report_card_template_assignment")
        return std::vector {term(Kind::staffSchool, readAccess), term(Kind::roleSchool, writeAccess)};
    // Insert without update or delete is what keeps a published version as it was.
    if (table == "report_card_template_version")
        return std::vector {term(Kind::staffSchool, readAccess), term(Kind::roleSchool, insertAccess)};
    return std::nullopt;
}

bool reportTemplateValueAccepted(const std::string& table, const std::string& column, const SqlValue& value)
{
    if (column != "base_id" || (table != "report_card_template" && table != "report_card_template_assignment"))
        return true;
    if (std::holds_alternative<std::monostate>(value))
        return true;
    const auto* text = std::get_if<std::string>(&value);
    // The size test asks for a name after the prefix: "builtin:" alone is refused, "builtin:x"
    // passes.
    return text && text->size() > 8 && text->compare(0, 8, "builtin:") == 0;
}

void recordPublisher(Connection& connection, const std::string& table, std::int64_t rowid, const AccessContext& context)
{
    if (table != "report_card_template_version")
        return;
    // Ordering by person_id makes the choice stable when the caller has several persons in the
    // school.
    connection
        .prepare("UPDATE report_card_template_version SET published_by = (SELECT r.person_id FROM role_assignment r "
                 "WHERE r.school_id = report_card_template_version.school_id AND r.is_active = 1 "
                 "AND r.person_id IN (SELECT value FROM json_each(?1)) ORDER BY r.person_id LIMIT 1) WHERE rowid = ?2")
        .bindAll({SqlValue(idList(context.personIds)), SqlValue(rowid)})
        .run();
}

} // namespace quillora::backend
