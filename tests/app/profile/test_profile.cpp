// The own profile, two-step sign-in and the reset codes a school issues, on screen, against the local server
// running in-process: the local `person` row, the "avatars" bucket, the authenticator factors and the code prompt.
#include "core/async/run.h"
#include "core/async/run_task.h"
#include "core/localization/language_preference_store.h"
#include "core/localization/language_providers.h"
#include "core/product/product_service_client.h"
#include "core/session/backend_client.h"
#include "core/session/backend_client_provider.h"
#include "core/session/session_store.h"
#include "core/state/provider_scope.h"
#include "core/theme/fonts.h"
#include "core/theme/quillora_theme.h"
#include "core/widgets/app_sheet.h"
#include "core/widgets/mobile_list_tile.h"
#include "core/widgets/picker_field_box.h"
#include "core/widgets/snack_bar.h"
#include "crypto/encoding.h"
#include "crypto/jwt.h"
#include "crypto/totp.h"
#include "data/local/database.h"
#include "data/local/power_sync_db.h"
#include "features/auth/presentation/auth_providers.h"
#include "features/profile/presentation/mfa_card.h"
#include "features/profile/presentation/profile_avatar.h"
#include "features/profile/presentation/profile_page.h"
#include "features/reset_code/presentation/start_password_reset.h"
#include "server.h"
#include "settings.h"
#include "support/backend_fixture.h"
#include "support/event_loop.h"
#include "support/fake_backend.h"
#include "support/legibility/legibility.h"
#include "support/legibility/shown_text_list.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>

using namespace Qt::StringLiterals;
using namespace quillora;
using backend::testing::BackendFixture;

namespace {

// Looks through the top-level windows and returns the first sheet found under a visible one, or
// null when none is open. The visibility test is on the window, not on the sheet itself, so a
// sheet counts as open for as long as it exists under a shown window.
widgets::AppSheet* openSheet()
{
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* sheet = top->findChild<widgets::AppSheet*>(); sheet && top->isVisible())
            return sheet;
    return nullptr;
}

// Looks the sheet up afresh on each call, so a lookup never relies on a pointer kept from an
// earlier sheet. It gives null both when no sheet is open and when the sheet has no child of that
// name and type, which lets QTRY_VERIFY poll it until the sheet has been built.
template <class T> T* inSheet(const QString& name)
{
    widgets::AppSheet* sheet = openSheet();
    return sheet ? sheet->findChild<T*>(name) : nullptr;
}

void click(QWidget* widget)
{
    // QVERIFY leaves only this helper: with a null widget the failure is recorded, but the calling
    // test function goes on to its next line.
    QVERIFY(widget);
    QTest::mouseClick(widget, Qt::LeftButton);
}

// Searches every top-level window, so it finds a picker's row whether the list opens inside the
// page's window or in one of its own. Hidden tiles are skipped; with two visible tiles of the same
// title the first one found wins. Null means no such row is on screen yet.
widgets::MobileListTile* shownRow(const QString& title)
{
    for (QWidget* top : QApplication::topLevelWidgets())
        for (widgets::MobileListTile* tile : top->findChildren<widgets::MobileListTile*>())
            if (tile->isVisible() && tile->title() == title)
                return tile;
    return nullptr;
}

// Opens the picker field `name` of `window` and taps its row titled `title`.
void chooseIn(QWidget* window, const QString& name, const QString& title)
{
    // The name belongs to the whole field; the part that reacts to the tap is the box inside it.
    QWidget* field = window->findChild<QWidget*>(name);
    auto* box = field ? field->findChild<widgets::PickerFieldBox*>() : nullptr;
    QVERIFY(box);
    QTest::mouseClick(box, Qt::LeftButton);
    widgets::MobileListTile* row = nullptr;
    // The row appears only after the event loop has run, so the lookup is repeated until it
    // succeeds, and `row` keeps the tile of the last try. The inner parentheses mark the
    // assignment as intended.
    QTRY_VERIFY((row = shownRow(title)));
    QTest::mouseClick(row, Qt::LeftButton);
    // The choice counts as made once the box shows the title. Without this wait the caller could
    // press Save before the new value has reached the field.
    QTRY_COMPARE(box->shownText(), title);
}

