/*
 * Joins the features to the home shell by registering factories, so the shell can show pages whose
 * types it is not given. Some factories are written out here because they pass on parts of the
 * shell's context or combine widgets of several features; the other features register their own
 * pages through one call each or, for students and staff, two. Registering builds no page here:
 * each factory written in this file makes its widget when it is called, from the context of that
 * moment.
 */
#include "app/root/feature_pages.h"

#include "features/academics/presentation/academics_pages.h"
#include "features/academics/presentation/school_calendar_card.h"
#include "features/admissions/presentation/admissions_pages.h"
#include "features/assessment/presentation/assessment_pages.h"
#include "features/attendance/presentation/attendance_pages.h"
#include "features/broadsheets/presentation/academia_pages.h"
#include "features/class_results/presentation/class_results_pages.h"
#include "features/classes/presentation/classes_pages.h"
#include "features/console/presentation/platform_pages.h"
#include "features/dashboard/presentation/dashboard_page.h"
#include "features/departments/presentation/departments_pages.h"
#include "features/discipline/presentation/discipline_pages.h"
#include "features/finance/presentation/finance_pages.h"
#include "features/guidance/presentation/guidance_pages.h"
#include "features/home/presentation/section_pages.h"
#include "features/overview/presentation/overview_strips.h"
#include "features/profile/presentation/profile_page.h"
#include "features/promotion/presentation/promotion_pages.h"
#include "features/recycle_bin/presentation/recycle_bin_page.h"
#include "features/reportcards/presentation/report_cards_pages.h"
#include "features/scholarships/presentation/scholarships_pages.h"
#include "features/school/presentation/kyc_page.h"
#include "features/school/presentation/school_profile_page.h"
#include "features/school/presentation/school_profile_tabs.h"
#include "features/settings/presentation/recycle_bin_entry.h"
#include "features/settings/presentation/school_exam_classes_card.h"
#include "features/settings/presentation/school_external_results_card.h"
#include "features/settings/presentation/school_language_card.h"
#include "features/settings/presentation/school_subjects_card.h"
#include "features/settings/presentation/settings_pages.h"
#include "features/staff/presentation/staff_list_pages.h"
#include "features/staff/presentation/staff_record_pages.h"
#include "features/students/presentation/student_editor_pages.h"
#include "features/students/presentation/students_page.h"
#include "features/template_design/presentation/list/template_design_pages.h"
#include "features/timetable/presentation/timetable_pages.h"

#include <QVBoxLayout>

namespace quillora::app {

// startApplication calls this before it creates the root provider scope, so code added here may
// register factories but must not build widgets or read providers itself.
void registerFeaturePages()
{
    home::registerSectionPage(home::AppSection::profile, [](const home::SectionPageContext& context) {
        return std::make_unique<profile::ProfilePage>(context.schoolSwitcher);
    });
    // The verification page is registered as a part of the shell, not as a section, so it has no
    // AppSection value. Without an active school it is still built, with a null id.
    home::registerShellPart(home::ShellPart::verificationPage, [](const home::SectionPageContext& context) {
        return std::make_unique<school::KycPage>(context.activeSchoolId.value_or(QString()));
    });
    // As with the verification page, a missing active school reaches the view as a null QString
    // and not as an absent value.
    home::registerSectionPage(home::AppSection::schoolProfile, [](const home::SectionPageContext& context) {
        return std::make_unique<school::SchoolProfileView>(context.activeSchoolId.value_or(QString()), context.push);
    });
    // Profile tabs get a context of their own, whose school id is passed on without a fallback,
    // unlike the optional id in the section context.
    school::registerProfileTab(school::ProfileTab::calendar, [](const school::ProfileTabContext& context) {
        return std::make_unique<academics::SchoolCalendarCard>(context.schoolId, context.push);
    });
    // This tab stacks three cards of the settings feature in one plain container. They appear in
    // the order they are added to the column.
    school::registerProfileTab(school::ProfileTab::academicSetup, [](const school::ProfileTabContext& context) {
        // The unique_ptr owns the container until it is returned. The layout and the cards have
        // the container as parent, so they are deleted with it, also when a later card's
        // constructor throws.
        auto cards = std::make_unique<QWidget>();
        auto* column = new QVBoxLayout(cards.get());
        // No margins of its own, so the cards reach the edges of the container; only the 16 pixels
        // between them separate them.
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(16);
        column->addWidget(new settings::SchoolSubjectsCard(context.schoolId, cards.get()));
        column->addWidget(new settings::SchoolExamClassesCard(context.schoolId, cards.get()));
        column->addWidget(new settings::SchoolExternalResultsCard(context.schoolId, cards.get()));
        return cards;
    });
    // Whether the language may be edited is read from the context when the card is made and handed
    // over with the school id.
    school::registerProfileTab(school::ProfileTab::documents, [](const school::ProfileTabContext& context) {
        return std::make_unique<settings::SchoolLanguageCard>(context.schoolId, context.mayEditLanguage);
    });
    // The settings feature receives the recycle bin page as a factory taking the school id, so
    // this function is where the two features meet.
    settings::registerRecycleBinPage(
        [](const QString& schoolId) { return std::make_unique<recycle_bin::RecycleBinPage>(schoolId); });
    console::registerPlatformPages();
    academics::registerAcademicsPages();
    classes::registerClassesPages();
    settings::registerSettingsPages();
    departments::registerDepartmentsPages();
    students::registerStudentsPages();
    admissions::registerAdmissionsPages();
    attendance::registerAttendancePages();
    staff::registerStaffPages();
    // Students and staff each register in two calls, this one and an earlier one for students.
    // Dropping either call leaves the pages it registers out.
    students::registerStudentEditorPages();
    staff::registerStaffRecordPages();
    timetable::registerTimetablePages();
    class_results::registerClassResultsPages();
    reportcards::registerReportCardsPages();
    dashboard::registerDashboardPage();
    assessment::registerAssessmentPages();
    // Finance takes a factory for the fees strip, which belongs to the overview feature. This
    // factory returns a bare pointer, unlike the page factories above: the widget is owned by the
    // parent passed in, so the caller must give one or delete the strip itself.
    finance::registerFinancePages(
        [](const QString& school, QWidget* parent) { return new overview::FeesOverviewStrip(school, parent); });
    promotion::registerPromotionPages();
    template_design::registerTemplateDesignPages();
    broadsheets::registerAcademiaPages();
    discipline::registerDisciplinePages();
    guidance::registerGuidancePages();
    scholarships::registerScholarshipsPages();
}

} // namespace quillora::app
