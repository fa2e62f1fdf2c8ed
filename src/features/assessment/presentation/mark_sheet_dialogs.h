#pragma once

#include "features/assessment/presentation/mark_sheet_state.h"

#include <QCoro/QCoroTask>
#include <QDateTime>

#include <optional>

class QWidget;

namespace quillora::assessment {

// The sheets and prompts of the mark sheet's operations. Each answers none when it is cancelled or dismissed.

// A one-field sheet with Cancel and OK: the field's text when OK is pressed.
QCoro::Task<std::optional<QString>> promptText(
    QWidget* context, QString title, QString label, QString initial, bool number);

// The add-column sheet over the open sequences: the sequence, the kind, the name and the maximum.
QCoro::Task<std::optional<ColumnRequest>> askNewColumn(
    QWidget* context, ColumnChoice choice, QList<MarkColumn> columns);

// The rule of a sequence-mark column, then for "best" how many: (rule, best-N text).
QCoro::Task<std::optional<std::pair<QString, QString>>> askRule(QWidget* context, MarkColumn column);

// The reopen sheet: the end (the default end, or a picked day at 23:59 local time) and the reason.
struct ReopenAnswer {
    QDateTime until;
    QString reason;
};
QCoro::Task<std::optional<ReopenAnswer>> askReopen(QWidget* context, QString sequenceName, QDateTime defaultEnd);

// The remark sheet of one cell: the text when saved; read-only (only Close) when `writable` is false.
QCoro::Task<std::optional<QString>> askRemark(
    QWidget* context, QString pupil, QString column, QString remark, bool writable);

} // namespace quillora::assessment
