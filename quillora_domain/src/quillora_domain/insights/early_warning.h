#pragma once

// The early-warning model: three signals about one pupil (attendance rate, average mark, failing subjects) turned
// into a risk score from 0 to 100, a level and the reasons behind it. Every screen that shows a pupil's risk (the
// school's analytics, a parent's child page, the pupil's academic health card) scores with the one constant
// `earlyWarningModel` below, so that they always agree; they differ only in how they gather the signals.
//
//     using namespace quillora::insights;
//     const StudentRiskScore risk = earlyWarningModel.score({.studentId = id, .displayName = name,
//         .attendanceRate = presentShare, .average = averageOn20, .failingSubjects = failing});
//     // risk.level picks the card's colour; each risk.factors[i].label is one line of reasons, highest first.
//
// The labels of the factors and of the levels are fixed English texts, the same in every interface language; a
// screen that shows a translated level name takes it from the message catalogue.

#include <QList>
#include <QString>

#include <optional>

namespace quillora::insights {

enum class RiskLevel { low, medium, high };

// "Low", "Medium" or "High".
[[nodiscard]] QString riskLevelLabel(RiskLevel level);

// One reason counting against a pupil, with its points (not rounded).
struct RiskFactor {
    QString label;
    double points = 0;

    // The label, then " (+", the points rounded to a whole number, then ")": "3 failing subjects (+15)".
    [[nodiscard]] QString toString() const;

    friend bool operator==(const RiskFactor&, const RiskFactor&) = default;
};

// The signals of one pupil. A missing rate or average (no register entries, no marks) counts for nothing.
struct StudentRiskInput {
    QString studentId;
    QString displayName;
    std::optional<double> attendanceRate; // present sessions over all sessions, 0 to 1
    std::optional<double> average; // on `scale`
    int failingSubjects = 0;
    double passMark = 10;
    double scale = 20;
};

struct StudentRiskScore {
    QString studentId;
    QString displayName;
    double score = 0; // 0 to 100, not rounded
    RiskLevel level = RiskLevel::low;
    QList<RiskFactor> factors; // highest points first; empty when nothing counts against the pupil
};

// The model's weights and thresholds. Use the shared `earlyWarningModel`; other values are for nobody.
struct EarlyWarningModel {
    double attendanceThreshold = 0.9; // rates below it count against the pupil
    double attendanceWeight = 40; // points for a rate of 0
    double averageWeight = 40; // points for an average of 0
    double pointsPerFailingSubject = 5;
    double failingSubjectCap = 20;
    double mediumThreshold = 30; // lowest score of the medium level
    double highThreshold = 60; // lowest score of the high level

    // Attendance below the threshold and an average below the pass mark each add their shortfall's share of their
    // weight, kept only above half a point; failing subjects add their points up to the cap. The score is the sum,
    // 0 to 100; its level follows the two thresholds. Pure; never fails.
    [[nodiscard]] StudentRiskScore score(const StudentRiskInput& input) const;
    // Every input scored, highest score first (equal scores in no promised order).
    [[nodiscard]] QList<StudentRiskScore> scoreCohort(const QList<StudentRiskInput>& inputs) const;
};

inline constexpr EarlyWarningModel earlyWarningModel {};

} // namespace quillora::insights
