#pragma once

#include "quillora_domain/sync/utc_timestamp.h"

#include <QJsonObject>
#include <QString>

#include <chrono>
#include <optional>

namespace quillora::domain {

// What to do with a local change of a row that the server may have changed meanwhile.
enum class ConflictOutcome { apply, applyAndLog, keepServer };

QString conflictOutcomeName(ConflictOutcome outcome);

struct ConflictRecord {
    QString table;
    QString rowId;
    ConflictOutcome outcome = ConflictOutcome::apply;
    std::optional<UtcTimestamp> localModified;
    std::optional<UtcTimestamp> serverModified;
    std::optional<qint64> localVersion;
    std::optional<qint64> serverVersion;

    // "conflict mark/<id> -> keepServer (local <time> v1, server <time> v2)"; absent values read "null".
    QString toString() const;
    // Keys in order: table, row_id, outcome, local_modified, server_modified, local_version, server_version.
    QByteArray toJson() const;

    friend bool operator==(const ConflictRecord&, const ConflictRecord&) = default;
};

// Decides between a local change and the server's row by version first, then by modification time.
class ConflictPolicy {
public:
    explicit constexpr ConflictPolicy(std::chrono::microseconds tolerance = std::chrono::seconds(2))
        : m_tolerance(tolerance)
    {
    }

    ConflictRecord resolve(const QString& table, const QString& rowId, std::optional<UtcTimestamp> localModified,
        std::optional<UtcTimestamp> serverModified, std::optional<qint64> localVersion,
        std::optional<qint64> serverVersion) const;

private:
    std::chrono::microseconds m_tolerance;
};

// Backend error codes that refuse a write for good: data exceptions (22…), integrity violations (23…) and
// insufficient privilege (42501). Every other failure is worth retrying.
bool isFatalResponseCode(const QString& code);

} // namespace quillora::domain
