#pragma once

#include "core/utils/list_filter.h"
#include "features/admissions/domain/admission.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace quillora::admissions {

// What the admissions list is narrowed to; none for a filter shows every application.
struct AdmissionFilters {
    std::optional<QString> year; // academic year id
    std::optional<QString> level; // level id
    std::optional<AdmissionStatus> status;

    bool operator==(const AdmissionFilters&) const = default;
};

// One choice of a filter: the value it sets and its label.
template <class T> struct FilterChoice {
    T value;
    QString label;

    bool operator==(const FilterChoice&) const = default;
};

// Whether an application passes every filter that is set.
[[nodiscard]] bool admits(const AdmissionFilters& filters, const Admission& application);
// The applications that pass every filter, in the given order.
[[nodiscard]] QList<Admission> filterAdmissions(const QList<Admission>& applications, const AdmissionFilters& filters);

// The distinct years of the applications that have one, in order of first appearance, each labelled with the
// year's label (its id when the label is missing).
[[nodiscard]] QList<FilterChoice<QString>> yearChoices(const QList<Admission>& applications);
// The distinct levels, ordered by their ids' text, each labelled with the level's name (its id without one).
[[nodiscard]] QList<FilterChoice<QString>> levelChoices(const QList<Admission>& applications);
// The statuses that occur, in the order of AdmissionStatus.
[[nodiscard]] QList<AdmissionStatus> statusChoices(const QList<Admission>& applications);

// The year, level and status filters in the shape every list takes, with the choices the applications offer
// after "all" (`allLabel`); `statusName` labels a status.
[[nodiscard]] QList<utils::ListFilter<Admission>> listFilters(const QList<Admission>& applications,
    const QStringList& filterLabels, const QString& allLabel,
    const std::function<QString(AdmissionStatus)>& statusName);

// The ids a bulk admission takes: in list order, the selected applications that are still open, whether or not
// the filters show them.
[[nodiscard]] QStringList admittableIds(const QList<Admission>& applications, const QSet<QString>& selected);

} // namespace quillora::admissions
