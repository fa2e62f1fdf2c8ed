/*
 * Defines three provider families, keyed by school id, that turn watched repository queries into
 * live lists. All go through schoolListFamily, which gets the repository and wraps the query's
 * stream. Subjects pass through unchanged, while levels and external results are first mapped row
 * by row into line structs.
 */
#include "features/settings/presentation/school_card_providers.h"

#include "core/state/ref.h"
#include "data/repositories/live_list.h"
#include "data/repositories/row_values.h"
#include "features/academics/data/academics_repository.h"

using namespace Qt::StringLiterals;

namespace quillora::settings {

namespace {

// T has to be named by the caller, since it can't be deduced; Watch is deduced from the lambda.
// The lambda is copied into the family because it runs later, once for a given school id is asked
// for.
template <typename T, typename Watch> auto schoolListFamily(Watch watch)
{
    return state::family<QString>([watch](state::Ref& ref, const QString& schoolId) {
        const auto repository = ref.watch(academics::academicsRepositoryProvider);
        // The inner lambda refers to locals of this call, so it must not be kept and run after the
        // call has returned.
        return ref.stream(repositories::liveListOrEmpty<T>([&] { return watch(*repository, schoolId); }));
    });
}

} // namespace

const state::Family<state::AsyncValue<QList<academics::SubjectRow>>, QString> schoolSubjectsProvider
    = schoolListFamily<academics::SubjectRow>(
        [](const academics::AcademicsRepository& repository, const QString& schoolId) {
            return repository.watchSubjects(schoolId);
        });

const state::Family<state::AsyncValue<QList<LevelLine>>, QString> schoolLevelsProvider
    = schoolListFamily<LevelLine>([](const academics::AcademicsRepository& repository, const QString& schoolId) {
          return repository.watchLevels(schoolId).map([](const local::ResultSet& rows) {
              QList<LevelLine> levels;
              for (const local::Row& row : rows) {
                  const QVariant exam = row[u"is_exam_class"];
                  // The flag is read as a number: 1 gives true, while 0 and null give false. The
                  // braces fill LevelLine by position, so their order must follow its fields.
                  levels.append({row[u"id"].toString(), row[u"name"].toString(), !exam.isNull() && exam.toDouble() != 0,
                      repositories::optionalInteger(row, u"min_passes")});
              }
              return levels;
          });
      });

const state::Family<state::AsyncValue<QList<ExternalResultLine>>, QString> schoolExternalResultsProvider
    = schoolListFamily<ExternalResultLine>(
        [](const academics::AcademicsRepository& repository, const QString& schoolId) {
            return repository.watchExternalResults(schoolId).map([](const local::ResultSet& rows) {
                QList<ExternalResultLine> results;
                for (const local::Row& row : rows) {
                    // All four values are strings matched to the struct's fields by position, so
                    // swapping two would still compile and show them under the wrong headings. A
                    // null column becomes an empty string.
                    results.append({row[u"exam_name"].toString(), row[u"subject_name"].toString(),
                        row[u"grade"].toString(), row[u"student"].toString()});
                }
                return results;
            });
        });

} // namespace quillora::settings
