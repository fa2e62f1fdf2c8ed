#pragma once

// The provider container: providers, families, values, notifiers, scopes and watches.

#include "core/state/async_value.h"
#include "core/state/notifier.h"
#include "core/state/provider.h"
#include "core/state/provider_scope.h"
#include "core/state/signal_stream.h"
#include "core/state/stream.h"
#include "core/state/watch.h"
