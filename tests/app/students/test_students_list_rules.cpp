// The rules of the students list: the filters built from the rows, their tests, the search, the grouping by
// class, the narrow list's pager and the title it offers to print under.
#include "features/students/domain/student_labels.h"
#include "features/students/presentation/mobile/student_pager.h"
#include "features/students/presentation/students_controller.h"
#include "l10n/catalogues.h"

#include <QTest>

using namespace Qt::StringLiterals;
using namespace quillora;
using namespace quillora::students;
using finance::FeePaymentStatus;

namespace {

// Checks the rules of the students list on a fixed set of rows in memory, with no server, database
// or window. The rows in kRows are turned into four filters, in the order class, gender, fees,
// status, and a selection is a list of option positions in that same order, where 0 is "All". The
// filter and title tests share those positions, so adding a row with a new class or status, or
// reordering options, shifts the numbers in their tables. Search, grouping and label tests compare
// ids or texts directly, and the pager is tested on plain numbers.
StudentView pupil(const QString& id, const QString& first, const QString& last, const QString& className,
    const QString& status = u"enrolled"_s, std::optional<QString> gender = {}, std::optional<QString> code = {},
    FeePaymentStatus fees = FeePaymentStatus::unknown)
{
    StudentView row;
    row.id = id;
    row.firstName = first;
    row.lastName = last;
    row.className = className;
    row.status = status;
    row.gender = std::move(gender);
    row.studentCode = std::move(code);
    row.feeStatus = fees;
    return row;
}

// Classes whose plain character-code order differs from natural and from case-blind order, a class name with
// blanks around it, pupils without a class, and the genders as the register, an import and an old record keep
// them.
const QList<StudentView> kRows {
    pupil(u"a"_s, u"Ada"_s, u"Ngono"_s, u"Form 2"_s, u"enrolled"_s, u"female"_s, u"LYB-S0012"_s,
        FeePaymentStatus::notPaid),
    pupil(u"b"_s, u"Bruno"_s, u"Mbarga"_s, u" Form 10 "_s, u"withdrawn"_s, u"M"_s, u"LYB-S0003"_s,
        FeePaymentStatus::fullyPaid),
    pupil(u"c"_s, u"Chantal"_s, u"Eto"_s, u""_s, u"enrolled"_s, u"F"_s, {}, FeePaymentStatus::partPaid),
    pupil(u"d"_s, u"Didier"_s, u"Fotso"_s, u"form 1a"_s, u" graduated "_s, u"male"_s, u"LYB-S0101"_s,
        FeePaymentStatus::notPaid),
    pupil(u"e"_s, u"Éloïse"_s, u"Kamga"_s, u"Élite"_s, u"enrolled"_s, {}, u"LYB-S0044"_s),
    pupil(u"f"_s, u"Fatou"_s, u"Owona"_s, u"   "_s, u"enrolled"_s, u"Female"_s),
    pupil(u"g"_s, u"Gaël"_s, u"Abena"_s, u"Form 1"_s, u"enrolled"_s, u"male"_s, u"LYB-S0002"_s,
        FeePaymentStatus::notPaid),
};

// The catalogue is static, so it is looked up once and reused, while the texts are built afresh on
// each call.
StudentFilterTexts english()
{
    static const auto catalogue = l10n::lookupAppLocalizations(QLocale(QLocale::English));
    return StudentFilterTexts::of(*catalogue);
}

// Keeps the order of the rows, so comparing ids also checks that filtering and searching do not
// reorder the list.
QStringList idsOf(const QList<StudentView>& rows)
{
    QStringList ids;
    for (const StudentView& row : rows)
        ids << row.id;
    return ids;
}

} // namespace

