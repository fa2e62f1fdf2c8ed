#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace quillora::assessment {

// Whose marks a member of a school may look up in the grade browser.
enum class GradesReach {
    school, // every pupil of the school
    taught, // the pupils of the classes the person teaches in or is class master of
    children, // the pupils the person is a guardian of
    self, // the pupil signed in
};

// The signed-in member as the grade browser sees them: their school, their reach, and who they are for it (the
// person id for `taught` and `children`, the sign-in user id for `self`, empty for `school`).
struct GradesViewer {
    QString schoolId;
    GradesReach reach = GradesReach::school;
    QString who;

    friend bool operator==(const GradesViewer&, const GradesViewer&) = default;
};
size_t qHash(const GradesViewer& viewer, size_t seed = 0) noexcept;

// The reach of the roles of a membership: the school for those who see every class's academics and for guidance
// counsellors, taught classes for teachers, class masters and heads of department, children for parents,
// themselves for pupils; none for anyone else, and none while the fact a reach needs (the person row, the sign-in
// user) is not known.
std::optional<GradesViewer> gradesViewerFor(const QString& schoolId, const QStringList& roles,
    const std::optional<QString>& personId, const std::optional<QString>& authUserId);

} // namespace quillora::assessment
