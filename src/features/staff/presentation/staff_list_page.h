#pragma once

#include "core/state/async_value.h"
#include "core/widgets/language_follow.h"
#include "core/widgets/mobile_sort.h"
#include "features/staff/domain/staff_choices.h"
#include "features/staff/domain/staff_member.h"

#include <QCoro/QCoroTask>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QLineEdit;
class QVBoxLayout;

namespace quillora::state {
class Watch;
}

namespace quillora::staff {

// The school's staff: everybody holding an active role in the active school, with a search, a role filter, a
// table on wide windows and role groups on narrow ones, printing, the ways to add staff and the removed staff
// with their restoration. What the user may do follows their roles (the staff predicates). Records open in the
// registered staff detail page through `push`.
class StaffPage : public QWidget {
    Q_OBJECT
public:
    using Push = std::function<void(std::unique_ptr<QWidget>)>;

    // `title` (a message, shown in each language) none: "Staff"; `roleFilter` "all" or a role code.
    StaffPage(std::optional<widgets::Message> title, QString roleFilter, Push push, QWidget* parent = nullptr);
    ~StaffPage() override;

    // The state and flows, for tests.
    const QString& roleFilter() const { return m_roleFilter; }
    void setRoleFilter(const QString& roleFilter);
    void setSearch(const QString& text);
    QList<StaffMember> shownEntries() const;
    void openStaff(const StaffMember& member);
    QCoro::Task<> addSupportStaff();
    QCoro::Task<> showRemovedStaff();
    void openRegistration();
    void openImport();

protected:
    void resizeEvent(QResizeEvent* event) override;
    // A new language makes the header and the list again: their counts and groups are composed texts.
    void changeEvent(QEvent* event) override;

private:
    void follow();
    void renderHeader();
    void renderList();
    bool mayOpenRecords() const;

    std::optional<widgets::Message> m_title;
    QString m_pageFilter;
    QString m_roleFilter;
    QString m_search;
    std::optional<widgets::MobileSort> m_sort;
    Push m_push;

    std::optional<QString> m_schoolId;
    QStringList m_roles;
    bool m_separate = false;
    state::AsyncValue<QList<StaffMember>> m_staff;
    QList<RemovedPerson> m_removed;
    state::Watch* m_staffWatch = nullptr;
    state::Watch* m_removedWatch = nullptr;
    bool m_narrow = false;

    QVBoxLayout* m_column = nullptr;
    QWidget* m_header = nullptr;
    QWidget* m_strip = nullptr;
    QLineEdit* m_searchField = nullptr;
    QWidget* m_list = nullptr;
};

} // namespace quillora::staff
