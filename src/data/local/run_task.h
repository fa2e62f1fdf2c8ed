#pragma once

#include "core/async/run_task.h"

namespace quillora::local {

using async::runTask;

} // namespace quillora::local
