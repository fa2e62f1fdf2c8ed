// The sign-in state's values: memberships from role-assignment rows, the active membership, account kinds, the
// role predicates and the display name.
#include "features/auth/domain/account_kind.h"
#include "features/auth/domain/auth_state.h"
#include "features/auth/domain/role_codes.h"
#include "features/auth/domain/role_predicates.h"
#include "features/auth/presentation/auth_providers.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace quillora::auth;

namespace {

// "A:teacher B:hod" -> [{schoolId A, roles [teacher]}, {schoolId B, roles [hod]}]; names and codes are the ids.
QList<SchoolMembership> memberships(const QString& text)
{
    // The text is cut at spaces into entries and each entry at its colon. An entry without a colon
    // gives a membership without roles, because value(1) yields an empty text past the end of the
    // list. An empty text gives no memberships at all.
    QList<SchoolMembership> list;
    for (const QString& entry : text.split(u' ', Qt::SkipEmptyParts)) {
        const QStringList parts = entry.split(u':');
        list.append({parts[0], parts[0], parts[0], parts.value(1).split(u',', Qt::SkipEmptyParts)});
    }
    return list;
}

// Puts all four fields into one text, so a single comparison covers them together with the order
// of the schools and the order of the roles. A membership of school A with one role reads
// "A(NA/CA):teacher"; a missing name and code leave "A(/):teacher".
QString describe(const QList<SchoolMembership>& list)
{
    QStringList entries;
    for (const SchoolMembership& membership : list)
        entries.append(membership.schoolId + u'(' + membership.name + u'/' + membership.schoolCode + u"):"_s
            + membership.roles.join(u','));
    return entries.join(u' ');
}

// Skipping empty parts makes roles("") an empty list rather than a list holding one empty text,
// which the rows for a person without roles depend on.
QStringList roles(const char* text)
{
    return QString::fromLatin1(text).split(u' ', Qt::SkipEmptyParts);
}

} // namespace

// Qt Test pairs each test with the slot of the same name ending in _data and runs the test once
// for each row of that table, so the QFETCH names and types must match the columns.
// membershipEquality has no table and runs once.
class TestAuthDomain : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void membershipsFromRows_data();
    void membershipsFromRows();
    void membershipEquality();
    void activeMembership_data();
    void activeMembership();
    void accountKinds_data();
    void accountKinds();
    void rolePredicates_data();
    void rolePredicates();
    void predicatesWithFacts_data();
    void predicatesWithFacts();
    void displayName_data();
    void displayName();
};

void TestAuthDomain::membershipsFromRows_data()
{
    QTest::addColumn<QString>("rows");
    QTest::addColumn<QString>("expected");
    // The school's letter fills %1 in three places, so row("A", "hod") carries the id A, the name
    // NA and the code CA. Distinct texts for the three let a mix-up between the fields show in the
    // result.
    const auto row = [](const char* school, const char* role) {
        return uR"({"role":"%2","school":{"id":"%1","name":"N%1","school_code":"C%1"}})"_s.arg(
            QLatin1String(school), QLatin1String(role));
    };
    QTest::newRow("roles of one school, each once, in first-seen order") << u"[%1,%2,%3]"_s.arg(row("A", "teacher"),
        row("A", "class_master"), row("A", "teacher")) << u"A(NA/CA):teacher,class_master"_s;
    // B's two rows stand on either side of A's. They still merge into one membership, which keeps
    // the place of B's first row and lists the roles in the order met.
    QTest::newRow("schools in first-seen order; a later row only adds its role") << u"[%1,%2,%3]"_s.arg(
        row("B", "teacher"), row("A", "hod"), row("B", "principal")) << u"B(NB/CB):teacher,principal A(NA/CA):hod"_s;
    // Five incomplete rows, in order: no school key, no role key, a school without an id, a role
    // that is JSON null and a school that is JSON null. A key that is present but null counts like
    // a missing one.
    QTest::newRow("rows without school, role or school id are skipped")
        << uR"([{"role":"teacher"},{"school":{"id":"A"}},{"role":"hod","school":{"name":"x"}},
               {"role":null,"school":{"id":"A"}},{"role":"hod","school":null}])"_s
        << QString();
    QTest::newRow("a school without name or code gives empty texts")
        << uR"([{"role":"teacher","school":{"id":"A","name":null}}])"_s << u"A(/):teacher"_s;
    // The second row brings a code where the first had none, yet the code stays empty: later rows
    // do not fill gaps in a school already seen.
    QTest::newRow("the first row decides name and code") << uR"([{"role":"teacher","school":{"id":"A","name":"First"}},
               {"role":"hod","school":{"id":"A","name":"Second","school_code":"X"}}])"_s
                                                         << u"A(First/):teacher,hod"_s;
    QTest::newRow("no rows") << u"[]"_s << QString();
}

