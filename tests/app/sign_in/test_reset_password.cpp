/*
 * Drives the password reset screen in a window, typing into its fields and clicking its button,
 * against a fake backend and a fake sign-in that record what reaches them. init() makes new fakes
 * for a row, open() builds the scope, screen and window on them, fill() and submit() act as the
 * user, and cleanup() takes window and scope down again. The legibility and language tests use
 * openApart() instead, which hands its scope and window to the caller, so that two screens can
 * stand side by side.
 */
#include "support/sign_in_fixture.h"

#include "core/localization/user_language_controller.h"
#include "core/widgets/snack_bar.h"
#include "features/sign_in/presentation/reset_password_screen.h"
#include "features/sign_in/presentation/sign_in_kit.h"
#include "support/event_loop.h"
#include "support/legibility/legibility.h"
#include "support/legibility/shown_text_list.h"
#include "support/screenshots/screenshot.h"

#include <QAction>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace sign_in_test;
using quillora::sign_in::ResetPasswordScreen;

class TestResetPassword : public QObject {
    Q_OBJECT

    std::unique_ptr<FakeBackend> m_service;
    std::shared_ptr<FakeSignIn> m_signIn;
    FakeSecureStorage m_storage;
    std::unique_ptr<state::ProviderScope> m_scope;
    std::unique_ptr<QWidget> m_window;
    // Not deleted here, and good between open() and cleanup(), which takes the window down.
    ResetPasswordScreen* m_screen = nullptr;

    // Needs the fakes from init(). Without a login the screen starts with an empty login field.
    // Call it once per test: a second call would replace the scope while the first window still
    // stood on it.
    void open(std::optional<QString> login = std::nullopt, int width = 1280)
    {
        m_scope = makeScope(*m_service, m_signIn, QLocale::English);
        m_screen = new ResetPasswordScreen(login, {});
        m_window = windowWith(m_screen, width, 800);
    }
    QWidget* layout() const { return m_screen->currentLayout(); }

