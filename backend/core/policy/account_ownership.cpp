/*
 * Decides whether a school may act for an account, from database rows alone. schoolAnswersFor
 * combines three tests: the account was not made by its owner, it is tied to this school, and
 * nothing ties it to anywhere else. Each test asks only whether a row exists. Accounts are reached
 * through person.auth_user_id or student.auth_user_id, while staffPersonOf starts from a person id
 * and needs no account.
 */
#include "policy/account_ownership.h"

#include "db/database.h"

namespace quillora::backend {

namespace {

// The account belongs to this school by a staff role or employment of its person, or as one of its pupils. A
// guardian's link is no tie: a school links parents, it does not hold their accounts.
bool tiedToSchool(Connection& connection, const std::string& userId, const std::string& schoolId)
{
    return connection
        .scalar("SELECT 1 FROM role_assignment ra JOIN person p ON p.id = ra.person_id "
                "WHERE p.auth_user_id = ?1 AND ra.school_id = ?2 AND ra.role <> 'parent' "
                "UNION ALL SELECT 1 FROM staff_employment se JOIN person p ON p.id = se.person_id "
                "WHERE p.auth_user_id = ?1 AND se.school_id = ?2 "
                "UNION ALL SELECT 1 FROM student s WHERE s.auth_user_id = ?1 AND s.school_id = ?2",
            {userId, schoolId})
        .has_value();
}

// Wider than tiedToSchool on purpose of the rule: a guardian's link or a parent role at another
// school counts here, and a platform_user row counts whatever the school.
bool answersElsewhere(Connection& connection, const std::string& userId, const std::string& schoolId)
{
    // IS DISTINCT FROM also matches a row whose school is NULL; with <> the comparison would be
    // NULL and the row would be missed.
    return connection
        .scalar("SELECT 1 FROM platform_user pu JOIN person p ON p.id = pu.person_id WHERE p.auth_user_id = ?1 "
                "UNION ALL SELECT 1 FROM role_assignment ra JOIN person p ON p.id = ra.person_id "
                "WHERE p.auth_user_id = ?1 AND ra.school_id IS DISTINCT FROM ?2 "
                "UNION ALL SELECT 1 FROM staff_employment se JOIN person p ON p.id = se.person_id "
                "WHERE p.auth_user_id = ?1 AND se.school_id IS DISTINCT FROM ?2 "
                "UNION ALL SELECT 1 FROM guardian_link gl JOIN person p ON p.id = gl.guardian_person_id "
                "WHERE p.auth_user_id = ?1 AND gl.school_id IS DISTINCT FROM ?2 "
                "UNION ALL SELECT 1 FROM student s WHERE s.auth_user_id = ?1 AND s.school_id IS DISTINCT FROM ?2",
            {userId, schoolId})
        .has_value();
}

} // namespace

bool selfMadeAccount(Connection& connection, const std::string& userId)
{
    // json_type gives SQL NULL only when the path is absent, so a registration entry counts
    // whatever its value. An unknown user id finds no row and answers false.
    return connection
        .scalar("SELECT 1 FROM auth_user WHERE id = ?1 AND (json_type(app_metadata, '$.registration') IS NOT NULL "
                "OR json_extract(user_metadata, '$.account_kind') IN ('parent', 'school', 'organization'))",
            {userId})
        .has_value();
}

bool staffPersonOf(Connection& connection, const std::string& personId, const std::string& schoolId)
{
    return connection
        .scalar("SELECT 1 FROM role_assignment WHERE person_id = ?1 AND school_id = ?2 AND role <> 'parent' "
                "UNION SELECT 1 FROM staff_employment WHERE person_id = ?1 AND school_id = ?2",
            {personId, schoolId})
        .has_value();
}

bool schoolAnswersFor(Connection& connection, const std::string& userId, const std::string& schoolId)
{
    // A teacher here who is also linked as guardian at a second school fails the last test, so
    // neither school answers for the account. An account with no tie at all fails the second.
    return !selfMadeAccount(connection, userId) && tiedToSchool(connection, userId, schoolId)
        && !answersElsewhere(connection, userId, schoolId);
}

} // namespace quillora::backend
