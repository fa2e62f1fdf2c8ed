// Registering a member of staff: the request body as sent, the roles offered, the form's checks, and the page in a
// window against the local server in-process (the sign-up sheet after a 201, a 409 on the e-mail) and against a
// service that fails (an HTML error page, no answer).
#include "../students/students_fixture.h"
#include "../widgets/kit_fixture.h"

#include "core/async/run.h"
#include "core/product/product_service_client.h"
#include "core/product/product_service_error.h"
#include "core/session/backend_client.h"
#include "core/session/backend_client_provider.h"
#include "core/session/session_store.h"
#include "core/widgets/adaptive_form.h"
#include "core/widgets/app_sheet.h"
#include "core/widgets/picker_field.h"
#include "core/widgets/snack_bar.h"
#include "features/staff/domain/staff_registration.h"
#include "features/staff/presentation/staff_registration_page.h"
#include "features/staff/presentation/staff_sign_up_block.h"
#include "l10n/catalogues.h"
#include "server.h"
#include "settings.h"
#include "support/backend_fixture.h"
#include "support/event_loop.h"
#include "support/legibility/legibility.h"
#include "support/legibility/shown_text_list.h"
#include "support/screenshots/screenshot.h"

#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using namespace quillora;
using namespace quillora::staff;
using namespace students_test;
using backend::testing::BackendFixture;

namespace {

// A service that refuses as told and counts the calls.
class RefusingService final : public product::ProductServiceClient {
public:
    // Raised before the answer is worked out, so a call whose answer throws is counted too.
    int calls = 0;
    // Run at each post. It must be set before a test sends something: calling an empty
    // std::function throws std::bad_function_call. The tests that only look at the form leave it
    // unset.
    std::function<QJsonValue()> answer;
    // Path, body and token are ignored, so this double shows whether a request was sent, not what
    // was in it; theBodyAsSent checks the body. An exception from the answer is kept by the
    // coroutine and thrown again where the page awaits the task.
    QCoro::Task<QJsonValue> post(QString, std::optional<QJsonObject>, std::optional<QString>) override
    {
        ++calls;
        co_return answer();
    }
    // Not counted: the tests compare the number of posts only.
    QCoro::Task<QJsonValue> get(QString, std::optional<QString>) override { co_return QJsonValue(); }
};

// A form whose name and phone carry spaces on both sides, so that the bodies expected in
// theBodyAsSent also prove that they are trimmed: " Ada Ngono " must be sent as "Ada Ngono".
StaffCreateForm formOf(QString salary, QString email = {}, std::optional<QString> department = std::nullopt)
{
    // The members are filled by position, so a change in the order of StaffCreateForm has to be
    // followed here. The two empty braces are the extra roles and the subjects.
    return {u" Ada Ngono "_s, std::move(email), u" 677 000 111 "_s, std::move(salary), u"teacher"_s, {}, {},
        u"full_time"_s, std::move(department), u"SA"_s};
}

void settingsForTests(backend::Settings& settings)
{
    settings.mailDomain = "quillora.test";
}

} // namespace

// Each test starts from a fresh local database. A test that needs a session calls startServer
// first and showPage after it, because showPage hands the client and the server as they are at
// that moment to the page's scope. A test without startServer thereby gets a page with no client.
class TestStaffRegistration : public QObject {
    Q_OBJECT

