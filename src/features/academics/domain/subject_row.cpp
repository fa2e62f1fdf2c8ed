#include "features/academics/domain/subject_row.h"

#include <cmath>

namespace quillora::academics {

bool isValidCoefficient(double coefficient)
{
    return std::isfinite(coefficient) && coefficient > 0;
}

} // namespace quillora::academics
