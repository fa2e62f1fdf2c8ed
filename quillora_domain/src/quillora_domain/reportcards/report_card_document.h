#pragma once

#include "quillora_domain/grading/grading_schema.h"
#include "quillora_domain/grading/term_result.h"
#include "quillora_domain/reportcards/report_card_parts.h"
#include "quillora_domain/reportcards/report_card_results.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace quillora::reportcards {

// A term that an annual card averages.
struct YearTerm {
    QString id;
    QString name;

    friend bool operator==(const YearTerm&, const YearTerm&) = default;
};

// One pupil's computed report card for a sequence, a term or a school year: the single value every consumer of
// results reads. Documents are values: a changed one is a copy (`copyWith`). Every card follows the cumulative
// average schema, so `scale`, `passMark` and `schemaKind` are not fields.
struct ReportCardDocument {
    QList<ReportSignature> signatures; // in the order they were added; empty as computed
    QList<YearTerm> terms; // annual cards: the terms the annual average covers; empty otherwise
    QList<std::optional<double>> termAverages; // annual cards: the general average of each of `terms`
    ReportSchool school;
    ReportStudent student;
    ReportTerm term;
    ReportClassPlacement placement;
    QList<ReportSequence> sequences; // the mark columns, in display order
    QList<ReportSubjectLine> lines;
    double generalAverage = 0; // on 20, one decimal; 0 when the pupil has none
    double totalCoefficient = 0; // of the subjects with an average
    double totalPoints = 0; // the sum of the weighted subject averages, two decimals
    int subjectsPassed = 0;
    bool passed = false; // the general average is at least the pass mark
    ReportAttendance attendance;
    ReportConduct conduct;
    ReportDecision decision;
    ReportImages images;
    QDateTime issuedAt; // when the card was computed

    static constexpr double scale() { return grading::CumulativeAverageSchema.scale; }
    static constexpr double passMark() { return grading::CumulativeAverageSchema.passMark; }
    static QString schemaKind() { return grading::CumulativeAverageSchema.kind.toString(); }

    // Whether the pupil has a general average, and so a rank. A pupil without one stays out of every class
    // figure (class size, class average, pass counts, the weakest pupils): their 0 is no mark.
    bool isRanked() const { return placement.rank > 0; }

    // The card with another pupil record (a photo attached) or other signers; nothing else can be replaced.
    ReportCardDocument copyWith(std::optional<ReportStudent> student = std::nullopt,
        std::optional<QList<ReportSignature>> signatures = std::nullopt) const;

    // The compact result the card records keep: one subject result per line with an average, and the card's
    // general average, passed subjects and pass.
    grading::TermResult termResult() const;

    // The fixed sample card of template previews, the template editor and the sign-in page, with `lineCount`
    // subject rows (10 or 8 in use), built afresh on each call.
    static ReportCardDocument sample(int lineCount);

    friend bool operator==(const ReportCardDocument&, const ReportCardDocument&) = default;
};

} // namespace quillora::reportcards
