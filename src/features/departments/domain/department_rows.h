#pragma once

#include <QString>

#include <optional>

namespace quillora::departments {

// One department as the departments page lists it.
struct DepartmentRow {
    QString id;
    QString name; // NULL: empty
    std::optional<QString> hodId; // its hod_person_id
    std::optional<QString> hod; // the head's full name; none without a head or when the person row is missing
    int subjects = 0;

    friend bool operator==(const DepartmentRow&, const DepartmentRow&) = default;
};

// A person who may head a department (a teacher, class master, head of department or vice-principal).
struct HeadCandidate {
    QString id;
    QString name; // NULL: empty

    friend bool operator==(const HeadCandidate&, const HeadCandidate&) = default;
};

struct DepartmentSubject {
    QString id;
    QString name; // NULL: empty
    double coefficient = 1; // NULL: 1

    friend bool operator==(const DepartmentSubject&, const DepartmentSubject&) = default;
};

struct DepartmentTeacher {
    QString id;
    QString name; // NULL: empty
    std::optional<QString> code; // their staff code in the school; none without an employment row
    bool primary = false; // the department is their employment's primary department

    friend bool operator==(const DepartmentTeacher&, const DepartmentTeacher&) = default;
};

// The review state of a lesson note: any status the page does not know reads as a draft.
enum class NoteStatus { draft, submitted, validated, rejected };
[[nodiscard]] NoteStatus noteStatusOf(const QString& status);

struct DepartmentNote {
    QString id;
    QString title; // NULL: empty
    QString status; // as stored
    std::optional<QString> subject;
    std::optional<QString> klass;
    std::optional<QString> author;

    friend bool operator==(const DepartmentNote&, const DepartmentNote&) = default;
};

// The muted line under a note: its subject, class and "by <author>", those present and not empty, joined by
// "  ·  ".
[[nodiscard]] QString noteDetailLine(const DepartmentNote& note, const QString& byAuthor);

// Who reviews a department's lesson notes: the school's leadership, or the signed-in person when they are the
// head the page was opened with.
[[nodiscard]] bool mayReviewNotes(
    const QStringList& roles, const std::optional<QString>& personId, const std::optional<QString>& headId);

} // namespace quillora::departments
