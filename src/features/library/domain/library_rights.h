#pragma once

#include <QStringList>

namespace quillora::library {

// What a user's roles in their active school allow in the library.
struct LibraryRights {
    bool canUpload = false; // adds materials, published at once
    bool isStudent = false; // adds materials; without canUpload they wait for review
    bool canReview = false; // approves and rejects submissions
    bool canRemove = false; // removes materials

    // From the role codes of the active membership; order and repetitions do not matter.
    [[nodiscard]] static LibraryRights of(const QStringList& roles);
    // A pupil's upload waits for review unless the pupil may also publish.
    [[nodiscard]] bool reviewMode() const { return isStudent && !canUpload; }
};

} // namespace quillora::library
