#pragma once

#include "core/state/async_value.h"
#include "core/state/provider.h"
#include "features/missing_marks/domain/missing_marks_row.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace quillora::l10n {
class AppLocalizations;
}

namespace quillora::missing_marks {

// Whose missing marks are listed: a whole school, or only those one teacher enters there.
struct MissingMarksScope {
    QString schoolId;
    std::optional<QString> teacherPersonId; // none: every class subject of the school

    friend bool operator==(const MissingMarksScope&, const MissingMarksScope&) = default;
};
size_t qHash(const MissingMarksScope& scope, size_t seed = 0) noexcept;

// The scope the signed-in member sees: the whole school for those who see every class's academics; their own
// class subjects for teachers and class masters (none until their person row is known); none for anyone else.
std::optional<MissingMarksScope> missingMarksScopeFor(
    const QString& schoolId, const QStringList& roles, const std::optional<QString>& personId);

// Whether the dashboard offers the missing-marks card to these roles: the school's leaders and those who enter marks.
bool showsMissingMarksCard(const QStringList& roles);

// The current term's missing marks of a scope, computed once per life of the value (it does not follow later
// marks); none when the school has no current term; an empty list while the local database is not open.
extern const state::Family<state::AsyncValue<std::optional<QList<MissingMarksRow>>>, MissingMarksScope>
    missingMarksProvider;

// "Locked", "Reopened", "Open", "No dates" or "Not open yet".
QString entryStateLabel(const l10n::AppLocalizations& texts, reportcards::EntryState state);

} // namespace quillora::missing_marks
