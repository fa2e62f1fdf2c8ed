/*
 * Builds a whole school in memory as table rows, from a size and a seed. generateSchool works from
 * parents to children: school, year and terms, staff, subjects, classes, then pupils with their
 * marks and registers. Builder supplies repeatable ids, random picks and the growing tables, and
 * hands them over at the end. Ids follow from a kind and a number, so a later table can name an
 * earlier row by working out its number again. The picks share one random stream, so adding,
 * removing or reordering a pick changes the values drawn after it.
 */
#include "data/demo/demo_school.h"

#include <QDate>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QUuid>

#include <algorithm>
#include <deque>
#include <iterator>
#include <random>
#include <utility>
#include <vector>

using namespace Qt::StringLiterals;

namespace quillora::demo {
namespace {

// One fixed time for created_at and updated_at, so that the rows do not depend on the clock.
const QString stamp = u"2025-09-01T07:00:00Z"_s;

// Names are drawn by index, so changing the length or order of either name list changes the people
// a given seed produces.
const QStringList firstNames {u"Amina"_s, u"Brice"_s, u"Carine"_s, u"Didier"_s, u"Estelle"_s, u"Fabrice"_s, u"Grâce"_s,
    u"Hervé"_s, u"Inès"_s, u"Jules"_s, u"Kevine"_s, u"Landry"_s, u"Mireille"_s, u"Nadège"_s, u"Olivier"_s, u"Patrice"_s,
    u"Rosine"_s, u"Serge"_s, u"Tatiana"_s, u"Ulrich"_s, u"Vanessa"_s, u"William"_s, u"Yannick"_s, u"Zita"_s};
const QStringList lastNames {u"Abena"_s, u"Bello"_s, u"Chounna"_s, u"Djoumessi"_s, u"Ekwalla"_s, u"Fotso"_s,
    u"Galabe"_s, u"Hamadou"_s, u"Kamga"_s, u"Lobe"_s, u"Mbarga"_s, u"Nkeng"_s, u"Ondoa"_s, u"Tchinda"_s, u"Wamba"_s,
    u"Yaya"_s};
// A subject's number is its index here, and the list's length caps how many subjects a school can
// have. Number 2, French, is the one given the language fr below, so the order matters.
const QStringList subjectNames {u"Mathematics"_s, u"English Language"_s, u"French"_s, u"Physics"_s, u"Chemistry"_s,
    u"Biology"_s, u"History"_s, u"Geography"_s, u"Economics"_s, u"Computer Science"_s, u"Literature"_s,
    u"Citizenship"_s, u"Physical Education"_s, u"Religious Studies"_s, u"Further Mathematics"_s, u"Philosophy"_s,
    u"Accounting"_s, u"Commerce"_s, u"Technical Drawing"_s, u"Spanish"_s};
// The school roles besides principal, teacher, head of department and class master, held by staff who do not
// teach, with their job titles.
const std::pair<QString, QString> officeStaff[] {{u"proprietor"_s, u"Proprietor"_s},
    {u"vice_principal"_s, u"Vice principal"_s}, {u"discipline_master"_s, u"Discipline master"_s},
    {u"guidance_counselor"_s, u"Guidance counsellor"_s}, {u"accountant"_s, u"Accountant"_s},
    {u"secretary"_s, u"Secretary"_s}, {u"school_it"_s, u"School IT"_s}};

// Holds the state one generated school needs: the seed, the random generator and the tables so
// far. Tables keep the order in which they are requested, so a table has to be requested after
// those it refers to.
class Builder {
public:
    explicit Builder(quint64 seed)
        : m_seed(seed)
        , m_rng(seed)
        , m_namespace(QUuid::createUuidV5(QUuid(), u"quillora-demo-school"_s))
    {
    }

