#pragma once

#include "features/students/presentation/students_controller.h"

#include <QString>

namespace quillora::students {

// The page of the narrow list that is shown: the page count (rows over the size, rounded up, held between 1 and
// 9999), the stored page held within it, and the rows [start, end) it shows.
struct StudentPage {
    int count = 1;
    int page = 0;
    int start = 0;
    int end = 0;
    int total = 0;

    // "first-last / total": rows counted from 1, "0-0 / 0" without rows.
    QString rangeText() const;
    // "page / count", counted from 1.
    QString pageText() const;
    bool hasPrevious() const { return page > 0; }
    bool hasNext() const { return page < count - 1; }
};

StudentPage studentPageOf(int rowCount, int storedPage, int pageSize);

// The title the narrow list offers to print under: `title` alone without any choice, else `title`, " - " and the
// chosen option of every filter not on its first option, then the trimmed search, joined by ", ".
QString composedStudentListTitle(
    const QString& title, const QList<StudentFilter>& filters, const QList<int>& selections, const QString& search);

} // namespace quillora::students