    std::unique_ptr<testing::LocalDatabaseFixture> m_database;
    // Null until startServer runs; showPage reads that as "no real service to talk to".
    std::unique_ptr<BackendFixture> m_server;
    // Null in a test that does not start the server, which is how withoutASession gets its page.
    std::shared_ptr<session::BackendClient> m_client;
    // Parent of m_scope, which is built on a reference to it, so it has to outlive m_scope.
    std::unique_ptr<state::ProviderScope> m_baseScope;
    std::unique_ptr<state::ProviderScope> m_scope;
    // Owns the page through Qt's parent link; resetting it deletes the page as well.
    std::unique_ptr<QWidget> m_window;
    // The page can delete itself when it closes. QPointer then turns null, which lets a test wait
    // for the closing without touching a dead object.
    QPointer<AddTeacherPage> m_page;
    // Set by the page's created signal, connected in showPage.
    bool m_created = false;

private Q_SLOTS:
    void initTestCase() { kit_test::setUpTheme(); }
    // Qt Test calls this before each test function and before each data row, so rows do not see
    // one another's records.
    void init()
    {
        m_database = std::make_unique<testing::LocalDatabaseFixture>();
        // The local records the page reads. The ids 'SA' and 'sub-maths' are the ones startServer
        // inserts on the server, so a subject chosen here is known there too.
        seed({u"INSERT INTO school (id, name, school_code, default_language) VALUES ('SA', 'Lycée Moderne', 'K7QDMX', "
              "'en')"_s,
            u"INSERT INTO department (id, school_id, name) VALUES ('dep-sci', 'SA', 'Sciences')"_s,
            u"INSERT INTO subject (id, school_id, name, department_id) VALUES ('sub-maths', 'SA', 'Maths', "
            "'dep-sci')"_s});
        // One object serves the whole run, so a true left by an earlier test would otherwise pass
        // for this one's signal.
        m_created = false;
    }
    void cleanup()
    {
        // Users go before what they use: the window with its page, then the scope, then its parent
        // scope, then the client, then the server it talks to, and the database last. The default
        // destruction at the end would come too late, as the members have to be gone before the
        // next init.
        m_window.reset();
        m_scope.reset();
        m_baseScope.reset();
        m_client.reset();
        m_server.reset();
        m_database.reset();
    }

    // The body as sent: members in their order, the optional ones left out when empty, the lists always there,
    // the salary as a number.
    void theBodyAsSent_data()
    {
        // An empty department column stands for no department, since a QString column cannot hold
        // an absent optional.
        QTest::addColumn<QString>("salary");
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("department");
        QTest::addColumn<QByteArray>("json");
        // The e-mail is two spaces: trimmed it is empty, so the member is left out rather than
        // sent as blank text.
        QTest::newRow("nothing optional")
            << u""_s << u"  "_s << QString()
            << QByteArray(R"({"school_id":"SA","full_name":"Ada Ngono","role":"teacher","extra_roles":[],)"
                          R"("subject_ids":[],"employment_type":"full_time","phone":"677 000 111"})");
        // The salary " 125000.50 " is trimmed and written as a JSON number, hence 125000.5 without
        // the last zero. The e-mail comes before the phone, and the department and salary after
        // it.
        QTest::newRow("everything")
            << u" 125000.50 "_s << u" ada@mail.cm "_s << u"dep-sci"_s
            << QByteArray(R"({"school_id":"SA","full_name":"Ada Ngono","role":"teacher","extra_roles":[],)"
                          R"("subject_ids":[],"employment_type":"full_time","email":"ada@mail.cm",)"
                          R"("phone":"677 000 111","primary_department_id":"dep-sci","base_salary":125000.5})");
        // The space groups thousands and the comma marks the decimals: "95 000,50" gives 95000.5.
        QTest::newRow("grouped with a decimal comma")
            << u"95 000,50"_s << QString() << QString()
            << QByteArray(
                   R"({"school_id":"SA","full_name":"Ada Ngono","role":"teacher","extra_roles":[],)"
                   R"("subject_ids":[],"employment_type":"full_time","phone":"677 000 111","base_salary":95000.5})");
        // A salary that cannot be read is dropped from the body, not sent as 0. The form's own
        // check, staffSalaryValid, refuses the same text in theChecks.
        QTest::newRow("words are no number")
            << u"a lot"_s << QString() << QString()
            << QByteArray(R"({"school_id":"SA","full_name":"Ada Ngono","role":"teacher","extra_roles":[],)"
                          R"("subject_ids":[],"employment_type":"full_time","phone":"677 000 111"})");
    }
    void theBodyAsSent()
    {
        QFETCH(QString, salary);
        QFETCH(QString, email);
        QFETCH(QString, department);
        QFETCH(QByteArray, json);
        StaffCreateForm form = formOf(salary, email, department.isEmpty() ? std::nullopt : std::optional(department));
        // Compared as bytes, so the order of the members counts as well as their values.
        QCOMPARE(staffCreateBody(form), json);
        form.extraRoles = {u"hod"_s, u"class_master"_s};
        // Given as s2 then s1 to show that the lists keep the order of choice and are not sorted.
        form.subjectIds = {u"s2"_s, u"s1"_s};
        QVERIFY(staffCreateBody(form).contains(R"("extra_roles":["hod","class_master"],"subject_ids":["s2","s1"])"));
    }

