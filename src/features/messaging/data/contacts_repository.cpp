/*
 * Works out whom a caller may write to in one school. contacts() first finds the caller's roles
 * and guardian link, which give the kind of initiator; classScope turns that into a set of
 * classes, and scopeOf turns the classes into the staff, pupils and guardians around them. Persons
 * and pupils of the school are then read in turn and put to domain::messaging::mayOpen, with a
 * flag saying whether they are in that scope. The queries run one after another, each awaited
 * before the next step that needs its result.
 */
#include "features/messaging/data/contacts_repository.h"

#include "data/local/power_sync_db.h"
#include "features/messaging/data/messaging_sql.h"
#include "quillora_domain/messaging/open_rule.h"

#include <QJsonArray>
#include <QJsonDocument>

using namespace Qt::StringLiterals;

namespace quillora::messaging {

namespace {

using domain::messaging::Candidate;
using domain::messaging::Initiator;
using sql::idOf;
using sql::idOrNull;

// Every id set travels as one JSON array parameter, however many classes or pupils it holds: no statement comes
// near SQLite's limit of host parameters.
QString contactsJsonList(const QSet<QString>& ids)
{
    // An empty set becomes "[]", for which json_each yields no rows, so an IN test on it matches
    // nothing.
    QJsonArray array;
    for (const QString& id : ids)
        array.append(id);
    return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact));
}

// Reads the first column only. Null and empty values are dropped, such as a class without a master
// or a pupil without a class, and repeated ids collapse in the set.
QCoro::Task<QSet<QString>> contactsIdSet(QString query, local::Params params)
{
    auto rows = local::powerSyncDb->getAll(std::move(query), std::move(params));
    QSet<QString> ids;
    for (const local::Row& row : co_await rows) {
        const QString id = row.value(0).toString();
        if (!id.isEmpty())
            ids.insert(id);
    }
    co_return ids;
}

// Gives the classes a caller is tied to: a pupil's current one, those a staff member teaches,
// leads or counsels, or those of a parent's children. Other initiators get an empty set, so for
// them mayOpen sees no candidate as in scope.
QCoro::Task<QSet<QString>> classScope(Initiator initiator, OptionalId personId, OptionalId studentId, QString school)
{
    if (initiator == Initiator::student) {
        auto own = contactsIdSet(
            u"SELECT current_sub_class_id FROM student WHERE id = ?"_s, local::makeParams(idOrNull(studentId)));
        co_return co_await own;
    }
    if (initiator == Initiator::teaching) {
        auto taught = contactsIdSet(u"SELECT sub_class_id FROM subject_offering WHERE teacher_person_id = ?1 "
                                    "UNION SELECT id FROM sub_class WHERE class_master_person_id = ?1 "
                                    "UNION SELECT sub_class_id FROM counselor_assignment WHERE person_id = ?1"_s,
            local::makeParams(idOrNull(personId)));
        co_return co_await taught;
    }
    if (initiator == Initiator::parent) {
        // The link must belong to this school, so a parent's children linked through another
        // school add no classes here.
        auto children = contactsIdSet(u"SELECT s.current_sub_class_id FROM guardian_link gl JOIN student s "
                                      "ON s.id = gl.student_id WHERE gl.guardian_person_id = ? AND gl.school_id = ?"_s,
            local::makeParams(idOrNull(personId), school));
        co_return co_await children;
    }
    co_return QSet<QString> {};
}

// Staff and guardians hold person ids, pupils hold student ids. The two kinds must not be mixed in
// a lookup.
struct Scope {
    QSet<QString> staff;
    QSet<QString> pupils;
    QSet<QString> guardians;
};

QCoro::Task<Scope> scopeOf(QSet<QString> classes, QString school)
{
    Scope scope;
    // Without classes the three queries could find nobody, so they are skipped.
    if (classes.isEmpty())
        co_return scope;
    const QString list = contactsJsonList(classes);
    // The numbered ?1 lets one bound list serve each place the fragment appears, three times in
    // the staff query.
    const QString inScope = u"IN (SELECT value FROM json_each(?1))"_s;
    auto staff = contactsIdSet(u"SELECT teacher_person_id FROM subject_offering WHERE sub_class_id "_s + inScope
            + u" UNION SELECT class_master_person_id FROM sub_class WHERE id "_s + inScope
            + u" UNION SELECT person_id FROM counselor_assignment WHERE sub_class_id "_s + inScope,
        local::makeParams(list));
    scope.staff = co_await staff;
    auto pupils
        = contactsIdSet(u"SELECT id FROM student WHERE current_sub_class_id "_s + inScope, local::makeParams(list));
    scope.pupils = co_await pupils;
    // Here ?1 is still the class list and ?2 the school. The guardians are reached through the
    // pupils of those classes.
    auto guardians = contactsIdSet(u"SELECT DISTINCT guardian_person_id FROM guardian_link WHERE school_id = ?2 AND "
                                   "student_id IN (SELECT id FROM student WHERE current_sub_class_id "_s
            + inScope + u")"_s,
        local::makeParams(list, school));
    scope.guardians = co_await guardians;
    co_return scope;
}

