#pragma once

#include "core/state/async_value.h"
#include "core/widgets/mobile_sort.h"
#include "features/students/domain/student_view.h"
#include "features/students/presentation/mobile/student_pager.h"

#include <QList>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace quillora::widgets {
class FilterBar;
class MobileSortBar;
} // namespace quillora::widgets

namespace quillora::students {

// The students list on a narrow window: a search field and a print button, the students overview strip, the
// filter bar (class, gender, fees, status), the sort bar (student, code, class, fees), then the page's pupils
// grouped by class (one column below 600 pixels, two below 1000, else three) and the pager (25, 50 or 100 a
// page). A tile opens the pupil's detail page and the floating "Add" the enrolment page through `push`, where
// those pages are registered. A new sort or page size returns to the first page; a new search or filter keeps
// the page, held within the new page count.
class StudentsMobile : public QWidget {
    Q_OBJECT
public:
    using Push = std::function<void(std::unique_ptr<QWidget>)>;

    StudentsMobile(QString schoolId, bool mayCreate, QStringList roles, Push push, QWidget* parent = nullptr);
    ~StudentsMobile() override;

    // What the list shows now: every filtered, sorted row of all pages, and the page shown.
    const QList<StudentView>& matchingRows() const { return m_matching; }
    StudentPage shownPage() const { return m_shown; }
    // The title offered when printing now.
    QString composedTitle() const;
    bool isPrinting() const { return m_printing; }

    void setSearch(const QString& text);
    void setSelection(int filter, int option);
    void setSort(std::optional<widgets::MobileSort> sort);
    void setPage(int page);
    void setPageSize(int size);
    void print();

protected:
    void resizeEvent(QResizeEvent* event) override;
    // A new language places the floating "Add" at the size of its new text.
    void changeEvent(QEvent* event) override;

private:
    void rebuild();
    void renderContent(const QList<StudentView>& pageRows);
    void placeAddButton();
    int gridColumns() const;
    QWidget* tile(const StudentView& row, QWidget* parent);
    void open(const StudentView& row);
    void choosePageSize();
    void setPrinting(bool printing);

    QString m_schoolId;
    bool m_mayCreate;
    QStringList m_roles;
    Push m_push;
    state::AsyncValue<QList<StudentView>> m_rows;
    QString m_search;
    std::optional<widgets::MobileSort> m_sort;
    QList<int> m_selections;
    int m_page = 0;
    int m_pageSize = 25;
    bool m_printing = false;
    QList<StudentFilter> m_filters;
    QList<StudentView> m_matching;
    StudentPage m_shown;
    int m_columns = -1;

    QLineEdit* m_searchField;
    QToolButton* m_printButton;
    widgets::FilterBar* m_filterBar;
    widgets::MobileSortBar* m_sortBar;
    QVBoxLayout* m_contentColumn;
    QWidget* m_content = nullptr;
    QWidget* m_pageBar;
    QPushButton* m_pageSizeButton;
    QLabel* m_range;
    QLabel* m_pageText;
    QToolButton* m_previous;
    QToolButton* m_next;
    QPushButton* m_add = nullptr;
};

} // namespace quillora::students
