#pragma once

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace quillora::reportcards {

// The dates during which marks of one sequence may be entered, for a whole level or for one class. Dates are
// calendar days (stored as year-month-day text).
struct SequenceWindow {
    QDate endsOn; // last day of the sequence's teaching period
    QDate entryClosesOn; // last day on which marks may be entered
    QString levelId;
    QString sequenceId;
    QDate startsOn;
    std::optional<QString> subClassId; // none for a level-wide window

    friend bool operator==(const SequenceWindow&, const SequenceWindow&) = default;
};

// A leader's grant that opens a closed sequence again for one class, and one subject or all of them.
struct SequenceReopen {
    QDateTime openUntil;
    std::optional<QDateTime> revokedAt; // set when the grant was withdrawn
    QString sequenceId;
    QString subClassId;
    std::optional<QString> subjectId; // none for every subject of the class

    friend bool operator==(const SequenceReopen&, const SequenceReopen&) = default;
};

// Whether marks of a sequence may be written for a class and subject, in this order.
enum class EntryState {
    notApplicable, // the sequence has windows, none of them for this class or its level
    unscheduled, // the sequence has no window at all
    notYetOpen, // today is before the window's start
    open, // today is within the window, its last day of entry included
    reopened, // entry has closed but a grant applies
    closed, // entry has closed and no grant applies
};

// Where marks are entered: the class, its level and the subject; empty text for what the caller does not have.
struct EntryPlace {
    QString levelId;
    QString classId;
    QString subjectId;
};

// The entry rules of sequences. "Today" is the current moment's local calendar day.
namespace SequenceStatus {

// The window of `sequenceId` that applies to the place's class: the class's own window wherever it stands in the
// list, else the last level-wide window of its level; none when neither exists.
std::optional<SequenceWindow> windowFor(
    const QList<SequenceWindow>& windows, const QString& sequenceId, const EntryPlace& place);

// The entry state of one sequence at `now`. A grant only ever turns `closed` into `reopened`; revoked and expired
// grants do not apply.
EntryState entry(const QList<SequenceWindow>& windows, const QList<SequenceReopen>& reopens, const QString& sequenceId,
    const EntryPlace& place, const QDateTime& now);

// The sequence a new mark column starts on: the first whose teaching period runs today, else the first open for
// entry, else the first unscheduled; none when no sequence qualifies.
std::optional<QString> defaultSequence(const QList<SequenceWindow>& windows, const QList<QString>& sequenceIds,
    const EntryPlace& place, const QDateTime& now);

} // namespace SequenceStatus

} // namespace quillora::reportcards