// The signed-in user of the local server on screen: the local database, a backend client and a provider scope.
struct Harness {
    // Builds everything in order of need: the account first, because its uid goes into the seeded
    // row, then the database, the client, the scope with its overrides, and last the sign-in,
    // which works through the scope. With `withPerson` false the account exists on the server but
    // has no local row. A null `service` means an HTTP product client aimed at the local server.
    explicit Harness(BackendFixture& server, const std::string& email, bool withPerson,
        std::shared_ptr<product::ProductServiceClient> service = {})
    {
        const QJsonObject signedUp = server.signUp(email);
        uid = QString::fromStdString(BackendFixture::uid(signedUp));
        db = std::make_shared<local::Database>(dir.filePath(u"quillora.db"_s));
        // Blocks until the database can take statements; the INSERT below and the ready signal
        // both depend on it.
        async::runTask(db->waitForReady());
        // These two are shared by the whole process, not owned by the scope. The database is
        // assigned before the ready signal is set, so that whoever waits for the signal finds it
        // in place. The destructor undoes both.
        local::powerSyncDb.assign(db);
        local::powerSyncReady.set();
        // The row gets the fixed id 'p1', which column() reads back. Sex, date of birth and avatar
        // path are not set. The values are pasted into the SQL text, so the email must not contain
        // a quote.
        if (withPerson)
            exec(u"INSERT INTO person (id, auth_user_id, full_name, email, phone, bio) VALUES ('p1', '"_s + uid
                + u"', 'Ada Mbarga', '"_s + QString::fromStdString(email) + u"', '+237 699', 'Teaches maths')"_s);
        const QString base = QString::fromStdString(server.backend().baseUrl());
        // The session is kept in memory and is not refreshed in the background, so nothing carries
        // over from one harness to the next and the token changes only through what the test does.
        client = std::make_shared<session::BackendClient>(
            session::BackendConfig {QUrl(base), QString::fromStdString(server.publicKey())},
            std::make_shared<session::InMemorySessionStore>(), session::AuthOptions {.autoRefreshToken = false});
        async::runTask(client->initialize());
        std::vector<state::Override> overrides;
        overrides.push_back(session::backendClientProvider.overrideWithValue(client));
        overrides.push_back(product::productServiceClientProvider.overrideWithValue(service
                ? service
                : std::make_shared<product::HttpProductServiceClient>(product::ProductServiceConfig {QUrl(base)})));
        overrides.push_back(l10n::languagePreferenceStoreProvider.overrideWithValue(
            std::make_shared<l10n::InMemoryLanguagePreferenceStore>()));
        // A fixed English locale makes the expected texts independent of the machine that runs the
        // test.
        overrides.push_back(l10n::deviceLocaleReaderProvider.overrideWithValue(
            std::function<QLocale()>([] { return QLocale(QLocale::English); })));
        // Stands in for the file dialog and reads `pickedFile` at the moment of the call, so a
        // test sets the path before it presses the button. The lambda holds `this`: the harness
        // must stay where it was built.
        overrides.push_back(profile::photoPickerProvider.overrideWithValue(
            profile::PhotoPicker([this](QWidget*, const QString&) { return pickedFile; })));
        scope = std::make_unique<state::ProviderScope>(std::move(overrides));
        signIn(QString::fromStdString(email));
    }
    ~Harness()
    {
        // The window goes before the scope it is attached to. Only then are the process-wide
        // database and its ready signal reset, so that the next harness can assign its own.
        window.reset();
        scope.reset();
        local::powerSyncReady.resetForTesting();
        local::powerSyncDb.resetForTesting();
    }

