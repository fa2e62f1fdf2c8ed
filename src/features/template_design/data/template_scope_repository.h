#pragma once

#include "core/state/stream.h"
#include "features/template_design/domain/template_scopes.h"

#include <QList>

namespace quillora::template_design {

// The levels and classes a school assigns templates to, live; one empty list while the local database is not
// open.
class TemplateScopeRepository {
public:
    // In the school's level order.
    [[nodiscard]] state::Stream<QList<TemplateLevel>> watchLevels(QString schoolId) const;
    // By name.
    [[nodiscard]] state::Stream<QList<TemplateClass>> watchClasses(QString schoolId) const;
    // Whether the local database is open (the assignment controls are disabled until it is).
    [[nodiscard]] static bool isReady();
};

} // namespace quillora::template_design
