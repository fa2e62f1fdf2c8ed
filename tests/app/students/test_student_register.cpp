// The student register on a real local database: who sees which pupils (the office, a teacher's own classes,
// nobody), each pupil's fee status from the school's ledger, what adding, editing and restoring a pupil write,
// and the guardians linked to a pupil.
#include "core/async/run_task.h"
#include "core/state/provider_scope.h"
#include "core/state/watch.h"
#include "data/local/database.h"
#include "data/local/power_sync_db.h"
#include "features/auth/presentation/current_person.h"
#include "features/students/presentation/student_providers.h"

#include <QDate>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include "support/local_database_fixture.h"

using namespace Qt::StringLiterals;
using namespace quillora;
using finance::FeePaymentStatus;
using students::StudentView;

// The person column has to tell "no person row" from an id, which it does by carrying an optional
// through QTest's meta types.
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

using Pupils = state::AsyncValue<QList<StudentView>>;

// A school S with four classes: the teacher p-t masters 1A and holds maths, offered in 2A without a teacher and
// in 3A by somebody else; p-t teaches physics in 4A without holding it. Pupils of every status, one without a
// class and one whose class is gone; a pupil of another school.
const char* const kSchool = R"(
INSERT INTO sub_class (id, school_id, name, class_master_person_id) VALUES
  ('c1', 'S', '1A', 'p-t'), ('c2', 'S', '2A', NULL), ('c3', 'S', '3A', NULL), ('c4', 'S', '4A', NULL),
  ('t1', 'T', '1A', 'p-t');
INSERT INTO teacher_subject (id, school_id, person_id, subject_id) VALUES ('ts1', 'S', 'p-t', 'maths');
INSERT INTO subject_offering (id, school_id, subject_id, sub_class_id, teacher_person_id) VALUES
  ('o2', 'S', 'maths', 'c2', NULL), ('o3', 'S', 'maths', 'c3', 'p-x'), ('o4', 'S', 'physics', 'c4', 'p-t');
INSERT INTO student (id, school_id, first_name, last_name, status, current_sub_class_id, student_code) VALUES
  ('s1', 'S', 'Ada', 'Zulu', 'enrolled', 'c1', 'K7-STU-0001'),
  ('s2', 'S', 'Ben', 'Abe', 'withdrawn', 'c2', NULL),
  ('s3', 'S', 'Cy', 'Abe', 'graduated', 'c3', NULL),
  ('s4', 'S', 'Di', 'Moss', 'applicant', NULL, NULL),
  ('s5', 'S', 'Ed', 'Kim', NULL, 'gone', NULL),
  ('s6', 'S', 'Fa', 'Abe', 'enrolled', 'c4', NULL),
  ('x1', 'T', 'Other', 'School', 'enrolled', 't1', NULL);
)";

// One line per pupil in the order received, so a comparison checks the sorting and the defaults
// for class and status along with who is in the list.
QStringList describe(const QList<StudentView>& pupils)
{
    QStringList lines;
    for (const StudentView& pupil : pupils)
        lines << pupil.fullName() + u'|' + pupil.className + u'|' + pupil.status;
    return lines;
}

} // namespace

