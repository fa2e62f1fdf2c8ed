#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace quillora::utils {

// One option of a list filter: its label and the test a row passes; without a test it lets every row through.
template <class T> struct ListFilterOption {
    QString label;
    std::function<bool(const T&)> test;
};

// One filter of a list: its name and its options, the first of which stands for all rows. A choice is an index
// into the options; one below 0 or at or beyond them counts as no choice. Every list (the paginated table, the
// filter bar, the pupils' and the subjects' lists) takes its filters in this one shape.
template <class T> struct ListFilter {
    QString label;
    QList<ListFilterOption<T>> options;

    QStringList optionLabels() const
    {
        QStringList labels;
        labels.reserve(options.size());
        for (const ListFilterOption<T>& option : options)
            labels.append(option.label);
        return labels;
    }

    // Whether `row` passes the option at `chosen`.
    bool passes(const T& row, int chosen) const
    {
        if (chosen < 0 || chosen >= options.size() || !options[chosen].test)
            return true;
        return options[chosen].test(row);
    }
};

// Whether `row` passes the chosen option of every filter that has a choice.
template <class T> bool passesAll(const QList<ListFilter<T>>& filters, const QList<int>& chosen, const T& row)
{
    for (qsizetype i = 0; i < filters.size() && i < chosen.size(); ++i)
        if (!filters[i].passes(row, chosen[i]))
            return false;
    return true;
}

// The rows, in their given order, that pass every filter's chosen option.
template <class T>
QList<T> applyListFilters(const QList<T>& rows, const QList<ListFilter<T>>& filters, const QList<int>& chosen)
{
    QList<T> kept;
    for (const T& row : rows)
        if (passesAll(filters, chosen, row))
            kept.append(row);
    return kept;
}

// The labels of the chosen options beyond each filter's first ("all") one, in the filters' order.
template <class T> QStringList chosenOptionLabels(const QList<ListFilter<T>>& filters, const QList<int>& chosen)
{
    QStringList labels;
    for (qsizetype i = 0; i < filters.size() && i < chosen.size(); ++i)
        if (chosen[i] > 0 && chosen[i] < filters[i].options.size())
            labels.append(filters[i].options[chosen[i]].label);
    return labels;
}

} // namespace quillora::utils
