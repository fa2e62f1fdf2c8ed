/*
 * Checks the two places a refused deletion gets its reason from: queries on the local database
 * before deleting, and the code inside an error text. The first test seeds a fresh database from
 * words in a fixture string, runs one guard check and compares the blocker found. The second
 * passes the same text as a string and as exceptions of several types. In both, an empty optional
 * means that nothing stands in the way or that no reason was recognised.
 */
#include "local_store_fixture.h"

#include "data/local/deletion_guard.h"

#include <QTest>

#include <stdexcept>

using namespace Qt::StringLiterals;
using namespace quillora::local;
using quillora::errors::DeleteBlocker;
using quillora::errors::deleteBlockerFromError;
using namespace quillora::local::testing;

// Lets Qt Test keep the optional in a data column and fetch it again. It has to stand at global
// scope and ahead of the first addColumn that uses the type.
Q_DECLARE_METATYPE(std::optional<quillora::errors::DeleteBlocker>)

namespace {

// Rows of a school: level L1 with classes C1 and C2; level L2 without classes; subject S1 taught in C1.
void insert(Database& db, const QString& sql)
{
    run(db.execute(sql));
}

// The classes, the offering and the assessment are always inserted; each word found in the fixture
// string adds one more row. Related rows are not added along with it: "marks" alone stores a mark
// for P1 without any student row for P1.
void seed(Database& db, const QString& fixture)
{
    insert(
        db, u"INSERT INTO sub_class (id, level_id, name) VALUES ('C1', 'L1', 'Form 1 A'), ('C2', 'L1', 'Form 1 B')"_s);
    // With the assessment below, this links a mark to its class and subject: M1 belongs to A1, A1
    // to O1, and O1 to subject S1 in class C1.
    insert(db, u"INSERT INTO subject_offering (id, subject_id, sub_class_id) VALUES ('O1', 'S1', 'C1')"_s);
    insert(db, u"INSERT INTO assessment (id, subject_offering_id) VALUES ('A1', 'O1')"_s);
    // P1 sits in C2, so C1 alone has no enrolled pupil even when this row exists.
    if (fixture.contains(u"pupils"))
        insert(db, u"INSERT INTO student (id, status, current_sub_class_id) VALUES ('P1', 'enrolled', 'C2')"_s);
    // The status is what counts here: P2 still points at C1 but is withdrawn, so the class is
    // expected to be free for deletion.
    if (fixture.contains(u"leavers"))
        insert(db, u"INSERT INTO student (id, status, current_sub_class_id) VALUES ('P2', 'withdrawn', 'C1')"_s);
    if (fixture.contains(u"marks"))
        insert(db, u"INSERT INTO mark (id, assessment_id, student_id) VALUES ('M1', 'A1', 'P1')"_s);
    // The register row is for P3, so it blocks class C1 but is no history of P1.
    if (fixture.contains(u"registers"))
        insert(db, u"INSERT INTO class_attendance_record (id, sub_class_id, student_id) VALUES ('R1', 'C1', 'P3')"_s);
    if (fixture.contains(u"attendance"))
        insert(db, u"INSERT INTO attendance_record (id, student_id, sub_class_id) VALUES ('D1', 'P2', 'C1')"_s);
}

} // namespace

class DeletionGuardTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void guardNamesTheFirstReason_data()
    {
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<QString>("check");
        QTest::addColumn<QString>("argument");
        QTest::addColumn<std::optional<DeleteBlocker>>("blocker");
        const std::optional<DeleteBlocker> none;
        QTest::newRow("a level without classes") << u"pupils marks registers"_s << u"level"_s << u"L2"_s << none;
        // The level is resolved through its classes: L1 has C1 and C2, and P1 is enrolled in C2.
        QTest::newRow("a level whose class has pupils")
            << u"pupils"_s << u"level"_s << u"L1"_s << std::optional(DeleteBlocker::hasPupils);
        // Both reasons apply, P1 in C2 and M1 through C1, and only the first in the guard's order
        // is reported.
        QTest::newRow("enrolled pupils and marks: pupils first")
            << u"pupils marks"_s << u"classes"_s << u"C1,C2"_s << std::optional(DeleteBlocker::hasPupils);
        QTest::newRow("marks of the class's offerings")
            << u"marks registers"_s << u"classes"_s << u"C1"_s << std::optional(DeleteBlocker::hasMarks);
        QTest::newRow("lesson registers")
            << u"registers"_s << u"classes"_s << u"C1"_s << std::optional(DeleteBlocker::hasLessonRegisters);
        QTest::newRow("only pupils who left") << u"leavers"_s << u"classes"_s << u"C1"_s << none;
        // An empty list of classes must match nothing. The pupils and marks present would show up
        // if it were taken to mean no restriction.
        QTest::newRow("no classes at all") << u"pupils marks"_s << u"classes"_s << QString() << none;
        QTest::newRow("a subject with marks")
            << u"marks"_s << u"subject"_s << u"S1"_s << std::optional(DeleteBlocker::hasMarks);
        QTest::newRow("a subject without marks") << u"pupils"_s << u"subject"_s << u"S1"_s << none;
        QTest::newRow("a student with one attendance row")
            << u"attendance"_s << u"student"_s << u"P2"_s << std::optional(DeleteBlocker::studentHasRecords);
        QTest::newRow("a student with marks")
            << u"marks"_s << u"student"_s << u"P1"_s << std::optional(DeleteBlocker::studentHasRecords);
        QTest::newRow("a student without history") << u"pupils registers"_s << u"student"_s << u"P1"_s << none;
        // Bound as a value, this text equals no student id. Spliced into the statement, it would
        // match the mark in the table and report studentHasRecords.
        QTest::newRow("an id written as SQL") << u"marks"_s << u"student"_s << u"P1' OR '1'='1"_s << none;
    }

    void guardNamesTheFirstReason()
    {
        QFETCH(QString, fixture);
        QFETCH(QString, check);
        QFETCH(QString, argument);
        QFETCH(std::optional<DeleteBlocker>, blocker);
        TempDatabase db;
        seed(*db, fixture);
        const DeletionGuard guard(*db);
        std::optional<DeleteBlocker> found;
        // The word in the check column selects the guard method, and any word not named here falls
        // to the student check. The empty argument is handled apart because splitting an empty
        // string gives a list with one empty id, not an empty list.
        if (check == u"level")
            found = run(guard.level(argument));
        else if (check == u"classes")
            found = run(guard.subClasses(argument.isEmpty() ? QStringList() : argument.split(u',')));
        else if (check == u"subject")
            found = run(guard.subject(argument));
        else
            found = run(guard.student(argument));
        QCOMPARE(found, blocker);
    }

    void refusalTextsNameTheirBlocker_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<std::optional<DeleteBlocker>>("blocker");
        QTest::newRow("among other words")
            << u"Server refused: delete_blocked:has_marks (P0001)"_s << std::optional(DeleteBlocker::hasMarks);
        // has_pupils comes first in the text, yet the student code is expected: the position in
        // the message does not decide.
        QTest::newRow("two codes: the table's order")
            << u"delete_blocked:has_pupils delete_blocked:student_has_records"_s
            << std::optional(DeleteBlocker::studentHasRecords);
        QTest::newRow("registers") << u"x delete_blocked:has_lesson_registers"_s
                                   << std::optional(DeleteBlocker::hasLessonRegisters);
        QTest::newRow("a sequence's tests") << u"delete_blocked:has_tests"_s << std::optional(DeleteBlocker::hasTests);
        QTest::newRow("no code") << u"permission denied"_s << std::optional<DeleteBlocker>();
    }

    void refusalTextsNameTheirBlocker()
    {
        QFETCH(QString, text);
        QFETCH(std::optional<DeleteBlocker>, blocker);
        QCOMPARE(deleteBlockerFromError(text), blocker);
        // The same text must be recognised when it arrives as the what() of a standard exception
        // and, below, as a thrown QString. An exception of another type, such as the int 42, gives
        // no blocker and must not escape.
        QCOMPARE(deleteBlockerFromError(std::make_exception_ptr(std::runtime_error(text.toStdString()))), blocker);
        QCOMPARE(deleteBlockerFromError(std::make_exception_ptr(text)), blocker);
        QCOMPARE(deleteBlockerFromError(std::make_exception_ptr(42)), std::optional<DeleteBlocker>());
    }
};

// The class is visible only in this file, so the runner gets it as a QObject. It has no parent, so
// the caller owns it.
QObject* createDeletionGuardTest()
{
    return new DeletionGuardTest;
}

#include "test_deletion_guard.moc"
