// The staff register on a real local database: the staff list, the removed list and one person's record as
// live views; the pay rule of setEmployment; role and subject writes that write nothing when nothing changes;
// additions, removals and restores that are all or nothing; a restore that leaves earlier withdrawals alone.
#include "core/async/run_task.h"
#include "core/state/provider_scope.h"
#include "core/state/watch.h"
#include "data/local/database.h"
#include "data/local/power_sync_db.h"
#include "features/staff/presentation/staff_providers.h"
#include "support/event_loop.h"

#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace quillora;
using staff::StaffDetail;
using staff::StaffMember;

namespace {

using Members = state::AsyncValue<QList<StaffMember>>;
using Removed = state::AsyncValue<QList<staff::RemovedPerson>>;
using Detail = state::AsyncValue<std::optional<StaffDetail>>;

// "name [roles] code dept" lines.
QStringList describe(const QList<StaffMember>& members)
{
    // One line per person lets a single comparison cover names, roles and their order. An absent
    // code or department becomes a dash, as in "Cal [secretary] S-STF-009 -".
    QStringList lines;
    for (const StaffMember& m : members)
        lines << m.fullName + u" ["_s + m.roles.join(u',') + u"] "_s + m.code.value_or(u"-"_s) + u' '
                + m.department.value_or(u"-"_s);
    return lines;
}

} // namespace

