/*
 * Puts up the real home shell for the tests of this folder, on a temporary database and with the
 * outside world replaced by provider overrides. FakeAuthRepository answers from its public fields,
 * which a test sets before it hands the object over. ShellHarness opens the database first,
 * gathers the overrides into a scope, attaches that scope to a window and then creates the shell
 * inside it; its destructor goes the other way. setUpTheme belongs before the first harness, so
 * that widgets are made with the fonts and theme loaded.
 */
#include "home_fixture.h"

#include "core/async/run_task.h"
#include "core/localization/language_preference_store.h"
#include "core/localization/language_providers.h"
#include "core/theme/fonts.h"
#include "core/theme/quillora_theme.h"
#include "features/auth/presentation/auth_providers.h"
#include "features/school/data/school_repository.h"
#include "features/updates/presentation/update_providers.h"

#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using namespace quillora;

namespace home_test {

std::optional<session::User> FakeAuthRepository::currentUser() const
{
    session::User user;
    user.id = u"user-1"_s;
    user.email = u"ada@school.test"_s;
    // Without a kind the key is left out altogether, so a reader meets a missing value and not an
    // empty text.
    if (accountKind)
        user.userMetadata.insert(u"account_kind"_s, *accountKind);
    user.userMetadata.insert(u"full_name"_s, fullName);
    return user;
}

std::optional<session::Session> FakeAuthRepository::currentSession() const
{
    session::Session session;
    session.accessToken = u"token"_s;
    // The dereference relies on currentUser() returning a user in each case, as it does above.
    session.user = *currentUser();
    return session;
}

auth::SchoolMembership membership(const QStringList& roles, const QString& schoolId, const QString& name)
{
    return auth::SchoolMembership {schoolId, name, u"LBB"_s, roles};
}

void setUpTheme()
{
    theme::loadFonts(QStringLiteral(QUILLORA_TEST_ASSETS));
    theme::applyTheme(theme::ThemeMode::light);
}

ShellHarness::ShellHarness(std::shared_ptr<FakeAuthRepository> auth, QSize size, std::optional<bool> storedCollapsed,
    std::function<QCoro::Task<>()> recordActivity, std::vector<state::Override> extra)
    : dir(std::make_unique<QTemporaryDir>())
    , preferences(std::make_shared<home::InMemoryShellPreferenceStore>(storedCollapsed))
{
    db = std::make_shared<local::Database>(dir->filePath(u"quillora.db"_s));
    // Blocks until the database is ready, so the handle and the flag below are not given out for
    // one that is still opening.
    async::runTask(db->waitForReady());
    handle.assign(db);
    ready.set();
    const auto schools = std::make_shared<const school::SchoolRepository>(nullptr, handle, ready);
    std::vector<state::Override> overrides = std::move(extra);
    if (auth)
        overrides.push_back(auth::authRepositoryProvider.overrideWithValue(auth));
    // Three cases: a given function is used; a fake sign-in without one gets a task that ends at
    // once; with neither, the provider keeps its own behaviour.
    if (recordActivity)
        overrides.push_back(home::recordActivityProvider.overrideWithValue(recordActivity));
    else if (auth)
        overrides.push_back(home::recordActivityProvider.overrideWithValue(
            std::function<QCoro::Task<>()>([]() -> QCoro::Task<> { co_return; })));
    overrides.push_back(school::schoolRepositoryProvider.overrideWithValue(schools));
    overrides.push_back(home::shellPreferenceStoreProvider.overrideWithValue(preferences));
    overrides.push_back(l10n::languagePreferenceStoreProvider.overrideWithValue(
        std::make_shared<l10n::InMemoryLanguagePreferenceStore>()));
    overrides.push_back(l10n::deviceLocaleReaderProvider.overrideWithValue(
        std::function<QLocale()>([] { return QLocale(QLocale::English); })));
    overrides.push_back(updates::manifestRequestProvider.overrideWithValue(
        updates::ManifestRequest([]() -> QCoro::Task<updates::UpdateManifest> {
            // The co_return after the throw is not reached, but it makes the lambda a coroutine:
            // the exception then travels in the task and comes out where it is awaited, not from
            // the call.
            throw std::runtime_error("offline");
            co_return updates::UpdateManifest();
        })));
    scope = std::make_unique<state::ProviderScope>(std::move(overrides));
    window = std::make_unique<QWidget>();
    // Attached before the shell exists, so that the shell's constructor already runs under a
    // window with its scope.
    scope->attach(window.get());
    window->resize(size);
    auto* layout = new QVBoxLayout(window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    shell = new home::HomeShell(window.get());
    shell->setExitAction([this] { ++exits; });
    layout->addWidget(shell);
    window->show();
    // A constructor cannot fail a test through QVERIFY, so a window that stays unexposed gives a
    // warning only and the test goes on.
    if (!QTest::qWaitForWindowExposed(window.get()))
        qWarning("window not exposed");
}

ShellHarness::~ShellHarness()
{
    // The shell is a child of the window and goes with it, while the scope still exists; the scope
    // goes next, while the database and its folder still do.
    window.reset();
    scope.reset();
}

void ShellHarness::exec(const QString& sql)
{
    async::runTask(db->execute(sql));
}

bool ShellHarness::waitSignedIn()
{
    // Any frame but loading ends the wait, so a test that needs a certain frame waits for that one
    // afterwards. Returns false after three seconds.
    return QTest::qWaitFor([this] { return shell->frame() != home::HomeShell::Frame::loading; }, 3000);
}

} // namespace home_test
