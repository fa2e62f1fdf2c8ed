/*
 * Decides whether a caller may start a conversation by turning the school's records into plain
 * facts and handing them to the domain rule. The caller's pupil record, roles and guardian links
 * settle which kind of initiator they are, and that kind selects the classes that count as their
 * scope. The recipient is then looked up as a pupil or a person and tested against those classes.
 * The order matters: the class lookup needs the initiator, and the recipient's scope needs the
 * classes. The code only reads, so the answer holds for the records as they are at the call.
 */
#include "policy/messaging_reach.h"

#include "quillora_domain/messaging/open_rule.h"

#include <QSet>
#include <QString>

namespace quillora::backend {

namespace {

using domain::messaging::Candidate;
using domain::messaging::Initiator;

// Collects the first column of every row the query returns. The set folds duplicates, so a teacher
// with two subjects in one class yields that class once.
QSet<QString> reachIds(Connection& connection, const std::string& sql, const std::vector<SqlValue>& values)
{
    QSet<QString> ids;
    Statement statement = connection.prepare(sql);
    statement.bindAll(values);
    while (statement.step()) {
        // Null and empty values are dropped, so a pupil without a current class yields an empty
        // set, not a set holding an empty id.
        if (!statement.isNull(0) && !statement.text(0).empty())
            ids.insert(QString::fromStdString(statement.text(0)));
    }
    return ids;
}

// The caller's classes at the school that put people in their scope, by what the caller is there.
QSet<QString> scopeClasses(Connection& connection, const AccessContext& context, const std::string& school,
    Initiator initiator, const std::string& pupil)
{
    QSet<QString> classes;
    // A pupil's scope is their one current class, found from the pupil id alone; the other kinds
    // are looked up per person id of the caller.
    if (initiator == Initiator::student)
        return reachIds(connection, "SELECT current_sub_class_id FROM student WHERE id = ?1", {pupil});
    for (const auto& person : context.personIds) {
        // Initiators that are neither student, teaching nor parent match no branch and keep an
        // empty set, so no recipient is ever in scope for them.
        if (initiator == Initiator::teaching)
            classes += reachIds(connection,
                "SELECT so.sub_class_id FROM subject_offering so JOIN sub_class sc ON sc.id = so.sub_class_id "
                "WHERE so.teacher_person_id = ?1 AND sc.school_id = ?2 UNION SELECT id FROM sub_class "
                "WHERE class_master_person_id = ?1 AND school_id = ?2 UNION SELECT sub_class_id FROM "
                "counselor_assignment WHERE person_id = ?1 AND school_id = ?2",
                {person, school});
        else if (initiator == Initiator::parent)
            classes += reachIds(connection,
                "SELECT s.current_sub_class_id FROM guardian_link gl JOIN student s ON s.id = gl.student_id "
                "WHERE gl.guardian_person_id = ?1 AND gl.school_id = ?2",
                {person, school});
    }
    return classes;
}

// The query must take the recipient's id as ?1 and the class as ?2. The first class that gives a
// row ends the search, and an empty class set gives false without a query.
bool classInScope(Connection& connection, const QSet<QString>& classes, const std::string& sql, const std::string& id)
{
    for (const QString& klass : classes) {
        if (connection.scalar(sql, {id, klass.toStdString()}))
            return true;
    }
    return false;
}

} // namespace

bool mayOpenConversation(Connection& connection, const AccessContext& context, const std::string& school,
    const std::optional<std::string>& recipientPerson, const std::optional<std::string>& recipientStudent)
{
    // Equal flags mean both recipients or neither were given; either way there is no single
    // recipient to judge.
    if (recipientPerson.has_value() == recipientStudent.has_value())
        return false;
    // Stays empty when none of the caller's pupil records belongs to this school, which is how the
    // initiator choice below learns that the caller is not a pupil here.
    std::string ownPupil;
    for (const auto& id : context.ownStudentIds) {
        if (connection.scalar("SELECT 1 FROM student WHERE id = ?1 AND school_id = ?2", {id, school}))
            ownPupil = id;
    }
    QSet<QString> roles;
    if (const auto held = context.schoolRoles.find(school); held != context.schoolRoles.end()) {
        for (const auto& role : held->second)
            roles.insert(QString::fromStdString(role));
    }
    bool guardian = false;
    // Once one person id has a guardian link at the school, the short circuit skips the query for
    // the rest.
    for (const auto& person : context.personIds)
        guardian = guardian
            || connection.scalar(
                "SELECT 1 FROM guardian_link WHERE guardian_person_id = ?1 AND school_id = ?2", {person, school});
    const Initiator initiator = domain::messaging::initiatorOf(guardian, !ownPupil.empty(), roles);
    const QSet<QString> classes = scopeClasses(connection, context, school, initiator, ownPupil);
    Candidate candidate;
    if (recipientStudent) {
        // A pupil of another school is refused here, before the domain rule is asked.
        if (!connection.scalar("SELECT 1 FROM student WHERE id = ?1 AND school_id = ?2", {*recipientStudent, school}))
            return false;
        candidate.isPupil = true;
        candidate.inScope = classInScope(connection, classes,
            "SELECT 1 FROM student WHERE id = ?1 AND current_sub_class_id = ?2", *recipientStudent);
    } else {
        // The set helper serves for role codes as well as ids; inactive assignments do not count.
        for (const QString& role : reachIds(connection,
                 "SELECT role FROM role_assignment WHERE person_id = ?1 AND school_id = ?2 AND is_active = 1",
                 {*recipientPerson, school}))
            candidate.roles.insert(role);
        candidate.isGuardian
            = connection
                  .scalar("SELECT 1 FROM guardian_link WHERE guardian_person_id = ?1 AND school_id = ?2",
                      {*recipientPerson, school})
                  .has_value();
        // A person is in scope by either of two routes: working with one of the caller's classes,
        // or being guardian of a pupil now in one. For a teacher of class A, a colleague teaching
        // A matches the first query, and a parent whose child sits in A matches the second.
        candidate.inScope = classInScope(connection, classes,
                                "SELECT 1 FROM subject_offering WHERE teacher_person_id = ?1 AND sub_class_id = ?2 "
                                "UNION SELECT 1 FROM sub_class WHERE class_master_person_id = ?1 AND id = ?2 "
                                "UNION SELECT 1 FROM counselor_assignment WHERE person_id = ?1 AND sub_class_id = ?2",
                                *recipientPerson)
            || classInScope(connection, classes,
                "SELECT 1 FROM guardian_link gl JOIN student s ON s.id = gl.student_id WHERE gl.guardian_person_id = "
                "?1 AND s.current_sub_class_id = ?2",
                *recipientPerson);
    }
    return domain::messaging::mayOpen(candidate, initiator, roles);
}

} // namespace quillora::backend
