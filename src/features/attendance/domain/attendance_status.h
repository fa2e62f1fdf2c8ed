#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

namespace quillora::l10n {
class AppLocalizations;
}

namespace quillora::attendance {

// The four status codes of a register, in the order every list of them follows (segments, tallies, print).
inline const QStringList kStatuses {
    QStringLiteral("present"), QStringLiteral("absent"), QStringLiteral("late"), QStringLiteral("excused")};

// How a register treats the pupils nobody marked: everyone else present (the marker picks out the exceptions),
// or everyone else absent (the marker picks out who is there).
enum class MarkingMode { markAbsentees, markPresentees };

// A register, pupil id to status code, in the pupils' order.
using Register = QList<std::pair<QString, QString>>;

// Completes a register: exactly the ids of `pupils`, in their order (an id listed twice once), each with its
// entry of `marked`, else "present" (markAbsentees) or "absent" (markPresentees).
Register registerFor(
    const QMap<QString, QString>& marked, const QStringList& pupils, MarkingMode mode = MarkingMode::markAbsentees);

// The long label of a status code in the catalogue's language; "Not marked" for none or any other text.
QString attendanceStatusLabel(const l10n::AppLocalizations& texts, const std::optional<QString>& status);
// The one-letter label: P, A, L (French R), E; empty for any other text.
QString attendanceStatusLetter(const l10n::AppLocalizations& texts, const QString& status);

// (present + late) × 100 / total to the nearest whole number, halves away from zero; 0 when total is 0.
int attendanceRate(int present, int late, int total);

} // namespace quillora::attendance