    void theChecks()
    {
        // Lengths are taken after trimming: " A " counts as one letter and is refused, while the
        // two letters of "Al" are enough.
        QVERIFY(!staffFullNameValid(u" A "_s));
        QVERIFY(staffFullNameValid(u"Al"_s));
        // The limit lies between five digits and six.
        QVERIFY(!staffPhoneValid(u"12345"_s));
        QVERIFY(staffPhoneValid(u"123456"_s));
        // Pay is optional, so a blank field passes.
        QVERIFY(staffSalaryValid(u"  "_s));
        QVERIFY(staffSalaryValid(u" 125000.50 "_s));
        QVERIFY(staffSalaryValid(u"12,5"_s));
        QVERIFY(staffSalaryValid(u"125 000"_s));
        // With two commas the text cannot be read as one decimal mark, and it is refused rather
        // than guessed at; "12,5" and "125 000" each have a single reading.
        QVERIFY(!staffSalaryValid(u"125,000,50"_s));
        QVERIFY(!staffSalaryValid(u"a lot"_s));
        QVERIFY(staffEmailValid(u""_s));
        QVERIFY(!staffEmailValid(u"ada@mail"_s));
        QVERIFY(staffEmailValid(u" ada@mail.cm "_s));
    }

    // The roles offered: what the user administers and the service accepts from them.
    void theRolesOffered_data()
    {
        QTest::addColumn<QStringList>("roles");
        QTest::addColumn<QStringList>("offered");
        // Neither principal nor proprietor is in this longest list, so this form offers them to
        // nobody.
        const QStringList nine {u"teacher"_s, u"class_master"_s, u"hod"_s, u"vice_principal"_s, u"accountant"_s,
            u"secretary"_s, u"school_it"_s, u"discipline_master"_s, u"guidance_counselor"_s};
        QTest::newRow("principal") << QStringList {u"principal"_s} << nine;
        QTest::newRow("proprietor") << QStringList {u"proprietor"_s} << nine;
        // The nine less vice_principal, accountant and secretary, which leaves six in the same
        // order.
        QTest::newRow("vice-principal") << QStringList {u"vice_principal"_s}
                                        << QStringList {u"teacher"_s, u"class_master"_s, u"hod"_s, u"school_it"_s,
                                               u"discipline_master"_s, u"guidance_counselor"_s};
        // Several roles add up: the wider list of the principal wins, although vice_principal
        // comes first.
        QTest::newRow("vice-principal and principal") << QStringList {u"vice_principal"_s, u"principal"_s} << nine;
        QTest::newRow("accountant") << QStringList {u"accountant"_s} << QStringList {};
        QTest::newRow("IT officer") << QStringList {u"school_it"_s} << QStringList {u"teacher"_s, u"class_master"_s};
        // The accountant's empty list takes nothing away from what the IT officer may give.
        QTest::newRow("IT officer and accountant")
            << QStringList {u"accountant"_s, u"school_it"_s} << QStringList {u"teacher"_s, u"class_master"_s};
        QTest::newRow("teacher") << QStringList {u"teacher"_s} << QStringList {};
        QTest::newRow("signed out") << QStringList {} << QStringList {};
    }
    void theRolesOffered()
    {
        QFETCH(QStringList, roles);
        QFETCH(QStringList, offered);
        // The lists are compared in order, so the order in which the roles are offered is fixed
        // here as well.
        QCOMPARE(appointableRoles(roles), offered);
    }