void TestAuthDomain::membershipsFromRows()
{
    QFETCH(QString, rows);
    QFETCH(QString, expected);
    // fromJson gives a null document for malformed text, and its array is empty. A row expecting
    // no memberships therefore needs well-formed JSON to prove anything.
    QCOMPARE(describe(SchoolMembership::fromAssignmentRows(QJsonDocument::fromJson(rows.toUtf8()).array())), expected);
}

void TestAuthDomain::membershipEquality()
{
    const SchoolMembership a {u"S"_s, u"Name"_s, u"C"_s, {u"teacher"_s, u"hod"_s}};
    SchoolMembership renamed = a;
    renamed.name = u"Other"_s;
    renamed.schoolCode = u"D"_s;
    // Name and school code are left out of equality, so memberships that differ in these labels
    // alone count as the same value.
    QCOMPARE(renamed, a);
    // Equal values must hash equally or a hash-based container would miss them, so the hash may
    // not take in the name or the code either.
    QCOMPARE(qHash(renamed), qHash(a));
    // The same two roles in another order make a different value: roles are compared as a list,
    // not as a set.
    SchoolMembership reordered = a;
    reordered.roles = {u"hod"_s, u"teacher"_s};
    QVERIFY(!(reordered == a));
    SchoolMembership otherSchool = a;
    otherSchool.schoolId = u"T"_s;
    QVERIFY(!(otherSchool == a));
}

void TestAuthDomain::activeMembership_data()
{
    QTest::addColumn<QString>("memberships");
    QTest::addColumn<QString>("active"); // "-" for none
    QTest::addColumn<QString>("expected"); // the active membership's school, "-" for none
    QTest::newRow("the active school's membership") << u"A:teacher B:hod"_s << u"B"_s << u"B"_s;
    QTest::newRow("an unknown active school gives the first") << u"A:teacher B:hod"_s << u"X"_s << u"A"_s;
    QTest::newRow("no active school gives the first") << u"A:teacher B:hod"_s << u"-"_s << u"A"_s;
    // With an empty list there is neither a match for A nor a first membership to fall back on, so
    // the answer is none.
    QTest::newRow("no memberships, none") << QString() << u"A"_s << u"-"_s;
}

