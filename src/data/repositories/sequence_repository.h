#pragma once

#include "core/state/async_value.h"
#include "core/state/provider.h"
#include "core/state/stream.h"
#include "data/local/row.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

namespace quillora::repositories {

// One mark-entry window of a sequence: for a whole level, or for one class of it.
struct SequenceWindow {
    QString sequenceId;
    QString levelId;
    std::optional<QString> subClassId; // none: the whole level
    QDate startsOn;
    QDate endsOn;
    QDate entryClosesOn;

    bool operator==(const SequenceWindow&) const = default;
};

// One grant that reopens mark entry for a class (one subject of it, or all).
struct SequenceReopen {
    QString sequenceId;
    QString subClassId;
    std::optional<QString> subjectId; // none: every subject of the class
    QDateTime openUntil;
    std::optional<QDateTime> revokedAt;
};

// One assessment sequence of a term with its windows.
struct SequenceRow {
    QString id;
    QString name; // "" when NULL
    int sortOrder = 0; // 0 when NULL
    double weight = 1.0; // 1.0 when NULL
    QList<SequenceWindow> windows;
};

// The sequences of terms, their mark-entry windows and the grants that reopen entry, in the local database
// (powerSyncDb, which must be open). Holds no state. Database errors rise to the caller.
class SequenceRepository {
public:
    // The term's sequences by sort order, then name.
    QCoro::Task<QList<SequenceRow>> term(QString termId) const;
    // The same, again after every change of `sequence` or `sequence_window`.
    [[nodiscard]] state::Stream<QList<SequenceRow>> watchTerm(QString termId) const;

    // A new sequence after the term's last one (sort order 1 for the first).
    QCoro::Task<> add(QString schoolId, QString academicYearId, QString termId, QString name, double weight) const;
    QCoro::Task<> update(QString sequenceId, QString name, int sortOrder, double weight) const;
    // Removes the sequence and its windows in one transaction; its reopen grants stay. A sequence that
    // assessments count in is history: the removal is refused with DeleteRefused (hasMarks) and changes nothing.
    QCoro::Task<> remove(QString sequenceId) const;

    // Sets the window of the class (or, without one, of the whole level), creating it when there is none.
    QCoro::Task<> setWindow(QString schoolId, QString sequenceId, QString levelId, std::optional<QString> subClassId,
        QDate startsOn, QDate endsOn, QDate entryClosesOn) const;
    // Deletes the class's window, or without a class the level-wide window only.
    QCoro::Task<> clearWindow(QString sequenceId, QString levelId, std::optional<QString> subClassId) const;

    // Every grant of the class, as stored (revoked and expired ones too).
    QCoro::Task<QList<SequenceReopen>> reopensFor(QString subClassId) const;
    // Adds a grant; earlier ones stay.
    QCoro::Task<> reopen(QString schoolId, QString sequenceId, QString subClassId, std::optional<QString> subjectId,
        QDateTime until, std::optional<QString> reason, QString reopenedBy) const;

    static SequenceReopen reopenFrom(const local::Row& row);
    static SequenceWindow windowFrom(const local::Row& row);
    // "YYYY-MM-DD" of the date's own fields.
    static QString day(const QDate& date);

private:
    static QCoro::Task<QList<SequenceRow>> withWindows(local::ResultSet sequences);
};

// The term's sequences, live (by term id; disposed when nobody watches); an empty list while the local
// database is not open.
extern const state::Family<state::AsyncValue<QList<SequenceRow>>, QString> termSequencesProvider;

} // namespace quillora::repositories
