#pragma once

#include "quillora/engine/method_channel.h"

namespace quillora::host {

// The "pdf render" channel's "pageCount" and "renderPage" (a page as PNG at a scale of its size in points).
engine::MethodResult renderPdf(const engine::MethodCall& call);

} // namespace quillora::host
