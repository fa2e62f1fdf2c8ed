#pragma once

#include "l10n/app_localization_messages.h"

#include <QString>
#include <QVariant>

namespace quillora::l10n {

namespace detail {
class Rendering;
}

// A value put into a message: its ordinary text form is used, so numbers, dates and amounts appear exactly as
// the caller formatted them; an empty QVariant prints as "null".
using MessageValue = QVariant;

// The message catalogue: every text a screen shows or a document prints. The plain messages are the getters
// of AppLocalizationMessages, one per key of the message table; the messages with values are below. A
// catalogue is English, French, or bilingual (both joined, for printed documents), and is immutable.
class AppLocalizations : public AppLocalizationMessages {
public:
    // "en" for the English and the bilingual catalogue, "fr" for the French one.
    [[nodiscard]] virtual QString localeName() const = 0;

    // Values filled into each language's template; the bilingual catalogue merges the two templates.
    [[nodiscard]] QString acLoading(const MessageValue& classesDone, const MessageValue& classesInAll) const;
    [[nodiscard]] QString admissionsBulkDone(const MessageValue& admitted, const MessageValue& failed) const;
    [[nodiscard]] QString admissionsLetterBody(
        const MessageValue& student, const MessageValue& className, const MessageValue& school) const;
    [[nodiscard]] QString admissionsLetterGreeting(const MessageValue& name) const;
    [[nodiscard]] QString admissionsListAdmittedCount(const MessageValue& count) const;
    [[nodiscard]] QString assignSaveCount(const MessageValue& changes) const;
    [[nodiscard]] QString assignUnassignedWarning(
        const MessageValue& withoutTeacher, const MessageValue& classSubjects) const;
    [[nodiscard]] QString attendanceClassMarkedLine(const MessageValue& absent, const MessageValue& late,
        const MessageValue& marked, const MessageValue& classSize) const;
    [[nodiscard]] QString attendanceSchoolDayTotals(
        const MessageValue& absent, const MessageValue& classesNotFullyMarked, const MessageValue& late) const;
    [[nodiscard]] QString attendanceStudentTotals(const MessageValue& absent, const MessageValue& days,
        const MessageValue& excused, const MessageValue& late, const MessageValue& present) const;
    [[nodiscard]] QString binDeletedBy(const MessageValue& who, const MessageValue& when) const;
    [[nodiscard]] QString binRestorePartial(const MessageValue& restored, const MessageValue& notRestored) const;
    [[nodiscard]] QString calendarDaysLeft(const MessageValue& name, const MessageValue& days) const;
    [[nodiscard]] QString calendarFeeModeSaved(const MessageValue& updated) const;
    [[nodiscard]] QString calendarSaved(const MessageValue& updated) const;
    [[nodiscard]] QString calendarSaveFailed(const MessageValue& error) const;
    [[nodiscard]] QString calendarYearAdded(const MessageValue& label) const;
    [[nodiscard]] QString calendarYearEndsOn(const MessageValue& date) const;
    [[nodiscard]] QString feeSetupCharged(const MessageValue& students, const MessageValue& period) const;
    [[nodiscard]] QString gradesMarkFieldLabel(const MessageValue& maximum, const MessageValue& label) const;
    [[nodiscard]] QString groupSummary(const MessageValue& compulsory, const MessageValue& electives) const;
    [[nodiscard]] QString guidanceNoteMeta(const MessageValue& firstPart, const MessageValue& secondPart) const;
    [[nodiscard]] QString messagesReachable(const MessageValue& reachable, const MessageValue& members) const;
    [[nodiscard]] QString messagesStatusReadBySome(const MessageValue& readers, const MessageValue& recipients) const;
    // The other side of a conversation was last seen so many minutes ago, at a time, on a day.
    [[nodiscard]] QString messagesLastSeenMinutes(const MessageValue& minutes) const;
    [[nodiscard]] QString messagesLastSeenAt(const MessageValue& time) const;
    [[nodiscard]] QString messagesLastSeenDay(const MessageValue& day) const;
    [[nodiscard]] QString missingMarkedOf(const MessageValue& marked, const MessageValue& expected) const;
    [[nodiscard]] QString myElectivesChosen(const MessageValue& name, const MessageValue& chosen) const;
    [[nodiscard]] QString parentChildAttendanceSummary(
        const MessageValue& present, const MessageValue& rate, const MessageValue& sessions) const;
    [[nodiscard]] QString parentChildReportRow(const MessageValue& average, const MessageValue& label) const;
    [[nodiscard]] QString parentChildrenConnectedSuccess(const MessageValue& school, const MessageValue& child) const;
    [[nodiscard]] QString parentFeesPaidOf(const MessageValue& due, const MessageValue& paid) const;
    [[nodiscard]] QString printLetterheadCode(const MessageValue& schoolCode) const;
    [[nodiscard]] QString printPageOf(const MessageValue& page, const MessageValue& pages) const;
    [[nodiscard]] QString printPrintedByOn(const MessageValue& who, const MessageValue& when) const;
    [[nodiscard]] QString pwResetCodeSteps(const MessageValue& person, const MessageValue& login) const;
    [[nodiscard]] QString reportCardsPageDialogPosition(
        const MessageValue& name, const MessageValue& position, const MessageValue& classSize) const;
    [[nodiscard]] QString reportCardsPageStudentSummary(
        const MessageValue& average, const MessageValue& passed, const MessageValue& subjects) const;
    [[nodiscard]] QString reportCardsViewerTitle(const MessageValue& firstPart, const MessageValue& secondPart) const;
    [[nodiscard]] QString seqDatesOf(const MessageValue& name) const;
    [[nodiscard]] QString seqDatesSetFor(const MessageValue& levels) const;
    [[nodiscard]] QString seqDeleteConfirm(const MessageValue& name) const;
    [[nodiscard]] QString seqEditTitle(const MessageValue& name) const;
    [[nodiscard]] QString seqWeightChip(const MessageValue& weight) const;
    [[nodiscard]] QString seqWindowLine(
        const MessageValue& opens, const MessageValue& closes, const MessageValue& locks) const;
    [[nodiscard]] QString settingsSubjectChip(const MessageValue& coefficient, const MessageValue& subject) const;
    [[nodiscard]] QString staffImportPartialFailure(const MessageValue& imported, const MessageValue& error) const;
    [[nodiscard]] QString staffImportReadySummary(const MessageValue& ready, const MessageValue& withProblems) const;
    [[nodiscard]] QString studentDetailAttendanceValue(const MessageValue& present, const MessageValue& sessions) const;
    [[nodiscard]] QString studentImportRowSummary(const MessageValue& ready, const MessageValue& withProblems) const;
    [[nodiscard]] QString signUpConfirmBody(const MessageValue& email) const;
    [[nodiscard]] QString subClassAppBarTitle(const MessageValue& secondPart, const MessageValue& firstPart) const;
    [[nodiscard]] QString subjectChoiceSummary(const MessageValue& name, int subjects) const;
    [[nodiscard]] QString syncPanelRowsSyncedLocally(const MessageValue& table, const MessageValue& rows) const;
    [[nodiscard]] QString recordTypeToConfirm(const MessageValue& name) const;
    [[nodiscard]] QString subjectChoiceUpTo(const MessageValue& maximum) const;
    [[nodiscard]] QString studentPhotoUploadFailed(const MessageValue& error) const;
    [[nodiscard]] QString studentPhotoSaveFailed(const MessageValue& error) const;
    [[nodiscard]] QString materialSheetByAuthors(const MessageValue& authors) const;
    [[nodiscard]] QString materialSheetRemoveBody(const MessageValue& title) const;
    [[nodiscard]] QString materialSheetRemoveFailed(const MessageValue& error) const;
    [[nodiscard]] QString libraryUploadFailed(const MessageValue& error) const;
    [[nodiscard]] QString libraryReviewLoadError(const MessageValue& error) const;
    [[nodiscard]] QString libraryReviewActionFailed(const MessageValue& error) const;
    [[nodiscard]] QString tableSortedBy(const MessageValue& column) const;
    [[nodiscard]] QString tableRangeOfTotal(
        const MessageValue& firstRow, const MessageValue& lastRow, const MessageValue& rows) const;
    [[nodiscard]] QString timetableCellDialogTitle(const MessageValue& day, const MessageValue& period) const;
    [[nodiscard]] QString tplBornAt(const MessageValue& date, const MessageValue& place) const;
    [[nodiscard]] QString tplPositionValue(const MessageValue& position, const MessageValue& classSize) const;
    [[nodiscard]] QString tplPreviewFailed(const MessageValue& error) const;

