#pragma once

#include "features/recycle_bin/domain/deleted_row.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QMap>
#include <QStringList>

#include <memory>

namespace quillora::session {
class BackendClient;
}

namespace quillora::recycle_bin {

// How many kept copies came back, and how many could not.
struct RestoreOutcome {
    int restored = 0;
    int failed = 0;
};

// The school's recycle bin on the backend, read and restored directly (nothing of it is kept on the device).
class RecycleBinRepository {
public:
    explicit RecycleBinRepository(std::shared_ptr<session::BackendClient> client);

    // The school's copies not restored yet, newest first, at most 1000; throws on a failed read or a row of
    // another form.
    QCoro::Task<QList<DeletedRow>> load(QString schoolId) const;
    // The full names of the users with these auth ids (distinct; no request for none).
    QCoro::Task<QMap<QString, QString>> names(QStringList authUserIds) const;
    // Puts the copies back through restore_deleted; throws when the call fails or its answer is unreadable.
    QCoro::Task<RestoreOutcome> restore(QStringList ids) const;

private:
    std::shared_ptr<session::BackendClient> m_client;
};

// The most copies one load reads.
inline constexpr int kRecycleBinLoadLimit = 1000;

} // namespace quillora::recycle_bin