void TestAuthDomain::activeMembership()
{
    QFETCH(QString, memberships);
    QFETCH(QString, active);
    QFETCH(QString, expected);
    // The fetched QString named memberships hides the helper of the same name, so the leading ::
    // is needed to reach the function. The active school starts as nullopt, which the "-" rows
    // keep.
    Authenticated user {u"u1"_s, u"u1@x"_s, ::memberships(memberships), u"staff"_s, std::nullopt, u"monitor"_s};
    if (active != u"-"_s)
        user = user.copyWith(active);
    const std::optional<SchoolMembership> membership = user.activeMembership();
    QCOMPARE(membership ? membership->schoolId : u"-"_s, expected);
    const QuilloraAuthState state(user);
    // Both free functions must follow the same fallback as activeMembership(). For the unknown
    // school X the active id is A, the membership actually used, and not the X stored in the user.
    QCOMPARE(activeRolesOf(state), membership ? membership->roles : QStringList());
    QCOMPARE(activeSchoolIdOf(state), membership ? std::optional(membership->schoolId) : std::nullopt);

    // copyWith changes the active school alone.
    const Authenticated copy = user.copyWith(u"Z"_s);
    // Z belongs to none of the memberships, so this also shows that copyWith stores the id as
    // given. The check against the memberships happens later, in activeMembership().
    QCOMPARE(copy.activeSchoolId, std::optional(u"Z"_s));
    QCOMPARE(copy.memberships, user.memberships);
    QCOMPARE(copy.userId, user.userId);
    QCOMPARE(copy.email, user.email);
    QCOMPARE(copy.accountKind, user.accountKind);
    QCOMPARE(copy.platformRole, user.platformRole);

    // States without a signed-in user answer with no roles and no school instead of failing, so
    // callers need not test the state first.
    QVERIFY(activeRolesOf(QuilloraAuthState(AuthLoading {})).isEmpty());
    QVERIFY(!activeSchoolIdOf(QuilloraAuthState(Unauthenticated {})));
}

void TestAuthDomain::accountKinds_data()
{
    QTest::addColumn<QString>("text"); // "<none>" for a missing text
    QTest::addColumn<QString>("kind"); // the parsed kind's code, empty for none
    QTest::addColumn<bool>("student"); // isStudentAccount for that metadata text
    QTest::newRow("school") << u"school"_s << u"school"_s << false;
    QTest::newRow("any case and spaces") << u"  Organization "_s << u"organization"_s << false;
    QTest::newRow("student") << u"student"_s << u"student"_s << true;
    // Two rules meet here. Parsing trims and ignores case, so "Student" becomes the kind student;
    // isStudentAccount() compares the metadata text as it stands and says no.
    QTest::newRow("a capital makes no student account") << u"Student"_s << u"student"_s << false;
    QTest::newRow("unknown") << u"teacher"_s << QString() << false;
    QTest::newRow("empty") << QString() << QString() << false;
    QTest::newRow("missing") << u"<none>"_s << QString() << false;
}

void TestAuthDomain::accountKinds()
{
    QFETCH(QString, text);
    QFETCH(QString, kind);
    QFETCH(bool, student);
    const std::optional<QString> value = text == u"<none>"_s ? std::nullopt : std::optional(text);
    const std::optional<AccountKind> parsed = tryParseAccountKind(value);
    QCOMPARE(parsed ? accountKindCode(*parsed) : QString(), kind);
    const Authenticated user {u"u"_s, {}, {}, value, std::nullopt, std::nullopt};
    QCOMPARE(user.isStudentAccount(), student);
}

