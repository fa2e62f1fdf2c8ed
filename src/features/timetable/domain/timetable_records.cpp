/*
 * Holds the plain rules behind the timetable pages: roles decide the viewer, the viewer decides
 * the scopes, and a coefficient decides the periods to fill.
 */
#include "features/timetable/domain/timetable_records.h"

#include "features/auth/domain/role_predicates.h"

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace quillora::timetable {

Viewer viewerFor(const QStringList& roles)
{
    const auto holds = [&roles](QStringView role) { return roles.contains(role); };
    // The widest view is tested first, so someone who is both hod and teacher gets the admin view.
    if (auth::canViewAllAcademics(roles) || holds(u"hod"))
        return Viewer::admin;
    if (holds(u"teacher") || holds(u"class_master"))
        return Viewer::teacher;
    if (holds(u"student"))
        return Viewer::student;
    return Viewer::admin;
}

QList<Scope> scopesFor(Viewer viewer)
{
    switch (viewer) {
    case Viewer::admin:
        return {Scope::byClass, Scope::byTeacher};
    case Viewer::teacher:
        return {Scope::mySchedule, Scope::byClass};
    case Viewer::student:
        return {Scope::myClass};
    }
    return {};
}

bool isClassScope(Scope scope)
{
    return scope == Scope::byClass || scope == Scope::myClass;
}

QString cellKey(int day, int period)
{
    return QString::number(day) + u'|' + QString::number(period);
}

int autoFillPeriods(std::optional<double> coefficient)
{
    const double value = coefficient.value_or(1.0);
    if (!std::isfinite(value))
        return value > 0 ? 6 : 1;
    // Clamping before the cast keeps huge values within int: 2.5 gives 3, 0.4 gives 1 and 9 gives
    // 6. NaN and the infinities were settled above.
    return static_cast<int>(std::clamp(std::round(value), 1.0, 6.0));
}

} // namespace quillora::timetable
