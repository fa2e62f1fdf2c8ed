/*
 * Sorts its own copy of the applications by a three-part key, rebuilt for each comparison; a later
 * part counts only when the earlier ones are equal.
 */
#include "features/admissions/domain/admission_list_order.h"

#include <algorithm>
#include <tuple>

namespace quillora::admissions {

QList<Admission> admissionListOrder(QList<Admission> applications)
{
    auto key = [](const Admission& a) {
        return std::make_tuple(
            a.levelName.value_or(QString()), a.appliedClassName.value_or(QString()), a.lastName.toLower());
    };
    std::stable_sort(applications.begin(), applications.end(),
        [&key](const Admission& a, const Admission& b) { return key(a) < key(b); });
    return applications;
}

} // namespace quillora::admissions
