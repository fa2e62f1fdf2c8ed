/*
 * Decides who may see and write scholarships, organisations' offers and applications, and sends
 * notices when an application arrives or changes status. scholarshipRules gives the broad access
 * terms of a table; refusedScholarshipWrite narrows them by looking at the written values and the
 * stored rows, first for allowed words, then by a check that depends on the table and on insert or
 * update. noteScholarshipEvents writes the notices. On an update, both of these compare new values
 * with stored ones, so they have to run before the change is applied.
 */
#include "policy/scholarship_rules.h"

#include "catalog/catalog.h"

#include <map>
#include <memory>
#include <set>

namespace quillora::backend {

namespace {

using Kind = AccessTerm::Kind;
using ScholarshipValues = std::vector<std::pair<const ColumnDef*, SqlValue>>;

AccessTerm scholarshipTerm(Kind kind, const std::string& column, unsigned access)
{
    return AccessTerm::of(kind, column, access);
}

// The outer and the inner term each keep their own access: organisationOwner carries readAccess,
// yet an offer reached through it is granted fullAccess. The inner term is copied, so a via term
// can itself be wrapped in another, as the applications do.
AccessTerm scholarshipVia(const std::string& column, const std::string& table, const AccessTerm& inner, unsigned access)
{
    AccessTerm made = scholarshipTerm(Kind::via, column, access);
    made.table = table;
    made.inner = std::make_shared<AccessTerm>(inner);
    return made;
}

// Works on a copy and adds to its conditions, so a caller can append more to the result.
AccessTerm scholarshipWhenOpen(AccessTerm term)
{
    term.when.emplace_back("status", std::string("open"));
    return term;
}

// The school roles that publish their school's scholarships and decide the applications to them.
const std::vector<std::string>& scholarshipPublisherRoles()
{
    static const std::vector<std::string> roles = {"principal", "vice_principal", "proprietor"};
    return roles;
}

// Serves both as a term on scholarships and, with read access, as the inner term for applications
// to them.
AccessTerm scholarshipPublishers(unsigned access)
{
    AccessTerm made = scholarshipTerm(Kind::roleSchool, "school_id", access);
    made.roles = scholarshipPublisherRoles();
    return made;
}

AccessTerm organisationOwner()
{
    return scholarshipTerm(Kind::ownUser, "auth_user_id", readAccess);
}

// The words a column may hold (NULL reads as the first for the optional ones).
const std::set<std::string>* scholarshipWords(const std::string& table, const std::string& column)
{
    // Keyed by table and column, since the same column differs between tables: "tuition" is a
    // reward of a scholarship but not of an organisation's offer.
    static const std::map<std::pair<std::string, std::string>, std::set<std::string>> words = {
        {{"scholarship", "audience"}, {"platform", "school", "class"}},
        {{"scholarship", "basis"}, {"automatic", "merit", "application"}},
        {{"scholarship", "reward_type"}, {"cash", "tuition", "materials", "books", "prize"}},
        {{"scholarship", "status"}, {"open", "closed"}},
        {{"org_offer", "kind"}, {"scholarship", "donation"}},
        {{"org_offer", "reward_type"}, {"cash", "materials", "books", "prize"}},
        {{"org_offer", "status"}, {"active", "closed"}},
        {{"scholarship_application", "status"}, {"submitted", "recommended", "shortlisted", "awarded", "rejected"}},
    };
    const auto found = words.find({table, column});
    // The pointer leads into the static map, so it stays valid after the call. Null means that the
    // column is not limited to a list.
    return found == words.end() ? nullptr : &found->second;
}

bool isScholarshipTable(const std::string& table)
{
    return table == "scholarship" || table == "scholarship_application" || table == "org_offer";
}

Policy::Refusal scholarshipDenied(const std::string& table)
{
    return {"42501", "permission denied for table " + table, {}};
}

// Worded as PostgreSQL reports a failed check, with the constraint named after table and column: a
// wrong basis of a scholarship names "scholarship_basis_check".
Policy::Refusal scholarshipCheck(const std::string& table, const std::string& column)
{
    return {"23514",
        "new row for relation \"" + table + "\" violates check constraint \"" + table + "_" + column + "_check\"", {}};
}

// Tells a column that is written without a text value from one that is not written at all;
// scholarshipValue gives nothing for both. Update checks ask this first, to know whether the new
// or the stored value counts.
bool scholarshipWrites(const ScholarshipValues& values, const std::string& column)
{
    for (const auto& [written, value] : values)
        if (written->name == column)
            return true;
    return false;
}

std::optional<std::string> scholarshipValue(const ScholarshipValues& values, const std::string& column)
{
    for (const auto& [written, value] : values)
        if (written->name == column)
            return sqlText(value);
    return std::nullopt;
}

// A missing row and a value without text both give nothing. Queries that must tell the two apart
// use coalesce, so that an existing row yields some text.
std::optional<std::string> scholarshipText(
    Connection& connection, const std::string& sql, const std::vector<SqlValue>& params)
{
    const auto value = connection.scalar(sql, params);
    return value ? sqlText(*value) : std::nullopt;
}

bool scholarshipFound(Connection& connection, const std::string& sql, const std::vector<SqlValue>& params)
{
    return connection.scalar(sql, params).has_value();
}

// One publisher role in that very school is enough; a role held in another school does not count.
// No school gives false, which is how an organisation's scholarship comes out.
bool publishesFor(const AccessContext& context, const std::optional<std::string>& school)
{
    if (!school)
        return false;
    const auto roles = context.schoolRoles.find(*school);
    if (roles == context.schoolRoles.end())
        return false;
    for (const auto& role : scholarshipPublisherRoles())
        if (roles->second.count(role))
            return true;
    return false;
}

// Values without text pass, so a NULL is not refused here. The first word outside its list decides
// the refusal.
std::optional<Policy::Refusal> refusedWords(const std::string& table, const ScholarshipValues& values)
{
    for (const auto& [column, value] : values) {
        const auto* words = scholarshipWords(table, column->name);
        const auto text = sqlText(value);
        if (words && text && !words->count(*text))
            return scholarshipCheck(table, column->name);
    }
    return std::nullopt;
}

// A target class belongs to the target school.
bool classOfSchool(
    Connection& connection, const std::optional<std::string>& subClass, const std::optional<std::string>& school)
{
    // No target class is fine whatever the school, but a class without a school to check it
    // against is refused.
    if (!subClass)
        return true;
    return school
        && scholarshipFound(
            connection, "SELECT 1 FROM sub_class WHERE id = ?1 AND school_id = ?2", {*subClass, *school});
}

// An organisation writes for itself once approved, and aims only at schools that take part in its programmes.
bool organisationMayPublish(Connection& connection, const AccessContext& context, const std::string& organisation,
    const std::optional<std::string>& targetSchool)
{
    // Ownership and approval are tested in one query, so an organisation that loses its approval
    // can no longer change what it published earlier either.
    if (!scholarshipFound(connection,
            "SELECT 1 FROM organization WHERE id = ?1 AND auth_user_id = ?2 AND status = 'approved'",
            {organisation, context.uid}))
        return false;
    // Without a target school there is no school whose consent is needed.
    return !targetSchool
        || scholarshipFound(
            connection, "SELECT 1 FROM school WHERE id = ?1 AND accepts_org_programs = 1", {*targetSchool});
}

std::optional<Policy::Refusal> refusedNewScholarship(
    Connection& connection, const ScholarshipValues& values, const AccessContext& context)
{
    const auto organisation = scholarshipValue(values, "organization_id");
    const auto school = scholarshipValue(values, "school_id");
    const auto targetSchool = scholarshipValue(values, "target_school_id");
    const auto targetClass = scholarshipValue(values, "target_sub_class_id");
    // Exactly one of the two must own the scholarship: both set or both missing makes the two
    // sides equal and is refused.
    if (organisation.has_value() == school.has_value())
        return scholarshipDenied("scholarship");
    if (organisation) {
        // The class is checked against the target school, so an organisation that names a class
        // must name its school too.
        if (!organisationMayPublish(connection, context, *organisation, targetSchool)
            || !classOfSchool(connection, targetClass, targetSchool))
            return scholarshipDenied("scholarship");
        return std::nullopt;
    }
    // A school's own offer is for its own pupils: the whole school or one of its classes.
    if (!publishesFor(context, school) || (targetSchool && targetSchool != school)
        || scholarshipValue(values, "audience") == "platform" || !classOfSchool(connection, targetClass, school))
        return scholarshipDenied("scholarship");
    return std::nullopt;
}

// Applies the rules of a new scholarship's owner and target to the row as it would stand after the
// update. One row that fails refuses the whole write.
std::optional<Policy::Refusal> refusedScholarshipChange(Connection& connection, const std::vector<std::int64_t>& rowids,
    const ScholarshipValues& values, const AccessContext& context)
{
    for (const auto rowid : rowids) {
        // The owner is taken from the stored row, so the caller's right is judged by whose
        // scholarship it is now and not by what the update claims.
        const auto organisation = scholarshipText(
            connection, "SELECT organization_id FROM scholarship WHERE rowid = ?1", {SqlValue(rowid)});
        const auto school
            = scholarshipText(connection, "SELECT school_id FROM scholarship WHERE rowid = ?1", {SqlValue(rowid)});
        // Whose offer it is never changes.
        if ((scholarshipWrites(values, "organization_id")
                && scholarshipValue(values, "organization_id") != organisation)
            || (scholarshipWrites(values, "school_id") && scholarshipValue(values, "school_id") != school))
            return scholarshipDenied("scholarship");
        // A written value counts even when it clears the column. If an organisation clears the
        // target school but leaves a target class stored, classOfSchool gets a class without a
        // school and the update is refused.
        const auto targetSchool = scholarshipWrites(values, "target_school_id")
            ? scholarshipValue(values, "target_school_id")
            : scholarshipText(
                connection, "SELECT target_school_id FROM scholarship WHERE rowid = ?1", {SqlValue(rowid)});
        const auto targetClass = scholarshipWrites(values, "target_sub_class_id")
            ? scholarshipValue(values, "target_sub_class_id")
            : scholarshipText(
                connection, "SELECT target_sub_class_id FROM scholarship WHERE rowid = ?1", {SqlValue(rowid)});
        // The conditional binds more loosely than &&, so each branch is a whole chain of
        // conditions: the first for an organisation's scholarship, the second for a school's own.
        const bool allowed = organisation ? organisationMayPublish(connection, context, *organisation, targetSchool)
                && classOfSchool(connection, targetClass, targetSchool)
                                          : publishesFor(context, school) && (!targetSchool || targetSchool == school)
                && classOfSchool(connection, targetClass, school);
        if (!allowed)
            return scholarshipDenied("scholarship");
    }
    return std::nullopt;
}

// Who recommends names themselves, in their own school, for a pupil of that school; a pupil applies for
// themselves, to a scholarship open to applications. Either way the scholarship is open and aimed at the pupil.
std::optional<Policy::Refusal> refusedNewApplication(
    Connection& connection, const ScholarshipValues& values, const AccessContext& context)
{
    const std::string table = "scholarship_application";
    const auto scholarship = scholarshipValue(values, "scholarship_id");
    const auto student = scholarshipValue(values, "student_id");
    const auto status = scholarshipValue(values, "status");
    // An application starts as "submitted", either by saying so or by leaving the status out; it
    // cannot arrive already decided.
    if (!scholarship || !student || (status && *status != "submitted"))
        return scholarshipDenied(table);
    // With coalesce, a scholarship whose status is NULL gives empty text, so having no value here
    // means that there is no such scholarship.
    const auto offerStatus
        = scholarshipText(connection, "SELECT coalesce(status, '') FROM scholarship WHERE id = ?1", {*scholarship});
    const auto pupilSchool = scholarshipText(connection, "SELECT school_id FROM student WHERE id = ?1", {*student});
    if (!offerStatus || !pupilSchool)
        return scholarshipDenied(table);
    // A NULL in the scholarship's school or target columns sets no limit. A scholarship with
    // target school A and no target class fits each pupil of A; with class A1 as well, it fits
    // only pupils whose current class is A1. The two ids reduce the cross join to one pair at
    // most.
    const bool aimed = scholarshipFound(connection,
        "SELECT 1 FROM scholarship s, student p WHERE s.id = ?1 AND p.id = ?2 "
        "AND (s.school_id IS NULL OR s.school_id = p.school_id) "
        "AND (s.target_school_id IS NULL OR s.target_school_id = p.school_id) "
        "AND (s.target_sub_class_id IS NULL OR s.target_sub_class_id = p.current_sub_class_id)",
        {*scholarship, *student});
    if (!aimed)
        return scholarshipDenied(table);
    // Comes after the aim check, so a closed scholarship that was not aimed at the pupil is
    // reported as denied, and only one aimed at the pupil is reported as not open.
    if (*offerStatus != "open")
        return scholarshipCheck(table, "scholarship_open");
    const auto school = scholarshipValue(values, "school_id");
    const auto appliedBy = scholarshipValue(values, "applied_by");
    const auto recommendedBy = scholarshipValue(values, "recommended_by");
    // Any one of the three columns makes this a recommendation, and then all three must fit: the
    // pupil's school, where the caller is staff, and one of the caller's own persons as both
    // applicant and recommender. pupilSchool is known to be set here, so a missing school differs
    // from it and is refused before it is dereferenced.
    if (school || appliedBy || recommendedBy) {
        if (school != pupilSchool || !context.staffSchools.count(*school) || !appliedBy
            || !context.personIds.count(*appliedBy) || recommendedBy != appliedBy)
            return scholarshipDenied(table);
    } else {
        const bool ownRecord = scholarshipFound(
            connection, "SELECT 1 FROM student WHERE id = ?1 AND auth_user_id = ?2", {*student, context.uid});
        // A NULL basis counts as "application". Scholarships given on merit or automatically take
        // recommendations but no application from the pupil.
        const bool byApplication = scholarshipFound(connection,
            "SELECT 1 FROM scholarship WHERE id = ?1 AND coalesce(basis, 'application') = 'application'",
            {*scholarship});
        if (!ownRecord || !byApplication)
            return scholarshipDenied(table);
    }
    // Tested last, so a caller who may not apply is denied without being told that an application
    // exists.
    if (scholarshipFound(connection,
            "SELECT 1 FROM scholarship_application WHERE scholarship_id = ?1 AND student_id = ?2",
            {*scholarship, *student}))
        return Policy::Refusal {"23505",
            "duplicate key value violates unique constraint \"scholarship_application_scholarship_id_student_id_key\"",
            {}};
    return std::nullopt;
}

// The statuses the caller may give one application: the offering organisation decides, the offering school's
// leaders decide their own offers, and the pupil's school reviews.
std::set<std::string> settableStatuses(Connection& connection, std::int64_t rowid, const AccessContext& context)
{
    // The rights add up: a caller who fits several of the cases below may set the statuses of
    // each. "submitted" is in none of them, so an application cannot be put back to its start.
    std::set<std::string> statuses;
    const auto owner = scholarshipText(connection,
        "SELECT o.auth_user_id FROM scholarship_application a JOIN scholarship s ON s.id = a.scholarship_id "
        "JOIN organization o ON o.id = s.organization_id WHERE a.rowid = ?1",
        {SqlValue(rowid)});
    // The inner joins give no owner for a school's own scholarship, so this case is passed over
    // there.
    if (owner && *owner == context.uid)
        statuses.insert({"awarded", "rejected"});
    const auto offeringSchool = scholarshipText(connection,
        "SELECT s.school_id FROM scholarship_application a JOIN scholarship s ON s.id = a.scholarship_id "
        "WHERE a.rowid = ?1",
        {SqlValue(rowid)});
    if (publishesFor(context, offeringSchool))
        statuses.insert({"recommended", "shortlisted", "awarded", "rejected"});
    const auto school = scholarshipText(
        connection, "SELECT school_id FROM scholarship_application WHERE rowid = ?1", {SqlValue(rowid)});
    // The pupil's school may recommend, shortlist or reject, but awarding is left to whoever
    // offers the scholarship. An application pupils make for themselves is accepted without a
    // school_id, so this case adds nothing for it.
    if (school && context.staffSchools.count(*school))
        statuses.insert({"recommended", "shortlisted", "rejected"});
    return statuses;
}

std::optional<Policy::Refusal> refusedApplicationChange(Connection& connection, const std::vector<std::int64_t>& rowids,
    const ScholarshipValues& values, const AccessContext& context)
{
    const std::string table = "scholarship_application";
    // Everything but the status is fixed once the application exists. One other column refuses the
    // whole update, even if its value would stay the same.
    for (const auto& [column, value] : values)
        if (column->name != "status" && column->name != "updated_at")
            return scholarshipDenied(table);
    const auto status = scholarshipValue(values, "status");
    // An update of updated_at alone ends here and needs no right to set a status.
    if (!scholarshipWrites(values, "status"))
        return std::nullopt;
    // Reached when the status is written without a text value, such as clearing it.
    if (!status)
        return scholarshipDenied(table);
    for (const auto rowid : rowids) {
        // Rights are worked out for each application, since one update may cover applications to
        // different scholarships. A single refusal stops them all.
        if (!settableStatuses(connection, rowid, context).count(*status))
            return scholarshipDenied(table);
    }
    return std::nullopt;
}

// An offer has no school as owner, so unlike a scholarship it must name an organisation.
std::optional<Policy::Refusal> refusedNewOffer(
    Connection& connection, const ScholarshipValues& values, const AccessContext& context)
{
    const auto organisation = scholarshipValue(values, "organization_id");
    if (!organisation
        || !organisationMayPublish(connection, context, *organisation, scholarshipValue(values, "target_school_id")))
        return scholarshipDenied("org_offer");
    return std::nullopt;
}

// Runs on the caller's connection, so the notice is kept or rolled back together with a
// transaction open there.
void notify(Connection& connection, const std::string& recipient, const std::string& title, const std::string& body)
{
    connection
        .prepare("INSERT INTO notification (recipient_auth_uid, title, body, category, link_section) "
                 "VALUES (?1, ?2, ?3, 'scholarship', 'scholarships')")
        .bindAll({recipient, title, body})
        .run();
}

// The notice's title, in both languages, for an application that reached `status`.
std::string statusNotice(const std::string& status)
{
    static const std::map<std::string, std::string> titles = {
        {"awarded", "Scholarship awarded / Bourse attribuée"},
        {"rejected", "Scholarship application not retained / Candidature à une bourse non retenue"},
        {"shortlisted", "Shortlisted for a scholarship / Présélection pour une bourse"},
        {"recommended", "Recommended for a scholarship / Recommandation pour une bourse"},
        {"submitted", "Scholarship application received / Candidature à une bourse reçue"},
    };
    const auto found = titles.find(status);
    // An unlisted status gets the title for "submitted". That key has to stay in the map, or at()
    // would throw.
    return found == titles.end() ? titles.at("submitted") : found->second;
}

} // namespace

// These terms say which rows a caller may reach at all; which values may be written is left to
// refusedScholarshipWrite. Anything granted too narrowly here cannot be made up for there.
std::optional<std::vector<AccessTerm>> scholarshipRules(const std::string& table)
{
    // Offers are the one table here granted fullAccess; for scholarships and applications no term
    // goes beyond read, insert and update.
    if (table == "org_offer")
        return std::vector {scholarshipVia("organization_id", "organization", organisationOwner(), fullAccess),
            scholarshipTerm(Kind::staffSchool, "target_school_id", readAccess)};
    if (table == "scholarship") {
        // An open scholarship is read by everybody when it is aimed at nobody in particular, else by the members
        // of the school that offers it or that it is aimed at; a school's staff see all of their school's.
        AccessTerm everybody = scholarshipWhenOpen(scholarshipTerm(Kind::signedIn, {}, readAccess));
        // These conditions join the "open" one already on the term, so a scholarship must be open
        // and name neither an offering nor a target school to be read by everyone signed in.
        everybody.when.emplace_back("school_id", std::nullopt);
        everybody.when.emplace_back("target_school_id", std::nullopt);
        return std::vector {everybody,
            scholarshipWhenOpen(scholarshipTerm(Kind::memberSchool, "school_id", readAccess)),
            scholarshipWhenOpen(scholarshipTerm(Kind::memberSchool, "target_school_id", readAccess)),
            scholarshipTerm(Kind::staffSchool, "school_id", readAccess),
            scholarshipPublishers(readAccess | insertAccess | updateAccess),
            scholarshipVia(
                "organization_id", "organization", organisationOwner(), readAccess | insertAccess | updateAccess)};
    }
    if (table == "scholarship_application") {
        const AccessTerm schoolStaff = scholarshipTerm(Kind::staffSchool, "school_id", readAccess);
        // A pupil's side may read and insert but not update, so an application cannot be altered
        // by the pupil once sent. The organisation is reached in two steps, from the application
        // to its scholarship and from there to the organisation's account, and like the offering
        // school it may read and update but not insert.
        return std::vector {
            scholarshipTerm(Kind::staffSchool, "school_id", readAccess | insertAccess | updateAccess),
            scholarshipTerm(Kind::linkedStudent, "student_id", readAccess | insertAccess),
            // A pupil's own application reaches the staff of the pupil's school.
            scholarshipVia("student_id", "student", schoolStaff, readAccess),
            scholarshipVia("scholarship_id", "scholarship",
                scholarshipVia("organization_id", "organization", organisationOwner(), readAccess),
                readAccess | updateAccess),
            scholarshipVia(
                "scholarship_id", "scholarship", scholarshipPublishers(readAccess), readAccess | updateAccess),
        };
    }
    return std::nullopt;
}

std::optional<Policy::Refusal> refusedScholarshipWrite(Connection& connection, const TableDef& table,
    const std::vector<std::int64_t>& rowids, const std::vector<std::pair<const ColumnDef*, SqlValue>>& values,
    const AccessContext& context, bool inserting)
{
    // Platform writers skip every check here, the allowed words included.
    if (!isScholarshipTable(table.name) || context.platformWriter())
        return std::nullopt;
    // The words come first, so a wrong word is reported as a failed check even to a caller who
    // would be denied anyway.
    if (auto refusal = refusedWords(table.name, values))
        return refusal;
    // An empty rowid list is judged as an insert, because there is no stored row to compare with.
    const bool fresh = inserting || rowids.empty();
    if (table.name == "scholarship")
        return fresh ? refusedNewScholarship(connection, values, context)
                     : refusedScholarshipChange(connection, rowids, values, context);
    if (table.name == "scholarship_application")
        return fresh ? refusedNewApplication(connection, values, context)
                     : refusedApplicationChange(connection, rowids, values, context);
    if (fresh)
        return refusedNewOffer(connection, values, context);
    // What remains is an update of offers. Each one must still belong to an approved organisation
    // of the caller and aim at a school that takes part, even if the update touches neither
    // column.
    for (const auto rowid : rowids) {
        const auto organisation
            = scholarshipText(connection, "SELECT organization_id FROM org_offer WHERE rowid = ?1", {SqlValue(rowid)});
        // The order of the conditions matters: a missing organisation is caught before it is
        // dereferenced for the publishing check. The target school is the written one if the
        // update carries it, else the stored one.
        if ((scholarshipWrites(values, "organization_id")
                && scholarshipValue(values, "organization_id") != organisation)
            || !organisation
            || !organisationMayPublish(connection, context, *organisation,
                scholarshipWrites(values, "target_school_id")
                    ? scholarshipValue(values, "target_school_id")
                    : scholarshipText(
                        connection, "SELECT target_school_id FROM org_offer WHERE rowid = ?1", {SqlValue(rowid)})))
            return scholarshipDenied("org_offer");
    }
    return std::nullopt;
}

// Tells the organisation about a new application and the pupil about a new status. The update
// branch reads the status still stored, so it has to run before the write; afterwards old and new
// would be equal and no notice would go out.
void noteScholarshipEvents(Connection& connection, const TableDef& table, const std::vector<std::int64_t>& rowids,
    const std::vector<std::pair<const ColumnDef*, SqlValue>>& values, bool inserting)
{
    if (table.name != "scholarship_application")
        return;
    // This branch uses the written values alone and does not look up the application's own row.
    if (inserting || rowids.empty()) {
        const auto scholarship = scholarshipValue(values, "scholarship_id");
        if (!scholarship)
            return;
        // A school's own scholarship has no organisation to join, so no owner is found and no
        // notice is sent for it.
        const auto owner = scholarshipText(connection,
            "SELECT o.auth_user_id FROM scholarship s JOIN organization o ON o.id = s.organization_id WHERE s.id = ?1",
            {*scholarship});
        const auto title
            = scholarshipText(connection, "SELECT coalesce(title, '') FROM scholarship WHERE id = ?1", {*scholarship});
        if (owner)
            notify(connection, *owner, "New scholarship application / Nouvelle candidature à une bourse",
                title.value_or(std::string()));
        return;
    }
    const auto status = scholarshipValue(values, "status");
    // An update that does not set a status, such as one of updated_at alone, gives no notice.
    if (!status)
        return;
    for (const auto rowid : rowids) {
        const auto before = scholarshipText(connection,
            "SELECT coalesce(status, 'submitted') FROM scholarship_application WHERE rowid = ?1", {SqlValue(rowid)});
        // Writing the same status again sends no second notice: "shortlisted" over "shortlisted"
        // is skipped, "awarded" over it is announced. A NULL status reads as "submitted", so
        // setting that word on such a row is no change.
        if (before == status)
            continue;
        const auto pupil = scholarshipText(connection,
            "SELECT p.auth_user_id FROM scholarship_application a JOIN student p ON p.id = a.student_id "
            "WHERE a.rowid = ?1",
            {SqlValue(rowid)});
        const auto title = scholarshipText(connection,
            "SELECT coalesce(s.title, '') FROM scholarship_application a JOIN scholarship s ON s.id = a.scholarship_id "
            "WHERE a.rowid = ?1",
            {SqlValue(rowid)});
        // A pupil without an account has nobody to address, so the change goes through without a
        // notice.
        if (pupil)
            notify(connection, *pupil, statusNotice(*status), title.value_or(std::string()));
    }
}

} // namespace quillora::backend
