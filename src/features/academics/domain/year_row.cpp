#include "features/academics/domain/year_row.h"

#include <algorithm>

namespace quillora::academics {

bool YearRow::isComplete() const
{
    return startsOn && endsOn && !terms.isEmpty()
        && std::all_of(terms.begin(), terms.end(), [](const TermRow& term) { return term.startsOn && term.endsOn; });
}

} // namespace quillora::academics