    // The own profile, two-step sign-in and reset codes issued by the school (account_messages.cpp).
    [[nodiscard]] QString pwResetConfirmTitle(const MessageValue& name) const;
    [[nodiscard]] QString pwResetConfirmBody(const MessageValue& name) const;
    [[nodiscard]] QString pwResetCodeTitle(const MessageValue& name) const;
    [[nodiscard]] QString pwResetValidUntil(const MessageValue& date) const;
    [[nodiscard]] QString pwResetNoAccount(const MessageValue& name) const;
    [[nodiscard]] QString commonCouldNotComplete(const MessageValue& error) const;
    [[nodiscard]] QString profilePhotoFileType() const;
    [[nodiscard]] QString securityChallengePrompt() const;

    // The print layer's lines with one value: the letterhead's contacts, the footer without a printer's name,
    // the record count of a printed list, a document that could not be prepared, a picture that is too large
    // and an upload that failed.
    [[nodiscard]] QString printTelephone(const MessageValue& phone) const;
    [[nodiscard]] QString printEmailLine(const MessageValue& email) const;
    [[nodiscard]] QString printPrintedOn(const MessageValue& when) const;
    [[nodiscard]] QString printRecordCount(const MessageValue& records) const;
    [[nodiscard]] QString printPrepareFailed(const MessageValue& error) const;
    [[nodiscard]] QString printProgressPages(int done, int total) const;
    [[nodiscard]] QString printProgressPreparing() const;
    [[nodiscard]] QString printProgressSending() const;
    [[nodiscard]] QString schoolBrandingTooLarge(const MessageValue& megabytes) const;
    [[nodiscard]] QString schoolBrandingUploadFailed(const MessageValue& error) const;

