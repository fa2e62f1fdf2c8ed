#pragma once

#include "core/state/async_value.h"
#include "core/state/provider.h"
#include "features/finance/data/fee_exemption_repository.h"

#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

class QWidget;

namespace quillora::finance {

// A pupil's exemptions, newest grant first, revoked ones included, kept current (by student id).
extern const state::Family<state::AsyncValue<QList<ExemptionRow>>, QString> studentExemptionsProvider;

// The reason stored when a hold is restored without one (in English whatever the interface language).
inline constexpr char16_t kRestoredBySchool[] = u"restored by the school";

// What the hold sheet did.
struct FeeHoldOutcome {
    enum class Kind { nothing, lifted, restored };
    Kind kind = Kind::nothing;
    // After a lift, when other periods still hold the results: the sentence saying so, in the interface language
    // of when the sheet closed; empty when the results are free.
    QString stillHeld;
};

// The sheet in which a principal or an accountant lifts the fee hold on a pupil's results for the current year or
// one of its terms, with a reason the family can read, or restores a hold lifted before. `actingPersonId` is
// recorded as granter or revoker. A period that holds none of the pupil's results back is not lifted: the sheet
// stays open and says which period holds them. Nothing when the sheet was cancelled, when the school has no current
// year (the sheet then only says so) or when `context` went away.
QCoro::Task<FeeHoldOutcome> showFeeExemptionSheet(
    QWidget* context, std::optional<QString> actingPersonId, QString schoolId, QString studentId, QString studentName);

} // namespace quillora::finance
