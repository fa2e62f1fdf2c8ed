#pragma once

#include <QString>

#include <compare>
#include <optional>

namespace quillora::domain {

// A moment in UTC with microsecond precision (QDateTime keeps milliseconds only).
class UtcTimestamp {
public:
    static UtcTimestamp fromMicroseconds(qint64 microsecondsSinceEpoch) { return UtcTimestamp(microsecondsSinceEpoch); }
    // ISO-8601 date and time with an optional fraction (up to microseconds) and offset ("Z", "+01:00");
    // without an offset the time is taken as UTC. None when the text is not such a date and time.
    static std::optional<UtcTimestamp> parse(const QString& text);

    qint64 microsecondsSinceEpoch() const { return m_micros; }
    // "2026-01-05T10:00:00.000Z", with three more digits when there are microseconds.
    QString toIsoString() const;
    // "2026-01-05 10:00:00.000Z", the same with a blank between date and time.
    QString toDisplayString() const;

    friend auto operator<=>(const UtcTimestamp&, const UtcTimestamp&) = default;

private:
    explicit UtcTimestamp(qint64 micros)
        : m_micros(micros)
    {
    }
    QString format(QChar separator) const;

    qint64 m_micros = 0;
};

} // namespace quillora::domain
