/*
 * Finds the parent accounts whose proven e-mail address or phone equals the guardian contact of a
 * pupil, then links each to that pupil if no link exists yet. Matching is done in code, not in
 * SQL, because addresses are folded and phones go through samePhoneNumber. Without any contact,
 * nothing is read or written.
 */
#include "service/parent_links.h"

#include "auth/contact_proof.h"
#include "crypto/encoding.h"
#include "db/database.h"
#include "service/login_lookup.h"

#include <QString>

#include <set>

namespace quillora::backend {

namespace {

std::string folded(const std::string& text)
{
    return QString::fromStdString(text).trimmed().toLower().toStdString();
}

} // namespace

int linkParentAccounts(Connection& connection, const std::string& schoolId, const std::string& studentId,
    const std::string& guardianEmail, const std::string& guardianPhone)
{
    const std::string email = folded(guardianEmail);
    const std::string phone = QString::fromStdString(guardianPhone).trimmed().toStdString();
    if (email.empty() && phone.empty())
        return 0;
    // A set, so that a person matched by both contacts or returned twice is handled once. The
    // block ends the query before links are written.
    std::set<std::string> parents;
    {
        Statement accounts = connection.prepare("SELECT p.id, " + provenContactColumns("u")
            + " FROM auth_user u JOIN person p ON p.auth_user_id = u.id "
              "WHERE json_extract(u.user_metadata, '$.account_kind') = 'parent'");
        while (accounts.step()) {
            const bool byEmail = !email.empty() && !accounts.isNull(1) && folded(accounts.text(1)) == email;
            const bool byPhone = !phone.empty() && !accounts.isNull(2) && !accounts.text(2).empty()
                && samePhoneNumber(accounts.text(2), phone);
            if (byEmail || byPhone)
                parents.insert(accounts.text(0));
        }
    }
    int known = 0;
    for (const std::string& parent : parents) {
        // Counted before the insert below, which would otherwise make every parent look known. A
        // parent linked only to a sibling counts as known and still gets a new link to this pupil.
        if (connection.scalar(
                "SELECT 1 FROM guardian_link WHERE school_id = ?1 AND guardian_person_id = ?2", {schoolId, parent}))
            ++known;
        const bool linked = connection
                                .scalar("SELECT 1 FROM guardian_link WHERE student_id = ?1 AND guardian_person_id = ?2",
                                    {studentId, parent})
                                .has_value();
        if (linked)
            continue;
        connection
            .prepare(
                "INSERT INTO guardian_link (id, school_id, guardian_person_id, student_id) VALUES (?1, ?2, ?3, ?4)")
            .bindAll({randomUuid(), schoolId, parent, studentId})
            .run();
    }
    return known;
}

} // namespace quillora::backend
