// The sign-ups the product's service answers without a token: staff and pupils claim the record their school keeps,
// a new school registers with its head, a parent's phone is checked; and the limits that keep records from being
// claimed by guessing.
#include "support/backend_fixture.h"

#include "settings.h"

#include <QTest>

using namespace quillora::backend;
using namespace quillora::backend::testing;

namespace {

// Posts sign-ups to a backend fixture and checks both the reply and what the store holds
// afterwards. Each test or data row gets a new server seeded by init, so rows can claim the same
// codes without meeting each other's accounts. A refused claim is judged by the error in its
// reply; an accepted one is followed by a sign-in with the new address, whose token is then used
// to read the linked records back. The limits are set high for these tests, except in the last,
// which runs a server of its own to meet them.
QString errorOf(const Reply& reply)
{
    return reply.object().value(QLatin1String("error")).toString();
}

// A reply without the field gives an empty string, so a test that expects an address fails on the
// comparison instead of crashing.
QString emailOf(const Reply& reply)
{
    return reply.object().value(QLatin1String("email")).toString();
}

// Some tests send several calls with the same code or from the same address; at 1000 none of them
// runs into a 429 that would hide the answer under test.
void roomyLimits(Settings& settings)
{
    settings.openRatePerAddress = 1000;
    settings.openRatePerIdentifier = 1000;
    settings.claimRatePerIdentifier = 1000;
    // Generated addresses end in this domain, so the expected addresses in the rows depend on it.
    settings.mailDomain = "quillora.test";
}

} // namespace

class TestBackendSignUp : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup() { m_server.reset(); }

    void staffClaims_data();
    void staffClaims();
    void studentClaims_data();
    void studentClaims();
    void aCodeIsClaimedOnce();
    void addressesFollowTheSchoolForm();
    void schoolRegistration_data();
    void schoolRegistration();
    void schoolRefusals_data();
    void schoolRefusals();
    void parentPhone();
    void guessingBirthDatesIsStopped();

private:
    // Sends no token, as someone signing up has none yet. Without a server argument the call goes
    // to the one made by init.
    Reply post(const std::string& path, const QJsonObject& body, BackendFixture* server = nullptr)
    {
        return (server ? server : m_server.get())->send("POST", path, text(body));
    }
    // Values are sent exactly as given, spaces and case included, so any tidying seen in the
    // results is the server's work.
    Reply staff(const QString& code, const QString& phone, const QString& password = QStringLiteral("secret-pass"))
    {
        return post("/staff/signup",
            {{QLatin1String("staff_code"), code}, {QLatin1String("password"), password},
                {QLatin1String("phone"), phone}});
    }
    // The birth date is free text, not a QDate, because the rows test how the server reads
    // different spellings. The default password matters to callers that later sign in without
    // naming one.
    Reply student(const QString& code, const QString& birth, const QString& password = QStringLiteral("secret-pass"))
    {
        return post("/student/signup",
            {{QLatin1String("student_code"), code}, {QLatin1String("password"), password},
                {QLatin1String("date_of_birth"), birth}});
    }
    std::unique_ptr<BackendFixture> m_server;
};

void TestBackendSignUp::init()
{
    // Must come before the seeding below and before any helper call, since post uses this server
    // by default.
    m_server = std::make_unique<BackendFixture>(&roomyLimits);
    // Each gap or likeness in these rows serves a case: SA has no short name while SB has one, the
    // countries differ, two staff share a name, one has no phone, one pupil has no birth date and
    // another's carries a time. Nobody is linked to an account yet. Changing a value here can turn
    // an expected error into another one.
    m_server->sql(
        "INSERT INTO school (id, name, school_code, verification_status, short_name, country) VALUES "
        "('SA', 'Lycée Moderne', 'K7QDMX', 'verified', NULL, 'Cameroon'), ('SB', 'School B', 'BBBBBB', 'verified', "
        "'bravo', 'United States');"
        "INSERT INTO person (id, full_name, phone) VALUES ('p-teacher', 'Amadou Bello', '+237 677 00 00 01'),"
        " ('p-nophone', 'Ngo Ewane', NULL), ('p-twin', 'Amadou Bello', '+237 650 00 00 02');"
        "INSERT INTO staff_employment (id, school_id, person_id, job_title, staff_code) VALUES"
        " ('e1', 'SA', 'p-teacher', 'Teacher', 'K7QDMX-STF-002'), ('e2', 'SA', 'p-nophone', 'Bursar', "
        "'K7QDMX-STF-003'),"
        " ('e3', 'SA', 'p-twin', 'Teacher', 'K7QDMX-STF-004');"
        "INSERT INTO role_assignment (id, school_id, person_id, role, is_active) VALUES"
        " ('r1', 'SA', 'p-teacher', 'teacher', 1), ('r2', 'SA', 'p-twin', 'teacher', 1);"
        "INSERT INTO student (id, school_id, first_name, last_name, date_of_birth, student_code) VALUES"
        " ('s1', 'SA', 'Élodie', 'Mbarga', '2011-04-09', 'K7QDMX-STU-0001'),"
        " ('s2', 'SA', 'Paul', 'Etoa', NULL, 'K7QDMX-STU-0002'),"
        " ('s3', 'SB', 'Awa', 'Sali', '2010-01-31T00:00:00', 'BBBBBB-STU-0001');");
}

