/*
 * Decides which attendance views a person may open and shows one of them, with a selector above it
 * when there is a choice. Role, window size, language and selector changes all end in render(),
 * which rebuilds the selector every time but replaces the page only when the view itself changes.
 * A half-used page therefore survives a resize or a language switch.
 */
#include "features/attendance/presentation/attendance_shell.h"

#include "core/adaptive/adaptive_screen.h"
#include "core/adaptive/window_size_watch.h"
#include "core/state/watch.h"
#include "core/theme/typography.h"
#include "core/widgets/interface_texts.h"
#include "core/widgets/kit.h"
#include "core/widgets/retire_widget.h"
#include "features/attendance/presentation/attendance_page.h"
#include "features/attendance/presentation/class_attendance_page.h"
#include "features/attendance/presentation/class_stats_page.h"
#include "features/attendance/presentation/segmented_choice.h"
#include "features/auth/domain/role_predicates.h"
#include "features/auth/presentation/current_person.h"

#include <QLabel>
#include <QVBoxLayout>
#include <utility>

using namespace Qt::StringLiterals;

namespace quillora::attendance {

AttendanceShell::AttendanceShell(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(u"attendanceShell"_s);
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    state::watch(this, auth::activeRolesProvider, [this](const QStringList& roles) {
        // Equal roles are skipped only once something has been drawn. Without the second test, a
        // person with no roles would match the initial empty list and see a blank shell.
        if (roles == m_roles && (m_page || m_selector))
            return;
        m_roles = roles;
        render();
    });
    new adaptive::WindowSizeWatch(this, [this](QSize) {
        const bool mobile = adaptive::AdaptiveScreen::isMobile(this);
        if (mobile == m_mobile)
            return;
        // Stored before rendering because render() passes it to the selector.
        m_mobile = mobile;
        render();
    });
    // Drawn again in each new interface language.
    widgets::followLanguage(this, [this, first = true]() mutable {
        // The first call is swallowed, so only later ones redraw; the flag lives in the lambda,
        // which is why it is mutable.
        if (!std::exchange(first, false))
            render();
    });
}

// Roles can qualify for both groups, giving three views, and the order here is also the order of
// the segments.
QList<AttendanceShell::View> AttendanceShell::offeredViews(const QStringList& roles)
{
    QList<View> views;
    if (auth::canViewSchoolAttendance(roles))
        views.append(View::school);
    if (auth::canViewClassAttendance(roles))
        views.append({View::classes, View::stats});
    return views;
}

// A pick counts only while it is still offered. If stats was picked and the roles now allow only
// school, school is shown; m_picked is left as it was, so stats returns once the roles offer it
// again.
std::optional<AttendanceShell::View> AttendanceShell::currentView(
    const QList<View>& offered, std::optional<View> picked)
{
    if (picked && offered.contains(*picked))
        return picked;
    // School comes before classes as the default; stats is never preferred here and normally
    // appears only when picked.
    for (const View view : {View::school, View::classes}) {
        if (offered.contains(view))
            return view;
    }
    return offered.isEmpty() ? std::nullopt : std::optional(offered.first());
}

void AttendanceShell::render()
{
    const QList<View> offered = offeredViews(m_roles);
    const std::optional<View> view = currentView(offered, m_picked);
    const widgets::UiTexts& texts = widgets::uiTexts();

    widgets::retireWidget(m_selector);
    if (offered.size() > 1) {
        QList<std::pair<QString, QString>> segments;
        for (const View offeredView : offered) {
            switch (offeredView) {
            case View::school:
                segments.append({texts.navAttendance(), u"attendanceShellSchool"_s});
                break;
            case View::classes:
                segments.append({texts.classAttTitle(), u"attendanceShellClasses"_s});
                break;
            case View::stats:
                segments.append({texts.classAttStatsTitle(), u"attendanceShellStats"_s});
                break;
            }
        }
        auto* holder = new QWidget(this);
        holder->setObjectName(u"attendanceShellSelector"_s);
        auto* holderColumn = new QVBoxLayout(holder);
        holderColumn->setContentsMargins(24, 16, 24, 0);
        // With more than one view offered, currentView returns a member of the list, so the
        // dereference is valid and indexOf finds it. Segments were added in the same order, so
        // indexes match in both directions.
        holderColumn->addWidget(makeSegmentedChoice(
            segments, int(offered.indexOf(*view)),
            [this, offered](int index) {
                m_picked = offered.value(index);
                // Rendering retires the very selector that is calling back, so it is queued to run
                // after the click has been handled. Using the shell as context drops the call if
                // the shell is destroyed first.
                QMetaObject::invokeMethod(
                    this, [this] { render(); }, Qt::QueuedConnection);
            },
            holder, m_mobile));
        m_selector = holder;
        m_column->insertWidget(0, m_selector);
    }

    // Keeps the current page and its state when only the selector needed redrawing.
    if (m_page && view == m_shown)
        return;
    widgets::retireWidget(m_page);
    m_shown = view;
    // No view is offered to these roles, so a note takes the page's place; it is stored in m_page
    // and is retired like any page when roles change.
    if (!view) {
        auto* note = widgets::makeLabel(&widgets::UiTexts::attendanceSchoolOnlyDm, theme::TextStyle::bodyLarge, this);
        note->setObjectName(u"attendanceShellNone"_s);
        note->setAlignment(Qt::AlignCenter);
        note->setWordWrap(true);
        m_page = note;
    } else if (*view == View::school) {
        m_page = new AttendancePage(this);
    } else if (*view == View::classes) {
        m_page = new ClassAttendancePage(this);
    } else {
        m_page = new ClassStatsPage(this);
    }
    // The page is added after the selector, which is always inserted at index 0, and its stretch
    // gives it the remaining height.
    m_column->addWidget(m_page, 1);
}

} // namespace quillora::attendance
