/*
 * Builds the side panels of the template editor: palette tiles that add or drag new blocks, chips
 * that switch the columns of a results table, and the forms that edit a block or the page style.
 * Template, selection, tab, revision and name are read from the page, and edits go back to it
 * through calls such as add, setBlock and setTemplate, with a changed copy of a block rather than
 * the block itself altered. The refresh methods then bring the widgets in line with the page,
 * keeping a form that still fits and building a new one otherwise.
 */
#include "features/template_design/presentation/editor/editor_panels.h"

#include "core/theme/icon.h"
#include "core/theme/quillora_theme.h"
#include "core/widgets/interface_texts.h"
#include "core/widgets/kit.h"
#include "core/widgets/wrap_layout.h"
#include "features/reportcards/presentation/canvas/canvas_block_view.h"
#include "features/template_design/domain/template_labels.h"
#include "features/template_design/presentation/editor/block_settings.h"
#include "features/template_design/presentation/editor/editor_canvas.h"
#include "features/template_design/presentation/editor/settings_controls.h"
#include "features/template_design/presentation/editor/style_settings.h"
#include "features/template_design/presentation/editor/template_editor_page.h"
#include "quillora_domain/template_editing/block_edits.h"

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QGraphicsOpacityEffect>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace quillora::template_design {

using namespace domain::templates;
using theme::ColorRole;
using theme::themeColor;

namespace {

QLabel* groupHeading(const QString& text)
{
    QLabel* label = widgets::makeLabel(text.toUpper(), theme::TextStyle::labelMedium);
    // QLabel::font returns a const reference, so the spacing is set on a copy and takes effect
    // with setFont.
    QFont font = label->font();
    font.setLetterSpacing(QFont::AbsoluteSpacing, 1.2);
    label->setFont(font);
    widgets::setTone(label, widgets::Tone::muted);
    return label;
}

// Falls back to the "widgets" icon when the theme has none under the block's own icon name.
QString iconOf(const ReportBlock& block)
{
    const QString name = TemplateLabels::icon(block);
    return theme::Icon::exists(name) ? name : u"widgets"_s;
}

// A tile of the palette: the kind's icon above its name. A tap adds the block, a drag carries it.
class PaletteTile final : public QWidget {
public:
    PaletteTile(TemplateEditorPage& page, BlockPtr preset, const QString& name)
        : m_page(page)
        , m_preset(std::move(preset))
    {
        // Presets of one type can differ by their stat item or their number of cells, so that part
        // is added to the name: a row preset with three cells gets the row's type followed by
        // "-3". The style sheet below selects by this name too.
        setObjectName(u"palette-"_s + m_preset->type()
            + (m_preset->as<StatBlock>() ? u"-"_s + nameOf(m_preset->as<StatBlock>()->settings().item) : QString())
            + (m_preset->as<RowBlock>() ? u"-"_s + QString::number(m_preset->as<RowBlock>()->settings().cells.size())
                                        : QString()));
        setCursor(Qt::PointingHandCursor);
        setToolTip(name);
        setAttribute(Qt::WA_StyledBackground);
        // The id selector keeps the border on the tile itself; a bare QWidget rule would also draw
        // it round the icon and the name, since QLabel derives from QWidget.
        setStyleSheet(u"PaletteTile, QWidget#%1 { border: 1px solid %2; border-radius: 8px; }"_s.arg(
            objectName(), themeColor(ColorRole::outlineVariant).name()));
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(6, 8, 6, 6);
        column->setSpacing(4);
        auto* icon = new QLabel;
        icon->setPixmap(
            theme::Icon::pixmap(iconOf(*m_preset), 22, themeColor(ColorRole::primary), devicePixelRatioF()));
        icon->setAlignment(Qt::AlignCenter);
        column->addWidget(icon);
        QLabel* label = widgets::makeLabel(name, theme::TextStyle::labelMedium);
        label->setWordWrap(true);
        label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        // Room for two lines of text and 2 pixels to spare: with a line spacing of 16 the label is
        // at most 34 high.
        label->setMaximumHeight(label->fontMetrics().lineSpacing() * 2 + 2);
        column->addWidget(label, 1);
        m_name = name;
    }

    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    // Keeps the tile at 5:4 for any width: 120 gives 96, which agrees with sizeHint, and 100 gives
    // 80.
    [[nodiscard]] int heightForWidth(int width) const override { return int(width / 1.25); }
    [[nodiscard]] QSize sizeHint() const override { return {120, 96}; }

protected:
    void mousePressEvent(QMouseEvent* event) override { m_pressed = event->position().toPoint(); }
    void mouseMoveEvent(QMouseEvent* event) override
    {
        // A press turns into a drag once the pointer has travelled the application's start
        // distance, counted as horizontal plus vertical movement: with a distance of 10, a move of
        // 6 across and 4 down is enough, while 5 and 4 is not yet a drag.
        if (!(event->buttons() & Qt::LeftButton)
            || (event->position().toPoint() - m_pressed).manhattanLength() < QApplication::startDragDistance())
            return;
        auto* drag = new QDrag(this);
        drag->setMimeData(newBlockData(m_preset));
        // Grabbed before the opacity effect is set, so the picture under the pointer is opaque
        // while the tile left behind fades. A tile narrower than 110 keeps its width instead of
        // being enlarged.
        drag->setPixmap(grab().scaledToWidth(std::min(width(), 110), Qt::SmoothTransformation));
        m_dragged = true;
        auto* faded = new QGraphicsOpacityEffect(this);
        faded->setOpacity(0.4);
        setGraphicsEffect(faded);
        QPointer<TemplateEditorPage> page(&m_page);
        // exec blocks in its own event loop until the drag ends, so the page has to be told before
        // it, and is told of the end through the QPointer after it.
        m_page.setDragging(true);
        drag->exec(Qt::CopyAction);
        if (page)
            page->setDragging(false);
        setGraphicsEffect(nullptr);
    }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (m_dragged) {
            m_dragged = false;
            return;
        }
        // A press that slides off the tile before the release adds nothing.
        if (rect().contains(event->position().toPoint()))
            m_page.add(m_preset);
    }

private:
    TemplateEditorPage& m_page;
    BlockPtr m_preset;
    QString m_name;
    QPoint m_pressed;
    bool m_dragged = false;
};

// A column of the results table: chosen or not; a tap adds or removes it, a drag carries it to the header.
class ColumnChip final : public QPushButton {
public:
    ColumnChip(TemplateEditorPage& page, int table, ResultColumn column, bool chosen)
        : QPushButton(TemplateLabels::column(widgets::uiTexts(), column))
        , m_page(page)
        , m_table(table)
        , m_column(column)
    {
        setObjectName(u"column-chip-"_s + nameOf(column));
        setCheckable(true);
        setChecked(chosen);
        widgets::setButtonVariant(this, chosen ? widgets::ButtonVariant::filled : widgets::ButtonVariant::outlined);
        // The checkable button has already flipped its own state when clicked arrives. The block
        // is looked up at click time, since setBlock puts another one in its place, and the
        // settings are changed on a copy.
        connect(this, &QPushButton::clicked, this, [this] {
            const auto* tableBlock = m_page.currentTemplate().blocks[std::size_t(m_table)]->as<ResultsTableBlock>();
            if (!tableBlock)
                return;
            ResultsTableSettings settings = tableBlock->settings();
            const std::vector<ResultColumn> next = toggledColumn(settings.columns, m_column);
            // An unchanged list is how a refused toggle shows itself. The button has unchecked
            // itself by then, so its state is put back and the page is left alone.
            if (next == settings.columns) {
                setChecked(true); // the table's only column stays
                return;
            }
            settings.columns = next;
            m_page.setBlock(m_table, tableBlock->withSettings(std::move(settings)));
        });
    }

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        // The position is kept for the drag test, and the event still goes to QPushButton, which
        // needs the press to recognise an ordinary click.
        m_pressed = event->position().toPoint();
        QPushButton::mousePressEvent(event);
    }
    void mouseMoveEvent(QMouseEvent* event) override
    {
        if (!(event->buttons() & Qt::LeftButton)
            || (event->position().toPoint() - m_pressed).manhattanLength() < QApplication::startDragDistance()) {
            QPushButton::mouseMoveEvent(event);
            return;
        }
        // A button that is not down ignores a release, so the end of a drag does not count as a
        // click and toggle the column.
        setDown(false);
        // The table takes the column only while it is the selected block.
        m_page.selectQuietly(m_table);
        auto* drag = new QDrag(this);
        auto* data = new QMimeData;
        // The column travels as its name in UTF-8; ColumnsArea::dragged turns that name back into
        // the enum value.
        data->setData(QString::fromLatin1(reportcards::canvas::columnMime), nameOf(m_column).toUtf8());
        drag->setMimeData(data);
        drag->setPixmap(grab());
        drag->exec(Qt::CopyAction);
    }

private:
    TemplateEditorPage& m_page;
    int m_table;
    ResultColumn m_column;
    QPoint m_pressed;
};