// Every test has its own database file. Writes go through m_repository, or through m_db to imitate
// a change from elsewhere, and are checked either with SQL or through providers watched in
// m_scope.
class TestStaffRegister : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Builds from the bottom up: file, open database, handle, ready flag, repository, scope. The
    // tables stay empty, and a test that needs people calls seed() itself.
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        m_db = std::make_shared<local::Database>(m_dir->filePath(u"quillora.db"_s));
        // The schema has to be in place before anything is read or written, so the database is
        // awaited before the flag says that it is ready.
        async::runTask(m_db->waitForReady());
        m_handle = std::make_unique<local::DatabaseHandle>();
        m_handle->assign(m_db);
        m_ready = std::make_unique<local::ReadyFlag>();
        // The repository is given this flag beside the database; closedDatabaseGivesOneEmptyValue
        // shows what its views do when it is not set.
        m_ready->set();
        m_repository = std::make_shared<const staff::StaffRepository>(*m_handle, *m_ready);
        m_scope = std::make_unique<state::ProviderScope>(
            std::vector<state::Override> {staff::staffRepositoryProvider.overrideWithValue(m_repository)});
    }
    void cleanup()
    {
        // The scope goes first because its override holds the repository. Handle and database
        // follow, and the directory comes last, since the database file lies in it.
        m_scope.reset();
        m_repository.reset();
        m_handle.reset();
        m_db.reset();
        m_dir.reset();
    }

    void staffListHasOneEntryPerPersonByName()
    {
        seed();
        QObject owner;
        Members latest;
        // The watch is tied to `owner` and stores each new value in `latest`. The waits below run
        // the event loop so that updates can arrive.
        state::watch(*m_scope, &owner, staff::staffProvider(u"S"_s), [&](const Members& v) { latest = v; });
        QTRY_VERIFY(latest.hasValue());
        // Bea's revoked role and Zed's other school are left out; Cal has no employment; the support worker,
        // the removed teacher and Eve (no role in S) are absent.
        QCOMPARE(describe(latest.value()),
            (QStringList {u"Ann Ode [teacher,class_master] S-STF-001 Sciences"_s, u"Bea [hod] - -"_s,
                u"Cal [teacher] - -"_s, u"Cal [secretary] S-STF-009 -"_s}));
        // The same person has another address in `email`; the list must take the one from
        // school_email.
        QCOMPARE(latest.value().first().initials(), u"AO"_s);
        QCOMPARE(latest.value().first().schoolEmail, std::optional(u"ann@school.cm"_s));

        async::runTask(m_repository->removeStaff(u"ann"_s, u"S"_s));
        // The list drops from four to three without a second watch, so it follows the write by
        // itself.
        QTRY_COMPARE(latest.value().size(), 3);
    }

    void removedListHoldsTheTerminatedWithoutRoles()
    {
        seed();
        QObject owner;
        Removed latest;
        state::watch(*m_scope, &owner, staff::removedStaffProvider(u"S"_s), [&](const Removed& v) { latest = v; });
        QTRY_VERIFY(latest.hasValue());
        // Only Old Teacher has both a terminated employment and no active role. Bea lost a role
        // too, but she still holds another and has no employment to end.
        QCOMPARE(latest.value(), (QList<staff::RemovedPerson> {{u"Old Teacher"_s, u"old"_s}}));
        // A support worker shows up once terminated; a suspended one with a role stays on the staff.
        async::runTask(m_db->execute(u"UPDATE staff_employment SET status = 'terminated' WHERE person_id = 'sup'"_s));
        // The status was written past the repository, so the view has to follow the table and not
        // just the repository's own calls. The porter has no role rows at all, and that does not
        // keep him off the list.
        QTRY_COMPARE(latest.value().size(), 2);
        QCOMPARE(latest.value().first().personId, u"old"_s);
        QCOMPARE(latest.value().last().name, u"Porter"_s);
    }

    void recordListsSubjectsClassesAndPeriods()
    {
        seed();
        QObject owner;
        Detail ann;
        Detail missing;
        state::watch(
            *m_scope, &owner, staff::staffDetailProvider({u"ann"_s, u"S"_s}), [&](const Detail& v) { ann = v; });
        state::watch(
            *m_scope, &owner, staff::staffDetailProvider({u"nobody"_s, u"S"_s}), [&](const Detail& v) { missing = v; });
        QTRY_VERIFY(ann.hasValue() && missing.hasValue());
        // An unknown person gives a loaded value with nothing in it, neither an error nor endless
        // loading.
        QVERIFY(!missing.value());
        const StaffDetail& detail = *ann.value();
        // Ann's teacher role is stored twice, as r1 and r3, and must be listed once.
        QCOMPARE(detail.roles, (QStringList {u"teacher"_s, u"class_master"_s}));
        // Sorted by name, and taken from teacher_subject: Physics is left out although she has an
        // offering for it, and so is the subject she teaches in school T.
        QCOMPARE(detail.subjects, (QStringList {u"Chemistry"_s, u"Maths"_s}));
        // 2B comes from two offerings, o1 and o3, but is named once.
        QCOMPARE(detail.classes, (QStringList {u"1A"_s, u"2B"_s}));
        // Four slots carry her id; s4 belongs to school T and is not counted.
        QCOMPARE(detail.periods, 3);
        QCOMPARE(detail.phone, std::nullopt); // blank
        QCOMPARE(detail.baseSalary, std::optional(150000.0));
        QCOMPARE(detail.department, std::optional(u"Sciences"_s));
        QCOMPARE(detail.staffCode, std::optional(u"S-STF-001"_s));
        QVERIFY(detail.hasLogin);
        QVERIFY(!detail.removed());

        async::runTask(m_repository->removeStaff(u"ann"_s, u"S"_s));
        QTRY_VERIFY(ann.value()->removed());
        // Removal ends roles and employment but leaves the timetable, so the removed record still
        // shows her three periods.
        QCOMPARE(ann.value()->periods, 3);
        Detail cal;
        state::watch(
            *m_scope, &owner, staff::staffDetailProvider({u"cal1"_s, u"S"_s}), [&](const Detail& v) { cal = v; });
        QTRY_VERIFY(cal.hasValue());
        QCOMPARE(cal.value()->periods, 0);
        // Cal has a role but no employment row. The status is then empty, which is not the same as
        // terminated.
        QVERIFY(cal.value()->subjects.isEmpty() && !cal.value()->status && !cal.value()->hasLogin);
    }

    void salaryIsWrittenOnlyWhereThePayRuleAllows()
    {
        seed();
        // The department text differs from the name of department dsc, "Sciences", so the check
        // below can tell that the text itself was stored. The 99.0 is the salary that the pay rule
        // may hold back.
        staff::EmploymentChange change {
            u"part_time"_s, u"Head of science"_s, u"Science"_s, u"dsc"_s, 99.0, u"suspended"_s};
        async::runTask(m_repository->setEmployment(u"S"_s, u"ann"_s, change, false));
        // With the flag off everything but the salary is taken over. The values are joined without
        // separators, so the end reads "suspended" followed by the old 150000.0.
        QCOMPARE(value(u"SELECT employment_type || job_title || department || status || base_salary FROM "
                       "staff_employment WHERE person_id = 'ann' AND school_id = 'S'"_s),
            u"part_timeHead of scienceSciencesuspended150000.0"_s);
        async::runTask(m_repository->setEmployment(u"S"_s, u"ann"_s, change, true));
        // Read alone, the number comes back as "99"; joined to text inside SQLite, as for Bea
        // below, it is "99.0".
        QCOMPARE(
            value(u"SELECT base_salary FROM staff_employment WHERE person_id = 'ann' AND school_id = 'S'"_s), u"99"_s);
        // No row in this school: inserted with the salary whatever the flag.
        async::runTask(m_repository->setEmployment(u"S"_s, u"bea"_s, change, false));
        QCOMPARE(
            value(u"SELECT base_salary || status FROM staff_employment WHERE person_id = 'bea'"_s), u"99.0suspended"_s);
        // Suspending leaves the roles: still on the list.
        QCOMPARE(value(u"SELECT COUNT(*) FROM role_assignment WHERE person_id = 'ann' AND is_active = 1"_s), u"3"_s);
    }

    void roleAndSubjectWritesSkipWhatDoesNotChange()
    {
        seed();
        // seed() leaves its own inserts in the upload queue; without this the zero below could not
        // be checked.
        clearQueue();
        // Ann has never been an accountant. Switching off a role that is not there must not create
        // an inactive row for it.
        async::runTask(m_repository->setRole(u"S"_s, u"ann"_s, u"accountant"_s, false));
        // The same two subjects that are stored for her, so there is nothing to add or to delete.
        async::runTask(m_repository->setSubjects(u"ann"_s, u"S"_s, {u"maths"_s, u"chem"_s}));
        QCOMPARE(value(u"SELECT COUNT(*) FROM ps_crud"_s), u"0"_s);

        async::runTask(m_repository->setRole(u"S"_s, u"ann"_s, u"accountant"_s, true));
        async::runTask(m_repository->setRole(u"S"_s, u"bea"_s, u"teacher"_s, true)); // revoked before: reactivated
        async::runTask(m_repository->setRole(u"S"_s, u"ann"_s, u"class_master"_s, false));
        // Ann's four rows come first, then Bea's two. Bea has a single teacher row in S, so r5 was
        // switched on again; a new insert would have given her two.
        QCOMPARE(value(u"SELECT group_concat(role || is_active, ',') FROM (SELECT role, is_active FROM role_assignment "
                       "WHERE school_id = 'S' AND person_id IN ('ann', 'bea') ORDER BY person_id, role)"_s),
            u"accountant1,class_master0,teacher1,teacher1,hod1,teacher1"_s);

        clearQueue();
        async::runTask(m_repository->setSubjects(u"ann"_s, u"S"_s, {u"maths"_s, u"phys"_s}));
        QCOMPARE(async::runTask(m_repository->subjectsOf(u"ann"_s, u"S"_s)), (QSet<QString> {u"maths"_s, u"phys"_s}));
        // Maths stays, chem goes and phys comes: two changes. They share one tx_id, so the upload
        // cannot carry one without the other.
        QCOMPARE(value(u"SELECT COUNT(*) || '/' || COUNT(DISTINCT tx_id) FROM ps_crud"_s), u"2/1"_s);
        // An empty set is a valid choice and clears all her subjects in S. Only rows of the given
        // school may go.
        async::runTask(m_repository->setSubjects(u"ann"_s, u"S"_s, {}));
        QCOMPARE(value(u"SELECT COUNT(*) FROM teacher_subject WHERE person_id = 'ann' AND school_id = 'S'"_s), u"0"_s);
        QCOMPARE(value(u"SELECT COUNT(*) FROM teacher_subject WHERE person_id = 'ann'"_s), u"1"_s); // school T's
    }

    void additionsAreWholeRecords()
    {
        // No seed() here, so the queue count further down covers this addition and nothing else.
        const QString id = async::runTask(m_repository->addStaffRecord(
            u"S"_s, u"  New Teacher "_s, u"teacher"_s, u"Teacher"_s, u"+237 6"_s, std::nullopt, std::nullopt, 1200.5));
        // The id is a UUID written with hyphens and without braces, which makes 36 characters.
        QCOMPARE(id.size(), 36);
        QCOMPARE(value(u"SELECT full_name || '|' || phone || '|' || (email IS NULL) FROM person WHERE id = '"_s + id
                     + u"'"_s),
            u"New Teacher|+237 6|1"_s);
        // The trailing 1 is the result of the IS NULL test, so "1200.51" reads as a salary of
        // 1200.5 and no staff code.
        QCOMPARE(value(u"SELECT employment_type || status || base_salary || (staff_code IS NULL) FROM "
                       "staff_employment WHERE person_id = '"_s
                     + id + u"'"_s),
            u"full_timeactive1200.51"_s);
        // Person, role and employment are written in one transaction and are uploaded together.
        QCOMPARE(value(u"SELECT COUNT(DISTINCT tx_id) FROM ps_crud"_s), u"1"_s);
        // Without a role: a person and an employment only.
        const QString plain = async::runTask(m_repository->addStaffRecord(
            u"S"_s, u"Nobody"_s, QString(), std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt));
        // An empty role text means that no role is given; it must not be stored as a role with an
        // empty name.
        QCOMPARE(value(u"SELECT COUNT(*) FROM role_assignment WHERE person_id = '"_s + plain + u"'"_s), u"0"_s);
        const QString support
            = async::runTask(m_repository->addSupportStaff(u"S"_s, u" Porter "_s, u" Gate "_s, std::nullopt));
        // Name and job title are trimmed, the type is "support", and the final 1 says that the
        // salary is NULL.
        QCOMPARE(value(u"SELECT p.full_name || se.employment_type || se.job_title || (se.base_salary IS NULL) FROM "
                       "person p JOIN staff_employment se ON se.person_id = p.id WHERE p.id = '"_s
                     + support + u"'"_s),
            u"PortersupportGate1"_s);

        // A failing role insert leaves no person either.
        fail(u"role_assignment"_s, u"INSERT"_s);
        // The refused role insert must throw to the caller and also roll back the person, or a
        // nameless half of a record would stay behind.
        QVERIFY_THROWS_EXCEPTION(std::exception,
            async::runTask(m_repository->addStaffRecord(u"S"_s, u"Broken"_s, u"teacher"_s, std::nullopt, std::nullopt,
                std::nullopt, std::nullopt, std::nullopt)));
        QCOMPARE(value(u"SELECT COUNT(*) FROM person WHERE full_name = 'Broken'"_s), u"0"_s);
    }

    void removalAndRestoreAreAllOrNothing()
    {
        seed();
        // A removal changes role rows and the employment. With the employment update refused, the
        // roles must come back too, whichever is written first.
        fail(u"staff_employment"_s, u"UPDATE"_s);
        QVERIFY_THROWS_EXCEPTION(std::exception, async::runTask(m_repository->removeStaff(u"ann"_s, u"S"_s)));
        QCOMPARE(activeRoles(u"ann"_s), u"class_master,teacher,teacher"_s);
        // The trigger has to be dropped before the next removal, which is meant to succeed.
        async::runTask(m_db->execute(u"DROP TRIGGER fail_staff_employment"_s));

        async::runTask(m_repository->removeStaff(u"ann"_s, u"S"_s));
        QCOMPARE(activeRoles(u"ann"_s), QString());
        // Set up again once Ann is removed, so that this time it is the restore that fails.
        fail(u"staff_employment"_s, u"UPDATE"_s);
        QVERIFY_THROWS_EXCEPTION(std::exception, async::runTask(m_repository->restoreStaff(u"ann"_s, u"S"_s)));
        // Neither half may change: roles switched on beside a terminated employment would put her
        // on the staff and the removed list in conflict.
        QCOMPARE(activeRoles(u"ann"_s), QString());
        QCOMPARE(value(u"SELECT status FROM staff_employment WHERE person_id = 'ann' AND school_id = 'S'"_s),
            u"terminated"_s);
    }

    void restoreBringsBackOnlyWhatTheRemovalEnded()
    {
        seed();
        // Bea's teacher role was withdrawn before; her hod role and her role in school T are not S's removal's.
        async::runTask(m_repository->setEmployment(
            u"S"_s, u"bea"_s, staff::EmploymentChange {u"full_time"_s, {}, {}, {}, {}, u"active"_s}, true));
        // Ends the one role Bea holds in S, hod, and the employment just created for her. Her
        // teacher role was already off.
        async::runTask(m_repository->removeStaff(u"bea"_s, u"S"_s));
        QCOMPARE(activeRoles(u"bea"_s), QString());
        QCOMPARE(value(u"SELECT status FROM staff_employment WHERE person_id = 'bea'"_s), u"terminated"_s);
        async::runTask(m_repository->restoreStaff(u"bea"_s, u"S"_s));
        // Only hod returns. A restore that switched on every inactive role would give
        // "hod,teacher" here.
        QCOMPARE(activeRoles(u"bea"_s), u"hod"_s);
        QCOMPARE(value(u"SELECT status FROM staff_employment WHERE person_id = 'bea'"_s), u"active"_s);
        // A second removal and restore behave the same.
        async::runTask(m_repository->removeStaff(u"bea"_s, u"S"_s));
        // Repeated because the trace of the first removal is still in the rows: it must not make
        // the second restore bring back more, or less.
        async::runTask(m_repository->restoreStaff(u"bea"_s, u"S"_s));
        QCOMPARE(activeRoles(u"bea"_s), u"hod"_s);
    }

    void employmentIsTheActiveSchools()
    {
        seed();
        // Ann is employed in both schools, and the e1 row of school T was inserted first, so a
        // query that ignored the school could return the wrong job.
        const QVariantMap ann = async::runTask(m_repository->employment(u"ann"_s, u"S"_s));
        QCOMPARE(ann.value(u"job_title"_s).toString(), u"Science teacher"_s);
        QCOMPARE(ann.value(u"base_salary"_s).toDouble(), 150000.0);
        // The phone belongs to the person, but it comes in the same map as the employment columns.
        QVERIFY(ann.contains(u"phone"_s));
        const QVariantMap elsewhere = async::runTask(m_repository->employment(u"ann"_s, u"T"_s));
        QCOMPARE(elsewhere.value(u"job_title"_s).toString(), u"Other job"_s);
        const QVariantMap none = async::runTask(m_repository->employment(u"cal1"_s, u"S"_s));
        // Without an employment the map holds the phone alone. Callers can tell by the absent keys
        // that there is no row, which differs from a row with empty columns.
        QCOMPARE(none.keys(), QStringList {u"phone"_s});
        QVERIFY(none.value(u"phone"_s).isNull());
        // A person who does not exist gives the same shape, not an exception.
        QCOMPARE(async::runTask(m_repository->employment(u"nobody"_s, u"S"_s)).keys(), QStringList {u"phone"_s});
    }

    void namesAndPhonesAreTrimmed()
    {
        seed();
        // The name comes first and the id second here, while setPersonPhone takes the id first.
        // Both are strings, so the compiler does not notice a swap.
        async::runTask(m_repository->setPersonName(u"  Ann  Ode "_s, u"ann"_s));
        async::runTask(m_repository->setPersonPhone(u"ann"_s, u" +237 1 "_s));
        // Only the ends are trimmed; the two blanks inside the name stay as typed.
        QCOMPARE(value(u"SELECT full_name || '|' || phone FROM person WHERE id = 'ann'"_s), u"Ann  Ode|+237 1"_s);
        // A phone of nothing but blanks is stored as NULL, so no row holds an empty text instead
        // of a number.
        async::runTask(m_repository->setPersonPhone(u"ann"_s, u"   "_s));
        QCOMPARE(value(u"SELECT phone IS NULL FROM person WHERE id = 'ann'"_s), u"1"_s);
    }

    void subjectAndDepartmentChoices()
    {
        seed();
        const auto subjects = async::runTask(m_repository->allSubjects(u"S"_s));
        QStringList lines;
        for (const auto& s : subjects)
            lines << s.department.value_or(u"-"_s) + u':' + s.name + u':' + s.levels.join(u',');
        // Subjects without a department come first, then by department and name. The levels come
        // from the offerings: Maths is taught in 1A and 2B, hence both forms in level order, while
        // Chemistry has no offering and ends in a bare colon.
        QCOMPARE(
            lines, (QStringList {u"-:Maths:Form 1,Form 2"_s, u"Sciences:Chemistry:"_s, u"Sciences:Physics:Form 2"_s}));
        const auto departments = async::runTask(m_repository->departments(u"S"_s));
        // Sorted by name, although Sciences was inserted first, and without the department of
        // school T.
        QCOMPARE(departments, (QList<staff::DepartmentChoice> {{u"dar"_s, u"Arts"_s}, {u"dsc"_s, u"Sciences"_s}}));
    }

    void initials_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("initials");
        QTest::newRow("two words, extra blanks") << u"  ann \t  ode "_s << u"AO"_s;
        QTest::newRow("one word") << u"ann"_s << u"A"_s;
        // The first and the last word count, so the middle name is skipped: AO and not AM.
        QTest::newRow("three words") << u"ann marie ode"_s << u"AO"_s;
        // Blanks alone contain no word, and the result is empty.
        QTest::newRow("empty") << u"   "_s << QString();
    }
    void initials()
    {
        QFETCH(QString, name);
        QFETCH(QString, initials);
        QCOMPARE(staff::initialsOf(name), initials);
    }

    // Both views must deliver a single empty value and then stay quiet, so a page shows its empty
    // state and does not hang in loading.
    void closedDatabaseGivesOneEmptyValue()
    {
        seed();
        const local::ReadyFlag closed;
        // The same open database as the other tests, full of people. Only the unset flag differs,
        // so the empty results can come from nothing else.
        const auto repository = std::make_shared<const staff::StaffRepository>(*m_handle, closed);
        state::ProviderScope scope {{staff::staffRepositoryProvider.overrideWithValue(repository)}};
        QObject owner;
        QList<Members> members;
        QList<Detail> details;
        state::watch(scope, &owner, staff::staffProvider(u"S"_s), [&](const Members& v) { members << v; });
        state::watch(
            scope, &owner, staff::staffDetailProvider({u"ann"_s, u"S"_s}), [&](const Detail& v) { details << v; });
        // Touches every person, which would make a live view deliver again. Settling gives such an
        // update time to arrive before the counts are checked.
        async::runTask(m_db->execute(u"UPDATE person SET full_name = 'Changed'"_s));
        quillora::testing::settle();
        QCOMPARE(members.size(), 1);
        QVERIFY(members.first().hasValue() && members.first().value().isEmpty());
        QCOMPARE(details.size(), 1);
        // The detail has loaded and holds no person, just as for an unknown id, although Ann is in
        // the table.
        QVERIFY(details.first().hasValue() && !details.first().value());
    }

