/*
 * Supplies the template list with live data and pictures. The lists are streams keyed by school
 * id, which the page copies into its own data as they change; the pictures are tasks keyed by
 * layout and language.
 */
#include "features/template_design/presentation/list/template_list_providers.h"

#include "core/state/ref.h"
#include "data/repositories/live_list.h"
#include "features/report_templates/data/template_repository.h"
#include "features/template_design/data/template_scope_repository.h"

namespace quillora::template_design {

using report_templates::SchoolTemplateRow;
using report_templates::TemplateAssignment;
using report_templates::TemplateRepository;

// The inner function takes the school id by value, since it is handed on and the reference may not
// last as long.
const state::Family<state::AsyncValue<QList<SchoolTemplateRow>>, QString> schoolTemplatesProvider
    = state::family<QString>([](state::Ref& ref, const QString& schoolId) {
          return ref.stream(repositories::liveListOrEmpty<SchoolTemplateRow>(
              [schoolId] { return TemplateRepository().watch(schoolId); }));
      });

const state::Family<state::AsyncValue<QList<TemplateAssignment>>, QString> templateAssignmentsProvider
    = state::family<QString>([](state::Ref& ref, const QString& schoolId) {
          return ref.stream(repositories::liveListOrEmpty<TemplateAssignment>(
              [schoolId] { return TemplateRepository().watchAssignments(schoolId); }));
      });

// This stream and the one for classes are passed on directly, without the liveListOrEmpty wrapper
// used above.
const state::Family<state::AsyncValue<QList<TemplateLevel>>, QString> templateLevelsProvider
    = state::family<QString>([](state::Ref& ref, const QString& schoolId) {
          return ref.stream(TemplateScopeRepository().watchLevels(schoolId));
      });

const state::Family<state::AsyncValue<QList<TemplateClass>>, QString> templateClassesProvider
    = state::family<QString>([](state::Ref& ref, const QString& schoolId) {
          return ref.stream(TemplateScopeRepository().watchClasses(schoolId));
      });

// Kept alive because the page often discards and remakes its tiles, and the same key should not be
// rendered again each time.
const state::Family<state::AsyncValue<std::optional<QByteArray>>, ThumbnailKey> templateThumbnailProvider
    = state::family<ThumbnailKey>(
        [](state::Ref& ref, const ThumbnailKey& key) { return ref.task(renderTemplatePicture(key, thumbnailDpi)); },
        state::keepAlive);

// The resolution isn't part of the key, so the large picture needs its own provider to stay apart
// from the thumbnail.
const state::Family<state::AsyncValue<std::optional<QByteArray>>, ThumbnailKey> templateLargeProvider
    = state::family<ThumbnailKey>(
        [](state::Ref& ref, const ThumbnailKey& key) { return ref.task(renderTemplatePicture(key, largePreviewDpi)); },
        state::keepAlive);

} // namespace quillora::template_design
