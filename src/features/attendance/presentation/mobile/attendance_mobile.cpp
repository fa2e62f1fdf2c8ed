/*
 * Builds the phone register once in the constructor and afterwards only updates what is already
 * there. A tap calls back to the owner with a pupil id and a status and changes nothing here; the
 * owner answers through setStatusMap, which stores the new map and runs refresh. The buttons and
 * tally labels are kept in lists ordered like the pupils and statuses given at construction, and
 * refresh finds them by index.
 */
#include "features/attendance/presentation/mobile/attendance_mobile.h"

#include "core/theme/typography.h"
#include "core/widgets/icon_view.h"
#include "core/widgets/interface_texts.h"
#include "core/widgets/kit.h"
#include "core/widgets/one_line_label.h"
#include "features/attendance/presentation/attendance_texts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace quillora::attendance {

AttendanceMobile::AttendanceMobile(Fields fields, QWidget* parent)
    : QWidget(parent)
    , m_fields(std::move(fields))
{
    setObjectName(u"attendanceMobile"_s);
    const widgets::UiTexts& texts = widgets::uiTexts();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    // The banner exists only when the rest can be marked. Without that action its pointers stay
    // null, which refresh checks before touching the banner's parts.
    if (m_fields.onMarkRest) {
        m_banner = new QWidget(this);
        m_banner->setObjectName(u"attendanceRestBanner"_s);
        auto* banner = new QVBoxLayout(m_banner);
        banner->setContentsMargins(0, 0, 0, 8);
        banner->setSpacing(8);
        m_unmarkedText = widgets::makeLabel({}, theme::TextStyle::bodyMedium, m_banner);
        m_unmarkedText->setObjectName(u"attendanceUnmarkedText"_s);
        m_unmarkedText->setWordWrap(true);
        banner->addWidget(m_unmarkedText);
        m_markRest = widgets::makeButton({}, widgets::ButtonVariant::filled, m_banner);
        m_markRest->setObjectName(u"mark_rest_present"_s);
        m_markRest->setProperty("variant", u"tonal"_s); // the kit's tonal look: secondary container
        widgets::setButtonIcon(m_markRest, u"done_all"_s);
        m_markRest->setMinimumHeight(48);
        m_markRest->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        connect(m_markRest, &QPushButton::clicked, this, [this] {
            if (m_fields.onMarkRest)
                m_fields.onMarkRest();
        });
        banner->addWidget(m_markRest);
        m_allMarked = new QWidget(m_banner);
        m_allMarked->setObjectName(u"attendanceAllMarked"_s);
        auto* done = new QHBoxLayout(m_allMarked);
        done->setContentsMargins(0, 0, 0, 0);
        done->setSpacing(8);
        done->addWidget(new widgets::IconView(u"check_circle"_s, 20, theme::ColorRole::primary, m_allMarked));
        done->addWidget(
            widgets::makeLabel(&widgets::UiTexts::attendanceAllMarked, theme::TextStyle::bodyMedium, m_allMarked), 1);
        banner->addWidget(m_allMarked);
        column->addWidget(m_banner);
    }

    // One block per pupil, in the given order. The position in this loop becomes the first index
    // into m_buttons.
    for (const auto& [name, studentId] : m_fields.pupils) {
        auto* row = new QWidget(this);
        row->setObjectName(u"attendanceStudentRow"_s);
        auto* rowColumn = new QVBoxLayout(row);
        rowColumn->setContentsMargins(0, 4, 0, 0);
        rowColumn->setSpacing(6);
        auto* nameLabel = new widgets::OneLineLabel(widgets::OneLineLabel::Overflow::elide, row);
        nameLabel->setObjectName(u"attendanceStudentName"_s);
        theme::setTextStyle(nameLabel, theme::TextStyle::titleSmall);
        nameLabel->setText(name);
        rowColumn->addWidget(nameLabel);
        auto* buttons = new QHBoxLayout;
        buttons->setSpacing(8);
        QList<QPushButton*> ofPupil;
        for (const QString& status : m_fields.statuses) {
            // The face shows the short form from the letter callback, while the object name and
            // the click carry the status code itself. The letter callback must therefore be set
            // whenever there are statuses.
            auto* button = new QPushButton(m_fields.letter(status), row);
            button->setObjectName(u"attendanceStatusButton_"_s + status);
            button->setProperty("statusButton", u"idle"_s);
            button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
            button->setMinimumHeight(48);
            if (m_fields.onSet) {
                // The id and the status are captured by value, so each button keeps its own pair
                // after the loop has moved on.
                connect(button, &QPushButton::clicked, this, [this, id = studentId, status] {
                    if (m_fields.onSet)
                        m_fields.onSet(id, status);
                });
            } else {
                // For a viewer who may not mark, the button takes neither keyboard focus nor mouse
                // events. It is not disabled, so it keeps its normal idle or selected look.
                button->setFocusPolicy(Qt::NoFocus);
                button->setAttribute(Qt::WA_TransparentForMouseEvents);
            }
            // Equal stretch shares the row's width evenly between the status buttons.
            buttons->addWidget(button, 1);
            ofPupil.append(button);
        }
        rowColumn->addLayout(buttons);
        rowColumn->addWidget(widgets::makeDivider(row));
        m_buttons.append(ofPupil);
        column->addWidget(row);
    }

    auto* tally = new QWidget(this);
    tally->setObjectName(u"attendanceTally"_s);
    auto* tallyRow = new QHBoxLayout(tally);
    tallyRow->setContentsMargins(0, 8, 0, 0);
    tallyRow->setSpacing(16);
    // Adds one label per status in the same order as m_fields.statuses; the texts stay empty until
    // refresh fills them.
    for (qsizetype i = 0; i < m_fields.statuses.size(); ++i) {
        auto* count = widgets::makeLabel({}, theme::TextStyle::labelLarge, tally);
        count->setObjectName(u"attendanceTally_"_s + m_fields.statuses[i]);
        tallyRow->addWidget(count);
        m_tally.append(count);
    }
    tallyRow->addStretch(1);
    // Written once, since the list of pupils does not change after construction.
    auto* total
        = widgets::makeLabel(totalCountText(texts, int(m_fields.pupils.size())), theme::TextStyle::labelLarge, tally);
    total->setObjectName(u"attendanceTallyTotal"_s);
    tallyRow->addWidget(total);
    column->addWidget(tally);
    // Has to come last: refresh indexes m_buttons and m_tally by pupil and status, so both must be
    // complete.
    refresh();
}

