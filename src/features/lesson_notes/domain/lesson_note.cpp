/*
 * Turns typed coverage into a percentage and a bar share: " 45 " gives 45, then 0.45; 120 gives
 * 1.0.
 */
#include "features/lesson_notes/domain/lesson_note.h"

#include <algorithm>

namespace quillora::lesson_notes {

int parseCoverage(const QString& entry)
{
    bool ok = false;
    const int value = entry.trimmed().toInt(&ok, 10);
    return ok ? value : 0;
}

double coverageShare(int coverage)
{
    return std::clamp(coverage / 100.0, 0.0, 1.0);
}

} // namespace quillora::lesson_notes
