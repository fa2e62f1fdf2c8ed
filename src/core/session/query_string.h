#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>

#include <utility>

namespace quillora::session {

// The query part of a URL, kept in order and percent-encoded by us: everything but unreserved
// characters and the few the REST grammar reads unescaped ( , . : ( ) * ) is escaped, so "+" goes
// as %2B and "&", "=", "#" and spaces never end or split a value.
class QueryString {
public:
    QueryString() = default;
    QueryString(std::initializer_list<std::pair<QString, QString>> items);

    void add(const QString& key, const QString& value) { m_items.append({key, value}); }
    void set(const QString& key, const QString& value); // replaces every item of that key
    bool contains(const QString& key) const;
    QString value(const QString& key) const;
    bool isEmpty() const { return m_items.isEmpty(); }

    QByteArray encoded() const;
    // `base` with this query.
    QUrl applyTo(const QUrl& base) const;

    static QByteArray encode(const QString& text);

private:
    QList<std::pair<QString, QString>> m_items;
};

} // namespace quillora::session
