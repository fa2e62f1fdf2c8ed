#pragma once

#include <QString>

namespace quillora::scholarships {

// The section's texts that carry a value, in the interface language: each has an English and a French form
// around the same value.
QString saveFailedText(const QString& error);
QString deadlineChosenText(const QString& date);
QString recommendForText(const QString& title);
QString applicationsOfText(const QString& title);
QString byProviderText(const QString& name);
QString minAverageText(const QString& average);
QString awardCountText(const QString& slots);
QString deadlineOnText(const QString& date);
QString averageOutOfTwentyText(const QString& average);
// A failed apply, recommendation or review step, with the failure's text.
QString stepFailedText(const QString& error);

} // namespace quillora::scholarships
