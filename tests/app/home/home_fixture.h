#pragma once

#include "core/state/provider_scope.h"
#include "data/local/database.h"
#include "data/local/power_sync_db.h"
#include "features/auth/data/auth_repository.h"
#include "features/home/data/shell_preferences.h"
#include "features/home/presentation/home_shell.h"

#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <memory>

namespace home_test {

// A signed-in user with the memberships and platform role it is given; no events, no backend.
class FakeAuthRepository final : public quillora::auth::AuthRepository {
public:
    QList<quillora::auth::SchoolMembership> memberships;
    std::optional<QString> platformRole;
    std::optional<QString> accountKind = QStringLiteral("staff");
    QString fullName = QStringLiteral("Ada Mbarga");

    QCoro::Task<> signIn(QString, QString) override { co_return; }
    QCoro::Task<bool> signUp(QJsonObject, QString, QString, QString) override { co_return false; }
    QCoro::Task<> signOut() override { co_return; }
    QCoro::Task<QList<quillora::auth::SchoolMembership>> loadMemberships() override { co_return memberships; }
    QCoro::Task<std::optional<QString>> loadPlatformRole() override { co_return platformRole; }
    QCoro::Task<std::optional<QJsonObject>> completeRegistration() override { co_return std::nullopt; }
    QCoro::Task<> recordAudit(std::optional<QString>) override { co_return; }
    std::optional<quillora::session::User> currentUser() const override;
    std::optional<quillora::session::Session> currentSession() const override;
    quillora::session::AuthSubscription authStateChanges(QObject*,
        std::function<void(const quillora::session::AuthState&)>,
        std::function<void(const quillora::session::AuthException&)>) override
    {
        return {};
    }
};

// One membership of the school "s1" with the given roles.
quillora::auth::SchoolMembership membership(const QStringList& roles, const QString& schoolId = QStringLiteral("s1"),
    const QString& name = QStringLiteral("Lycée Bilingue de Bonabéri"));

// The shell in a window of its own, over a temporary local database, with a fake sign-in, an in-memory
// preference store and a counted record of activity.
struct ShellHarness {
    // A null `auth` keeps the real auth repository (on the backend client that `extra` provides).
    explicit ShellHarness(std::shared_ptr<FakeAuthRepository> auth, QSize size,
        std::optional<bool> storedCollapsed = std::nullopt, std::function<QCoro::Task<>()> recordActivity = {},
        std::vector<quillora::state::Override> extra = {});
    ~ShellHarness();

    // Runs a statement on the local database.
    void exec(const QString& sql);
    // Waits until the sign-in state has reached the shell.
    bool waitSignedIn();

    std::unique_ptr<QTemporaryDir> dir;
    std::shared_ptr<quillora::local::Database> db;
    quillora::local::DatabaseHandle handle;
    quillora::local::ReadyFlag ready;
    std::shared_ptr<quillora::home::InMemoryShellPreferenceStore> preferences;
    std::unique_ptr<quillora::state::ProviderScope> scope;
    std::unique_ptr<QWidget> window;
    quillora::home::HomeShell* shell = nullptr;
    int exits = 0;
};

// Fonts and the light theme, as the application has them.
void setUpTheme();

} // namespace home_test
