/*
 * Lays out the controls for one report block and turns every edit into a replacement block. The
 * build method picks the controls by the block's kind and binds each to a callback that copies the
 * settings, changes one of them and passes the new block through report to the owner. The shown
 * block itself is not edited: the panel moves on when the owner returns the new one through
 * setBlock, which lays everything out again. A row block nests one such panel per filled cell, so
 * an edit in a cell climbs through two reports before it reaches the owner.
 */
#include "features/template_design/presentation/editor/block_settings.h"

#include "core/theme/icon.h"
#include "core/widgets/interface_texts.h"
#include "core/widgets/kit.h"
#include "features/template_design/domain/template_labels.h"
#include "features/template_design/presentation/editor/style_settings.h"
#include "quillora_domain/template_editing/block_edits.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace quillora::template_design {

using namespace domain::templates;
namespace c = controls;

namespace {

// Counts up to the length of the EnumNames table, so the enumeration must run from 0 without gaps
// and in step with that table. Three names give 0, 1, 2; a value without a name would be missing
// from the lists built here.
template <typename E> QList<int> allOf()
{
    QList<int> all;
    for (std::size_t i = 0; i < std::size(EnumNames<E>::names); ++i)
        all.append(int(i));
    return all;
}

// Keeps the order of the items, since in a checklist the order is part of the setting.
template <typename E> QList<int> intsOf(const std::vector<E>& items)
{
    QList<int> ints;
    for (const E item : items)
        ints.append(int(item));
    return ints;
}

// The way back from intsOf. The cast is unchecked, so the ints must be ones that allOf or intsOf
// produced.
template <typename E> std::vector<E> enumsOf(const QList<int>& ints)
{
    std::vector<E> items;
    for (const int i : ints)
        items.push_back(E(i));
    return items;
}

// An ordered checklist over every value of an enumeration.
template <typename E>
QWidget* checklist(const std::vector<E>& chosen, std::function<QString(E)> name,
    std::function<void(std::vector<E>)> changed, QList<int> locked = {})
{
    // The list control knows only ints, so values are cast on the way in and back on the way out,
    // while name and changed keep working with the enumeration. Every value is offered, and the
    // chosen ones are passed separately in their own order.
    return c::orderedChecklist(widgets::uiTexts().tbOrderHint(),
        {allOf<E>(), intsOf(chosen), [name](int item) { return name(E(item)); },
            [changed](const QList<int>& next) { changed(enumsOf<E>(next)); }, std::move(locked)});
}

} // namespace

// The controls are laid out during construction, so the block and the callback have to be in place
// first; the initialisers see to that. The callback may be empty, as it is at first for the panels
// nested in a row.
BlockSettings::BlockSettings(BlockPtr block, std::function<void(BlockPtr)> changed, QWidget* parent)
    : QWidget(parent)
    , m_block(std::move(block))
    , m_changed(std::move(changed))
{
    setObjectName(u"block-settings"_s);
    rebuild();
}

// Takes the block the owner has stored. It does not go through report, so an owner may call it in
// answer to a change. It lays out again even for the same block, which is why the nested panels
// below compare before calling it.
void BlockSettings::setBlock(BlockPtr block)
{
    m_block = std::move(block);
    rebuild();
}

// The one way out for all edits. The style is put back only when the replacement has the default
// style and the current block does not; a replacement that brings a style of its own keeps it.
void BlockSettings::report(BlockPtr next)
{
    // A replacement never loses the block's style, whichever way it was built.
    if (next && next->style().isDefault() && !m_block->style().isDefault())
        next = next->withStyle(m_block->style());
    // A nested panel is constructed without a callback and gets one only afterwards, so an empty
    // one has to be tolerated.
    if (m_changed)
        m_changed(std::move(next));
}

