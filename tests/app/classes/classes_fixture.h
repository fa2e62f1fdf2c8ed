#pragma once

#include "support/fake_printing.h"
#include "support/local_database_fixture.h"

#include "core/async/run_task.h"
#include "core/platform/engine_access.h"
#include "core/print/pdf_theme.h"
#include "core/state/provider_scope.h"
#include "core/theme/quillora_theme.h"
#include "core/widgets/app_sheet.h"
#include "core/widgets/interface_texts.h"
#include "engine/engine_messenger.h"
#include "features/auth/presentation/auth_providers.h"
#include "features/auth/presentation/current_person.h"
#include "features/school/data/school_repository.h"
#include "l10n/catalogues.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <memory>

namespace classes_test {

using namespace Qt::StringLiterals;
namespace q = quillora;

using PersonSlot = q::state::ValueProvider<q::state::AsyncValue<std::optional<QString>>>;

// A signed-in person still loading, as a page opened at sign-in finds it: the value of `slot` (loading until the
// test sets it).
inline PersonSlot loadingPerson()
{
    return q::state::value(q::state::AsyncValue<std::optional<QString>>::loading(), q::state::keepAlive);
}
inline q::state::Override personFrom(const PersonSlot& slot)
{
    return q::auth::currentPersonIdProvider.overrideWith([slot](q::state::Ref& ref) { return ref.watch(slot); });
}

// The signed-in user of school S with `roles`, the person given by `person`.
inline std::unique_ptr<q::state::ProviderScope> scopeWith(QStringList roles, q::state::Override person)
{
    std::vector<q::state::Override> overrides;
    overrides.push_back(q::auth::activeSchoolIdProvider.overrideWithValue(std::optional(u"S"_s)));
    overrides.push_back(q::auth::activeRolesProvider.overrideWithValue(roles));
    overrides.push_back(std::move(person));
    overrides.push_back(q::auth::userDisplayNameProvider.overrideWithValue(u"Mo Etoa"_s));
    // The school's record, for the letterhead of what the pages print, from the device's database.
    overrides.push_back(q::school::schoolRepositoryProvider.overrideWithValue(
        std::make_shared<const q::school::SchoolRepository>(nullptr)));
    return std::make_unique<q::state::ProviderScope>(std::move(overrides));
}

// The signed-in user of school S with `roles`, as the person `personId`.
inline std::unique_ptr<q::state::ProviderScope> scopeFor(QStringList roles, QString personId = u"P-me"_s)
{
    return scopeWith(std::move(roles),
        q::auth::currentPersonIdProvider.overrideWithValue(
            q::state::AsyncValue<std::optional<QString>>::data(std::optional(personId))));
}

// Runs statements on the device's database and drops the writes they queued.
inline void seed(const QStringList& statements)
{
    for (const QString& statement : statements)
        q::async::runTask(q::local::powerSyncDb->execute(statement));
    q::async::runTask(q::local::powerSyncDb->execute(u"DELETE FROM ps_crud"_s));
}

// The first column of the first row, as text.
inline QString value(const QString& sql)
{
    return q::async::runTask(q::local::powerSyncDb->get(sql)).value(0).toString();
}

// The sheet open in `window`, once there is one.
inline q::widgets::AppSheet* openSheet(QWidget* window)
{
    q::widgets::AppSheet* sheet = nullptr;
    [&] { QTRY_VERIFY((sheet = window->findChild<q::widgets::AppSheet*>()) != nullptr); }();
    return sheet;
}

// Clicks the button named `name` of the open sheet.
inline void press(QWidget* window, const QString& name)
{
    q::widgets::AppSheet* sheet = openSheet(window);
    QVERIFY(sheet);
    auto* button = window->findChild<QPushButton*>(name);
    QVERIFY2(button, qPrintable(name));
    QTest::mouseClick(button, Qt::LeftButton);
}

// What screen tests print through: the light theme, the PDF assets (`assets`) and an engine messenger whose
// printing plug-in keeps every document it is given.
struct PrintingScreens {
    q::engine::EngineMessenger messenger;
    std::shared_ptr<q::testing::KeptPrints> prints;

    void start(const QString& assets)
    {
        q::theme::applyTheme(q::theme::ThemeMode::light);
        q::print::setPdfAssetsFolder(assets);
        prints = q::testing::installFakePrinting(messenger);
        messenger.startDelivering();
        q::platform::setMessengerForTesting(&messenger);
    }
};

// The interface in English or French for as long as it lives.
struct Language {
    explicit Language(bool french)
    {
        q::widgets::setUiTexts(q::l10n::lookupAppLocalizations(QLocale(french ? QLocale::French : QLocale::English)));
    }
    ~Language() { q::widgets::setUiTexts(q::l10n::lookupAppLocalizations(QLocale(QLocale::English))); }
};

} // namespace classes_test
