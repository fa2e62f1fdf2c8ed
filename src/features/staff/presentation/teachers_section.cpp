/*
 * Chooses between two staff pages by the signed-in user's active roles and swaps them when the
 * answer changes. The constructor creates no page itself; the roles watch calls show(), which
 * does. The layout is therefore set up before the watch starts.
 */
#include "features/staff/presentation/teachers_section.h"

#include "core/state/watch.h"
#include "core/widgets/interface_texts.h"
#include "core/widgets/retire_widget.h"
#include "features/auth/domain/role_predicates.h"
#include "features/auth/presentation/current_person.h"
#include "features/staff/presentation/department_teachers_page.h"
#include "features/staff/presentation/staff_list_page.h"

#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace quillora::staff {

TeachersSection::TeachersSection(Push push, QWidget* parent)
    : QWidget(parent)
    , m_push(std::move(push))
{
    setObjectName(u"teachersSection"_s);
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    state::watch(
        this, auth::activeRolesProvider, [this](const QStringList& roles) { show(auth::canViewAllStaff(roles)); });
}

void TeachersSection::show(bool allStaff)
{
    // The starting value -1 equals neither 0 nor 1, so the first call builds a page. Later role
    // changes with the same answer keep the current page and its state.
    if (int(allStaff) == m_showsAllStaff)
        return;
    m_showsAllStaff = int(allStaff);
    widgets::retireWidget(m_shown);
    std::unique_ptr<QWidget> page;
    if (allStaff) {
        // m_push is copied, not moved, because a later swap back needs it again.
        page = std::make_unique<StaffPage>(&widgets::UiTexts::navTeachers, u"teacher"_s, m_push);
        page->setObjectName(u"staff-teachers"_s);
    } else {
        page = std::make_unique<DepartmentTeachersPage>();
    }
    m_shown = page.release();
    m_shown->setParent(this);
    m_layout->addWidget(m_shown);
    m_shown->show();
}

} // namespace quillora::staff
