/*
 * Shows lesson attendance in two halves: the classes' figures for one day, and the pupils' totals
 * for one class over a range of dates. load runs once to find the school, the person and the
 * classes they may see, then hands over to refresh. refresh reads the date fields and the chosen
 * class, fetches both sets of rows and has both halves redrawn. Tapping a class in the day table
 * chooses it for the pupil half, just as the picker does.
 */
#include "features/attendance/presentation/class_stats_page.h"

#include "core/async/run.h"
#include "core/state/provider_scope.h"
#include "core/state/settled.h"
#include "core/theme/typography.h"
#include "core/utils/sort.h"
#include "core/widgets/date_field.h"
#include "core/widgets/filter_picker.h"
#include "core/widgets/interface_texts.h"
#include "core/widgets/kit.h"
#include "core/widgets/overview_strip.h"
#include "core/widgets/page_column.h"
#include "core/widgets/page_header.h"
#include "core/widgets/paginated_table.h"
#include "core/widgets/progress_spinner.h"
#include "core/widgets/retire_widget.h"
#include "core/widgets/wrap_layout.h"
#include "data/local/power_sync_db.h"
#include "data/repositories/teaching_scope.h"
#include "features/attendance/presentation/attendance_texts.h"
#include "features/attendance/presentation/lesson_providers.h"
#include "features/auth/domain/role_predicates.h"
#include "features/auth/presentation/current_person.h"
#include "features/school/presentation/school_print.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include <cmath>

using namespace Qt::StringLiterals;

namespace quillora::attendance {

namespace {

constexpr int kCardGap = 16;

template <typename T> using Column = widgets::TableColumn<T>;

// A percentage of present rows, none without any row.
std::optional<int> dayRate(const ClassDayStat& row)
{
    const int marked = row.present + row.absent;
    if (marked == 0)
        return std::nullopt;
    // 17 present and 3 absent give 1700 / 20 = 85; 2 present and 1 absent give 66.67, rounded to
    // 67. The factor 100.0 keeps the division out of whole numbers.
    return int(std::lround(row.present * 100.0 / marked));
}

std::optional<double> asNumber(std::optional<int> value)
{
    return value ? std::optional(double(*value)) : std::nullopt;
}

// A dash marks a missing rate, so it cannot be mistaken for a true 0 percent.
QString rateText(std::optional<int> percent)
{
    return percent ? widgets::uiTexts().percentText(*percent) : u"-"_s;
}

// The row's rate is a fraction from 0 to 1 where there is one: 0.875 becomes 87.5 and is shown as
// 88, since lround takes halves away from zero.
std::optional<int> pupilRate(const StudentClassStat& row)
{
    const std::optional<double> rate = row.rate();
    return rate ? std::optional(int(std::lround(*rate * 100))) : std::nullopt;
}

// Makes a right-hand figure column from one getter, used for the text and, unless a comparator is
// passed in, for sorting too. Sorting on the number puts 9 before 10, which sorting on the text
// would not.
template <typename T>
Column<T> numberColumn(const QString& header, std::function<int(const T&)> number, double minWidth,
    typename Column<T>::Comparator compare = {})
{
    if (!compare)
        compare = utils::byNumber([number](const T& row) { return std::optional(double(number(row))); });
    return widgets::textColumn<T>(header, [number](const T& row) { return QString::number(number(row)); },
        {.compare = std::move(compare), .minWidth = minWidth, .numeric = true});
}

QFrame* card(QWidget* parent)
{
    auto* frame = new QFrame(parent);
    frame->setProperty("card", true);
    auto* column = new QVBoxLayout(frame);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);
    return frame;
}

QWidget* emptyCard(const QString& text, const QString& name, QWidget* parent)
{
    QFrame* frame = card(parent);
    frame->setObjectName(name);
    auto* label = widgets::makeLabel(text, theme::TextStyle::bodyMedium, frame);
    label->setObjectName(name + u"Text"_s);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignCenter);
    widgets::setTone(label, widgets::Tone::muted);
    frame->layout()->addWidget(label);
    return frame;
}