    // Against the server: the sheet shows the new code and school address, Done closes the page; the records
    // arrive later by synchronisation, nothing is written here.
    void aRegistrationShowsTheSignUpDetails()
    {
        // The server comes first: showPage copies m_client into the scope and takes the server's
        // address for the HTTP client.
        QVERIFY(startServer());
        // At 1200 the form shows its own create button, which the click below needs; at 420 that
        // button is hidden, as theNarrowShape checks.
        QVERIFY(showPage({u"principal"_s}, 1200));
        QTRY_VERIFY(m_page->findChild<QWidget*>(u"addTeacherSalary"_s)->isVisible());
        fill(u"Ada Ngono"_s, u"677 000 111"_s, u"ada@mail.cm"_s);
        m_page->chooseRole(u"hod"_s);
        // Head of department is a teaching role, and without a subject the page would stop before
        // sending.
        m_page->chooseSubjects({u"sub-maths"_s});
        QTest::mouseClick(m_page->findChild<QPushButton*>(u"addTeacherCreate"_s), Qt::LeftButton);
        widgets::AppSheet* sheet = nullptr;
        // The request really goes through the server, so the wait is longer than Qt Test's usual
        // five seconds. The macro keeps the event loop turning meanwhile, without which neither
        // side could go on.
        QTRY_VERIFY_WITH_TIMEOUT((sheet = m_window->findChild<widgets::AppSheet*>()) != nullptr, 10000);
        QCOMPARE(m_window->findChild<QLabel*>(u"appSheetTitle"_s)->text(), u"Staff record created"_s);
        auto* block = sheet->findChild<StaffCredentialsBlock*>();
        QVERIFY(block);
        // startServer gives the signed-in person K7QDMX-STF-001, so the next code of the school is
        // 002.
        QCOMPARE(block->details().staffCode, std::optional(u"K7QDMX-STF-002"_s));
        // Built from the name in small letters without its space, the role, the school's short
        // name and the mail domain: adangono + hod at lycee + quillora.test.
        QCOMPARE(block->details().schoolEmail, std::optional(u"adangono.hod@lycee.quillora.test"_s));
        QCOMPARE(block->details().roleLabel, std::optional(u"Head of department"_s));
        QVERIFY(labels(sheet, u"credentialsValue"_s).contains(u"K7QDMX-STF-002"_s));
        QVERIFY(labels(sheet, u"staffCredentialsIntro"_s).value(0).startsWith(u"Give these details to Ada Ngono."_s));
        // The page stays busy while the sheet is open, so the same person cannot be sent a second
        // time behind it.
        QVERIFY(m_page->isBusy());
        // The rows seeded in init hold no person, so a count above 0 would mean that the page had
        // written the new one itself.
        QCOMPARE(m_database->value(u"SELECT count(*) FROM person"_s), u"0"_s);
        QTest::mouseClick(sheet->findChild<QPushButton*>(u"credentialsDone"_s), Qt::LeftButton);
        // The signal is awaited before the closing; m_page turns null once the page is deleted.
        QTRY_VERIFY(m_created);
        QTRY_VERIFY(!m_page);
    }

    // An IT officer is offered the roles the server lets them give and no salary, and registers a teacher.
    void anItOfficerRegistersATeacher()
    {
        // The role is given twice: here for the server, which judges the request, and in showPage
        // for the page, which decides what to offer. They have to agree for the test to mean
        // something.
        QVERIFY(startServer("school_it"));
        QVERIFY(showPage({u"school_it"_s}, 1200));
        QVERIFY(!m_page->findChild<QWidget*>(u"addTeacherSalary"_s)->isVisible());
        auto* role = m_page->findChild<widgets::PickerField<QString>*>(u"addTeacherRole"_s);
        QVERIFY(role);
        QStringList offered;
        for (const auto& option : role->options())
            offered << option.label;
        // The labels of the two roles that theRolesOffered expects for school_it.
        QCOMPARE(offered, (QStringList {u"Teacher"_s, u"Class master"_s}));
        // No role is chosen in this test. The label "Teacher" at its end therefore also shows that
        // the form starts with that role.
        fill(u"Ada Ngono"_s, u"677 000 111"_s, {});
        m_page->chooseSubjects({u"sub-maths"_s});
        QTest::mouseClick(m_page->findChild<QPushButton*>(u"addTeacherCreate"_s), Qt::LeftButton);
        widgets::AppSheet* sheet = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((sheet = m_window->findChild<widgets::AppSheet*>()) != nullptr, 10000);
        QCOMPARE(sheet->findChild<StaffCredentialsBlock*>()->details().roleLabel, std::optional(u"Teacher"_s));
    }

