/*
 * Turns each overview record into a row of labelled, formatted tiles. A constructor ends by tying
 * its strip to the provider for its school; a record's arrival or a language change then leads
 * through render() to build(), which reads the texts afresh and hands the tiles to present(). The
 * students strip also depends on the viewer's roles, and the attendance strip adds a grid of class
 * bars below its tiles.
 */
#include "features/overview/presentation/overview_strips.h"

#include "core/theme/quillora_theme.h"
#include "core/widgets/interface_texts.h"
#include "core/widgets/kit.h"
#include "features/auth/domain/role_predicates.h"
#include "features/overview/presentation/overview_formats.h"
#include "features/overview/presentation/overview_providers.h"

#include <QGridLayout>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace quillora::overview {

namespace {

using Tile = widgets::StatTile::Fields;

Tile count(const QString& label, qint64 value, const QString& icon = {}, bool warn = false)
{
    // The locale is read on each call, so a rebuild after a language change also rewrites the
    // numbers.
    return {label, countText(value, widgets::uiTexts().localeName()), icon, warn};
}

Tile money(const QString& label, double value, const QString& icon = {}, bool warn = false)
{
    // The zero is only a placeholder: the tile is put together in count() and its value text is
    // then replaced by the amount.
    Tile tile = count(label, 0, icon, warn);
    tile.value = moneyText(value, widgets::uiTexts().localeName());
    return tile;
}

} // namespace

AdmissionsOverviewStrip::AdmissionsOverviewStrip(QString schoolId, QWidget* parent)
    : RecordStripView(parent)
{
    setObjectName(u"admissionsOverviewStrip"_s);
    // This comes last because the first value arrives at once and may run build() inside this
    // constructor. The call reaches this class's build(), as the base constructor has already
    // finished; the same call in the base constructor would not.
    watchRecord(admissionsOverviewProvider(std::move(schoolId)));
}

void AdmissionsOverviewStrip::build(const AdmissionsOverview& record)
{
    const auto& texts = widgets::uiTexts();
    present(texts.overviewAdmissions(),
        {count(texts.overviewTotal(), record.total, u"how_to_reg"_s),
            count(texts.overviewAdmitted(), record.admitted, u"check_circle"_s),
            count(texts.overviewPending(), record.pending, u"hourglass_empty"_s),
            count(texts.overviewFemale(), record.female), count(texts.overviewMale(), record.male)});
}

// The financial right is settled in the initialiser list, since build() reads it and can run as
// soon as the body starts watching.
StudentsOverviewStrip::StudentsOverviewStrip(QString schoolId, QStringList roles, QWidget* parent)
    : RecordStripView(parent)
    , m_financials(auth::canViewStudentFinancials(roles))
{
    setObjectName(u"studentsOverviewStrip"_s);
    // Without the right to see every pupil the strip starts no watch, and its body stays hidden as
    // the base constructor left it.
    if (auth::canViewAllStudents(roles))
        watchRecord(studentsOverviewProvider(std::move(schoolId)));
}

void StudentsOverviewStrip::build(const StudentsOverview& record)
{
    const auto& texts = widgets::uiTexts();
    QList<Tile> tiles {count(texts.overviewTotal(), record.total, u"groups"_s),
        count(texts.overviewFemale(), record.female), count(texts.overviewMale(), record.male)};
    // The enrolled count sits behind the same right as the fee figures, but does not need a
    // published fee. A viewer without the right gets three tiles, one with it four, or six once
    // fees are known.
    if (m_financials) {
        tiles << count(texts.overviewEnrolled(), record.enrolled);
        // As in the pupil list, whose fee column says "Unknown" then.
        if (record.feesKnown)
            tiles << count(texts.overviewPaid(), record.paid)
                  << count(texts.overviewOwing(), record.owing, {}, record.owing >= 1);
    }
    present(texts.overviewStudents(), tiles);
}

StaffOverviewStrip::StaffOverviewStrip(QString schoolId, QWidget* parent)
    : RecordStripView(parent)
{
    setObjectName(u"staffOverviewStrip"_s);
    watchRecord(staffOverviewProvider(std::move(schoolId)));
}

void StaffOverviewStrip::build(const StaffOverview& record)
{
    const auto& texts = widgets::uiTexts();
    present(texts.overviewStaff(),
        {count(texts.overviewTotal(), record.total, u"badge"_s), count(texts.overviewWomen(), record.female),
            count(texts.overviewTeaching(), record.teaching),
            count(texts.overviewAdministrative(), record.administrative)});
}

AttendanceOverviewStrip::AttendanceOverviewStrip(QString schoolId, QWidget* parent)
    : RecordStripView(parent)
{
    setObjectName(u"attendanceOverviewStrip"_s);
    watchRecord(attendanceOverviewProvider(std::move(schoolId)));
}