void AttendanceMobile::setStatusMap(QMap<QString, QString> statusMap)
{
    // Only the statuses are replaced. Pupils and status codes must stay as they were, or the
    // indexes used by refresh would no longer match the widgets.
    m_fields.statusMap = std::move(statusMap);
    refresh();
}

int AttendanceMobile::unmarked() const
{
    // Goes through the pupils rather than subtracting the map's size, so an entry for an id
    // outside the list does not lower the count. With pupils a, b and c and statuses for a and c,
    // the result is 1; an empty list gives 0.
    int count = 0;
    for (const auto& pupil : m_fields.pupils)
        count += m_fields.statusMap.contains(pupil.second) ? 0 : 1;
    return count;
}

void AttendanceMobile::refresh()
{
    const widgets::UiTexts& texts = widgets::uiTexts();
    if (m_banner) {
        const int left = unmarked();
        // The count with its button and the all-marked line exclude each other: 3 left shows the
        // first two, 0 left shows only the line.
        m_unmarkedText->setVisible(left > 0);
        m_markRest->setVisible(left > 0);
        m_allMarked->setVisible(left == 0);
        m_unmarkedText->setText(texts.attendanceUnmarkedCount(left));
        m_markRest->setText(texts.attendanceMarkRestPresent(left));
    }
    for (qsizetype p = 0; p < m_fields.pupils.size(); ++p) {
        // A pupil without a status gets an empty string here, which matches none of the codes, so
        // the whole row turns idle.
        const QString current = m_fields.statusMap.value(m_fields.pupils[p].second);
        for (qsizetype s = 0; s < m_fields.statuses.size(); ++s) {
            QPushButton* button = m_buttons[p][s];
            const QString wanted = m_fields.statuses[s] == current ? u"selected"_s : u"idle"_s;
            // Restyling is needed because a changed dynamic property does not reapply the style
            // sheet by itself. It is limited to real changes: moving a pupil from one status to
            // another touches two buttons, not the whole register.
            if (button->property("statusButton").toString() != wanted) {
                button->setProperty("statusButton", wanted);
                widgets::repolish(button);
            }
        }
    }
    for (qsizetype s = 0; s < m_fields.statuses.size(); ++s) {
        const QString& status = m_fields.statuses[s];
        // Counts values in the map, not rows, so the tally agrees with the list as long as the map
        // holds only pupils of this register.
        const auto count = std::count(m_fields.statusMap.cbegin(), m_fields.statusMap.cend(), status);
        m_tally[s]->setText(m_fields.letter(status) + u"  "_s + QString::number(count));
    }
}

} // namespace quillora::attendance
