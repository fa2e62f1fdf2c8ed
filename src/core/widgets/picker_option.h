#pragma once

#include <QList>
#include <QString>

namespace quillora::widgets {

// One choice of a picker: its value, the label shown, an optional subtitle shown under the label (and
// searched) and an optional icon (a Material icon name).
template <class T> struct PickerOption {
    T value;
    QString label;
    QString subtitle;
    QString icon;
};

// A choice as the choosers show it, without its value: the callers keep the values and learn of the chosen
// option by its index.
struct PickerRow {
    QString label;
    QString subtitle;
    QString icon;
    bool current = false; // ticked as the current value
};

template <class T> QList<PickerRow> pickerRows(const QList<PickerOption<T>>& options, const T* current)
{
    QList<PickerRow> rows;
    rows.reserve(options.size());
    for (const PickerOption<T>& option : options)
        rows.append({option.label, option.subtitle, option.icon, current && option.value == *current});
    return rows;
}

// Whether a row passes the search text of a chooser: the trimmed, lower-cased text is found in the label
// or the subtitle, in lower case; an empty text lets every row through.
bool pickerRowMatches(const PickerRow& row, const QString& search);

} // namespace quillora::widgets
