/*
 * Builds a card with an icon, a title and a CalendarSummary for one school. The summary calls back
 * with a school id, and only then is a SchoolCalendarPage created and handed to the `open`
 * function. The card keeps no state of its own: the school id and `open` are both moved into the
 * summary.
 */
#include "features/academics/presentation/school_calendar_card.h"

#include "core/widgets/icon_view.h"
#include "core/widgets/interface_texts.h"
#include "core/widgets/kit.h"
#include "features/academics/presentation/calendar_summary.h"
#include "features/academics/presentation/school_calendar_page.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace quillora::academics {

SchoolCalendarCard::SchoolCalendarCard(QString schoolId, Open open, QWidget* parent)
    : QFrame(parent)
{
    setObjectName(u"schoolCalendarCard"_s);
    setProperty("card", true);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);
    auto* header = new QHBoxLayout;
    header->addWidget(new widgets::IconView(u"event"_s, 22, theme::ColorRole::primary, this));
    auto* title = widgets::makeLabel(&widgets::UiTexts::calendarTitle, theme::TextStyle::titleMedium, this);
    title->setObjectName(u"schoolCalendarCardTitle"_s);
    header->addWidget(title, 1);
    column->addLayout(header);
    column->addWidget(new CalendarSummary(
        std::move(schoolId),
        [open = std::move(open)](const QString& id) {
            // An empty `open` makes the request do nothing. Otherwise the page goes over as a
            // unique_ptr, so the receiver owns it.
            if (open)
                open(std::make_unique<SchoolCalendarPage>(id));
        },
        this));
}

} // namespace quillora::academics
