#pragma once

#include "core/state/async_value.h"
#include "core/state/provider.h"
#include "quillora_domain/finance/student_fee_gate.h"

#include <QHash>
#include <QString>

namespace quillora::finance {

// Whose fee gate: a pupil of a school.
struct StudentFeeGateKey {
    QString schoolId;
    QString studentId;
    friend bool operator==(const StudentFeeGateKey&, const StudentFeeGateKey&) = default;
};

inline size_t qHash(const StudentFeeGateKey& key, size_t seed = 0)
{
    return ::qHash(key.schoolId, seed) ^ ::qHash(key.studentId, seed + 1);
}

// One pupil's fee gate, kept current: it follows every fee table, the school's settings and its terms, so a
// payment or a lifted hold shows at once. The empty gate while the local database is not open.
extern const state::Family<state::AsyncValue<StudentFeeGate>, StudentFeeGateKey> studentFeeGateProvider;

} // namespace quillora::finance
