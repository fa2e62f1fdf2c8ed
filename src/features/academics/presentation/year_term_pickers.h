#pragma once

#include "features/academics/domain/year_row.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

class QLayout;
class QWidget;

namespace quillora::academics {

using PickerChoice = std::function<void(const std::optional<QString>&)>;

// A results filter row's school year picker and term picker ("Whole year" or one of `terms`), named
// `<prefix>YearPicker` and `<prefix>TermPicker`, added to `row` (whose widget holds them).
void addYearAndTermPickers(QLayout* row, const QString& prefix, const QList<YearRow>& years,
    const std::optional<QString>& yearId, PickerChoice chooseYear, const QList<TermRow>& terms,
    const std::optional<QString>& termId, PickerChoice chooseTerm);

} // namespace quillora::academics