// Each function ending in _data fills a table, and Qt Test runs the function of the same name once
// per row of it. The column names and types must match the QFETCH lines.
class TestStudentsListRules : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Class options in plain character-code order, trimmed, blanks left out; statuses only as stored; gender
    // always female and male; fees in the declared order.
    // Stored statuses and genders are shown through their labels in either language, never as stored.
    void storedValuesShowTheirLabels_data()
    {
        // Picks which of the two label functions a row goes through, so one table covers both
        // genders and statuses.
        QTest::addColumn<bool>("gender");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("english");
        QTest::addColumn<QString>("french");
        QTest::newRow("enrolled") << false << u"enrolled"_s << u"Enrolled"_s << u"Inscrit"_s;
        // The leading blank and the capital letter show that a status is trimmed and compared
        // without regard to case.
        QTest::newRow("applicant, any case") << false << u" Applicant"_s << u"Applicant"_s << u"Candidat"_s;
        QTest::newRow("withdrawn") << false << u"withdrawn"_s << u"Withdrawn"_s << u"Retiré"_s;
        QTest::newRow("graduated") << false << u"graduated"_s << u"Graduated"_s << u"Diplômé"_s;
        // A status without a label falls back to the stored text, the same in both languages.
        QTest::newRow("a status not known") << false << u"suspended"_s << u"suspended"_s << u"suspended"_s;
        QTest::newRow("female") << true << u"female"_s << u"Female"_s << u"Féminin"_s;
        // Single letters in either case count as genders too: "F" here and "m" in the next row.
        QTest::newRow("F") << true << u"F"_s << u"Female"_s << u"Féminin"_s;
        QTest::newRow("m") << true << u"m"_s << u"Male"_s << u"Masculin"_s;
        // A null string stands for a gender that was never recorded and is shown as a dash.
        QTest::newRow("none") << true << QString() << u"-"_s << u"-"_s;
    }
    void storedValuesShowTheirLabels()
    {
        QFETCH(bool, gender);
        QFETCH(QString, stored);
        QFETCH(QString, english);
        QFETCH(QString, french);
        const auto label = [&](const l10n::AppLocalizations& texts) {
            return gender ? studentGenderLabel(texts, stored) : studentStatusLabel(texts, stored);
        };
        // Relies on the current language being English; the tests here look French up directly and
        // do not switch to it.
        QCOMPARE(label(*l10n::l10nFor()), english);
        QCOMPARE(label(*l10n::lookupAppLocalizations(QLocale(QLocale::French))), french);
    }

    void theFiltersFollowTheRows()
    {
        const QList<StudentFilter> filters = StudentsController::filtersFor(kRows, english());
        QCOMPARE(filters.size(), 4);
        QCOMPARE(filters[0].label, u"Class"_s);
        // Character codes put "Form 1" before "Form 10" as its prefix, "Form 10" before "Form 2"
        // because '1' comes before '2', capitals before the small "form 1a", and "Élite" after the
        // plain letters. Pupils c and f have blank classes and add no option.
        QCOMPARE(filters[0].optionLabels(),
            (QStringList {u"All"_s, u"Form 1"_s, u"Form 10"_s, u"Form 2"_s, u"form 1a"_s, u"Élite"_s}));
        QCOMPARE(filters[1].label, u"Gender"_s);
        // The rows also hold "M", "F" and "Female", yet these spellings add no options of their
        // own.
        QCOMPARE(filters[1].optionLabels(), (QStringList {u"All"_s, u"Female"_s, u"Male"_s}));
        QCOMPARE(filters[2].label, u"Fees"_s);
        // "Unknown" is an option like the others, in second place after "All", so "Not paid" is
        // position 2 in the selections below.
        QCOMPARE(filters[2].optionLabels(),
            (QStringList {u"All"_s, u"Unknown"_s, u"Not paid"_s, u"Part paid"_s, u"Paid"_s}));
        QCOMPARE(filters[3].label, u"Status"_s);
        // Unlike the fee options, these are the stored words and not their labels, hence the small
        // letters; " graduated " is trimmed, and repeated statuses give one option.
        QCOMPARE(filters[3].optionLabels(), (QStringList {u"All"_s, u"enrolled"_s, u"graduated"_s, u"withdrawn"_s}));
        // "All" carries no test at all, which is how it lets every row through.
        for (const StudentFilter& filter : filters)
            QVERIFY(!filter.options.first().test);
        // Without rows only the fixed options are left.
        const QList<StudentFilter> none = StudentsController::filtersFor({}, english());
        // Class and status options come from the rows, so an empty list leaves them with "All"
        // alone, while gender keeps its three.
        QCOMPARE(none[0].optionLabels(), QStringList {u"All"_s});
        QCOMPARE(none[1].options.size(), 3);
        QCOMPARE(none[3].optionLabels(), QStringList {u"All"_s});
    }

    // The filter texts outlive the catalogue they were read from, as they do past a change of language.
    void theFilterTextsOutliveTheirCatalogue()
    {
        auto french = l10n::lookupAppLocalizations(QLocale(QLocale::French));
        const StudentFilterTexts texts = StudentFilterTexts::of(*french);
        // The catalogue is destroyed before any of the texts is used, so whatever still pointed
        // into it would show up in the checks below.
        french.reset();
        // feeName is a callable; it is checked for being set before it is called.
        QVERIFY(texts.feeName);
        // Calling it only now shows that it holds its own texts and does not go back to the
        // catalogue.
        QCOMPARE(texts.feeName(FeePaymentStatus::notPaid), u"Non payés"_s);
        const QList<StudentFilter> filters = StudentsController::filtersFor(kRows, texts);
        // "All" and the four fee states, built by calling feeName after its catalogue is gone.
        QCOMPARE(filters[2].optionLabels().size(), 5);
    }

    void theChosenOptionsNarrowTheRows_data()
    {
        // Positions are class, gender, fees, status. The class options are 1 "Form 1", 2 "Form
        // 10", 3 "Form 2", 4 "form 1a" and 5 "Élite".
        QTest::addColumn<QList<int>>("selections");
        QTest::addColumn<QStringList>("ids");
        QTest::newRow("all everywhere") << QList<int> {0, 0, 0, 0}
                                        << QStringList {u"a"_s, u"b"_s, u"c"_s, u"d"_s, u"e"_s, u"f"_s, u"g"_s};
        // A list shorter than the filters is allowed; a filter without a selection counts as
        // "All".
        QTest::newRow("no selections") << QList<int> {} << idsOf(kRows);
        // "Form 1" is not "Form 10" nor "form 1a"; a name kept with blanks matches its trimmed option.
        QTest::newRow("class Form 1 exactly") << QList<int> {1, 0, 0, 0} << QStringList {u"g"_s};
        // Option 2 is "Form 10", while the row keeps " Form 10 ", so the test must trim the row's
        // value as well.
        QTest::newRow("class kept with blanks") << QList<int> {2, 0, 0, 0} << QStringList {u"b"_s};
        // The three rows store "female", "F" and "Female". Pupil e has no gender and matches
        // neither gender option.
        QTest::newRow("female, any spelling") << QList<int> {0, 1, 0, 0} << QStringList {u"a"_s, u"c"_s, u"f"_s};
        QTest::newRow("male") << QList<int> {0, 2, 0, 0} << QStringList {u"b"_s, u"d"_s, u"g"_s};
        QTest::newRow("not paid") << QList<int> {0, 0, 2, 0} << QStringList {u"a"_s, u"d"_s, u"g"_s};
        // Pupils e and f were built without a fee status, so they take the helper's default,
        // unknown.
        QTest::newRow("unknown fees") << QList<int> {0, 0, 1, 0} << QStringList {u"e"_s, u"f"_s};
        // Filters combine by "and": not paid gives a, d, g and male gives b, d, g, which leaves d
        // and g.
        QTest::newRow("not paid and male") << QList<int> {0, 2, 2, 0} << QStringList {u"d"_s, u"g"_s};
        QTest::newRow("graduated, stored with blanks") << QList<int> {0, 0, 0, 2} << QStringList {u"d"_s};
        // Option 5 is "Élite", whose only pupil is e; she has no gender stored, so "Female"
        // removes her too.
        QTest::newRow("nothing left") << QList<int> {5, 1, 0, 0} << QStringList {};
        // There are six class options, so 9 is past the end and -1 is before the start; both are
        // ignored, and only status 3, "withdrawn", narrows the list.
        QTest::newRow("out of range is no choice") << QList<int> {9, -1, 0, 3} << QStringList {u"b"_s};
    }
    void theChosenOptionsNarrowTheRows()
    {
        QFETCH(QList<int>, selections);
        QFETCH(QStringList, ids);
        const QList<StudentFilter> filters = StudentsController::filtersFor(kRows, english());
        QCOMPARE(idsOf(quillora::utils::applyListFilters(kRows, filters, selections)), ids);
    }

    void theSearchLooksAtNameClassAndCode_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("ids");
        // A query of blanks is trimmed to nothing and keeps every row.
        QTest::newRow("blank") << u"   "_s << idsOf(kRows);
        QTest::newRow("first name, any case, trimmed") << u"  ADA "_s << QStringList {u"a"_s};
        // The query runs across the blank between the two names, so they are searched as one
        // joined text, "Ada Ngono".
        QTest::newRow("first and last name") << u"ada ngo"_s << QStringList {u"a"_s};
        QTest::newRow("last name") << u"mbarga"_s << QStringList {u"b"_s};
        // The search matches part of a class, so "Form 10" and "form 1a" are found as well, unlike
        // with the class filter, which wants the exact name.
        QTest::newRow("class") << u"form 1"_s << QStringList {u"b"_s, u"d"_s, u"g"_s};
        // Found in S0012, S0003, S0044 and S0002 but not in S0101; pupils c and f have no code and
        // are passed over.
        QTest::newRow("code") << u"s00"_s << QStringList {u"a"_s, u"b"_s, u"e"_s, u"g"_s};
        // The stored name begins with a capital "É", so ignoring case has to work beyond the plain
        // letters.
        QTest::newRow("accented name") << u"éloïse"_s << QStringList {u"e"_s};
        QTest::newRow("no match") << u"zz"_s << QStringList {};
        // The search is about name, class and code: the status is not searched here.
        QTest::newRow("status not searched") << u"withdrawn"_s << QStringList {};
    }
    void theSearchLooksAtNameClassAndCode()
    {
        QFETCH(QString, query);
        QFETCH(QStringList, ids);
        QCOMPARE(idsOf(StudentsController::filter(kRows, query)), ids);
    }

    // Named groups in character-code order of the trimmed class, "Unassigned" last, rows in their order.
    void groupsAreByClassWithUnassignedLast()
    {
        // A copy is extended so that kRows stays as the other tests expect it. Pupil h has "Form 2
        // " with a blank behind it and must join a; pupil i has a null class, beside the empty one
        // of c and the blanks of f.
        QList<StudentView> rows = kRows;
        rows.append(pupil(u"h"_s, u"Hélène"_s, u"Tchoupo"_s, u"Form 2 "_s));
        rows.append(pupil(u"i"_s, u"Ibrahim"_s, u"Eto"_s, QString()));
        const QList<StudentGroup> groups = StudentsController::groupByClass(rows, u"Unassigned"_s);
        QStringList labels;
        QList<QStringList> members;
        // Labels and members are gathered side by side, so the two comparisons below line up group
        // by group.
        for (const StudentGroup& group : groups) {
            labels << group.label;
            members << idsOf(group.rows);
        }
        QCOMPARE(
            labels, (QStringList {u"Form 1"_s, u"Form 10"_s, u"Form 2"_s, u"form 1a"_s, u"Élite"_s, u"Unassigned"_s}));
        // Inside a group the rows keep the order of the list: a before h, then c, f, i under
        // "Unassigned".
        QCOMPARE(members,
            (QList<QStringList> {{u"g"_s}, {u"b"_s}, {u"a"_s, u"h"_s}, {u"d"_s}, {u"e"_s}, {u"c"_s, u"f"_s, u"i"_s}}));
        // An empty list gives no groups at all, not an empty "Unassigned" one.
        QVERIFY(StudentsController::groupByClass({}, u"Unassigned"_s).isEmpty());
        // Without pupils lacking a class there is no "Unassigned" group.
        QCOMPARE(StudentsController::groupByClass({kRows[0]}, u"Unassigned"_s),
            (QList<StudentGroup> {{u"Form 2"_s, {kRows[0]}}}));
    }

    void thePagerHoldsThePageWithinItsCount_data()
    {
        QTest::addColumn<int>("rows");
        // The stored page counts from 0, while the page text shown to the user counts from 1.
        QTest::addColumn<int>("stored");
        QTest::addColumn<int>("size");
        QTest::addColumn<QString>("range");
        QTest::addColumn<QString>("pageText");
        QTest::addColumn<bool>("previous");
        QTest::addColumn<bool>("next");
        // An empty list still counts as one page, so the text reads "1 / 1" while the range drops
        // to "0-0".
        QTest::newRow("no rows") << 0 << 0 << 25 << u"0-0 / 0"_s << u"1 / 1"_s << false << false;
        QTest::newRow("no rows, a stale page") << 0 << 3 << 25 << u"0-0 / 0"_s << u"1 / 1"_s << false << false;
        // An exactly full page does not open a second one: 25 rows at 25 a page give one page and
        // no next.
        QTest::newRow("one page") << 25 << 0 << 25 << u"1-25 / 25"_s << u"1 / 1"_s << false << false;
        QTest::newRow("26 rows, page 1") << 26 << 0 << 25 << u"1-25 / 26"_s << u"1 / 2"_s << false << true;
        // Page index 1 starts at 1 * 25 + 1 = 26, and the end is held to the row count, 26 instead
        // of 50.
        QTest::newRow("26 rows, page 2") << 26 << 1 << 25 << u"26-26 / 26"_s << u"2 / 2"_s << true << false;
        // 30 rows make two pages, so the stored index 7 is pulled back to 1, which shows rows 26
        // to 30.
        QTest::newRow("the filter shrank the list") << 30 << 7 << 25 << u"26-30 / 30"_s << u"2 / 2"_s << true << false;
        // 260 rows at 100 a page make three pages, the last one part filled; index 1 covers rows
        // 101 to 200 and has neighbours on both sides.
        QTest::newRow("middle page") << 260 << 1 << 100 << u"101-200 / 260"_s << u"2 / 3"_s << true << true;
        // 1000000 / 25 would be 40000 pages, but the count stops at 9999. The stored index 20000
        // becomes 9998, so the range starts at 9998 * 25 + 1 = 249951, and there is no next page
        // although rows remain.
        QTest::newRow("page count capped")
            << 1000000 << 20000 << 25 << u"249951-249975 / 1000000"_s << u"9999 / 9999"_s << true << false;
    }
    void thePagerHoldsThePageWithinItsCount()
    {
        QFETCH(int, rows);
        QFETCH(int, stored);
        QFETCH(int, size);
        QFETCH(QString, range);
        QFETCH(QString, pageText);
        QFETCH(bool, previous);
        QFETCH(bool, next);
        // The page is worked out from the three numbers alone, so the stored index may be out of
        // date when it is passed in.
        const StudentPage page = studentPageOf(rows, stored, size);
        QCOMPARE(page.rangeText(), range);
        QCOMPARE(page.pageText(), pageText);
        QCOMPARE(page.hasPrevious(), previous);
        QCOMPARE(page.hasNext(), next);
    }

    void thePrintTitleNamesTheChoices_data()
    {
        QTest::addColumn<QList<int>>("selections");
        QTest::addColumn<QString>("search");
        QTest::addColumn<QString>("title");
        // Filters left on "All" and a search of blanks add nothing, not even the dash after the
        // base title.
        QTest::newRow("all, no search") << QList<int> {0, 0, 0, 0} << u"  "_s << u"Student list"_s;
        // The chosen labels follow the order of the filters and are joined by commas; fee position
        // 2 is "Not paid".
        QTest::newRow("a class and not paid")
            << QList<int> {1, 0, 2, 0} << QString() << u"Student list - Form 1, Not paid"_s;
        // Position 3 is "Form 2" among the classes and "withdrawn" among the statuses, and 4 is
        // "Paid" among the fees. The search comes last, trimmed.
        QTest::newRow("every filter and the search")
            << QList<int> {3, 1, 4, 3} << u"  ada "_s << u"Student list - Form 2, Female, Paid, withdrawn, ada"_s;
        // The search text goes in as typed, capitals kept, although searching itself ignores case.
        QTest::newRow("the search alone") << QList<int> {0, 0, 0, 0} << u"Ngono"_s << u"Student list - Ngono"_s;
    }
    void thePrintTitleNamesTheChoices()
    {
        QFETCH(QList<int>, selections);
        QFETCH(QString, search);
        QFETCH(QString, title);
        const QList<StudentFilter> filters = StudentsController::filtersFor(kRows, english());
        // The filters must be built from the same rows as the selections were made on, since a
        // position means nothing without its option list.
        QCOMPARE(composedStudentListTitle(u"Student list"_s, filters, selections, search), title);
    }
};

// The guiless main starts only a core application, so the tests need no display.
QTEST_GUILESS_MAIN(TestStudentsListRules)
#include "test_students_list_rules.moc"
