#pragma once

#include "core/state/stream.h"
#include "features/promotion/domain/promotion_row.h"

#include <QCoro/QCoroTask>
#include <QMetaObject>

#include <functional>
#include <stdexcept>

class QObject;

namespace quillora::local {
class DatabaseHandle;
class ReadyFlag;
} // namespace quillora::local

namespace quillora::promotion {

// Two levels of the school share one order, so which level follows which is unknown: "Duplicate level order: ",
// the order, " (", the level's name, ")".
class LevelOrderError : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

// The promotion decisions of the local store (`promotion_decision`): one per pupil and academic year, whose id is
// derived from the school, the pupil and the year so that two devices, or two presses, never make two. Database
// errors rise to the caller.
class PromotionRepository {
public:
    PromotionRepository(const local::DatabaseHandle& database, const local::ReadyFlag& ready);
    // The device's local database.
    PromotionRepository();

    bool isReady() const;

    // The school's classes by name, live.
    state::Stream<QList<PromotionClass>> watchClasses(QString schoolId) const;

    // The class's pupils with a general average for the year, each once, by last and first name: the average of
    // the year's annual card, else of the year's latest term card (the current academic year's; every year's
    // when the school has none marked current), with this year's approval. Throws LevelOrderError when two of
    // the school's levels share an order; no rows for a school without levels.
    QCoro::Task<QList<PromotionRow>> compute(QString schoolId, QString classId) const;
    // Calls `changed` after each committed change (a local write or a download) to a table the proposals are
    // computed from, for as long as `context` lives; nothing while the local database is not open.
    QMetaObject::Connection onProposalsChange(QObject* context, std::function<void()> changed) const;

    // Records this year's decision for the pupil as approved with the row's outcome (a new decision keeps the
    // row's level as the level the pupil leaves), then moves a promoted pupil who is still on that level to the
    // next level's class (nextClassFor). Approving again changes the outcome only, and moves nobody twice.
    QCoro::Task<> approve(PromotionRow row, QString schoolId) const;

    // The id of the decision of a pupil and year (an empty year for a school without a current one).
    static QString decisionId(const QString& schoolId, const QString& studentId, const QString& yearId);

private:
    QCoro::Task<> applyPlacement(QString studentId, QString fromLevelId, QString schoolId) const;

    const local::DatabaseHandle& m_database;
    const local::ReadyFlag& m_ready;
};

} // namespace quillora::promotion
