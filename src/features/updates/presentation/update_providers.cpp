/*
 * Supplies the installed version, the service's manifest and the update decision made from both as
 * providers. The decision watches the other two. The manifest comes from a request function held
 * in a provider of its own and run under a time limit, and a failed or late request becomes the
 * failed manifest, so it reaches the update policy as data and not as an error.
 */
#include "features/updates/presentation/update_providers.h"

#include "core/async/timeout.h"
#include "core/session/backend_config.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>

#include <memory>

namespace quillora::updates {

namespace {

QCoro::Task<UpdateManifest> askBackend()
{
    const session::BackendConfig config = co_await session::BackendConfig::resolve();
    // The manager lives in this coroutine's frame, so it outlasts the reply that
    // fetchUpdateManifest awaits while holding only a reference to it.
    const auto network = std::make_unique<QNetworkAccessManager>();
    co_return co_await fetchUpdateManifest(*network, config.url);
}

// The request's answer, or the failed manifest when it fails or is late.
QCoro::Task<UpdateManifest> checkOnce(ManifestRequest request)
{
    bool failed = false;
    UpdateManifest manifest;
    try {
        QCoro::Task<UpdateManifest> asked = request();
        // The limit covers the whole request, including the look-up of the backend's address,
        // which the transfer timeout of the network request does not.
        manifest = co_await async::withTimeout(std::move(asked), versionCheckTimeout);
    } catch (...) {
        failed = true;
    }
    co_return failed ? UpdateManifest::failed() : manifest;
}

QCoro::Task<QString> installedVersion()
{
    co_return installedVersionText();
}

} // namespace

QString installedVersionText()
{
    const QString version = QCoreApplication::applicationVersion();
    return version.isEmpty() ? QStringLiteral(QUILLORA_APP_VERSION) : version;
}

const state::Provider<ManifestRequest> manifestRequestProvider
    = state::provider<ManifestRequest>([](state::Ref&) { return ManifestRequest(&askBackend); }, state::keepAlive);

const state::Provider<state::AsyncValue<QString>> installedVersionProvider
    = state::provider([](state::Ref& ref) { return ref.task(installedVersion()); }, state::keepAlive);

const state::Provider<state::AsyncValue<UpdateManifest>> updateManifestProvider = state::provider(
    [](state::Ref& ref) { return ref.task(checkOnce(ref.read(manifestRequestProvider))); }, state::keepAlive);

const state::Provider<state::AsyncValue<domain::UpdateDecision>> updateDecisionProvider = state::provider(
    [](state::Ref& ref) {
        using Result = state::AsyncValue<domain::UpdateDecision>;
        const auto installed = ref.watch(installedVersionProvider);
        if (installed.hasError())
            return Result::error(installed.error());
        // Watched before either value is tested, so the manifest does not have to wait for the
        // installed version.
        const auto manifest = ref.watch(updateManifestProvider);
        if (!installed.hasValue() || !manifest.hasValue())
            return Result::loading();
        const UpdateManifest& answer = manifest.value();
        return Result::data(
            domain::updatePolicy.decide(installed.value(), answer.latest, answer.fetched, answer.minimumSupported));
    },
    state::keepAlive);

} // namespace quillora::updates
