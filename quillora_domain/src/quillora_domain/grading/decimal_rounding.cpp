#include "quillora_domain/grading/decimal_rounding.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <iterator>

namespace quillora::grading {

namespace {

constexpr std::uint64_t kPowersOfTen[] = {1ULL, 10ULL, 100ULL, 1000ULL, 10000ULL, 100000ULL, 1000000ULL, 10000000ULL,
    100000000ULL, 1000000000ULL, 10000000000ULL, 100000000000ULL, 1000000000000ULL, 10000000000000ULL,
    100000000000000ULL, 1000000000000000ULL, 10000000000000000ULL, 100000000000000000ULL, 1000000000000000000ULL};
constexpr int kMostDecimals = 9;
// Scaled values from here on have no room for a fraction worth rounding.
constexpr double kLargestScaled = 1e15;

// The decimal digits of a non-negative finite value's shortest text as a whole number and a power of ten.
struct DecimalForm {
    std::uint64_t digits = 0;
    int exponent = 0;
};

DecimalForm decimalForm(double magnitude)
{
    char text[40];
    const auto written = std::to_chars(text, text + sizeof text, magnitude, std::chars_format::scientific);
    DecimalForm form;
    int fractionDigits = 0;
    bool afterPoint = false;
    const char* at = text;
    for (; at != written.ptr && *at != 'e'; ++at) {
        if (*at == '.') {
            afterPoint = true;
            continue;
        }
        form.digits = form.digits * 10 + std::uint64_t(*at - '0');
        fractionDigits += afterPoint ? 1 : 0;
    }
    int exponent = 0;
    if (at != written.ptr) {
        ++at; // 'e'
        const bool negative = *at == '-';
        if (*at == '-' || *at == '+')
            ++at;
        std::from_chars(at, written.ptr, exponent);
        exponent = negative ? -exponent : exponent;
    }
    form.exponent = exponent - fractionDigits;
    return form;
}

double rounded(double value, int decimals, bool nudged)
{
    if (!std::isfinite(value) || decimals < 0 || decimals > kMostDecimals)
        return value;
    const double magnitude = std::abs(value);
    if (magnitude * double(kPowersOfTen[decimals]) >= kLargestScaled)
        return value;
    // magnitude x 10^decimals = digits x 10^scale, exactly.
    const DecimalForm form = decimalForm(magnitude);
    const int scale = form.exponent + decimals;
    std::uint64_t whole = 0;
    if (scale >= 0) {
        whole = form.digits * kPowersOfTen[scale];
    } else if (-scale < int(std::size(kPowersOfTen))) {
        const std::uint64_t unit = kPowersOfTen[-scale];
        whole = form.digits / unit;
        const std::uint64_t rest = form.digits % unit;
        // The nudge of 1e-9 of a unit; below 1e9 parts per unit no fraction lies within 1e-9 under a half.
        const std::uint64_t nudge = nudged && unit >= kPowersOfTen[9] ? unit / kPowersOfTen[9] : 0;
        if (2 * (rest + nudge) >= unit)
            ++whole;
    }
    if (whole == 0)
        return 0.0;
    const double result = double(whole) / double(kPowersOfTen[decimals]);
    return value < 0 ? -result : result;
}

} // namespace

double roundHalfAwayFromZero(double value, int decimals)
{
    return rounded(value, decimals, false);
}

double roundReportFigure(double value, int decimals)
{
    return rounded(value, decimals, true);
}

} // namespace quillora::grading
