/*
 * Builds one button per entry of kStatuses, with the entry's index as the group id, which is how a
 * click finds its status code again. Clicks and outside calls both go through setStatus, which
 * stores the status and sets every button from it. Only a click that changes the status reaches
 * m_onChosen.
 */
#include "features/attendance/presentation/status_segments.h"

#include "core/widgets/interface_texts.h"
#include "features/attendance/domain/attendance_status.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QPushButton>

using namespace Qt::StringLiterals;

namespace quillora::attendance {

StatusSegments::StatusSegments(
    std::optional<QString> status, std::function<void(const QString&)> onChosen, bool enabled, QWidget* parent)
    : QWidget(parent)
    , m_group(new QButtonGroup(this))
    , m_onChosen(std::move(onChosen))
{
    setObjectName(u"attendanceSegments"_s);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    const widgets::UiTexts& texts = widgets::uiTexts();
    // An exclusive group would not let its checked button be cleared, which going back to unmarked
    // needs. setStatus keeps the choice single instead.
    m_group->setExclusive(false);
    for (qsizetype i = 0; i < kStatuses.size(); ++i) {
        const QString& code = kStatuses[i];
        auto* segment = new QPushButton(attendanceStatusLetter(texts, code), this);
        segment->setObjectName(u"attendanceSegment_"_s + code);
        segment->setCheckable(true);
        segment->setEnabled(enabled);
        segment->setToolTip(attendanceStatusLabel(texts, code));
        segment->setProperty("segment", i == 0 ? u"first"_s : i + 1 == kStatuses.size() ? u"last"_s : u"middle"_s);
        segment->setMinimumWidth(52);
        m_group->addButton(segment, int(i));
        row->addWidget(segment);
    }
    // Has to come after the loop, because setStatus finds the buttons through the group.
    setStatus(status);
    connect(m_group, &QButtonGroup::idClicked, this, [this](int id) {
        const QString chosen = kStatuses.value(id);
        // Qt has already toggled the clicked button here, so a second click has just unchecked it
        // and the check must be put back.
        if (chosen == m_status) {
            setStatus(m_status); // tapping the selected segment leaves it selected
            return;
        }
        // Stored before the callback runs, so status() read from inside it gives the new value.
        setStatus(chosen);
        if (m_onChosen)
            m_onChosen(chosen);
    });
}

void StatusSegments::setStatus(const std::optional<QString>& status)
{
    m_status = status;
    for (qsizetype i = 0; i < kStatuses.size(); ++i) {
        // An empty optional equals no code, so none unchecks all the buttons.
        if (QAbstractButton* button = m_group->button(int(i)))
            button->setChecked(status == kStatuses[i]);
    }
}

} // namespace quillora::attendance
