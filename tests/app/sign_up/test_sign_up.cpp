/*
 * Drives the sign-up screen as a user would, by clicking cards, typing into fields and submitting,
 * then checks what reached the fakes and what the screen shows. A test registers the backend's
 * answers first, calls open to build the scope and the window, and fills a form through the
 * helpers. Staff claims go to the fake backend and then to the fake sign-in, while a parent's form
 * asks the backend about the phone before it reaches the fake repository. Other tests call the
 * error-text functions directly or build the public pages without the sign-up screen.
 */
#include "support/fake_auth_repository.h"
#include "support/legibility/legibility.h"
#include "support/screenshots/screenshot.h"
#include "support/sign_in_fixture.h"

#include "core/session/backend_error.h"
#include "features/auth/presentation/auth_providers.h"
#include "features/legal/presentation/consent_checkbox.h"
#include "features/public_site/presentation/public_pages.h"
#include "features/sign_up/domain/sign_up_errors.h"
#include "features/sign_up/presentation/sign_up_screen.h"
#include "l10n/app_localizations.h"
#include "l10n/catalogues.h"
#include "support/event_loop.h"

#include <QCheckBox>
#include <QPushButton>

#include <exception>

// Lets an exception pointer be a test data column in friendlyText. The macro has to stand outside
// any namespace and before the first use of the type as a column.
Q_DECLARE_METATYPE(std::exception_ptr)

using namespace sign_in_test;
using quillora::sign_up::SignUpScreen;

// The fakes are made anew for each data row, but scope and window are built inside the tests,
// because width, language and prepared answers differ from row to row.
class TestSignUp : public QObject {
    Q_OBJECT

    std::unique_ptr<FakeBackend> m_service;
    // Shared with the scope, so the test can read the recorded calls after the screen has made
    // them.
    std::shared_ptr<FakeSignIn> m_signIn;
    FakeSecureStorage m_storage;
    std::shared_ptr<quillora::auth::testing::FakeAuthRepository> m_auth;
    std::unique_ptr<state::ProviderScope> m_scope;
    std::unique_ptr<QWidget> m_window;
    // Not an owning pointer: the widget is handed to windowWith in open. It must not be used after
    // cleanup until open sets it again, and tests that don't call open can't use the helpers that
    // go through it.
    SignUpScreen* m_screen = nullptr;

    // Builds the scope before the screen, so that the screen finds its providers. The repository
    // is replaced by m_auth, which lets parentSignUp choose the outcome and read the recorded
    // sign-up. The navigation callback does nothing, so a test sees the screen's own state and not
    // a change of page.
    void open(int width = 1280, int height = 900, QLocale::Language language = QLocale::English)
    {
        m_scope = makeScope(*m_service, m_signIn, language,
            {quillora::auth::authRepositoryProvider.overrideWithValue(
                std::shared_ptr<quillora::auth::AuthRepository>(m_auth))});
        m_screen = new SignUpScreen(std::nullopt, [](const QString&, const QVariant&) {});
        m_window = windowWith(m_screen, width, height);
    }
    // Asked for afresh on each call, because a resize can swap the current layout for another one.
    // A layout kept in a variable across a resize would point at the old one.
    QWidget* layout() const { return m_screen->currentLayout(); }
    // A failed check returns from this helper but not from the calling test, whose next steps
    // still run. The name is printed so that the first failure tells which button was not found.
    void click(const QString& name)
    {
        auto* button = layout()->findChild<QPushButton*>(name);
        QVERIFY2(button, qPrintable(name));
        QTest::mouseClick(button, Qt::LeftButton);
    }
    // Sends key presses and doesn't clear the field, so a second call adds to the text already
    // there. nothingIsSentUnchecked relies on this.
    void type(const QString& field, const QString& text)
    {
        QLineEdit* edit = fieldOf(layout(), field);
        QVERIFY2(edit, qPrintable(field));
        QTest::keyClicks(edit, text);
    }
    void accept()
    {
        auto* box = layout()->findChild<quillora::legal::ConsentCheckbox*>(u"consent"_s)->checkBox();
        // A click without a position lands in the middle of the widget, which for a wide checkbox
        // may be away from its indicator. Half the height from the left edge hits the indicator: a
        // box 20 pixels high is clicked at (10, 10).
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(box->height() / 2, box->height() / 2));
        QTRY_VERIFY(m_screen->consentAccepted());
    }
    QString errorShown() const
    {
        auto* error = layout()->findChild<QWidget*>(u"sign_up_error"_s);
        // isHidden tells whether the widget itself was hidden, whatever the state of its parents.
        // A hidden error reads as an empty string, so tests can compare with QString() to say that
        // no error is shown.
        return error->isHidden() ? QString() : error->findChild<QLabel*>(u"error_text"_s)->text();
    }
    // The card is clicked first, because the fields are looked up in the form that belongs to the
    // chosen kind. The code is a parameter so that a test can pass one with stray spaces or small
    // letters.
    void fillStaff(const QString& code)
    {
        click(u"kind_card_staff"_s);
        type(u"staff_code_field"_s, code);
        type(u"phone_field"_s, u"677000001"_s);
        type(u"password_field"_s, u"secret"_s);
        type(u"confirm_password_field"_s, u"secret"_s);
        accept();
    }

    void fillParent()
    {
        click(u"kind_card_parent"_s);
        type(u"name_field"_s, u"Mum"_s);
        type(u"email_field"_s, u"mum@home.cm"_s);
        type(u"password_field"_s, u"secret"_s);
        type(u"confirm_password_field"_s, u"secret"_s);
        type(u"phone_field"_s, u"690000007"_s);
        accept();
    }

