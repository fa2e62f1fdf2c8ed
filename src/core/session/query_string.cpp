/*
 * Holds query items as an ordered list of pairs in which a key may repeat, and writes them out as
 * an encoded query. Adding keeps earlier items of the key, while lookups answer the first match.
 * Text stays raw in the list and is escaped only on output, so callers must not escape it
 * beforehand.
 */
#include "core/session/query_string.h"

namespace quillora::session {

QueryString::QueryString(std::initializer_list<std::pair<QString, QString>> items)
    : m_items(items)
{
}

void QueryString::set(const QString& key, const QString& value)
{
    // The new item goes to the end, not to the old one's place.
    m_items.removeIf([&](const auto& item) { return item.first == key; });
    add(key, value);
}

bool QueryString::contains(const QString& key) const
{
    return std::any_of(m_items.begin(), m_items.end(), [&](const auto& item) { return item.first == key; });
}

QString QueryString::value(const QString& key) const
{
    for (const auto& [k, v] : m_items) {
        if (k == key)
            return v;
    }
    return {};
}

QByteArray QueryString::encode(const QString& text)
{
    return QUrl::toPercentEncoding(text, ",.:()*");
}

QByteArray QueryString::encoded() const
{
    QByteArray out;
    for (const auto& [key, value] : m_items) {
        if (!out.isEmpty())
            out += '&';
        out += encode(key) + '=' + encode(value);
    }
    return out;
}

QUrl QueryString::applyTo(const QUrl& base) const
{
    // The base loses its own query and fragment even when there are no items.
    QByteArray text = base.toEncoded(QUrl::RemoveQuery | QUrl::RemoveFragment);
    if (!m_items.isEmpty())
        text += '?' + encoded();
    return QUrl::fromEncoded(text, QUrl::StrictMode);
}

} // namespace quillora::session