private:
    // School S: Ann (teacher and class master, twice the teacher row, code and department, a login), Bea (hod;
    // teacher revoked; no employment), two people named Cal, a support worker, a removed teacher; Eve and Zed
    // only in school T.
    void seed()
    {
        // All the rows go in as one transaction. Several people and subjects of S also have rows
        // in school T, so a query that forgets the school gives a wrong count or an extra name.
        async::runTask(m_db->writeTransaction([](local::WriteContext& tx) -> QCoro::Task<> {
            for (const char* sql : {
                     "INSERT INTO person (id, full_name, email, school_email, phone, auth_user_id) VALUES "
                     "('ann', 'Ann Ode', 'ann@mail.cm', 'ann@school.cm', '  ', 'u-ann'), "
                     "('bea', 'Bea', NULL, NULL, NULL, ' '), ('cal1', 'Cal', NULL, NULL, NULL, NULL), "
                     "('cal2', 'Cal', NULL, NULL, NULL, NULL), ('sup', 'Porter', NULL, NULL, NULL, NULL), "
                     "('old', 'Old Teacher', NULL, NULL, NULL, NULL), ('zed', 'Zed', NULL, NULL, NULL, NULL)",
                     "INSERT INTO role_assignment (id, school_id, person_id, role, is_active) VALUES "
                     "('r1', 'S', 'ann', 'teacher', 1), ('r2', 'S', 'ann', 'class_master', 1), "
                     "('r3', 'S', 'ann', 'teacher', 1), ('r4', 'S', 'bea', 'hod', 1), "
                     "('r5', 'S', 'bea', 'teacher', 0), ('r6', 'S', 'cal1', 'teacher', 1), "
                     "('r7', 'S', 'cal2', 'secretary', 1), ('r8', 'S', 'old', 'teacher', 0), "
                     "('r9', 'T', 'zed', 'teacher', 1), ('r10', 'T', 'bea', 'teacher', 1)",
                     "INSERT INTO department (id, school_id, name) VALUES ('dsc', 'S', 'Sciences'), "
                     "('dar', 'S', 'Arts'), ('dt', 'T', 'Elsewhere')",
                     "INSERT INTO staff_employment (id, school_id, person_id, employment_type, job_title, "
                     "primary_department_id, base_salary, status, staff_code) VALUES "
                     "('e1', 'T', 'ann', 'full_time', 'Other job', 'dt', 1, 'active', 'T-STF-001'), "
                     "('e2', 'S', 'ann', 'full_time', 'Science teacher', 'dsc', 150000, 'active', 'S-STF-001'), "
                     "('e3', 'S', 'cal2', 'full_time', NULL, NULL, NULL, 'active', 'S-STF-009'), "
                     "('e4', 'S', 'sup', 'support', 'Gate', NULL, NULL, 'active', NULL), "
                     "('e5', 'S', 'old', 'full_time', NULL, NULL, NULL, 'terminated', NULL)",
                     "INSERT INTO level (id, school_id, name, order_index) VALUES ('L2', 'S', 'Form 2', 2), "
                     "('L1', 'S', 'Form 1', 1)",
                     "INSERT INTO sub_class (id, school_id, level_id, name) VALUES ('c2b', 'S', 'L2', '2B'), "
                     "('c1a', 'S', 'L1', '1A')",
                     "INSERT INTO subject (id, school_id, name, department_id) VALUES ('maths', 'S', 'Maths', NULL), "
                     "('phys', 'S', 'Physics', 'dsc'), ('chem', 'S', 'Chemistry', 'dsc'), "
                     "('tm', 'T', 'T maths', NULL)",
                     "INSERT INTO teacher_subject (id, school_id, person_id, subject_id) VALUES "
                     "('t1', 'S', 'ann', 'maths'), ('t2', 'S', 'ann', 'chem'), ('t3', 'T', 'ann', 'tm')",
                     "INSERT INTO subject_offering (id, school_id, subject_id, sub_class_id, teacher_person_id) VALUES "
                     "('o1', 'S', 'maths', 'c2b', 'ann'), ('o2', 'S', 'maths', 'c1a', 'ann'), "
                     "('o3', 'S', 'phys', 'c2b', 'ann'), ('o4', 'T', 'tm', 'c1a', 'ann')",
                     "INSERT INTO timetable_slot (id, school_id, teacher_person_id) VALUES ('s1', 'S', 'ann'), "
                     "('s2', 'S', 'ann'), ('s3', 'S', 'ann'), ('s4', 'T', 'ann')",
                 })
                co_await tx.execute(QString::fromLatin1(sql));
        }));
    }

    // Makes every `op` on `table` fail from now on.
    void fail(const QString& table, const QString& op)
    {
        // RAISE(ABORT) makes the statement fail, and the caller sees an exception. The trigger is
        // named after the table alone, so one table can have one such trigger at a time; dropping
        // fail_<table> ends it.
        async::runTask(m_db->execute(u"CREATE TRIGGER fail_"_s + table + u" BEFORE "_s + op + u" ON "_s + table
            + u" BEGIN SELECT RAISE(ABORT, 'refused'); END"_s));
    }

    void clearQueue() { async::runTask(m_db->execute(u"DELETE FROM ps_crud"_s)); }

    QString activeRoles(const QString& person)
    {
        // Sorted, with duplicates kept, so Ann gives "class_master,teacher,teacher". Without
        // active roles group_concat is NULL, which reads as an empty string.
        return value(u"SELECT group_concat(role, ',') FROM (SELECT role FROM role_assignment WHERE school_id = 'S' "
                     "AND person_id = '"_s
            + person + u"' AND is_active = 1 ORDER BY role)"_s);
    }

    // Takes the first column as text; a NULL becomes an empty string.
    QString value(const QString& sql) { return async::runTask(m_db->get(sql)).value(0).toString(); }

    // If cleanup() did not run, reverse destruction would still take the scope and the repository
    // before the database, and the directory last.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::shared_ptr<local::Database> m_db;
    std::unique_ptr<local::DatabaseHandle> m_handle;
    std::unique_ptr<local::ReadyFlag> m_ready;
    std::shared_ptr<const staff::StaffRepository> m_repository;
    std::unique_ptr<state::ProviderScope> m_scope;
};

// No widgets are used here, so a core application is enough. An event loop is still needed for the
// live views to deliver their updates.
QTEST_GUILESS_MAIN(TestStaffRegister)
#include "test_staff_register.moc"