    // Runs the sign-in to its end with the one password used for the fixture's accounts. A
    // finished sign-in need not mean an authenticated user: an account with a second factor stops
    // at the code prompt, so callers check the outcome with waitState().
    void signIn(const QString& email)
    {
        async::runTask(auth::authControllerProvider.notifier(*scope).signIn(email, u"secret-pass"_s));
    }
    bool waitState(const std::function<bool(const auth::QuilloraAuthState&)>& check)
    {
        // Keeps the event loop running while it polls, for at most 5000 ms. A timeout comes back
        // as false rather than as a failure, so the result belongs inside a QVERIFY.
        return QTest::qWaitFor([&] { return check(scope->read(auth::authControllerProvider)); }, 5000);
    }
    void exec(const QString& sql) { async::runTask(db->execute(sql)); }
    // Reads from the database rather than from the widgets, so it tells what was really saved. A
    // column name cannot be a bound parameter and is pasted in; the id is bound. It needs the row
    // 'p1', so the harness must have been built with `withPerson` true.
    QVariant column(const QString& name)
    {
        const local::Params params = local::makeParams(u"p1"_s);
        return async::runTask(db->get(u"SELECT "_s + name + u" FROM person WHERE id = ?"_s, params))[name];
    }
    // Reads the token of the moment on each call, so it follows a new sign-in or a verified second
    // step. It dereferences the current session and must not be called without one; a sign-in that
    // still waits for its code already has one.
    std::string token() const { return client->auth().currentSession()->accessToken.toStdString(); }

    // Shows `page` in a window of its own, in this harness's scope.
    template <class W> W* show(std::unique_ptr<W> page)
    {
        // Replacing the window deletes the previous one together with its page, unless the test
        // has moved it out of the harness first.
        window = std::make_unique<QWidget>();
        // The scope is attached before the page is added and shown, so the page can reach its
        // providers from the start.
        scope->attach(window.get());
        auto* layout = new QVBoxLayout(window.get());
        // Ownership passes from the unique_ptr to the window when the layout adopts the page. The
        // returned pointer is a borrowed one and ends with the window.
        W* shown = page.release();
        layout->addWidget(shown);
        window->resize(900, 900);
        window->show();
        // Only a warning, because QVERIFY returns without a value and so cannot be used in a
        // function that returns the page.
        if (!QTest::qWaitForWindowExposed(window.get()))
            qWarning("window not exposed");
        return shown;
    }

    // Declared first, hence destroyed last: the harness lets go of the database before the folder
    // holding its file is removed.
    QTemporaryDir dir;
    std::shared_ptr<local::Database> db;
    std::shared_ptr<session::BackendClient> client;
    std::unique_ptr<state::ProviderScope> scope;
    std::unique_ptr<QWidget> window;
    QString uid;
    QString pickedFile;
};

// The file is closed and flushed when `file` goes out of scope, so the returned path names a
// finished file. The bytes need not be a real picture; the tests care about name, size and
// content.
QString writeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
    return path;
}

} // namespace

