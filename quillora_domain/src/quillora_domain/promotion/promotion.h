#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// What becomes of a pupil at the end of the school year, as the promotion page proposes it and quillora-backend
// accepts it.
namespace quillora::domain::promotion {

// In this order; a decision stores the value's name.
enum class PromotionOutcome { promote, repeat, graduate };

// "promote", "repeat", "graduate".
QString outcomeName(PromotionOutcome outcome);
// The outcome named exactly so; none for any other text.
std::optional<PromotionOutcome> outcomeNamed(const QString& name);

// The proposal for a general average out of 20: from 10 up, moving on (leaving, on the school's last level),
// below 10, repeating.
PromotionOutcome proposedOutcome(double average, bool terminalLevel);

// principal, proprietor: who approves promotion decisions.
const QStringList& approverRoles();
bool mayApprovePromotion(const QStringList& roles);

} // namespace quillora::domain::promotion
