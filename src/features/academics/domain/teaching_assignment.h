#pragma once

#include <QString>

#include <optional>

namespace quillora::academics {

// A person who may teach a subject: a teaching or leading role in the school.
struct AssignableTeacher {
    QString id; // the person id
    QString name; // "" when NULL
    bool teaches = false; // has a `teacher_subject` row for the subject

    friend bool operator==(const AssignableTeacher&, const AssignableTeacher&) = default;
};

// One class offering of a subject with its stored teacher.
struct OfferingAssignment {
    QString offeringId;
    QString className; // "" when NULL
    QString levelName; // "" when the class has no level
    std::optional<QString> teacherPersonId;

    friend bool operator==(const OfferingAssignment&, const OfferingAssignment&) = default;
};

// How many of the school's class offerings have a teacher.
struct TeachingCoverage {
    int assigned = 0;
    int total = 0;

    friend bool operator==(const TeachingCoverage&, const TeachingCoverage&) = default;
};

} // namespace quillora::academics