// The frame around the column chips: it takes a column dragged out of the table header and removes it.
class ColumnsArea final : public QFrame {
public:
    ColumnsArea(TemplateEditorPage& page, int table)
        : m_page(page)
        , m_table(table)
    {
        setObjectName(u"column-chips"_s);
        setAcceptDrops(true);
        setFrameShape(QFrame::StyledPanel);
        auto* column = new QVBoxLayout(this);
        auto* chips = new QWidget;
        auto* wrap = new widgets::WrapLayout(chips, 6, 6);
        const auto& columns = tableSettings().columns;
        // Chips follow the order of the enum, not that of the table, and a column the table lacks
        // gets an unchecked chip. The cast relies on the enum's values running from 0 in step with
        // the names array.
        for (std::size_t i = 0; i < std::size(EnumNames<ResultColumn>::names); ++i) {
            const auto value = ResultColumn(i);
            wrap->addWidget(
                new ColumnChip(page, table, value, std::find(columns.begin(), columns.end(), value) != columns.end()));
        }
        column->addWidget(chips);
        m_removeNote = new QWidget;
        auto* note = new QHBoxLayout(m_removeNote);
        note->setContentsMargins(0, 0, 0, 0);
        auto* icon = new QLabel;
        icon->setPixmap(theme::Icon::pixmap(u"delete"_s, 18, themeColor(ColorRole::onErrorContainer)));
        note->addWidget(icon);
        QLabel* text = widgets::makeLabel(&widgets::UiTexts::tbRemoveColumn, theme::TextStyle::bodySmall);
        text->setWordWrap(true);
        note->addWidget(text, 1);
        m_removeNote->hide();
        column->addWidget(m_removeNote);
    }

protected:
    // A drag that is not accepted here brings no drop. The tests turn away foreign data, a column
    // the table does not show and the last one left: a table with two columns can give one up, a
    // table with one cannot.
    void dragEnterEvent(QDragEnterEvent* event) override
    {
        const std::optional<ResultColumn> column = dragged(event->mimeData());
        const auto& columns = tableSettings().columns;
        if (!column || columns.size() < 2 || std::find(columns.begin(), columns.end(), *column) == columns.end())
            return;
        event->acceptProposedAction();
        setHover(true);
    }
    void dragLeaveEvent(QDragLeaveEvent*) override { setHover(false); }
    void dropEvent(QDropEvent* event) override
    {
        // Qt sends no leave event after a drop, so the hover look is cleared here, ahead of the
        // early returns.
        setHover(false);
        const std::optional<ResultColumn> column = dragged(event->mimeData());
        const auto* table = tableBlock();
        if (!column || !table)
            return;
        // The column count is tested again on the settings as they are at the moment of the drop,
        // so the table is not left without columns.
        ResultsTableSettings settings = table->settings();
        if (settings.columns.size() < 2)
            return;
        std::erase(settings.columns, *column);
        event->acceptProposedAction();
        m_page.setBlock(m_table, table->withSettings(std::move(settings)));
    }

private:
    // Looks the block up anew on each call and gives null when the index is past the end or the
    // block there is not a results table, so callers have to test the result.
    const ResultsTableBlock* tableBlock() const
    {
        const auto& blocks = m_page.currentTemplate().blocks;
        return m_table < int(blocks.size()) ? blocks[std::size_t(m_table)]->as<ResultsTableBlock>() : nullptr;
    }
    const ResultsTableSettings& tableSettings() const
    {
        // Static, so that the reference returned when there is no table stays valid after the
        // call. It holds the default settings.
        static const ResultsTableSettings none;
        const auto* table = tableBlock();
        return table ? table->settings() : none;
    }
    static std::optional<ResultColumn> dragged(const QMimeData* data)
    {
        // Tested first because data() on a missing format gives an empty array, which would then
        // be looked up as a name.
        if (!data->hasFormat(QString::fromLatin1(reportcards::canvas::columnMime)))
            return std::nullopt;
        return enumFromName<ResultColumn>(
            QString::fromUtf8(data->data(QString::fromLatin1(reportcards::canvas::columnMime))));
    }
    // Shows or hides the remove note together with the error colours. The rule selects the frame
    // by its object name, so the chips inside keep their own look, and an empty sheet takes the
    // colours away again.
    void setHover(bool hover)
    {
        m_removeNote->setVisible(hover);
        setStyleSheet(hover ? u"QFrame#column-chips { background: %1; border: 1px solid %2; }"_s.arg(
                          themeColor(ColorRole::errorContainer).name(), themeColor(ColorRole::error).name())
                            : QString());
    }

