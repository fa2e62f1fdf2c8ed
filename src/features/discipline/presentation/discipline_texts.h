#pragma once

#include <QString>

namespace quillora::discipline {

// The page's texts made with a value, in the interface language (English or French).
QString casesAllChoice(int cases); // "All (5)"
QString casesOpenChoice(int cases); // "Open (3)"
QString sanctionLine(const QString& text); // "Sanction: …", also the sanction sheet's title with a name
QString reportedByLine(const QString& name); // "Reported by …"
QString incidentDateLine(const QString& date); // "Date: 2026-03-04"

} // namespace quillora::discipline
