#include "policy/access_rules.h"

#include "catalog/catalog.h"
#include "policy/attendance_rules.h"
#include "policy/fee_rules.h"
#include "policy/lesson_register_rules.h"
#include "policy/library_rules.h"
#include "policy/messaging_rules.h"
#include "policy/pastoral_rules.h"
#include "policy/promotion_rules.h"
#include "policy/report_template_rules.h"
#include "policy/scholarship_rules.h"
#include "policy/staff_record_rules.h"
#include "policy/timetable_rules.h"

#include <functional>
#include <set>

namespace quillora::backend {

namespace {

using Kind = AccessTerm::Kind;

AccessTerm make(Kind kind, const std::string& column, unsigned access)
{
    AccessTerm term;
    term.kind = kind;
    term.column = column;
    term.access = access;
    return term;
}

AccessTerm staff(const std::string& column, unsigned access = fullAccess)
{
    return make(Kind::staffSchool, column, access);
}

AccessTerm leader(const std::string& column, unsigned access = writeAccess)
{
    return make(Kind::leaderSchool, column, access);
}

AccessTerm manager(const std::string& column, unsigned access = writeAccess)
{
    return make(Kind::managerSchool, column, access);
}

AccessTerm office(const std::string& column, unsigned access)
{
    return make(Kind::officeSchool, column, access);
}

AccessTerm member(const std::string& column, unsigned access = readAccess)
{
    return make(Kind::memberSchool, column, access);
}

AccessTerm pupil(const std::string& column, unsigned access = readAccess)
{
    return make(Kind::linkedStudent, column, access);
}

AccessTerm ownUser(const std::string& column, unsigned access = readAccess)
{
    return make(Kind::ownUser, column, access);
}

AccessTerm ownPerson(const std::string& column, unsigned access = readAccess)
{
    return make(Kind::ownPerson, column, access);
}

AccessTerm signedIn(unsigned access = readAccess)
{
    return make(Kind::signedIn, {}, access);
}

AccessTerm when(AccessTerm term, const std::string& column, std::optional<std::string> value)
{
    term.when.emplace_back(column, std::move(value));
    return term;
}

// Rows every member of the school reads, parents and pupils included.
const std::set<std::string>& structuralTables()
{
    static const std::set<std::string> tables = {"school", "level", "sub_class", "subject", "academic_year", "term",
        "sequence", "sequence_window", "announcement"};
    return tables;
}

// A school's set-up: staff read it, its managers alone write it (a teacher names no class master, no teacher of
// an offering, no subject and no counsellor of a class of their own; the timetable has its own rules).
const std::set<std::string>& managedTables()
{
    static const std::set<std::string> tables = {"level", "sub_class", "subject", "subject_offering", "department",
        "subject_group", "subject_group_subject", "subject_group_level", "teacher_subject", "counselor_assignment"};
    return tables;
}

const std::map<std::string, std::function<std::vector<AccessTerm>()>>& ownRules()
{
    static const std::map<std::string, std::function<std::vector<AccessTerm>()>> rules = {
        {"school",
            [] {
                // The IT officer and the vice-principal change the school's timetable settings too, and nothing
                // else of the row (Policy::leaderColumn).
                return std::vector {
                    staff("id", readAccess), leader("id", updateAccess), manager("id", updateAccess), member("id")};
            }},
        // Every member of staff reads the school's pupils; the office keeps the register, and only the school's
        // leadership deletes a record.
        {"student",
            [] {
                return std::vector {staff("school_id", readAccess), office("school_id", insertAccess | updateAccess),
                    leader("school_id", deleteAccess), pupil("id"), ownUser("auth_user_id")};
            }},
        // A pupil's enrolments follow their record: the same hands keep them.
        {"enrolment",
            [] {
                return std::vector {staff("school_id", readAccess), office("school_id", insertAccess | updateAccess),
                    leader("school_id", deleteAccess), pupil("student_id")};
            }},
        // Staff see who holds which role in their school and everybody sees their own roles; a role is granted,
        // changed or withdrawn only by the school's heads, up to their own rank, and by a vice-principal within a
        // vice-principal's limits.
        {"role_assignment",
            [] {
                return std::vector {staff("school_id", readAccess), ownPerson("person_id"),
                    make(Kind::roleWriter, "school_id", writeAccess)};
            }},
        // A school's staff payments reach only the devices of the roles that see pay; the workflow's steps
        // (Policy::refusedPaymentWrite) decide who of them writes what. Nobody deletes one: "rejected" and "paid"
        // are final.
        {"staff_payment",
            [] { return std::vector {make(Kind::paySchool, "school_id", readAccess | insertAccess | updateAccess)}; }},
        // A payslip is pay: the roles that see pay keep them, and each member of staff reads their own.
        {"payslip",
            [] {
                return std::vector {make(Kind::paySchool, "school_id", fullAccess), ownPerson("person_id", readAccess)};
            }},
        {"library_category",
            [] {
                return std::vector {
                    staff("school_id"), member("school_id"), when(signedIn(), "school_id", std::nullopt)};
            }},
        {"audit_log",
            [] {
                return std::vector {staff("school_id", readAccess | insertAccess),
                    ownUser("actor_auth_uid", readAccess | insertAccess)};
            }},
        // A school files its own papers and submissions; their review is the platform's.
        {"school_verification_event",
            [] {
                return std::vector {staff("school_id", readAccess), leader("school_id", insertAccess)};
            }},
        {"school_document",
            [] {
                return std::vector {staff("school_id", readAccess), manager("school_id", insertAccess)};
            }},
        {"platform_user", [] { return std::vector {ownPerson("person_id")}; }},
        {"legal_consent",
            [] { return std::vector {ownUser("auth_user_id", readAccess | insertAccess | updateAccess)}; }},
        {"client_error_log", [] { return std::vector {make(Kind::anyone, {}, insertAccess)}; }},
        // What a school deleted is its leadership's to see and bring back.
        {"deleted_record", [] { return std::vector {leader("school_id", readAccess)}; }},
        {"signature_profile",
            [] {
                return std::vector {ownPerson("person_id", fullAccess), staff("school_id", readAccess)};
            }},
        {"notification", [] { return std::vector {ownUser("recipient_auth_uid", readAccess | updateAccess)}; }},
        {"organization",
            [] {
                return std::vector {ownUser("auth_user_id"), when(signedIn(), "status", std::string("approved"))};
            }},
    };
    return rules;
}

} // namespace

const std::set<std::string>* operatorColumnValues(const std::string& table, const std::string& column)
{
    static const std::map<std::pair<std::string, std::string>, std::set<std::string>> columns = {
        {{"school", "verification_status"}, {"pending"}},
        {{"school_verification_event", "event"}, {"submitted"}},
        {{"school_document", "status"}, {"uploaded"}},
        {{"school", "verified_at"}, {}},
        {{"school", "verified_by"}, {}},
        {{"school", "rejection_reason"}, {}},
        {{"school", "school_number"}, {}},
        {{"school", "domain"}, {}},
        // Which account signs in as a person or pupil is the platform's to link (at registration or when a
        // pupil claims a record): staff who may edit a colleague's record could otherwise take over its roles.
        {{"person", "auth_user_id"}, {}},
        {{"student", "auth_user_id"}, {}},
    };
    const auto found = columns.find({table, column});
    return found == columns.end() ? nullptr : &found->second;
}

bool serverAssignedColumn(const std::string& table, const std::string& column)
{
    return (table == "staff_employment" && column == "staff_code") || (table == "student" && column == "student_code");
}

std::vector<AccessTerm> accessRulesFor(const TableDef& table)
{
    if (const auto own = ownRules().find(table.name); own != ownRules().end())
        return own->second();
    if (auto templates = reportTemplateRules(table.name))
        return std::move(*templates);
    if (auto fees = feeRules(table.name))
        return std::move(*fees);
    if (auto attendance = attendanceRules(table.name))
        return std::move(*attendance);
    if (auto lessons = lessonRegisterRules(table.name))
        return std::move(*lessons);
    if (auto library = libraryRules(table.name))
        return std::move(*library);
    if (auto promotions = promotionRules(table.name))
        return std::move(*promotions);
    if (auto timetable = timetableRules(table.name))
        return std::move(*timetable);
    if (auto staffRecords = staffRecordRules(table.name))
        return std::move(*staffRecords);
    if (auto pastoral = pastoralRules(table.name))
        return std::move(*pastoral);
    if (auto scholarships = scholarshipRules(table.name))
        return std::move(*scholarships);
    if (auto messaging = messagingRules(table.name))
        return std::move(*messaging);
    std::vector<AccessTerm> terms;
    if (table.column("school_id")) {
        if (managedTables().count(table.name)) {
            terms.push_back(staff("school_id", readAccess));
            terms.push_back(manager("school_id"));
        } else {
            terms.push_back(staff("school_id"));
        }
        if (structuralTables().count(table.name))
            terms.push_back(member("school_id"));
    }
    if (table.column("student_id"))
        terms.push_back(pupil("student_id"));
    for (const char* column : {"auth_user_id", "recipient_auth_uid", "actor_auth_uid"}) {
        if (table.column(column))
            terms.push_back(ownUser(column));
    }
    for (const char* column : {"person_id", "guardian_person_id"}) {
        if (table.column(column))
            terms.push_back(ownPerson(column));
    }
    return terms;
}

} // namespace quillora::backend
