/*
 * Chooses the ending of a place number, from its last digits in English and from whether it is 1
 * in French.
 */
#include "quillora_domain/broadsheets/rank_suffix.h"

using namespace Qt::StringLiterals;

namespace quillora::broadsheets {

QString englishRankSuffix(int rank)
{
    const int lastTwo = rank % 100;
    const int last = rank % 10;
    if (rank == 1)
        return u"st"_s;
    if (last == 2 && lastTwo != 12)
        return u"nd"_s;
    if (last == 3 && lastTwo != 13)
        return u"rd"_s;
    // 112 skips "nd" and ends here, as does 111; 121 goes on to "st".
    if (last != 1 || lastTwo == 11)
        return u"th"_s;
    return u"st"_s;
}

QString frenchRankSuffix(int rank)
{
    return rank == 1 ? u"er"_s : u"e"_s;
}

} // namespace quillora::broadsheets
