// The import readers over files a spreadsheet program saved (scripts/make-import-fixtures): the pupils' and the
// staff sheets as an xlsx workbook and as a Windows-1252 CSV with commas and with semicolons, each with a title over
// merged cells (the pupils' with a comma in it) and a blank row.
// Every date form, gender word and salary form reads the same from both files, and what cannot be read is
// refused on its row.
#include "data/spreadsheet/import_table.h"
#include "features/staff/domain/staff_import.h"
#include "features/students/domain/student_import.h"
#include "student_import_status.h"

#include <QFile>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace quillora;

namespace {

spreadsheet::Table tableOf(const QString& name)
{
    QFile file(QStringLiteral(QUILLORA_IMPORT_FIXTURES) + u'/' + name);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", qPrintable(name));
    return spreadsheet::readImportFile(name, file.readAll());
}

} // namespace

class TestImportFiles : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void pupils_data()
    {
        QTest::addColumn<QString>("file");
        QTest::newRow("xlsx") << u"pupils.xlsx"_s;
        QTest::newRow("Windows-1252 CSV") << u"pupils.csv"_s;
        QTest::newRow("semicolon CSV, a comma in its title") << u"pupils-semicolon.csv"_s;
    }
    // A French school's sheet: day first.
    void pupils()
    {
        QFETCH(QString, file);
        const students::StudentImportRead read
            = students::readStudentImport(tableOf(file), {u"form 1a"_s}, domain::people::DateOrder::dayFirst);
        QCOMPARE(read.outcome, students::StudentImportRead::Outcome::rows);
        QStringList rows;
        for (const students::StudentImportRow& row : read.rows)
            rows << QStringList {row.firstName, row.lastName, row.gender, row.dateOfBirth,
                students_test::importStatus(row.problem)}
                        .join(u'|');
        QCOMPARE(rows,
            (QStringList {u"Amina|N’Diaye|F|2012-04-05|ready"_s, u"Ben|Okafor|M|2012-04-05|ready"_s,
                u"Chloé|Œuvray|F|2011-12-31|ready"_s, u"Dan|Tabi|M|2011-12-31|ready"_s,
                u"Eve|Mbah|F|2012-04-05|ready"_s, u"Fay|Ngu|M|2012-03-01|ready"_s, u"Gus|Ewane|M|2012-02-29|ready"_s,
                u"Hana|Fon|F|2012-01-15|ready"_s, u"Ivo|Kum|M|2012-01-15|ready"_s, u"Guy|Essomba|M|2012-01-15|ready"_s,
                u"Jo|Ade||2012-01-15|unknown gender"_s, u"Kim|Bello|F||unreadable date"_s}));
    }

    void staff_data()
    {
        QTest::addColumn<QString>("file");
        QTest::newRow("xlsx") << u"staff.xlsx"_s;
        QTest::newRow("Windows-1252 CSV") << u"staff.csv"_s;
        QTest::newRow("semicolon CSV") << u"staff-semicolon.csv"_s;
    }
    void staff()
    {
        QFETCH(QString, file);
        staff::StaffImportContext context;
        context.allowedRoles = {u"secretary"_s};
        const staff::StaffImportRead read = staff::readStaffImport(tableOf(file), context);
        QCOMPARE(read.outcome, staff::StaffImportRead::Outcome::rows);
        QStringList rows;
        for (const staff::StaffImportRow& row : read.rows) {
            const std::optional<double> salary = staff::staffImportSalary(row.salary);
            rows << QStringList {row.name, row.jobTitle, salary ? QString::number(*salary, 'f', 2) : u"-"_s,
                row.problem == staff::StaffImportProblem::none                   ? u"ready"_s
                    : row.problem == staff::StaffImportProblem::unreadableSalary ? u"unreadable salary"_s
                                                                                 : u"other"_s}
                        .join(u'|');
        }
        QCOMPARE(rows,
            (QStringList {u"Grace Mbah|Secrétaire de direction|120000.00|ready"_s, u"Paul Ndi|Économe|95000.50|ready"_s,
                u"Rose Abena|Aide|95000.50|ready"_s, u"Luc Fotso|Agent|120000.00|ready"_s,
                u"Marc Ewondo|Chauffeur|-|unreadable salary"_s, u"Nina Kamga|Œnologue|-|ready"_s}));
    }
};

QTEST_GUILESS_MAIN(TestImportFiles)
#include "test_import_files.moc"