// A labelled date field with its calendar button; the button's closing calls `afterPick`.
QWidget* dateField(
    const QString& label, QLineEdit*& field, const QString& name, std::function<void()> afterPick, QWidget* parent)
{
    auto* box = new QWidget(parent);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    // The field is handed back through the reference, so the page's member points to it from here
    // on, while the box owns it as its parent.
    field = new QLineEdit(box);
    field->setObjectName(name);
    field->setPlaceholderText(label);
    field->setToolTip(label);
    field->setMinimumWidth(150);
    auto* caption = widgets::makeLabel(label, theme::TextStyle::labelLarge, box);
    row->addWidget(caption);
    row->addWidget(field);
    const QDate today = QDate::currentDate();
    // The calendar reaches from 1 January two years back up to today: on any day in 2025 it starts
    // at 1 January 2023.
    auto* pick = new widgets::DatePickerButton(field, std::move(afterPick), QDate(today.year() - 2, 1, 1), today, box);
    pick->setObjectName(name + u"Pick"_s);
    row->addWidget(pick);
    return box;
}

// Empties a container's column, retiring what it showed.
QVBoxLayout* emptied(QWidget* container)
{
    // Needs a container made by part(), which installs a QVBoxLayout. Only widgets are handled, as
    // these containers are given no nested layouts.
    auto* layout = static_cast<QVBoxLayout*>(container->layout());
    while (QLayoutItem* item = layout->takeAt(0)) {
        QWidget* shown = item->widget();
        widgets::retireWidget(shown);
        delete item;
    }
    return layout;
}

QWidget* part(const QString& name, QWidget* parent)
{
    auto* box = new QWidget(parent);
    box->setObjectName(name);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(kCardGap);
    return box;
}

} // namespace

// Builds the fixed frame once; later changes redraw only the day part, the class picker and the
// pupil part. The containers must exist before the first renderDay and renderPupils, and the
// fields must have their dates before load leads to refresh.
ClassStatsPage::ClassStatsPage(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(u"classStatsPage"_s);
    const widgets::UiTexts& texts = widgets::uiTexts();
    QVBoxLayout* column = widgets::fillWithPageColumn(this, 1160);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(kCardGap);
    QWidget* host = column->parentWidget();

    auto* header = new widgets::PageHeader(
        {&widgets::UiTexts::classStatsEyebrow, &widgets::UiTexts::classStatsTitle, u"insights"_s, {}}, {}, host);
    header->setObjectName(u"classStatsHeader"_s);
    column->addWidget(header);

    const auto refreshing = [this] { refresh(); };
    QFrame* dayCard = card(host);
    dayCard->layout()->addWidget(dateField(texts.classStatsDay(), m_day, u"classStatsDay"_s, refreshing, dayCard));
    column->addWidget(dayCard);
    m_dayPart = part(u"classStatsDayPart"_s, host);
    column->addWidget(m_dayPart);

    auto* perStudent = widgets::makeLabel(&widgets::UiTexts::classStatsPerStudent, theme::TextStyle::titleMedium, host);
    perStudent->setObjectName(u"classStatsPerStudent"_s);
    column->addWidget(perStudent);
    QFrame* pupilCard = card(host);
    auto* pupilRow = new widgets::WrapLayout(nullptr, 12, 8);
    m_classPickerBox = part(u"classStatsClassBox"_s, pupilCard);
    pupilRow->addWidget(m_classPickerBox);
    pupilRow->addWidget(dateField(texts.classStatsFrom(), m_from, u"classStatsFrom"_s, refreshing, pupilCard));
    pupilRow->addWidget(dateField(texts.classStatsTo(), m_to, u"classStatsTo"_s, refreshing, pupilCard));
    static_cast<QVBoxLayout*>(pupilCard->layout())->addLayout(pupilRow);
    column->addWidget(pupilCard);
    m_pupilPart = part(u"classStatsPupilPart"_s, host);
    column->addWidget(m_pupilPart);
    column->addStretch(1);

    const QDate today = QDate::currentDate();
    m_day->setText(widgets::isoDateText(today));
    // The range starts 14 days back, which makes 15 days with both ends counted: 6 March to 20
    // March.
    m_from->setText(widgets::isoDateText(today.addDays(-14)));
    m_to->setText(widgets::isoDateText(today));
    renderDay();
    renderPupils();
    // Queued, so that loading starts from the event loop after the constructor has returned. Qt
    // drops the call if the page is destroyed first.
    QMetaObject::invokeMethod(
        this, [this] { load(); }, Qt::QueuedConnection);
}