    // Hashes the seed, kind and number into a version 5 UUID, so "1/term/0" gives the same id on
    // each call and another seed gives other ids. It draws nothing from the random stream, so
    // calling it does not disturb the picks.
    QString id(QStringView kind, qint64 n) const
    {
        return QUuid::createUuidV5(m_namespace, u"%1/%2/%3"_s.arg(m_seed).arg(kind).arg(n))
            .toString(QUuid::WithoutBraces);
    }

    // Gives 0 to n - 1; n must be positive. The C++ standard fixes the output of mt19937_64 but
    // not that of its distributions, so the plain remainder gives the same numbers with each
    // standard library.
    int pick(int n) { return int(m_rng() % quint64(n)); }

    // A table whose rows end with created_at, updated_at and version.
    GeneratedTable& table(const QString& name, QStringList columns)
    {
        columns.prepend(u"id"_s);
        columns << u"created_at"_s << u"updated_at"_s << u"version"_s;
        m_tables.push_back({name, columns, {}});
        return m_tables.back();
    }

    // Values are matched to columns by position alone: the id first, then the table's own columns
    // in their declared order. The last three columns are filled in here, with version 0.
    static void add(GeneratedTable& table, QVariantList values)
    {
        values << stamp << stamp << 0;
        table.rows.push_back(std::move(values));
    }

