#pragma once

#include "features/recycle_bin/domain/deleted_row.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

namespace quillora::recycle_bin {

// Where a table's rows stand when a group picks the row that names it: pupils first, marks last, unknown tables
// after everything (17).
int tablePriority(const QString& tableName);

// Rows a person recognises as one deletion (a pupil and the marks that went with it), newest first.
struct DeletedGroup {
    QList<DeletedRow> rows;

    // The row that names the group: the lowest table priority, a labelled row before an unlabelled one.
    const DeletedRow& main() const;
    // Rows per table: the main row's table first, then the others in the order of their first row.
    QList<QPair<QString, int>> counts() const;
    // The latest deletion time among the rows.
    QDateTime deletedAt() const;
    // Every row's id, in group order.
    QStringList ids() const;
};

// The rows folded into groups, newest first. A row joins the group before it when the row just before it was
// deleted by the same user (or both by nobody known) and either in the same batch or at most 60 seconds apart.
QList<DeletedGroup> groupDeleted(QList<DeletedRow> rows);

} // namespace quillora::recycle_bin