// Each test opens its own empty database and fills in what it needs, mostly kSchool. Reads go
// through the providers or through the repository's own steps; writes go through StudentRepository
// and are checked with plain SQL, both in the tables and in ps_crud, where PowerSync records local
// changes for upload.
class TestStudentRegister : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() { m_database = std::make_unique<testing::LocalDatabaseFixture>(); }
    void cleanup() { m_database.reset(); }

    void whoSeesWhichPupils_data()
    {
        QTest::addColumn<QStringList>("roles");
        QTest::addColumn<std::optional<QString>>("person");
        QTest::addColumn<QStringList>("expected");
        // Sorted by last name and then first name: Abe, Ben before Cy before Fa, then Kim, Moss
        // and Zulu. Ed has no status and reads as enrolled, and his lost class leaves an empty
        // name without hiding him. The pupil of school T is missing.
        const QStringList everyone {u"Ben Abe|2A|withdrawn"_s, u"Cy Abe|3A|graduated"_s, u"Fa Abe|4A|enrolled"_s,
            u"Ed Kim||enrolled"_s, u"Di Moss||applicant"_s, u"Ada Zulu|1A|enrolled"_s};
        // These roles see the whole school by themselves; no person id is given, so none can be
        // needed.
        for (const char* role :
            {"principal", "vice_principal", "proprietor", "secretary", "accountant", "school_it", "discipline_master"})
            QTest::addRow("%s", role) << QStringList {QString::fromLatin1(role)} << std::optional<QString>()
                                      << everyone;
        // An office role beside teacher widens the view: the same p-t alone gets two pupils.
        QTest::newRow("teacher and office role")
            << QStringList {u"teacher"_s, u"secretary"_s} << std::optional<QString>(u"p-t"_s) << everyone;
        // p-t is master of 1A, which gives Ada. Maths is held by p-t and has no teacher in 2A,
        // which gives Ben. In 3A another person teaches it, and physics in 4A is taught but not
        // held, so Cy and Fa stay out. Being master of 1A in school T adds nothing here.
        QTest::newRow("teacher: own class, held subject without a teacher")
            << QStringList {u"teacher"_s} << std::optional<QString>(u"p-t"_s)
            << QStringList {u"Ada Zulu|1A|enrolled"_s, u"Ben Abe|2A|withdrawn"_s};
        QTest::newRow("teacher of nothing")
            << QStringList {u"teacher"_s} << std::optional<QString>(u"p-none"_s) << QStringList();
        // Without a person id there is nothing to match classes against, and the answer is an
        // empty list, not the whole school.
        QTest::newRow("teacher without a person row")
            << QStringList {u"teacher"_s, u"class_master"_s} << std::optional<QString>() << QStringList();
        QTest::newRow("no role, no person") << QStringList() << std::optional<QString>() << QStringList();
    }
    void whoSeesWhichPupils()
    {
        QFETCH(QStringList, roles);
        QFETCH(std::optional<QString>, person);
        QFETCH(QStringList, expected);
        execute(QString::fromLatin1(kSchool));
        // Roles and person are given as finished values, so the provider under test does not
        // depend on a sign-in.
        state::ProviderScope scope {{auth::activeRolesProvider.overrideWithValue(roles),
            auth::currentPersonIdProvider.overrideWithValue(state::AsyncValue<std::optional<QString>>::data(person))}};
        QObject owner;
        Pupils latest;
        state::watch(scope, &owner, students::studentsProvider(u"S"_s), [&](const Pupils& v) { latest = v; });
        // A value may already be there while the provider is still loading, so the test waits for
        // one that has settled.
        QTRY_VERIFY(latest.hasValue() && !latest.isLoading());
        QCOMPARE(describe(latest.value()), expected);
        // The live part adds a pupil to 1A, a class that is visible in every row that expects
        // pupils. A row expecting none would have nothing to wait for.
        if (expected.isEmpty())
            return;
        // Live: a new pupil of a visible class shows without asking again.
        execute(u"INSERT INTO student (id, school_id, first_name, last_name, current_sub_class_id) VALUES "
                "('s9', 'S', 'Al', 'Aaron', 'c1')"_s);
        // Growth by exactly one shows that the new pupil arrived and that no earlier one was lost
        // or doubled.
        QTRY_COMPARE(latest.value().size(), expected.size() + 1);
        QVERIFY(describe(latest.value()).contains(u"Al Aaron|1A|enrolled"_s));
        // Ada is in 1A and so in every list that gets this far, which makes the search certain to
        // find her.
        const auto first = std::find_if(
            latest.value().cbegin(), latest.value().cend(), [](const StudentView& v) { return v.id == u"s1"; });
        QCOMPARE(first->studentCode, std::optional<QString>(u"K7-STU-0001"_s));
    }

    // While the database is closed, both providers answer with an empty list right away. The
    // checks follow watch without a turn of the event loop, so the value has to be delivered
    // during the call.
    void closedDatabaseGivesOneEmptyList()
    {
        local::powerSyncReady.resetForTesting();
        state::ProviderScope scope {{auth::activeRolesProvider.overrideWithValue(QStringList {u"principal"_s})}};
        QObject owner;
        Pupils latest;
        state::watch(scope, &owner, students::studentsProvider(u"S"_s), [&](const Pupils& v) { latest = v; });
        QVERIFY(latest.hasValue());
        QVERIFY(latest.value().isEmpty());
        // Starts with one blank entry, so the list can be empty afterwards only if the callback
        // ran and delivered an empty value.
        QList<students::GuardianConnection> guardians {{}};
        state::watch(scope, &owner, students::studentGuardiansProvider(u"s1"_s),
            [&](const state::AsyncValue<QList<students::GuardianConnection>>& v) {
                if (v.hasValue())
                    guardians = v.value();
            });
        QVERIFY(guardians.isEmpty());
    }

    // What is due is the sum of the charges that are not voided, less their waivers, and it is
    // held against the allocations to those same charges. Before that comes the school's own
    // state: without a published fee the status is unknown for every pupil.
    void feeStatus_data()
    {
        QTest::addColumn<QString>("fees"); // rows of the fee tables
        QTest::addColumn<int>("expected"); // the status of pupil s1
        QTest::addColumn<int>("others"); // the status of a pupil without charges
        // Turns the status into an int so that the columns need no meta type for the enum.
        const auto status = [](FeePaymentStatus value) { return int(value); };
        const QString published = u"INSERT INTO fee_structure (id, school_id, name, amount, is_published) VALUES "
                                  "('f1', 'S', 'Tuition', 300, 1);"_s;
        const QString charge = u"INSERT INTO student_fee_charge (id, school_id, student_id, amount, waived_amount, "
                               "voided_at) VALUES "_s;
        const QString allocation = u"INSERT INTO payment_allocation (id, school_id, payment_id, charge_id, amount) "
                                   "VALUES "_s;
        // The structure exists but is not published, and that outweighs the open charge of 300.
        // Amounts are given as text here and as numbers elsewhere, and both have to be understood.
        QTest::newRow("no fee published, charges owed")
            << u"INSERT INTO fee_structure (id, school_id, name, amount, is_published) VALUES ('f1', 'S', 'T', 300, "
               "0);"_s
                + charge + u"('ch1', 'S', 's1', '300.00', NULL, NULL);"_s
            << status(FeePaymentStatus::unknown) << status(FeePaymentStatus::unknown);
        QTest::newRow("no fee structure at all")
            << QString() << status(FeePaymentStatus::unknown) << status(FeePaymentStatus::unknown);
        // Nothing is due once fees are published and no charge exists, so the pupil counts as
        // fully paid.
        QTest::newRow("published, no charges")
            << published << status(FeePaymentStatus::fullyPaid) << status(FeePaymentStatus::fullyPaid);
        QTest::newRow("every charge voided")
            << published + charge + u"('ch1', 'S', 's1', 300, NULL, '2026-01-05T10:00:00Z');"_s
            << status(FeePaymentStatus::fullyPaid) << status(FeePaymentStatus::fullyPaid);
        // The empty text is treated like NULL: the charge of 300 stands and nothing is paid. The
        // next row shows why a waiver is capped at its charge: 100 - 150 taken as -50 would leave
        // 150 due in total, and the 150 paid would look complete.
        QTest::newRow("an empty voided_at is not voided")
            << published + charge + u"('ch1', 'S', 's1', 300, 0, '');"_s << status(FeePaymentStatus::notPaid)
            << status(FeePaymentStatus::fullyPaid);
        // A waiver above its charge adds 0: 200 stay due, of which 150 are paid.
        QTest::newRow("waiver above the amount")
            << published + charge + u"('ch1', 'S', 's1', 100, 150, NULL), ('ch2', 'S', 's1', 200, NULL, NULL);"_s
                + allocation + u"('a1', 'S', 'p1', 'ch2', '150.00');"_s
            << status(FeePaymentStatus::partPaid) << status(FeePaymentStatus::fullyPaid);
        // 300.00 - 50.00 leaves 250.00 due against 99.99 paid, all of it stored as text.
        QTest::newRow("partly paid") << published + charge + u"('ch1', 'S', 's1', '300.00', '50.00', NULL);"_s
                + allocation + u"('a1', 'S', 'p1', 'ch1', '99.99');"_s
                                     << status(FeePaymentStatus::partPaid) << status(FeePaymentStatus::fullyPaid);
        // The payments are added up per pupil: 200 + 50 meets the 300 - 50 that is due.
        QTest::newRow("paid in two payments")
            << published + charge + u"('ch1', 'S', 's1', 300, 50, NULL);"_s + allocation
                + u"('a1', 'S', 'p1', 'ch1', 200), ('a2', 'S', 'p2', 'ch1', 50);"_s
            << status(FeePaymentStatus::fullyPaid) << status(FeePaymentStatus::fullyPaid);
        // The 300 were paid towards the voided charge ch2 and do not move over to ch1, which stays
        // due in full.
        QTest::newRow("an allocation to a voided charge pays nothing") << published + charge
                + u"('ch1', 'S', 's1', 300, NULL, NULL), ('ch2', 'S', 's1', 300, NULL, '2026-02-01');"_s + allocation
                + u"('a1', 'S', 'p1', 'ch2', 300);"_s << status(FeePaymentStatus::notPaid)
                                                                       << status(FeePaymentStatus::fullyPaid);
    }
    void feeStatus()
    {
        QFETCH(QString, fees);
        QFETCH(int, expected);
        QFETCH(int, others);
        execute(QString::fromLatin1(kSchool));
        if (!fees.isEmpty())
            execute(fees);
        // Runs the query and the fee step one after the other, without provider or roles. All six
        // pupils of school S come back and the one of T does not.
        const local::ResultSet rows
            = async::runTask(local::powerSyncDb->getAll(students::kStudentsQuery, local::makeParams(u"S"_s)));
        const QList<StudentView> pupils = async::runTask(students::StudentRepository::withFees(u"S"_s, rows));
        QCOMPARE(pupils.size(), 6);
        // Only s1 is given charges, so the other five show what the school's fee structure alone
        // decides.
        for (const StudentView& pupil : pupils)
            QCOMPARE(int(pupil.feeStatus), pupil.id == u"s1" ? expected : others);
    }

    void addStudentWritesOneRow()
    {
        const students::StudentRepository repository;
        // Clears the recorded changes so that the count at the end covers this call alone.
        execute(u"DELETE FROM ps_crud"_s);
        // Names are trimmed on the way in, the tab included, and so are the extra details such as
        // the region.
        const QString id = async::runTask(repository.addStudent(u"S"_s, u"  Ada \t"_s, u" Lovelace "_s, u"female"_s,
            u"2012-03-04"_s, u"c1"_s, u"Mrs L"_s, std::nullopt, u"  "_s,
            {.previousClass = u"CM2"_s, .placeOfBirth = u"   "_s, .regionOfOrigin = u" Centre "_s}));
        // The id is made on the device and returned: 36 characters of lower-case hex digits and
        // dashes, the text form of a UUID.
        QVERIFY(QRegularExpression(u"^[0-9a-f-]{36}$"_s).match(id).hasMatch());
        // Checks what the caller did not pass as well: the status enrolled, the current year and
        // version 0. A NULL among these columns would turn the whole text into NULL and fail the
        // comparison.
        QCOMPARE(value(u"SELECT first_name || '|' || last_name || '|' || status || '|' || enrolment_year || '|' || "
                       "version || '|' || current_sub_class_id || '|' || gender || '|' || date_of_birth || '|' || "
                       "previous_class || '|' || region_of_origin FROM student WHERE id = ?"_s,
                     id),
            u"Ada|Lovelace|enrolled|%1|0|c1|female|2012-03-04|CM2|Centre"_s.arg(QDate::currentDate().year()));
        // A blank place of birth is no place; the guardian's values are stored as given.
        QCOMPARE(value(u"SELECT (place_of_birth IS NULL) || (division_of_origin IS NULL) || (guardian_phone IS NULL) "
                       "|| '[' || guardian_email || ']' || (student_code IS NULL) FROM student WHERE id = ?"_s,
                     id),
            u"111[  ]1"_s);
        // One recorded change of type student means that the row was written complete in one go,
        // with no update after the insert.
        QCOMPARE(value(u"SELECT COUNT(*) FROM ps_crud WHERE data LIKE '%\"type\":\"student\"%'"_s), u"1"_s);
    }

    void updateStudentLeavesTheRest()
    {
        execute(QString::fromLatin1(kSchool));
        // Gives the row values that the update does not take as arguments, so that a write of the
        // whole row would show as a loss.
        execute(u"UPDATE student SET version = 3, enrolment_year = 2020, photo_path = 'S/s1/a.jpg' WHERE id = 's1'"_s);
        const students::StudentRepository repository;
        // The update writes what it is given: no class clears the class rather than keeping c1,
        // and blank guardian values become NULL, whereas addStudent stores them as they are.
        async::runTask(repository.updateStudent(u"s1"_s, u" Ada "_s, u" Z "_s, u"female"_s, std::nullopt, std::nullopt,
            u" Mr Z "_s, u""_s, u"  "_s, {.previousClass = u" "_s, .placeOfBirth = u" Yaoundé "_s}));
        // The four 1s stand for the four columns now NULL. The tail has no separators: enrolled,
        // version 3, year 2020, the photo path and the student code are all as they were.
        QCOMPARE(value(u"SELECT first_name || '|' || last_name || '|' || guardian_name || '|' || place_of_birth || '|' "
                       "|| (current_sub_class_id IS NULL) || (guardian_phone IS NULL) || (guardian_email IS NULL) || "
                       "(previous_class IS NULL) || '|' || status || version || enrolment_year || photo_path || "
                       "student_code FROM student WHERE id = 's1'"_s),
            u"Ada|Z|Mr Z|Yaoundé|1111|enrolled32020S/s1/a.jpgK7-STU-0001"_s);
        // A plain patch: no version, so no conflict check on upload.
        QVERIFY(!value(u"SELECT data FROM ps_crud ORDER BY id DESC LIMIT 1"_s).contains(u"version"_s));
        // The details come as a row read by column name. An unknown id gives an empty optional, so
        // callers have to check before reading.
        const auto details = async::runTask(repository.details(u"s1"_s));
        QVERIFY(details);
        QCOMPARE((*details)[u"photo_path"].toString(), u"S/s1/a.jpg"_s);
        QVERIFY(!async::runTask(repository.details(u"nobody"_s)));
        const auto classes = async::runTask(repository.subClasses(u"S"_s));
        // Four classes and not five: the class of school T, also called 1A, is left out.
        QCOMPARE(classes.size(), 4);
        QCOMPARE(classes.front(), std::pair(u"c1"_s, u"1A"_s));
    }

    // Restoring picks the class from the enrolments whose class still exists, the current one
    // before the others and then the newest by created_at. The pupil is enrolled again even when
    // no class can be found.
    void restoreTakesTheLatestEnrolment_data()
    {
        QTest::addColumn<QString>("enrolments");
        QTest::addColumn<QString>("expected"); // the class after restore, "" for NULL
        const QString insert
            = u"INSERT INTO enrolment (id, school_id, student_id, sub_class_id, is_current, created_at) VALUES "_s;
        // Ben's row still names class c2 before the restore. Without an enrolment to back it, that
        // class is cleared.
        QTest::newRow("no enrolment") << QString() << QString();
        // e2 is a year newer and still loses, because being current comes before the date.
        QTest::newRow("the current one first")
            << insert + u"('e1', 'S', 's2', 'c3', 1, '2024-09-01'), ('e2', 'S', 's2', 'c4', 0, '2025-09-01')"_s
            << u"c3"_s;
        // e1 is current and newest, but its class no longer exists. Of the other two, e3 from 2024
        // is newer than e2 from 2023, which gives c4.
        QTest::newRow("current class gone: the newest with a class") << insert
                + u"('e1', 'S', 's2', 'gone', 1, '2025-09-01'), ('e2', 'S', 's2', 'c3', 0, '2023-09-01'), "
                  "('e3', 'S', 's2', 'c4', 0, '2024-09-01')"_s << u"c4"_s;
        QTest::newRow("only enrolments of classes gone")
            << insert + u"('e1', 'S', 's2', 'gone', 1, '2025-09-01')"_s << QString();
    }
    void restoreTakesTheLatestEnrolment()
    {
        QFETCH(QString, enrolments);
        QFETCH(QString, expected);
        execute(QString::fromLatin1(kSchool));
        if (!enrolments.isEmpty())
            execute(enrolments);
        const students::StudentRepository repository;
        // Ada is removed here, not Ben, so Ben's enrolments reach the restore just as the row
        // describes them.
        async::runTask(repository.removeFromSchool(u"s1"_s));
        QCOMPARE(value(u"SELECT status || '|' || (current_sub_class_id IS NULL) FROM student WHERE id = 's1'"_s),
            u"withdrawn|1"_s);
        async::runTask(repository.restore(u"s2"_s));
        QCOMPARE(value(u"SELECT status || '|' || COALESCE(current_sub_class_id, '') FROM student WHERE id = 's2'"_s),
            u"enrolled|"_s + expected);
        async::runTask(repository.deletePermanently(u"s2"_s));
        QCOMPARE(value(u"SELECT COUNT(*) FROM student WHERE id = 's2'"_s), u"0"_s);
    }

    // Enrolling, moving, removing and restoring a pupil keep one current enrolment in the pupil's class, in the
    // school's current year and the class's level, and the earlier class as a past one; a class of another school
    // is no enrolment and ends none.
    void enrolmentsFollowThePupilsClass()
    {
        execute(QString::fromLatin1(kSchool));
        // Derives a level from the first character of the class name: 1A gets L1 and 2A gets L2.
        // School T has a current year of its own, which must not end up in an enrolment of school
        // S.
        execute(u"UPDATE sub_class SET level_id = 'L' || substr(name, 1, 1);"
                "INSERT INTO academic_year (id, school_id, label, starts_on, is_current) VALUES "
                "('y0', 'S', '2024/2025', '2024-09-01', 0), ('y1', 'S', '2025/2026', '2025-09-01', 1), "
                "('yt', 'T', '2025/2026', '2025-09-01', 1)"_s);
        const students::StudentRepository repository;
        const QString id = async::runTask(repository.addStudent(
            u"S"_s, u"Ama"_s, u"Owusu"_s, u"F"_s, std::nullopt, u"c1"_s, std::nullopt, std::nullopt, std::nullopt));
        // Writes each enrolment as school:year:level:class:status:current, oldest first. Rows with
        // the same created_at are ordered by is_current, which puts the past one before the
        // current one. COALESCE keeps an enrolment without year or level in the list, as
        // group_concat would skip a NULL.
        const QString enrolments = u"SELECT group_concat(e, ' ') FROM (SELECT school_id || ':' || "
                                   "COALESCE(academic_year_id, '-') || ':' || COALESCE(level_id, '-') || ':' || "
                                   "sub_class_id || ':' || status || ':' || is_current AS e FROM enrolment "
                                   "WHERE student_id = ? ORDER BY created_at, is_current)"_s;
        QCOMPARE(value(enrolments, id), u"S:y1:L1:c1:active:1"_s);
        // Repeats the pupil's other values unchanged, so that any effect on the enrolments comes
        // from the class.
        const auto update = [&](const std::optional<QString>& subClass) {
            async::runTask(repository.updateStudent(id, u"Ama"_s, u"Owusu"_s, u"F"_s, std::nullopt, subClass,
                std::nullopt, std::nullopt, std::nullopt, {}));
        };
        update(u"c1"_s); // the same class: nothing new
        QCOMPARE(value(enrolments, id), u"S:y1:L1:c1:active:1"_s);
        // A move keeps the row for c1, which loses its current mark but stays active, and adds a
        // new one for c2.
        update(u"c2"_s);
        QCOMPARE(value(enrolments, id), u"S:y1:L1:c1:active:0 S:y1:L2:c2:active:1"_s);
        update(u"t1"_s); // another school's class
        QCOMPARE(value(enrolments, id), u"S:y1:L1:c1:active:0 S:y1:L2:c2:active:1"_s);
        // The enrolment in c2 was not ended by the detour through the other school, so coming back
        // finds it current and writes no new one.
        update(u"c2"_s);

        async::runTask(repository.removeFromSchool(id));
        // Removal changes the status of the current enrolment and leaves it marked as current,
        // which is how the restore finds its way back to c2.
        QCOMPARE(value(enrolments, id), u"S:y1:L1:c1:active:0 S:y1:L2:c2:withdrawn:1"_s);
        async::runTask(repository.restore(id));
        QCOMPARE(
            value(u"SELECT status || ':' || current_sub_class_id FROM student WHERE id = ?"_s, id), u"enrolled:c2"_s);
        // The same row is made active again instead of a third being added. The five recorded
        // changes counted below are the insert for c1, its end, the insert for c2, the withdrawal
        // and the return.
        QCOMPARE(value(enrolments, id), u"S:y1:L1:c1:active:0 S:y1:L2:c2:active:1"_s);
        // Each write goes up as the device wrote it.
        QCOMPARE(value(u"SELECT COUNT(*) FROM ps_crud WHERE data LIKE '%\"type\":\"enrolment\"%'"_s), u"5"_s);
    }

    // The links are stored with Zoe first and have to come back by name, Abel first. The third
    // person is linked to another pupil and must not appear; missing contact data arrives as empty
    // optionals.
    void guardiansByName()
    {
        execute(QString::fromLatin1(kSchool));
        execute(u"INSERT INTO person (id, full_name, email, parent_code) VALUES ('g1', 'Zoe Zulu', 'z@x.cm', "
                "'PAR-ZZ'), ('g2', 'Abel Zulu', NULL, NULL), ('g3', NULL, NULL, NULL);"
                "INSERT INTO guardian_link (id, school_id, guardian_person_id, student_id) VALUES "
                "('l1', 'S', 'g1', 's1'), ('l2', 'S', 'g2', 's1'), ('l3', 'S', 'g3', 's2')"_s);
        state::ProviderScope scope;
        QObject owner;
        state::AsyncValue<QList<students::GuardianConnection>> latest;
        state::watch(scope, &owner, students::studentGuardiansProvider(u"s1"_s),
            [&](const state::AsyncValue<QList<students::GuardianConnection>>& v) { latest = v; });
        QTRY_VERIFY(latest.hasValue());
        QCOMPARE(latest.value(),
            (QList<students::GuardianConnection> {
                {u"Abel Zulu"_s, std::nullopt, std::nullopt}, {u"Zoe Zulu"_s, u"z@x.cm"_s, u"PAR-ZZ"_s}}));
    }

    // The full name joins both parts with a blank even when one is missing, so that blank stays at
    // the front or the end. The initials skip a missing part and are empty, with no placeholder,
    // when there are no names.
    void namesAndInitials_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("last");
        QTest::addColumn<QString>("fullName");
        QTest::addColumn<QString>("initials");
        QTest::newRow("lower case") << u"ada"_s << u"lovelace"_s << u"ada lovelace"_s << u"AL"_s;
        QTest::newRow("no first name") << QString() << u"lovelace"_s << u" lovelace"_s << u"L"_s;
        QTest::newRow("no last name") << u"Ada"_s << QString() << u"Ada "_s << u"A"_s;
        QTest::newRow("no names") << QString() << QString() << u" "_s << QString();
    }
    void namesAndInitials()
    {
        QFETCH(QString, first);
        QFETCH(QString, last);
        const StudentView view {.firstName = first, .lastName = last};
        // QTEST compares with the column of that name in the current row, so these two need no
        // QFETCH.
        QTEST(view.fullName(), "fullName");
        QTEST(view.initials(), "initials");
    }