    TemplateEditorPage& m_page;
    int m_table;
    QWidget* m_removeNote = nullptr;
};

} // namespace

ElementsPanel::ElementsPanel(TemplateEditorPage& page, QWidget* parent)
    : QWidget(parent)
    , m_page(page)
{
    setObjectName(u"elements-panel"_s);
    const widgets::UiTexts& t = widgets::uiTexts();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(8);
    for (const TemplateLabels::Group& group : TemplateLabels::groups()) {
        column->addWidget(groupHeading(group.title(t)));
        // The group's first block decides whether the values hint follows the heading. The empty
        // test has to come first, as front() on an empty list is undefined.
        if (!group.blocks.empty() && group.blocks.front()->kind() == BlockKind::stat)
            column->addWidget(controls::hint(t.tbValuesHint()));
        auto* grid = new QGridLayout;
        grid->setSpacing(8);
        int i = 0;
        for (const BlockPtr& preset : group.blocks) {
            // Two tiles to a row: the fifth preset, with i = 4, goes to row 2, column 0.
            grid->addWidget(new PaletteTile(page, preset, TemplateLabels::block(t, *preset)), i / 2, i % 2);
            ++i;
        }
        column->addLayout(grid);
        column->addSpacing(8);
    }
    m_columns = new QWidget;
    m_columnsLayout = new QVBoxLayout(m_columns);
    m_columnsLayout->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_columns);
    column->addStretch(1);
    refresh();
}

