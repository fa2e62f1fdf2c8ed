#pragma once

#include <QStringList>

#include <optional>

namespace quillora::domain::academics {

// The elective rule of one subject group: its core (compulsory) subjects, its electives, and how many electives
// a pupil may take (no limit when none). Subject ids in the order they were first met, each once.
struct SubjectGroup {
    QStringList coreSubjectIds;
    QStringList electiveSubjectIds;
    std::optional<int> maxElectives;

    bool operator==(const SubjectGroup&) const = default;
};

} // namespace quillora::domain::academics
