// What the admissions filters offer and keep: years in order of first appearance (labelled, the id without a
// label), levels by their ids' text, statuses in declaration order, and the ids a bulk admission takes.
#include "features/admissions/domain/admission_filters.h"

#include <QTest>

using namespace Qt::StringLiterals;
using namespace quillora::admissions;

// Lets the data table hold a whole AdmissionFilters value as a column. The macro has to stand
// outside any namespace.
Q_DECLARE_METATYPE(AdmissionFilters)

namespace {

Admission application(QString id, AdmissionStatus status, std::optional<QString> year, std::optional<QString> yearLabel,
    std::optional<QString> level, std::optional<QString> levelName)
{
    Admission a;
    a.id = std::move(id);
    a.status = status;
    a.academicYearId = std::move(year);
    a.academicYear = std::move(yearLabel);
    a.levelId = std::move(level);
    a.levelName = std::move(levelName);
    return a;
}

// Newest first as the list reads them.
const QList<Admission> kList {
    application(u"a1"_s, AdmissionStatus::withdrawn, u"y9"_s, u"2025/2026"_s, u"L-c"_s, u"Form 1"_s),
    application(u"a2"_s, AdmissionStatus::submitted, std::nullopt, std::nullopt, u"L-a"_s, u"Form 3"_s),
    application(u"a3"_s, AdmissionStatus::accepted, u"y1"_s, std::nullopt, std::nullopt, std::nullopt),
    application(u"a4"_s, AdmissionStatus::draft, u"y9"_s, u"2025/2026"_s, u"L-b"_s, std::nullopt),
    application(u"a5"_s, AdmissionStatus::submitted, u"y5"_s, u"2024/2025"_s, u"L-a"_s, u"Form 3"_s),
};

// Reduces rows to their ids in the order given, so one comparison checks both which rows were kept
// and how they are ordered.
QStringList idsOf(const QList<Admission>& rows)
{
    QStringList ids;
    for (const Admission& row : rows)
        ids << row.id;
    return ids;
}

} // namespace

class TestAdmissionFilters : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void optionsFollowTheirOwnOrders()
    {
        // y9 belongs to a1 and a4 but is offered once, and a2, without a year, adds no choice. y1
        // has no label and shows its id.
        QCOMPARE(yearChoices(kList),
            (QList<FilterChoice<QString>> {{u"y9"_s, u"2025/2026"_s}, {u"y1"_s, u"y1"_s}, {u"y5"_s, u"2024/2025"_s}}));
        // Sorted by id and not by label: L-a comes first although its label "Form 3" would sort
        // after "Form 1", and although the list itself begins with L-c.
        QCOMPARE(levelChoices(kList),
            (QList<FilterChoice<QString>> {{u"L-a"_s, u"Form 3"_s}, {u"L-b"_s, u"L-b"_s}, {u"L-c"_s, u"Form 1"_s}}));
        QCOMPARE(statusChoices(kList),
            (QList<AdmissionStatus> {AdmissionStatus::draft, AdmissionStatus::submitted, AdmissionStatus::accepted,
                AdmissionStatus::withdrawn}));
        QVERIFY(yearChoices({}).isEmpty());
        QVERIFY(statusChoices({}).isEmpty());
    }

    // The chosen values, and the same choices as indexes into the list filters' options, keep the same rows.
    void filtersKeepTheListOrder_data()
    {
        QTest::addColumn<AdmissionFilters>("filters");
        // One index for year, level and status in that order. Index 0 is the "All" option, so the
        // choices start at 1: year 3 is y5, level 1 is L-a and status 2 is submitted, after draft.
        QTest::addColumn<QList<int>>("chosen");
        QTest::addColumn<QStringList>("kept");
        QTest::newRow("none") << AdmissionFilters {} << QList<int> {0, 0, 0}
                              << QStringList {u"a1"_s, u"a2"_s, u"a3"_s, u"a4"_s, u"a5"_s};
        QTest::newRow("year") << AdmissionFilters {u"y9"_s, {}, {}} << QList<int> {1, 0, 0}
                              << QStringList {u"a1"_s, u"a4"_s};
        QTest::newRow("level") << AdmissionFilters {{}, u"L-a"_s, {}} << QList<int> {0, 1, 0}
                               << QStringList {u"a2"_s, u"a5"_s};
        QTest::newRow("status") << AdmissionFilters {{}, {}, AdmissionStatus::submitted} << QList<int> {0, 0, 2}
                                << QStringList {u"a2"_s, u"a5"_s};
        QTest::newRow("all three") << AdmissionFilters {u"y5"_s, u"L-a"_s, AdmissionStatus::submitted}
                                   << QList<int> {3, 1, 2} << QStringList {u"a5"_s};
        // Only a3 has year y1 and it has no level, so asking for a level as well drops it.
        QTest::newRow("nothing left") << AdmissionFilters {u"y1"_s, u"L-a"_s, {}} << QList<int> {2, 1, 0}
                                      << QStringList {};
    }
    void filtersKeepTheListOrder()
    {
        QFETCH(AdmissionFilters, filters);
        QFETCH(QList<int>, chosen);
        QFETCH(QStringList, kept);
        QCOMPARE(idsOf(filterAdmissions(kList, filters)), kept);
        // The second route to the same rows: filters built from the list and applied by index. The
        // status labels are plain numbers because the test does not compare them.
        const auto listed = listFilters(kList, {u"Year"_s, u"Level"_s, u"Status"_s}, u"All"_s,
            [](AdmissionStatus status) { return QString::number(int(status)); });
        QCOMPARE(listed.size(), 3);
        QCOMPARE(listed[1].optionLabels(), (QStringList {u"All"_s, u"Form 3"_s, u"L-b"_s, u"Form 1"_s}));
        QCOMPARE(idsOf(quillora::utils::applyListFilters(kList, listed, chosen)), kept);
    }

    // The ids are ticked with a5 first, yet a2 leads the result, because the order comes from the
    // list and not from the selection. The draft a4 is not ticked and so does not appear.
    void bulkAdmissionTakesOpenSelectedOnesInListOrder()
    {
        // a1 withdrawn and a3 accepted are left out; a ticked id unknown to the list is ignored.
        QCOMPARE(
            admittableIds(kList, {u"a5"_s, u"a3"_s, u"a1"_s, u"a2"_s, u"gone"_s}), (QStringList {u"a2"_s, u"a5"_s}));
        QVERIFY(admittableIds(kList, {u"a1"_s, u"a3"_s}).isEmpty());
    }
};

// These tests work on plain values, so an application object without a graphical interface is
// enough.
QTEST_GUILESS_MAIN(TestAdmissionFilters)
#include "test_admission_filters.moc"
