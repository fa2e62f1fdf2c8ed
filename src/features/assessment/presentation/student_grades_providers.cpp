/*
 * Connects the grade repository to the state layer, so that widgets can watch pupils, marks and
 * standings by key. The key hashes let equal requests share an entry, and the joined term ids in a
 * key are split again just before the repository is called.
 */
#include "features/assessment/presentation/student_grades_providers.h"

#include "core/state/ref.h"

#include <QHashFunctions>

using namespace Qt::StringLiterals;

namespace quillora::assessment {
namespace {

QList<QString> splitTerms(const QString& termIds)
{
    // Splitting an empty string would give one empty id, not an empty list. "t1,t2" gives two ids,
    // so an id must not contain a comma.
    return termIds.isEmpty() ? QList<QString>() : termIds.split(u',');
}

// Both parameters are taken by value so that they live in the coroutine's frame while it is
// suspended.
QCoro::Task<std::optional<ClassStanding>> loadStanding(
    std::shared_ptr<const StudentGradesRepository> repository, ClassStandingKey key)
{
    auto computing = repository->standing(key.viewer, key.studentId, splitTerms(key.termIds));
    co_return co_await computing;
}

} // namespace

size_t qHash(const StudentMarksKey& key, size_t seed) noexcept
{
    // has_value() keeps an absent term apart from an empty id, as operator== does.
    return qHashMulti(seed, key.viewer, key.currentTermId.value_or(QString()), key.currentTermId.has_value(),
        key.studentId, key.termIds);
}

size_t qHash(const ClassStandingKey& key, size_t seed) noexcept
{
    return qHashMulti(seed, key.viewer, key.studentId, key.termIds);
}

const state::Provider<std::shared_ptr<const StudentGradesRepository>> studentGradesRepositoryProvider
    = state::provider([](state::Ref&) { return std::make_shared<const StudentGradesRepository>(); }, state::keepAlive);

const state::Family<state::AsyncValue<QList<GradePupil>>, GradesViewer> gradeStudentsProvider
    = state::family<GradesViewer>([](state::Ref& ref, const GradesViewer& viewer) {
          return ref.stream(ref.watch(studentGradesRepositoryProvider)->watchStudents(viewer));
      });

const state::Family<state::AsyncValue<QList<SubjectSummary>>, StudentMarksKey> studentMarksProvider
    = state::family<StudentMarksKey>([](state::Ref& ref, const StudentMarksKey& key) {
          return ref.stream(ref.watch(studentGradesRepositoryProvider)
                                ->watchMarks(key.viewer, key.currentTermId, key.studentId, splitTerms(key.termIds)));
      });

const state::Family<state::AsyncValue<std::optional<ClassStanding>>, ClassStandingKey> classStandingProvider
    = state::family<ClassStandingKey>([](state::Ref& ref, const ClassStandingKey& key) {
          // A task delivers one result, whereas the two families above follow a stream.
          return ref.task(loadStanding(ref.watch(studentGradesRepositoryProvider), key));
      });

} // namespace quillora::assessment