// EXISTS is used in place of joins, so a person with several roles or children still gives one
// row. The roles come back as one comma-separated text, null for someone who is here only as a
// guardian.
const QString kContactPersons
    = u"SELECT p.id, p.full_name, p.auth_user_id, (SELECT group_concat(ra.role) FROM role_assignment ra "
      "WHERE ra.person_id = p.id AND ra.school_id = ?1 AND ra.is_active = 1) AS roles, "
      "EXISTS (SELECT 1 FROM guardian_link gl WHERE gl.guardian_person_id = p.id AND gl.school_id = ?1) AS guardian "
      "FROM person p WHERE EXISTS (SELECT 1 FROM role_assignment ra WHERE ra.person_id = p.id AND ra.school_id = ?1 "
      "AND ra.is_active = 1) OR EXISTS (SELECT 1 FROM guardian_link gl WHERE gl.guardian_person_id = p.id "
      "AND gl.school_id = ?1)"_s;

// The left join keeps pupils who have no class; their class_name is null.
const QString kContactPupils = u"SELECT s.id, s.first_name, s.last_name, s.auth_user_id, sc.name AS class_name "
                               "FROM student s LEFT JOIN sub_class sc ON sc.id = s.current_sub_class_id "
                               "WHERE s.school_id = ? ORDER BY s.first_name, s.last_name"_s;

bool hasAccount(const QVariant& value)
{
    return !value.toString().isEmpty();
}

} // namespace

QCoro::Task<QList<Contact>> ContactsRepository::contacts(
    OptionalId personId, OptionalId studentId, QString schoolId) const
{
    QList<Contact> contacts;
    if (!local::powerSyncReady)
        co_return contacts;
    // Both ids are normalised before use, since their mere presence matters below: a person id
    // leads to the role queries, and a student id tells initiatorOf that the caller is a pupil.
    personId = idOf(idOrNull(personId));
    studentId = idOf(idOrNull(studentId));
    QSet<QString> roles;
    bool guardian = false;
    if (personId) {
        auto held = contactsIdSet(
            u"SELECT role FROM role_assignment WHERE school_id = ? AND person_id = ? AND is_active = 1"_s,
            local::makeParams(schoolId, *personId));
        roles = co_await held;
        auto link = local::powerSyncDb->getOptional(
            u"SELECT 1 FROM guardian_link WHERE guardian_person_id = ? AND school_id = ? LIMIT 1"_s,
            local::makeParams(*personId, schoolId));
        guardian = (co_await link).has_value();
    }
    const Initiator initiator = domain::messaging::initiatorOf(guardian, studentId.has_value(), roles);
    if (initiator == Initiator::nobody)
        co_return contacts;
    auto classes = classScope(initiator, personId, studentId, schoolId);
    // The classes are awaited while the arguments are built, so scopeOf starts with the finished
    // set.
    auto gathering = scopeOf(co_await classes, schoolId);
    const Scope scope = co_await gathering;

    auto persons = local::powerSyncDb->getAll(kContactPersons, local::makeParams(schoolId));
    for (const local::Row& row : co_await persons) {
        const QString id = row[u"id"].toString();
        // Callers are left out of their own list; the pupil loop does the same with studentId.
        if (id == personId)
            continue;
        // "a,b" gives two roles. Skipping empty parts makes a null text an empty list and not a
        // list with one blank role.
        const QStringList held = row[u"roles"].toString().split(u',', Qt::SkipEmptyParts);
        // The first field tells a pupil (true) from a person (false). A person is in scope as
        // staff or as guardian of the caller's classes.
        const Candidate candidate {false, QSet<QString>(held.begin(), held.end()), row[u"guardian"].toInt() == 1,
            scope.staff.contains(id) || scope.guardians.contains(id)};
        if (domain::messaging::mayOpen(candidate, initiator, roles))
            contacts.append(
                {{id, std::nullopt, row[u"full_name"].toString().trimmed(), hasAccount(row[u"auth_user_id"])}, held,
                    std::nullopt, candidate.isGuardian});
    }
    // Pupils are offered to these three initiators alone; a pupil or a parent as caller skips the
    // query. The in-scope flag can be true here only for teaching, as the other two have no
    // classes.
    if (initiator == Initiator::leadership || initiator == Initiator::office || initiator == Initiator::teaching) {
        auto pupils = local::powerSyncDb->getAll(kContactPupils, local::makeParams(schoolId));
        for (const local::Row& row : co_await pupils) {
            const QString id = row[u"id"].toString();
            if (id == studentId)
                continue;
            const Candidate candidate {true, {}, false, scope.pupils.contains(id)};
            if (!domain::messaging::mayOpen(candidate, initiator, roles))
                continue;
            // Trimming removes the joining space when one of the two names is missing.
            const QString name = (row[u"first_name"].toString() + u' ' + row[u"last_name"].toString()).trimmed();
            contacts.append(
                {{std::nullopt, id, name, hasAccount(row[u"auth_user_id"])}, {}, idOf(row[u"class_name"]), false});
        }
    }
    // Persons and pupils were appended in two runs, so the order is made only now, over both.
    sortContacts(contacts);
    co_return contacts;
}

} // namespace quillora::messaging
