#pragma once

#include <QByteArray>
#include <QDate>
#include <QStringList>
#include <QVariantList>

#include <vector>

// A made-up school for demonstrations, tests and benchmarks: the same seed always gives the same rows.
// Qt Core only, so that the backend can seed its own database with it.
namespace quillora::demo {

struct SchoolSize {
    int pupils = 2000;
    int classes = 60;
    int subjects = 15;
    int sequences = 6; // two per term
    int attendanceDays = 30; // school days with registers
    int lessonsPerDay = 5; // per-lesson registers on each of those days
    // The day the school is shown on: its school year is the one that holds it (from 1 September) and its
    // current term the last one started by then.
    QDate today {2025, 9, 1};
};

// The rows of one table: `columns` starts with `id`; each row holds one value per column (null for none).
struct GeneratedTable {
    QString name;
    QStringList columns;
    std::vector<QVariantList> rows;
};

struct DemoSchool {
    QString schoolId;
    // Tables in an order that keeps every referenced row ahead of the rows that refer to it.
    std::vector<GeneratedTable> tables;

    const GeneratedTable* table(QStringView name) const;
    qsizetype rowCount() const;
};

DemoSchool generateSchool(const SchoolSize& size = {}, quint64 seed = 1);

// A row as compact JSON object text without its `id` and without null values, as the sync download sends it.
QByteArray rowJson(const GeneratedTable& table, const QVariantList& row);

} // namespace quillora::demo