void TestBackendSignUp::staffClaims_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("phone");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("error"); // empty: signed up

    QTest::newRow("code and phone") << "K7QDMX-STF-002"
                                    << "+237 677 00 00 01"
                                    << "secret"
                                    << "";
    // The recorded +237 677 00 00 01 and the typed 677000001 match once spaces and the country
    // code are set aside; the code matches despite its case and outer spaces.
    QTest::newRow("lower case code, phone without country code") << " k7qdmx-stf-002 "
                                                                 << "677000001"
                                                                 << "secret"
                                                                 << "";
    QTest::newRow("other phone") << "K7QDMX-STF-002"
                                 << "677000009"
                                 << "secret"
                                 << "phone_mismatch";
    // A lone space counts as no phone, so the answer is phone_required and not phone_mismatch.
    QTest::newRow("no phone") << "K7QDMX-STF-002"
                              << " "
                              << "secret"
                              << "phone_required";
    // With nothing recorded there is nothing to compare, and the claim is refused instead of let
    // through.
    QTest::newRow("no phone on record") << "K7QDMX-STF-003"
                                        << "677000001"
                                        << "secret"
                                        << "phone_not_on_record";
    // The prefix K7QDMX belongs to a seeded school, so only the staff part is unknown. In the next
    // row the prefix itself matches no school, which has its own error.
    QTest::newRow("unknown code") << "K7QDMX-STF-999"
                                  << "677000001"
                                  << "secret"
                                  << "unknown_staff";
    QTest::newRow("unknown school") << "ZZZZZZ-STF-002"
                                    << "677000001"
                                    << "secret"
                                    << "unknown_school";
    QTest::newRow("empty code") << "  "
                                << "677000001"
                                << "secret"
                                << "bad_staff_code";
    // Five characters are refused, while the six of "secret" pass in the first rows: the shortest
    // password allowed has six.
    QTest::newRow("short password") << "K7QDMX-STF-002"
                                    << "677000001"
                                    << "five5"
                                    << "weak_password";
}

void TestBackendSignUp::staffClaims()
{
    QFETCH(QString, code);
    QFETCH(QString, phone);
    QFETCH(QString, password);
    QFETCH(QString, error);
    const Reply reply = staff(code, phone, password);
    if (!error.isEmpty()) {
        QCOMPARE(errorOf(reply), error);
        // A refusal has to be a client error; a server failure that happened to carry the same
        // text would not pass.
        QVERIFY(reply.status >= 400 && reply.status < 500);
        return;
    }
    QCOMPARE(reply.status, 200);
    const QString email = emailOf(reply);
    // The school part comes from Lycée Moderne: without the é and the space it is lycemoderne, and
    // its first eight letters are lycemode.
    QCOMPARE(email, QStringLiteral("amadoubello.teacher@lycemode.quillora.test"));
    // The account signs in at once and is the person the school recorded.
    const QJsonObject session = m_server->signIn(email.toStdString(), password.toStdString());
    // The filter keeps only people linked to an account. The result must be p-teacher alone, which
    // also shows that p-twin, who has the same name, was not linked by mistake.
    const Reply person = m_server->send(
        "GET", "/rest/v1/person?select=id&auth_user_id=not.is.null", {}, BackendFixture::token(session));
    QCOMPARE(text(person.array()), std::string(R"([{"id":"p-teacher"}])"));
}

