#pragma once

#include <QString>

#include <optional>

namespace quillora::dashboard {

// What a guardian's child still owes, to the nearest whole number (halves away from zero); none when the
// fees are cleared (nothing owed, or paid ahead).
std::optional<qint64> owedWhole(double balance);

// An organisation account's review state: "approved", "rejected", and anything else (none too) pending.
enum class OrgStatus { approved, rejected, pending };
OrgStatus orgStatusOf(const std::optional<QString>& status);
// The colour of a review state (#388E3C, #D32F2F, #EF6C00).
QString orgStatusColor(OrgStatus status);
// The label of an organisation's type (the same in every language); an unknown type as stored.
QString orgTypeLabel(const QString& type);

} // namespace quillora::dashboard