    // A screen of its own in a window, `width` wide, in the language of `french`, filled with a login.
    struct Opened {
        // The order matters: the window, declared last, is destroyed first, while its scope still
        // exists.
        std::unique_ptr<state::ProviderScope> scope;
        std::unique_ptr<QWidget> window;
    };
    Opened openApart(int width, bool french)
    {
        Opened opened;
        opened.scope = makeScope(*m_service, m_signIn, french ? QLocale::French : QLocale::English);
        opened.window = windowWith(new ResetPasswordScreen(u"STF-001"_s, {}), width, 800);
        quillora::testing::settle();
        return opened;
    }
    // As the program does: the user's choice of language, and the kit's texts following it.
    static void chooseLanguage(state::ProviderScope& scope, bool french)
    {
        // Nothing here waits for the task to finish, so a caller settles the event loop before it
        // compares texts.
        quillora::async::runTask(quillora::l10n::userLanguageProvider.notifier(scope).set(
            quillora::l10n::AppLanguage::fromCode(french ? u"fr"_s : u"en"_s)));
    }
    void fill(const QString& login, const QString& code, const QString& password, const QString& confirmation)
    {
        // Keys are added to what a field already holds, so an empty login types nothing and leaves
        // the one given to open() in place.
        QTest::keyClicks(fieldOf(layout(), u"reset_login_field"_s), login);
        QTest::keyClicks(fieldOf(layout(), u"reset_code_field"_s), code);
        QTest::keyClicks(fieldOf(layout(), u"reset_password_field"_s), password);
        QTest::keyClicks(fieldOf(layout(), u"reset_confirm_field"_s), confirmation);
    }
    // The click is delivered before this returns, which lets fieldsAreValidated() read the field
    // errors straight after it.
    void submit() { QTest::mouseClick(layout()->findChild<QPushButton*>(u"reset_submit"_s), Qt::LeftButton); }

private Q_SLOTS:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        setUpTheme();
        quillora::platform::setMessengerForTesting(&m_storage);
    }
    void init()
    {
        m_service = std::make_unique<FakeBackend>();
        m_signIn = std::make_shared<FakeSignIn>();
    }
    void cleanup()
    {
        // Window before scope. The fakes outlive both, as they stay until the next init() replaces
        // them.
        m_window.reset();
        m_scope.reset();
    }

    // The code goes out as typed; the answer decides between signing in and which text to show.
    void submitting_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QString>("signedInAs"); // empty: nobody
        QTest::addColumn<QString>("error");
        const QByteArray json = "application/json";
        QTest::newRow("done") << 200 << QByteArray(R"({"email":"stf001@school.cm"})") << json << u"stf001@school.cm"_s
                              << QString();
        QTest::newRow("invalid code") << 400 << QByteArray(R"({"error":"invalid_code"})") << json << QString()
                                      << u"That code does not match this login. Check both and try again. After 5 "
                                         "wrong tries the code stops working."_s;
        QTest::newRow("expired") << 410 << QByteArray(R"({"error":"code_expired"})") << json << QString()
                                 << u"This code has expired or was tried too many times. Ask your school for a new "
                                    "one."_s;
        QTest::newRow("too short") << 400 << QByteArray(R"({"error":"password_too_short"})") << json << QString()
                                   << u"At least 8 characters"_s;
        QTest::newRow("other refusal") << 429 << QByteArray(R"({"error":"rate_limited"})") << json << QString()
                                       << u"The password could not be changed. Please try again."_s;
        // An HTML page from a gateway reads as a server out of reach, while the JSON refusals in
        // the rows around it give the general text.
        QTest::newRow("gateway page") << 502 << QByteArray("<html><body>Bad Gateway</body></html>")
                                      << QByteArray("text/html") << QString()
                                      << u"Could not reach the server. Try again."_s;
        QTest::newRow("refusal without a code") << 400 << QByteArray("{}") << json << QString()
                                                << u"The password could not be changed. Please try again."_s;
        // Success needs an address to sign in with, so a 200 with an empty object counts as a
        // failure and nobody is signed in.
        QTest::newRow("200 without e-mail") << 200 << QByteArray("{}") << json << QString()
                                            << u"The password could not be changed. Please try again."_s;
    }
    void submitting()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, answer);
        QFETCH(QByteArray, contentType);
        QFETCH(QString, signedInAs);
        QFETCH(QString, error);
        // The row's values are copied into the handler because it stays in m_service after this
        // function's locals are gone.
        m_service->on("POST", "/auth/reset-complete", [=](const FakeBackend::Request&) {
            FakeBackend::Reply reply {status, answer, {{"Content-Type", contentType}}};
            return reply;
        });
        open(u" STF-001 "_s);
        fill({}, u"k7qd mx4p"_s, u"new pass 8"_s, u"new pass 8"_s);
        submit();
        // Waiting for the request first keeps the wait on busy() from passing before the
        // submission is under way.
        QTRY_VERIFY(!m_service->requestsTo("/auth/reset-complete").isEmpty());
        QTRY_VERIFY(!m_screen->busy());
        const auto request = m_service->requestsTo("/auth/reset-complete").first();
        // Parsing and reprinting makes the comparison independent of spacing and key order. The
        // login " STF-001 " arrives trimmed, while the blanks inside the code and the password are
        // kept.
        QCOMPARE(QJsonDocument::fromJson(request.body).toJson(QJsonDocument::Compact),
            QByteArray(R"({"code":"k7qd mx4p","identifier":"STF-001","password":"new pass 8"})"));
        QVERIFY(request.header("Authorization").isEmpty());
        const auto* box = layout()->findChild<quillora::sign_in::ErrorBox*>(u"reset_error"_s);
        QCOMPARE(box->text(), error);
        QCOMPARE(m_signIn->calls.size(), signedInAs.isEmpty() ? 0 : 1);
        if (!signedInAs.isEmpty()) {
            QCOMPARE(m_signIn->calls[0].email, signedInAs);
            QCOMPARE(m_signIn->calls[0].password, u"new pass 8"_s);
            QCOMPARE(quillora::widgets::transientMessageIn(m_screen), u"Password changed. You are signed in."_s);
        }
    }

    void fieldsAreValidated_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("confirmation");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("message");
        // Dashes do not count: these eleven characters hold seven letters and digits, one short of
        // the eight that K7QD-MX4P has in the next row.
        QTest::newRow("seven and dashes") << u"K7Q-D-MX4--"_s << u"password1"_s << u"password1"_s
                                          << u"reset_code_field"_s << u"Type the code your school gave you"_s;
        // The code is accepted here, so the error falls on the five-character password; the equal
        // confirmation keeps a mismatch out of the row.
        QTest::newRow("dash between halves passes")
            << u"K7QD-MX4P"_s << u"short"_s << u"short"_s << u"reset_password_field"_s << u"At least 8 characters"_s;
        QTest::newRow("mismatch") << u"K7QD-MX4P"_s << u"password1"_s << u"password2"_s << u"reset_confirm_field"_s
                                  << u"The two passwords are not the same"_s;
    }
    void fieldsAreValidated()
    {
        QFETCH(QString, code);
        QFETCH(QString, password);
        QFETCH(QString, confirmation);
        QFETCH(QString, field);
        QFETCH(QString, message);
        open(u"STF-001"_s);
        fill({}, code, password, confirmation);
        submit();
        QCOMPARE(fieldError(layout(), field), message);
        // The code field shows an error exactly when the row names it, which proves that the
        // dashed code passed in the other rows.
        QCOMPARE(fieldError(layout(), u"reset_code_field"_s).isEmpty(), field != u"reset_code_field"_s);
        // Gives a request sent by mistake the time to arrive before the list is checked to be
        // empty.
        quillora::testing::settle();
        QVERIFY(m_service->requests.isEmpty());
    }

    void loginIsPrefilled_data()
    {
        QTest::addColumn<std::optional<QString>>("login");
        QTest::addColumn<int>("width");
        QTest::newRow("from sign-in, wide") << std::optional(u"K7QD-MX4P"_s) << 1280;
        QTest::newRow("from sign-in, narrow") << std::optional(u"K7QD-MX4P"_s) << 599;
        QTest::newRow("opened directly") << std::optional<QString>() << 1280;
    }
    void loginIsPrefilled()
    {
        QFETCH(std::optional<QString>, login);
        QFETCH(int, width);
        open(login, width);
        QCOMPARE(fieldOf(layout(), u"reset_login_field"_s)->text(), login.value_or(QString()));
    }

    // The screen legible at both widths, in both languages and both themes.
    void theScreenIsLegible_data() { quillora::testing::addPageScreenshotRows(); }
    void theScreenIsLegible()
    {
        QFETCH(int, width);
        QFETCH(bool, french);
        const quillora::testing::RowTheme theme;
        const quillora::testing::ShownLanguage shown(french);
        const Opened opened = openApart(width, french);
        // Kept before the check, so a row that fails it still leaves its picture.
        quillora::testing::keepScreenshot(quillora::testing::grabWidget(opened.window.get()), u"sign_in"_s,
            u"reset-password-"_s + QString::fromLatin1(QTest::currentDataTag()));
        QUILLORA_VERIFY_LEGIBLE(opened.window.get(), u"reset password"_s);
    }

    // The screen opened in the other language, then switched to the row's, shows the texts of the screen built
    // in the row's language, and stays legible.
    void theScreenFollowsALanguageSwitch_data() { quillora::testing::addPageScreenshotRows(); }
    void theScreenFollowsALanguageSwitch()
    {
        QFETCH(int, width);
        QFETCH(bool, french);
        const quillora::testing::RowTheme theme;
        const quillora::testing::ShownLanguage before(!french);
        const Opened switched = openApart(width, !french);
        // For a French row this screen was opened in English; it is now switched to "fr" and
        // measured against one built in French from the start.
        chooseLanguage(*switched.scope, french);
        const quillora::testing::ShownLanguage after(french);
        const Opened built = openApart(width, french);
        quillora::testing::settle();
        QUILLORA_VERIFY_SAME_TEXTS(switched.window.get(), built.window.get(), u"reset password"_s);
        QUILLORA_VERIFY_LEGIBLE(switched.window.get(), u"reset password after a language switch"_s);
    }

    void eyeRevealsBothPasswords()
    {
        open();
        auto* password = fieldOf(layout(), u"reset_password_field"_s);
        auto* confirmation = fieldOf(layout(), u"reset_confirm_field"_s);
        QCOMPARE(password->echoMode(), QLineEdit::Password);
        QCOMPARE(confirmation->echoMode(), QLineEdit::Password);
        // One action serves both fields, and its tool tip names what the next trigger will do, so
        // it changes along with the echo mode.
        auto* eye = layout()->findChild<QAction*>(u"password_visibility"_s);
        QCOMPARE(eye->toolTip(), u"Show password"_s);
        eye->trigger();
        QCOMPARE(password->echoMode(), QLineEdit::Normal);
        QCOMPARE(confirmation->echoMode(), QLineEdit::Normal);
        QCOMPARE(eye->toolTip(), u"Hide password"_s);
    }
};

// Makes main() with a QApplication, as QtWidgets is in use. The .moc include below is needed
// because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestResetPassword)
#include "test_reset_password.moc"