// Replaces all the controls in one pass, and the order matters: new content first, then build,
// which takes the text fields it still needs out of m_kept, and only then prune. Pruning earlier
// would come before build has said which fields are still in use.
void BlockSettings::rebuild()
{
    // A true answer ends this pass before anything is replaced; the helper holds the callback with
    // which to start it again.
    if (rebuildWhenReleased(this, [this] { rebuild(); }))
        return;
    QVBoxLayout* column = freshContent(this, m_content, m_kept);
    // Without a block the panel stays empty instead of failing in build.
    if (m_block)
        build(column);
    m_kept.prune();
    // A child added to a parent that is already visible stays hidden until it is shown, so this is
    // needed on each pass after the first.
    m_content->show();
}

// Needs a block that is not null. The branches exclude each other, and controls appear in the
// order they are added. Rows that depend on another setting are simply left out, and they come or
// go when the owner returns the changed block and the panel is laid out again.
void BlockSettings::build(QVBoxLayout* layout)
{
    const widgets::UiTexts& t = widgets::uiTexts();
    const BlockPtr block = m_block;
    const auto add = [&](QWidget* widget) { layout->addWidget(widget); };
    // Hands on the block of the same kind with other settings.
    const auto with = [this, block]<typename B>(const B*, typename B::SettingsType settings) {
        // Works on the captured block, not on m_block, so a control always changes the block it
        // was laid out for.
        report(block->as<B>()->withSettings(std::move(settings)));
    };
    // The change callback of one setting: the block with that setting replaced (a choice's int read as its
    // enumeration).
    const auto setting = [with](const auto* b, auto member) {
        return [with, b, member](auto value) {
            // Each call starts from the settings of the block the control was built with. Two
            // changes in a row therefore add up only if the owner returns the first result through
            // setBlock before the second is made.
            auto next = b->settings();
            using Field = std::remove_reference_t<decltype(next.*member)>;
            // Only this member is overwritten. The type is taken from the member itself, so one
            // callback serves switches, texts, numbers, lists and choices: an int from a choice
            // becomes the enumeration, a bool stays a bool.
            next.*member = Field(value);
            with(b, next);
        };
    };

    if (const auto* b = block->as<LetterheadBlock>()) {
        const LetterheadSettings s = b->settings();
        add(c::segmented(t.tbLayout(), int(s.layout),
            {{int(LetterheadLayout::centre), t.tbCentre()}, {int(LetterheadLayout::left), t.tbLeft()}},
            setting(b, &LetterheadSettings::layout)));
        add(c::switchRow(t.tbStateHeader(), s.stateHeader, setting(b, &LetterheadSettings::stateHeader)));
        // Switching the header off changes only the flag. The lines stay in the settings and are
        // back when it is switched on again.
        if (s.stateHeader) {
            add(c::lines(m_kept, t.tbStateEn(), s.stateLinesEn, setting(b, &LetterheadSettings::stateLinesEn)));
            add(c::lines(m_kept, t.tbStateFr(), s.stateLinesFr, setting(b, &LetterheadSettings::stateLinesFr)));
        }
        add(c::switchRow(t.tbShowAddress(), s.showAddress, setting(b, &LetterheadSettings::showAddress)));
        add(c::switchRow(t.tbShowMotto(), s.showMotto, setting(b, &LetterheadSettings::showMotto)));
        add(c::caption(t.tbHeaderText()));
        add(c::localText(m_kept, s.extraText, setting(b, &LetterheadSettings::extraText), true, {}, u"header-text"_s));
    } else if (const auto* b = block->as<TitleBlock>()) {
        const TitleSettings s = b->settings();
        add(c::localText(m_kept, s.text, setting(b, &TitleSettings::text), false, {}, u"title"_s));
        add(c::switchRow(t.tbShowYear(), s.showYear, setting(b, &TitleSettings::showYear)));
    } else if (const auto* b = block->as<StudentDetailsBlock>()) {
        const StudentDetailsSettings s = b->settings();
        add(c::segmented(
            t.tbColumns(), s.columns, {{2, u"2"_s}, {3, u"3"_s}}, setting(b, &StudentDetailsSettings::columns)));
        add(c::segmented(t.tbPhoto(), int(s.photo),
            {{int(PhotoPlacement::none), t.tbPhotoNone()}, {int(PhotoPlacement::left), t.tbPhotoLeft()},
                {int(PhotoPlacement::right), t.tbPhotoRight()}},
            setting(b, &StudentDetailsSettings::photo)));
        // Shape, frame and size matter only with a photo. Choosing no photo hides them but leaves
        // their values stored.
        if (s.photo != PhotoPlacement::none) {
            add(c::segmented(t.tbPhotoShape(), int(s.photoShape),
                {{int(PhotoShape::square), t.tbShapeSquare()}, {int(PhotoShape::rounded), t.tbShapeRounded()},
                    {int(PhotoShape::circle), t.tbShapeCircle()}},
                setting(b, &StudentDetailsSettings::photoShape)));
            add(c::switchRow(t.tbPhotoFrame(), s.photoFrame, setting(b, &StudentDetailsSettings::photoFrame)));
            add(c::slider(
                m_kept, t.tbPhotoSize(), s.photoSize, 0.7, 1.6, 0.1, setting(b, &StudentDetailsSettings::photoSize)));
        }
        add(c::switchRow(t.tbBoxed(), s.boxed, setting(b, &StudentDetailsSettings::boxed)));
        add(checklist<StudentField>(
            s.fields, [&t](StudentField f) { return TemplateLabels::studentField(t, f); },
            setting(b, &StudentDetailsSettings::fields)));
    } else if (const auto* b = block->as<ResultsTableBlock>()) {
        const ResultsTableSettings s = b->settings();
        add(c::segmented(t.tbGroupBy(), int(s.groupBy),
            {{int(GroupBy::none), t.tbGroupNone()}, {int(GroupBy::department), t.tbGroupDept()}},
            setting(b, &ResultsTableSettings::groupBy)));
        // Offered only while the results are grouped. The control has no label, so it is given an
        // object name explicitly.
        if (s.groupBy != GroupBy::none)
            add(c::segmented({}, int(s.groupStyle),
                {{int(GroupStyle::subtotal), t.tbGroupSubtotal()}, {int(GroupStyle::heading), t.tbGroupHeading()},
                    {int(GroupStyle::both), t.tbGroupBoth()}},
                setting(b, &ResultsTableSettings::groupStyle), u"seg-group-style"_s));
        // The subject column is handed over as locked, the only such entry among the checklists
        // here.
        add(checklist<ResultColumn>(s.columns, [&t](ResultColumn col) { return TemplateLabels::column(t, col); },
            setting(b, &ResultsTableSettings::columns), {int(ResultColumn::subject)}));
        auto* titles = new QToolButton;
        titles->setObjectName(u"column-titles"_s);
        titles->setText(t.tbColumnTitles() + u"\n"_s + t.tbTextHint());
        titles->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        // The arrow takes the place of the icon, so the button style has to be the one with text
        // beside the icon.
        titles->setArrowType(m_titlesOpen ? Qt::DownArrow : Qt::RightArrow);
        titles->setAutoRaise(true);
        // Opening the titles is a matter of the panel alone: nothing is reported and the block
        // stays as it is. The flag lives in the panel because the button is made anew on each
        // rebuild.
        connect(titles, &QToolButton::clicked, this, [this] {
            m_titlesOpen = !m_titlesOpen;
            rebuild();
        });
        add(titles);
        if (m_titlesOpen) {
            // One field per chosen column, in the chosen order; a column that is not in the table
            // offers no title to edit.
            for (const ResultColumn column : s.columns) {
                if (column == ResultColumn::sequences)
                    continue;
                // A column without a caption of its own shows an empty field, with the column's
                // usual name passed along beside it.
                const auto found = s.captions.find(column);
                add(c::localText(
                    m_kept, found == s.captions.end() ? LocalText {} : found->second,
                    [=](LocalText v) {
                        // A caption is an entry of a map and not a member, so the general setting
                        // callback cannot reach it. The copy is changed at this column only, and
                        // an emptied text is stored like any other.
                        auto n = s;
                        n.captions[column] = v;
                        with(b, n);
                    },
                    false, TemplateLabels::column(t, column), u"caption-"_s + nameOf(column)));
            }
        }
    } else if (const auto* b = block->as<ResultStripBlock>()) {
        const ResultStripSettings s = b->settings();
        add(checklist<StripItem>(
            s.items, [&t](StripItem i) { return TemplateLabels::strip(t, i); },
            setting(b, &ResultStripSettings::items)));
    } else if (const auto* b = block->as<AttendanceConductBlock>()) {
        const AttendanceConductSettings s = b->settings();
        add(checklist<ConductItem>(
            s.items, [&t](ConductItem i) { return TemplateLabels::conduct(t, i); },
            setting(b, &AttendanceConductSettings::items)));
    } else if (const auto* b = block->as<RemarksBlock>()) {
        const RemarksSettings s = b->settings();
        add(checklist<RemarkBy>(
            s.who, [&t](RemarkBy i) { return TemplateLabels::remark(t, i); }, setting(b, &RemarksSettings::who)));
        add(c::switchRow(t.tbRemarkSignature(), s.signature, setting(b, &RemarksSettings::signature)));
    } else if (const auto* b = block->as<SignaturesBlock>()) {
        const SignaturesSettings s = b->settings();
        add(checklist<Signer>(
            s.who, [&t](Signer i) { return TemplateLabels::signer(t, i); }, setting(b, &SignaturesSettings::who)));
        add(c::switchRow(t.tbStamp(), s.stamp, setting(b, &SignaturesSettings::stamp)));
    } else if (const auto* b = block->as<FreeTextBlock>()) {
        const FreeTextSettings s = b->settings();
        add(c::localText(m_kept, s.text, setting(b, &FreeTextSettings::text), true, {}, u"text"_s));
        add(c::switchRow(t.tbSmall(), s.small, setting(b, &FreeTextSettings::small)));
        add(c::segmented(t.tbAlign(), int(s.align),
            {{int(TextAlignment::left), t.tbAlignLeft()}, {int(TextAlignment::center), t.tbAlignCenter()},
                {int(TextAlignment::right), t.tbAlignRight()}},
            setting(b, &FreeTextSettings::align)));
        add(c::switchRow(t.tbEmphasis(), s.emphasis, setting(b, &FreeTextSettings::emphasis)));
    } else if (const auto* b = block->as<DividerBlock>()) {
        const DividerSettings s = b->settings();
        add(c::slider(m_kept, t.tbSpace(), s.space, 0, 24, 1, setting(b, &DividerSettings::space)));
    } else if (const auto* b = block->as<StatBlock>()) {
        const StatSettings s = b->settings();
        // Built from the enumeration, so a new statistic appears here without a change, provided
        // it has a name and a label.
        c::Choices items;
        for (const int i : allOf<StatItem>())
            items.append({i, TemplateLabels::stat(t, StatItem(i))});
        add(c::segmented(t.tbStatItem(), int(s.item), items, setting(b, &StatSettings::item)));
        add(c::caption(t.tbStatLabel()));
        add(c::localText(m_kept, s.label, setting(b, &StatSettings::label), false, {}, u"stat-label"_s));
    } else if (const auto* b = block->as<RowBlock>()) {
        const auto& cells = b->settings().cells;
        // The int of a choice is the number of cells itself. Rows are changed through
        // withCellCount and withCell rather than by setting a member.
        add(c::segmented(t.tbRowCells(), int(cells.size()), {{2, u"2"_s}, {3, u"3"_s}, {4, u"4"_s}},
            [this, b](int v) { report(withCellCount(*b, v)); }));
        for (std::size_t i = 0; i < cells.size(); ++i) {
            const qsizetype index = qsizetype(i);
            auto* card = new QFrame;
            card->setObjectName(u"cell-"_s + QString::number(index));
            card->setFrameShape(QFrame::StyledPanel);
            auto* inner = new QVBoxLayout(card);
            // A null cell is an empty one and gets a menu of blocks to put in; a filled one gets a
            // header and its own settings.
            if (!cells[i]) {
                auto* addButton = new QToolButton;
                addButton->setObjectName(u"cell-"_s + QString::number(index) + u"-add"_s);
                addButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
                addButton->setIcon(theme::Icon::icon(u"add"_s));
                widgets::bindText(addButton, &widgets::UiTexts::tbEmptyCell);
                widgets::bindToolTip(addButton, &widgets::UiTexts::tbAddElement);
                addButton->setPopupMode(QToolButton::InstantPopup);
                // The button does not take ownership of a menu set on it, so the menu is made its
                // child and goes when the button goes.
                auto* menu = new QMenu(addButton);
                for (const TemplateLabels::Group& group : TemplateLabels::groups())
                    for (const BlockPtr& preset : group.blocks) {
                        // A row may not stand inside a row. The cells on the canvas refuse such a
                        // drop by the same rule.
                        if (preset->kind() == BlockKind::row)
                            continue;
                        QAction* action = menu->addAction(
                            theme::Icon::icon(TemplateLabels::icon(*preset)), TemplateLabels::block(t, *preset));
                        connect(action, &QAction::triggered, this,
                            [this, b, index, preset] { report(withCell(*b, index, preset)); });
                    }
                addButton->setMenu(menu);
                inner->addWidget(addButton);
            } else {
                auto* header = new QHBoxLayout;
                auto* icon = new QToolButton;
                icon->setIcon(theme::Icon::icon(TemplateLabels::icon(*cells[i])));
                icon->setAutoRaise(true);
                header->addWidget(icon);
                header->addWidget(
                    widgets::makeLabel(TemplateLabels::block(t, *cells[i]), theme::TextStyle::labelLarge), 1);
                auto* remove = new QToolButton;
                remove->setObjectName(u"cell-"_s + QString::number(index) + u"-remove"_s);
                remove->setIcon(theme::Icon::icon(u"close"_s));
                widgets::bindToolTip(remove, &widgets::UiTexts::commonDelete);
                remove->setAutoRaise(true);
                connect(
                    remove, &QToolButton::clicked, this, [this, b, index] { report(withCell(*b, index, nullptr)); });
                header->addWidget(remove);
                inner->addLayout(header);
                // The key joins the cell's index and the block's type. Changing a setting in cell
                // 1 finds the same panel again, with what is being typed in it, while putting a
                // block of another type there asks for a new panel.
                auto* nested
                    = m_kept.take<BlockSettings>(u"cell-settings-"_s + QString::number(index) + cells[i]->type(),
                        [&] { return new BlockSettings(cells[i], {}); });
                // Set on every pass, because a kept panel still holds the callback for the
                // previous row. Writing its cell into that older row would undo later changes to
                // the other cells.
                nested->m_changed = [this, b, index](BlockPtr next) { report(withCell(*b, index, std::move(next))); };
                // A panel made just now already has this block; only a kept one may lag behind,
                // and laying it out again without need is avoided.
                if (nested->block() != cells[i])
                    nested->setBlock(cells[i]);
                inner->addWidget(nested);
            }
            add(card);
        }
    } else if (const auto* b = block->as<StatTableBlock>()) {
        const StatTableSettings s = b->settings();
        add(c::caption(t.tbTableTitle()));
        add(c::localText(m_kept, s.title, setting(b, &StatTableSettings::title), false, {}, u"table-title"_s));
        add(checklist<StatItem>(
            s.items, [&t](StatItem i) { return TemplateLabels::stat(t, i); }, setting(b, &StatTableSettings::items)));
    } else if (const auto* b = block->as<SequenceAveragesBlock>()) {
        const SequenceAveragesSettings s = b->settings();
        add(c::caption(t.tbSeqLabel()));
        add(c::localText(m_kept, s.label, setting(b, &SequenceAveragesSettings::label), false, {}, u"seq-label"_s));
    } else if (const auto* b = block->as<GradeScaleBlock>()) {
        const GradeScaleSettings s = b->settings();
        // The switch is the only setting of this block; the hint below it is plain text and
        // reports nothing.
        add(c::switchRow(t.tbDescriptors(), s.descriptors, setting(b, &GradeScaleSettings::descriptors)));
        add(c::hint(t.tbGradesSection()));
    }
    // The council decision has no settings.
    layout->addStretch(1);
}

} // namespace quillora::template_design
