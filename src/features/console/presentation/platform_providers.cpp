/*
 * Defines the providers through which the console reaches the product's service and the
 * verification queue's data. All of them watch the backend client, and the service's provider
 * watches the product client as well. The lists run as tasks and are held as AsyncValue, the form
 * AsyncListSection::show() takes.
 */
#include "features/console/presentation/platform_providers.h"

#include "core/product/product_service_client.h"
#include "core/session/backend_client_provider.h"
#include "core/state/ref.h"

using namespace Qt::StringLiterals;

namespace quillora::console {

const state::Provider<std::shared_ptr<const PlatformService>> platformServiceProvider
    = state::provider([](state::Ref& ref) {
          return std::make_shared<const PlatformService>(
              ref.watch(session::backendClientProvider), ref.watch(product::productServiceClientProvider));
      });

// A column the cards read has to be named here: without verification_status, schoolStatusOf()
// would call each school "unverified".
const state::Provider<state::AsyncValue<PlatformRows>> kycSchoolsProvider = state::provider([](state::Ref& ref) {
    return ref.task(fetchAllRows(ref.watch(session::backendClientProvider),
        u"id, name, school_code, country, region, city, address, owner_name, registration_number, principal_name, "
        u"principal_phone, type, term_count, vice_principal_count, submitted_at, verification_status, school_number, "
        u"domain, rejection_reason"_s,
        u"name"_s, u"school"_s));
});

// The same holds for status, without which each organisation would count as "pending".
const state::Provider<state::AsyncValue<PlatformRows>> kycOrgsProvider = state::provider([](state::Ref& ref) {
    return ref.task(fetchAllRows(ref.watch(session::backendClientProvider),
        u"id, name, type, org_code, registration_number, location, contact_email, bio, created_at, status"_s, u"name"_s,
        u"organization"_s));
});

// One read serves all the cards, which look up their own documents by school id.
const state::Provider<state::AsyncValue<SchoolDocuments>> kycDocumentsProvider = state::provider(
    [](state::Ref& ref) { return ref.task(fetchSchoolDocuments(ref.watch(session::backendClientProvider))); });

} // namespace quillora::console