// Rebuilds just the column section; the palette tiles made in the constructor stay. tableIndex
// works out from the template and the selection which block the chips act on, and without one the
// section is hidden.
void ElementsPanel::refresh()
{
    const std::optional<int> table = tableIndex(m_page.currentTemplate(), m_page.selected());
    // takeAt hands over the layout item but does not delete its widget, so both are disposed of
    // here. The widget is hidden at once and deleted from the event loop, so a refresh reached
    // from a chip's own click does not destroy that chip while its handler runs.
    while (QLayoutItem* item = m_columnsLayout->takeAt(0)) {
        if (item->widget()) {
            item->widget()->hide();
            item->widget()->deleteLater();
        }
        delete item;
    }
    m_columns->setVisible(table.has_value());
    if (!table)
        return;
    const widgets::UiTexts& t = widgets::uiTexts();
    m_columnsLayout->addWidget(groupHeading(t.tbGroupColumns()));
    m_columnsLayout->addWidget(controls::hint(t.tbColumnsHint()));
    m_columnsLayout->addWidget(new ColumnsArea(m_page, *table));
    // Qt does not show a child at once when it is added to a parent that is already visible, so
    // the new widgets are shown explicitly.
    for (int i = 0; i < m_columnsLayout->count(); ++i)
        if (QWidget* widget = m_columnsLayout->itemAt(i)->widget())
            widget->show();
}

