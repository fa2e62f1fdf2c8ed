/*
 * Lists a school's classes with the total of the fees that apply to each, in a single query. The
 * sum is made in SQL by a subquery per class, so a fee that matches in more than one way, by level
 * and by target, is still added once. The rows are then copied out in query order.
 */
#include "features/finance/data/fee_setup_classes.h"

#include "data/local/power_sync_db.h"
#include "quillora_domain/finance/money.h"

using namespace Qt::StringLiterals;

namespace quillora::finance {

namespace {

// A fee applies to a class when it is school-wide (no level and no target), of the class's level, or aimed at it.
const QString kClasses
    = u"SELECT sc.id, sc.name, l.id AS level_id, l.name AS level_name, "
      "(SELECT COALESCE(SUM(f.amount), 0) FROM fee_structure f WHERE f.school_id = sc.school_id AND ("
      "(f.level_id IS NULL AND NOT EXISTS (SELECT 1 FROM fee_target t WHERE t.fee_structure_id = f.id)) "
      "OR f.level_id = sc.level_id "
      "OR EXISTS (SELECT 1 FROM fee_target t WHERE t.fee_structure_id = f.id AND t.sub_class_id = sc.id))) AS charged "
      "FROM sub_class sc JOIN level l ON l.id = sc.level_id WHERE sc.school_id = ? ORDER BY l.name, sc.name"_s;

} // namespace

QCoro::Task<QList<FeeClassRow>> feeSetupClasses(QString schoolId)
{
    if (!local::powerSyncReady)
        co_return QList<FeeClassRow>();
    // The inner join on level leaves out a class whose level is not found, and COALESCE turns the
    // missing sum of a class without fees into 0.
    auto reading = local::powerSyncDb->getAll(kClasses, local::makeParams(schoolId));
    const local::ResultSet rows = co_await std::move(reading);
    QList<FeeClassRow> classes;
    classes.reserve(rows.size());
    for (const local::Row& row : rows) {
        // Money::parse gives whole cents, so dividing by 100 returns to major units: 1250050 cents
        // become 12500.5.
        classes.append({.charged = double(Money::parse(row[u"charged"])) / 100.0,
            .id = row[u"id"].toString(),
            .level = row[u"level_name"].toString(),
            .levelId = row[u"level_id"].toString(),
            .name = row[u"name"].toString()});
    }
    co_return classes;
}

} // namespace quillora::finance
