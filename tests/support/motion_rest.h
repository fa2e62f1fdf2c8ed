#pragma once

#include "event_loop.h"

#include "core/widgets/motion.h"

#include <QTest>
#include <QWidget>

namespace quillora::testing {

// Whether every entrance under `root` has come to rest (a test that includes this links the screen kit).
inline bool entrancesAtRest(const QWidget* root)
{
    for (const auto* entrance : root->findChildren<widgets::Entrance*>())
        if (!entrance->atRest())
            return false;
    return true;
}

// Waits until every entrance under `root` has come to rest and the event loop holds nothing more (before a
// picture of the screen is taken); false when they did not rest within `timeout` milliseconds.
inline bool cameToRest(const QWidget* root, int timeout = 5000)
{
    const bool rested = QTest::qWaitFor([root] { return entrancesAtRest(root); }, timeout);
    settle();
    return rested;
}

} // namespace quillora::testing
