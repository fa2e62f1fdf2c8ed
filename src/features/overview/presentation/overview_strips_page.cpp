/*
 * Stacks the six strips of one school in a frameless scroll area, where each strip fetches its own
 * record and shows or hides itself.
 */
#include "features/overview/presentation/overview_strips_page.h"

#include "features/overview/presentation/overview_strips.h"

#include <QScrollArea>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace quillora::overview {

OverviewStripsPage::OverviewStripsPage(QString schoolId, QStringList roles, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(u"overviewStripsPage"_s);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    // Lets the content follow the width of the page instead of keeping its own size.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget(scroll);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(24, 24, 24, 24);
    // Spacing would leave gaps around empty strips, since only their body is hidden and the strip
    // itself stays in the column.
    column->setSpacing(0);
    column->addWidget(new AdmissionsOverviewStrip(schoolId, content));
    column->addWidget(new StudentsOverviewStrip(schoolId, std::move(roles), content));
    column->addWidget(new StaffOverviewStrip(schoolId, content));
    column->addWidget(new AttendanceOverviewStrip(schoolId, content));
    column->addWidget(new PromotionOverviewStrip(schoolId, content));
    column->addWidget(new FeesOverviewStrip(schoolId, content));
    // Takes up the spare height, so the strips stay together at the top.
    column->addStretch(1);
    scroll->setWidget(content);
    outer->addWidget(scroll);
}

} // namespace quillora::overview
