#pragma once

#include <QString>

#include <optional>

namespace quillora::grading {

// What one typed mark cell stands for: the mark to store (clamped to the column's maximum and rounded to two
// decimals), whether that differs from what was typed, or one of four fixed error texts. An error never carries a
// value, so it is neither stored nor counted.
struct MarkParse {
    std::optional<double> value;
    bool adjusted = false; // a formula or fraction was worked out, or clamping or rounding changed the number
    std::optional<QString> error;

    static const MarkParse empty; // an empty cell
    static const MarkParse badFraction; // "Bad fraction": more than one "/"
    static const MarkParse divideByZero; // "Divide by zero": a fraction over 0
    static const MarkParse notANumber; // "Not a number": the text or the formula cannot be read
    static const MarkParse invalidValue; // "Invalid value": the worked-out value is infinite or not a number

    friend bool operator==(const MarkParse&, const MarkParse&) = default;
};

// The mark a cell's text gives in a column of maximum `maxScore`: a plain number (a point or a comma as the
// decimal mark, an optional sign and exponent), a fraction "a/b" worked out on the maximum, or a formula "=..." of
// numbers, + - * / and parentheses. Never throws.
MarkParse evaluateMark(const QString& text, double maxScore);

} // namespace quillora::grading