ClassStatsPage::~ClassStatsPage() = default;

// Finds out whose statistics to show, in an order that matters: the school and roles are read
// first, then the person is awaited, then the classes that person may see. After each wait the
// page may be gone, so self is tested before a member is touched.
void ClassStatsPage::load()
{
    async::run(
        [this, self = QPointer(this)]() -> QCoro::Task<> {
            state::ProviderScope& scope = state::scopeFor(this);
            const std::optional<QString> schoolId = scope.read(auth::activeSchoolIdProvider);
            // Ends the loading state, so the day part shows its empty card and no spinner.
            // m_schoolId stays unset here, which makes refresh return at once.
            if (!schoolId || !local::powerSyncReady) {
                m_loading = false;
                renderDay();
                co_return;
            }
            m_schoolId = schoolId;
            const QStringList roles = scope.read(auth::activeRolesProvider);
            auth::refreshMissingPersonId(scope);
            auto waiting = state::settled(scope, auth::currentPersonIdProvider);
            const std::optional<QString> person = co_await std::move(waiting);
            if (!self)
                co_return;
            const bool seesAll = auth::canViewAllAcademics(roles);
            const repositories::TeachingScope teaching;
            auto listing = teaching.subClasses(seesAll, person, *schoolId);
            const QList<repositories::SubClassScope> classes = co_await std::move(listing);
            if (!self)
                co_return;
            // Set together with the class list after the last wait, because refresh filters the
            // day rows by both.
            m_seesAll = seesAll;
            m_classes.clear();
            for (const repositories::SubClassScope& scoped : classes)
                m_classes.append({scoped.id, scoped.name});
            // Fills the class picker right away, without waiting for the figures that refresh
            // fetches.
            renderPupils();
            refresh();
        },
        u"lesson statistics load"_s);
}

// Fetches both halves for the dates and class as they stand now; they are copied, so edits during
// the wait do not mix into a running request. Each call takes a new generation number. If call 5
// starts while call 4 is waiting, call 4 finds m_generation at 5 and leaves without a trace, and
// the spinner stays until call 5 clears it.
void ClassStatsPage::refresh()
{
    if (!m_schoolId)
        return;
    m_loading = true;
    renderDay();
    const int generation = ++m_generation;
    const QString day = m_day->text().trimmed();
    const QString from = m_from->text().trimmed();
    const QString to = m_to->text().trimmed();
    const std::optional<QString> classId = m_classId;
    const QString schoolId = *m_schoolId;
    async::run(
        [this, self = QPointer(this), generation, day, from, to, classId, schoolId]() -> QCoro::Task<> {
            const auto repository = state::scopeFor(this).read(classAttendanceRepositoryProvider);
            auto reading = repository->classDay(day, schoolId);
            QList<ClassDayStat> dayRows = co_await std::move(reading);
            QList<StudentClassStat> pupils;
            // Without a chosen class the pupil list stays empty and renderPupils asks for a class.
            if (classId) {
                auto totalling = repository->studentTotals(from, *classId, to);
                pupils = co_await std::move(totalling);
            }
            // Only the latest refresh shows.
            if (!self || generation != m_generation)
                co_return;
            // The day query covers the whole school, so for a user who does not see everything the
            // rows of other classes are taken out before they are stored or added up.
            if (!m_seesAll) {
                dayRows.removeIf([this](const ClassDayStat& row) {
                    return std::none_of(m_classes.cbegin(), m_classes.cend(),
                        [&row](const ClassChoice& choice) { return choice.id == row.subClassId; });
                });
            }
            m_dayRows = std::move(dayRows);
            m_pupilRows = std::move(pupils);
            m_loading = false;
            renderDay();
            renderPupils();
        },
        u"lesson statistics refresh"_s);
}

