/*
 * Settles what happens to a local change when the server's row may have changed too. resolve picks
 * an outcome from versions and modification times and returns it in a ConflictRecord together with
 * the values it was based on, which the record can write out as a line of text or as JSON.
 * Separately, isFatalResponseCode tells write refusals that are final from other failures.
 */
#include "quillora_domain/sync/conflict_policy.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

#include <array>

namespace quillora::domain {

QString conflictOutcomeName(ConflictOutcome outcome)
{
    switch (outcome) {
    case ConflictOutcome::apply:
        return QStringLiteral("apply");
    case ConflictOutcome::applyAndLog:
        return QStringLiteral("applyAndLog");
    case ConflictOutcome::keepServer:
        return QStringLiteral("keepServer");
    }
    return {};
}

namespace {

QString textOrNull(const std::optional<UtcTimestamp>& moment)
{
    return moment ? moment->toDisplayString() : QStringLiteral("null");
}

QString textOrNull(const std::optional<qint64>& version)
{
    return version ? QString::number(*version) : QStringLiteral("null");
}

QByteArray jsonString(const QString& text)
{
    // QJsonDocument escapes the way JSON wants; take the string out of a one-element array.
    const QByteArray array = QJsonDocument(QJsonArray {text}).toJson(QJsonDocument::Compact);
    // Cuts off the array's brackets and keeps the quotes, so ["a"] becomes "a" with its quotation
    // marks.
    return array.mid(1, array.size() - 2);
}

} // namespace

QString ConflictRecord::toString() const
{
    // One arg call fills all the places in a single pass, so a table or row id containing
    // something like %3 is not itself substituted.
    return QStringLiteral("conflict %1/%2 -> %3 (local %4 v%5, server %6 v%7)")
        .arg(table, rowId, conflictOutcomeName(outcome), textOrNull(localModified), textOrNull(localVersion),
            textOrNull(serverModified), textOrNull(serverVersion));
}

QByteArray ConflictRecord::toJson() const
{
    const auto moment = [](const std::optional<UtcTimestamp>& value) {
        return value ? jsonString(value->toIsoString()) : QByteArray("null");
    };
    const auto version
        = [](const std::optional<qint64>& value) { return value ? QByteArray::number(*value) : QByteArray("null"); };
    // Joined by hand because QJsonObject would sort the keys. Texts must go through jsonString to
    // be escaped, while versions and null are written bare.
    return "{\"table\":" + jsonString(table) + ",\"row_id\":" + jsonString(rowId)
        + ",\"outcome\":" + jsonString(conflictOutcomeName(outcome)) + ",\"local_modified\":" + moment(localModified)
        + ",\"server_modified\":" + moment(serverModified) + ",\"local_version\":" + version(localVersion)
        + ",\"server_version\":" + version(serverVersion) + "}";
}

ConflictRecord ConflictPolicy::resolve(const QString& table, const QString& rowId,
    std::optional<UtcTimestamp> localModified, std::optional<UtcTimestamp> serverModified,
    std::optional<qint64> localVersion, std::optional<qint64> serverVersion) const
{
    const auto outcome = [&] {
        const bool bothVersions = localVersion && serverVersion;
        // A local version at least equal to the server's settles it without looking at times:
        // local 3 against server 3 applies, and nothing is logged.
        if (bothVersions && *localVersion >= *serverVersion)
            return ConflictOutcome::apply;
        // Without a server time there is nothing to compare. A local version known to be behind is
        // still applied, but logged; if either version is absent, the change is applied silently.
        if (!serverModified)
            return bothVersions ? ConflictOutcome::applyAndLog : ConflictOutcome::apply;
        if (!localModified)
            return ConflictOutcome::keepServer;
        const qint64 newer = localModified->microsecondsSinceEpoch() - serverModified->microsecondsSinceEpoch();
        // The local change must be later by more than the tolerance. With the default of 2
        // seconds, a lead of exactly 2 seconds, or any local time before the server's, keeps the
        // server's row; a lead of 3 seconds applies and logs.
        return newer <= m_tolerance.count() ? ConflictOutcome::keepServer : ConflictOutcome::applyAndLog;
    }();
    return {table, rowId, outcome, localModified, serverModified, localVersion, serverVersion};
}

bool isFatalResponseCode(const QString& code)
{
    // Each dot stands for one character, so 23505 matches but a bare 23 does not. An empty code
    // matches nothing and counts as not fatal.
    static const std::array patterns {QRegularExpression(QStringLiteral("^22...$")),
        QRegularExpression(QStringLiteral("^23...$")), QRegularExpression(QStringLiteral("^42501$"))};
    for (const auto& pattern : patterns)
        if (pattern.match(code).hasMatch())
            return true;
    return false;
}

} // namespace quillora::domain
