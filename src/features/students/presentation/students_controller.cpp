/*
 * Turns a list of pupils into what a list page offers: filters with their options, the rows that
 * match a search, and the rows grouped by class. Class and status options come from the rows
 * given, while gender and fee options are fixed. The first option of each filter is "all" and
 * carries an empty test instead of a predicate. The controller functions work only on their
 * arguments and leave the input rows unchanged.
 */
#include "features/students/presentation/students_controller.h"

#include "features/finance/presentation/fee_status_chip.h"
#include "l10n/app_localizations.h"

#include <algorithm>
#include <map>
#include <set>

using namespace Qt::StringLiterals;

namespace quillora::students {

namespace {

// The trimmed, non-blank texts in character-code order, each once.
QStringList distinct(const QList<StudentView>& rows, const std::function<QString(const StudentView&)>& text)
{
    // The set both sorts and drops duplicates. Capitals come before small letters: "b", "A" and "B
    // " give "A", "B", "b" when "B" is also present.
    std::set<QString> seen;
    for (const StudentView& row : rows) {
        const QString value = text(row).trimmed();
        if (!value.isEmpty())
            seen.insert(value);
    }
    return QStringList(seen.begin(), seen.end());
}

// Whether a stored gender reads as `letter` or `word`: the register keeps "female", an import or an older
// record may keep "F" or "Female".
bool genderIs(const StudentView& row, QStringView letter, QStringView word)
{
    // A missing gender becomes an empty text and matches neither word, so such a pupil is found
    // only under the "all" option.
    const QString gender = row.gender.value_or(QString()).trimmed().toLower();
    return gender == letter || gender == word;
}

// The fee standings the list filters by, in the order offered.
constexpr finance::FeePaymentStatus kStudentFeeStatuses[] = {finance::FeePaymentStatus::unknown,
    finance::FeePaymentStatus::notPaid, finance::FeePaymentStatus::partPaid, finance::FeePaymentStatus::fullyPaid};

} // namespace

StudentFilterTexts StudentFilterTexts::of(const l10n::AppLocalizations& texts)
{
    // The fee words are read now, in the catalogue's language: the texts may be kept past a change of language.
    std::map<finance::FeePaymentStatus, QString> feeNames;
    for (const finance::FeePaymentStatus status : kStudentFeeStatuses)
        feeNames.emplace(status, finance::feeStatusLabel(texts, status));
    // The values are matched to the struct's fields by position. Several neighbours are plain
    // strings, so swapping two would still compile and only show the wrong labels.
    return {texts.studentsFilterAll(), texts.studentsPageColumnClass(),
        [feeNames](finance::FeePaymentStatus status) {
            const auto found = feeNames.find(status);
            return found == feeNames.end() ? QString() : found->second;
        },
        texts.studentsPageColumnFees(), texts.addStudentGenderFemale(), texts.addStudentGenderMale(),
        texts.studentsPageColumnGender(), texts.studentsPageColumnStatus()};
}

QList<StudentFilter> StudentsController::filtersFor(const QList<StudentView>& rows, const StudentFilterTexts& texts)
{
    StudentFilter classes {texts.className, {{texts.all, {}}}};
    // The test trims the class just as distinct did, so a row with "1A " is kept by the option
    // "1A". The name is captured by value because the option outlives the loop.
    for (const QString& name : distinct(rows, [](const StudentView& row) { return row.className; }))
        classes.options.append({name, [name](const StudentView& row) { return row.className.trimmed() == name; }});
    const StudentFilter gender {texts.gender,
        {{texts.all, {}}, {texts.female, [](const StudentView& row) { return genderIs(row, u"f", u"female"); }},
            {texts.male, [](const StudentView& row) { return genderIs(row, u"m", u"male"); }}}};
    StudentFilter fees {texts.fees, {{texts.all, {}}}};
    for (const finance::FeePaymentStatus status : kStudentFeeStatuses) {
        // Without a feeName function the option has an empty label, but its test still works.
        fees.options.append({texts.feeName ? texts.feeName(status) : QString(),
            [status](const StudentView& row) { return row.feeStatus == status; }});
    }
    StudentFilter statuses {texts.status, {{texts.all, {}}}};
    for (const QString& status : distinct(rows, [](const StudentView& row) { return row.status; }))
        statuses.options.append({status, [status](const StudentView& row) { return row.status.trimmed() == status; }});
    return {classes, gender, fees, statuses};
}

QList<StudentView> StudentsController::filter(const QList<StudentView>& rows, const QString& query)
{
    const QString needle = query.trimmed().toLower();
    if (needle.isEmpty())
        return rows;
    QList<StudentView> kept;
    for (const StudentView& row : rows) {
        // The names are joined with one space, so "ann le" finds Ann Lee while "lee ann" does not.
        // A missing code is searched as empty text, which cannot contain the non-empty needle.
        if ((row.firstName + u' ' + row.lastName).toLower().contains(needle) || row.className.toLower().contains(needle)
            || row.studentCode.value_or(QString()).toLower().contains(needle))
            kept.append(row);
    }
    return kept;
}

QList<StudentGroup> StudentsController::groupByClass(const QList<StudentView>& rows, const QString& unassignedLabel)
{
    std::map<QString, QList<StudentView>> named; // QString's operator< is character-code order
    QList<StudentView> unassigned;
    for (const StudentView& row : rows) {
        // "1A" and "1A " share one group, titled with the trimmed name. Rows keep their incoming
        // order within a group.
        const QString key = row.className.trimmed();
        if (key.isEmpty())
            unassigned.append(row);
        else
            named[key].append(row);
    }
    QList<StudentGroup> groups;
    // The loop variable is a non-const reference so that the lists can be moved out; the map is
    // not used afterwards.
    for (auto& [key, members] : named)
        groups.append({key, std::move(members)});
    // Kept out of the sorted map so that pupils without a class come last, however the label would
    // sort.
    if (!unassigned.isEmpty())
        groups.append({unassignedLabel, std::move(unassigned)});
    return groups;
}

} // namespace quillora::students
