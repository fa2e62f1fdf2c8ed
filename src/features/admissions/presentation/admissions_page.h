#pragma once

#include "core/state/async_value.h"
#include "features/admissions/domain/admission.h"
#include "features/admissions/domain/admission_filters.h"

#include <QList>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace quillora::state {
class Watch;
}

namespace quillora::widgets {
class FilterBar;
class PageHeader;
template <class T> class PaginatedTable;
} // namespace quillora::widgets

namespace quillora::admissions {

// The admissions section: the active school's applications under its admissions overview, narrowed by year,
// level and status, as a paged table on wide windows and a list below 600 pixels. Tapping an application opens
// its detail; the office takes new applications, and a principal, secretary or IT officer admits several open
// ones at once in selection mode. Everybody who reaches the page prints the admission list and a blank form.
class AdmissionsPage : public QWidget {
    Q_OBJECT
public:
    using Push = std::function<void(std::unique_ptr<QWidget>)>;

    explicit AdmissionsPage(Push push = {}, QWidget* parent = nullptr);
    ~AdmissionsPage() override;

    // The page's actions, as its controls run them.
    // Sets filter 0 (year), 1 (level) or 2 (status) to the option at `option` of its list (0: all).
    void chooseFilter(int filter, int option);
    void toggleSelectionMode();
    void toggle(const QString& id);
    void admitSelected();
    void printList();
    void printBlank();
    void newApplication();
    void open(const Admission& application);

    const AdmissionFilters& filters() const { return m_filters; }
    bool selectionMode() const { return m_selectionMode; }
    const QSet<QString>& selectedIds() const { return m_selected; }
    bool busy() const { return m_busy; }
    // The loaded applications (empty while loading or after an error) and those the filters keep.
    QList<Admission> loaded() const;
    QList<Admission> filtered() const;
    // The year, level and status filters as the bar shows them, "All" first in each.
    QList<utils::ListFilter<Admission>> listFilters() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void follow();
    void render();
    void refresh();
    void buildData();
    QWidget* buildHeader(QWidget* parent);
    QWidget* buildList(const QList<Admission>& rows, QWidget* parent);
    void placeFloating();
    bool narrow() const;
    QList<int> chosenFilters() const;

    Push m_push;
    std::optional<QString> m_schoolId;
    QStringList m_roles;
    state::AsyncValue<QList<Admission>> m_rows;
    state::Watch* m_watch = nullptr;
    AdmissionFilters m_filters;
    bool m_selectionMode = false;
    QSet<QString> m_selected;
    bool m_busy = false;
    std::optional<bool> m_builtNarrow;

    QVBoxLayout* m_column = nullptr;
    QWidget* m_body = nullptr;
    widgets::PageHeader* m_header = nullptr;
    QToolButton* m_select = nullptr;
    QWidget* m_data = nullptr;
    QVBoxLayout* m_dataLayout = nullptr;
    widgets::FilterBar* m_filterBar = nullptr;
    widgets::PaginatedTable<Admission>* m_table = nullptr;
    QWidget* m_listHolder = nullptr;
    int m_shownKind = -1;
    QWidget* m_bulkBar = nullptr;
    QLabel* m_bulkCount = nullptr;
    QPushButton* m_bulkAdmit = nullptr;
    QToolButton* m_floating = nullptr;
};

} // namespace quillora::admissions
