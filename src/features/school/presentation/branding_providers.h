#pragma once

#include "core/state/async_value.h"
#include "core/state/provider.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace quillora::school {

// The bytes of a branding picture by object path, downloaded at most once per run (kept): none without a download
// for an empty path, and none (kept too, not tried again) when the download fails in any way.
extern const state::Family<state::AsyncValue<std::optional<QByteArray>>, QString> brandingBytesProvider;

} // namespace quillora::school