    // The school profile, its editor and the recycle bin, texts without a catalogue key (school_messages.cpp).
    [[nodiscard]] QString schoolProfileUpdateFailed(const MessageValue& error) const;
    [[nodiscard]] QString schoolProfileSaveFailed(const MessageValue& error) const;
    [[nodiscard]] QString binDeletedOn(const MessageValue& when) const;
    [[nodiscard]] QString binRestoreTitle(const MessageValue& title) const;
    [[nodiscard]] QString binRestoreBody(const MessageValue& records) const;
    [[nodiscard]] QString binRestored(const MessageValue& restored) const;

    // The verification page (kyc_messages.cpp).
    [[nodiscard]] QString kycReturnedForChanges(const MessageValue& reason) const;
    [[nodiscard]] QString kycStillRequired(const MessageValue& items) const;
    [[nodiscard]] QString kycDocOptional(const MessageValue& kind) const;
    [[nodiscard]] QString kycSaveFailed(const MessageValue& error) const;
    [[nodiscard]] QString kycSubmitFailed(const MessageValue& error) const;
    [[nodiscard]] QString kycUploaded(const MessageValue& fileName) const;
    [[nodiscard]] QString kycPendingBody(const MessageValue& schoolName) const;

    // The settings page and the school settings cards (settings_messages.cpp).
    [[nodiscard]] QString settingsSchoolLanguageFailed(const MessageValue& error) const;
    [[nodiscard]] QString legalLastUpdated(const MessageValue& date) const;

