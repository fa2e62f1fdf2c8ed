#pragma once

#include "core/state/async_value.h"
#include "core/state/provider.h"
#include "features/report_templates/domain/template_rows.h"
#include "features/template_design/data/template_thumbnail.h"
#include "features/template_design/domain/template_scopes.h"

#include <QByteArray>
#include <QList>

#include <optional>

namespace quillora::template_design {

// By school id; each one empty list while the local database is not open.
// The school's templates that are not archived, by name.
extern const state::Family<state::AsyncValue<QList<report_templates::SchoolTemplateRow>>, QString>
    schoolTemplatesProvider;
// Every assignment of the school.
extern const state::Family<state::AsyncValue<QList<report_templates::TemplateAssignment>>, QString>
    templateAssignmentsProvider;
extern const state::Family<state::AsyncValue<QList<TemplateLevel>>, QString> templateLevelsProvider;
extern const state::Family<state::AsyncValue<QList<TemplateClass>>, QString> templateClassesProvider;

// The PNG picture of a template for a tile and for the large preview, or none when it cannot be made. Kept for
// the rest of the run once made, so each key is drawn once.
extern const state::Family<state::AsyncValue<std::optional<QByteArray>>, ThumbnailKey> templateThumbnailProvider;
extern const state::Family<state::AsyncValue<std::optional<QByteArray>>, ThumbnailKey> templateLargeProvider;

} // namespace quillora::template_design
