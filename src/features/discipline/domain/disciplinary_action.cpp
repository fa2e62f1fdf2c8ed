#include "features/discipline/domain/disciplinary_action.h"

#include "features/auth/domain/role_predicates.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace quillora::discipline {

bool DisciplinaryAction::isOpen() const
{
    return status == u"reported"_s;
}

bool DisciplinaryAction::needsSanction() const
{
    return isOpen() && (severity == u"major"_s || severity == u"severe"_s);
}

const QStringList& severityCodes()
{
    static const QStringList codes {u"minor"_s, u"major"_s, u"severe"_s};
    return codes;
}

QString severityLabel(const QString& code)
{
    if (code == u"minor"_s)
        return u"Minor"_s;
    if (code == u"major"_s)
        return u"Major"_s;
    if (code == u"severe"_s)
        return u"Severe"_s;
    return code;
}

const QStringList& reportCategories()
{
    static const QStringList categories {u"Lateness"_s, u"Absenteeism"_s, u"Misconduct"_s, u"Fighting"_s,
        u"Dishonesty"_s, u"Property damage"_s, u"Uniform"_s, u"Other"_s};
    return categories;
}

QList<DisciplinaryAction> filteredCases(const QList<DisciplinaryAction>& cases, CaseFilter filter)
{
    if (filter == CaseFilter::all)
        return cases;
    const QString wanted = filter == CaseFilter::reported ? u"reported"_s
        : filter == CaseFilter::sanctioned                ? u"sanctioned"_s
                                                          : u"dismissed"_s;
    QList<DisciplinaryAction> kept;
    std::copy_if(cases.begin(), cases.end(), std::back_inserter(kept),
        [&wanted](const DisciplinaryAction& action) { return action.status == wanted; });
    return kept;
}

int openCount(const QList<DisciplinaryAction>& cases)
{
    return int(
        std::count_if(cases.begin(), cases.end(), [](const DisciplinaryAction& action) { return action.isOpen(); }));
}

DisciplineRights DisciplineRights::of(const QStringList& roles)
{
    DisciplineRights rights;
    rights.leadership
        = roles.contains(u"principal"_s) || roles.contains(u"vice_principal"_s) || roles.contains(u"proprietor"_s);
    rights.reports = auth::canOpenDisciplinaryCase(roles);
    return rights;
}

} // namespace quillora::discipline