    // The spreadsheet imports (import_messages.cpp).
    [[nodiscard]] QString importButtonCount(const MessageValue& ready) const;
    [[nodiscard]] QString staffImportHowToBody(const MessageValue& roles) const;
    [[nodiscard]] QString importStatusImported() const;
    [[nodiscard]] QString studentImportNoNameColumn() const;
    [[nodiscard]] QString staffImportNoNameColumn() const;
    [[nodiscard]] QString staffImportErrorRoleNotAllowed() const;
    [[nodiscard]] QString importFileNotWorkbook() const;
    [[nodiscard]] QString importFileTooLarge() const;
    [[nodiscard]] QString importFileTooManyRows() const;
    [[nodiscard]] QString importFileTooManyColumns() const;

    // The class pages: a level's add dialog, a record's delete title and notice, a class's printed list, a
    // pupil's subject choice, a teacher and a room line, a period choice, a second lesson in one slot
    // (class_messages.cpp).
    [[nodiscard]] QString classesAddSubClassTo(const MessageValue& level) const;
    [[nodiscard]] QString recordDeleteTitle(const MessageValue& name) const;
    [[nodiscard]] QString recordWasDeleted(const MessageValue& name) const;
    [[nodiscard]] QString subClassPrintTitle(const MessageValue& name) const;
    [[nodiscard]] QString subjectChoiceAtMost(const MessageValue& maximum) const;
    [[nodiscard]] QString subjectChoiceSaved(const MessageValue& name) const;
    [[nodiscard]] QString subjectChoiceTitle(const MessageValue& name) const;
    [[nodiscard]] QString subClassTeacherLine(const MessageValue& name) const;
    [[nodiscard]] QString subClassRoomLine(const MessageValue& room) const;
    [[nodiscard]] QString subClassPeriodOption(const MessageValue& period) const;
    [[nodiscard]] QString subClassSlotTaken() const;

    // The subjects, subject groups and departments pages (academic_setup_messages.cpp).
    [[nodiscard]] QString groupSaved(const MessageValue& name) const;
    [[nodiscard]] QString groupEditTitle(const MessageValue& name) const;
    [[nodiscard]] QString groupSubjectsOf(const MessageValue& name) const;
    [[nodiscard]] QString groupDeleteMessage(const MessageValue& name) const;
    [[nodiscard]] QString groupOpenTo(const MessageValue& levels) const;
    [[nodiscard]] QString groupMaxElectives(const MessageValue& maximum) const;
    [[nodiscard]] QString departmentsHodNamed(const MessageValue& name) const;
    [[nodiscard]] QString departmentsDeleteWithSubjects(const MessageValue& count) const;
    [[nodiscard]] QString departmentsHeadDialogTitle(const MessageValue& name) const;
    [[nodiscard]] QString deptDetailHodNamed(const MessageValue& name) const;
    [[nodiscard]] QString deptDetailSubjectCoefficient(const MessageValue& coefficient) const;
    [[nodiscard]] QString deptDetailStaffCode(const MessageValue& code) const;
    [[nodiscard]] QString deptDetailNoteByAuthor(const MessageValue& name) const;

    // The dashboard's missing-marks card (results_messages.cpp).
    [[nodiscard]] QString missingMarksCardCount(const MessageValue& rows) const;
    [[nodiscard]] QString missingMarksCardLocked(const MessageValue& locked) const;

    // The staff list, staff registration and the staff sign-up details (staff_list_messages.cpp).
    [[nodiscard]] QString staffCredentialsHandOver(const MessageValue& name) const;
    [[nodiscard]] QString staffOnStaffCount(int count) const;
    [[nodiscard]] QString staffRemovedButton(const MessageValue& count) const;
    [[nodiscard]] QString staffBackOnStaff(const MessageValue& name) const;