void AttendanceOverviewStrip::build(const AttendanceOverview& record)
{
    // Cleared before the early return, so that a record without marks also leaves classLines()
    // empty.
    m_lines.clear();
    // With no marks both rates keep their default of 0, which would read as nobody present and
    // nobody absent, so no tiles are shown.
    if (record.marked == 0) {
        showNothing();
        return;
    }
    const auto& texts = widgets::uiTexts();
    // The rate tiles take only their label, icon and warning from count(); the zero gives way to
    // the share text. Absence warns above a tenth: 85 present of 100 gives 0.15 and warns, 95 of
    // 100 does not.
    Tile attended = count(texts.overviewAttendanceRate(), 0, u"checklist"_s);
    attended.value = texts.shareText(record.presentRate);
    Tile absence = count(texts.overviewAbsenceRate(), 0, {}, record.absenceRate > 0.1);
    absence.value = texts.shareText(record.absenceRate);
    QWidget* breakdown = nullptr;
    if (!record.byClass.isEmpty()) {
        // Made without a parent, because present() moves it into the strip's body and deletes the
        // breakdown of the previous record.
        breakdown = new QWidget;
        breakdown->setObjectName(u"attendanceByClass"_s);
        auto* grid = new QGridLayout(breakdown);
        grid->setContentsMargins(0, 0, 0, 16);
        grid->setHorizontalSpacing(12);
        grid->setVerticalSpacing(6);
        auto* heading = widgets::makeLabel(&widgets::UiTexts::overviewByClass, theme::TextStyle::labelLarge, breakdown);
        grid->addWidget(heading, 0, 0, 1, 3);
        // Row 0 belongs to the heading, which spans the three columns of name, bar and rate.
        int row = 1;
        for (const ClassAttendanceRate& rate : record.byClass) {
            // The bar counts in thousandths: 19 of 24 is about 0.7917, which fills 792 and warns.
            // The limit itself does not warn, so 4 of 5, exactly 0.8, keeps the primary colour.
            const ClassLine line {
                rate.className, texts.shareText(rate.rate), int(std::lround(rate.rate * 1000)), rate.rate < 0.8};
            m_lines.append(line);
            grid->addWidget(widgets::makeLabel(line.className, theme::TextStyle::bodyMedium, breakdown), row, 0);
            auto* bar = new QProgressBar(breakdown);
            bar->setObjectName(u"attendanceClassBar"_s);
            bar->setRange(0, 1000);
            bar->setValue(line.filled);
            bar->setTextVisible(false);
            bar->setFixedHeight(6);
            bar->setProperty("warning", line.warning);
            // A copy of the bar's own palette is changed and set back, so that the colours other
            // than the highlight stay as they were.
            QPalette palette = bar->palette();
            palette.setColor(QPalette::Highlight,
                theme::themeColor(line.warning ? theme::ColorRole::error : theme::ColorRole::primary));
            bar->setPalette(palette);
            grid->addWidget(bar, row, 1);
            auto* value = widgets::makeLabel(line.rate, theme::TextStyle::labelMedium, breakdown);
            value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            grid->addWidget(value, row, 2);
            ++row;
        }
        // The bars take the spare width, so they line up between the names and the rates whatever
        // the length of a class name.
        grid->setColumnStretch(1, 1);
    }
    present(
        texts.overviewAttendance(), {attended, absence, count(texts.overviewDaysMarked(), record.marked)}, breakdown);
}

PromotionOverviewStrip::PromotionOverviewStrip(QString schoolId, QWidget* parent)
    : RecordStripView(parent)
{
    setObjectName(u"promotionOverviewStrip"_s);
    watchRecord(promotionOverviewProvider(std::move(schoolId)));
}

void PromotionOverviewStrip::build(const PromotionOverview& record)
{
    const auto& texts = widgets::uiTexts();
    // Failed pupils and those under discipline warn from the first one on; undecided pupils are
    // counted without a warning.
    present(texts.overviewPromotions(),
        {count(texts.overviewPromoted(), record.promoted, u"trending_up"_s),
            count(texts.overviewFailed(), record.failed, {}, record.failed >= 1),
            count(texts.overviewUndecided(), record.undecided),
            count(texts.overviewUnderDiscipline(), record.underDiscipline, u"gavel"_s, record.underDiscipline >= 1)});
}

FeesOverviewStrip::FeesOverviewStrip(QString schoolId, QWidget* parent)
    : RecordStripView(parent)
{
    setObjectName(u"feesOverviewStrip"_s);
    watchRecord(feesOverviewProvider(std::move(schoolId)));
}

void FeesOverviewStrip::build(const FeesOverview& record)
{
    const auto& texts = widgets::uiTexts();
    // The first three figures are amounts and go through money(), the rest are numbers of pupils.
    // One year of debt is shown without a warning, while two years or more warn from the first
    // pupil.
    present(texts.overviewFees(),
        {money(texts.overviewCharged(), record.charged, u"request_quote"_s),
            money(texts.overviewCollected(), record.paid, u"payments"_s),
            money(texts.overviewRemaining(), record.remaining, {}, record.remaining > 0),
            count(texts.overviewPaidStudents(), record.paidStudents),
            count(texts.overviewOwingStudents(), record.owingStudents, {}, record.owingStudents >= 1),
            count(texts.overviewOwingOneYear(), record.owingOneYear),
            count(texts.overviewOwingTwoYears(), record.owingTwoYearsPlus, {}, record.owingTwoYearsPlus >= 1)});
}

} // namespace quillora::overview
