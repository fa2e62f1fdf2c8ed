#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <optional>
#include <stdexcept>

namespace quillora::recycle_bin {

// An answer row of the recycle bin that is not of the expected form.
class MalformedDeletedRow : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One row the server kept when it was deleted.
struct DeletedRow {
    QString id; // of the kept copy
    qint64 batchId = 0; // shared by the rows removed by one delete
    QString tableName;
    QJsonObject rowData; // the row's columns by name; empty when the server kept none
    QDateTime deletedAt; // UTC when the answer gave an offset
    qint64 deletedAtMicros = 0; // the same instant in microseconds since the epoch, at the answer's precision
    std::optional<QString> deletedBy; // auth user id

    // Reads one answer row; throws MalformedDeletedRow when a value has another form.
    static DeletedRow fromJson(const QJsonObject& json);

    // What names the row: the first non-blank text among `name`, `title` and `full_name`, else the non-blank
    // first and last names joined by a blank; trimmed; none when there is neither.
    std::optional<QString> label() const;
};

} // namespace quillora::recycle_bin
