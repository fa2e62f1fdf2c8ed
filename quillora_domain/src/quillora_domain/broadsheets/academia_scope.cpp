/*
 * Works out which broadsheet tabs a person may open and what each tab shows, from the leader flag,
 * headed departments, led classes and taught pairs. pairs() holds the visibility rules; the
 * classes, subjects and departments of a tab are all drawn from its result. Nothing is cached, so
 * each call reflects the fields as they are. tabs() states its own conditions, which have to be
 * kept in step with pairs().
 */
#include "quillora_domain/broadsheets/academia_scope.h"

namespace quillora::broadsheets {

QList<AcademiaTab> AcademiaScope::tabs() const
{
    // Which tabs each kind of standing opens: classes, department, subclass, subjects.
    const bool open[] = {
        leader,
        leader || !headedDepartments.isEmpty(),
        leader || !headedDepartments.isEmpty() || !ledClasses.isEmpty(),
        leader || !headedDepartments.isEmpty() || !ledClasses.isEmpty() || !taughtPairs.isEmpty(),
    };
    QList<AcademiaTab> ordered;
    for (AcademiaTab tab :
        {AcademiaTab::classes, AcademiaTab::department, AcademiaTab::subclass, AcademiaTab::subjects}) {
        // The tab's enum value is the index into open, so the entries there must stand in the
        // order of the enumerators.
        if (open[int(tab)])
            ordered.append(tab);
    }
    return ordered;
}

QSet<OfferingPair> AcademiaScope::pairs(AcademiaTab tab) const
{
    QSet<OfferingPair> visible;
    if (leader) {
        for (const OfferingPair& pair : offerings)
            visible.insert(pair);
        return visible;
    }
    // A subject with no known department counts as headed by nobody.
    const auto headed = [this](const QString& subjectId) {
        const std::optional<QString> department = deptOf(subjectId);
        return department && headedDepartments.contains(*department);
    };
    // This pass must finish before the next one, because a single headed subject opens its whole
    // class on the subclass tab. If a class offers maths, which is headed, and art, which is not,
    // subclass shows both pairs and department only maths.
    QSet<QString> classesOfHeadedSubjects;
    for (const OfferingPair& pair : offerings) {
        if (headed(pair.subjectId))
            classesOfHeadedSubjects.insert(pair.classId);
    }
    // Only offered pairs can appear; a taught pair missing from offerings stays hidden.
    for (const OfferingPair& pair : offerings) {
        bool shown = false;
        switch (tab) {
        // Only a leader sees classes here, and that case has returned above.
        case AcademiaTab::classes:
            break;
        case AcademiaTab::department:
            shown = headed(pair.subjectId);
            break;
        case AcademiaTab::subclass:
            shown = ledClasses.contains(pair.classId) || classesOfHeadedSubjects.contains(pair.classId);
            break;
        case AcademiaTab::subjects:
            shown = headed(pair.subjectId) || ledClasses.contains(pair.classId) || taughtPairs.contains(pair);
            break;
        }
        if (shown)
            visible.insert(pair);
    }
    return visible;
}

QList<ScopeClass> AcademiaScope::classesFor(
    AcademiaTab tab, const std::optional<QString>& departmentId, const std::optional<QString>& subjectId) const
{
    QSet<QString> shown;
    for (const OfferingPair& pair : pairs(tab)) {
        if (subjectId && pair.subjectId != *subjectId)
            continue;
        // A subject without a department compares unequal to a given one, so it is dropped by this
        // filter.
        if (departmentId && deptOf(pair.subjectId) != departmentId)
            continue;
        shown.insert(pair.classId);
    }
    QList<ScopeClass> result;
    // Walking classes and not the set keeps their listed order, which a QSet does not have.
    for (const ScopeClass& entry : classes) {
        if (shown.contains(entry.id))
            result.append(entry);
    }
    return result;
}

QList<ScopeSubject> AcademiaScope::subjectsFor(AcademiaTab tab) const
{
    QSet<QString> shown;
    for (const OfferingPair& pair : pairs(tab))
        shown.insert(pair.subjectId);
    QList<ScopeSubject> result;
    for (const ScopeSubject& subject : subjects) {
        if (shown.contains(subject.id))
            result.append(subject);
    }
    return result;
}

QList<ScopeDepartment> AcademiaScope::departmentsFor(AcademiaTab tab) const
{
    QSet<QString> shown;
    for (const OfferingPair& pair : pairs(tab)) {
        if (const std::optional<QString> department = deptOf(pair.subjectId))
            shown.insert(*department);
    }
    QList<ScopeDepartment> result;
    for (const ScopeDepartment& department : departments) {
        if (shown.contains(department.id))
            result.append(department);
    }
    return result;
}

// The first subject with this id decides; an unknown id gives nullopt, which callers treat as
// having no department.
std::optional<QString> AcademiaScope::deptOf(const QString& subjectId) const
{
    for (const ScopeSubject& subject : subjects) {
        if (subject.id == subjectId)
            return subject.departmentId;
    }
    return std::nullopt;
}

} // namespace quillora::broadsheets
