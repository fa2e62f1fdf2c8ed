/*
 * Gives a register page its column and keeps a caller-owned RegisterFollowing in step with the
 * auth providers. Both watches store the new value before calling back, so a callback already
 * reads it from `following`.
 */
#include "features/attendance/presentation/register_page_frame.h"

#include "core/state/watch.h"
#include "core/widgets/page_column.h"
#include "features/auth/presentation/current_person.h"

#include <QVBoxLayout>
#include <QWidget>

namespace quillora::attendance {

QVBoxLayout* registerPageColumn(QWidget* page)
{
    QVBoxLayout* column = widgets::fillWithPageColumn(page, 1160);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(16);
    // Content has to be inserted ahead of this stretch to stay at the top; addWidget would append
    // below it.
    column->addStretch(1);
    return column;
}

void followSchoolAndRoles(QWidget* page, RegisterFollowing& following, std::function<bool()> shown,
    std::function<void()> schoolChanged, std::function<void()> rolesChanged)
{
    // `following` is captured by reference, so it must live as long as the watches do.
    state::watch(page, auth::activeSchoolIdProvider,
        [&following, shown = std::move(shown), schoolChanged = std::move(schoolChanged)](
            const std::optional<QString>& schoolId) {
            // The same school is skipped only while the page is shown. A first value of none
            // equals the stored default, yet schoolChanged still runs if shown() is false.
            if (schoolId == following.schoolId && shown())
                return;
            following.schoolId = schoolId;
            schoolChanged();
        });
    state::watch(page, auth::activeRolesProvider,
        [&following, rolesChanged = std::move(rolesChanged)](const QStringList& roles) {
            if (roles == following.roles)
                return;
            following.roles = roles;
            rolesChanged();
        });
}

} // namespace quillora::attendance
