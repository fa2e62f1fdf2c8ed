/*
 * Builds a department's card from one row and passes clicks on to the caller's functions. The row
 * is read only during construction, so a changed department needs a new card. The card itself
 * changes no data: opening, assigning, renaming and deleting are all left to the functions in
 * Actions.
 */
#include "features/departments/presentation/department_card.h"

#include "core/theme/quillora_theme.h"
#include "core/widgets/icon_view.h"
#include "core/widgets/interface_texts.h"
#include "core/widgets/kit.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace quillora::departments {

DepartmentCard::DepartmentCard(const DepartmentRow& row, Actions actions, QWidget* parent)
    : QFrame(parent)
    , m_open(actions.open)
{
    const widgets::UiTexts& texts = widgets::uiTexts();
    setObjectName(u"departmentCard"_s);
    setProperty("card", true);
    setProperty("departmentId", row.id);
    setCursor(Qt::PointingHandCursor);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 14, 12, 14);
    column->setSpacing(8);

    auto* top = new QHBoxLayout;
    top->setSpacing(8);
    auto* name = widgets::makeLabel(row.name, theme::TextStyle::titleMedium, this);
    name->setObjectName(u"departmentCardName"_s);
    name->setWordWrap(true);
    // Room for two wrapped lines and 2 pixels more: a line spacing of 20 gives 42. Longer names
    // are cut off there.
    name->setMaximumHeight(name->fontMetrics().lineSpacing() * 2 + 2);
    top->addWidget(name, 1, Qt::AlignTop);
    // assignHead alone decides whether the menu exists. rename and remove are connected untested,
    // so a caller that sets assignHead must set those two as well.
    if (actions.assignHead) {
        auto* menuButton = new QToolButton(this);
        menuButton->setObjectName(u"departmentMenu"_s);
        menuButton->setIcon(theme::Icon::icon(u"more_vert"_s));
        menuButton->setAutoRaise(true);
        menuButton->setPopupMode(QToolButton::InstantPopup);
        // The button is the menu's parent because setMenu does not take ownership.
        auto* menu = new QMenu(menuButton);
        QAction* assign = menu->addAction(texts.departmentsAssignHod(), this, actions.assignHead);
        assign->setObjectName(u"departmentAssignHod"_s);
        QAction* rename = menu->addAction(texts.departmentsRename(), this, actions.rename);
        rename->setObjectName(u"departmentRename"_s);
        QAction* remove = menu->addAction(texts.commonDelete(), this, actions.remove);
        remove->setObjectName(u"departmentDelete"_s);
        menuButton->setMenu(menu);
        top->addWidget(menuButton, 0, Qt::AlignTop);
    }
    column->addLayout(top);

    auto* count = widgets::makeLabel(texts.departmentsSubjectCount(row.subjects), theme::TextStyle::bodySmall, this);
    count->setObjectName(u"departmentCardSubjects"_s);
    widgets::setTone(count, widgets::Tone::muted);
    column->addWidget(count);
    // Takes up spare height, so the head stays at the bottom edge when the card is taller than its
    // content.
    column->addStretch(1);

    auto* headRow = new QHBoxLayout;
    headRow->setSpacing(6);
    headRow->addWidget(new widgets::IconView(u"person"_s, 18, theme::ColorRole::onSurfaceVariant, this));
    // A head whose name is missing or empty reads as no head assigned, even when hodId is set.
    const bool named = row.hod && !row.hod->isEmpty();
    auto* head = widgets::makeLabel(named ? texts.departmentsHodNamed(*row.hod) : texts.departmentsNoHeadAssigned(),
        theme::TextStyle::bodyMedium, this);
    head->setObjectName(u"departmentCardHead"_s);
    headRow->addWidget(head, 1);
    column->addLayout(headRow);
}

void DepartmentCard::mouseReleaseEvent(QMouseEvent* event)
{
    QFrame::mouseReleaseEvent(event);
    // Opens on release, and only inside the card, so dragging off before letting go cancels the
    // click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_open)
        m_open();
}

} // namespace quillora::departments