    // 409: its text, never the code, in the red snack bar and under the e-mail field, until the field is edited.
    void aTakenEmailShowsUnderTheField()
    {
        QVERIFY(startServer());
        QVERIFY(showPage({u"principal"_s}, 1200));
        // This address belongs to the account startServer signed up, which is what makes the
        // server refuse it.
        fill(u"Ada Ngono"_s, u"677 000 111"_s, u"principal@test.local"_s);
        m_page->chooseSubjects({u"sub-maths"_s});
        QTest::mouseClick(m_page->findChild<QPushButton*>(u"addTeacherCreate"_s), Qt::LeftButton);
        const QString taken = u"This email is already used by another account or another member of staff. Use a "
                              "different one, or leave it empty."_s;
        QTRY_COMPARE_WITH_TIMEOUT(widgets::transientMessageIn(m_window.get()), taken, 10000);
        QVERIFY(widgets::transientMessageIsError(m_window.get()));
        QCOMPARE(fieldError(u"addTeacherEmail"_s), taken);
        QVERIFY(!m_page->isBusy());
        // One edit is enough to take the error away, even if the text is still an address that may
        // be taken. fieldError gives "?" for a field it cannot find, so a missing field cannot
        // pass for a cleared one.
        QTest::keyClick(editIn(u"addTeacherEmail"_s), Qt::Key_Backspace);
        QCOMPARE(fieldError(u"addTeacherEmail"_s), QString());
    }

    // A teaching role without subjects stops before sending; a secretary sends with no subjects.
    void subjectsForATeachingRole()
    {
        auto service = std::make_shared<RefusingService>();
        // The answer holds a staff code and nothing else, so the name and phone checked at the end
        // can only come from what was typed.
        service->answer = [] { return QJsonValue(QJsonObject {{u"staff_code"_s, u"X-1"_s}}); };
        // The service is replaced but the session is not: without a signed-in client the page
        // stops earlier, as in withoutASession.
        QVERIFY(startServer());
        QVERIFY(showPage({u"principal"_s}, 1200, service));
        fill(u"Ada Ngono"_s, u"677 000 111"_s, {});
        m_page->chooseRole(u"hod"_s);
        async::run(m_page->submit(), u"test"_s);
        QTRY_VERIFY(m_page->subjectError().has_value());
        QTRY_VERIFY(labels(m_page, u"addTeacherSubjectError"_s).value(0).startsWith(u"Choose at least one subject."_s));
        // Looked at after the error has appeared, when the check has already run; looked at
        // sooner, 0 would prove nothing.
        QCOMPARE(service->calls, 0);
        // Secretary is no teaching role, so the same form, still without subjects, may now be
        // sent.
        m_page->chooseRole(u"secretary"_s);
        QTest::mouseClick(m_page->findChild<QPushButton*>(u"addTeacherCreate"_s), Qt::LeftButton);
        QTRY_COMPARE(service->calls, 1);
        QTRY_VERIFY(m_window->findChild<widgets::AppSheet*>());
        // The typed name and phone stand in for what the answer left out.
        const auto* block = m_window->findChild<StaffCredentialsBlock*>();
        QCOMPARE(block->details().fullName, u"Ada Ngono"_s);
        QCOMPARE(block->details().phone, std::optional(u"677 000 111"_s));
    }

    // Choosing a main role takes it out of the extra roles and their choices.
    void theMainRoleLeavesTheExtras()
    {
        // Nothing is sent here, so the service needs no answer and the test no server.
        QVERIFY(showPage({u"principal"_s}, 1200, std::make_shared<RefusingService>()));
        m_page->chooseExtraRoles({u"class_master"_s, u"hod"_s});
        m_page->chooseRole(u"class_master"_s);
        // The extras were class_master and hod; with class_master as the main role only hod
        // remains.
        QCOMPARE(m_page->extraRoles(), QStringList {u"hod"_s});
        QCOMPARE(m_page->form().role, u"class_master"_s);
    }

