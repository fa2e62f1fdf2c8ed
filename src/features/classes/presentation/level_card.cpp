/*
 * Builds the whole card in the constructor from one Fields value and keeps just the level and the
 * count label afterwards. The header row comes first, then the count, then the chips, whose
 * container goes either into a scroll area or straight into the card. Clicks do no work here: they
 * call the functions in the actions, copied into the handlers because the fields end with the
 * constructor. The level has no setter, so changed data needs a new card.
 */
#include "features/classes/presentation/level_card.h"

#include "core/theme/quillora_theme.h"
#include "core/widgets/chip.h"
#include "core/widgets/icon_view.h"
#include "core/widgets/interface_texts.h"
#include "core/widgets/kit.h"
#include "core/widgets/wrap_layout.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace quillora::classes {

// The class chips call open, and a manager's controls call addSubClass and edit, without testing
// for empty, so these must be set wherever those controls exist: calling an empty std::function
// throws. Only remove may be left empty.
LevelCard::LevelCard(Fields fields, QWidget* parent)
    : QFrame(parent)
    , m_level(fields.level)
{
    const widgets::UiTexts& texts = widgets::uiTexts();
    setObjectName(u"levelCard"_s);
    setProperty("card", true);
    setProperty("levelId", m_level.id);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 14, 12, 14);
    column->setSpacing(8);

    auto* top = new QHBoxLayout;
    top->setSpacing(8);
    auto* name = widgets::makeLabel(m_level.name, theme::TextStyle::titleMedium, this);
    name->setObjectName(u"levelCardName"_s);
    top->addWidget(name, 1);
    if (m_level.isExamClass) {
        auto* badge = widgets::makeLabel(&widgets::UiTexts::classesExamClass, theme::TextStyle::labelMedium, this);
        badge->setObjectName(u"levelExamBadge"_s);
        badge->setStyleSheet(u"QLabel { background: %1; color: %2; border-radius: 8px; padding: 2px 8px; }"_s.arg(
            theme::themeColor(theme::ColorRole::tertiaryContainer).name(),
            theme::themeColor(theme::ColorRole::onTertiaryContainer).name()));
        top->addWidget(badge);
    }
    if (m_level.allowsSubjectChoice) {
        auto* marker = new widgets::IconView(u"call_split"_s, 18, theme::ColorRole::primary, this);
        marker->setObjectName(u"levelElectiveMarker"_s);
        widgets::bindToolTip(marker, &widgets::UiTexts::levelElectiveBadge);
        top->addWidget(marker);
    }
    if (fields.mayManage) {
        auto* menuButton = new QToolButton(this);
        menuButton->setObjectName(u"levelMenu"_s);
        menuButton->setIcon(theme::Icon::icon(u"more_vert"_s));
        menuButton->setAutoRaise(true);
        menuButton->setPopupMode(QToolButton::InstantPopup);
        // The button is the menu's parent and so frees it; setMenu itself takes no ownership.
        auto* menu = new QMenu(menuButton);
        menu->setObjectName(u"levelMenuItems"_s);
        const Actions actions = fields.actions;
        QAction* add = menu->addAction(texts.classesAddSubClass(), this, [actions] { actions.addSubClass(); });
        add->setObjectName(u"levelMenuAddSubClass"_s);
        QAction* edit = menu->addAction(texts.classesEditLevel(), this, [actions] { actions.edit(); });
        edit->setObjectName(u"levelMenuEdit"_s);
        // Tested once, when the card is built: an empty remove leaves a menu of two entries, a set
        // one gives three.
        if (actions.remove) {
            QAction* remove = menu->addAction(texts.classesDeleteLevel(), this, [actions] { actions.remove(); });
            remove->setObjectName(u"levelMenuDelete"_s);
        }
        menuButton->setMenu(menu);
        top->addWidget(menuButton);
    }
    column->addLayout(top);

    m_count = widgets::makeLabel(
        texts.classesSubClassCountTapToOpen(int(m_level.subClasses.size())), theme::TextStyle::bodySmall, this);
    m_count->setObjectName(u"levelCardCount"_s);
    widgets::setTone(m_count, widgets::Tone::muted);
    column->addWidget(m_count);

    // Starts without a parent because its owner depends on the layout: setWidget gives it to the
    // scroll area in a grid, setParent to the card otherwise. Each branch below must take it, or
    // it would leak.
    auto* chips = new QWidget;
    chips->setObjectName(u"levelChips"_s);
    chips->setProperty("compact", fields.compactChips);
    auto* wrap = new widgets::WrapLayout(chips, 8, 8);
    wrap->setContentsMargins(0, 0, 0, 0);
    for (const SubClassView& subClass : m_level.subClasses) {
        const auto open = fields.actions.open;
        // The handler holds its own copy of the class, so the reference passed to open stays valid
        // for the length of the call, whatever happens to the loop variable.
        auto* chip = new widgets::Chip({subClass.name, {}, [open, subClass] { open(subClass); }, {}}, chips);
        chip->setObjectName(u"classChip"_s);
        chip->setProperty("subClassId", subClass.id);
        // A class's name is short: shown whole, never cut.
        chip->setMinimumWidth(chip->sizeHint().width());
        wrap->addWidget(chip);
    }
    if (fields.mayManage) {
        const auto add = fields.actions.addSubClass;
        auto* chip = new widgets::Chip({texts.commonAdd(), u"add"_s, [add] { add(); }, {}}, chips);
        chip->setObjectName(u"levelAddChip"_s);
        chip->setEnabled(fields.ready);
        wrap->addWidget(chip);
    }
    // In a grid cell the scroll area takes the spare height through its stretch of 1, and the
    // chips wrap to the viewport's width and scroll vertically. Outside a grid the card grows with
    // its chips.
    if (fields.inGrid) {
        auto* scroll = new QScrollArea(this);
        scroll->setObjectName(u"levelChipsScroll"_s);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->setWidget(chips);
        // QScrollArea turns on background filling for the widget it is given, which would cover
        // the card's own surface without this rule.
        scroll->setStyleSheet(u"QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"_s);
        column->addWidget(scroll, 1);
    } else {
        chips->setParent(this);
        column->addWidget(chips);
    }
}

void LevelCard::changeEvent(QEvent* event)
{
    QFrame::changeEvent(event);
    // The label is null until the constructor reaches it, so an earlier event goes to QFrame
    // alone.
    if (event->type() == QEvent::LanguageChange && m_count)
        m_count->setText(widgets::uiTexts().classesSubClassCountTapToOpen(int(m_level.subClasses.size())));
}

} // namespace quillora::classes
