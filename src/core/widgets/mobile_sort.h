#pragma once

#include <QList>
#include <QStringList>
#include <QWidget>

#include <algorithm>
#include <functional>
#include <optional>

class QPushButton;
class QToolButton;

namespace quillora::widgets {

// One ordering a narrow list offers: its label and a comparison (negative, zero or positive).
template <class T> struct MobileSortOption {
    QString label;
    std::function<int(const T&, const T&)> compare;
};

// The chosen ordering: which option, and the direction.
struct MobileSort {
    int index = 0;
    bool ascending = true;
    MobileSort flipped() const { return {index, !ascending}; }
    bool operator==(const MobileSort&) const = default;
};

// The items in the order the sort selects: the same list without a sort or with one that names no option;
// otherwise a sorted copy (the comparison reversed when descending).
template <class T>
QList<T> applyMobileSort(
    const QList<T>& items, const QList<MobileSortOption<T>>& options, std::optional<MobileSort> sort)
{
    if (!sort || sort->index < 0 || sort->index >= options.size())
        return items;
    QList<T> sorted = items;
    const auto& compare = options[sort->index].compare;
    const bool ascending = sort->ascending;
    std::stable_sort(sorted.begin(), sorted.end(), [&](const T& a, const T& b) {
        const int order = compare(a, b);
        return ascending ? order < 0 : order > 0;
    });
    return sorted;
}

// The sort line of a narrow list: "Sort by" (or "Sorted by <option>") opening the choice of orderings,
// "Default order" first, and a direction button while an ordering is chosen. It reports every new choice
// (none for the default order) and keeps none of its own.
class MobileSortBar : public QWidget {
    Q_OBJECT
public:
    using ChangeHandler = std::function<void(std::optional<MobileSort>)>;

    MobileSortBar(QStringList optionLabels, std::optional<MobileSort> current, ChangeHandler onChange, QMargins inset,
        QWidget* parent = nullptr);
    template <class T>
    MobileSortBar(const QList<MobileSortOption<T>>& options, std::optional<MobileSort> current, ChangeHandler onChange,
        QMargins inset, QWidget* parent = nullptr)
        : MobileSortBar(labelsOf(options), current, std::move(onChange), inset, parent)
    {
    }

    void setCurrent(std::optional<MobileSort> current);
    QPushButton* sortButton() const { return m_button; }
    QToolButton* directionButton() const { return m_direction; }

private:
    template <class T> static QStringList labelsOf(const QList<MobileSortOption<T>>& options)
    {
        QStringList labels;
        for (const auto& option : options)
            labels.append(option.label);
        return labels;
    }
    void refresh();
    void choose();

    QStringList m_labels;
    std::optional<MobileSort> m_current;
    ChangeHandler m_onChange;
    QPushButton* m_button;
    QToolButton* m_direction;
};

// The "Sort by" text and the direction button as the narrow table and the sort bar show them.
QString sortByText(const QString& currentLabel);
void setSortDirectionButton(QToolButton* button, bool ascending);

} // namespace quillora::widgets
