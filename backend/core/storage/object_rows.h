#pragma once

#include <QJsonObject>

#include <cstdint>
#include <optional>
#include <string>

namespace quillora::backend {

class Connection;
class Statement;

// A stored object's row (storage_object).
struct ObjectRow {
    std::string id;
    std::string name;
    std::string contentType;
    std::string cacheControl;
    std::int64_t size = 0;
    std::string etag;
    std::string owner;
    std::string createdAt;
    std::string updatedAt;
};

// The columns readObject reads, in its order.
extern const char* const objectColumns;
ObjectRow readObject(const Statement& statement);
std::optional<ObjectRow> findObject(Connection& connection, const std::string& bucket, const std::string& name);
// Writes the object's row in `bucket`, created or replacing the one of that name (whose id and creation time it
// keeps); its times are now, an empty owner none.
void saveObject(Connection& connection, const std::string& bucket, const ObjectRow& row);
// The object as the listing and removal answers show it, named `shownName`.
QJsonObject objectJson(const std::string& bucket, const ObjectRow& row, const std::string& shownName);

} // namespace quillora::backend
