/*
 * Derives the letterhead in stages, from the active school's id to its record and then to its
 * badge bytes, each input being watched so that a change runs the stages again. A stage whose
 * input is absent returns at once, so badge bytes are requested only for a record that has a
 * badge. Callers that need a single answer await the settled provider instead of watching it.
 */
#include "features/school/presentation/letterhead_provider.h"

#include "core/localization/school_language_source.h"
#include "core/session/active_school.h"
#include "core/state/settled.h"
#include "features/school/data/school_repository.h"
#include "features/school/presentation/branding_providers.h"

namespace quillora::school {

using print::SchoolLetterhead;
using LetterheadValue = state::AsyncValue<SchoolLetterhead>;

print::SchoolLetterhead letterheadOf(const SchoolView& school, std::optional<QByteArray> badge)
{
    print::LetterheadSource source;
    source.name = school.name;
    source.schoolCode = school.schoolCode;
    source.address = school.address;
    source.city = school.city;
    source.region = school.region;
    source.country = school.country;
    source.phone = school.phone;
    source.principalPhone = school.principalPhone;
    source.email = school.email;
    return SchoolLetterhead::from(source, std::move(badge));
}

const state::Provider<LetterheadValue> letterheadProvider = state::provider(
    [](state::Ref& ref) -> LetterheadValue {
        const std::optional<QString> schoolId = ref.watch(session::activeSchoolIdProvider);
        if (!schoolId)
            return LetterheadValue::data(SchoolLetterhead());
        const auto record = ref.watch(schoolProvider(*schoolId));
        // Tested before the value is read, so a null pointer below means that the record is still
        // loading.
        if (record.hasError())
            return LetterheadValue::data(SchoolLetterhead());
        // Two layers of absence: a null pointer means no answer yet, while a pointer to an empty
        // optional means the lookup finished without finding a record.
        const std::optional<SchoolView>* school = record.valueOrNull();
        if (!school)
            return LetterheadValue::loading();
        if (!school->has_value())
            return LetterheadValue::data(SchoolLetterhead());
        std::optional<QByteArray> badge;
        if ((*school)->hasBadge()) {
            const auto bytes = ref.watch(brandingBytesProvider(*(*school)->badgePath));
            // Only the first load holds the letterhead back. During a reload the bytes already
            // held stay in use, and a failed load without bytes falls through with the badge left
            // empty.
            if (bytes.isLoading() && !bytes.hasValue())
                return LetterheadValue::loading();
            if (const std::optional<QByteArray>* held = bytes.valueOrNull())
                badge = *held;
        }
        return LetterheadValue::data(letterheadOf(**school, std::move(badge)));
    },
    state::keepAlive);

QCoro::Task<SchoolLetterhead> readLetterhead(state::ProviderScope& scope)
{
    try {
        co_return co_await state::settled(scope, letterheadProvider);
    } catch (...) {
        co_return SchoolLetterhead();
    }
}

} // namespace quillora::school