BlockEditor::BlockEditor(TemplateEditorPage& page, int index, std::function<void()> refresh, QWidget* parent)
    : QWidget(parent)
    , m_page(page)
    , m_index(index)
    , m_refresh(std::move(refresh))
{
    setObjectName(u"block-editor"_s);
    const widgets::UiTexts& t = widgets::uiTexts();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    auto* tabs = new QWidget;
    auto* row = new QHBoxLayout(tabs);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    for (const bool style : {false, true}) {
        auto* button = new QPushButton(style ? t.tbTabStyle() : t.tbTabContent());
        button->setObjectName(style ? u"tab-style"_s : u"tab-content"_s);
        button->setCheckable(true);
        // Clicking the tab that is already current unchecks its button, as the two are not an
        // exclusive group; the refresh sets both from the page's styleTab again.
        connect(button, &QPushButton::clicked, this, [this, style] {
            m_page.setStyleTab(style);
            this->refresh();
        });
        row->addWidget(button, 1);
    }
    column->addWidget(tabs);
    // The constructor's parameter hides the method of the same name, hence this->. m_body is still
    // null, so this first call builds the body if the index is valid.
    this->refresh();
}

// Sets the switch from the page, then either hands the new values to the present body or replaces
// it. An index outside the template leaves the editor as it was.
void BlockEditor::refresh()
{
    const auto& blocks = m_page.currentTemplate().blocks;
    if (m_index < 0 || m_index >= int(blocks.size()))
        return;
    const BlockPtr block = blocks[std::size_t(m_index)];
    const bool style = m_page.styleTab();
    if (auto* content = findChild<QPushButton*>(u"tab-content"_s)) {
        content->setChecked(!style);
        widgets::setButtonVariant(content, style ? widgets::ButtonVariant::outlined : widgets::ButtonVariant::filled);
    }
    if (auto* styleButton = findChild<QPushButton*>(u"tab-style"_s)) {
        styleButton->setChecked(style);
        widgets::setButtonVariant(
            styleButton, style ? widgets::ButtonVariant::filled : widgets::ButtonVariant::outlined);
    }
    // For block 2 at revision 5 on the content tab, the key is 2, the block's type, 5 and c,
    // joined by bars. A change in one of the four parts gives another key and so a new body.
    const QString key = QString::number(m_index) + u"|"_s + block->type() + u"|"_s + QString::number(m_page.revision())
        + u"|"_s + (style ? u"s"_s : u"c"_s);
    // The tab is part of the key, so an equal key means the body is already of the class this tab
    // needs, and the casts merely find the right setter.
    if (key == m_key && m_body) {
        if (auto* settings = qobject_cast<BlockSettings*>(m_body))
            settings->setBlock(block);
        else if (auto* styles = qobject_cast<BlockStyleSettings*>(m_body))
            styles->setStyle(block->style());
        return;
    }
    m_key = key;
    // This can run inside a callback of the old body, as when a style reset ends in m_refresh.
    // Deleting the body directly would destroy it under its own running code, so it is hidden now
    // and deleted later.
    if (m_body) {
        m_body->hide();
        m_body->deleteLater();
    }
    const int index = m_index;
    if (style) {
        // The new style is put on the block the page holds now, not on the one this body was made
        // with, so content edited in the meantime is kept.
        m_body = new BlockStyleSettings(block->style(), [this, index](BlockStyle next) {
            const auto& current = m_page.currentTemplate().blocks;
            if (index >= int(current.size()))
                return;
            const bool backToDefault = next.isDefault();
            m_page.setBlock(index, current[std::size_t(index)]->withStyle(next));
            // After a reset the index, type and tab are the same as before, so the revision is
            // raised to change the key and have the fields made anew with the default values. This
            // has to precede m_refresh, which may call refresh straight away.
            if (backToDefault)
                m_page.raiseRevision();
            if (m_refresh)
                m_refresh();
        });
    } else {
        // BlockSettings hands over a whole block, so it is stored as it comes. m_refresh is tested
        // because SettingsPanel passes an empty one.
        m_body = new BlockSettings(block, [this, index](BlockPtr next) {
            m_page.setBlock(index, std::move(next));
            if (m_refresh)
                m_refresh();
        });
    }
    // The old body can still be in the layout at this point, but being hidden it takes up no room.
    layout()->addWidget(m_body);
    m_body->show();
}

SettingsPanel::SettingsPanel(TemplateEditorPage& page, QWidget* parent)
    : QWidget(parent)
    , m_page(page)
{
    setObjectName(u"settings-panel"_s);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    refresh();
}