private:
    // Runs the statements one at a time, each finished before the next starts, since later ones
    // may build on earlier rows. The text is cut at every semicolon, so none may stand inside a
    // quoted value. The piece after the last one can be a bare line break and is skipped.
    void execute(const QString& sql)
    {
        for (const QString& statement : sql.split(u';', Qt::SkipEmptyParts)) {
            if (!statement.trimmed().isEmpty())
                async::runTask(local::powerSyncDb->execute(statement));
        }
    }
    // Gives the first column of the first row as text, and an empty text for no row as well as for
    // NULL. Tests that expect NULL therefore ask for IS NULL or COALESCE instead of reading the
    // column.
    QString value(const QString& sql, const QString& parameter = {})
    {
        const local::Params params = parameter.isEmpty() ? local::Params() : local::Params {parameter};
        const auto rows = async::runTask(local::powerSyncDb->getAll(sql, params));
        return rows.isEmpty() ? QString() : rows.front().value(0).toString();
    }

    // Made anew by init and dropped by cleanup, so no row carries over from one test or data row
    // to the next.
    std::unique_ptr<testing::LocalDatabaseFixture> m_database;
};

// The providers and tasks need an event loop but no widgets, so a core application is enough.
QTEST_GUILESS_MAIN(TestStudentRegister)
#include "test_student_register.moc"