    DemoSchool take()
    {
        // Moves the rows out, so this is the last call on a Builder: references handed out by
        // table() must not be used afterwards.
        m_school.tables.assign(std::make_move_iterator(m_tables.begin()), std::make_move_iterator(m_tables.end()));
        return std::move(m_school);
    }
    DemoSchool& school() { return m_school; }

private:
    quint64 m_seed;
    std::mt19937_64 m_rng;
    QUuid m_namespace;
    DemoSchool m_school;
    std::deque<GeneratedTable> m_tables; // stable while rows are added to earlier tables
};

QString isoDate(const QDate& date)
{
    return date.toString(Qt::ISODate);
}

// The school days from the start of the first term, Monday to Friday.
std::vector<QDate> schoolDays(int startYear, int count)
{
    std::vector<QDate> days;
    // The count is of weekdays, not calendar days: for 2025, six days are Monday 8 to Friday 12
    // September and Monday 15. A count of 0 or less gives none.
    for (QDate day(startYear, 9, 8); int(days.size()) < count; day = day.addDays(1)) {
        if (day.dayOfWeek() <= 5)
            days.push_back(day);
    }
    return days;
}

} // namespace

// Gives null for an unknown name. The pointer leads into `tables`, so it holds only until that
// vector is changed.
const GeneratedTable* DemoSchool::table(QStringView name) const
{
    const auto found
        = std::find_if(tables.begin(), tables.end(), [&](const GeneratedTable& t) { return t.name == name; });
    return found == tables.end() ? nullptr : &*found;
}

qsizetype DemoSchool::rowCount() const
{
    qsizetype count = 0;
    for (const auto& table : tables)
        count += qsizetype(table.rows.size());
    return count;
}

DemoSchool generateSchool(const SchoolSize& size, quint64 seed)
{
    Builder b(seed);
    const QString schoolId = b.id(u"school", 0);
    b.school().schoolId = schoolId;
    // There are no more levels than classes, so each level gets at least one: 3 classes make 3
    // levels, 60 make 5. With no classes one level remains, which keeps the count usable.
    const int levelCount = std::clamp(size.classes, 1, 5);
    // Staying within the list of names keeps the lookup by subject number in range.
    const int subjectCount = std::clamp(size.subjects, 1, int(subjectNames.size()));
    // Subject s belongs to teachers 3s, 3s + 1 and 3s + 2; the code below relies on this
    // numbering.
    const int teacherCount = subjectCount * 3;
    // Rounded up, so an odd last sequence still has a term: 5 or 6 sequences need 3 terms, and
    // none still gives 1.
    const int termCount = std::max(1, (size.sequences + 1) / 2);

    auto& school = b.table(u"school"_s,
        {u"name"_s, u"school_code"_s, u"type"_s, u"term_count"_s, u"languages"_s, u"default_language"_s, u"is_active"_s,
            u"verification_status"_s, u"fee_payment_mode"_s, u"country"_s, u"region"_s, u"city"_s});
    Builder::add(school,
        {schoolId, u"Lycée Bilingue de Démonstration %1"_s.arg(seed), u"DEMO%1"_s.arg(seed), u"secondary"_s, termCount,
            u"[\"en\",\"fr\"]"_s, u"en"_s, 1, u"verified"_s, u"termly"_s, u"Cameroon"_s, u"Centre"_s, u"Yaoundé"_s});

    const QString yearId = b.id(u"academic_year", 0);
    auto& years
        = b.table(u"academic_year"_s, {u"school_id"_s, u"label"_s, u"starts_on"_s, u"ends_on"_s, u"is_current"_s});
    // A new school year begins in September: March 2026 belongs to the year that started in 2025.
    const int startYear = size.today.month() >= 9 ? size.today.year() : size.today.year() - 1;
    const QDate yearStart(startYear, 9, 1);
    const QDate yearEnd(startYear + 1, 7, 31);
    Builder::add(years,
        {yearId, schoolId, u"%1/%2"_s.arg(startYear).arg(startYear + 1), isoDate(yearStart), isoDate(yearEnd), 1});

    auto& terms = b.table(u"term"_s,
        {u"school_id"_s, u"academic_year_id"_s, u"name"_s, u"sequence"_s, u"starts_on"_s, u"ends_on"_s,
            u"is_current"_s});
    // The terms share the year out, one after the other from its first day to its last; the current one is the
    // term under way (the last one once the year is over).
    const auto termStart = [&](int t) { return yearStart.addMonths((t * 11 + termCount - 1) / termCount); };
    int currentTerm = 0;
    // Starts rise with t, so the last one not after today wins. With three terms, 10 February 2026
    // is past 1 January but not 1 May, which gives index 1.
    for (int t = 1; t < termCount; ++t) {
        if (termStart(t) <= size.today)
            currentTerm = t;
    }
    for (int t = 0; t < termCount; ++t) {
        // A term ends the day before the next one starts. Three terms start on 1 September, 1
        // January and 1 May, so the first ends on 31 December and the last runs to 31 July.
        const QDate end = t + 1 < termCount ? termStart(t + 1).addDays(-1) : yearEnd;
        Builder::add(terms,
            {b.id(u"term", t), schoolId, yearId, u"Term %1"_s.arg(t + 1), t + 1, isoDate(termStart(t)), isoDate(end),
                t == currentTerm ? 1 : 0});
    }
    auto& sequences = b.table(
        u"sequence"_s, {u"school_id"_s, u"academic_year_id"_s, u"term_id"_s, u"name"_s, u"sort_order"_s, u"weight"_s});
    for (int s = 0; s < size.sequences; ++s) {
        // Sequences 0 and 1 fall in term 0, 2 and 3 in term 1; the assessments below use the same
        // halving.
        Builder::add(sequences,
            {b.id(u"sequence", s), schoolId, yearId, b.id(u"term", s / 2), u"Sequence %1"_s.arg(s + 1), s + 1, 1.0});
    }

    auto& people = b.table(u"person"_s, {u"full_name"_s, u"email"_s, u"phone"_s, u"sex"_s, u"preferred_lang"_s});
    auto& roles = b.table(u"role_assignment"_s, {u"school_id"_s, u"person_id"_s, u"role"_s, u"is_active"_s});
    // Staff codes carry the school code, as the service hands them out: DEMO1-STF-001 is the principal.
    auto& employments = b.table(
        u"staff_employment"_s, {u"school_id"_s, u"person_id"_s, u"job_title"_s, u"staff_code"_s, u"status"_s});
    // Roles are added from several places below, and this shared counter keeps their ids distinct.
    qint64 roleNo = 0;
    const auto assign = [&](const QString& personId, const QString& role) {
        Builder::add(roles, {b.id(u"role_assignment", roleNo++), schoolId, personId, role, 1});
    };
    // Persons are numbered in the order they are created. The staff come first, so a staff number
    // is also a person number; parents are added at the end and leave those numbers alone.
    int personNo = 0;
    const auto newPerson = [&](const QString& lastName, const QString& email, const QString& phone) {
        const int p = personNo++;
        const QString personId = b.id(u"person", p);
        // The first name is drawn in a statement of its own, ahead of the last name, so the order
        // of the two picks is fixed. A last name passed in saves the second pick.
        const QString first = firstNames[b.pick(int(firstNames.size()))];
        const QString name = first + u' ' + (lastName.isEmpty() ? lastNames[b.pick(int(lastNames.size()))] : lastName);
        Builder::add(people, {personId, name, email, phone, p % 2 ? u"F"_s : u"M"_s, p % 3 ? u"en"_s : u"fr"_s});
        return personId;
    };
    int staffNo = 0;
    const auto hire = [&](const QString& role, const QString& jobTitle) {
        const int n = staffNo++;
        const QString personId = newPerson({}, u"staff%1@demo.quillora.test"_s.arg(n), u"+2376%1"_s.arg(10000000 + n));
        assign(personId, role);
        Builder::add(employments,
            {b.id(u"staff_employment", n), schoolId, personId, jobTitle,
                u"DEMO%1-STF-%2"_s.arg(seed).arg(n + 1, 3, 10, QChar(u'0')), u"active"_s});
    };
    // Persons 1 to teacherCount teach; the office staff follow them.
    hire(u"principal"_s, u"Principal"_s);
    for (int t = 0; t < teacherCount; ++t)
        hire(u"teacher"_s, u"Teacher"_s);
    for (const auto& [role, jobTitle] : officeStaff)
        hire(role, jobTitle);
    // Person 0 is the principal, so teacher t is person t + 1. Larger numbers wrap round: with 45
    // teachers, t = 45 is person 1 again.
    const auto teacherId = [&](int t) { return b.id(u"person", 1 + t % teacherCount); };

    const int departmentCount = std::max(1, subjectCount / 3);
    auto& departments = b.table(u"department"_s, {u"school_id"_s, u"name"_s, u"hod_person_id"_s});
    for (int d = 0; d < departmentCount; ++d) {
        // Department d is led by the first teacher of subject d, and the remainder used for
        // subjects below puts subject d in department d, so the head teaches in the department.
        Builder::add(departments, {b.id(u"department", d), schoolId, u"Department %1"_s.arg(d + 1), teacherId(d * 3)});
        assign(teacherId(d * 3), u"hod"_s);
    }
    auto& subjects
        = b.table(u"subject"_s, {u"school_id"_s, u"name"_s, u"department_id"_s, u"coefficient"_s, u"language"_s});
    auto& teacherSubjects = b.table(u"teacher_subject"_s, {u"school_id"_s, u"person_id"_s, u"subject_id"_s});
    for (int s = 0; s < subjectCount; ++s) {
        // Subjects are dealt out to the departments in turn, and coefficients run 1, 2, 3, 4 and
        // start again.
        Builder::add(subjects,
            {b.id(u"subject", s), schoolId, subjectNames[s], b.id(u"department", s % departmentCount),
                double(1 + s % 4), s == 2 ? u"fr"_s : u"en"_s});
        // Subject 2 gets teachers 6, 7 and 8, which are persons 7, 8 and 9.
        for (int k = 0; k < 3; ++k)
            Builder::add(teacherSubjects,
                {b.id(u"teacher_subject", s * 3 + k), schoolId, teacherId(s * 3 + k), b.id(u"subject", s)});
    }

    auto& levels = b.table(
        u"level"_s, {u"school_id"_s, u"name"_s, u"order_index"_s, u"is_exam_class"_s, u"allows_subject_choice"_s});
    // The highest level is the exam class, whatever their number, and subject choice opens from
    // Form 4.
    for (int l = 0; l < levelCount; ++l)
        Builder::add(levels,
            {b.id(u"level", l), schoolId, u"Form %1"_s.arg(l + 1), l + 1, l == levelCount - 1 ? 1 : 0, l >= 3 ? 1 : 0});
    auto& classes = b.table(u"sub_class"_s, {u"school_id"_s, u"level_id"_s, u"name"_s, u"class_master_person_id"_s});
    std::vector<int> classLevel(std::size_t(std::max(size.classes, 0)));
    for (int c = 0; c < size.classes; ++c) {
        // Spreads the classes over the levels in unbroken runs: of 60 classes in 5 levels, 0 to 11
        // are in level 0.
        classLevel[std::size_t(c)] = c * levelCount / size.classes;
        // Subtracts the number of the level's first class, found by rounding up. With 7 classes in
        // 5 levels, class 4 is in level 2, whose first class is 3, so it has index 1 and is called
        // Form 3 B.
        const int indexInLevel = c - (classLevel[std::size_t(c)] * size.classes + levelCount - 1) / levelCount;
        Builder::add(classes,
            {b.id(u"sub_class", c), schoolId, b.id(u"level", classLevel[std::size_t(c)]),
                u"Form %1 %2"_s.arg(classLevel[std::size_t(c)] + 1).arg(QChar(u'A' + std::max(indexInLevel, 0) % 26)),
                teacherId(c)});
        // Teachers wrap round when there are more classes than teachers. Stopping at teacherCount
        // gives a teacher the role once, even when they are master of several classes.
        if (c < teacherCount)
            assign(teacherId(c), u"class_master"_s);
    }

    // Each class offers all subjects but a few (0 to 5 fewer, by class), one assessment per sequence.
    std::vector<std::vector<int>> offered(std::size_t(std::max(size.classes, 0)));
    auto& offerings = b.table(u"subject_offering"_s,
        {u"school_id"_s, u"subject_id"_s, u"sub_class_id"_s, u"term_id"_s, u"teacher_person_id"_s});
    auto& assessments = b.table(u"assessment"_s,
        {u"school_id"_s, u"subject_offering_id"_s, u"term_id"_s, u"sequence_id"_s, u"kind"_s, u"name"_s, u"weight"_s,
            u"max_score"_s});
    for (int c = 0; c < size.classes; ++c) {
        // With 15 subjects, class 0 offers all of them and class 5 the first 10. At least one is
        // kept, which the lesson rotation below needs for its remainder.
        const int count = std::max(1, subjectCount - c % 6);
        for (int s = 0; s < count; ++s) {
            // Each class reserves subjectCount numbers, so offerings stay distinct even where a
            // class leaves subjects out: of 15 subjects, subject 3 in class 2 is number 33. The
            // pupils' loop repeats this sum to find the offering.
            const qint64 offering = qint64(c) * subjectCount + s;
            offered[std::size_t(c)].push_back(s);
            // The subject's three teachers share the classes in turn: subject 2 in class 4 goes to
            // teacher 7. The term is left null.
            Builder::add(offerings,
                {b.id(u"subject_offering", offering), schoolId, b.id(u"subject", s), b.id(u"sub_class", c), QVariant(),
                    teacherId(s * 3 + c % 3)});
            for (int q = 0; q < size.sequences; ++q) {
                // The number combines offering and sequence, so the marks can find it again:
                // offering 33 and q = 2 with 6 sequences give 200.
                Builder::add(assessments,
                    {b.id(u"assessment", offering * size.sequences + q), schoolId, b.id(u"subject_offering", offering),
                        b.id(u"term", q / 2), b.id(u"sequence", q), u"sequence"_s, u"Sequence %1"_s.arg(q + 1), 1.0,
                        20.0});
            }
        }
    }

    auto& students = b.table(u"student"_s,
        {u"school_id"_s, u"first_name"_s, u"last_name"_s, u"gender"_s, u"date_of_birth"_s, u"status"_s,
            u"enrolment_year"_s, u"current_sub_class_id"_s, u"student_code"_s, u"guardian_name"_s, u"guardian_phone"_s,
            u"school_email"_s});
    auto& enrolments = b.table(u"enrolment"_s,
        {u"school_id"_s, u"student_id"_s, u"academic_year_id"_s, u"level_id"_s, u"sub_class_id"_s, u"status"_s,
            u"is_current"_s});
    auto& marks = b.table(u"mark"_s, {u"school_id"_s, u"assessment_id"_s, u"student_id"_s, u"score"_s, u"remark"_s});
    auto& registers = b.table(u"attendance_record"_s,
        {u"school_id"_s, u"student_id"_s, u"sub_class_id"_s, u"on_date"_s, u"status"_s, u"recorded_by"_s});
    auto& lessons = b.table(u"class_attendance_record"_s,
        {u"school_id"_s, u"student_id"_s, u"sub_class_id"_s, u"subject_id"_s, u"teacher_person_id"_s, u"on_date"_s,
            u"day_of_week"_s, u"period"_s, u"is_extra"_s, u"status"_s, u"marking_mode"_s, u"taken_at"_s,
            u"recorded_by"_s});
    const auto days = schoolDays(startYear, size.attendanceDays);
    qint64 markNo = 0;
    qint64 registerNo = 0;
    qint64 lessonNo = 0;
    // Rolls 0 to 92 are present, 93 to 97 absent, 98 and 99 late: 93, 5 and 2 in a hundred.
    const auto status = [&] {
        const int roll = b.pick(100);
        return roll < 93 ? u"present"_s : roll < 98 ? u"absent"_s : u"late"_s;
    };
    // Pupils are dealt to the classes in turn, so class sizes differ by at most one. Without a
    // class there are no pupils, and the remainder is not taken by zero.
    for (int p = 0; p < size.pupils && size.classes > 0; ++p) {
        const int c = p % size.classes;
        const QString studentId = b.id(u"student", p);
        const QString classId = b.id(u"sub_class", c);
        const QString first = firstNames[b.pick(int(firstNames.size()))];
        const QString last = lastNames[b.pick(int(lastNames.size()))];
        // The picks inside the braces run from left to right, as the language guarantees for such
        // lists, so the sex is drawn before the birthday.
        Builder::add(students,
            {studentId, schoolId, first, last, b.pick(2) ? u"F"_s : u"M"_s,
                isoDate(QDate(startYear - 17 + classLevel[std::size_t(c)], 1, 1).addDays(b.pick(365))), u"enrolled"_s,
                startYear, classId, u"S25%1"_s.arg(p + 1, 5, 10, QChar(u'0')), u"Parent of %1"_s.arg(first),
                u"+2377%1"_s.arg(10000000 + p), QVariant()});
        Builder::add(enrolments,
            {b.id(u"enrolment", p), schoolId, studentId, yearId, b.id(u"level", classLevel[std::size_t(c)]), classId,
                u"active"_s, 1});
        const auto& subjectsOfClass = offered[std::size_t(c)];
        for (const int s : subjectsOfClass) {
            const qint64 offering = qint64(c) * subjectCount + s;
            for (int q = 0; q < size.sequences; ++q) {
                // A pick from 0 to 80 divided by 4 gives scores from 0 to 20 in quarters, within
                // the assessment's maximum: 57 becomes 14.25.
                Builder::add(marks,
                    {b.id(u"mark", markNo++), schoolId, b.id(u"assessment", offering * size.sequences + q), studentId,
                        b.pick(81) / 4.0, QVariant()});
            }
        }
        for (std::size_t d = 0; d < days.size(); ++d) {
            const QString onDate = isoDate(days[d]);
            // The daily register is recorded by the class master.
            Builder::add(registers,
                {b.id(u"attendance_record", registerNo++), schoolId, studentId, classId, onDate, status(),
                    teacherId(c)});
            for (int period = 1; period <= size.lessonsPerDay; ++period) {
                // The subject depends on class, day and period but not on the pupil, so classmates
                // share a timetable. With 15 subjects and 5 lessons, the first day takes subjects
                // 1 to 5 and the second 6 to 10.
                const int s = subjectsOfClass[(d * std::size_t(size.lessonsPerDay) + std::size_t(period))
                    % subjectsOfClass.size()];
                // The teacher is worked out as for the offering, so the two agree. The status is
                // drawn anew for each lesson and may differ from the day's register. Period 1 is
                // taken at 08:00.
                Builder::add(lessons,
                    {b.id(u"class_attendance_record", lessonNo++), schoolId, studentId, classId, b.id(u"subject", s),
                        teacherId(s * 3 + c % 3), onDate, days[d].dayOfWeek(), period, 0, status(), u"absentees"_s,
                        onDate + u"T%1:00:00Z"_s.arg(7 + period, 2, 10, QChar(u'0')), teacherId(s * 3 + c % 3)});
            }
        }
    }

    // Two families with accounts: a parent of pupils 0 and 1 (in two classes) and a parent of pupil 2. The first
    // child of each has a school e-mail, which the pupil's own account uses.
    auto& guardians
        = b.table(u"guardian_link"_s, {u"school_id"_s, u"guardian_person_id"_s, u"student_id"_s, u"relationship"_s});
    // Rows 0 to 2 are indexed below; a smaller school keeps an empty guardian_link table.
    if (size.pupils >= 3 && size.classes > 0) {
        const auto studentColumn = [&](QStringView name) { return students.columns.indexOf(name); };
        const auto personColumn = [&](QStringView name) { return people.columns.indexOf(name); };
        const std::vector<int> families[] {{0, 1}, {2}};
        qint64 linkNo = 0;
        for (std::size_t f = 0; f < std::size(families); ++f) {
            // Stays valid through the loop, because newPerson adds rows to the person table and
            // not to this one.
            QVariantList& firstChild = students.rows[std::size_t(families[f].front())];
            const QString phone = firstChild[studentColumn(u"guardian_phone")].toString();
            const QString parentId = newPerson(
                firstChild[studentColumn(u"last_name")].toString(), u"parent%1@demo.quillora.test"_s.arg(f + 1), phone);
            // Must be read straight after newPerson, while the parent is still the last row.
            const QVariantList& parent = people.rows.back();
            const QString relationship = parent[personColumn(u"sex")].toString() == u"F"_s ? u"mother"_s : u"father"_s;
            for (const int child : families[f]) {
                QVariantList& row = students.rows[std::size_t(child)];
                // Replaces the made-up guardian with the parent's real row values, so that pupil
                // and person agree; brothers and sisters also take the first child's phone number.
                row[studentColumn(u"guardian_name")] = parent[personColumn(u"full_name")];
                row[studentColumn(u"guardian_phone")] = phone;
                Builder::add(guardians, {b.id(u"guardian_link", linkNo++), schoolId, parentId, row[0], relationship});
            }
            firstChild[studentColumn(u"school_email")]
                = firstChild[studentColumn(u"student_code")].toString().toLower() + u"@demo.quillora.test"_s;
        }
    }
    return b.take();
}

// Starts at 1 to pass over the id and stops at the shorter of columns and row. Null values, such
// as an offering's term_id, leave no key at all, while 0 is kept. QJsonObject sorts its keys, so
// the text does not follow the column order.
QByteArray rowJson(const GeneratedTable& table, const QVariantList& row)
{
    QJsonObject object;
    for (qsizetype i = 1; i < table.columns.size() && i < row.size(); ++i) {
        if (!row.at(i).isNull())
            object.insert(table.columns.at(i), QJsonValue::fromVariant(row.at(i)));
    }
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

} // namespace quillora::demo
