#pragma once

#include <QStringView>

namespace quillora::grading {

// The marking convention that marks, averages and report cards follow: the highest possible mark, the lowest
// average that passes, and the name of the convention.
struct GradingSchema {
    double passMark = 0;
    double scale = 0;
    QStringView kind;
};

// The only convention: marks on 20, a pass from 10, sequences averaged into subject averages and subject averages
// weighted by their coefficients into a general average.
inline constexpr GradingSchema CumulativeAverageSchema {.passMark = 10.0, .scale = 20.0, .kind = u"cumulative_average"};

} // namespace quillora::grading
