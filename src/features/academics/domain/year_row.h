#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace quillora::academics {

// One term of an academic year as the calendar screens see it; dates are the stored "YYYY-MM-DD" texts.
struct TermRow {
    QString id;
    QString name; // "" when NULL
    std::optional<QString> startsOn;
    std::optional<QString> endsOn;
    bool isCurrent = false;
    int sequence = 0; // its number in the year; 0 when NULL

    friend bool operator==(const TermRow&, const TermRow&) = default;
};

// How a term is named where it is shown: its name, else its number in the year (its place in `position`, from 0,
// when it has no number either).
QString termLabel(const TermRow& term, qsizetype position);

// One academic year with its terms in sequence order.
struct YearRow {
    QString id;
    QString label; // "" when NULL
    std::optional<QString> startsOn;
    std::optional<QString> endsOn;
    bool isCurrent = false;
    QList<TermRow> terms;

    // Both year dates, at least one term, and both dates on every term: present, whatever they hold.
    bool isComplete() const;

    friend bool operator==(const YearRow&, const YearRow&) = default;
};

} // namespace quillora::academics
