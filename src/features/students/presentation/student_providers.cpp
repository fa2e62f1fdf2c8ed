/*
 * Decides which pupils and guardians the signed-in user's pages receive, and builds the objects
 * that read and store them. The pupils arrive as a stream chosen by role, the guardians as the
 * result of one task. The providers watch what they depend on, whereas studentEnrolmentIn reads
 * its scope once and returns a new enrolment on each call.
 */
#include "features/students/presentation/student_providers.h"

#include "core/product/product_service_client.h"
#include "core/session/auth_client.h"
#include "core/session/backend_client.h"
#include "core/session/backend_client_provider.h"
#include "core/state/provider_scope.h"
#include "core/state/ref.h"
#include "data/local/power_sync_db.h"
#include "data/media/media_providers.h"
#include "features/auth/domain/role_predicates.h"
#include "features/auth/presentation/current_person.h"

using namespace Qt::StringLiterals;

namespace quillora::students {

const state::Provider<std::shared_ptr<const StudentRepository>> studentRepositoryProvider
    = state::provider([](state::Ref&) { return std::make_shared<const StudentRepository>(); }, state::keepAlive);

const state::Family<state::AsyncValue<QList<StudentView>>, QString> studentsProvider
    = state::family<QString>([](state::Ref& ref, const QString& schoolId) {
          // Watched ahead of the database check, so the roles are a dependency even when the empty
          // list is returned early. powerSyncReady is a plain read and does not itself cause a new
          // run.
          const QStringList roles = ref.watch(auth::activeRolesProvider);
          if (!local::powerSyncReady)
              return ref.stream(state::Stream<QList<StudentView>>::of({}));
          const auto repository = ref.watch(studentRepositoryProvider);
          if (auth::canViewAllStudents(roles))
              return ref.stream(repository->watchStudents(schoolId));
          // Reached only by roles without the full view. Until there is a person id, the code
          // falls through to the empty list below; the watch runs it again when the id changes.
          const auto person = ref.watch(auth::currentPersonIdProvider);
          if (person.hasValue() && person.value().has_value())
              return ref.stream(repository->watchStudentsForTeacher(schoolId, *person.value()));
          return ref.stream(state::Stream<QList<StudentView>>::of({}));
      });

const state::Family<state::AsyncValue<QList<GuardianConnection>>, QString> studentGuardiansProvider
    = state::family<QString>([](state::Ref& ref, const QString& studentId) {
          if (!local::powerSyncReady)
              return state::AsyncValue<QList<GuardianConnection>>::data({});
          const auto repository = ref.watch(studentRepositoryProvider);
          return ref.task(repository->guardians(studentId));
      });

const state::Provider<std::shared_ptr<const StudentPhotoRepository>> studentPhotoRepositoryProvider
    = state::provider([](state::Ref& ref) {
          return std::make_shared<const StudentPhotoRepository>(ref.watch(media::mediaCacheProvider),
              ref.watch(media::mediaUploadQueueProvider), ref.watch(media::mediaStoreProvider));
      });

std::shared_ptr<const StudentEnrolment> studentEnrolmentIn(state::ProviderScope& scope)
{
    std::shared_ptr<session::BackendClient> client;
    std::shared_ptr<product::ProductServiceClient> service;
    // The order of the two reads matters: if the service's read throws after the client's
    // succeeded, the client is kept and only the service stays null.
    try {
        client = scope.read(session::backendClientProvider);
        service = scope.read(product::productServiceClientProvider);
    } catch (...) {
        // No backend in this scope: pupils are enrolled on the device, nobody is connected.
    }
    // Holds the client and asks it for the session on every call, so a token renewed or a sign-out
    // after this function has returned is taken into account. Without a client or a session the
    // result is nullopt.
    StudentEnrolment::TokenReader token = [client]() -> std::optional<QString> {
        const std::optional<session::Session> session = client ? client->auth().currentSession() : std::nullopt;
        return session ? std::optional(session->accessToken) : std::nullopt;
    };
    return std::make_shared<const StudentEnrolment>(
        scope.read(studentRepositoryProvider), std::move(service), std::move(token));
}

} // namespace quillora::students
