#pragma once

// A pastoral page (discipline, guidance) in a window of its own over a temporary local database, opened as the
// home shell opens it: before the fake sign-in has resolved the user "user-1" and their membership of school S.

#include "../home/home_fixture.h"

#include "core/async/run_task.h"
#include "core/localization/language_preference_store.h"
#include "core/localization/language_providers.h"
#include "core/state/provider_scope.h"
#include "data/local/power_sync_db.h"
#include "features/auth/presentation/auth_providers.h"
#include "support/local_database_fixture.h"

#include <QTest>
#include <QVBoxLayout>

namespace pastoral_test {

namespace q = quillora;

// Runs statements on the device's database and drops the writes they queued.
inline void seed(const QStringList& statements)
{
    for (const QString& statement : statements)
        q::async::runTask(q::local::powerSyncDb->execute(statement));
    q::async::runTask(q::local::powerSyncDb->execute(QStringLiteral("DELETE FROM ps_crud")));
}

// The first column of the first row, as text.
inline QString value(const QString& sql)
{
    return q::async::runTask(q::local::powerSyncDb->get(sql)).value(0).toString();
}

template <class Page> struct PastoralWindow {
    PastoralWindow(QStringList roles, int width = 1100, int height = 900)
        : repository(std::make_shared<home_test::FakeAuthRepository>())
    {
        repository->memberships = {home_test::membership(roles, QStringLiteral("S"))};
        scope = std::make_unique<q::state::ProviderScope>(std::vector<q::state::Override> {
            q::auth::authRepositoryProvider.overrideWithValue(repository),
            q::l10n::languagePreferenceStoreProvider.overrideWithValue(
                std::make_shared<q::l10n::InMemoryLanguagePreferenceStore>()),
        });
        scope->attach(&window);
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        page = new Page;
        layout->addWidget(page);
        window.resize(width, height);
        window.show();
        if (!QTest::qWaitForWindowExposed(&window))
            qWarning("window not exposed");
    }
    bool signedIn()
    {
        return QTest::qWaitFor([this] { return scope->read(q::auth::authControllerProvider).authenticated(); }, 5000);
    }

    std::shared_ptr<home_test::FakeAuthRepository> repository;
    std::unique_ptr<q::state::ProviderScope> scope;
    QWidget window;
    Page* page = nullptr;
};

} // namespace pastoral_test
