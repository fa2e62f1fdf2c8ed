#pragma once

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

namespace quillora::class_results {

// What one summary covers: a school, a level of it or one class, over one or more terms (their ids joined by ",",
// so that equal choices are one key).
struct SummaryKey {
    std::optional<QString> levelId;
    QString schoolId;
    std::optional<QString> subClassId;
    QString termIds; // "" for none

    friend bool operator==(const SummaryKey&, const SummaryKey&) = default;
};
size_t qHash(const SummaryKey& key, size_t seed = 0) noexcept;

// A class the summary can be narrowed to.
struct ClassChoice {
    QString id;
    QString levelId; // "" without a level
    QString levelName; // "" when the level has no row or no name
    QString name; // "" when missing

    friend bool operator==(const ClassChoice&, const ClassChoice&) = default;
};

// One pupil's average over the chosen terms, ranked within the whole scope.
struct PupilResult {
    double average = 0;
    QString className;
    QString name;
    int rank = 0;
    QString studentId;

    friend bool operator==(const PupilResult&, const PupilResult&) = default;
};

struct ClassResult {
    double average = 0; // the mean of its pupils' averages
    QList<PupilResult> bottom; // with more than 10 pupils, the five lowest, lowest first; else empty
    QString className;
    QString levelName;
    int students = 0; // pupils with an average
    QString subClassId;
    QList<PupilResult> top; // the five best

    friend bool operator==(const ClassResult&, const ClassResult&) = default;
};

struct ResultsSummary {
    QList<PupilResult> bottom; // with more than 10 pupils, the five lowest, lowest first; else empty
    QList<ClassResult> classes; // by average, best first
    int counted = 0; // pupils with an average
    int passing = 0; // of them, with an average of at least 10
    double schoolAverage = 0;
    QList<PupilResult> top; // the five best

    friend bool operator==(const ResultsSummary&, const ResultsSummary&) = default;
};

// One pupil's general averages so far, over the terms in which the pupil had one.
struct PupilTotal {
    int n = 0;
    QString name;
    double sum = 0;
};

// One class in scope with its pupils' running totals, in the order pupils were first seen.
struct ClassTotals {
    QString subClassId;
    QString className;
    QString levelName;
    QList<QString> order;
    QHash<QString, PupilTotal> pupils;

    // Adds one card's general average for the pupil; the first card gives the name.
    void add(const QString& studentId, const QString& name, double generalAverage);
};

// The summary of the classes' totals: every pupil's mean over their cards, ranked 1, 2, 2, 4 across the scope.
// Pupils without any card count nowhere; no pupil at all gives the empty summary.
ResultsSummary foldSummary(const QList<ClassTotals>& classes);

// The entries of `top` that share the best average (none without pupils).
QList<PupilResult> valedictorians(const ResultsSummary& summary);

// passing × 100 / counted to the nearest whole number, halves away from zero; 0 without pupils.
int passRate(const ResultsSummary& summary);

} // namespace quillora::class_results
