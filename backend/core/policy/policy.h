#pragma once

#include "db/database.h"
#include "http/caller.h"

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace quillora::backend {

class Catalog;
class Connection;
class SqlParams;
struct ColumnDef;
struct TableDef;

enum Access : unsigned {
    readAccess = 1,
    insertAccess = 2,
    updateAccess = 4,
    deleteAccess = 8,
    writeAccess = insertAccess | updateAccess | deleteAccess,
    fullAccess = readAccess | writeAccess,
};

// What the access rules need to know of a caller, read once per request inside its transaction.
struct AccessContext {
    std::string uid; // empty: anonymous
    std::string platformRole; // super_admin, platform_admin, monitor, or empty
    std::set<std::string> personIds; // the caller's person rows
    std::set<std::string> staffSchools; // schools where the caller holds an active staff role
    std::set<std::string> leaderSchools; // schools the caller leads as active principal or proprietor
    std::set<std::string> managerSchools; // schools whose set-up the caller manages (leaders, vice-principal, IT)
    std::set<std::string> officeSchools; // schools whose pupil register the caller keeps (the office roles)
    std::set<std::string> memberSchools; // schools the caller belongs to in any role (staff, parent, pupil)
    std::set<std::string> studentIds; // the caller's linked children and own pupil records
    std::map<std::string, std::set<std::string>> schoolRoles; // the caller's active staff roles, by school
    std::set<std::string> paySchools; // schools where the caller holds a role that sees pay
    std::set<std::string> ownStudentIds; // the caller's own pupil records (not their children's)
    std::set<std::string> classIds; // classes the caller sits in, teaches or is class master of

    bool platformReader() const { return !platformRole.empty(); }
    bool platformWriter() const { return platformRole == "super_admin" || platformRole == "platform_admin"; }
};

// One way a row may be reached: through its school, a linked pupil, the caller's own ids, or another table.
struct AccessTerm {
    enum class Kind {
        staffSchool, // column holds a school where the caller is staff
        leaderSchool, // column holds a school the caller leads (principal or proprietor)
        managerSchool, // column holds a school whose set-up the caller manages
        officeSchool, // column holds a school whose pupil register the caller keeps
        memberSchool, // column holds a school the caller belongs to
        linkedStudent, // column holds one of the caller's children or own pupil records
        ownUser, // column holds the caller's user id
        ownPerson, // column holds one of the caller's person ids
        staffSomewhere, // the caller is staff of some school
        signedIn, // any signed-in caller
        anyone, // also anonymous callers
        via, // column points at a row of `table` that `inner` reaches
        referencedBy, // a row of `table` whose `targetColumn` points here is reached by `inner`
        roleWriter, // a role row of a school where the caller may write that role for that person
        paySchool, // column holds a school where the caller sees pay
        staffWithoutPay, // column holds a school where the caller is staff and does not see pay
        roleSchool, // column holds a school where the caller holds one of `roles`
        ownPupil, // column holds one of the caller's own pupil records
        classMember, // column holds a class the caller sits in, teaches or is class master of
    };
    Kind kind = Kind::anyone;
    std::string column;
    unsigned access = readAccess;
    std::string table;
    std::string targetColumn;
    std::shared_ptr<const AccessTerm> inner;
    std::vector<std::string> roles; // for roleSchool
    // Also required: each column equals its value (or IS NULL when it has none).
    std::vector<std::pair<std::string, std::optional<std::string>>> when;
    // A term of `kind` on `column`, granting `access` (to holders of `roles`, for roleSchool).
    static AccessTerm of(Kind kind, std::string column, unsigned access, std::vector<std::string> roles = {})
    {
        AccessTerm term;
        term.kind = kind;
        term.column = std::move(column);
        term.access = access;
        term.roles = std::move(roles);
        return term;
    }
};

// The access rules, in one place, standing for the hosted row-level security (and, later, deciding which
// rows each device receives). Reads outside the rules are filtered out; writes outside them answer 42501.
class Policy {
public:
    explicit Policy(const Catalog& catalog);

    AccessContext context(Connection& connection, const Caller& caller) const;

    // An SQL truth expression: may the caller have `access` to the row of `table` named `alias`?
    std::string predicate(const TableDef& table, const std::string& alias, unsigned access,
        const AccessContext& context, SqlParams& params) const;

    // May the caller write `value` (nullopt: NULL) into `column` of `table`? A few columns hold the platform's
    // decisions, such as a school's verification: only platform operators set them, and a school may only
    // submit itself for review ("pending").
    // Staff and student codes are the server's to assign: nobody writes them, a new row gets one (`inserting`
    // allows leaving them empty).
    bool mayWriteColumn(const TableDef& table, const std::string& column, const std::optional<std::string>& value,
        const AccessContext& context, bool inserting) const;

    // The rule for every row a school writes (by REST, by a procedure or by a device's upload): each reference
    // in `columns` of `row` (a column's text, nullopt for NULL) must name a row of the row's own school, and a
    // person only when that person is the caller, already belongs to the school, or is a new record nobody else
    // has. The row's school is its `school_id`, or, for rows without one, the school of the rows it names.
    // Answers the first column that breaks the rule, or nothing. Platform operators are not held to it.
    using RowValues = std::map<std::string, std::optional<std::string>>;
    std::optional<std::string> refusedReference(Connection& connection, const TableDef& table, const RowValues& row,
        const std::vector<std::string>& columns, const AccessContext& context) const;

    // The SQL that reads `column` of the row `alias` of `table` for the caller: the column itself, or NULL where
    // the caller may not see it (a salary outside the schools where the caller sees pay).
    std::string readableColumn(const TableDef& table, const std::string& alias, const std::string& column,
        const AccessContext& context, SqlParams& params) const;
    // Columns delivered as NULL to the devices of staff who do not see pay (in the "nopay:" buckets).
    static const std::vector<std::string>& payColumns(const std::string& table);
    // May the caller write a pay column of a row of `schoolId`? Only in a school where the caller sees pay.
    bool mayWritePay(const std::optional<std::string>& schoolId, const AccessContext& context) const;
    // Why a write of staff payments is refused, as a database error would say it: "42501" when the caller may
    // not take the step (quillora_domain/staff/staff_payment_steps.h: who requests, decides and pays) or sets
    // what the step does not set, "23514" with the message "payment_status:<status>" when the payment is no longer
    // at the step's starting status (decided or paid on another device). Rewriting what a row already holds
    // passes. Nothing for other tables and for platform writers.
    struct Refusal {
        std::string code;
        std::string message;
        std::string details;
    };
    std::optional<Refusal> refusedPaymentWrite(Connection& connection, const TableDef& table,
        const std::vector<std::int64_t>& rowids, const std::vector<std::pair<const ColumnDef*, SqlValue>>& values,
        const AccessContext& context, bool inserting) const;
    // Columns that only a school's leaders change: every column of the school row (its name, contacts and the
    // language its documents are issued in) but the timetable settings, which its other managers change too.
    static bool leaderColumn(const std::string& table, const std::string& column);
    // Does the caller lead `schoolId` (principal or proprietor), or is a platform writer?
    bool leads(const std::optional<std::string>& schoolId, const AccessContext& context) const;

    // Values no row may hold whoever writes them, such as a coefficient that is not a positive number: false
    // refuses the write as a broken check constraint.
    bool acceptsValue(const TableDef& table, const std::string& column, const SqlValue& value) const;
    // A written value in the one form rows keep it: a pupil's `gender` and a person's `sex` written as a word
    // domain::people::genderOf reads ("male", "Fille") become "M" or "F"; every other value is kept as written.
    static SqlValue keptValue(const TableDef& table, const std::string& column, SqlValue value);

    // Why deleting these rows of `table` would orphan a school's records ("student_has_records", "has_pupils",
    // "has_marks", "has_lesson_registers", "has_tests"), the code a device recognises after "delete_blocked:"; nothing
    // when they may go. Whoever asks, levels, classes, subjects and offerings are kept while pupils sit in them or
    // marks or registers hang from them, and a pupil while marks, report cards, payments or registers name them.
    std::optional<std::string> deleteBlocker(
        Connection& connection, const TableDef& table, const std::vector<std::int64_t>& rowids) const;

    // Storage objects: a bucket and an object path (already checked for form). In "avatars" a user writes only
    // their own folder, and it is read by them and by the members of their schools; a school's branding pictures
    // are read by its members and written by its managers; a signer's pictures ("signatures",
    // "<school>/<person>/...") are read by the school's staff and written and removed by the signer alone.
    bool storageAllowed(Connection& connection, const AccessContext& context, const std::string& bucket,
        const std::string& path, unsigned access) const;

    const std::vector<AccessTerm>& termsOf(const std::string& table) const;

    static const std::vector<std::string>& staffRoles();
    // The roles that lead a school: they alone grant and withdraw roles there.
    static const std::vector<std::string>& leaderRoles();
    // The roles that set up a school's levels, classes, subjects, offerings, departments and teaching.
    static const std::vector<std::string>& managerRoles();
    // The office roles that see every pupil and keep the pupil register.
    static const std::vector<std::string>& officeRoles();

private:
    std::string term(
        const AccessTerm& term, const std::string& alias, const AccessContext& context, SqlParams& params) const;

    std::string roleWriterTerm(const std::string& alias, const AccessContext& context, SqlParams& params) const;
    bool personMayBeNamed(Connection& connection, const std::string& table, const std::string& personId,
        const std::optional<std::string>& school, const AccessContext& context) const;

    const Catalog& m_catalog;
    std::map<std::string, std::vector<AccessTerm>> m_terms;
};

} // namespace quillora::backend