    // The pupil and staff record pages, staff pay and admissions (record_page_messages.cpp).
    [[nodiscard]] QString recordRemovedFromSchool(const MessageValue& name) const;
    [[nodiscard]] QString recordActionFailed(const MessageValue& error) const;
    [[nodiscard]] QString studentRemoveTitle(const MessageValue& name) const;
    [[nodiscard]] QString studentBackOnRolls(const MessageValue& name) const;
    [[nodiscard]] QString studentDeleteTitle(const MessageValue& name) const;
    [[nodiscard]] QString studentDeleteFailed(const MessageValue& error) const;
    [[nodiscard]] QString staffRemoveTitle(const MessageValue& name) const;
    [[nodiscard]] QString staffLessonsAWeek(int count) const;
    [[nodiscard]] QString staffEditTitle(const MessageValue& name) const;
    [[nodiscard]] QString staffSubjectsChosen(int count) const;
    [[nodiscard]] QString staffEditFailed(const MessageValue& error) const;
    [[nodiscard]] QString staffPayPersonTitle(const MessageValue& name) const;
    [[nodiscard]] QString staffPaymentAmount(const MessageValue& amount) const;
    [[nodiscard]] QString staffPaymentRejected() const;
    [[nodiscard]] QString staffPaymentStepRefused(const MessageValue& name, const MessageValue& status) const;
    [[nodiscard]] QString admissionsSelectedCount(int count) const;
    [[nodiscard]] QString admissionsApplicationCount(int count) const;
    [[nodiscard]] QString admissionsBulkAdmitMessage(int count) const;

    // Values filled into each language's text; the bilingual catalogue joins the two texts.
    [[nodiscard]] QString attendanceMarkRestPresent(const MessageValue& pupilsLeft) const;
    [[nodiscard]] QString attendanceUnmarkedCount(const MessageValue& pupils) const;
    [[nodiscard]] QString financeOwedTotal(const MessageValue& amount) const;
    [[nodiscard]] QString platformTenantLine(const MessageValue& code, const MessageValue& secondDetail) const;
    [[nodiscard]] QString subjectsLevelsKept(const MessageValue& levels) const;

    // The printed report card's titles, year line, signing date, group totals and average heading
    // (report_card_messages.cpp); the bilingual catalogue joins the two texts.
    [[nodiscard]] QString tplTitleTerm(const MessageValue& period) const;
    [[nodiscard]] QString tplTitleSequence(const MessageValue& period) const;
    [[nodiscard]] QString tplSchoolYear(const MessageValue& year) const;
    [[nodiscard]] QString tplSignedOn(const MessageValue& date) const;
    [[nodiscard]] QString tplGroupTotal(const MessageValue& group) const;
    [[nodiscard]] QString tplColAverageOutOf(const MessageValue& scale) const;

    // Counted messages: each language chooses its form for the count; the bilingual catalogue joins the two.
    [[nodiscard]] QString analyticsFlaggedCount(int count) const;
    [[nodiscard]] QString classesSubClassCountTapToOpen(int count) const;
    [[nodiscard]] QString dashboardCasesAwaitingAction(int count) const;
    [[nodiscard]] QString dashboardGuidedClassesCount(int count) const;
    [[nodiscard]] QString dashboardOpenScholarshipsAvailable(int count) const;
    [[nodiscard]] QString departmentsSubjectCount(int count) const;
    [[nodiscard]] QString financePaymentSettled(int count) const;
    [[nodiscard]] QString guidanceCaseloadSummary(int classes, const MessageValue& students) const;
    [[nodiscard]] QString platformOrgsAwaitingApproval(int count) const;
    [[nodiscard]] QString platformSchoolsAwaitingVerification(int count) const;
    [[nodiscard]] QString printHeldOmitted(int count, const MessageValue& names) const;
    [[nodiscard]] QString staffImportSuccess(int count) const;
    [[nodiscard]] QString staffPayPaymentCount(int count) const;
    [[nodiscard]] QString studentImportImportedCount(int count) const;
    [[nodiscard]] QString studentImportPartialFailure(int count, const MessageValue& error) const;
    [[nodiscard]] QString studentsPageEnrolledCount(int count) const;
    [[nodiscard]] QString timetableAdminPlacedSummary(int classes, int periods) const;
    [[nodiscard]] QString timetableAdminUnplaced(int count) const;
    [[nodiscard]] QString timetableClashCount(int count) const;
    // "…and <n> more" under the clash banner's first lines.
    [[nodiscard]] QString timetableClashMore(int count) const;
    // "Failed: <error>" in the result card of a generation.
    [[nodiscard]] QString timetableAdminFailed(const MessageValue& error) const;
    [[nodiscard]] QString ttGridMoreCount(int count) const;

