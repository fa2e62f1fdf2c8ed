/*
 * Decides whether a caller may write a report card at a given status, and whether a caller may
 * reach the stored document of a card. A write is judged by the place of its status in one ordered
 * list: the old and the new status become indexes, a smaller new index is a step backwards, and
 * mayTake says whether the caller's roles allow the new one. Document access is read from the
 * segments of the path, and for a family also from the card's row and the fee hold.
 */
#include "policy/report_card_rules.h"

#include "catalog/catalog.h"
#include "policy/results_hold.h"

#include <algorithm>
#include <array>

namespace quillora::backend {

namespace {

// The order is the workflow itself. The indexes are compared to find backward steps and are the
// case labels in mayTake, so a status added or moved here changes both.
constexpr std::array<const char*, 5> statuses = {"draft", "issued", "vp_signed", "signed", "released"};

// A missing status counts as "draft", index 0. An unknown word gives -1, which is refused as a
// target on insert and on update.
int orderOf(const std::optional<std::string>& status)
{
    const std::string text = status.value_or("draft");
    for (std::size_t i = 0; i < statuses.size(); ++i) {
        if (text == statuses[i])
            return int(i);
    }
    return -1;
}

std::optional<std::string> textOf(const SqlValue& value)
{
    if (const auto* text = std::get_if<std::string>(&value))
        return *text;
    return std::nullopt;
}

bool holds(
    const AccessContext& context, const std::optional<std::string>& school, std::initializer_list<const char*> roles)
{
    if (!school)
        return false;
    const auto found = context.schoolRoles.find(*school);
    if (found == context.schoolRoles.end())
        return false;
    return std::any_of(roles.begin(), roles.end(), [&](const char* role) { return found->second.count(role) > 0; });
}

// Goes by the pupil's current class, so the right passes to another class master when the pupil
// changes class. A pupil without a class, or a class without a master, gives false.
bool mastersClassOf(Connection& connection, const AccessContext& context, const std::optional<std::string>& studentId)
{
    if (!studentId)
        return false;
    const auto master = connection.scalar("SELECT c.class_master_person_id FROM student s JOIN sub_class c "
                                          "ON c.id = s.current_sub_class_id WHERE s.id = ?1",
        {SqlValue(*studentId)});
    const auto person = master ? textOf(*master) : std::nullopt;
    return person && context.personIds.count(*person) > 0;
}

// May the caller put a card of this school and pupil at `status`?
bool mayTake(Connection& connection, const AccessContext& context, const std::optional<std::string>& school,
    const std::optional<std::string>& studentId, int status)
{
    // Index 0 falls to the default, so nobody judged here can put a card at "draft" or edit one
    // that stays there.
    switch (status) {
    case 1:
        return holds(context, school, {"principal", "proprietor"}) || mastersClassOf(connection, context, studentId);
    case 2:
        return holds(context, school, {"vice_principal"});
    case 3:
    case 4:
        return holds(context, school, {"principal", "proprietor"});
    default:
        return false;
    }
}

std::optional<SqlValue> valueOf(
    const std::vector<std::pair<const ColumnDef*, SqlValue>>& values, const std::string& column)
{
    for (const auto& [def, value] : values) {
        if (def->name == column)
            return value;
    }
    return std::nullopt;
}

Policy::Refusal notPermitted()
{
    return {"42501", "permission denied for table report_card", {}};
}

} // namespace

std::optional<Policy::Refusal> refusedReportCardWrite(Connection& connection, const TableDef& table,
    const std::vector<std::int64_t>& rowids, const std::vector<std::pair<const ColumnDef*, SqlValue>>& values,
    const AccessContext& context, bool inserting)
{
    if (table.name != "report_card" || context.platformWriter())
        return std::nullopt;
    const std::optional<SqlValue> newStatus = valueOf(values, "status");
    if (inserting) {
        const int status = orderOf(newStatus ? textOf(*newStatus) : std::nullopt);
        const auto school = valueOf(values, "school_id");
        const auto student = valueOf(values, "student_id");
        // A new card has to start at "issued" or later: without a status orderOf gives 0, and the
        // card is refused before any role is looked up.
        if (status < 1
            || !mayTake(connection, context, school ? textOf(*school) : std::nullopt,
                student ? textOf(*student) : std::nullopt, status))
            return notPermitted();
        return std::nullopt;
    }
    for (const auto rowid : rowids) {
        // The stored row supplies the status before the change, so this must run before the update
        // is applied. Afterwards the old and new status would be equal and no backward step would
        // show.
        Statement row = connection.prepare("SELECT school_id, student_id, status FROM report_card WHERE rowid = ?1");
        row.bindAll({SqlValue(rowid)});
        if (!row.step())
            continue;
        const auto school = textOf(row.value(0));
        const auto student = textOf(row.value(1));
        const auto current = textOf(row.value(2));
        const int from = orderOf(current);
        // An update that leaves the status alone is judged as if it set the present one again, so
        // editing a "vp_signed" card takes a vice-principal.
        const int to = newStatus ? orderOf(textOf(*newStatus)) : from;
        if (to < 0)
            return notPermitted();
        // From "signed" (3) to "issued" (1) is refused with "report_card_status:signed"; from
        // "signed" to "released" (4) goes on to the role check.
        if (to < from)
            return Policy::Refusal {"23514", "report_card_status:" + current.value_or("draft"), {}};
        if (!mayTake(connection, context, school, student, to))
            return notPermitted();
    }
    return std::nullopt;
}

bool reportCardObjectAllowed(
    Connection& connection, const AccessContext& context, const std::string& path, unsigned access)
{
    const std::string school = path.substr(0, path.find('/'));
    // Whatever is not exactly a read, a combined access included, takes a leader of the school.
    if (access != readAccess)
        return context.leaderSchools.count(school) > 0;
    if (context.staffSchools.count(school))
        return true;
    // For "s1/p7/2-term.pdf" the school is "s1", start is 3, end is 5 and the pupil is "p7". A
    // path without a second slash leaves the pupil empty, which refuses a family.
    const std::size_t start = school.size() + 1;
    const std::size_t end = path.find('/', start);
    const std::string student = end == std::string::npos ? std::string() : path.substr(start, end - start);
    if (student.empty() || !context.studentIds.count(student))
        return false;
    // A family reads a released card whose results unpaid fees do not hold back.
    return connection
               .scalar("SELECT 1 FROM report_card WHERE school_id = ?1 AND student_id = ?2 AND pdf_path = ?3 "
                       "AND status = 'released'",
                   {SqlValue(school), SqlValue(student), SqlValue(path)})
               .has_value()
        && !resultsHeldByFees(connection, school, student);
}

} // namespace quillora::backend
