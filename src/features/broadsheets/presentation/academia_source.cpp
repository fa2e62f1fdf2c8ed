/*
 * Supplies the results page model with data from the app's sign-in state and the local database.
 * viewer() answers at once and tells the model whether reading can begin; the other calls are
 * coroutines that pass on to the person records or to the repository. The model uses their answers
 * in that order: viewer, person id, scope, calendar, then broadsheets.
 */
#include "features/broadsheets/presentation/academia_source.h"

#include "core/state/provider_scope.h"
#include "data/local/power_sync_db.h"
#include "features/auth/data/person_records.h"
#include "features/auth/presentation/auth_providers.h"

namespace quillora::broadsheets {
namespace {

class LocalAcademiaSource final : public AcademiaSource {
public:
    explicit LocalAcademiaSource(const QObject* owner)
        : m_owner(owner)
    {
    }

    std::optional<AcademiaViewer> viewer() const override
    {
        // Kept in a named local because user is a pointer obtained from it and is read until the
        // return.
        const auth::QuilloraAuthState signIn = state::scopeFor(m_owner).read(auth::authControllerProvider);
        const auth::Authenticated* user = signIn.authenticated();
        // A missing sign-in, no active school and a database that is not ready all give none,
        // which the model takes as a reason to try again later.
        if (!user || !user->activeSchoolId || !local::powerSyncReady)
            return std::nullopt;
        return AcademiaViewer {user->userId, *user->activeSchoolId, auth::activeRolesOf(signIn)};
    }

    // The id is taken by value, so the coroutine has its own copy while it is suspended; the reads
    // below do the same.
    QCoro::Task<std::optional<QString>> personId(QString userId) const override
    {
        auto reading = auth::personIdOf(std::move(userId));
        co_return co_await reading;
    }

    QCoro::Task<AcademiaScope> scope(
        std::optional<QString> personId, QStringList roles, QString schoolId) const override
    {
        auto reading = m_repository.scope(std::move(personId), std::move(roles), std::move(schoolId));
        co_return co_await reading;
    }

    QCoro::Task<AcademiaCalendar> calendar(QString schoolId) const override
    {
        auto reading = m_repository.calendar(std::move(schoolId));
        co_return co_await reading;
    }

    QCoro::Task<BroadsheetResult> broadsheet(QStringList classIds, std::function<void(int)> progress,
        AcademiaPeriod period, QString schoolId, AcademiaScope scope,
        std::optional<QSet<QString>> subjectFilter) const override
    {
        // The cards of the results sheets carry no pictures, so the sheet needs no image source.
        auto loading = m_repository.broadsheet({}, std::move(classIds), std::move(progress), std::move(period),
            std::move(schoolId), std::move(scope), std::move(subjectFilter));
        co_return co_await loading;
    }

private:
    // Not owned: it is used on each viewer() call to find the provider scope, so the owner must
    // live as long as viewer() may be called. Sharing the source does not keep it alive.
    const QObject* m_owner;
    AcademiaRepository m_repository;
};

} // namespace

std::shared_ptr<const AcademiaSource> localAcademiaSource(const QObject* owner)
{
    return std::make_shared<const LocalAcademiaSource>(owner);
}

} // namespace quillora::broadsheets