void TestBackendSignUp::studentClaims_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("birth");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("email");

    // Accents are treated differently in the two parts: Élodie keeps her first letter as a plain
    // e, while the é of Lycée is dropped. Had it been turned into e, the school part would begin
    // lyceemod.
    QTest::newRow("code and date") << "K7QDMX-STU-0001"
                                   << "2011-04-09"
                                   << ""
                                   << "elodiembarga.student@lycemode.quillora.test";
    // The record holds 2010-01-31T00:00:00, so only the date part may count. This school has a
    // short name, bravo, which is used as it stands.
    QTest::newRow("date stored with a time") << "BBBBBB-STU-0001"
                                             << "2010-01-31"
                                             << ""
                                             << "awasali.student@bravo.quillora.test";
    QTest::newRow("other date") << "K7QDMX-STU-0001"
                                << "2011-04-10"
                                << "dob_mismatch"
                                << "";
    // A pupil types the date as their school writes dates: day first in Cameroon, month first in the US.
    QTest::newRow("day first in Cameroon") << "K7QDMX-STU-0001"
                                           << "09/04/2011"
                                           << ""
                                           << "elodiembarga.student@lycemode.quillora.test";
    // Month names are read too, here in French: 9 avril is the recorded 9 April.
    QTest::newRow("written out") << "K7QDMX-STU-0001"
                                 << "9 avril 2011"
                                 << ""
                                 << "elodiembarga.student@lycemode.quillora.test";
    // Read day first this is 4 September, a real date but not the recorded 9 April. The server
    // must not try the other order to find a match.
    QTest::newRow("month first in Cameroon") << "K7QDMX-STU-0001"
                                             << "04/09/2011"
                                             << "dob_mismatch"
                                             << "";
    // School SB is in the United States, so the first number is the month, and it may be written
    // without a leading zero.
    QTest::newRow("month first in the US") << "BBBBBB-STU-0001"
                                           << "1/31/2010"
                                           << ""
                                           << "awasali.student@bravo.quillora.test";
    // Text that gives no full date gets the same error as a wrong date; only an empty one, in the
    // next row, is told apart.
    QTest::newRow("not a date") << "K7QDMX-STU-0001"
                                << "in April 2011"
                                << "dob_mismatch"
                                << "";
    QTest::newRow("no date") << "K7QDMX-STU-0001"
                             << ""
                             << "dob_required"
                             << "";
    // Pupil s2 has no birth date, so no typed date can prove the claim.
    QTest::newRow("no date on record") << "K7QDMX-STU-0002"
                                       << "2011-04-09"
                                       << "dob_not_on_record"
                                       << "";
    QTest::newRow("unknown pupil") << "K7QDMX-STU-0404"
                                   << "2011-04-09"
                                   << "unknown_student"
                                   << "";
    QTest::newRow("unknown school") << "ZZZZZZ-STU-0001"
                                    << "2011-04-09"
                                    << "unknown_school"
                                    << "";
    // An empty pupil code answers missing_codes, where an empty staff code answers bad_staff_code.
    QTest::newRow("no code") << ""
                             << "2011-04-09"
                             << "missing_codes"
                             << "";
}

void TestBackendSignUp::studentClaims()
{
    QFETCH(QString, code);
    QFETCH(QString, birth);
    QFETCH(QString, error);
    QFETCH(QString, email);
    const Reply reply = student(code, birth);
    if (!error.isEmpty()) {
        QCOMPARE(errorOf(reply), error);
        // Rows that expect an error leave the address empty, so the checks below would make no
        // sense for them.
        return;
    }
    QCOMPARE(reply.status, 200);
    QCOMPARE(emailOf(reply), email);
    const QJsonObject session = m_server->signIn(email.toStdString());
    // Filtering by the new account's id finds the pupil only if the claim linked the record to
    // that account.
    const Reply pupil = m_server->send("GET",
        "/rest/v1/student?select=student_code,school_email&auth_user_id=eq." + BackendFixture::uid(session), {},
        BackendFixture::token(session));
    // Checked before the first element is read below.
    QCOMPARE(pupil.array().size(), 1);
    // The address is written on the pupil's record as well, and must be the very one used to sign
    // in.
    QCOMPARE(pupil.array()[0][QLatin1String("school_email")].toString(), email);
}

