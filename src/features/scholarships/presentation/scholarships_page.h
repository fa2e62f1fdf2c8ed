#pragma once

#include "features/scholarships/domain/scholarship.h"

#include "core/state/async_value.h"

#include <QFrame>
#include <QWidget>

#include <functional>
#include <optional>

class QLineEdit;
class QTabWidget;
class QVBoxLayout;

namespace quillora::widgets {
class FilterBar;
}

namespace quillora::scholarships {

// What a card of the Available list offers its viewer.
enum class CardAction { none, apply, recommend };

// The open scholarships, searched and filtered by basis and reward on the device.
class BrowseTab : public QWidget {
    Q_OBJECT
public:
    BrowseTab(CardAction action, std::optional<QString> activeSchoolId, QWidget* parent = nullptr);

    void setSearch(const QString& text);
    // Chooses option `option` of filter 0 (basis) or 1 (reward), as the filter bar does.
    void choose(int filter, int option);
    QList<Scholarship> shown() const;

private:
    void showFilters();
    void showList();

    CardAction m_action;
    std::optional<QString> m_schoolId;
    BrowseFilter m_filter;
    state::AsyncValue<QList<Scholarship>> m_list = state::AsyncValue<QList<Scholarship>>::loading();
    QLineEdit* m_search = nullptr;
    widgets::FilterBar* m_filters = nullptr;
    QVBoxLayout* m_cards = nullptr;
};

// One application: its scholarship, the pupil (or the status) and the status, which a school member may change.
class ApplicationTile : public QFrame {
    Q_OBJECT
public:
    ApplicationTile(const ScholarshipApplication& application, std::function<void(const QString&)> onStatus,
        QWidget* parent = nullptr);
};

// The scholarships section of everybody but organisations: Available, and a pupil's own applications or a
// school's; the school's leaders publish scholarships of their own.
class ScholarshipsPage : public QWidget {
    Q_OBJECT
public:
    explicit ScholarshipsPage(QWidget* parent = nullptr);

    QTabWidget* tabs() const { return m_tabs; }

private:
    void rebuild(const QString& shape);

    QVBoxLayout* m_layout = nullptr;
    QTabWidget* m_tabs = nullptr;
    QString m_shape;
};

} // namespace quillora::scholarships
