// The rules under the enrolment form and the pupil's page: what the form refuses, the call that connects parents,
// marks per subject and the overall average, the attendance rate, the header's initials and who may do what.
#include "features/students/domain/student_form_rules.h"
#include "features/students/domain/student_record_summary.h"
#include "l10n/catalogues.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace quillora::students;

// Lets the expected problem travel as the enum itself in a QTest column, so a row names the
// outcome it wants.
Q_DECLARE_METATYPE(DateOfBirthProblem)

class TestStudentRecordRules : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The text is trimmed and must then be exactly a four-digit year, a two-digit month and a
    // two-digit day that exist in the calendar. Blank text is told apart from wrong text, so the
    // form can ask for a date instead of rejecting one.
    void datesOfBirth_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<DateOfBirthProblem>("problem");
        QTest::newRow("a day") << u" 2010-02-28 "_s << DateOfBirthProblem::none;
        QTest::newRow("a leap day") << u"2012-02-29"_s << DateOfBirthProblem::none;
        // The shape is right and the day does not exist, which gives the same answer as a wrong
        // shape.
        QTest::newRow("no such day") << u"2010-02-31"_s << DateOfBirthProblem::malformed;
        // Pairs with the leap day above: 2012 divides by 4 and has a 29 February, 2011 does not.
        QTest::newRow("no leap day that year") << u"2011-02-29"_s << DateOfBirthProblem::malformed;
        QTest::newRow("short month and day") << u"2010-2-3"_s << DateOfBirthProblem::malformed;
        QTest::newRow("day first") << u"10/02/2010"_s << DateOfBirthProblem::malformed;
        // A valid day at the start is not enough; the rest of the text is not cut off.
        QTest::newRow("a time too") << u"2010-02-03T10:00"_s << DateOfBirthProblem::malformed;
        QTest::newRow("empty") << QString() << DateOfBirthProblem::missing;
        QTest::newRow("blanks") << u"   "_s << DateOfBirthProblem::missing;
    }
    void datesOfBirth()
    {
        QFETCH(QString, typed);
        QFETCH(DateOfBirthProblem, problem);
        QCOMPARE(dateOfBirthProblem(typed), problem);
    }

    // The address is optional, so blank text is accepted. Anything else needs, after trimming, one
    // at sign, a name before it, a dot in the domain and no blank inside.
    void guardianEmails_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("none") << u"  "_s << true;
        QTest::newRow("an address") << u" grace.ekane@example.cm "_s << true;
        QTest::newRow("no dotted domain") << u"a@b"_s << false;
        QTest::newRow("two at signs") << u"a@b@c.cm"_s << false;
        QTest::newRow("a blank inside") << u"a b@c.cm"_s << false;
        QTest::newRow("no name") << u"@c.cm"_s << false;
    }
    void guardianEmails()
    {
        QFETCH(QString, typed);
        QFETCH(bool, accepted);
        QCOMPARE(guardianEmailAccepted(typed), accepted);
    }

    // Both contacts are texts, in this order, the missing one "" and not null.
    void theLinkCallCarriesBothContacts()
    {
        // Trimming takes the outer blanks and keeps those between the digits. The blank address
        // still sends its key, with an empty text.
        const QJsonObject body = linkParentsBody(u"st1"_s, u"S"_s, u"   "_s, u" 677 000 111 "_s);
        // QJsonObject keeps its keys sorted, so the compact text is the same whatever order the
        // body is filled in.
        QCOMPARE(QJsonDocument(body).toJson(QJsonDocument::Compact),
            QByteArray(R"({"guardian_email":"","guardian_phone":"677 000 111","school_id":"S","student_id":"st1"})"));
        QVERIFY(body.value(u"guardian_email"_s).isString());
    }

    // The count is taken from a whole JSON number and from nothing else. Any other answer in the
    // table, the error object included, reads as 0 linked parents instead of a failure.
    void linkedCounts_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<int>("linked");
        QTest::newRow("one") << QByteArray(R"({"linked":1})") << 1;
        QTest::newRow("none") << QByteArray(R"({"linked":0})") << 0;
        QTest::newRow("a text") << QByteArray(R"({"linked":"2"})") << 0;
        // A fraction is not rounded or cut to 1; it does not count as a number of parents at all.
        QTest::newRow("a fraction") << QByteArray(R"({"linked":1.5})") << 0;
        QTest::newRow("missing") << QByteArray(R"({"error":"forbidden"})") << 0;
        QTest::newRow("a list") << QByteArray("[1]") << 0;
    }
    void linkedCounts()
    {
        QFETCH(QByteArray, answer);
        QFETCH(int, linked);
        const QJsonDocument document = QJsonDocument::fromJson(answer);
        // A list is passed on as a list, so the function also meets an answer that is no object.
        const QJsonValue value = document.isObject() ? QJsonValue(document.object()) : QJsonValue(document.array());
        QCOMPARE(linkedParentsOf(value), linked);
    }

    // One subject name is one group wherever its marks were given; the average is the ratio of the totals.
    void marksGroupBySubjectName()
    {
        // Each entry is a mark, its maximum and a subject name. A missing maximum adds the mark
        // but nothing to the maxima, a missing mark adds 0 against its full maximum, and a missing
        // name goes under "Subject".
        const QList<MarkEntry> marks {{12.0, 20.0, u"Maths"_s}, {13.0, 20.0, u"Maths"_s}, {8.0, 10.0, u"art"_s},
            {4.0, std::nullopt, u"Biology"_s}, {std::nullopt, 20.0, std::nullopt}};
        const QList<SubjectGrade> grades = gradesBySubject(marks);
        QStringList names;
        for (const SubjectGrade& grade : grades)
            names << grade.subjectName;
        // Character-code order: upper case before lower case.
        QCOMPARE(names, (QStringList {u"Biology"_s, u"Maths"_s, u"Subject"_s, u"art"_s}));
        // Both Maths marks fall into one group: (12 + 13) / (20 + 20) × 20 = 12.5.
        QCOMPARE(markOutOf20Text(grades[1].outOf20()), u"12.5 / 20"_s);
        QVERIFY(grades[1].passes());
        // Biology has a mark of 4 and a total maximum of 0. It shows 0.0 and does not pass, with
        // no division by zero.
        QCOMPARE(markOutOf20Text(grades[0].outOf20()), u"0.0 / 20"_s);
        QVERIFY(!grades[0].passes());
        QVERIFY(!grades[2].passes());
        // Art has 8 of 10, which is 16 out of 20. The overall figure below is 37 / 70 × 20 =
        // 10.57, shown as 10.6; averaging the four subject grades instead would give about 7.1.
        QVERIFY(grades[3].passes());
        // (25 + 8 + 4 + 0) / (40 + 10 + 0 + 20) × 20
        QCOMPARE(markOutOf20Text(*overallAverage(grades)), u"10.6 / 20"_s);
    }

    // A subject without a maximum still has a grade to show, 0.0, but the pupil as a whole gets no
    // average, so callers must check the optional before they read it.
    void withoutAnyMaximumThereIsNoAverage()
    {
        const QList<SubjectGrade> grades = gradesBySubject({{14.0, std::nullopt, u"Maths"_s}});
        QCOMPARE(markOutOf20Text(grades[0].outOf20()), u"0.0 / 20"_s);
        QVERIFY(!grades[0].passes());
        QCOMPARE(overallAverage(grades), std::nullopt);
        QCOMPARE(overallAverage({}), std::nullopt);
    }

    void attendance_data()
    {
        QTest::addColumn<int>("present");
        QTest::addColumn<int>("absent");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("good");
        QTest::newRow("9 of 10") << 9 << 1 << u"90%"_s << true;
        // 181 / 202 is 0.896: it is shown rounded as 90% and still is not good, because the limit
        // of 0.9 is held against the unrounded rate. The row before it sits exactly on the limit
        // and is good.
        QTest::newRow("181 of 202") << 181 << 21 << u"90%"_s << false;
        // 1 of 8 is 12.5%, which tells rounding half up from rounding to the even 12.
        QTest::newRow("half rounds up") << 1 << 7 << u"13%"_s << false;
        QTest::newRow("all") << 3 << 0 << u"100%"_s << true;
    }
    void attendance()
    {
        QFETCH(int, present);
        QFETCH(int, absent);
        QFETCH(QString, shown);
        QFETCH(bool, good);
        QList<std::optional<QString>> statuses;
        // Late, excused and an entry without a status count as present, and "absent" alone lowers
        // the rate. The list is walked in a circle: 9 entries give three "present" and two of each
        // other kind.
        const QList<std::optional<QString>> presentKinds {u"present"_s, u"late"_s, u"excused"_s, std::nullopt};
        for (int i = 0; i < present; ++i)
            statuses.append(presentKinds[i % presentKinds.size()]);
        for (int i = 0; i < absent; ++i)
            statuses.append(u"absent"_s);
        const AttendanceTally tally = tallyAttendance(statuses);
        QCOMPARE(tally.present, present);
        QCOMPARE(tally.registered, present + absent);
        QCOMPARE(quillora::l10n::AppLocalizationsEn().shareText(*tally.rate()), shown);
        // French writes a no-break space before the percent sign. The replacement works on a copy,
        // since replace changes the text it is called on.
        QCOMPARE(
            quillora::l10n::AppLocalizationsFr().shareText(*tally.rate()), QString(shown).replace(u'%', u"\u00a0%"_s));
        QCOMPARE(*tally.rate() >= 0.9, good);
    }

    // An empty register gives no rate rather than 0%, which would read as a pupil who was always
    // away.
    void noRegisterNoRate() { QCOMPARE(tallyAttendance({}).rate(), std::nullopt); }

    void initials()
    {
        // The first two words count and further ones are left out; runs of blanks do not make
        // empty words, and the letters are put in upper case.
        QCOMPARE(initialsOf(u"  ada   ngono  mbarga "_s), u"AN"_s);
        QCOMPARE(initialsOf(u"Ébène"_s), u"É"_s);
        QCOMPARE(initialsOf(u"   "_s), u"?"_s);
    }

    void permissions_data()
    {
        QTest::addColumn<bool>("school");
        QTest::addColumn<QStringList>("roles");
        QTest::addColumn<QString>("allowed"); // edit, group, manage, reset, card
        QTest::newRow("principal") << true << QStringList {u"principal"_s} << u"EGMRC"_s;
        QTest::newRow("proprietor") << true << QStringList {u"proprietor"_s} << u"EGMRC"_s;
        // The secretary edits and changes the group without seeing the card, while school IT
        // resets and sees it without being able to edit. In every row the card goes together with
        // manage or reset.
        QTest::newRow("secretary") << true << QStringList {u"secretary"_s} << u"EG---"_s;
        QTest::newRow("school IT") << true << QStringList {u"school_it"_s} << u"---RC"_s;
        QTest::newRow("teacher") << true << QStringList {u"teacher"_s} << u"-----"_s;
        // A role counts within a school: the same principal without one may do nothing.
        QTest::newRow("no school") << false << QStringList {u"principal"_s} << u"-----"_s;
    }
    void permissions()
    {
        QFETCH(bool, school);
        QFETCH(QStringList, roles);
        QFETCH(QString, allowed);
        const StudentPagePermissions p = studentPagePermissions(school, roles);
        // Packs the five answers into fixed places with a dash for no, so a failing row shows at
        // once which permission differs.
        const QString shown = QString(p.edit ? u'E' : u'-') + (p.changeGroup ? u'G' : u'-') + (p.manage ? u'M' : u'-')
            + (p.reset ? u'R' : u'-') + (p.showsManageCard() ? u'C' : u'-');
        QCOMPARE(shown, allowed);
    }
};

// The rules are plain functions without widgets, so the test runs without a display.
QTEST_GUILESS_MAIN(TestStudentRecordRules)
#include "test_student_record_rules.moc"