void TestBackendSignUp::aCodeIsClaimedOnce()
{
    QCOMPARE(staff(QStringLiteral("K7QDMX-STF-002"), QStringLiteral("677000001")).status, 200);
    // The second try changes the case of the code and the password. The conflict must come from
    // the staff record being taken, not from two identical requests.
    const Reply again
        = staff(QStringLiteral("k7qdmx-stf-002"), QStringLiteral("677000001"), QStringLiteral("other-pass"));
    QCOMPARE(again.status, 409);
    QCOMPARE(errorOf(again), QStringLiteral("already_registered"));
    // The first password still signs in; the second made nothing.
    m_server->signIn("amadoubello.teacher@lycemode.quillora.test");

    // Pupils follow the same rule under another error name: already_claimed instead of
    // already_registered.
    QCOMPARE(student(QStringLiteral("K7QDMX-STU-0001"), QStringLiteral("2011-04-09")).status, 200);
    QCOMPARE(errorOf(student(QStringLiteral("K7QDMX-STU-0001"), QStringLiteral("2011-04-09"))),
        QStringLiteral("already_claimed"));
}

void TestBackendSignUp::addressesFollowTheSchoolForm()
{
    // Two staff of one name get numbered addresses; the school without a short name got one from its name, its
    // accented letter dropped as the school profile drops it.
    QCOMPARE(emailOf(staff(QStringLiteral("K7QDMX-STF-002"), QStringLiteral("677000001"))),
        QStringLiteral("amadoubello.teacher@lycemode.quillora.test"));
    // The order of the claims matters: the first Amadou Bello takes the plain address, and the
    // second gets a 2 after the name, before .teacher.
    QCOMPARE(emailOf(staff(QStringLiteral("K7QDMX-STF-004"), QStringLiteral("650000002"))),
        QStringLiteral("amadoubello2.teacher@lycemode.quillora.test"));
    const QJsonObject session = m_server->signIn("amadoubello.teacher@lycemode.quillora.test");
    // Reads the short name back from the store, where init left it NULL. Once saved, it is there
    // for later addresses of the school to share.
    const Reply school
        = m_server->send("GET", "/rest/v1/school?select=short_name&id=eq.SA", {}, BackendFixture::token(session));
    QCOMPARE(text(school.array()), std::string(R"([{"short_name":"lycemode"}])"));
}

void TestBackendSignUp::schoolRegistration_data()
{
    QTest::addColumn<QString>("role");
    QTest::addColumn<QJsonObject>("extra");
    // Listed alphabetically, because the test reads the roles back ordered by name and compares
    // the lists in order: principal comes before proprietor.
    QTest::addColumn<QStringList>("headRoles");
    // True when a second person, not the one registering, should also hold a role at the school.
    QTest::addColumn<bool>("principalInvited");

    QTest::newRow("principal") << "principal" << QJsonObject() << QStringList {QStringLiteral("principal")} << false;
    // One person holds both roles, so no other principal has to be named.
    QTest::newRow("proprietor who runs it")
        << "proprietor" << QJsonObject {{QLatin1String("also_principal"), true}}
        << QStringList {QStringLiteral("principal"), QStringLiteral("proprietor")} << false;
    QTest::newRow("proprietor with a principal")
        << "proprietor"
        << QJsonObject {{QLatin1String("also_principal"), false},
               {QLatin1String("principal_name"), QLatin1String("Jean Ndi")},
               {QLatin1String("principal_email"), QLatin1String("jean@ndi.cm")}}
        << QStringList {QStringLiteral("proprietor")} << true;
}

