#pragma once

#include "quillora_domain/report_template/local_text.h"
#include "quillora_domain/report_template/report_template.h"
#include "quillora_domain/reportcards/report_card_document.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

// The results sheet of one or more classes for one period, computed from the pupils' report card documents only,
// so that its figures are those of the cards: one row per pupil with the subject averages grouped by department,
// department averages, the overall average, the rank, the pass and the remark, and the class and subject totals.
// Marks and averages are on 20; the pass mark is 10.
namespace quillora::broadsheets {

namespace tpl = domain::templates;

// One subject column; `key` is the subject id (or the offering id when the subject is not known).
struct BroadsheetSubject {
    QString key;
    QString name; // as on the first card that carries the subject
    double coefficient = 1; // of that card's line
    std::optional<QString> departmentId;
    std::optional<QString> departmentName;

    friend bool operator==(const BroadsheetSubject&, const BroadsheetSubject&) = default;
};

// One group of subject columns: a department (by id, else by the name on the cards), or the subjects without one
// (empty key, last).
struct BroadsheetDepartment {
    QString key;
    QString name; // empty when none
    QStringList subjectKeys; // in column order

    friend bool operator==(const BroadsheetDepartment&, const BroadsheetDepartment&) = default;
};

// One pupil. A subject the pupil does not take has no entry in `marks`; one taken without an average has an entry
// without value.
struct BroadsheetRow {
    QString studentId;
    QString name;
    std::optional<QDate> dateOfBirth;
    QString classId;
    QString className;
    int absences = 0; // days
    QMap<QString, std::optional<double>> marks; // subject key -> subject average
    QMap<QString, std::optional<double>> departmentAverages; // one entry per department of the sheet
    std::optional<double> average;
    std::optional<int> rank; // competition rank among the pupils with an average
    bool tie = false; // a neighbour in rank order has exactly the same average
    bool passed = false;
    std::optional<tpl::LocalText> remark; // the descriptor of the grade band the average reaches

    friend bool operator==(const BroadsheetRow&, const BroadsheetRow&) = default;
};

struct ClassSummary {
    QString className;
    int size = 0;
    int withAverage = 0;
    int passed = 0;
    std::optional<double> mean;
    std::optional<double> highest;

    friend bool operator==(const ClassSummary&, const ClassSummary&) = default;
};

struct SubjectSummary {
    QString name;
    int takers = 0; // rows with an entry for the subject
    int marked = 0; // entries with a value
    int passed = 0; // values of at least the pass mark
    std::optional<double> mean;
    std::optional<double> lowest;
    std::optional<double> highest;

    friend bool operator==(const SubjectSummary&, const SubjectSummary&) = default;
};

// One band of the spread of averages.
struct AverageBand {
    QString label; // "0-5" ... "16+"
    int count = 0;

    friend bool operator==(const AverageBand&, const AverageBand&) = default;
};

// The department a subject belongs to, as the school's records say.
struct SubjectDepartment {
    QString id;
    QString name; // empty when none
};

// The figures of one department over the pupils that have a department average.
struct DepartmentFigure {
    std::optional<double> mean;
    QString name;
    double passRate = 0; // 0..1

    friend bool operator==(const DepartmentFigure&, const DepartmentFigure&) = default;
};

struct Broadsheet {
    using GradeBandsFor = std::function<std::vector<tpl::GradeBand>(const QString& classId)>;
    using KeyOf = std::function<QString(const QString& offeringId)>;

    static constexpr double scale = 20;
    static constexpr double passMark = 10;

    QList<BroadsheetSubject> subjects; // column order
    QList<BroadsheetDepartment> departments; // column order
    QList<BroadsheetRow> rows; // the ranked pupils best first, then the others by name
    QList<SubjectSummary> subjectSummaries; // column order
    QList<ClassSummary> classSummaries; // best mean first

    // The sheet of the documents (in the order they were loaded). Only subjects in `subjectFilter` count when it
    // is given; a card none of whose lines counts gives no row. Without a filter a pupil's average is the card's
    // general average, when at least one counted subject has an average; with one, the coefficient-weighted mean
    // of the counted subject averages.
    [[nodiscard]] static Broadsheet build(const QHash<QString, SubjectDepartment>& departmentOfSubject,
        const QList<reportcards::ReportCardDocument>& documents, const GradeBandsFor& gradeBandsFor,
        const std::optional<QSet<QString>>& subjectFilter, const KeyOf& keyOf);

    // The rows with an average, best first.
    [[nodiscard]] QList<BroadsheetRow> ranked() const;
    [[nodiscard]] int passCount() const;
    // Passes over ranked pupils; 0 without any.
    [[nodiscard]] double passRate() const;
    [[nodiscard]] std::optional<double> mean() const;
    [[nodiscard]] std::optional<double> highest() const;
    [[nodiscard]] std::optional<double> lowest() const;
    // Six bands from the edges 0, 5, 10, 12, 14 and 16, each listed also when empty.
    [[nodiscard]] QList<AverageBand> distribution() const;
    // The best pupils and, lowest first, the weakest: 5 each from 10 ranked pupils on, else the two halves (the
    // larger one on top).
    [[nodiscard]] QList<BroadsheetRow> top() const;
    [[nodiscard]] QList<BroadsheetRow> bottom() const;
    // One figure per department, in column order.
    [[nodiscard]] QList<DepartmentFigure> departmentFigures() const;

    friend bool operator==(const Broadsheet&, const Broadsheet&) = default;
};

// "Last First", trimmed.
[[nodiscard]] QString pupilName(const reportcards::ReportCardDocument& document);
// The weighted mean of the pairs (value, weight) that have a value; none when their weights add up to 0.
[[nodiscard]] std::optional<double> weightedMean(const QList<std::pair<std::optional<double>, double>>& pairs);
// The arithmetic mean; none for no values.
[[nodiscard]] std::optional<double> arithmeticMean(const QList<double>& values);

} // namespace quillora::broadsheets
