#pragma once

#include "features/discipline/domain/disciplinary_action.h"

#include <QCoro/QCoroTask>

#include <optional>

class QWidget;

namespace quillora::discipline {

// Asks for the sanction of a case: the trimmed text when the user confirmed a text that is not blank, else none.
QCoro::Task<std::optional<QString>> askSanction(QWidget* context, DisciplinaryAction action);

} // namespace quillora::discipline
