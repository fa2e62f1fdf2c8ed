#pragma once

#include "data/local/row.h"
#include "features/messaging/data/messaging_repository.h"

#include <QString>
#include <QVariant>

namespace quillora::messaging::sql {

// An id to bind: NULL for none and for an empty text, so that an absent id of the caller never matches.
QVariant idOrNull(const OptionalId& id);
// The id read from a column: none for NULL and for the empty text.
OptionalId idOf(const QVariant& value);

// "The row is not the caller's": true for a row whose person and pupil columns both differ from the caller's
// (parameters `person` and `student`, such as "?1"); an absent id of the caller becomes "~", which no stored id
// equals, and an absent column the empty text.
QString notTheCaller(const QString& alias, const QString& personColumn, const QString& studentColumn,
    const QString& person, const QString& student);

// The name of the person `p` or else of the pupil `s`: the person's full name, else the pupil's first and last
// names joined by one space and trimmed.
QString nameOf(const QString& person, const QString& student);

// The conversation list's statement: ?1 the caller's person id, ?2 their pupil id.
QString conversationListQuery();

// A live query of the local store mapped to a list, one value per row.
template <typename T, typename Map> state::Stream<QList<T>> liveList(QString query, local::Params params, Map map);

} // namespace quillora::messaging::sql

#include "core/state/signal_stream.h"
#include "data/local/power_sync_db.h"

namespace quillora::messaging::sql {

template <typename T, typename Map> state::Stream<QList<T>> liveList(QString query, local::Params params, Map map)
{
    return state::liveStream(local::powerSyncDb->watch(std::move(query), std::move(params)))
        .map([map](const local::ResultSet& rows) {
            QList<T> list;
            list.reserve(rows.size());
            for (const local::Row& row : rows)
                list.append(map(row));
            return list;
        });
}

} // namespace quillora::messaging::sql
