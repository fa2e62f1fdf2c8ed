#pragma once

#include "core/print/school_letterhead.h"
#include "core/state/async_value.h"
#include "core/state/provider.h"

#include <QCoro/QCoroTask>

namespace quillora::state {
class ProviderScope;
}

namespace quillora::school {

struct SchoolView;

// The letterhead of a school record with its badge bytes.
[[nodiscard]] print::SchoolLetterhead letterheadOf(const SchoolView& school, std::optional<QByteArray> badge);

// The letterhead of the active school (kept), computed again when the sign-in state, the school's record or its
// badge bytes change. Never an error: signed out, without an active school, while the local database is closed or
// without a record it is the empty letterhead; a badge that cannot be had leaves the letterhead without one.
extern const state::Provider<state::AsyncValue<print::SchoolLetterhead>> letterheadProvider;

// The letterhead read once and waited for; the empty letterhead when reading or waiting fails in any way.
[[nodiscard]] QCoro::Task<print::SchoolLetterhead> readLetterhead(state::ProviderScope& scope);

} // namespace quillora::school
