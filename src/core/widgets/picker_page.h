#pragma once

#include "core/widgets/outcome.h"
#include "core/widgets/picker_option.h"

#include <QPointer>
#include <QWidget>

#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace quillora::widgets {

// The full-screen chooser over a window: a bar with a close button and the title, a search field, and the
// options that match the search. For one value a tap answers that row's index; for several a tap ticks or
// unticks a row and the "Add (n)" button answers the chosen keys. Closing, Escape or the window going
// answer nothing.
class PickerPage : public QWidget {
    Q_OBJECT
public:
    enum class Mode { one, many };

    PickerPage(QWidget* window, Mode mode, QString title, QList<PickerRow> rows, QList<int> keys, QList<int> chosen,
        std::shared_ptr<detail::Outcome> outcome);
    ~PickerPage() override;

    QLineEdit* searchField() const { return m_search; }
    QList<int> chosen() const { return m_chosen; }
    // The rows that match the search now, by index.
    QList<int> visibleRows() const { return m_visible; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void refilter();
    void buildMore();
    void tap(int row);
    void refreshChosen();
    void close(std::optional<QVariant> answer);

    Mode m_mode;
    QList<PickerRow> m_rows;
    QList<int> m_keys;
    QList<int> m_chosen;
    QList<int> m_visible;
    int m_built = 0;
    std::shared_ptr<detail::Outcome> m_outcome;
    QLineEdit* m_search;
    QScrollArea* m_scroll;
    QWidget* m_list;
    QVBoxLayout* m_listLayout;
    QLabel* m_noMatches;
    QPushButton* m_clearAll = nullptr;
    QPushButton* m_add = nullptr;
};

} // namespace quillora::widgets
