#pragma once

#include "core/utils/list_filter.h"

#include <QMargins>
#include <QStringList>
#include <QWidget>

#include <functional>

namespace quillora::widgets {

// The filters of a list (option 0 of each stands for no choice) as chips: one per filter that has a choice ("Label:
// Option", a tap changes it, the delete mark clears it) and "Add filter" while some filter has none. It never changes
// the choices itself: every choice goes to the change handler (filter index, option index) and the owner hands the bar
// the new choices.
class FilterBar : public QWidget {
    Q_OBJECT
public:
    using ChangeHandler = std::function<void(int filter, int option)>;

    FilterBar(ChangeHandler onChange, QMargins inset = {}, QWidget* parent = nullptr);

    // The bar shows the filters' labels; it runs none of their tests.
    template <class T> void setChoices(const QList<utils::ListFilter<T>>& filters, QList<int> chosen)
    {
        QList<utils::ListFilter<int>> shown;
        for (const utils::ListFilter<T>& filter : filters) {
            utils::ListFilter<int> labels {filter.label, {}};
            for (const utils::ListFilterOption<T>& option : filter.options)
                labels.options.append({option.label, {}});
            shown.append(std::move(labels));
        }
        setShown(std::move(shown), std::move(chosen));
    }

private:
    void setShown(QList<utils::ListFilter<int>> filters, QList<int> chosen);
    void rebuild();
    void add();
    void pick(int filter);
    int chosenOf(int filter) const;

    QList<utils::ListFilter<int>> m_filters;
    QList<int> m_chosen;
    ChangeHandler m_onChange;
    QWidget* m_chips;
};

} // namespace quillora::widgets