void TestBackendSignUp::schoolRegistration()
{
    QFETCH(QString, role);
    QFETCH(QJsonObject, extra);
    QFETCH(QStringList, headRoles);
    QFETCH(bool, principalInvited);
    QJsonObject body {{QLatin1String("email"), QLatin1String(" Head@School.cm ")},
        {QLatin1String("password"), QLatin1String("secret-pass")},
        {QLatin1String("full_name"), QLatin1String("Awa Head")},
        {QLatin1String("account_kind"), QLatin1String("school")},
        {QLatin1String("school_name"), QStringLiteral("Collège Espoir")}, {QLatin1String("school_role"), role}};
    // Adds the row's own fields; insert would also replace a field already in the body.
    for (auto it = extra.begin(); it != extra.end(); ++it)
        body.insert(it.key(), it.value());
    const Reply reply = post("/school/signup", body);
    QCOMPARE(reply.status, 200);
    QCOMPARE(emailOf(reply), QStringLiteral("head@school.cm"));

    const QJsonObject session = m_server->signIn("head@school.cm");
    const std::string token = BackendFixture::token(session);
    // No filter is given, yet one school is expected although init seeded two more: the head sees
    // just the new one, and it starts unverified.
    const Reply school = m_server->send("GET", "/rest/v1/school?select=name,verification_status", {}, token);
    QCOMPARE(text(school.array()), std::string(R"([{"name":"Collège Espoir","verification_status":"unverified"}])"));
    // The embedded person puts the account id beside each role, so the roles can be sorted by
    // owner without a second request.
    const Reply roles = m_server->send(
        "GET", "/rest/v1/role_assignment?select=role,person:person_id(auth_user_id)&order=role.asc", {}, token);
    // Roles tied to the signed-in account are the head's own. A person without an account reads as
    // an empty id and is counted among the others, as an invited principal may be.
    QStringList own;
    int others = 0;
    for (const QJsonValue& row : roles.array()) {
        if (row[QLatin1String("person")][QLatin1String("auth_user_id")].toString().toStdString()
            == BackendFixture::uid(session))
            own.append(row[QLatin1String("role")].toString());
        else
            ++others;
    }
    QCOMPARE(own, headRoles);
    QCOMPARE(others, principalInvited ? 1 : 0);
    // The first sign-in's completion finds the registration done and makes nothing more.
    const Reply completion = m_server->send("POST", "/registration/complete", {}, token);
    QCOMPARE(completion.status, 200);
    QCOMPARE(completion.object().value(QLatin1String("created")).toBool(), false);
}

void TestBackendSignUp::schoolRefusals_data()
{
    // Fields that spoil an otherwise valid body, so that the expected error can have only one
    // cause.
    QTest::addColumn<QJsonObject>("change");
    QTest::addColumn<QString>("error");

    QTest::newRow("address taken") << QJsonObject {{QLatin1String("email"), QLatin1String("taken@school.cm")}}
                                   << "email_in_use";
    QTest::newRow("not an address") << QJsonObject {{QLatin1String("email"), QLatin1String("head.school.cm")}}
                                    << "invalid_email";
    // Five characters, one short of what the staff rows show to be enough.
    QTest::newRow("short password") << QJsonObject {{QLatin1String("password"), QLatin1String("12345")}}
                                    << "weak_password";
    QTest::newRow("no school name") << QJsonObject {{QLatin1String("school_name"), QLatin1String(" ")}}
                                    << "missing_school_name";
    // A proprietor who does not run the school must name its principal, and the body has neither
    // name nor address for one.
    QTest::newRow("proprietor without principal") << QJsonObject {
        {QLatin1String("school_role"), QLatin1String("proprietor")},
        {QLatin1String("also_principal"), false}} << "missing_principal";
}

void TestBackendSignUp::schoolRefusals()
{
    QFETCH(QJsonObject, change);
    QFETCH(QString, error);
    // Takes the address that the first row tries to use. The other rows are not affected by it.
    m_server->signUp("taken@school.cm");
    QJsonObject body {{QLatin1String("email"), QLatin1String("head@school.cm")},
        {QLatin1String("password"), QLatin1String("secret-pass")},
        {QLatin1String("full_name"), QLatin1String("Awa Head")},
        {QLatin1String("school_name"), QStringLiteral("Collège Espoir")},
        {QLatin1String("school_role"), QLatin1String("principal")}};
    for (auto it = change.begin(); it != change.end(); ++it)
        body.insert(it.key(), it.value());
    const Reply reply = post("/school/signup", body);
    QCOMPARE(errorOf(reply), error);
    // Nothing was kept of a refused registration: the address can still register.
    body.insert(QLatin1String("email"), QLatin1String("fresh@school.cm"));
    // The same body is sent again, so each field a row may have spoilt is put right first.
    body.insert(QLatin1String("password"), QLatin1String("secret-pass"));
    body.insert(QLatin1String("school_name"), QStringLiteral("Collège Espoir"));
    // The role stays as the row left it. For the proprietor row this flag removes the need for a
    // principal; the other rows register as principal anyway.
    body.insert(QLatin1String("also_principal"), true);
    QCOMPARE(post("/school/signup", body).status, 200);
    const Reply schools = m_server->send(
        "GET", "/rest/v1/school?select=id", {}, BackendFixture::token(m_server->signIn("fresh@school.cm")));
    // The schools seeded by init are in the store too, so a count of one means that the new head
    // is shown only their own.
    QCOMPARE(schools.array().size(), 1);
}

