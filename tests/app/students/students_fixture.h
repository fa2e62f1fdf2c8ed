#pragma once

#include "support/local_database_fixture.h"

#include "core/async/run_task.h"
#include "core/localization/school_language_source.h"
#include "core/state/provider_scope.h"
#include "core/widgets/interface_texts.h"
#include "features/auth/presentation/auth_providers.h"
#include "features/auth/presentation/current_person.h"
#include "features/school/data/school_repository.h"
#include "l10n/catalogues.h"

#include <QLabel>
#include <QTest>
#include <QWidget>

#include <memory>

namespace students_test {

using namespace Qt::StringLiterals;
namespace q = quillora;

// The signed-in user Mo Etoa of school S with `roles`, as the person P-me; `school` none: no active school.
inline std::unique_ptr<q::state::ProviderScope> scopeFor(
    QStringList roles, std::optional<QString> school = u"S"_s, QString personId = u"P-me"_s)
{
    std::vector<q::state::Override> overrides;
    overrides.push_back(q::auth::activeSchoolIdProvider.overrideWithValue(school));
    overrides.push_back(q::auth::activeRolesProvider.overrideWithValue(roles));
    overrides.push_back(q::auth::currentPersonIdProvider.overrideWithValue(
        q::state::AsyncValue<std::optional<QString>>::data(std::optional(personId))));
    overrides.push_back(q::auth::userDisplayNameProvider.overrideWithValue(u"Mo Etoa"_s));
    // The school's record is read from the device; no backend is needed for that.
    overrides.push_back(q::school::schoolRepositoryProvider.overrideWithValue(
        std::make_shared<const q::school::SchoolRepository>(nullptr)));
    return std::make_unique<q::state::ProviderScope>(std::move(overrides));
}

// Runs statements on the device's database and drops the writes they queued.
inline void seed(const QStringList& statements)
{
    for (const QString& statement : statements)
        q::async::runTask(q::local::powerSyncDb->execute(statement));
    q::async::runTask(q::local::powerSyncDb->execute(u"DELETE FROM ps_crud"_s));
}

// The texts of the visible labels named `name` under `parent`, in order.
inline QStringList labels(const QWidget* parent, const QString& name)
{
    QStringList texts;
    for (const QLabel* label : parent->findChildren<QLabel*>(name)) {
        if (label->isVisible())
            texts << label->text();
    }
    return texts;
}

// The interface in English or French for as long as it lives.
struct Language {
    explicit Language(bool french)
    {
        q::widgets::setUiTexts(q::l10n::lookupAppLocalizations(QLocale(french ? QLocale::French : QLocale::English)));
    }
    ~Language() { q::widgets::setUiTexts(q::l10n::lookupAppLocalizations(QLocale(QLocale::English))); }
};

// A shown top-level window of a width in the scope, its content laid out edge to edge.
inline std::unique_ptr<QWidget> shownWindow(q::state::ProviderScope& scope, int width, int height = 860)
{
    auto window = std::make_unique<QWidget>();
    scope.attach(window.get());
    window->resize(width, height);
    return window;
}

} // namespace students_test
