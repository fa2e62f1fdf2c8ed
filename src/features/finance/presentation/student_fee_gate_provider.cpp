/*
 * Wraps the watched fee gate query of one school and pupil in a provider family, so readers
 * receive its stream as async values.
 */
#include "features/finance/presentation/student_fee_gate_provider.h"

#include "core/state/ref.h"
#include "features/finance/data/student_fee_gate_query.h"

namespace quillora::finance {

const state::Family<state::AsyncValue<StudentFeeGate>, StudentFeeGateKey> studentFeeGateProvider
    = state::family<StudentFeeGateKey>([](state::Ref& ref, const StudentFeeGateKey& key) {
          return ref.stream(watchStudentFeeGate(key.schoolId, key.studentId));
      });

} // namespace quillora::finance
