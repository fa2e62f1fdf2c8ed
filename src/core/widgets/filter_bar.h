#pragma once

#include <QMargins>
#include <QStringList>
#include <QWidget>

#include <functional>

namespace quillora::widgets {

// One filter as the bar shows it: its label and its options' labels. Option 0 stands for no choice (the
// first option of every filter is the one for all items).
struct FilterSpec {
    QString label;
    QStringList options;
};

// The filters of a list as chips: one per filter that has a choice ("Label: Option", a tap changes it, the
// delete mark clears it) and "Add filter" while some filter has none. It never changes the choices itself:
// every choice goes to the change handler (filter index, option index) and the owner hands the bar the new
// choices.
class FilterBar : public QWidget {
    Q_OBJECT
public:
    using ChangeHandler = std::function<void(int filter, int option)>;

    FilterBar(QList<FilterSpec> filters, QList<int> chosen, ChangeHandler onChange, QMargins inset = {},
        QWidget* parent = nullptr);

    void setChoices(QList<FilterSpec> filters, QList<int> chosen);

private:
    void rebuild();
    void add();
    void pick(int filter);
    int chosenOf(int filter) const;

    QList<FilterSpec> m_filters;
    QList<int> m_chosen;
    ChangeHandler m_onChange;
    QWidget* m_chips;
};

} // namespace quillora::widgets