    // Every code "/staff/create" answers with reads as a text of the catalogue, never as the code.
    void refusalCodes_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("text");
        // The general text, expected for codes that the user can do nothing particular about and
        // for those the page does not know.
        const QString failed = u"Could not create the staff account."_s;
        const QString role = u"You may not give this role. Ask the principal to register this person, or choose "
                             "another role."_s;
        const QString gone = u"A department or subject you chose is no longer in the school. Choose again and retry."_s;
        QTest::newRow("bad_request") << u"bad_request"_s << failed;
        QTest::newRow("missing_name") << u"missing_name"_s << u"Enter a full name"_s;
        QTest::newRow("invalid_role") << u"invalid_role"_s << role;
        QTest::newRow("forbidden") << u"forbidden"_s << role;
        QTest::newRow("pay_forbidden") << u"pay_forbidden"_s
                                       << u"You may not set pay. Leave the salary empty and ask the principal, the "
                                          "proprietor, a vice-principal or the accountant to set it."_s;
        QTest::newRow("invalid_employment_type") << u"invalid_employment_type"_s << failed;
        QTest::newRow("invalid_email") << u"invalid_email"_s << u"Enter a valid email"_s;
        QTest::newRow("phone_required") << u"phone_required"_s
                                        << u"A phone number is required - they cannot register without it."_s;
        QTest::newRow("invalid_salary") << u"invalid_salary"_s
                                        << u"The salary could not be read. Write a number, such as 120 000."_s;
        QTest::newRow("unknown_department") << u"unknown_department"_s << gone;
        QTest::newRow("unknown_subject") << u"unknown_subject"_s << gone;
        QTest::newRow("email_taken") << u"email_taken"_s
                                     << u"This email is already used by another account or another member of staff. "
                                        "Use a different one, or leave it empty."_s;
        QTest::newRow("not_signed_in") << u"not_signed_in"_s << failed;
        QTest::newRow("invalid_token") << u"invalid_token"_s << failed;
        QTest::newRow("rate_limited") << u"rate_limited"_s << failed;
        // A server newer than the application may send a code without a text; the general one is
        // then shown, not the code itself.
        QTest::newRow("a code not known here") << u"some_new_code"_s << failed;
        // A null code column becomes std::nullopt in the test, the case of an answer that carries
        // no code.
        QTest::newRow("no code") << QString() << failed;
    }
    void refusalCodes()
    {
        QFETCH(QString, code);
        QFETCH(QString, text);
        // The English catalogue is built directly, so the result does not depend on the language
        // shown at the moment.
        const l10n::AppLocalizationsEn en;
        QCOMPARE(staffCreateRefusalText(code.isEmpty() ? std::nullopt : std::optional(code), en), text);
    }

    // The kind picks how the service fails: 0 throws its own exception with status 500, 1 throws
    // another exception, 2 returns normally but with a JSON string in place of an object.
    void failures_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("message");
        QTest::newRow("500 with an HTML page") << 0 << u"Could not create the staff account."_s;
        QTest::newRow("no answer") << 1 << u"Network error: could not reach the server."_s;
        QTest::newRow("an answer that is not an object") << 2 << u"Network error: could not reach the server."_s;
    }
    void failures()
    {
        QFETCH(int, kind);
        QFETCH(QString, message);
        auto service = std::make_shared<RefusingService>();
        service->answer = [kind]() -> QJsonValue {
            // With a status but no code the page falls back on the general text, the same as the
            // "no code" row of refusalCodes.
            if (kind == 0)
                throw product::ProductServiceException(500, {}, {}, false);
            if (kind == 1)
                throw std::runtime_error("no connection");
            // The call itself succeeds here; the failure arises when the page reads the answer,
            // and must still end in a message rather than a sheet.
            return QJsonValue(u"text"_s);
        };
        QVERIFY(startServer());
        QVERIFY(showPage({u"principal"_s}, 1200, service));
        fill(u"Ada Ngono"_s, u"677 000 111"_s, {});
        m_page->chooseSubjects({u"sub-maths"_s});
        QTest::mouseClick(m_page->findChild<QPushButton*>(u"addTeacherCreate"_s), Qt::LeftButton);
        QTRY_COMPARE(widgets::transientMessageIn(m_window.get()), message);
        QVERIFY(widgets::transientMessageIsError(m_window.get()));
        // After a failure the page is free again and keeps what was typed, so the user can retry
        // without filling in the form anew.
        QVERIFY(!m_page->isBusy());
        QCOMPARE(editIn(u"addTeacherName"_s)->text(), u"Ada Ngono"_s);
    }

    // Without a session: "Backend unavailable." and nothing sent.
    void withoutASession()
    {
        auto service = std::make_shared<RefusingService>();
        // startServer is not called, so the scope holds a null client. The service is there and
        // would answer; only the session is missing.
        QVERIFY(showPage({u"principal"_s}, 1200, service));
        fill(u"Ada Ngono"_s, u"677 000 111"_s, {});
        m_page->chooseSubjects({u"sub-maths"_s});
        async::run(m_page->submit(), u"test"_s);
        QTRY_COMPARE(widgets::transientMessageIn(m_window.get()), u"Backend unavailable."_s);
        // The message has been shown by now, so the page has given up and the count is final.
        QCOMPARE(service->calls, 0);
    }

    // The narrow shape puts the action in the sticky bar.
    void theNarrowShape()
    {
        // At 420 the button inside the form is hidden and the sticky bar is shown in its place.
        QVERIFY(showPage({u"principal"_s}, 420, std::make_shared<RefusingService>()));
        QVERIFY(m_page->findChild<QWidget*>(u"addTeacherSticky"_s)->isVisible());
        QVERIFY(!m_page->findChild<QPushButton*>(u"addTeacherCreate"_s)->isVisible());
        QTRY_VERIFY(m_page->isLoaded());
    }

    // The form legible at both widths, in both languages and both themes, a teaching role's subjects offered.
    void theFormIsLegible_data() { testing::addPageScreenshotRows(); }
    void theFormIsLegible()
    {
        QFETCH(int, width);
        QFETCH(bool, french);
        // Theme and language are held by locals for the length of the row and set before showPage,
        // so that the page is built in them.
        const testing::RowTheme theme;
        const testing::ShownLanguage shown(french);
        QVERIFY(showPage({u"principal"_s}, width, std::make_shared<RefusingService>()));
        QTRY_VERIFY(m_page->isLoaded());
        testing::settle();
        // The row's tag is part of the name, which keeps the pictures of the rows apart.
        testing::keepScreenshot(testing::grabWidget(m_window.get()), u"staff"_s,
            u"registration-"_s + QString::fromLatin1(QTest::currentDataTag()));
        QUILLORA_VERIFY_LEGIBLE(m_window.get(), u"staff registration"_s);
    }

    // The form opened in the other language, then switched to the row's, shows the texts of the form opened in
    // the row's language, what was typed kept, and stays legible.
    void theFormFollowsALanguageSwitch_data() { testing::addPageScreenshotRows(); }
    void theFormFollowsALanguageSwitch()
    {
        QFETCH(int, width);
        QFETCH(bool, french);
        const testing::RowTheme theme;
        const auto service = std::make_shared<RefusingService>();
        // The opposite of the row's language, so the switch below is a real change in each row.
        const testing::ShownLanguage before(!french);
        QVERIFY(showPage({u"principal"_s}, width, service));
        QTRY_VERIFY(m_page->isLoaded());
        fill(u"Ada Ngono"_s, u"677 000 111"_s, {});
        // Made while the first page is open, this is the switch under test. Locals go in reverse
        // order, so it is undone before the earlier one.
        const testing::ShownLanguage after(french);
        // The reference: a second window on the same scope, built only after the switch and so in
        // the row's language from the start. Being a local, it is gone before cleanup releases
        // m_scope.
        const std::unique_ptr<QWidget> built = shownWindow(*m_scope, width, 900);
        auto* column = new QVBoxLayout(built.get());
        column->setContentsMargins(0, 0, 0, 0);
        auto* page = new AddTeacherPage(u"SA"_s, built.get());
        column->addWidget(page);
        built->show();
        QVERIFY(QTest::qWaitForWindowExposed(built.get()));
        QTRY_VERIFY(page->isLoaded());
        // fill types into m_page only, so the same name and phone are typed into the reference
        // here. Without them the two windows would differ in their typed texts.
        for (const auto& [field, text] :
            {std::pair(u"addTeacherName"_s, u"Ada Ngono"_s), std::pair(u"addTeacherPhone"_s, u"677 000 111"_s)})
            QTest::keyClicks(page->findChild<QWidget*>(field)->findChild<QLineEdit*>(), text);
        testing::settle();
        QUILLORA_VERIFY_SAME_TEXTS(m_window.get(), built.get(), u"staff registration"_s);
        QUILLORA_VERIFY_LEGIBLE(m_window.get(), u"staff registration after a language switch"_s);
    }

