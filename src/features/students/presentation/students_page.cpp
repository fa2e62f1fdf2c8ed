/*
 * Shows the students section for the active school and draws it again when the school, the roles
 * or the language changes. Two watches store the school and roles in fields, and render turns
 * those into either a notice or an adaptive screen that picks the wide or narrow list.
 * registerStudentsPages hands the home shell a factory for the page.
 */
#include "features/students/presentation/students_page.h"

#include "core/adaptive/adaptive_screen.h"
#include "core/state/watch.h"
#include "core/widgets/interface_texts.h"
#include "core/widgets/language_follow.h"
#include "core/widgets/retire_widget.h"
#include "features/auth/domain/role_predicates.h"
#include "features/auth/presentation/current_person.h"
#include "features/home/presentation/section_pages.h"
#include "features/students/presentation/mobile/students_mobile.h"
#include "features/students/presentation/students_placeholder.h"
#include "features/students/presentation/wide/students_wide.h"

#include <QVBoxLayout>
#include <utility>

using namespace Qt::StringLiterals;

namespace quillora::students {

StudentsPage::StudentsPage(Push push, QWidget* parent)
    : QWidget(parent)
    , m_push(std::move(push))
    , m_layout(new QVBoxLayout(this))
{
    setObjectName(u"studentsPage"_s);
    m_layout->setContentsMargins(0, 0, 0, 0);
    state::watch(this, auth::activeSchoolIdProvider, [this](const std::optional<QString>& schoolId) {
        // An equal value is skipped only once something is drawn, because "no school" also equals
        // the field's initial state.
        if (schoolId == m_schoolId && m_content)
            return;
        m_schoolId = schoolId;
        render();
    });
    state::watch(this, auth::activeRolesProvider, [this](const QStringList& roles) {
        if (roles == m_roles && m_content)
            return;
        m_roles = roles;
        render();
    });
    // Until this is set, render returns at once, so watch callbacks that run during construction
    // only store their values and the first drawing uses both.
    m_started = true;
    render();
    // Drawn again in each new interface language.
    widgets::followLanguage(this, [this, first = true]() mutable {
        // The first call is skipped, as the page was drawn just above.
        if (!std::exchange(first, false))
            render();
    });
}

StudentsPage::~StudentsPage() = default;

void StudentsPage::render()
{
    if (!m_started)
        return;
    widgets::retireWidget(m_content);
    if (!m_schoolId) {
        const widgets::UiTexts& texts = widgets::uiTexts();
        m_content = makeStudentsPlaceholder(u"people"_s, texts.studentsPageNoActiveSchoolTitle(),
            texts.studentsPageNoActiveSchoolSubtitle(), u"studentsNoSchool"_s, this);
    } else {
        // The factories capture copies instead of the page, so a layout built later still gets the
        // values of this render.
        const QString schoolId = *m_schoolId;
        const QStringList roles = m_roles;
        const Push push = m_push;
        m_content = new adaptive::AdaptiveScreen(
            [schoolId, roles, push] {
                return std::make_unique<StudentsMobile>(schoolId, auth::canCreateStudent(roles), roles, push);
            },
            [push] { return std::make_unique<StudentsWide>(push); }, this);
        m_content->setObjectName(u"studentsScreen"_s);
    }
    m_layout->addWidget(m_content, 1);
}

void registerStudentsPages()
{
    home::registerSectionPage(home::AppSection::students,
        [](const home::SectionPageContext& context) { return std::make_unique<StudentsPage>(context.push); });
}

} // namespace quillora::students