private Q_SLOTS:
    // Every code the claim routes ("/student/signup", "/staff/signup"), the school registration ("/school/signup")
    // and the service's guards answer reads as a sentence of the catalogue on every form, never as the code itself.
    void everyServerCodeReadsAsText_data()
    {
        QTest::addColumn<QString>("code");
        // The last entry is the empty code, an answer that names no reason. It gets the row name
        // "no code", since an empty row name would say nothing in a report.
        for (const char* code :
            {"already_claimed", "already_registered", "bad_json", "bad_request", "bad_staff_code", "body_too_large",
                "dob_mismatch", "dob_not_on_record", "dob_required", "email_in_use", "forbidden", "invalid_email",
                "invalid_token", "missing_codes", "missing_name", "not_found", "not_signed_in", "password_too_short",
                "phone_in_use", "phone_mismatch", "phone_not_on_record", "phone_required", "rate_limited",
                "sign_up_failed", "unknown_school", "unknown_staff", "unknown_student", "weak_password", ""})
            QTest::newRow(*code ? code : "no code") << QString::fromLatin1(code);
    }
    void everyServerCodeReadsAsText()
    {
        using namespace quillora::sign_up;
        QFETCH(QString, code);
        for (const bool french : {false, true}) {
            // Both branches are turned into a pointer to the base class, because the conditional
            // operator needs one common type and the pointers to the English and French classes
            // don't convert to each other.
            const std::unique_ptr<quillora::l10n::AppLocalizations> texts = french
                ? std::unique_ptr<quillora::l10n::AppLocalizations>(new quillora::l10n::AppLocalizationsFr)
                : std::unique_ptr<quillora::l10n::AppLocalizations>(new quillora::l10n::AppLocalizationsEn);
            for (const QString& shown :
                {studentErrorText(code, *texts), staffErrorText(code, *texts), schoolErrorText(code, *texts)}) {
                // An underscore would betray a raw code such as phone_in_use, and the search for
                // the code itself catches those without one, such as forbidden. The empty code
                // skips that search because every string contains the empty string. The length
                // check rejects blank or stub texts.
                QVERIFY2(shown.size() > 10 && !shown.contains(u'_') && (code.isEmpty() || !shown.contains(code)),
                    qPrintable(shown));
            }
        }
        // The loop above would accept any readable sentence, so these three codes are also tied to
        // their exact English text. Other rows pass through here without a further check.
        const quillora::l10n::AppLocalizationsEn english;
        if (code == u"dob_mismatch")
            QCOMPARE(studentErrorText(code, english),
                u"That date of birth does not match your school's record. Check it with the school office."_s);
        if (code == u"missing_name")
            QCOMPARE(schoolErrorText(code, english), english.signUpValidatorName());
        if (code == u"rate_limited")
            QCOMPARE(schoolErrorText(code, english), english.errorTooManyAttempts());
    }

    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        setUpTheme();
        quillora::platform::setMessengerForTesting(&m_storage);
    }
    void init()
    {
        // No scope is made here: open or the test itself does that after the answers are
        // registered and the row's values are known.
        m_service = std::make_unique<FakeBackend>();
        m_signIn = std::make_shared<FakeSignIn>();
        m_auth = std::make_shared<quillora::auth::testing::FakeAuthRepository>();
    }
    void cleanup()
    {
        // The window goes first, so its widgets are destroyed while the scope they were built in
        // still exists. Swapping these lines would leave widgets alive over a scope that is gone.
        m_window.reset();
        m_scope.reset();
    }

    // The staff claim: the code is sent trimmed and upper-cased; the answer's e-mail signs in, a refusal shows its
    // mapped text.
    void staffClaim_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("error"); // empty: signed in
        QTest::newRow("claimed") << 200 << QByteArray(R"({"email":"amadou.teacher@lycee.example.org"})") << QString();
        QTest::newRow("phone required") << 400 << QByteArray(R"({"error":"phone_required"})")
                                        << u"That phone number does not match the one your school recorded. Check it "
                                           u"with the school office."_s;
        QTest::newRow("already registered")
            << 409 << QByteArray(R"({"error":"already_registered"})")
            << u"This staff code already has an account. Sign in with your staff code instead."_s;
        // A refusal whose body has no error entry must still give a sentence, the general one.
        QTest::newRow("conflict without code")
            << 409 << QByteArray("{}") << u"Could not sign up. Check your codes and try again."_s;
    }
    void staffClaim()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, answer);
        QFETCH(QString, error);
        // The row's values are captured by copy, so the handler holds its own whenever the request
        // arrives.
        m_service->on("POST", "/staff/signup",
            [status, answer](const FakeBackend::Request&) { return FakeBackend::json(status, answer); });
        open();
        // The spaces and small letters are deliberate: the body checked below must hold
        // K7QDMX-STF-002.
        fillStaff(u"  k7qdmx-stf-002 "_s);
        click(u"sign_up_submit"_s);
        // Both conditions are needed. The screen may not be busy yet right after the click, so the
        // request count proves that the claim was sent, and the busy flag that the work after it
        // has ended.
        QTRY_VERIFY(!m_screen->busy() && m_service->requestsTo("/staff/signup").size() == 1);
        // Parsing and writing the body again sorts the keys, so the order in which they were sent
        // doesn't matter. The whole object is compared, and an extra or missing field fails the
        // test.
        QCOMPARE(QJsonDocument::fromJson(m_service->requestsTo("/staff/signup")[0].body).toJson(QJsonDocument::Compact),
            QByteArray(R"({"password":"secret","phone":"677000001","staff_code":"K7QDMX-STF-002"})"));
        if (error.isEmpty()) {
            QCOMPARE(m_signIn->calls.size(), 1);
            // The sign-in uses the address from the service's answer, as the staff form asks for
            // none, and the password as it was typed.
            QCOMPARE(m_signIn->calls[0].email, u"amadou.teacher@lycee.example.org"_s);
            QCOMPARE(m_signIn->calls[0].password, u"secret"_s);
            QCOMPARE(errorShown(), QString());
        } else {
            QVERIFY(m_signIn->calls.isEmpty());
            QTRY_COMPARE(errorShown(), error);
        }
    }

    // Invalid fields and missing consent send nothing.
    void nothingIsSentUnchecked()
    {
        open(600, 800);
        click(u"kind_card_staff"_s);
        type(u"password_field"_s, u"12345"_s);
        click(u"sign_up_submit"_s);
        QCOMPARE(fieldError(layout(), u"staff_code_field"_s), u"Enter the staff code your school gave you"_s);
        QCOMPARE(fieldError(layout(), u"password_field"_s), u"Use at least 6 characters"_s);
        // The fields are checked before the consent: while one of them is wrong, the missing
        // consent is not yet pointed out.
        QVERIFY(!m_screen->consentPrompt());
        type(u"staff_code_field"_s, u"X-1"_s);
        type(u"phone_field"_s, u"677000001"_s);
        // Added to the 12345 typed above, this makes 123456, which reaches the minimum of six
        // characters and matches the confirmation.
        type(u"password_field"_s, u"6"_s);
        type(u"confirm_password_field"_s, u"123456"_s);
        click(u"sign_up_submit"_s);
        // The fields are now valid, so the missing consent is what stops the second submit. The
        // request list below covers both attempts.
        QVERIFY(m_screen->consentPrompt());
        QVERIFY(m_service->requests.isEmpty());
    }

    // A parent whose phone is taken gets the text and nothing is created.
    void parentPhoneTaken()
    {
        m_service->on("POST", "/parent/phone-available",
            [](const FakeBackend::Request&) { return FakeBackend::json(200, R"({"available":false})"); });
        open();
        click(u"kind_card_parent"_s);
        type(u"name_field"_s, u"Mum"_s);
        type(u"email_field"_s, u"mum@home.cm"_s);
        type(u"password_field"_s, u"secret"_s);
        type(u"confirm_password_field"_s, u"secret"_s);
        // The spaces around the number must be gone in the request, which is why the form is
        // filled by hand here instead of through fillParent.
        type(u"phone_field"_s, u" 690000007 "_s);
        accept();
        click(u"sign_up_submit"_s);
        QTRY_COMPARE(errorShown(), m_screen->texts().signUpErrorPhoneInUse());
        QCOMPARE(
            m_service->requestsTo("/parent/phone-available")[0].json().value(u"phone"_s).toString(), u"690000007"_s);
        // The phone check is the single request that reached the backend, so the refusal ended the
        // sign-up there.
        QCOMPARE(m_service->requests.size(), 1);
    }

    // A parent's sign-up through the auth service: an address to confirm shows the confirmation panel, an
    // address already in use shows its text; neither signs in.
    void parentSignUp_data()
    {
        QTest::addColumn<bool>("taken");
        QTest::newRow("to confirm") << false;
        QTest::newRow("address in use") << true;
    }
    void parentSignUp()
    {
        QFETCH(bool, taken);
        // The phone has to be free for the sign-up to get as far as the repository, where the two
        // rows part.
        m_service->on("POST", "/parent/phone-available",
            [](const FakeBackend::Request&) { return FakeBackend::json(200, R"({"available":true})"); });
        m_auth->signUpEmailTaken = taken;
        open();
        fillParent();
        click(u"sign_up_submit"_s);
        // The repository records the call before the screen has finished with the outcome, so the
        // busy flag is waited for separately before the result is read.
        QTRY_COMPARE(m_auth->signUps.size(), 1);
        QCOMPARE(m_auth->signUps[0].fullName, u"Mum"_s);
        QTRY_VERIFY(!m_screen->busy());
        QVERIFY(m_signIn->calls.isEmpty());
        QCOMPARE(m_screen->awaitingConfirmation(), !taken);
        auto* panel = layout()->findChild<QWidget*>(u"confirm_panel"_s);
        QVERIFY(panel);
        // The panel exists in both rows and is merely not visible when the address is taken, so
        // finding it proves nothing by itself. isVisible also needs the window to be shown.
        QCOMPARE(panel->isVisible(), !taken);
        QCOMPARE(errorShown(), taken ? m_screen->texts().signUpErrorEmailInUse() : QString());
    }

    // Phone-shaped windows get the narrow layout, wide ones the two-column one; the chosen kind and typed values
    // survive the switch.
    void layoutFollowsWindow()
    {
        open(1280, 900);
        QCOMPARE(layout()->objectName(), u"sign_up_wide"_s);
        click(u"kind_card_staff"_s);
        type(u"staff_code_field"_s, u"ABC"_s);
        m_window->resize(400, 800);
        // The switch may come after resize returns, so the new layout's name is waited for before
        // anything is read from it.
        QTRY_COMPARE(layout()->objectName(), u"sign_up_mobile"_s);
        QCOMPARE(m_screen->step(), SignUpScreen::Step::details);
        // The field is looked up again in the narrow layout, so this text shows that the value was
        // carried over and not that the old widget still holds it.
        QCOMPARE(fieldOf(layout(), u"staff_code_field"_s)->text(), u"ABC"_s);
    }

    // The first step, choosing the kind of account, and the staff member's form, legible at both widths, in both
    // languages and both themes.
    void screenshots_data() { quillora::testing::addPageScreenshotRows(); }
    void screenshots()
    {
        QFETCH(int, width);
        QFETCH(bool, french);
        // A named local lives until the test ends, whereas an unnamed temporary would be gone at
        // the end of its statement. It is made before open so that the screen is built under the
        // row's theme.
        const quillora::testing::RowTheme theme;
        open(width, 900, french ? QLocale::French : QLocale::English);
        quillora::testing::settle();
        const QString tag = QString::fromLatin1(QTest::currentDataTag());
        quillora::testing::keepScreenshot(
            quillora::testing::grabWidget(m_window.get()), u"sign_up"_s, u"kinds-"_s + tag);
        QUILLORA_VERIFY_LEGIBLE(m_window.get(), u"sign-up kinds"_s);
        click(u"kind_card_staff"_s);
        quillora::testing::settle();
        quillora::testing::keepScreenshot(
            quillora::testing::grabWidget(m_window.get()), u"sign_up"_s, u"staff-"_s + tag);
        QUILLORA_VERIFY_LEGIBLE(m_window.get(), u"sign-up staff form"_s);
    }

    // The public pages (landing, about, contact), legible at both widths, in both languages and both themes.
    void publicPagesAreLegible_data()
    {
        // The number beside each name is what the view column delivers. It must agree with the
        // choice made in publicPagesAreLegible, where 0 is landing, 1 is about and any other value
        // is contact.
        quillora::testing::addPageScreenshotRows({{u"landing"_s, 0}, {u"about"_s, 1}, {u"contact"_s, 2}});
    }
    void publicPagesAreLegible()
    {
        QFETCH(int, width);
        QFETCH(bool, french);
        QFETCH(int, view);
        const quillora::testing::RowTheme theme;
        const quillora::testing::ShownLanguage shown(french);
        m_scope = makeScope(*m_service, m_signIn, french ? QLocale::French : QLocale::English);
        const auto go = [](const QString&) {};
        namespace site = quillora::public_site;
        std::unique_ptr<QWidget> page = view == 0 ? site::makeLandingPage(go)
            : view == 1                           ? site::makeAboutPage(go)
                                                  : site::makeContactPage(go);
        m_window = windowWith(page.release(), width, 900);
        quillora::testing::settle();
        quillora::testing::keepScreenshot(quillora::testing::grabWidget(m_window.get()), u"public_site"_s,
            QString::fromLatin1(QTest::currentDataTag()));
        QUILLORA_VERIFY_LEGIBLE(m_window.get(), u"public page"_s);
    }

    // The public pages: the landing page's figures follow the interface language's number format, and their
    // captions its words.
    void landingNumbers_data()
    {
        QTest::addColumn<QLocale::Language>("language");
        QTest::addColumn<QString>("students");
        QTest::addColumn<QStringList>("captions");
        QTest::newRow("English") << QLocale::English << u"1,000"_s
                                 << QStringList {u"Students"_s, u"Attendance"_s, u"Pass rate"_s, u"Fees"_s};
        // The figure is compared character for character, so the kind of space between 1 and 000
        // has to be the one the French number format writes.
        QTest::newRow("French") << QLocale::French << u"1 000"_s
                                << QStringList {u"Élèves"_s, u"Présence"_s, u"Taux de réussite"_s, u"Frais"_s};
    }
    void landingNumbers()
    {
        QFETCH(QLocale::Language, language);
        QFETCH(QString, students);
        m_scope = makeScope(*m_service, m_signIn, language);
        std::unique_ptr<QWidget> page = quillora::public_site::makeLandingPage([](const QString&) {});
        m_window = windowWith(page.release(), 1280, 900);
        QStringList values;
        for (QLabel* label : m_window->findChildren<QLabel*>(u"mini_stat_value"_s))
            values << label->text();
        // Looks for the student figure anywhere among the values, and prints them all if it is
        // absent.
        QVERIFY2(values.contains(students), qPrintable(values.join(u" | "_s)));
        QFETCH(QStringList, captions);
        QStringList shown;
        for (QLabel* label : m_window->findChildren<QLabel*>(u"mini_stat_label"_s))
            shown << label->text();
        // Unlike the figures, the captions must match in number and order as well as in wording.
        QCOMPARE(shown, captions);
    }

    // The display text of a failure.
    void friendlyText_data()
    {
        using quillora::session::AuthException;
        using quillora::sign_up::SignUpFailure;
        QTest::addColumn<std::exception_ptr>("failure");
        QTest::addColumn<QString>("shown");
        // The parameter is generic so that each error is stored under its own type. A parameter of
        // a common base class would cut off the derived part, and the function under test could no
        // longer tell the failures apart.
        const auto failed = [](auto error) { return std::make_exception_ptr(error); };
        // Expected texts come from the same call that friendlyText makes, so both sides are in the
        // same language whichever one it picks.
        const auto texts = quillora::l10n::l10nFor();
        const QString unexpected = texts->errorUnexpected() + u' ' + texts->errorTryAgainHint();
        // The message is in mixed case, so the match must not depend on how the server writes it.
        QTest::newRow("auth: already registered, any case")
            << failed(AuthException(422, u"user_already_exists"_s, u"User Already Registered"_s))
            << texts->signUpErrorEmailInUse();
        QTest::newRow("repository: email_in_use")
            << failed(AuthException(400, u"email_in_use"_s, u"email_in_use"_s)) << texts->signUpErrorEmailInUse();
        QTest::newRow("auth: password should be")
            << failed(AuthException(422, u"weak_password"_s, u"Password should be at least 6 characters."_s))
            << texts->signUpErrorWeakPassword();
        QTest::newRow("auth: invalid e-mail")
            << failed(AuthException(400, u"validation_failed"_s, u"Unable to validate email: invalid format"_s))
            << texts->signUpErrorInvalidEmail();
        QTest::newRow("auth: too many") << failed(
            AuthException(429, u"over_email_send_rate_limit"_s, u"Email rate limit exceeded"_s))
                                        << texts->errorTooManyAttempts();
        // The expected text is put together from the catalogue, so a mapping that let "Database
        // error" through would fail here.
        QTest::newRow("other auth failure: a general text, never the server's own")
            << failed(AuthException(500, u"unexpected_failure"_s, u"Database error"_s))
            << texts->errorServerRefused() + u' ' + texts->errorTryAgainHint();
        // A SignUpFailure already carries a text meant for the user, which must come out
        // unchanged.
        QTest::newRow("a refused step: its own text")
            << failed(SignUpFailure(texts->signUpStaffPhoneMismatch())) << texts->signUpStaffPhoneMismatch();
        QTest::newRow("the service's answer without an address")
            << failed(std::runtime_error("The sign-up service answered without an e-mail address")) << unexpected;
        // This failure and its two neighbours have the same type, std::runtime_error, so the
        // message is what sets them apart: "Connection refused" reads as being offline, the others
        // as unexpected.
        QTest::newRow("no network") << failed(std::runtime_error("Connection refused"))
                                    << texts->errorOfflineTitle() + u' ' + texts->errorOfflineHint();
        QTest::newRow("other failure") << failed(std::runtime_error("socket closed (early)")) << unexpected;
    }
    void friendlyText()
    {
        QFETCH(std::exception_ptr, failure);
        QFETCH(QString, shown);
        // Works on the exception and the catalogue alone, so no scope or window is opened.
        QCOMPARE(quillora::sign_up::friendlySignUpError(failure, *quillora::l10n::l10nFor()), shown);
    }
};

QTEST_MAIN(TestSignUp)
#include "test_sign_up.moc"
