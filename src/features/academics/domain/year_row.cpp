/*
 * Tells whether a year's dates are all filled in and how a term is labelled.
 */
#include "features/academics/domain/year_row.h"

#include <algorithm>

namespace quillora::academics {

bool YearRow::isComplete() const
{
    // all_of is true for an empty list, so the terms need their own test.
    return startsOn && endsOn && !terms.isEmpty()
        && std::all_of(terms.begin(), terms.end(), [](const TermRow& term) { return term.startsOn && term.endsOn; });
}

QString termLabel(const TermRow& term, qsizetype position)
{
    if (!term.name.isEmpty())
        return term.name;
    return QString::number(term.sequence > 0 ? qsizetype(term.sequence) : position + 1);
}

} // namespace quillora::academics