// Every role-set predicate over the combinations that tell them apart: each answer is a letter of the row's
// expected text, in the column order below ('1' true, '.' false).
void TestAuthDomain::rolePredicates_data()
{
    QTest::addColumn<QStringList>("roles");
    QTest::addColumn<QString>("expected");
    // Columns: editAnyMarks createAdmission admitApplication viewAllAcademics markSchoolAttendance
    //          viewClassAttendance viewSchoolAttendance openDisciplinaryCase viewAllStudents createStudent
    //          viewStudentFinancials viewAllStaff mayResetPasswords
    QTest::newRow("nobody") << roles("") << u"............."_s;
    QTest::newRow("principal") << roles("principal") << u"..11.11.11111"_s;
    QTest::newRow("proprietor alone") << roles("proprietor") << u"...1....1..11"_s;
    QTest::newRow("vice_principal") << roles("vice_principal") << u"...1.11.1.11."_s;
    QTest::newRow("secretary") << roles("secretary") << u".11.....1..1."_s;
    QTest::newRow("accountant") << roles("accountant") << u".1......1.11."_s;
    // This row alone has a '1' in the first column: none of the other roles listed may edit marks
    // without a further fact about the class or the offering.
    QTest::newRow("school_it") << roles("school_it") << u"1111...111.11"_s;
    QTest::newRow("teacher") << roles("teacher") << u".....1.1....."_s;
    QTest::newRow("class_master") << roles("class_master") << u".....1.1....."_s;
    QTest::newRow("hod") << roles("hod") << u".....1.1....."_s;
    QTest::newRow("discipline_master") << roles("discipline_master") << u"....11111...."_s;
    QTest::newRow("guidance_counselor") << roles("guidance_counselor") << u".....1......."_s;
    QTest::newRow("parent and student portal roles") << roles("parent student") << u"............."_s;
    QTest::newRow("platform roles grant nothing in a school")
        << roles("super_admin platform_admin monitor") << u"............."_s;
    // Role codes are matched exactly. Either code in lower case would grant something, as the rows
    // for principal and school_it show.
    QTest::newRow("case counts") << roles("Principal SCHOOL_IT") << u"............."_s;
    // The answers are the union of the two single rows: teacher brings columns 6 and 8, proprietor
    // brings 4, 9, 12 and 13, which gives "...1.1.11..11".
    QTest::newRow("any of several roles, in any order") << roles("teacher proprietor") << u"...1.1.11..11"_s;
}

void TestAuthDomain::rolePredicates()
{
    QFETCH(QStringList, roles);
    QFETCH(QString, expected);
    // The order here must be that of the columns listed in the data slot, since a letter is tied
    // to its predicate by position alone.
    const QList<bool (*)(const QStringList&)> predicates {&canEditAnyMarks, &canCreateAdmission, &canAdmitApplication,
        &canViewAllAcademics, &canMarkSchoolAttendance, &canViewClassAttendance, &canViewSchoolAttendance,
        &canOpenDisciplinaryCase, &canViewAllStudents, &canCreateStudent, &canViewStudentFinancials, &canViewAllStaff,
        &mayResetPasswords};
    // Guards the pairing: adding a predicate without lengthening each row's text, or dropping a
    // letter from a row, stops here before the answers are compared.
    QCOMPARE(expected.size(), predicates.size());
    QString answers;
    for (const auto predicate : predicates)
        answers.append(predicate(roles) ? u'1' : u'.');
    QCOMPARE(answers, expected);
}

void TestAuthDomain::predicatesWithFacts_data()
{
    QTest::addColumn<QStringList>("roles");
    QTest::addColumn<bool>("classMaster");
    QTest::addColumn<bool>("teaches"); // teaches the offering / is the lesson's teacher / teaches subject S
    QTest::addColumn<bool>("subjectChosen"); // lesson notes: subject S is chosen
    QTest::addColumn<QString>("expected"); // editMarksFor markClassAttendance writeLessonNoteFor
    // Teaching the offering is enough to edit its marks even without a role. Attendance and lesson
    // notes also need a fitting role, so both stay '.' here.
    QTest::newRow("no roles: the offering's teacher edits marks") << roles("") << false << true << true << u"1.."_s;
    QTest::newRow("no roles: the class master edits marks") << roles("") << true << false << true << u"1.."_s;
    QTest::newRow("no roles, no facts") << roles("") << false << false << true << u"..."_s;
    QTest::newRow("school_it edits any marks") << roles("school_it") << false << false << false << u"1.1"_s;
    QTest::newRow("teacher of the lesson") << roles("teacher") << false << true << false << u"111"_s;
    // Subject S is chosen but not taught, and the lesson note is still allowed: a teacher's right
    // to write notes does not hang on the subject, unlike the principal's in the rows below.
    QTest::newRow("teacher, neither lesson teacher nor class master")
        << roles("teacher") << false << false << true << u"..1"_s;
    QTest::newRow("secretary who is the class master") << roles("secretary") << true << false << true << u"1.."_s;
    QTest::newRow("principal teaching the chosen subject") << roles("principal") << false << true << true << u"111"_s;
    QTest::newRow("principal, subject not taught") << roles("principal") << true << false << true << u"11."_s;
    // The principal teaches S, but with no subject chosen there is nothing to match against the
    // taught set, so the note is refused while marks and attendance stay allowed.
    QTest::newRow("principal, no subject chosen") << roles("principal") << false << true << false << u"11."_s;
    QTest::newRow("vice_principal writes for any subject")
        << roles("vice_principal") << false << false << true << u"..1"_s;
    QTest::newRow("discipline_master as class master")
        << roles("discipline_master") << true << false << true << u"1.."_s;
}