// Both the picker and a tap in the day table end here. The pupil half is redrawn first, so the
// picker shows the new class at once, and refresh then fetches its totals.
void ClassStatsPage::chooseClass(const QString& classId)
{
    m_classId = classId;
    renderPupils();
    refresh();
}

// Returns an empty text when no class is chosen or the chosen one is not in the list; the print
// title then leaves that part out.
QString ClassStatsPage::className() const
{
    for (const ClassChoice& choice : m_classes) {
        if (choice.id == m_classId)
            return choice.name;
    }
    return {};
}

// Redraws the day half from m_dayRows and m_loading. The strip's rate is taken over all marks, not
// as a mean of the class rates: 10 of 10 present in one class and 10 of 30 in another make 20 of
// 40, so 50 percent.
void ClassStatsPage::renderDay()
{
    const widgets::UiTexts& texts = widgets::uiTexts();
    QVBoxLayout* layout = emptied(m_dayPart);
    int periods = 0;
    int present = 0;
    int absent = 0;
    for (const ClassDayStat& row : m_dayRows) {
        periods += row.periods;
        present += row.present;
        absent += row.absent;
    }
    // At least one mark is needed, which also keeps the division for the rate away from zero.
    if (present + absent >= 1) {
        auto* strip = new widgets::OverviewStrip(texts.classStatsTitle(),
            {{texts.classStatsPeriodsTaken(), QString::number(periods), {}, {}},
                {texts.classStatsPresent(), QString::number(present), {}, {}},
                {texts.classStatsAbsent(), QString::number(absent), {}, {}},
                {texts.classStatsRate(), texts.shareText(double(present) / (present + absent)), {}, {}}},
            m_dayPart);
        strip->setObjectName(u"classStatsStrip"_s);
        layout->addWidget(strip);
    }
    // The spinner takes the place of the table only; the strip above keeps the former totals until
    // the new rows arrive.
    if (m_loading) {
        auto* spinner = new widgets::ProgressSpinner(32, 3);
        spinner->setObjectName(u"classStatsLoading"_s);
        layout->addWidget(spinner, 0, Qt::AlignHCenter);
        return;
    }
    if (m_dayRows.isEmpty()) {
        layout->addWidget(emptyCard(texts.classStatsNoneForDay(), u"classStatsNoDay"_s, m_dayPart));
        return;
    }
    widgets::PaginatedTable<ClassDayStat>::Fields fields;
    fields.rows = m_dayRows;
    // The rate column sorts by its number and not by its text, so 9 percent comes before 85. Its
    // comparator passes on a missing rate as missing, not as 0.
    fields.columns = {
        widgets::textColumn<ClassDayStat>(texts.classStatsClass(), [](const ClassDayStat& row) { return row.name; },
            {.compare = utils::byText(&ClassDayStat::name), .flex = 3, .minWidth = 160, .primary = true}),
        numberColumn<ClassDayStat>(
            texts.classStatsPeriodsTaken(), [](const ClassDayStat& row) { return row.periods; }, 110),
        numberColumn<ClassDayStat>(
            texts.classStatsPresent(), [](const ClassDayStat& row) { return row.present; }, 100),
        numberColumn<ClassDayStat>(
            texts.classStatsAbsent(), [](const ClassDayStat& row) { return row.absent; }, 100),
        widgets::textColumn<ClassDayStat>(texts.classStatsRate(),
            [](const ClassDayStat& row) { return rateText(dayRate(row)); },
            {.compare = utils::byNumber([](const ClassDayStat& row) { return asNumber(dayRate(row)); }),
                .minWidth = 90,
                .numeric = true}),
    };
    fields.onTap = [this](const ClassDayStat& row) { chooseClass(row.subClassId); };
    if (m_schoolId) {
        fields.printSpec = school::schoolPrintSpec(
            state::scopeFor(this), *m_schoolId, texts.attendanceDocClassStats() + u" - "_s + m_day->text().trimmed());
    }
    auto* table = new widgets::PaginatedTable<ClassDayStat>(std::move(fields), m_dayPart);
    table->setObjectName(u"classStatsDayTable"_s);
    layout->addWidget(table);
}

