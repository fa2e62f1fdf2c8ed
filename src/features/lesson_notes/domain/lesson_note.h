#pragma once

#include <QString>

namespace quillora::lesson_notes {

// One note of a class's subject as the notebook lists it.
struct LessonNote {
    QString id;
    QString title;
    QString content;
    int coverage = 0; // share of the syllabus, in percent, as written (not held between 0 and 100)
};

// A coverage entry as a whole number in decimal, with an optional sign; 0 when it is not one.
[[nodiscard]] int parseCoverage(const QString& entry);
// The share the bar shows: coverage / 100, held between empty and full.
[[nodiscard]] double coverageShare(int coverage);

} // namespace quillora::lesson_notes