// Takes one of three ways: the same block is still selected and its editor is refreshed, the page
// style is still shown and gets new values, or the content is built anew. The first two keep the
// widgets, so a refresh after an edit does not take the field away from the user.
void SettingsPanel::refresh()
{
    const widgets::UiTexts& t = widgets::uiTexts();
    const auto& blocks = m_page.currentTemplate().blocks;
    const std::optional<int> selected = m_page.selected();
    // An index outside the template counts as no selection: with three blocks, 0 to 2 open the
    // block editor, while 3 or a negative index leads to the page style.
    const bool onBlock = selected && *selected >= 0 && *selected < int(blocks.size());
    if (onBlock && m_blockEditor && m_blockEditor->index() == *selected) {
        m_blockEditor->refresh();
        // The index can stay the same while another block comes to stand there, so the title is
        // set again.
        if (auto* title = m_shown->findChild<QLabel*>(u"settings-block-name"_s))
            title->setText(TemplateLabels::block(t, *blocks[std::size_t(*selected)]));
        return;
    }
    if (!onBlock && m_style) {
        m_style->setValue(m_page.currentTemplate(), m_page.name());
        return;
    }
    if (m_shown) {
        m_shown->hide();
        m_shown->deleteLater();
    }
    // Both point to children of the old m_shown and would dangle once it is deleted. The code
    // below sets exactly one of them, and the early returns above rely on that to tell what is on
    // show.
    m_blockEditor = nullptr;
    m_style = nullptr;
    m_shown = new QWidget;
    auto* column = new QVBoxLayout(m_shown);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    if (onBlock) {
        const BlockPtr& block = blocks[std::size_t(*selected)];
        auto* header = new QHBoxLayout;
        auto* icon = new QLabel;
        icon->setPixmap(theme::Icon::pixmap(iconOf(*block), 20, themeColor(ColorRole::primary), devicePixelRatioF()));
        header->addWidget(icon);
        QLabel* name = widgets::makeLabel(TemplateLabels::block(t, *block), theme::TextStyle::titleSmall);
        name->setObjectName(u"settings-block-name"_s);
        header->addWidget(name, 1);
        QPushButton* page = widgets::makeButton(&widgets::UiTexts::tbPageStyle, widgets::ButtonVariant::text);
        page->setObjectName(u"settings-page-style"_s);
        // Clearing the selection is the way to the page style: the next refresh finds no block and
        // builds StyleSettings.
        connect(page, &QPushButton::clicked, this, [this] { m_page.select(std::nullopt); });
        header->addWidget(page);
        column->addLayout(header);
        m_blockEditor = new BlockEditor(m_page, *selected, {});
        column->addWidget(m_blockEditor);
    } else {
        column->addWidget(controls::heading(t.tbPageStyle()));
        m_style = new StyleSettings(
            m_page.currentTemplate(), m_page.name(),
            [this](ReportTemplate next) { m_page.setTemplate(std::move(next)); },
            [this](QString name) { m_page.setName(std::move(name)); });
        column->addWidget(m_style);
    }
    column->addStretch(1);
    layout()->addWidget(m_shown);
    m_shown->show();
}

// Chooses between block editor and page style once; a later change of selection does not swap the
// widget. The result has no parent, so the caller has to take ownership, and the page is held by
// reference and must outlive it.
QWidget* sheetSettings(TemplateEditorPage& page)
{
    const auto& blocks = page.currentTemplate().blocks;
    const std::optional<int> selected = page.selected();
    if (selected && *selected >= 0 && *selected < int(blocks.size())) {
        auto* editor = new BlockEditor(page, *selected, {});
        // The callback needs the editor it refreshes, so it is set after construction. The
        // QPointer makes it do nothing once the editor is gone.
        QPointer<BlockEditor> guard(editor);
        editor->setRefresh([guard] {
            if (guard)
                guard->refresh();
        });
        return editor;
    }
    // Made with empty callbacks first, for the same reason: the template callback has to refer to
    // the finished widget.
    auto* style = new StyleSettings(page.currentTemplate(), page.name(), {}, {});
    QPointer<StyleSettings> guard(style);
    style->setCallbacks(
        [&page, guard](ReportTemplate next) {
            // next is given away here, so the fields are then filled from what the page holds.
            page.setTemplate(std::move(next));
            if (guard)
                guard->setValue(page.currentTemplate(), page.name());
        },
        [&page](QString name) { page.setName(std::move(name)); });
    return style;
}

} // namespace quillora::template_design