// Redraws the class picker and the pupil half. The picker is rebuilt each time because its options
// come from load and its selection may have been changed by a tap in the day table.
void ClassStatsPage::renderPupils()
{
    const widgets::UiTexts& texts = widgets::uiTexts();
    QVBoxLayout* pickerLayout = emptied(m_classPickerBox);
    QList<widgets::PickerOption<QString>> options;
    for (const ClassChoice& choice : m_classes)
        options.append({choice.id, choice.name, {}, {}});
    auto* picker = new widgets::FilterPicker<QString>(
        std::nullopt, texts.classStatsClass(), std::move(options),
        [this](const std::optional<QString>& chosen) {
            if (chosen)
                chooseClass(*chosen);
        },
        m_classId, u"groups"_s, m_classPickerBox);
    picker->setObjectName(u"classStatsClassPicker"_s);
    pickerLayout->addWidget(picker);

    QVBoxLayout* layout = emptied(m_pupilPart);
    if (!m_classId) {
        layout->addWidget(emptyCard(texts.classStatsPickClass(), u"classStatsPickClass"_s, m_pupilPart));
        return;
    }
    if (m_pupilRows.isEmpty()) {
        layout->addWidget(emptyCard(texts.classStatsNoneForClass(), u"classStatsNoClass"_s, m_pupilPart));
        return;
    }
    widgets::PaginatedTable<StudentClassStat>::Fields fields;
    fields.rows = m_pupilRows;
    // The rate sorts by the exact fraction while the cell shows whole percents: 0.866 and 0.874
    // both read 87 but still sort apart. Absences are compared with their sign turned, so 5 counts
    // as -5 and comes before 2.
    fields.columns = {
        widgets::textColumn<StudentClassStat>(texts.classStatsStudent(),
            [](const StudentClassStat& row) { return row.fullName; },
            {.compare = utils::byText(&StudentClassStat::fullName), .flex = 3, .minWidth = 180, .primary = true}),
        numberColumn<StudentClassStat>(
            texts.classStatsPeriodsTaken(), [](const StudentClassStat& row) { return row.periods; }, 110),
        // Ascending lists the most absent pupil first.
        numberColumn<StudentClassStat>(
            texts.classStatsAbsent(), [](const StudentClassStat& row) { return row.absent; }, 100,
            utils::byNumber([](const StudentClassStat& row) { return std::optional(-double(row.absent)); })),
        widgets::textColumn<StudentClassStat>(texts.classStatsRate(),
            [](const StudentClassStat& row) { return rateText(pupilRate(row)); },
            {.compare = utils::byNumber(&StudentClassStat::rate), .minWidth = 90, .numeric = true}),
    };
    if (m_schoolId) {
        // Blank dates and an empty class name are removed before joining, so the title gets no
        // stray separators: with only the end date filled in, the range is that date alone,
        // without a slash.
        QStringList range {m_from->text().trimmed(), m_to->text().trimmed()};
        range.removeAll(QString());
        QStringList title {texts.attendanceDocStudentStats(), className(), range.join(u" / "_s)};
        title.removeAll(QString());
        fields.printSpec = school::schoolPrintSpec(state::scopeFor(this), *m_schoolId, title.join(u" - "_s));
    }
    auto* table = new widgets::PaginatedTable<StudentClassStat>(std::move(fields), m_pupilPart);
    table->setObjectName(u"classStatsPupilTable"_s);
    layout->addWidget(table);
}

} // namespace quillora::attendance