    // The promotion page (promotion_messages.cpp).
    // "Average 12.50 / 20": the average already written with its two decimals.
    [[nodiscard]] QString promotionAverageLine(const MessageValue& average) const;
    [[nodiscard]] QString promotionApproveAllQuestion() const;

    // The mark sheet's banners and sheets, shown on screen only (marks_messages.cpp); `names` are sequence names
    // joined by ", ".
    [[nodiscard]] QString gradesLockedBanner(const MessageValue& names) const;
    [[nodiscard]] QString gradesNotYetOpenBanner(const MessageValue& names) const;
    [[nodiscard]] QString gradesRemarkTitle(const MessageValue& pupil) const;
    [[nodiscard]] QString gradesRemarkFieldLabel(const MessageValue& column) const;
    [[nodiscard]] QString gradesReopenTitle(const MessageValue& sequence) const;
    [[nodiscard]] QString gradesReopenedUntil(const MessageValue& date) const;
    [[nodiscard]] QString gradesFillValueLabel(const MessageValue& maximum) const;

    // The report cards page, the pupil sheet and the class cards viewer, shown on screen only
    // (report_cards_messages.cpp).
    [[nodiscard]] QString reportCardsTermWithoutDates(const MessageValue& term) const;
    [[nodiscard]] QString reportCardsNotStoredForFamilies(int count) const;
    [[nodiscard]] QString reportCardsHeldForFees(const MessageValue& name) const;
    [[nodiscard]] QString reportCardsPreviewFailed(const MessageValue& error) const;
    [[nodiscard]] QString reportCardsComputing(int cards) const;
    [[nodiscard]] QString reportCardsViewerCount(int cards) const;
    [[nodiscard]] QString reportCardsPrintAll(int cards) const;
    [[nodiscard]] QString reportCardsPrintTicked(int cards) const;
    [[nodiscard]] QString reportCardsBulkDone(int cards) const;

    // The register: the school-wide day's title, a status change that failed, the lesson register's save button
    // (attendance_messages.cpp).
    [[nodiscard]] QString attendanceSchoolDayTitle(const MessageValue& date) const;
    [[nodiscard]] QString attendanceStatusNotSaved(const MessageValue& error) const;
    [[nodiscard]] QString classAttMarkTicked(int ticked) const;

    // The template editor, after a publish: the new version's number (template_editor_messages.cpp).
    [[nodiscard]] QString tbPublishedVersion(int version) const;

    // The finance page, the fee setup and the held-results cards (finance_messages.cpp).
    [[nodiscard]] QString financeOwes(const MessageValue& amount) const;
    [[nodiscard]] QString financeRecordPaymentTitle(const MessageValue& name) const;
    [[nodiscard]] QString financeDeleteFeeTitle(const MessageValue& name) const;
    [[nodiscard]] QString financeOutstanding(const MessageValue& amount) const;
    [[nodiscard]] QString financePeriodResultsOnHold(const MessageValue& period) const;
    [[nodiscard]] QString financeOwingFrom(const MessageValue& period) const;
    [[nodiscard]] QString feeSetupPays(const MessageValue& amount) const;
    [[nodiscard]] QString feeSetupButton(int selected) const;
    [[nodiscard]] QString feeSetupSheetTitle(const MessageValue& summary) const;
    [[nodiscard]] QString feeSetupClassCount(int count) const;
    [[nodiscard]] QString feeSetupNobodyInClasses(const MessageValue& summary) const;
    [[nodiscard]] QString feeApplyFailed(const MessageValue& error) const;
    [[nodiscard]] QString feeHoldTitle(const MessageValue& name) const;
    [[nodiscard]] QString financeDeleteFeeConfirmBody() const;
    // The periods a pupil's results are held for, as the hold sheet names them in a sentence.
    [[nodiscard]] QString feeHeldForWholeYear() const;
    [[nodiscard]] QString feeHeldForEarlierYear() const;
    [[nodiscard]] QString feeHeldForEarlierYearOnly() const;
    [[nodiscard]] QString feeHoldNotHeldFor(const MessageValue& heldFor, const MessageValue& chosen) const;
    [[nodiscard]] QString feeHoldStillHeld(const MessageValue& lifted, const MessageValue& heldFor) const;

