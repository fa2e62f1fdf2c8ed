// The messages of the catalogue that take values. Templates write the slot of value n as {n}; in the counted
// messages {0} is the count.

#include "l10n/app_localizations.h"
#include "l10n/message_rendering.h"

using namespace Qt::StringLiterals;

namespace quillora::l10n {

using detail::JoinedTemplates;
using detail::MergedTemplates;
using detail::pluralForm;
using detail::PluralForms;
using detail::PluralTemplates;
using detail::Side;
using detail::slotTemplate;

// As in the other merged messages here, the place in the value list fixes the slot number:
// classesDone is {0} and classesInAll is {1} in both templates. render lets the catalogue pick the
// English, French or bilingual text. The rendering is a temporary that ends with the return
// statement, so only the finished string leaves the method. With 3 and 12 the English reads
// "Computing 3 of 12 classes".
QString AppLocalizations::acLoading(const MessageValue& classesDone, const MessageValue& classesInAll) const
{
    return render(MergedTemplates(
        u"Computing {0} of {1} classes", u"Calcul : {0} classe(s) sur {1}", {classesDone, classesInAll}));
}

// Neither number chooses a form, so the wording has to read well for 0, 1 and more alike.
QString AppLocalizations::admissionsBulkDone(const MessageValue& admitted, const MessageValue& failed) const
{
    return render(MergedTemplates(u"{0} admitted, {1} could not be", u"{0} admis, {1} en échec", {admitted, failed}));
}

// "admis(e)" covers both genders, since no value tells which one applies. All three slots must
// stay in both letters: a slot dropped from one template loses that value in that language only.
QString AppLocalizations::admissionsLetterBody(
    const MessageValue& student, const MessageValue& className, const MessageValue& school) const
{
    return render(MergedTemplates(u"We are pleased to confirm that {0} has been admitted to {1} at {2} for the coming "
                                  u"academic year. This letter also explains how to set up your Quillora accounts, "
                                  u"which is how the school will share results, attendance and announcements with you.",
        u"Nous avons le plaisir de confirmer que {0} est admis(e) en {1} à {2} pour la prochaine année scolaire. Cette "
        u"lettre explique également comment créer vos comptes Quillora, par lesquels l'école partagera les résultats, "
        u"les présences et les annonces.",
        {student, className, school}));
}

// Only the name is passed, so the French greeting carries both "Cher" and "Chère".
QString AppLocalizations::admissionsLetterGreeting(const MessageValue& name) const
{
    return render(MergedTemplates(u"Dear {0},", u"Cher/Chère {0},", {name}));
}

QString AppLocalizations::admissionsListAdmittedCount(const MessageValue& count) const
{
    return render(MergedTemplates(u"{0} admitted", u"{0} admis", {count}));
}

QString AppLocalizations::assignSaveCount(const MessageValue& changes) const
{
    return render(MergedTemplates(u"Save {0}", u"Enregistrer {0}", {changes}));
}

QString AppLocalizations::assignUnassignedWarning(
    const MessageValue& withoutTeacher, const MessageValue& classSubjects) const
{
    return render(MergedTemplates(u"{0} of {1} class subjects have no teacher. Until they do, those teachers see no "
                                  u"classes and cannot take a register.",
        u"{0} matières de classe sur {1} n'ont pas d'enseignant. Tant que c'est le cas, ces enseignants ne voient "
        u"aucune classe et ne peuvent pas faire l'appel.",
        {withoutTeacher, classSubjects}));
}

// The slots follow the parameter order, not the reading order: absent is {0}, late {1}, marked
// {2}, classSize {3}. With 2, 1, 30 and 32 the English reads "Marked 30/32  ·  A 2  L 1". Late is
// L in English and R in French.
QString AppLocalizations::attendanceClassMarkedLine(const MessageValue& absent, const MessageValue& late,
    const MessageValue& marked, const MessageValue& classSize) const
{
    return render(MergedTemplates(
        u"Marked {2}/{3}  ·  A {0}  L {1}", u"Saisis {2}/{3}  ·  A {0}  R {1}", {absent, late, marked, classSize}));
}

// The second value is printed last: 5 absent, 2 classes and 3 late give "Absent 5  ·  Late 3  ·  2
// class(es) not fully marked". The "(es)" and "(s)" endings serve 1 and many, as no plural form is
// chosen here.
QString AppLocalizations::attendanceSchoolDayTotals(
    const MessageValue& absent, const MessageValue& classesNotFullyMarked, const MessageValue& late) const
{
    return render(MergedTemplates(u"Absent {0}  ·  Late {2}  ·  {1} class(es) not fully marked",
        u"Absents {0}  ·  Retards {2}  ·  {1} classe(s) non entièrement saisie(s)",
        {absent, classesNotFullyMarked, late}));
}

// days chooses the form and fills {0}, so it is left out of the value list, whose entries then
// start at {1}: absent {1}, excused {2}, late {3}, present {4}. Adding days to that list would
// shift every other slot by one. For 1 day with the pupil present, the English reads "P 1  A 0  L
// 0  E 0  ·  1 day".
QString AppLocalizations::attendanceStudentTotals(const MessageValue& absent, const MessageValue& days,
    const MessageValue& excused, const MessageValue& late, const MessageValue& present) const
{
    return render(PluralTemplates(days.toInt(),
        {.one = u"P {4}  A {1}  L {3}  E {2}  ·  1 day", .other = u"P {4}  A {1}  L {3}  E {2}  ·  {0} days"},
        {.one = u"P {4}  A {1}  R {3}  E {2}  ·  {0} jour", .other = u"P {4}  A {1}  R {3}  E {2}  ·  {0} jours"},
        {absent, excused, late, present}));
}

QString AppLocalizations::binDeletedBy(const MessageValue& who, const MessageValue& when) const
{
    return render(MergedTemplates(u"Deleted by {0}, {1}", u"Supprimé par {0}, {1}", {who, when}));
}

QString AppLocalizations::binRestorePartial(const MessageValue& restored, const MessageValue& notRestored) const
{
    return render(MergedTemplates(
        u"Restored {0}. {1} could not come back: what they belonged to is gone, or a new record took their place.",
        u"{0} restauré(s). {1} n'ont pas pu revenir : ce à quoi ils appartenaient n'existe plus, ou un nouvel élément "
        u"a pris leur place.",
        {restored, notRestored}));
}

// name comes first among the parameters but is slot {1}, because the count holds {0}. For 0 days
// the languages part ways: English takes its other form, "0 days left", while French takes its one
// form, "0 jour restant", since that form shows {0}.
QString AppLocalizations::calendarDaysLeft(const MessageValue& name, const MessageValue& days) const
{
    return render(PluralTemplates(days.toInt(), {.one = u"{1}: 1 day left", .other = u"{1}: {0} days left"},
        {.one = u"{1} : {0} jour restant", .other = u"{1} : {0} jours restants"}, {name}));
}

// The count is the only value, so no list follows the forms. The French one form keeps {0} instead
// of a written "1" so that it also serves 0: "0 échéance de frais mise à jour". With "1" spelled
// out there, 0 would move to the plural form.
QString AppLocalizations::calendarFeeModeSaved(const MessageValue& updated) const
{
    return render(PluralTemplates(updated.toInt(),
        {.one = u"Fee timing updated. 1 fee due date updated.",
            .other = u"Fee timing updated. {0} fee due dates updated."},
        {.one = u"Mode de paiement mis à jour. {0} échéance de frais mise à jour.",
            .other = u"Mode de paiement mis à jour. {0} échéances de frais mises à jour."}));
}

// Same choice of forms as calendarFeeModeSaved: an update of 0 dates reads "0 fee due dates
// updated" in English and takes the singular in French.
QString AppLocalizations::calendarSaved(const MessageValue& updated) const
{
    return render(PluralTemplates(updated.toInt(),
        {.one = u"Calendar saved. 1 fee due date updated.", .other = u"Calendar saved. {0} fee due dates updated."},
        {.one = u"Calendrier enregistré. {0} échéance de frais mise à jour.",
            .other = u"Calendrier enregistré. {0} échéances de frais mises à jour."}));
}

// error goes into both templates as given, so its own language does not follow the catalogue's.
QString AppLocalizations::calendarSaveFailed(const MessageValue& error) const
{
    return render(
        MergedTemplates(u"Could not save the calendar: {0}", u"Impossible d'enregistrer le calendrier : {0}", {error}));
}

QString AppLocalizations::calendarYearAdded(const MessageValue& label) const
{
    return render(MergedTemplates(
        u"{0} added. Set its dates before it starts.", u"{0} ajoutée. Fixez ses dates avant son début.", {label}));
}

QString AppLocalizations::calendarYearEndsOn(const MessageValue& date) const
{
    return render(MergedTemplates(u"The year ends on {0}: plan promotion before then.",
        u"L'année se termine le {0} : planifiez le passage en classe supérieure avant cette date.", {date}));
}

// The forms differ in the verb as well as the noun ("owes" and "owe", "doit" and "doivent"), which
// is why whole sentences are given for each form. period is {1}: 1 student and "Term 2" give "Fee
// set. 1 student now owes it for Term 2."
QString AppLocalizations::feeSetupCharged(const MessageValue& students, const MessageValue& period) const
{
    return render(PluralTemplates(students.toInt(),
        {.one = u"Fee set. 1 student now owes it for {1}.", .other = u"Fee set. {0} students now owe it for {1}."},
        {.one = u"Frais définis. {0} élève les doit pour {1}.",
            .other = u"Frais définis. {0} élèves les doivent pour {1}."},
        {period}));
}

// The label is printed first although it is the second value: a maximum of 20 and the label "Test"
// give "Test /20".
QString AppLocalizations::gradesMarkFieldLabel(const MessageValue& maximum, const MessageValue& label) const
{
    return render(MergedTemplates(u"{1} /{0}", u"{1} /{0}", {maximum, label}));
}

// Only electives chooses the form. compulsory is the plain value {1}, and the word after it does
// not change with it: 8 and 1 give "8 compulsory, 1 elective" and "8 obligatoires, 1 optionnelle".
QString AppLocalizations::groupSummary(const MessageValue& compulsory, const MessageValue& electives) const
{
    return render(PluralTemplates(electives.toInt(),
        {.one = u"{1} compulsory, 1 elective", .other = u"{1} compulsory, {0} electives"},
        {.one = u"{1} obligatoires, {0} optionnelle", .other = u"{1} obligatoires, {0} optionnelles"}, {compulsory}));
}

// The templates hold no words and are the same in both languages, so any wording in the two parts
// has to be in the right language before the call.
QString AppLocalizations::guidanceNoteMeta(const MessageValue& firstPart, const MessageValue& secondPart) const
{
    return render(MergedTemplates(u"{0}  ·  {1}", u"{0}  ·  {1}", {firstPart, secondPart}));
}

QString AppLocalizations::messagesReachable(const MessageValue& reachable, const MessageValue& members) const
{
    return render(MergedTemplates(u"{0} of {1} can receive messages",
        u"{0} membres sur {1} peuvent recevoir des messages", {reachable, members}));
}

QString AppLocalizations::messagesStatusReadBySome(const MessageValue& readers, const MessageValue& recipients) const
{
    return render(MergedTemplates(u"Read by {0} of {1}", u"Lu par {0} sur {1}", {readers, recipients}));
}

QString AppLocalizations::messagesLastSeenMinutes(const MessageValue& minutes) const
{
    return render(MergedTemplates(u"Last seen {0} min ago", u"Vu il y a {0} min", {minutes}));
}

QString AppLocalizations::messagesLastSeenAt(const MessageValue& time) const
{
    return render(MergedTemplates(u"Last seen at {0}", u"Vu à {0}", {time}));
}

// Unlike messagesLastSeenAt, no "at" or "à" stands before the slot, so the value must read on its
// own after "Last seen" and "Vu".
QString AppLocalizations::messagesLastSeenDay(const MessageValue& day) const
{
    return render(MergedTemplates(u"Last seen {0}", u"Vu {0}", {day}));
}

QString AppLocalizations::missingMarkedOf(const MessageValue& marked, const MessageValue& expected) const
{
    return render(MergedTemplates(u"{0} of {1}", u"{0} sur {1}", {marked, expected}));
}

// name is {1} and the count {0}. For 0 chosen, English says "0 elective subjects" and French "0
// matière optionnelle".
QString AppLocalizations::myElectivesChosen(const MessageValue& name, const MessageValue& chosen) const
{
    return render(
        PluralTemplates(chosen.toInt(), {.one = u"{1}: 1 elective subject", .other = u"{1}: {0} elective subjects"},
            {.one = u"{1} : {0} matière optionnelle", .other = u"{1} : {0} matières optionnelles"}, {name}));
}

// rate is shown first though it is value {1}, and the templates add no percent sign, so the value
// must bring its own. With 45, "90%" and 50 the English reads "Present 90%  ·  45 of 50 sessions".
QString AppLocalizations::parentChildAttendanceSummary(
    const MessageValue& present, const MessageValue& rate, const MessageValue& sessions) const
{
    return render(MergedTemplates(
        u"Present {1}  ·  {0} of {2} sessions", u"Présence {1}  ·  {0} séances sur {2}", {present, rate, sessions}));
}

// The "/20" is fixed text, so average must already be on a scale of 20. The label, value {1}, is
// printed before it.
QString AppLocalizations::parentChildReportRow(const MessageValue& average, const MessageValue& label) const
{
    return render(MergedTemplates(u"{1}  ·  Avg {0}/20", u"{1}  ·  Moy. {0}/20", {average, label}));
}

// The child, value {1}, is named before the school, value {0}, in both languages.
QString AppLocalizations::parentChildrenConnectedSuccess(const MessageValue& school, const MessageValue& child) const
{
    return render(MergedTemplates(u"Connected {1} at {0}.", u"Connexion réussie : {1} à {0}.", {school, child}));
}

// The amount due is the first argument but the last one printed: a due of 50000 and 20000 paid
// give "Paid 20000 of 50000". Swapped arguments would still compile, as both have the same type.
QString AppLocalizations::parentFeesPaidOf(const MessageValue& due, const MessageValue& paid) const
{
    return render(MergedTemplates(u"Paid {1} of {0}", u"Payé {1} sur {0}", {due, paid}));
}

QString AppLocalizations::printLetterheadCode(const MessageValue& schoolCode) const
{
    return render(MergedTemplates(u"School code: {0}", u"Code de l'établissement : {0}", {schoolCode}));
}

QString AppLocalizations::printPageOf(const MessageValue& page, const MessageValue& pages) const
{
    return render(MergedTemplates(u"Page {0} of {1}", u"Page {0} sur {1}", {page, pages}));
}

QString AppLocalizations::printPrintedByOn(const MessageValue& who, const MessageValue& when) const
{
    return render(MergedTemplates(u"Printed by {0} on {1}", u"Imprimé par {0} le {1}", {who, when}));
}

// The quoted caption of the sign-in screen is written out here in both languages, not read from
// the message table. If that caption changes, both templates must be changed by hand or the
// instructions will name something the person cannot find.
QString AppLocalizations::pwResetCodeSteps(const MessageValue& person, const MessageValue& login) const
{
    return render(MergedTemplates(u"Give this code to {0}. On the sign-in screen they tap \"Have a reset code from "
                                  u"your school?\", type their login ({1}), this code, then a new password twice.",
        u"Remettez ce code à {0}. Sur l'écran de connexion, cette personne touche « Vous avez un code de "
        u"réinitialisation de votre école ? », saisit son identifiant ({1}), ce code, puis deux fois un nouveau mot de "
        u"passe.",
        {person, login}));
}

QString AppLocalizations::reportCardsPageDialogPosition(
    const MessageValue& name, const MessageValue& position, const MessageValue& classSize) const
{
    return render(
        MergedTemplates(u"{0}  ·  Position {1} of {2}", u"{0}  ·  Rang {1} sur {2}", {name, position, classSize}));
}

// The average is shown against a fixed 20, while passed and subjects form the second fraction:
// 12.5, 7 and 9 give "Average 12.5 / 20  ·  7/9 passed".
QString AppLocalizations::reportCardsPageStudentSummary(
    const MessageValue& average, const MessageValue& passed, const MessageValue& subjects) const
{
    return render(MergedTemplates(
        u"Average {0} / 20  ·  {1}/{2} passed", u"Moyenne {0} / 20  ·  {1}/{2} validées", {average, passed, subjects}));
}

// The templates differ only in the space French sets before a colon.
QString AppLocalizations::reportCardsViewerTitle(const MessageValue& firstPart, const MessageValue& secondPart) const
{
    return render(MergedTemplates(u"{0}: {1}", u"{0} : {1}", {firstPart, secondPart}));
}

QString AppLocalizations::seqDatesOf(const MessageValue& name) const
{
    return render(MergedTemplates(u"Dates of {0}", u"Dates de {0}", {name}));
}

// For 0 levels English has "0 levels" and French the singular "0 niveau", because the French one
// form shows the count.
QString AppLocalizations::seqDatesSetFor(const MessageValue& levels) const
{
    return render(
        PluralTemplates(levels.toInt(), {.one = u"Dates set for 1 level", .other = u"Dates set for {0} levels"},
            {.one = u"Dates définies pour {0} niveau", .other = u"Dates définies pour {0} niveaux"}));
}

QString AppLocalizations::seqDeleteConfirm(const MessageValue& name) const
{
    return render(
        MergedTemplates(u"Delete {0}? A sequence that still groups tests cannot be deleted: move or delete its tests "
                        u"first.",
            u"Supprimer {0} ? Une séquence qui regroupe encore des évaluations ne peut pas être supprimée : déplacez "
            u"ou supprimez d'abord ses évaluations.",
            {name}));
}

QString AppLocalizations::seqEditTitle(const MessageValue& name) const
{
    return render(MergedTemplates(u"Edit {0}", u"Modifier {0}", {name}));
}

QString AppLocalizations::seqWeightChip(const MessageValue& weight) const
{
    return render(MergedTemplates(u"Weight {0}", u"Poids {0}", {weight}));
}

// The French template supplies "Du", "au" and "le" itself, so the three values must be bare dates
// without an article.
QString AppLocalizations::seqWindowLine(
    const MessageValue& opens, const MessageValue& closes, const MessageValue& locks) const
{
    return render(MergedTemplates(
        u"{0} to {1}, locks after {2}", u"Du {0} au {1}, verrouillé après le {2}", {opens, closes, locks}));
}

// The subject is printed first though it is {1}. Both templates are the same text.
QString AppLocalizations::settingsSubjectChip(const MessageValue& coefficient, const MessageValue& subject) const
{
    return render(MergedTemplates(u"{1}  ·  coef {0}", u"{1}  ·  coef {0}", {coefficient, subject}));
}

QString AppLocalizations::signUpConfirmBody(const MessageValue& email) const
{
    return render(MergedTemplates(
        u"We sent a confirmation link to {0}. Open it to activate your account, then sign in.",
        u"Nous avons envoyé un lien de confirmation à {0}. Ouvrez-le pour activer votre compte, puis connectez-vous.",
        {email}));
}

// imported does not choose a form, hence "importé(s)"; studentImportPartialFailure, which takes an
// int, has separate singular and plural sentences instead.
QString AppLocalizations::staffImportPartialFailure(const MessageValue& imported, const MessageValue& error) const
{
    return render(
        MergedTemplates(u"Imported {0}, then failed: {1}", u"{0} importé(s), puis échec : {1}", {imported, error}));
}

QString AppLocalizations::staffImportReadySummary(const MessageValue& ready, const MessageValue& withProblems) const
{
    return render(
        MergedTemplates(u"{0} ready · {1} with problems", u"{0} prêt(s) · {1} avec erreurs", {ready, withProblems}));
}

QString AppLocalizations::studentDetailAttendanceValue(const MessageValue& present, const MessageValue& sessions) const
{
    return render(
        MergedTemplates(u"present at {0} of {1} sessions", u"présent à {0} séances sur {1}", {present, sessions}));
}

// The French puts the numbers after a heading word, so nothing has to agree with them.
QString AppLocalizations::studentImportRowSummary(const MessageValue& ready, const MessageValue& withProblems) const
{
    return render(
        MergedTemplates(u"{0} ready · {1} with problems", u"Prêts : {0} · Erreurs : {1}", {ready, withProblems}));
}

// The parameters arrive in the reverse of the reading order: firstPart is {1} and opens the title,
// secondPart is {0} and closes it.
QString AppLocalizations::subClassAppBarTitle(const MessageValue& secondPart, const MessageValue& firstPart) const
{
    return render(MergedTemplates(u"{1}  ·  {0}", u"{1}  ·  {0}", {secondPart, firstPart}));
}

// subjects is already an int, so it chooses the form directly. name is {1}: 1 subject gives "name:
// 1 subject" with the name in place.
QString AppLocalizations::subjectChoiceSummary(const MessageValue& name, int subjects) const
{
    return render(PluralTemplates(subjects, {.one = u"{1}: 1 subject", .other = u"{1}: {0} subjects"},
        {.one = u"{1} : {0} matière", .other = u"{1} : {0} matières"}, {name}));
}

QString AppLocalizations::syncPanelRowsSyncedLocally(const MessageValue& table, const MessageValue& rows) const
{
    return render(MergedTemplates(u"· {0} synced locally: {1}", u"· {0} synchronisés localement : {1}", {table, rows}));
}

// The row numbers are printed as given; nothing is computed or shifted here. 1, 20 and 57 give
// "1-20 of 57".
QString AppLocalizations::tableRangeOfTotal(
    const MessageValue& firstRow, const MessageValue& lastRow, const MessageValue& rows) const
{
    return render(MergedTemplates(u"{0}-{1} of {2}", u"{0}-{1} sur {2}", {firstRow, lastRow, rows}));
}

QString AppLocalizations::timetableCellDialogTitle(const MessageValue& day, const MessageValue& period) const
{
    return render(MergedTemplates(u"{0}  ·  P{1}", u"{0}  ·  P{1}", {day, period}));
}

// The joining word is fixed text and stays even when place is empty, so both values are needed for
// a sensible line.
QString AppLocalizations::tplBornAt(const MessageValue& date, const MessageValue& place) const
{
    return render(MergedTemplates(u"{0} at {1}", u"{0} à {1}", {date, place}));
}

QString AppLocalizations::tplPositionValue(const MessageValue& position, const MessageValue& classSize) const
{
    return render(MergedTemplates(u"{0} of {1}", u"{0} sur {1}", {position, classSize}));
}

QString AppLocalizations::tplPreviewFailed(const MessageValue& error) const
{
    return render(
        MergedTemplates(u"The card could not be drawn: {0}", u"Le bulletin n'a pas pu être affiché : {0}", {error}));
}

// JoinedTemplates is used here, so the bilingual text is the two filled sentences joined. Changing
// it to MergedTemplates would alter that bilingual text only: the English and French results come
// from the same base class methods.
QString AppLocalizations::attendanceMarkRestPresent(const MessageValue& pupilsLeft) const
{
    return render(JoinedTemplates(u"Mark the other {0} present", u"Marquer les {0} autres présents", {pupilsLeft}));
}

QString AppLocalizations::attendanceUnmarkedCount(const MessageValue& pupils) const
{
    return render(JoinedTemplates(u"{0} not marked yet", u"{0} non marqué(s)", {pupils}));
}

// No currency is added by the templates, so amount must carry it if it is to be shown.
QString AppLocalizations::financeOwedTotal(const MessageValue& amount) const
{
    return render(JoinedTemplates(u"{0} outstanding", u"{0} restant dû", {amount}));
}

// The separator is fixed text and is printed even for an empty secondDetail.
QString AppLocalizations::platformTenantLine(const MessageValue& code, const MessageValue& secondDetail) const
{
    return render(JoinedTemplates(u"Code: {0} · {1}", u"Code : {0} · {1}", {code, secondDetail}));
}

// levels is one ready-made text, not a count, so the sentence speaks of "those classes" whatever
// it holds.
QString AppLocalizations::subjectsLevelsKept(const MessageValue& levels) const
{
    return render(JoinedTemplates(
        u"Still taught in {0}: those classes already have marks against this subject, so it was not withdrawn.",
        u"Toujours enseignée en {0} : ces classes ont déjà des notes pour cette matière, elle n'a donc pas été "
        u"retirée.",
        {levels}));
}

// Both one forms spell out "1", so they serve 1 alone. 0 takes the other form in both languages:
// "0 flagged" and "0 signalés".
QString AppLocalizations::analyticsFlaggedCount(int count) const
{
    return render(PluralTemplates(
        count, {.one = u"1 flagged", .other = u"{0} flagged"}, {.one = u"1 signalé", .other = u"{0} signalés"}));
}

QString AppLocalizations::classesSubClassCountTapToOpen(int count) const
{
    return render(
        PluralTemplates(count, {.one = u"1 sub-class  ·  tap to open", .other = u"{0} sub-classes  ·  tap to open"},
            {.one = u"1 sous-classe  ·  appuyer pour ouvrir", .other = u"{0} sous-classes  ·  appuyer pour ouvrir"}));
}

// The two French forms are equal because "cas" is spelled the same in singular and plural; only
// the English noun changes.
QString AppLocalizations::dashboardCasesAwaitingAction(int count) const
{
    return render(PluralTemplates(count, {.one = u"{0} case awaiting action.", .other = u"{0} cases awaiting action."},
        {.one = u"{0} cas en attente de traitement.", .other = u"{0} cas en attente de traitement."}));
}

// The one forms show {0}, which matters in French: 0 gives "Vous suivez 0 classe.", while English
// gives "You guide 0 classes."
QString AppLocalizations::dashboardGuidedClassesCount(int count) const
{
    return render(PluralTemplates(count, {.one = u"You guide {0} class.", .other = u"You guide {0} classes."},
        {.one = u"Vous suivez {0} classe.", .other = u"Vous suivez {0} classes."}));
}

QString AppLocalizations::dashboardOpenScholarshipsAvailable(int count) const
{
    return render(PluralTemplates(count,
        {.one = u"{0} open scholarship available - apply or recommend one.",
            .other = u"{0} open scholarships available - apply or recommend one."},
        {.one = u"{0} bourse ouverte - postulez ou recommandez un candidat.",
            .other = u"{0} bourses ouvertes - postulez ou recommandez un candidat."}));
}

// 0 gives "0 subjects" and "0 matières": the French one form has no {0}, so it is not used for
// zero.
QString AppLocalizations::departmentsSubjectCount(int count) const
{
    return render(PluralTemplates(
        count, {.one = u"1 subject", .other = u"{0} subjects"}, {.one = u"1 matière", .other = u"{0} matières"}));
}

// A zero form is given because a payment that settles nothing needs its own sentence, not "It
// settled 0 charges". It is used for 0 in both languages, ahead of the French rule that may send 0
// to the one form.
QString AppLocalizations::financePaymentSettled(int count) const
{
    return render(PluralTemplates(count,
        {.zero = u"Payment recorded. It settled no outstanding charge.",
            .one = u"Payment recorded. It settled 1 charge.",
            .other = u"Payment recorded. It settled {0} charges."},
        {.zero = u"Paiement enregistré. Il n'a soldé aucun frais.",
            .one = u"Paiement enregistré. Il a soldé 1 frais.",
            .other = u"Paiement enregistré. Il a soldé {0} frais."}));
}

// classes chooses the form and students is the plain value {1}, printed first: 1 class and 30
// students give "30 students · 1 class". The word for students is plural whatever its value.
QString AppLocalizations::guidanceCaseloadSummary(int classes, const MessageValue& students) const
{
    return render(PluralTemplates(classes, {.one = u"{1} students · 1 class", .other = u"{1} students · {0} classes"},
        {.one = u"{1} élèves · 1 classe", .other = u"{1} élèves · {0} classes"}, {students}));
}

QString AppLocalizations::platformOrgsAwaitingApproval(int count) const
{
    return render(PluralTemplates(count,
        {.one = u"1 organization awaiting approval", .other = u"{0} organizations awaiting approval"},
        {.one = u"1 organisation en attente d'approbation", .other = u"{0} organisations en attente d'approbation"}));
}

QString AppLocalizations::platformSchoolsAwaitingVerification(int count) const
{
    return render(PluralTemplates(count,
        {.one = u"1 school awaiting verification", .other = u"{0} schools awaiting verification"},
        {.one = u"1 école en attente de vérification", .other = u"{0} écoles en attente de vérification"}));
}

// The one form writes the number as a word and changes "their"-type agreement in French ("ses
// frais", "leurs frais"). names is {1} and is printed as given, so the caller must keep count and
// names in step.
QString AppLocalizations::printHeldOmitted(int count, const MessageValue& names) const
{
    return render(PluralTemplates(count,
        {.one = u"One pupil was left out because their fees are on hold: {1}",
            .other = u"{0} pupils were left out because their fees are on hold: {1}"},
        {.one = u"Un élève a été exclu car ses frais sont retenus : {1}",
            .other = u"{0} élèves ont été exclus car leurs frais sont retenus : {1}"},
        {names}));
}

QString AppLocalizations::staffImportSuccess(int count) const
{
    return render(PluralTemplates(count,
        {.one = u"Imported 1 staff member. Give them logins individually from the Staff list.",
            .other = u"Imported {0} staff members. Give them logins individually from the Staff list."},
        {.one
            = u"1 membre du personnel importé. Attribuez-leur des identifiants un par un depuis la liste du personnel.",
            .other = u"{0} membres du personnel importés. Attribuez-leur des identifiants un par un depuis la liste du "
                     u"personnel."}));
}

QString AppLocalizations::staffPayPaymentCount(int count) const
{
    return render(PluralTemplates(
        count, {.one = u"1 payment", .other = u"{0} payments"}, {.one = u"1 paiement", .other = u"{0} paiements"}));
}

QString AppLocalizations::studentImportImportedCount(int count) const
{
    return render(PluralTemplates(count, {.one = u"Imported 1 student.", .other = u"Imported {0} students."},
        {.one = u"1 élève importé.", .other = u"{0} élèves importés."}));
}

// The count fills {0} and the error {1}. If nothing was imported, 0 takes the other form:
// "Imported 0 students, then failed:" and the error.
QString AppLocalizations::studentImportPartialFailure(int count, const MessageValue& error) const
{
    return render(PluralTemplates(count,
        {.one = u"Imported 1 student, then failed: {1}", .other = u"Imported {0} students, then failed: {1}"},
        {.one = u"1 élève importé, puis échec : {1}", .other = u"{0} élèves importés, puis échec : {1}"}, {error}));
}

// The zero form replaces the number with a sentence. It is also tried first in French, so 0 gives
// "Aucun élève inscrit" even though the one form shows {0}. The English one and other forms are
// equal because "enrolled" does not change.
QString AppLocalizations::studentsPageEnrolledCount(int count) const
{
    return render(
        PluralTemplates(count, {.zero = u"No students enrolled", .one = u"{0} enrolled", .other = u"{0} enrolled"},
            {.zero = u"Aucun élève inscrit", .one = u"{0} inscrit", .other = u"{0} inscrits"}));
}

// Two counts each need their own plural, which PluralTemplates cannot do as it chooses by one
// count. The sentence is therefore composed by a function that PerLanguage calls with the side
// wanted; the bilingual form calls it once for each language and joins the results.
QString AppLocalizations::timetableAdminPlacedSummary(int classes, int periods) const
{
    return render(detail::PerLanguage([classes, periods](Side side) {
        // The French forms include "placée" or "placées", which must agree with the number of
        // periods. The English verb does not change, so it stands in the sentence frame below
        // instead.
        const PluralForms periodForms = side == Side::english
            ? PluralForms {.one = u"1 period", .other = u"{0} periods"}
            : PluralForms {.one = u"1 période placée", .other = u"{0} périodes placées"};
        // Both languages spell out "1", so 0 classes takes the other form in each.
        const PluralForms classForms = side == Side::english
            ? PluralForms {.one = u"1 class", .other = u"{0} classes"}
            : PluralForms {.one = u"1 classe", .other = u"{0} classes"};
        // Each phrase is filled separately, so {0} means periods here and classes in the next
        // line. slotTemplate has to come first, since fillTemplate does not read the {n} form
        // written in these literals.
        const QString placed = fillTemplate(slotTemplate(pluralForm(side, periods, periodForms)), {periods});
        const QString across = fillTemplate(slotTemplate(pluralForm(side, classes, classForms)), {classes});
        // 12 periods and 1 class give "Placed 12 periods across 1 class." and "12 périodes placées
        // sur 1 classe."
        return side == Side::english ? u"Placed "_s + placed + u" across "_s + across + u'.'
                                     : placed + u" sur "_s + across + u'.';
    }));
}

// Noun and verb both change with the count in French ("n'a pas pu être placée", "n'ont pas pu être
// placées"), so each form is a full sentence.
QString AppLocalizations::timetableAdminUnplaced(int count) const
{
    return render(PluralTemplates(count,
        {.one = u"1 subject-period did not fit (raise periods/day or days).",
            .other = u"{0} subject-periods did not fit (raise periods/day or days)."},
        {.one = u"1 période de matière n'a pas pu être placée (augmentez les périodes/jour ou les jours).",
            .other
            = u"{0} périodes de matière n'ont pas pu être placées (augmentez les périodes/jour ou les jours)."}));
}

// With 0 the English reads "0 timetable clashes" and the French "0 conflit d'emploi du temps", as
// its one form shows the count.
QString AppLocalizations::timetableClashCount(int count) const
{
    return render(PluralTemplates(count, {.one = u"{0} timetable clash", .other = u"{0} timetable clashes"},
        {.one = u"{0} conflit d'emploi du temps", .other = u"{0} conflits d'emploi du temps"}));
}

QString AppLocalizations::timetableClashMore(int count) const
{
    return render(MergedTemplates(u"…and {0} more", u"…et {0} autres", {count}));
}

QString AppLocalizations::timetableAdminFailed(const MessageValue& error) const
{
    return render(MergedTemplates(u"Failed: {0}", u"Échec : {0}", {error}));
}

// The plus sign is part of each form: 1 gives "+1 more" and 4 gives "+4 more", or "+4 autres" in
// French.
QString AppLocalizations::ttGridMoreCount(int count) const
{
    return render(PluralTemplates(
        count, {.one = u"+1 more", .other = u"+{0} more"}, {.one = u"+1 autre", .other = u"+{0} autres"}));
}

} // namespace quillora::l10n