private:
    // Starts a server with one verified school, one subject and one signed-in member of staff
    // holding callerRole. Returns false if no session came out of the sign-in, so callers wrap it
    // in QVERIFY.
    bool startServer(const std::string& callerRole = "principal")
    {
        m_server = std::make_unique<BackendFixture>(&settingsForTests);
        // The account comes first because its uid, made by the server, has to go into the person
        // row: that link is how the role and the employment below reach the signed-in user.
        const QJsonObject session = m_server->signUp("principal@test.local");
        m_server->sql("INSERT INTO school (id, name, school_code, verification_status, short_name) VALUES ('SA', "
                      "'Lycée Moderne', 'K7QDMX', 'verified', 'lycee');"
                      "INSERT INTO subject (id, school_id, name) VALUES ('sub-maths', 'SA', 'Maths');"
                      "INSERT INTO person (id, auth_user_id, full_name) VALUES ('p-principal', '"
            + BackendFixture::uid(session)
            + "', 'Paul'); INSERT INTO role_assignment (id, school_id, person_id, role, is_active) VALUES "
              "('r1', 'SA', 'p-principal', '"
            + callerRole
            + "', 1);"
              "INSERT INTO staff_employment (id, school_id, person_id, staff_code) VALUES ('e1', 'SA', "
              "'p-principal', 'K7QDMX-STF-001');");
        const QString base = QString::fromStdString(m_server->backend().baseUrl());
        m_client = std::make_shared<session::BackendClient>(
            session::BackendConfig {QUrl(base), QString::fromStdString(m_server->publicKey())},
            std::make_shared<session::InMemorySessionStore>(), session::AuthOptions {.autoRefreshToken = false});
        // The session is read right after these two steps, so both tasks have to be finished by
        // then, the initialisation before the sign-in.
        async::runTask(m_client->initialize());
        async::runTask(m_client->auth().signInWithPassword(u"principal@test.local"_s, u"secret-pass"_s));
        return m_client->auth().currentSession().has_value();
    }

    // Builds the page in a window 900 high. A service passed in is used as it is; otherwise the
    // real HTTP client is made if the server runs. Returns whether the window was exposed.
    bool showPage(const QStringList& roles, int width, std::shared_ptr<product::ProductServiceClient> service = {})
    {
        // An earlier page and its scope go before m_baseScope is replaced, as both still rest on
        // the old one.
        m_window.reset();
        m_scope.reset();
        m_baseScope = scopeFor(roles, u"SA"_s);
        std::vector<state::Override> overrides;
        // Null when startServer was not called; the page then finds no backend.
        overrides.push_back(session::backendClientProvider.overrideWithValue(m_client));
        if (!service && m_server)
            service = std::make_shared<product::HttpProductServiceClient>(
                product::ProductServiceConfig {QUrl(QString::fromStdString(m_server->backend().baseUrl()))});
        overrides.push_back(product::productServiceClientProvider.overrideWithValue(service));
        m_scope = std::make_unique<state::ProviderScope>(*m_baseScope, std::move(overrides));
        m_window = shownWindow(*m_scope, width, 900);
        auto* column = new QVBoxLayout(m_window.get());
        column->setContentsMargins(0, 0, 0, 0);
        m_page = new AddTeacherPage(u"SA"_s, m_window.get());
        connect(m_page, &AddTeacherPage::created, this, [this] { m_created = true; });
        column->addWidget(m_page);
        m_window->show();
        // Visibility checks, clicks and typed keys need a window that is really on the screen.
        return QTest::qWaitForWindowExposed(m_window.get());
    }

    // Finds the line edit inside the named field of the page; null if either of them is missing.
    QLineEdit* editIn(const QString& field) const
    {
        auto* widget = m_page->findChild<QWidget*>(field);
        return widget ? widget->findChild<QLineEdit*>() : nullptr;
    }
    // The error under a field, empty when there is none. The "?" for a missing field differs from
    // both an empty error and a real text, so a wrong name fails the comparison.
    QString fieldError(const QString& field) const
    {
        auto* widget = m_page->findChild<widgets::AdaptiveTextField*>(field);
        return widget ? widget->errorText() : u"?"_s;
    }
    // Types key by key, so the fields react as they do to a user. The keys add to what a field
    // already holds, so it is meant for a form just opened. An empty e-mail leaves that field
    // untouched.
    void fill(const QString& name, const QString& phone, const QString& email)
    {
        QTest::keyClicks(editIn(u"addTeacherName"_s), name);
        QTest::keyClicks(editIn(u"addTeacherPhone"_s), phone);
        if (!email.isEmpty())
            QTest::keyClicks(editIn(u"addTeacherEmail"_s), email);
    }
};

// Makes the application and runs the slots of the class. The .moc file is included below because a
// Q_OBJECT class declared in a .cpp needs its generated code in the same unit.
QTEST_MAIN(TestStaffRegistration)
#include "test_staff_registration.moc"