    // The dashboard's greeting and the new school's hand-over card (dashboard_messages.cpp).
    [[nodiscard]] QString dashboardWelcome(const MessageValue& name) const;
    [[nodiscard]] QString dashboardHandoverBody(const MessageValue& principalName) const;
    [[nodiscard]] QString dashboardSchoolCode(const MessageValue& code) const;
    [[nodiscard]] QString dashboardSchoolNumber(const MessageValue& number) const;
    [[nodiscard]] QString dashboardDomain(const MessageValue& domain) const;

    // The sync panel's last sync (the time as the caller wrote it) and the sync banner (sync_messages.cpp).
    [[nodiscard]] QString syncLastSynced(const MessageValue& time) const;
    // The last sync of less than a day ago: "Last synced: just now", "… 2 minutes ago", "… 5 hours ago".
    [[nodiscard]] QString syncLastSyncedJustNow() const;
    [[nodiscard]] QString syncLastSyncedMinutesAgo(int minutes) const;
    [[nodiscard]] QString syncLastSyncedHoursAgo(int hours) const;
    [[nodiscard]] QString syncWaitingToSend(int count) const;
    [[nodiscard]] QString syncNotSaved(int count) const;

    // The report template list: a published template's badge, the removal question, the assignment dialog's
    // title and outcomes, the class copy's line, and a built-in template's name in this catalogue's language
    // (template_list_messages.cpp).
    [[nodiscard]] QString tbPublishedBadge(int version) const;
    [[nodiscard]] QString tbRemoveQuestion(const MessageValue& name) const;
    [[nodiscard]] QString tbUseTitle(const MessageValue& title) const;
    [[nodiscard]] QString tbSavedForChoices(int choices) const;
    [[nodiscard]] QString tbNothingSaved(const MessageValue& reason) const;
    [[nodiscard]] QString tbClassCopyLine(const MessageValue& name) const;
    [[nodiscard]] QString tbBuiltinName(const MessageValue& english, const MessageValue& french) const;

    // The update banner's message for the version it offers (update_messages.cpp).
    [[nodiscard]] QString updateReadyBody(const MessageValue& version) const;
    [[nodiscard]] QString updateUnsupportedBody(const MessageValue& version) const;

    // A share as "50%" in English and "50 %" in French (typography_messages.cpp).
    [[nodiscard]] QString percentText(const MessageValue& value) const;
    // A ratio (0.125) as a whole share ("13%", "13 %").
    [[nodiscard]] QString shareText(double ratio) const;
    // "Class: 2A" in English, "Classe : 2A" in French; the label and its colon alone when the value is empty.
    [[nodiscard]] QString labelledText(const QString& label, const QString& value) const;

protected:
    AppLocalizations() = default;
    AppLocalizations(const AppLocalizations&) = default;
    AppLocalizations& operator=(const AppLocalizations&) = default;

    // The message in this catalogue's language: the rendering's English text, its French text, or its
    // bilingual form.
    [[nodiscard]] virtual QString render(const detail::Rendering& rendering) const = 0;
};

} // namespace quillora::l10n
