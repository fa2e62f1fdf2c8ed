/*
 * Builds the report card services, and the data of a school or class that screens watch, as
 * providers. Those with dependencies take them through ref.watch, and the families start a task or
 * a stream for the key they are given. The class reach is the one that branches: the active roles
 * choose between every class, a pupil's own record and the classes taught, and the last two are
 * read by the coroutines declared before it.
 */
#include "features/reportcards/presentation/report_providers.h"

#include "core/session/backend_client_provider.h"
#include "core/state/ref.h"
#include "data/media/media_providers.h"
#include "data/repositories/teaching_scope.h"
#include "features/auth/presentation/auth_providers.h"
#include "features/auth/presentation/current_person.h"
#include "features/reportcards/data/backend_card_storage.h"
#include "features/reportcards/data/cached_report_images.h"
#include "features/reportcards/data/panel_width_store.h"
#include "features/reportcards/data/report_card_files.h"
#include "features/reportcards/data/signature_profile_repository.h"
#include "features/reportcards/domain/card_workflow_roles.h"

#include <QSettings>

namespace quillora::reportcards {

namespace {

// The card files with the storage and the pictures they use.
struct OwnedCardFiles {
    OwnedCardFiles(std::shared_ptr<session::BackendClient> client, std::shared_ptr<media::MediaCache> cache)
        : storage(client)
        , images(std::move(cache), client)
        , files(storage, images)
    {
    }
    // The order of these three members matters: files is built from storage and images, so they
    // must be constructed before it and destroyed after it.
    BackendCardStorage storage;
    CachedReportImages images;
    ReportCardFiles files;
};

// The ids come by value, so the coroutine keeps its own copies when the caller's arguments are
// gone. The flag every stays false and own stays empty, so a person with no classes reaches
// nothing.
QCoro::Task<ClassesReached> reachedAsTaught(QString schoolId, std::optional<QString> personId)
{
    auto listing = repositories::TeachingScope().subClasses(false, std::move(personId), std::move(schoolId));
    const QList<repositories::SubClassScope> taught = co_await listing;
    ClassesReached reached;
    for (const repositories::SubClassScope& taughtClass : taught)
        reached.ids.insert(taughtClass.id);
    co_return reached;
}

// A pupil reaches at most one class. Without a record the result is empty; a record without a
// class is still kept in own, but no id is inserted and reaches() is false for every class.
QCoro::Task<ClassesReached> reachedAsPupil(QString schoolId, QString userId)
{
    auto reading = ReportClassOptions().ownRecord(std::move(schoolId), std::move(userId));
    ClassesReached reached;
    reached.own = co_await reading;
    if (reached.own && reached.own->subClassId)
        reached.ids.insert(*reached.own->subClassId);
    co_return reached;
}

} // namespace

// Hashes the same three fields that operator== compares, so equal keys find the same entry. A
// field added to the key belongs here too, so that keys differing only in it hash apart.
size_t qHash(const ClassResultsKey& key, size_t seed) noexcept
{
    return qHashMulti(seed, key.schoolId, key.subClassId, key.termId);
}

const state::Provider<std::shared_ptr<const ReportRepository>> reportRepositoryProvider
    = state::provider<std::shared_ptr<const ReportRepository>>(
        [](state::Ref&) { return std::make_shared<const ReportRepository>(); }, state::keepAlive);

const state::Family<state::AsyncValue<QList<ReportRow>>, ClassResultsKey> classResultsProvider
    = state::family<ClassResultsKey>([](state::Ref& ref, const ClassResultsKey& key) {
          const std::shared_ptr<const ReportRepository> repository = ref.watch(reportRepositoryProvider);
          return ref.task(repository->computeClass(key.schoolId, key.subClassId, key.termId));
      });

const state::Provider<std::shared_ptr<const ReportCardFiles>> reportCardFilesProvider
    = state::provider<std::shared_ptr<const ReportCardFiles>>(
        [](state::Ref& ref) {
            auto owned = std::make_shared<const OwnedCardFiles>(
                ref.watch(session::backendClientProvider), ref.watch(media::mediaCacheProvider));
            // This pointer addresses files but shares ownership of the whole OwnedCardFiles, so
            // the storage and the images live for as long as anyone holds the card files.
            return std::shared_ptr<const ReportCardFiles>(owned, &owned->files);
        },
        state::keepAlive);

const state::Provider<std::shared_ptr<const ReportImageSource>> reportImagesProvider
    = state::provider<std::shared_ptr<const ReportImageSource>>(
        [](state::Ref& ref) {
            // A different object from the images inside OwnedCardFiles, though both take their
            // cache and client from the same two providers.
            return std::make_shared<const CachedReportImages>(
                ref.watch(media::mediaCacheProvider), ref.watch(session::backendClientProvider));
        },
        state::keepAlive);

const state::Family<state::AsyncValue<QList<NamedOption>>, QString> subClassesProvider = state::family<QString>(
    [](state::Ref& ref, const QString& schoolId) { return ref.stream(ReportClassOptions().watchClasses(schoolId)); });

const state::Family<state::AsyncValue<QList<ViewerClass>>, QString> viewerClassesProvider = state::family<QString>(
    [](state::Ref& ref, const QString& schoolId) { return ref.task(ReportClassOptions().viewerClasses(schoolId)); });

const state::Family<state::AsyncValue<ClassesReached>, QString> classesReachedProvider
    = state::family<QString>([](state::Ref& ref, const QString& schoolId) -> state::AsyncValue<ClassesReached> {
          // The roles are watched in every case. What else is watched depends on the branch: the
          // sign-in for a pupil, the person id for someone who teaches, nothing more when every
          // class is reached.
          const ClassReach reach = classReachOf(ref.watch(auth::activeRolesProvider));
          if (reach == ClassReach::everyClass)
              return state::AsyncValue<ClassesReached>::data(ClassesReached {.every = true, .ids = {}, .own = {}});
          if (reach == ClassReach::ownCard) {
              const auth::QuilloraAuthState& signIn = ref.watch(auth::authControllerProvider);
              const auth::Authenticated* user = signIn.authenticated();
              // With nobody signed in, the lookup runs with an empty user id instead of failing
              // here.
              return ref.task(reachedAsPupil(schoolId, user ? user->userId : QString()));
          }
          const state::AsyncValue<std::optional<QString>> person = ref.watch(auth::currentPersonIdProvider);
          if (person.isLoading())
              return state::AsyncValue<ClassesReached>::loading();
          // A person load that failed, or that found nobody, passes nullopt on and the class
          // lookup still runs.
          return ref.task(reachedAsTaught(schoolId, person.valueOr(std::nullopt)));
      });

const state::Family<state::AsyncValue<QHash<QString, QString>>, QString> studentCodesProvider = state::family<QString>(
    [](state::Ref& ref, const QString& classId) { return ref.task(ReportClassOptions().studentCodes(classId)); });

const state::Provider<std::shared_ptr<const SignatureProfileRepository>> signatureProfileRepositoryProvider
    = state::provider<std::shared_ptr<const SignatureProfileRepository>>([](state::Ref& ref) {
          return std::make_shared<const SignatureProfileRepository>(ref.watch(session::backendClientProvider));
      });

const state::Provider<std::shared_ptr<PanelWidthStore>> panelWidthStoreProvider
    = state::provider<std::shared_ptr<PanelWidthStore>>(
        [](state::Ref&) -> std::shared_ptr<PanelWidthStore> {
            // A default QSettings works under the application's organisation and application
            // names, so these have to be set before the provider is first read.
            return std::make_shared<SettingsPanelWidthStore>(std::make_unique<QSettings>());
        },
        state::keepAlive);

} // namespace quillora::reportcards
