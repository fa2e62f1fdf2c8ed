/*
 * Decides whose missing marks a member sees and supplies them as a watched value. Roles and person
 * id become a scope, which serves as the key of the provider family. For each scope the provider
 * loads the rows through the repository and starts over when the local tables change. The card and
 * the page therefore read the same value when their scopes are equal.
 */
#include "features/missing_marks/presentation/missing_marks_providers.h"

#include "core/state/ref.h"
#include "data/local/power_sync_db.h"
#include "features/auth/domain/role_codes.h"
#include "features/auth/domain/role_predicates.h"
#include "features/missing_marks/data/missing_marks_repository.h"
#include "l10n/app_localizations.h"

#include <QHashFunctions>
#include <QObject>

namespace quillora::missing_marks {
namespace {

bool holdsAny(const QStringList& roles, std::initializer_list<QLatin1String> wanted)
{
    for (const QLatin1String role : wanted)
        if (roles.contains(role))
            return true;
    return false;
}

bool entersMarks(const QStringList& roles)
{
    return holdsAny(roles, {auth::role::teacher, auth::role::classMaster});
}

// The scope is taken by value because the coroutine can suspend and outlive the caller's argument.
QCoro::Task<std::optional<QList<MissingMarksRow>>> loadMissingMarks(MissingMarksScope scope)
{
    // An empty list means nothing to show yet, while none is kept for a school without a current
    // term; the page words the two differently.
    if (!local::powerSyncReady)
        co_return QList<MissingMarksRow>();
    const MissingMarksRepository repository;
    auto findingTerm = repository.currentTerm(scope.schoolId);
    const std::optional<QString> termId = co_await findingTerm;
    if (!termId)
        co_return std::nullopt;
    auto reading = repository.forTerm(scope.schoolId, *termId, scope.teacherPersonId);
    co_return co_await reading;
}

} // namespace

size_t qHash(const MissingMarksScope& scope, size_t seed) noexcept
{
    // Whether a teacher is set is hashed on its own, because value_or() gives no teacher and an
    // empty id the same text. The fields must stay in step with operator==.
    return qHashMulti(
        seed, scope.schoolId, scope.teacherPersonId.value_or(QString()), scope.teacherPersonId.has_value());
}

std::optional<MissingMarksScope> missingMarksScopeFor(
    const QString& schoolId, const QStringList& roles, const std::optional<QString>& personId)
{
    // Tested first, so a member who may see all academics and also teaches gets the whole school,
    // even before the person id is known.
    if (auth::canViewAllAcademics(roles))
        return MissingMarksScope {schoolId, std::nullopt};
    if (entersMarks(roles) && personId)
        return MissingMarksScope {schoolId, personId};
    return std::nullopt;
}

// Decided by roles alone; the card asks for this and for a scope before it shows.
bool showsMissingMarksCard(const QStringList& roles)
{
    return holdsAny(roles, {auth::role::principal, auth::role::proprietor, auth::role::vicePrincipal})
        || entersMarks(roles);
}

const state::Family<state::AsyncValue<std::optional<QList<MissingMarksRow>>>, MissingMarksScope> missingMarksProvider
    = state::family<MissingMarksScope>([](state::Ref& ref, const MissingMarksScope& scope) {
          // Read again whenever the store changes what the list is made of: a device that has just signed in
          // receives the school's marks after the dashboard has shown.
          const QMetaObject::Connection heard = MissingMarksRepository::onChange([ref] { ref.invalidateSelf(); });
          // Ends the listening with this value, so a later table change does not invalidate a
          // disposed one. The listener is in place before the load begins, so a change made during
          // the load is heard.
          ref.onDispose([heard] { QObject::disconnect(heard); });
          return ref.task(loadMissingMarks(scope));
      });

QString entryStateLabel(const l10n::AppLocalizations& texts, reportcards::EntryState state)
{
    switch (state) {
    case reportcards::EntryState::closed:
        return texts.missingStateLocked();
    case reportcards::EntryState::reopened:
        return texts.missingStateReopened();
    case reportcards::EntryState::open:
        return texts.missingStateOpen();
    case reportcards::EntryState::unscheduled:
        return texts.missingStateUndated();
    case reportcards::EntryState::notYetOpen:
    case reportcards::EntryState::notApplicable:
        break;
    }
    // Shared by notYetOpen and notApplicable, which leave the switch by break.
    return texts.missingStateNotYet();
}

} // namespace quillora::missing_marks
