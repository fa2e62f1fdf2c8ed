#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace class_results_test {

// School S with the current year Y1 (terms T1 current and T2) and an older year Y0 (term T0); levels L1 "Form 1"
// and L2 "Form 2"; one subject of coefficient 1 offered in every class, with one sequence mark per term (sequence
// Q1 of T1, Q2 of T2, entry open).
void seedSchool();

// A class of `levelId`.
void addClass(const QString& id, const QString& levelId, const QString& name);

// A pupil of the class with a mark (on 20) in each term where one is given; the card's general average is the
// mark itself.
void addPupil(const QString& id, const QString& classId, std::optional<double> term1, std::optional<double> term2 = {});

} // namespace class_results_test
