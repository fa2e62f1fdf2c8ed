#pragma once

#include "features/recycle_bin/domain/recycle_groups.h"

#include <QMap>
#include <QString>
#include <QStringList>

namespace quillora::l10n {
class AppLocalizations;
}

namespace quillora::recycle_bin {

// The kind of record a table holds, in the catalogue's language ("Student", "Mark", … "Record").
QString binKindLabel(const l10n::AppLocalizations& texts, const QString& tableName);

// What the page shows of one group, in the catalogue's language and the interface locale.
struct BinEntry {
    BinEntry(DeletedGroup group, const l10n::AppLocalizations& texts, const QMap<QString, QString>& names);

    DeletedGroup group;
    QString title; // the main row's kind, and its label after ": "
    QString subtitle; // who deleted it and when
    QStringList details; // one "<kind> × <count>" per table
    QString icon; // Material icon name, by the main row's table
};

} // namespace quillora::recycle_bin
