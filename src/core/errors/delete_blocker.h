#pragma once

#include <QString>

#include <exception>
#include <optional>
#include <stdexcept>

namespace quillora::errors {

// Why a record cannot be deleted for good, in the order the codes of a refusal are looked up.
// hasTests: a sequence still groups tests (with or without marks).
enum class DeleteBlocker { studentHasRecords, hasMarks, hasLessonRegisters, hasPupils, hasTests };

// The code a refusal's text carries for a blocker ("delete_blocked:has_marks").
QString deleteBlockerCode(DeleteBlocker blocker);

// A delete refused on this side: its text is the blocker's code, as a refusal of the server carries it.
class DeleteRefused : public std::runtime_error {
public:
    explicit DeleteRefused(DeleteBlocker blocker)
        : std::runtime_error(deleteBlockerCode(blocker).toStdString())
        , m_blocker(blocker)
    {
    }
    DeleteBlocker blocker() const { return m_blocker; }

private:
    DeleteBlocker m_blocker;
};

// The first blocker, in the order above, whose code occurs anywhere in the text; none when no code does.
std::optional<DeleteBlocker> deleteBlockerFromError(const QString& errorText);
// The same for a thrown error, read through its text (what() of a standard exception, a thrown QString).
std::optional<DeleteBlocker> deleteBlockerFromError(std::exception_ptr error);

} // namespace quillora::errors
