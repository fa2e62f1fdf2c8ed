/*
 * Maps the stored balance, review status and organisation type to what is shown for them, each
 * with a fallback for input that matches nothing.
 */
#include "features/dashboard/domain/summary_values.h"

#include <QHash>

#include <cmath>

using namespace Qt::StringLiterals;

namespace quillora::dashboard {

std::optional<qint64> owedWhole(double balance)
{
    // The negated comparison also sends NaN to none, which balance <= 0 would let through. A
    // balance of 2.5 gives 3, while 0.4 gives 0 rather than none.
    if (!(balance > 0))
        return std::nullopt;
    return static_cast<qint64>(std::llround(balance));
}

OrgStatus orgStatusOf(const std::optional<QString>& status)
{
    // An empty optional equals no string, so a missing status falls through to pending.
    if (status == u"approved"_s)
        return OrgStatus::approved;
    if (status == u"rejected"_s)
        return OrgStatus::rejected;
    return OrgStatus::pending;
}

QString orgStatusColor(OrgStatus status)
{
    switch (status) {
    case OrgStatus::approved:
        return u"#388E3C"_s;
    case OrgStatus::rejected:
        return u"#D32F2F"_s;
    case OrgStatus::pending:
        break;
    }
    return u"#EF6C00"_s;
}

QString orgTypeLabel(const QString& type)
{
    static const QHash<QString, QString> labels = {{u"company"_s, u"Company"_s}, {u"ngo"_s, u"NGO"_s},
        {u"library"_s, u"Library"_s}, {u"print_press"_s, u"Print press"_s}, {u"university"_s, u"University"_s},
        {u"book_group"_s, u"Book group"_s}};
    return labels.value(type, type);
}

} // namespace quillora::dashboard
