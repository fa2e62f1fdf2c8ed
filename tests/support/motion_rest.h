#pragma once

#include "core/widgets/motion.h"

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

} // namespace quillora::testing