void TestAuthDomain::predicatesWithFacts()
{
    QFETCH(QStringList, roles);
    QFETCH(bool, classMaster);
    QFETCH(bool, teaches);
    QFETCH(bool, subjectChosen);
    QFETCH(QString, expected);
    // When the person does not teach S, the set holds T instead of being empty. A predicate that
    // merely asked whether anything is taught would then answer wrongly and fail the row.
    const QSet<QString> taught = teaches ? QSet<QString> {u"S"_s} : QSet<QString> {u"T"_s};
    const std::optional<QString> subject = subjectChosen ? std::optional(u"S"_s) : std::nullopt;
    QString answers;
    answers.append(canEditMarksFor(roles, classMaster, teaches) ? u'1' : u'.');
    answers.append(canMarkClassAttendance(roles, classMaster, teaches) ? u'1' : u'.');
    answers.append(canWriteLessonNoteFor(roles, subject, taught) ? u'1' : u'.');
    QCOMPARE(answers, expected);
}

void TestAuthDomain::displayName_data()
{
    QTest::addColumn<QString>("fullName"); // "<none>" for no metadata value
    QTest::addColumn<QString>("email");
    QTest::addColumn<QString>("expected");
    QTest::newRow("full name, trimmed") << u"  Head Office "_s << u"pr.x@school"_s << u"Head Office"_s;
    QTest::newRow("blank full name falls back") << u"   "_s << u"jane_doe@x"_s << u"Jane Doe"_s;
    // The part before the at sign is split at dots and underscores into pr, main and office. The
    // leading abbreviation goes and the other words get a capital, giving "Main Office".
    QTest::newRow("abbreviations dropped") << u"<none>"_s << u"pr.main_office@school.cm"_s << u"Main Office"_s;
    QTest::newRow("runs of separators") << u"<none>"_s << u"vp..ada__lovelace@x"_s << u"Ada Lovelace"_s;
    // Dropping the abbreviation would leave no name, so the part before the at sign is shown
    // unchanged, without a capital.
    QTest::newRow("only an abbreviation stays as it is") << u"<none>"_s << u"it@school.cm"_s << u"it"_s;
    // Only the first letter of a word is raised and the rest is left alone, so mcDonald becomes
    // McDonald. The closing IT is kept here.
    QTest::newRow("case of the rest kept") << u"<none>"_s << u"mcDonald.IT@x"_s << u"McDonald IT"_s;
    QTest::newRow("no address") << u"<none>"_s << QString() << u"there"_s;
    QTest::newRow("nothing before the at sign") << u"<none>"_s << u"@x"_s << u"there"_s;
}

void TestAuthDomain::displayName()
{
    QFETCH(QString, fullName);
    QFETCH(QString, email);
    QFETCH(QString, expected);
    QCOMPARE(displayNameFor(fullName == u"<none>"_s ? std::nullopt : std::optional(fullName), email), expected);
}

// Creates a core application without a GUI, which is enough for these value tests. The class with
// Q_OBJECT sits in a source file, so its generated moc code has to be included below.
QTEST_GUILESS_MAIN(TestAuthDomain)
#include "test_auth_domain.moc"
