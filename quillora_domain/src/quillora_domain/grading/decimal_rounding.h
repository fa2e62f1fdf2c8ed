#pragma once

namespace quillora::grading {

// Rounding of figures shown or stored with a fixed number of decimals (0 to 9), worked out on the value's
// shortest decimal text rather than on its binary form: an exact half goes away from zero, so 1.005 gives 1.01
// and -2.25 gives -2.3 to one decimal. Values too large to carry such decimals, infinities and NaN come back as
// they are.
double roundHalfAwayFromZero(double value, int decimals);

// The rounding of report figures: as above, after a nudge of 1e-9 (in units of the last kept decimal) in the
// direction of the value's sign, so an average worked out as 12.249999999999998 gives 12.3 to one decimal.
double roundReportFigure(double value, int decimals);

} // namespace quillora::grading
