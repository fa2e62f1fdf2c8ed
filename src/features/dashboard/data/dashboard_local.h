#pragma once

#include "core/state/stream.h"
#include "features/dashboard/domain/count_tiles.h"

#include <QList>
#include <QString>

namespace quillora::dashboard {

// A guardian's child as the dashboard lists it.
struct ChildView {
    QString id;
    QString name; // first and last name, trimmed
    QString className; // "Unassigned" without a class
    QString status; // "enrolled" when none is stored
    double balance = 0; // charges less waivers and what payments settled of them
    friend bool operator==(const ChildView&, const ChildView&) = default;
};

// What the dashboard reads of the local database (powerSyncDb): live queries that follow every change of the
// tables they read. Callers check that the database is open first.
class DashboardLocal {
public:
    // The school's pupils (of every status), distinct persons with an active role, classes and subjects.
    state::Stream<SchoolCounts> watchSchoolCounts(QString schoolId) const;
    // The pupils linked to the guardian whose person row carries `authUserId`, by last then first name.
    state::Stream<QList<ChildView>> watchChildren(QString authUserId) const;
};

} // namespace quillora::dashboard
