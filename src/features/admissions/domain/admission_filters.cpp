/*
 * Narrows a list of applications and derives the choices its filters offer. admits is the one test
 * behind both filterAdmissions and the predicates listFilters hands out, so the two agree on what
 * passes. The choices are taken from the applications given, so a year, level or status that none
 * of them has is not offered.
 */
#include "features/admissions/domain/admission_filters.h"

#include <algorithm>

namespace quillora::admissions {

bool admits(const AdmissionFilters& filters, const Admission& application)
{
    // An unset filter passes by its first half. A set one compares optionals, so an application
    // without a year or level fails it: none never equals a value.
    return (!filters.year || application.academicYearId == filters.year)
        && (!filters.level || application.levelId == filters.level)
        && (!filters.status || application.status == *filters.status);
}

QList<Admission> filterAdmissions(const QList<Admission>& applications, const AdmissionFilters& filters)
{
    QList<Admission> kept;
    for (const Admission& application : applications) {
        if (admits(filters, application))
            kept.append(application);
    }
    return kept;
}

QList<utils::ListFilter<Admission>> listFilters(const QList<Admission>& applications, const QStringList& filterLabels,
    const QString& allLabel, const std::function<QString(AdmissionStatus)>& statusName)
{
    // Each predicate holds its own copy of a filter set with one member set, so it stays usable
    // after this function returns.
    const auto passing = [](AdmissionFilters filters) {
        return [filters](const Admission& application) { return admits(filters, application); };
    };
    // The "all" option comes first and carries no predicate. value(0) gives an empty label instead
    // of failing when the label list is too short.
    utils::ListFilter<Admission> years {filterLabels.value(0), {{allLabel, {}}}};
    for (const FilterChoice<QString>& choice : yearChoices(applications))
        years.options.append({choice.label, passing({.year = choice.value})});
    utils::ListFilter<Admission> levels {filterLabels.value(1), {{allLabel, {}}}};
    for (const FilterChoice<QString>& choice : levelChoices(applications))
        levels.options.append({choice.label, passing({.level = choice.value})});
    utils::ListFilter<Admission> statuses {filterLabels.value(2), {{allLabel, {}}}};
    for (const AdmissionStatus status : statusChoices(applications))
        statuses.options.append({statusName(status), passing({.status = status})});
    return {years, levels, statuses};
}

QList<FilterChoice<QString>> yearChoices(const QList<Admission>& applications)
{
    QList<FilterChoice<QString>> choices;
    QSet<QString> seen;
    for (const Admission& application : applications) {
        if (!application.academicYearId || seen.contains(*application.academicYearId))
            continue;
        seen.insert(*application.academicYearId);
        // The first application seen with a year settles its label, even if a later one carries
        // another.
        choices.append({*application.academicYearId, application.academicYear.value_or(*application.academicYearId)});
    }
    return choices;
}

QList<FilterChoice<QString>> levelChoices(const QList<Admission>& applications)
{
    QList<FilterChoice<QString>> choices;
    QSet<QString> seen;
    for (const Admission& application : applications) {
        if (!application.levelId || seen.contains(*application.levelId))
            continue;
        seen.insert(*application.levelId);
        choices.append({*application.levelId, application.levelName.value_or(*application.levelId)});
    }
    // The ids compare as text, not as numbers: "10" comes before "2".
    std::stable_sort(choices.begin(), choices.end(),
        [](const FilterChoice<QString>& a, const FilterChoice<QString>& b) { return a.value < b.value; });
    return choices;
}

QList<AdmissionStatus> statusChoices(const QList<Admission>& applications)
{
    QList<AdmissionStatus> choices;
    // Walking the statuses instead of the applications gives the fixed order and lists each status
    // once, at the cost of one scan of the list per status.
    for (const AdmissionStatus status : {AdmissionStatus::draft, AdmissionStatus::submitted,
             AdmissionStatus::underReview, AdmissionStatus::offered, AdmissionStatus::accepted,
             AdmissionStatus::rejected, AdmissionStatus::declined, AdmissionStatus::withdrawn}) {
        const bool occurs = std::any_of(applications.cbegin(), applications.cend(),
            [status](const Admission& application) { return application.status == status; });
        if (occurs)
            choices.append(status);
    }
    return choices;
}

QStringList admittableIds(const QList<Admission>& applications, const QSet<QString>& selected)
{
    QStringList ids;
    for (const Admission& application : applications) {
        if (selected.contains(application.id) && isOpen(application.status))
            ids.append(application.id);
    }
    return ids;
}

} // namespace quillora::admissions
