/*
 * Shows the register as a table: count chips on top, a heading, then one numbered row per pupil
 * with a status control. The constructor creates the widgets and fills two lists, one of controls
 * in row order and one of chips in kStatuses order. A choice goes out through the given callback;
 * new statuses come back through setStatusMap, which updates the controls and recounts the chips
 * without rebuilding rows.
 */
#include "features/attendance/presentation/register_card.h"

#include "core/theme/typography.h"
#include "core/widgets/interface_texts.h"
#include "core/widgets/kit.h"
#include "core/widgets/one_line_label.h"
#include "core/widgets/wrap_layout.h"
#include "features/attendance/domain/attendance_status.h"
#include "features/attendance/presentation/attendance_texts.h"
#include "features/attendance/presentation/status_segments.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace quillora::attendance {

namespace {

// Shared by the number heading and the number cells, so that the names begin at the same place
// under their heading.
constexpr int kNumberWidth = 48;

QLabel* makeChip(const QString& text, const QString& name, QWidget* parent)
{
    auto* chip = widgets::makeLabel(text, theme::TextStyle::labelMedium, parent);
    chip->setObjectName(name);
    // A dynamic property that marks the label as a chip, for style rules to select on.
    chip->setProperty("chip", true);
    return chip;
}

} // namespace

RegisterCard::RegisterCard(QList<DayAttendance> rows, QMap<QString, QString> statusMap,
    std::function<void(const QString&, const QString&)> onSet, QWidget* parent)
    : QWidget(parent)
    , m_rows(std::move(rows))
    , m_statusMap(std::move(statusMap))
{
    setObjectName(u"attendanceRegisterCard"_s);
    const widgets::UiTexts& texts = widgets::uiTexts();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    auto* chips = new QWidget(this);
    auto* chipRow = new widgets::WrapLayout(chips);
    chipRow->setContentsMargins(0, 0, 0, 0);
    // The total is set only here, because the rows stay the same for the card's lifetime.
    chipRow->addWidget(makeChip(totalCountText(texts, int(m_rows.size())), u"attendanceChipTotal"_s, chips));
    for (const QString& status : kStatuses) {
        QLabel* count = makeChip({}, u"attendanceChip_"_s + status, chips);
        chipRow->addWidget(count);
        m_counts.append(count);
    }
    m_unmarked = makeChip({}, u"attendanceChipUnmarked"_s, chips);
    chipRow->addWidget(m_unmarked);
    column->addWidget(chips);

    auto* heading = new QWidget(this);
    auto* headingRow = new QHBoxLayout(heading);
    // The side margins and the spacing equal those of the pupil rows below; change them together
    // or the columns drift apart.
    headingRow->setContentsMargins(12, 4, 12, 4);
    headingRow->setSpacing(12);
    for (const auto& [text, stretch] : {std::pair {texts.printColNumber(), 0},
             std::pair {texts.attendanceColStudent(), 1}, std::pair {texts.attendanceColStatus(), 0}}) {
        auto* label = widgets::makeLabel(text, theme::TextStyle::labelLarge, heading);
        widgets::setTone(label, widgets::Tone::muted);
        // The status heading has stretch 0 too, so the text comparison is what singles out the
        // number column.
        if (stretch == 0 && text == texts.printColNumber())
            label->setMinimumWidth(kNumberWidth);
        headingRow->addWidget(label, stretch);
    }
    column->addWidget(heading);

    const bool marks = bool(onSet);
    for (qsizetype i = 0; i < m_rows.size(); ++i) {
        const DayAttendance& pupil = m_rows[i];
        auto* row = new QFrame(this);
        row->setObjectName(u"attendanceRow"_s);
        // Every second row is shaded, starting with the one numbered 2 (i = 1).
        row->setProperty("shadedRow", i % 2 == 1);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(12, 6, 12, 6);
        line->setSpacing(12);
        auto* number = widgets::makeLabel(QString::number(i + 1), theme::TextStyle::bodyMedium, row);
        number->setMinimumWidth(kNumberWidth);
        line->addWidget(number);
        auto* name = new widgets::OneLineLabel(widgets::OneLineLabel::Overflow::elide, row);
        name->setObjectName(u"attendanceRowName"_s);
        theme::setTextStyle(name, theme::TextStyle::bodyLarge);
        name->setText(pupil.fullName);
        line->addWidget(name, 1);
        std::function<void(const QString&)> chosen;
        // Copies the callback and the pupil's id, since the onSet parameter is gone once the
        // constructor returns. Without a callback, chosen stays empty and the control is told that
        // marking is off.
        if (marks)
            chosen = [onSet, id = pupil.studentId](const QString& status) { onSet(id, status); };
        const QString current = m_statusMap.value(pupil.studentId);
        // A pupil missing from the map yields an empty string, which is turned into no status at
        // all.
        auto* segments = new StatusSegments(
            current.isEmpty() ? std::nullopt : std::optional(current), std::move(chosen), marks, row);
        line->addWidget(segments);
        // Kept in row order, because setStatusMap pairs m_segments[i] with m_rows[i].
        m_segments.append(segments);
        column->addWidget(row);
    }
    refreshChips();
}

void RegisterCard::setStatusMap(QMap<QString, QString> statusMap)
{
    m_statusMap = std::move(statusMap);
    // Goes through all rows, not just the map's entries, so a pupil whose status was removed is
    // cleared as well.
    for (qsizetype i = 0; i < m_rows.size(); ++i) {
        const QString current = m_statusMap.value(m_rows[i].studentId);
        m_segments[i]->setStatus(current.isEmpty() ? std::nullopt : std::optional(current));
    }
    refreshChips();
}

void RegisterCard::refreshChips()
{
    const widgets::UiTexts& texts = widgets::uiTexts();
    for (qsizetype i = 0; i < kStatuses.size(); ++i) {
        const auto count = std::count(m_statusMap.cbegin(), m_statusMap.cend(), kStatuses[i]);
        m_counts[i]->setText(attendanceStatusLabel(texts, kStatuses[i]) + u"  "_s + QString::number(count));
    }
    // Subtracts map entries from rows, so it relies on the map holding only pupils of this card,
    // each with a real status. With 30 rows and 28 entries the chip says 2; with 30 entries it is
    // hidden.
    const qsizetype unmarked = m_rows.size() - m_statusMap.size();
    m_unmarked->setVisible(unmarked > 0);
    m_unmarked->setText(texts.attendanceUnmarkedCount(int(unmarked)));
}

} // namespace quillora::attendance
