#pragma once

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>

#include <memory>

namespace quillora::session {
class BackendClient;
}

namespace quillora::console {

// A list read from the backend for the console. `capped` is set when the reading stopped at its limit, so that
// rows were left unread.
struct PlatformRows {
    QList<QJsonObject> rows;
    bool capped = false;
    bool operator==(const PlatformRows&) const = default;
};

// The rows a paged reading takes at most, and the rows of one page.
inline constexpr int platformPageRows = 1000;
inline constexpr int platformRowLimit = 20000;

// Reads a whole table for the console: pages of 1,000 rows by offset, ordered by `orderColumn` descending with
// empty values last, until a page comes back short or 20,000 rows are held (then `capped`). An error of any
// request rises.
QCoro::Task<PlatformRows> fetchAllRows(
    std::shared_ptr<session::BackendClient> client, QString select, QString orderColumn, QString table);

// One read of a table in the same order, bounded by `limit` when it is above 0.
QCoro::Task<QList<QJsonObject>> fetchRows(
    std::shared_ptr<session::BackendClient> client, QString table, QString select, QString orderColumn, int limit = 0);

// Every school's verification documents, read together (in pages, never one request per school), by school id,
// each school's in the order read.
QCoro::Task<QMap<QString, QList<QJsonObject>>> fetchSchoolDocuments(std::shared_ptr<session::BackendClient> client);

} // namespace quillora::console

namespace quillora::console {

// Updates one organisation with `values` and asks for the row back: true when the server changed it, false when
// its rules left it as it was. An error rises.
QCoro::Task<bool> updateOrganization(std::shared_ptr<session::BackendClient> client, QString id, QJsonObject values);

// The values of an organisation review: the status, who reviewed (the signed-in user, null without one) and
// when (the device's local time, without a zone), and a note when one is given.
QJsonObject organizationReview(const QString& status, const QString& reviewer, const QString& note = {});

} // namespace quillora::console