// Each test function, and each data row, gets a server of its own from init(). The harness is a
// local of the test function, so its client is gone before cleanup() takes the server down.
class ProfileTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        theme::loadFonts(QStringLiteral(QUILLORA_TEST_ASSETS));
        theme::applyTheme(theme::ThemeMode::light);
    }
    void init()
    {
        m_server = std::make_unique<BackendFixture>([](backend::Settings& settings) {
            // The limit that the last part of the photo test relies on: the 13 bytes of "first
            // picture" fit, a picture of 4096 bytes does not.
            settings.storageMaxBytes = 1024;
            settings.openRatePerAddress = 1000;
        });
    }
    void cleanup() { m_server.reset(); }

    void profileSavesToTheLocalRowAndUploadsThePhoto()
    {
        Harness harness(*m_server, "ada@school.test", true);
        QVERIFY(harness.waitState([](const auto& state) { return state.authenticated() != nullptr; }));
        harness.show(std::make_unique<profile::ProfilePage>());
        QWidget* window = harness.window.get();
        // The form is filled from the local row, which is read asynchronously, so its fields are
        // awaited before they are used.
        QTRY_VERIFY(window->findChild<QWidget*>(u"profile_full_name"_s));
        // The object name is on the labelled field; the editable line is a child of it. A wrong
        // name would end in a null dereference, so use it once the form is there.
        const auto field
            = [&](const QString& name) { return window->findChild<QWidget*>(name)->findChild<QLineEdit*>(); };
        QCOMPARE(field(u"profile_phone"_s)->text(), u"+237 699"_s);
        QCOMPARE(window->findChild<profile::ProfileAvatar*>() != nullptr, true);
        quillora::testing::settle();
        QUILLORA_VERIFY_LEGIBLE(window, u"profile"_s);

        // A name of one visible letter is refused.
        field(u"profile_full_name"_s)->setText(u"  A  "_s);
        click(window->findChild<QPushButton*>(u"profile_save"_s));
        // A refusal leaves no change to wait for. Settling gives a wrongly accepted save time to
        // reach the row before the row is compared.
        quillora::testing::settle();
        QCOMPARE(harness.column(u"full_name"_s).toString(), u"Ada Mbarga"_s);

        // Offline work: the row changes, trimmed, the emptied fields as NULL.
        field(u"profile_full_name"_s)->setText(u"  Al  "_s);
        field(u"profile_phone"_s)->clear();
        field(u"profile_bio"_s)->clear();
        chooseIn(window, u"profile_sex"_s, u"Female"_s);
        click(window->findChild<QPushButton*>(u"profile_save"_s));
        // The message is awaited first, since the save runs asynchronously; after it the columns
        // can be read without polling.
        QTRY_COMPARE(widgets::transientMessageIn(window), u"Profile updated."_s);
        QCOMPARE(harness.column(u"full_name"_s).toString(), u"Al"_s);
        QVERIFY(harness.column(u"phone"_s).isNull());
        QVERIFY(harness.column(u"bio"_s).isNull());
        // The field shows the translated label "Female", while the row keeps the language-neutral
        // value.
        QCOMPARE(harness.column(u"sex"_s).toString(), u"female"_s);
        // Neither the harness nor the test has set a date of birth, so saving the form must leave
        // NULL there and not an empty text.
        QVERIFY(harness.column(u"date_of_birth"_s).isNull());

        // "photo.JPEG" goes to the user's folder as avatar.jpg, twice (upsert).
        const QString expected = harness.uid + u"/avatar.jpg"_s;
        harness.pickedFile = writeFile(harness.dir, u"photo.JPEG"_s, "first picture");
        // In the second round the column already holds the expected path, so the wait on it passes
        // at once. That round rests on the button being enabled again and on no failure message
        // being shown.
        for (int round = 0; round < 2; ++round) {
            QTRY_VERIFY(window->findChild<QPushButton*>(u"profile_change_photo"_s)->isEnabled());
            click(window->findChild<QPushButton*>(u"profile_change_photo"_s));
            QTRY_COMPARE(harness.column(u"avatar_path"_s).toString(), expected);
            QTRY_VERIFY(window->findChild<QPushButton*>(u"profile_change_photo"_s)->isEnabled());
            QVERIFY(widgets::transientMessageIn(window) != u"Could not upload that photo."_s);
        }
        // Fetches the object with the user's own token, which shows that the bytes arrived and not
        // merely that a path was written to the row.
        const auto stored
            = m_server->send("GET", "/storage/v1/object/avatars/" + expected.toStdString(), {}, harness.token());
        QCOMPARE(stored.status, 200);
        QCOMPARE(stored.body, std::string("first picture"));

        // A picture the storage refuses leaves the row as it was.
        harness.pickedFile = writeFile(harness.dir, u"huge.png"_s, QByteArray(4096, 'x'));
        click(window->findChild<QPushButton*>(u"profile_change_photo"_s));
        QTRY_COMPARE(widgets::transientMessageIn(window), u"Could not upload that photo."_s);
        QCOMPARE(harness.column(u"avatar_path"_s).toString(), expected);
    }

    // Signed in, but without a local row: the page explains the gap in place of the form and still
    // offers the way to sign out.
    void profileWithoutRowSaysSo()
    {
        Harness harness(*m_server, "new@school.test", false);
        QVERIFY(harness.waitState([](const auto& state) { return state.authenticated() != nullptr; }));
        harness.show(std::make_unique<profile::ProfilePage>());
        QTRY_VERIFY(harness.window->findChild<QLabel*>(u"profile_unavailable"_s));
        QCOMPARE(harness.window->findChild<QLabel*>(u"profile_unavailable"_s)->text(),
            u"Your profile has not finished syncing yet."_s);
        QVERIFY(harness.window->findChild<QWidget*>(u"sign_out_button"_s));
    }

    // The profile page with its two-step card and its preferences, opened in the other language and switched to
    // the row's while it shows, reads as the page opened in the row's language, keeps what was typed, and stays
    // legible.
    void theProfileFollowsALanguageSwitch_data()
    {
        // `french` is the language the page ends in, not the one it starts in; `title` is the
        // heading expected after the switch.
        QTest::addColumn<bool>("french");
        QTest::addColumn<QString>("title");
        QTest::newRow("en") << false << u"My profile"_s;
        QTest::newRow("fr") << true << u"Mon profil"_s;
    }
    void theProfileFollowsALanguageSwitch()
    {
        QFETCH(bool, french);
        QFETCH(QString, title);
        Harness harness(*m_server, "ada@school.test", true);
        QVERIFY(harness.waitState([](const auto& state) { return state.authenticated() != nullptr; }));
        // Both parts must be there, because the texts compared at the end come from the two-step
        // card as well as from the form.
        const auto ready = [](QWidget* window) {
            return window->findChild<QLabel*>(u"mfa_status"_s) && window->findChild<QWidget*>(u"profile_full_name"_s);
        };
        const auto nameField = [](QWidget* window) {
            return window->findChild<QWidget*>(u"profile_full_name"_s)->findChild<QLineEdit*>();
        };
        // isVisibleTo() asks whether a label would show along with its window, so labels hidden
        // inside the page do not count as a match.
        const auto shows = [](QWidget* window, const QString& text) {
            const QList<QLabel*> labels = window->findChildren<QLabel*>();
            return std::any_of(labels.cbegin(), labels.cend(),
                [&](const QLabel* label) { return label->isVisibleTo(window) && label->text() == text; });
        };
        // Held in an optional so that one language can end and the other begin in the middle of
        // the test. For the row "fr" the page opens with `!french`, that is in English, and the
        // emplace below turns it to French.
        std::optional<quillora::testing::ShownLanguage> language(std::in_place, !french);
        harness.show(std::make_unique<profile::ProfilePage>());
        QTRY_VERIFY(ready(harness.window.get()));
        nameField(harness.window.get())->setText(u"Ada N."_s);
        // Taken out of the harness because the next show() replaces `harness.window` and would
        // delete this page. As a later local than the harness it is also destroyed earlier, while
        // the scope it is attached to still exists.
        const std::unique_ptr<QWidget> switched = std::move(harness.window);
        language.reset();
        language.emplace(french);
        quillora::testing::settle();
        QTRY_VERIFY(ready(switched.get()));
        QCOMPARE(nameField(switched.get())->text(), u"Ada N."_s);
        // Puts the row's name back, since the typed "Ada N." was never saved and the page opened
        // next reads "Ada Mbarga" from the row. Otherwise the two pages would differ for a reason
        // other than the language.
        nameField(switched.get())->setText(u"Ada Mbarga"_s);
        QVERIFY(shows(switched.get(), title));

        // The yardstick: a second page in the same scope, built entirely in the final language. A
        // text the switched page failed to translate shows up as a difference between the two.
        harness.show(std::make_unique<profile::ProfilePage>());
        QTRY_VERIFY(ready(harness.window.get()));
        quillora::testing::settle();
        QUILLORA_VERIFY_SAME_TEXTS(switched.get(), harness.window.get(), u"profile"_s);
        QUILLORA_VERIFY_LEGIBLE(switched.get(), u"profile after a language switch"_s);
        QUILLORA_VERIFY_LEGIBLE(harness.window.get(), u"profile"_s);
    }

    // Follows one account through a cancelled setup, a rejected and an accepted code, and then a
    // sign-in that needs the second step. The secret read from the sheet is used to the end, so
    // the later parts depend on the setup having succeeded.
    void twoStepSignIn()
    {
        Harness harness(*m_server, "mfa@school.test", true);
        QVERIFY(harness.waitState([](const auto& state) { return state.authenticated() != nullptr; }));
        harness.show(std::make_unique<profile::MfaCard>());
        QWidget* window = harness.window.get();
        // An absent label gives an empty text instead of a crash, so the comparison can be polled
        // while the card is still loading.
        const auto status = [&] {
            auto* label = window->findChild<QLabel*>(u"mfa_status"_s);
            return label ? label->text() : QString();
        };
        // Counts the factors the server holds for this user, independently of what the card
        // displays.
        const auto factorCount = [&] {
            return m_server->send("GET", "/auth/v1/user", {}, harness.token())
                .object()
                .value(u"factors"_s)
                .toArray()
                .size();
        };
        QTRY_COMPARE(status(), u"Two-step sign-in is off"_s);

        // Cancelling the setup removes the new factor.
        click(window->findChild<QPushButton*>(u"mfa_turn_on"_s));
        QTRY_VERIFY(inSheet<QLabel>(u"mfa_secret"_s));
        // The factor exists on the server as soon as the sheet shows the secret, before a code has
        // been entered. That is why cancelling has something to remove.
        QCOMPARE(factorCount(), 1);
        click(inSheet<QPushButton>(u"mfa_cancel"_s));
        QTRY_COMPARE(factorCount(), 0);
        QTRY_COMPARE(status(), u"Two-step sign-in is off"_s);

        // A wrong code keeps the sheet open with the rejection; the code of the secret turns it on.
        QTRY_VERIFY(window->findChild<QPushButton*>(u"mfa_turn_on"_s)->isEnabled());
        click(window->findChild<QPushButton*>(u"mfa_turn_on"_s));
        QTRY_VERIFY(inSheet<QLabel>(u"mfa_secret"_s));
        QVERIFY(inSheet<QWidget>(u"qr_code"_s));
        // The sheet shows the secret in base32 for typing into an authenticator; computing a code
        // needs the raw bytes.
        const std::string secret
            = backend::base32Decode(inSheet<QLabel>(u"mfa_secret"_s)->text().toStdString()).value();
        // A code from 600 seconds ahead lies 20 steps of 30 seconds away, too far for the server
        // to accept it. It is well formed, so the rejection concerns the value and not the format.
        inSheet<QLineEdit>(u"mfa_code_field"_s)
            ->setText(QString::fromStdString(backend::totp(secret, backend::unixNow() + 600)));
        click(inSheet<QPushButton>(u"mfa_save"_s));
        // The label may exist while hidden, so both are asked; the first lookup also guards the
        // second against null.
        QTRY_VERIFY(inSheet<QLabel>(u"mfa_code_error"_s) && inSheet<QLabel>(u"mfa_code_error"_s)->isVisible());
        QCOMPARE(inSheet<QLabel>(u"mfa_code_error"_s)->text(),
            u"That code was not accepted. Codes expire quickly, so try the next one."_s);
        inSheet<QLineEdit>(u"mfa_code_field"_s)
            ->setText(QString::fromStdString(backend::totp(secret, backend::unixNow())));
        // The rejected attempt must be over before the button takes another click.
        QTRY_VERIFY(inSheet<QPushButton>(u"mfa_save"_s)->isEnabled());
        click(inSheet<QPushButton>(u"mfa_save"_s));
        QTRY_COMPARE(status(), u"Two-step sign-in is on"_s);
        QCOMPARE(widgets::transientMessageIn(window), u"Two-step sign-in is now on."_s);
        QCOMPARE(window->findChild<QLabel*>(u"mfa_factor_name"_s)->text(), u"Authenticator"_s);

        // The next sign-in waits for the code; its token reads nothing meanwhile.
        async::runTask(auth::authControllerProvider.notifier(*harness.scope).signOut());
        harness.signIn(u"mfa@school.test"_s);
        // The password was right, yet the state stays Unauthenticated and carries the id of the
        // factor whose code is awaited.
        QVERIFY(harness.waitState([](const auth::QuilloraAuthState& state) {
            const auto* out = state.as<auth::Unauthenticated>();
            return out && out->secondFactorId;
        }));
        // There is already a token at this point, but the server answers 401 to it. The same
        // request is repeated after the second step and then gives 200.
        QCOMPARE(m_server->send("GET", "/rest/v1/person?select=id", {}, harness.token()).status, 401);
        const QString wrong = QString::fromStdString(backend::totp(secret, backend::unixNow() + 600));
        bool refused = false;
        // runTask() passes the failure on as an exception. Its type is left open; what matters is
        // that a wrong code does not complete and, below, that the user stays signed out.
        try {
            async::runTask(auth::authControllerProvider.notifier(*harness.scope).verifySecondStep(wrong));
        } catch (...) {
            refused = true;
        }
        QVERIFY(refused);
        QVERIFY(!harness.scope->read(auth::authControllerProvider).authenticated());
        // A code verifies once: the sign-in takes the next code the authenticator shows.
        const QString right = QString::fromStdString(backend::totp(secret, backend::unixNow() + 30));
        async::runTask(auth::authControllerProvider.notifier(*harness.scope).verifySecondStep(right));
        QVERIFY(harness.waitState([](const auto& state) { return state.authenticated() != nullptr; }));
        QCOMPARE(m_server->send("GET", "/rest/v1/person?select=id", {}, harness.token()).status, 200);
    }

    void resetCodeFromAStudentPage()
    {
        // Two servers take part: the in-process one signs the user in, this one answers the reset
        // requests. It and `answers` are declared before the harness, so they outlive the client
        // that calls them.
        FakeBackend service;
        int answers = 0;
        service.on("POST", "/auth/reset-request", [&](const FakeBackend::Request&) {
            // The first request is answered with a code, later ones with the conflict "self", so
            // the order of the two start() calls below decides what each sees.
            return answers++ == 0
                ? FakeBackend::json(200, R"({"code":"K7QD-MX4P","expires_at":"2026-12-15T18:00:00Z"})")
                : FakeBackend::json(409, R"({"error":"self"})");
        });
        Harness harness(*m_server, "office@school.test", false,
            std::make_shared<product::HttpProductServiceClient>(product::ProductServiceConfig {service.url()}));
        QVERIFY(harness.waitState([](const auto& state) { return state.authenticated() != nullptr; }));
        QWidget* page = harness.show(std::make_unique<QWidget>());
        // Started without waiting for the end, because the flow pauses on sheets the test itself
        // has to answer; blocking on it here would never reach the clicks. The page must stay
        // alive while it runs.
        const auto start = [&] {
            async::run(reset_code::startPasswordReset(
                           page, u"LBB-STU-0001"_s, u"Ada Pupil"_s, u"s1"_s, {std::nullopt, u"st1"_s}),
                u"reset"_s);
        };
        start();
        QTRY_VERIFY(inSheet<QPushButton>(u"confirmAccept"_s));
        click(inSheet<QPushButton>(u"confirmAccept"_s));
        QTRY_VERIFY(inSheet<QLabel>(u"password_reset_code"_s));
        QCOMPARE(inSheet<QLabel>(u"password_reset_code"_s)->text(), u"K7QD-MX4P"_s);
        QVERIFY(inSheet<QLabel>(u"password_reset_steps"_s)->text().contains(u"(LBB-STU-0001)"_s));
        // Only the beginning is compared, so the test does not depend on how the time is
        // formatted.
        QVERIFY(inSheet<QLabel>(u"password_reset_valid_until"_s)->text().startsWith(u"Valid until "_s));
        const FakeBackend::Request sent = service.requestsTo("/auth/reset-request").front();
        // Compares the whole body: the id passed as nullopt is left out altogether instead of
        // being sent as null.
        QCOMPARE(sent.json(), (QJsonObject {{u"school_id"_s, u"s1"_s}, {u"student_id"_s, u"st1"_s}}));
        QCOMPARE(sent.header("Authorization"), QByteArray("Bearer ") + QByteArray::fromStdString(harness.token()));
        click(inSheet<QPushButton>(u"password_reset_done"_s));
        // Waits for the first sheet to go, so the lookups of the second round cannot find it.
        QTRY_VERIFY(!openSheet());

        start();
        QTRY_VERIFY(inSheet<QPushButton>(u"confirmAccept"_s));
        click(inSheet<QPushButton>(u"confirmAccept"_s));
        // The conflict leads to a message on the page that started the flow, in place of a code
        // sheet.
        QTRY_COMPARE(widgets::transientMessageIn(page), u"Change your own password from your profile."_s);
    }

private:
    std::unique_ptr<BackendFixture> m_server;
};

QTEST_MAIN(ProfileTest)
#include "test_profile.moc"
