#pragma once

#include <QByteArray>
#include <QString>

#include <vector>

namespace quillora::local {

// One change brought by the sync download: a put carries the whole row as JSON object text (UTF-8), whose
// members are matched to the table's columns (absent members become NULL, unknown ones are ignored);
// a remove carries none.
struct DownloadOp {
    enum class Kind { put, remove };
    Kind kind = Kind::put;
    QString table;
    QString id;
    QByteArray data;
};

struct DownloadBatch {
    std::vector<DownloadOp> ops;
};

struct ApplyResult {
    qsizetype puts = 0;
    qsizetype removes = 0;
    // Changes for a table that is not a synced table of the schema; left out.
    qsizetype skipped = 0;

    friend bool operator==(const ApplyResult&, const ApplyResult&) = default;
};

} // namespace quillora::local
