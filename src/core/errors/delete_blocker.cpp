/*
 * Translates between delete blockers and the codes found in the text of a refusal. Both directions
 * use the same switch, so they cannot disagree; a thrown error is first reduced to its text and
 * then searched like any other string.
 */
#include "core/errors/delete_blocker.h"

#include <array>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace quillora::errors {
namespace {
// A blocker missing here still has a code but is never found in a text. With several codes in one
// text the earlier entry wins: has_tests and has_marks together give hasMarks.
constexpr std::array blockers {DeleteBlocker::studentHasRecords, DeleteBlocker::hasMarks,
    DeleteBlocker::hasLessonRegisters, DeleteBlocker::hasPupils, DeleteBlocker::hasTests};
} // namespace

QString deleteBlockerCode(DeleteBlocker blocker)
{
    switch (blocker) {
    case DeleteBlocker::studentHasRecords:
        return u"delete_blocked:student_has_records"_s;
    case DeleteBlocker::hasMarks:
        return u"delete_blocked:has_marks"_s;
    case DeleteBlocker::hasLessonRegisters:
        return u"delete_blocked:has_lesson_registers"_s;
    case DeleteBlocker::hasPupils:
        return u"delete_blocked:has_pupils"_s;
    case DeleteBlocker::hasTests:
        return u"delete_blocked:has_tests"_s;
    }
    // A blocker listed above without a case would end here, and every text contains the empty
    // string, so it would match any error.
    return {};
}

std::optional<DeleteBlocker> deleteBlockerFromError(const QString& errorText)
{
    for (const DeleteBlocker blocker : blockers) {
        if (errorText.contains(deleteBlockerCode(blocker)))
            return blocker;
    }
    return std::nullopt;
}

std::optional<DeleteBlocker> deleteBlockerFromError(std::exception_ptr error)
{
    if (!error)
        return std::nullopt;
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& thrown) {
        return deleteBlockerFromError(QString::fromUtf8(thrown.what()));
    } catch (const QString& thrown) {
        return deleteBlockerFromError(thrown);
    } catch (...) {
        return std::nullopt;
    }
}

} // namespace quillora::errors
