#pragma once

#include "core/widgets/picker_option.h"

#include <qcoro/qcorotask.h>

#include <optional>

class QWidget;

// Every choice from a fixed list: one value (pickOne), several (pickMany) or one from a menu under a
// control (pickFromDropdown). Each answers nothing when the user leaves without choosing.
namespace quillora::widgets {

// Up to this many options pickOne shows in an app sheet; more open the searchable page.
inline constexpr int pickerSheetLimit = 8;

namespace detail {
// The index of the chosen row, or none.
QCoro::Task<std::optional<int>> pickOneRow(QWidget* context, QList<PickerRow> rows, QString title);
// The chosen rows' keys in the order they were chosen, or none. `keys` gives each row the key that stands
// for its value (rows of equal values share one); `chosen` starts as the keys of the current selection.
QCoro::Task<std::optional<QList<int>>> pickManyRows(
    QWidget* context, QList<PickerRow> rows, QList<int> keys, QList<int> chosen, QString title);
QCoro::Task<std::optional<int>> pickDropdownRow(QWidget* anchor, QList<PickerRow> rows);
} // namespace detail

template <class T>
QCoro::Task<std::optional<T>> pickOne(
    QWidget* context, QList<PickerOption<T>> options, QString title, std::optional<T> selected = std::nullopt)
{
    // Arguments are built before the co_await: GCC 12 destroys temporaries inside one twice.
    QList<PickerRow> rows = pickerRows(options, selected ? &*selected : nullptr);
    QCoro::Task<std::optional<int>> picking = detail::pickOneRow(context, std::move(rows), std::move(title));
    const std::optional<int> chosen = co_await std::move(picking);
    if (!chosen)
        co_return std::nullopt;
    co_return options.at(*chosen).value;
}

// The new selection in the order of the current one, newly chosen values at the end; an empty list when the
// user confirmed nothing, none when they left the page.
template <class T>
QCoro::Task<std::optional<QList<T>>> pickMany(
    QWidget* context, QList<PickerOption<T>> options, QList<T> selection, QString title)
{
    // Keys: a row stands for the first option of its value; a selected value no option carries keeps a key
    // of its own (below zero) so that it stays chosen.
    QList<int> keys;
    for (qsizetype i = 0; i < options.size(); ++i) {
        qsizetype first = 0;
        while (!(options[first].value == options[i].value))
            ++first;
        keys.append(int(first));
    }
    QList<int> chosen;
    for (qsizetype s = 0; s < selection.size(); ++s) {
        int key = -1 - int(s);
        for (qsizetype i = 0; i < options.size(); ++i) {
            if (options[i].value == selection[s]) {
                key = int(i);
                break;
            }
        }
        if (!chosen.contains(key))
            chosen.append(key);
    }
    QList<PickerRow> rows = pickerRows<T>(options, nullptr);
    QCoro::Task<std::optional<QList<int>>> picking
        = detail::pickManyRows(context, std::move(rows), std::move(keys), std::move(chosen), std::move(title));
    const std::optional<QList<int>> result = co_await std::move(picking);
    if (!result)
        co_return std::nullopt;
    QList<T> values;
    for (const int key : *result)
        values.append(key >= 0 ? options.at(key).value : selection.at(-1 - key));
    co_return values;
}

template <class T>
QCoro::Task<std::optional<T>> pickFromDropdown(
    QWidget* anchor, QList<PickerOption<T>> options, std::optional<T> current)
{
    QList<PickerRow> rows = pickerRows(options, current ? &*current : nullptr);
    QCoro::Task<std::optional<int>> picking = detail::pickDropdownRow(anchor, std::move(rows));
    const std::optional<int> chosen = co_await std::move(picking);
    if (!chosen)
        co_return std::nullopt;
    co_return options.at(*chosen).value;
}

} // namespace quillora::widgets