void TestBackendSignUp::parentPhone()
{
    // Returns the raw JSON value and not a bool, so a reply that lacks the field equals neither
    // true nor false and fails either check.
    const auto available = [this](const char* phone) {
        const Reply reply = post("/parent/phone-available", {{QLatin1String("phone"), QLatin1String(phone)}});
        return reply.object().value(QLatin1String("available"));
    };
    QCOMPARE(available("+237 690 00 00 07"), QJsonValue(true));
    // A phone typed at a sign-up proves nothing and reserves nothing, before the first sign-in or after it: a
    // stranger's sign-up with a guardian's phone keeps the guardian out of nothing.
    const QJsonObject signUp = m_server->signUp("mum@home.cm", "secret-pass",
        {{QLatin1String("account_kind"), QLatin1String("parent")},
            {QLatin1String("parent_phone"), QLatin1String("+237 690 00 00 07")}});
    // Asked without the country code, so that a number reserved under its full form would be
    // noticed here.
    QCOMPARE(available("690000007"), QJsonValue(true));
    const QJsonObject session = m_server->signIn("mum@home.cm");
    QCOMPARE(m_server->send("POST", "/registration/complete", {}, BackendFixture::token(session)).status, 200);
    QCOMPARE(available("+237690000007"), QJsonValue(true));
    // The phone the account proved it holds is taken, in any spelling.
    m_server->sql("UPDATE auth_user SET app_metadata = json_set(coalesce(app_metadata, '{}'), '$.proven_phone', "
                  "'+237 690 00 00 07') WHERE id = '"
        + BackendFixture::uid(signUp) + "'");
    // Stored as +237 690 00 00 07 and asked as 690000007: the comparison is made on the number,
    // not on its spelling.
    QCOMPARE(available("690000007"), QJsonValue(false));
    // A staff member's phone is no parent's.
    QCOMPARE(available("677000001"), QJsonValue(true));
    // An empty phone matches nobody, so it is reported as available and not as an error.
    QCOMPARE(available(""), QJsonValue(true));
}

void TestBackendSignUp::guessingBirthDatesIsStopped()
{
    // Only the mail domain is set, so the claim limits stay at their defaults. The server from
    // init allows 1000 tries and would never refuse within this loop.
    BackendFixture server([](Settings& settings) { settings.mailDomain = "quillora.test"; });
    server.sql("INSERT INTO school (id, name, school_code) VALUES ('SA', 'Lycée', 'K7QDMX');"
               "INSERT INTO student (id, school_id, first_name, date_of_birth, student_code) VALUES"
               " ('s1', 'SA', 'Ada', '2011-04-09', 'K7QDMX-STU-0001');");
    // Zero means not refused yet; the loop stops as soon as it holds the number of the refused
    // try.
    int refusedAt = 0;
    // The first try sends 2 January. The right date, 9 April, lies 98 days after this one and
    // would come up at try 98, so the limit has to step in long before that.
    const QDate first(2011, 1, 1);
    for (int attempt = 1; attempt <= 100 && !refusedAt; ++attempt) {
        const Reply reply = post("/student/signup",
            {{QLatin1String("student_code"), QLatin1String("K7QDMX-STU-0001")},
                {QLatin1String("password"), QLatin1String("secret-pass")},
                {QLatin1String("date_of_birth"), first.addDays(attempt).toString(Qt::ISODate)}},
            &server);
        if (reply.status == 429) {
            QCOMPARE(errorOf(reply), QStringLiteral("rate_limited"));
            refusedAt = attempt;
        } else {
            // Until the limit is reached each guess gets the ordinary answer for a wrong date.
            QCOMPARE(errorOf(reply), QStringLiteral("dob_mismatch"));
        }
    }
    // The refusal must come at the ninth try at the latest, which leaves at most eight guesses
    // that were really compared with the record.
    QVERIFY2(refusedAt > 0 && refusedAt < 10, qPrintable(QString::number(refusedAt)));
    // Even the right date waits now.
    const Reply right = post("/student/signup",
        {{QLatin1String("student_code"), QLatin1String("k7qdmx-stu-0001")},
            {QLatin1String("password"), QLatin1String("secret-pass")},
            {QLatin1String("date_of_birth"), QLatin1String("2011-04-09")}},
        &server);
    // The code was sent in lower case this time: another spelling brings no fresh allowance, and
    // the count decides before a correct date can help.
    QCOMPARE(right.status, 429);
}

QTEST_MAIN(TestBackendSignUp)
#include "test_backend_sign_up.moc"
