/*
 * Edits a report template on screen: a canvas of its blocks in the middle, panels for adding
 * blocks and changing settings beside it, or sheets in their place on a narrow window. A change to
 * the template is recorded in the edit history first, and refresh() then rebuilds the canvas and
 * updates the panels and buttons from the history's current template. Blocks are addressed by
 * their position in that template, so the selection is cleared or checked again whenever blocks
 * may have shifted. Name, zoom and drag state live on the page, outside the history. Saving,
 * publishing and the question asked before leaving are coroutines that hold the page through a
 * QPointer, because it can be closed while they wait.
 */
#include "features/template_design/presentation/editor/template_editor_page.h"

#include "core/async/error_sink.h"
#include "core/async/run.h"
#include "core/errors/friendly_error.h"
#include "core/state/provider_scope.h"
#include "core/state/settled.h"
#include "core/theme/icon.h"
#include "core/theme/quillora_theme.h"
#include "core/widgets/app_sheet.h"
#include "core/widgets/interface_texts.h"
#include "core/widgets/kit.h"
#include "core/widgets/leave_guard.h"
#include "core/widgets/one_line_label.h"
#include "core/widgets/snack_bar.h"
#include "core/widgets/wrap_layout.h"
#include "features/auth/presentation/current_person.h"
#include "features/reportcards/presentation/canvas/canvas_page.h"
#include "features/template_design/domain/template_labels.h"
#include "features/template_design/presentation/editor/editor_canvas.h"
#include "features/template_design/presentation/editor/editor_panels.h"
#include "features/template_design/presentation/editor/preview_page.h"
#include "quillora_domain/template_editing/block_edits.h"
#include "quillora_domain/template_editing/edit_history.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <array>
#include <chrono>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace quillora::template_design {

using namespace domain::templates;
using reportcards::CanvasPage;
using reportcards::CanvasSetup;

namespace {

// The tip also serves as the accessible name, since a button with only an icon has no text for a
// screen reader. The button has no parent yet; the layout it is added to gives it one.
QToolButton* iconButton(const QString& name, const QString& icon, const QString& tip)
{
    auto* button = new QToolButton;
    button->setObjectName(name);
    button->setIcon(theme::Icon::icon(icon));
    button->setIconSize(QSize(22, 22));
    button->setToolTip(tip);
    button->setAccessibleName(tip);
    button->setAutoRaise(true);
    return button;
}

// The zoom menu's choices, as scales of the page; 0 fits the page to the canvas's width.
constexpr std::array<double, 4> zoomChoices {0, 0.75, 1.0, 1.25};

// A zoom as the menu names it. The catalogue has no word of its own for a page fitted to its room: the fitted zoom
// is the automatic one ("Automatic", "Automatique").
QString zoomLabel(const widgets::UiTexts& texts, double zoom)
{
    // A scale becomes whole percent, so 0.75 is passed as 75 and 1.25 as 125. Zero is not a
    // percentage but the fitted zoom, and takes the word instead.
    return zoom > 0 ? texts.percentText(qRound(zoom * 100)) : texts.languageAuto();
}

} // namespace

// The scrolling area's page holder: it carries the keyboard focus of the canvas (the arrow keys shift the
// selected block), clears the selection on a press outside the blocks, and sizes the page to the scale.
class EditorCanvasArea final : public QWidget {
public:
    // Strong focus lets both a click and the Tab key bring the keyboard here, which the arrow keys
    // need in order to reach keyPressEvent().
    explicit EditorCanvasArea(TemplateEditorPage& page)
        : m_page(page)
    {
        setObjectName(u"template-canvas"_s);
        setFocusPolicy(Qt::StrongFocus);
        setAccessibleName(u"template canvas"_s);
    }

    // Takes over the page as a child but leaves the earlier one alone; refreshCanvas() hides and
    // later deletes that one. Changing a widget's parent hides it, so a page set while the editor
    // is on screen must be shown by the caller.
    void setCanvas(CanvasPage* canvas)
    {
        m_canvas = canvas;
        canvas->setParent(this);
    }
    // The page's scale for the width of the visible area.
    void place(int available, bool wide, double zoom)
    {
        // There is nothing to size until setCanvas() has run.
        if (!m_canvas)
            return;
        // At scale 1 the page is 595 wide. In a wide layout with 600 available, the fit is (600 -
        // 96) / 595, about 0.847, which gives a page 504 wide with 48 left on either side. The
        // clamp keeps a very narrow or very broad window from producing an unreadable or huge
        // page. A chosen zoom is used as it is, outside the clamp.
        const double fit = std::clamp((available - (wide ? 96.0 : 16.0)) / 595.0, 0.3, 2.0);
        const double scale = zoom > 0 ? zoom : fit;
        const int pad = wide ? 40 : 24;
        const int width = int(std::round(scale * 595));
        const int height = m_canvas->heightForWidth(width);
        // The area may grow past the visible width, and the scroll area then scrolls. With 600
        // available and zoom 1.25 the page is 744 wide and the area 760, leaving 8 on each side; a
        // page that fits is centred in the available width instead.
        setMinimumSize(width + 16, height + 2 * pad);
        resize(std::max(available, width + 16), height + 2 * pad);
        m_canvas->setGeometry((this->width() - width) / 2, pad, width, height);
    }

protected:
    // The request is still passed on to QWidget, so the usual handling happens after the page has
    // been placed anew.
    bool event(QEvent* event) override
    {
        // The page grew or shrank (its drop zones open while a block is carried): sized to the scale anew.
        if (event->type() == QEvent::LayoutRequest)
            m_page.layOutForWidth();
        return QWidget::event(event);
    }
    // Focus is taken before the selection is cleared, so a settings field loses it while its block
    // is still the selected one.
    void mousePressEvent(QMouseEvent* event) override
    {
        event->accept();
        setFocus(Qt::MouseFocusReason);
        m_page.select(std::nullopt);
    }
    // Keys that nudge() turns down go to the base class, which ignores them and so lets them
    // travel on to the parent. This is how the arrows still scroll the view when no block is
    // selected.
    void keyPressEvent(QKeyEvent* event) override
    {
        if (!m_page.nudge(event))
            QWidget::keyPressEvent(event);
    }

private:
    TemplateEditorPage& m_page;
    CanvasPage* m_canvas = nullptr;
};

// Shortcuts to the widgets buildFrame() creates. The pointers own nothing: Qt parents delete the
// widgets. As a member this goes before QWidget deletes its children, so a child's destructor must
// not reach back into it.
struct TemplateEditorPage::Parts {
    // One document fills both the canvas and the preview, and it lives as long as the page, so a
    // rebuilt canvas shows the same data as before.
    reportcards::ReportCardDocument sample = reportcards::ReportCardDocument::sample(10);
    widgets::OneLineLabel* title = nullptr;
    QToolButton* undo = nullptr;
    QToolButton* redo = nullptr;
    QToolButton* zoom = nullptr;
    QPushButton* preview = nullptr;
    QToolButton* previewIcon = nullptr;
    QPushButton* save = nullptr;
    QPushButton* publish = nullptr;
    QTabWidget* side = nullptr;
    ElementsPanel* elements = nullptr;
    SettingsPanel* settings = nullptr;
    QScrollArea* scroll = nullptr;
    EditorCanvasArea* area = nullptr;
    CanvasPage* canvas = nullptr;
    QWidget* bottomBar = nullptr;
    QToolButton* removeElement = nullptr;
    QPushButton* bottomSave = nullptr;
    QPushButton* bottomPublish = nullptr;
    QList<CanvasPage*> retired; // earlier pages, hidden
};

// The history and the name read m_inputs rather than the moved-from parameter, so m_inputs has to
// be declared before them in the class. buildFrame() must run before refresh(), which uses the
// widgets in m_parts without checking them.
TemplateEditorPage::TemplateEditorPage(TemplateEditorInputs inputs, QWidget* parent)
    : QWidget(parent)
    , m_inputs(std::move(inputs))
    , m_history(std::make_unique<EditHistory>(m_inputs.templ))
    , m_name(m_inputs.name)
    , m_parts(std::make_unique<Parts>())
{
    setObjectName(u"template-editor-page"_s);
    setFocusPolicy(Qt::StrongFocus);
    buildFrame();
    refresh();
    // The other ways out (another section, another school, closing the window) ask as the back button does.
    new widgets::LeaveGuard(
        this, [this] { return dirty() && !m_left; }, [this] { return confirmLeave(); });
}

// Defined here because Parts is a complete type only in this file, and deleting it through a
// unique_ptr needs the complete type.
TemplateEditorPage::~TemplateEditorPage() = default;

// The reference leads into the history, and the next edit, undo or redo changes what is current.
// Copy the template if it is needed beyond such a step or across a co_await, as save() does.
const ReportTemplate& TemplateEditorPage::currentTemplate() const
{
    return m_history->current();
}

bool TemplateEditorPage::dirty() const
{
    return m_history->dirty();
}

bool TemplateEditorPage::canUndo() const
{
    return m_history->canUndo();
}

bool TemplateEditorPage::canRedo() const
{
    return m_history->canRedo();
}

// Builds the widgets once, for both layouts: preview, save and publish exist twice, and
// layOutForWidth() decides which set is visible. Content that depends on the template or the
// selection is filled in by refresh() afterwards.
void TemplateEditorPage::buildFrame()
{
    const widgets::UiTexts& t = widgets::uiTexts();
    Parts& p = *m_parts;
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* bar = new QWidget;
    bar->setObjectName(u"template-editor-bar"_s);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(8, 6, 12, 6);
    row->setSpacing(6);
    // The platform's own tooltip of a back button.
    QToolButton* back = iconButton(u"editor-back"_s, u"arrow_back"_s, t.commonBack());
    connect(back, &QToolButton::clicked, this, [this] {
        async::run(
            [self = QPointer(this)]() -> QCoro::Task<> {
                auto asking = self->confirmLeave();
                const bool leave = co_await asking;
                // The page may have been destroyed while the question was open, and the close
                // callback is optional, so both are checked once the answer is in.
                if (self && leave && self->m_inputs.close)
                    self->m_inputs.close();
            },
            u"template editor"_s);
    });
    row->addWidget(back);
    p.title = new widgets::OneLineLabel(widgets::OneLineLabel::Overflow::elide);
    p.title->setObjectName(u"editor-title"_s);
    row->addWidget(p.title, 1);
    p.undo = iconButton(u"editor-undo"_s, u"undo"_s, u"Ctrl+Z"_s);
    connect(p.undo, &QToolButton::clicked, this, &TemplateEditorPage::undo);
    row->addWidget(p.undo);
    p.redo = iconButton(u"editor-redo"_s, u"redo"_s, u"Ctrl+Y"_s);
    connect(p.redo, &QToolButton::clicked, this, &TemplateEditorPage::redo);
    row->addWidget(p.redo);
    p.zoom = new QToolButton;
    p.zoom->setObjectName(u"editor-zoom"_s);
    p.zoom->setPopupMode(QToolButton::InstantPopup);
    auto* zoomMenu = new QMenu(p.zoom);
    for (const double value : zoomChoices) {
        QAction* action = zoomMenu->addAction(QString());
        // The scale travels with the action so that writeZoomTexts() can work out the label again
        // after a language change; the text is left empty here for the same method to fill.
        action->setData(value);
        connect(action, &QAction::triggered, this, [this, value] { setZoom(value); });
    }
    // The menu has to be attached before writeZoomTexts(), which finds the actions through the
    // button's menu.
    p.zoom->setMenu(zoomMenu);
    writeZoomTexts();
    row->addWidget(p.zoom);
    p.preview = widgets::makeButton(&widgets::UiTexts::tbPreview, widgets::ButtonVariant::text);
    p.preview->setObjectName(u"editor-preview"_s);
    widgets::setButtonIcon(p.preview, u"picture_as_pdf"_s);
    connect(p.preview, &QPushButton::clicked, this, &TemplateEditorPage::openPreview);
    row->addWidget(p.preview);
    p.previewIcon = iconButton(u"editor-preview-icon"_s, u"picture_as_pdf"_s, t.tbPreview());
    connect(p.previewIcon, &QToolButton::clicked, this, &TemplateEditorPage::openPreview);
    row->addWidget(p.previewIcon);
    // Makes the save and publish buttons of both bars, so that the four share one path into
    // save(); the captured flag tells a draft from a publication.
    const auto saveButton
        = [this](const QString& name, const QString& text, bool publish, widgets::ButtonVariant variant) {
              QPushButton* button = widgets::makeButton(text, variant);
              button->setObjectName(name);
              connect(button, &QPushButton::clicked, this, [this, publish] {
                  async::run(
                      [self = QPointer(this), publish]() -> QCoro::Task<> {
                          if (!self)
                              co_return;
                          auto saving = self->save(publish);
                          co_await saving;
                      },
                      u"template editor save"_s);
              });
              return button;
          };
    p.save = saveButton(u"editor-save"_s, t.tbSave(), false, widgets::ButtonVariant::outlined);
    p.publish = saveButton(u"editor-publish"_s, t.tbPublish(), true, widgets::ButtonVariant::filled);
    row->addWidget(p.save);
    row->addWidget(p.publish);
    column->addWidget(bar);
    column->addWidget(widgets::makeDivider());

    auto* body = new QHBoxLayout;
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(0);
    p.side = new QTabWidget;
    p.side->setObjectName(u"editor-side-panel"_s);
    p.side->setFixedWidth(300);
    const auto scrolled = [](QWidget* inner) {
        auto* scroll = new QScrollArea;
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->setWidget(inner);
        return scroll;
    };
    // Both panels are built while the scroll area, its holder and the canvas are still null, so
    // their constructors must not call refresh(), select() or anything else that lays out the
    // canvas.
    p.elements = new ElementsPanel(*this);
    p.settings = new SettingsPanel(*this);
    p.side->addTab(scrolled(p.elements), t.tbElements());
    p.side->addTab(scrolled(p.settings), t.tbPageStyle());
    body->addWidget(p.side);

    p.scroll = new QScrollArea;
    p.scroll->setObjectName(u"editor-canvas-scroll"_s);
    p.scroll->setFrameShape(QFrame::NoFrame);
    // place() sets the holder's size itself, larger than the view when needed. A resizable scroll
    // area would stretch or squeeze it to the viewport.
    p.scroll->setWidgetResizable(false);
    p.scroll->setBackgroundRole(QPalette::Mid);
    // The selector names this one scroll area, so the background does not spread to widgets inside
    // it. The colour is read from the theme once, when the frame is built.
    p.scroll->setStyleSheet(u"QScrollArea#editor-canvas-scroll { background: %1; }"_s.arg(
        theme::themeColor(theme::ColorRole::surfaceContainerHigh).name()));
    p.area = new EditorCanvasArea(*this);
    p.area->setAutoFillBackground(false);
    // A first, plain page without selection or editing callbacks. refreshCanvas() replaces it
    // during construction but expects a page to be there to hide.
    p.canvas = new CanvasPage(CanvasSetup {currentTemplate(), p.sample}, t);
    p.area->setCanvas(p.canvas);
    p.scroll->setWidget(p.area);
    body->addWidget(p.scroll, 1);
    column->addLayout(body, 1);

    p.bottomBar = new QWidget;
    p.bottomBar->setObjectName(u"editor-bottom-bar"_s);
    auto* bottom = new QHBoxLayout(p.bottomBar);
    bottom->setContentsMargins(8, 6, 8, 6);
    QToolButton* addElement = iconButton(u"editor-add-element"_s, u"add_box"_s, t.tbAddElement());
    connect(addElement, &QToolButton::clicked, this, [this] {
        async::run(
            [self = QPointer(this)]() -> QCoro::Task<> {
                auto sheet = self->phoneSheet(true);
                co_await sheet;
            },
            u"template editor"_s);
    });
    QToolButton* pageStyle = iconButton(u"editor-page-style"_s, u"tune"_s, t.tbPageStyle());
    connect(pageStyle, &QToolButton::clicked, this, [this] {
        async::run(
            [self = QPointer(this)]() -> QCoro::Task<> {
                auto sheet = self->phoneSheet(false);
                co_await sheet;
            },
            u"template editor"_s);
    });
    p.removeElement = iconButton(u"editor-remove-element"_s, u"delete"_s, t.tbRemoveElement());
    connect(p.removeElement, &QToolButton::clicked, this, [this] {
        if (m_selected)
            remove(*m_selected);
    });
    bottom->addWidget(addElement);
    bottom->addWidget(pageStyle);
    bottom->addWidget(p.removeElement);
    bottom->addStretch(1);
    p.bottomSave = saveButton(u"editor-bottom-save"_s, t.tbSave(), false, widgets::ButtonVariant::outlined);
    p.bottomPublish = saveButton(u"editor-bottom-publish"_s, t.tbPublish(), true, widgets::ButtonVariant::filled);
    bottom->addWidget(p.bottomSave);
    bottom->addWidget(p.bottomPublish);
    column->addWidget(p.bottomBar);

    // The context limits these keys to times when the focus is on the page or a widget inside it.
    // Auto-repeat lets a held Ctrl+Z walk back step by step.
    const auto shortcut = [this](const QKeySequence& keys, auto action) {
        auto* made = new QShortcut(keys, this);
        made->setContext(Qt::WidgetWithChildrenShortcut);
        made->setAutoRepeat(true);
        connect(made, &QShortcut::activated, this, action);
    };
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_Z), [this] { undo(); });
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_Y), [this] { redo(); });
    shortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), [this] { redo(); });
    // remove() clears the selection, so holding the key down deletes one block and the repeats
    // find nothing selected.
    shortcut(QKeySequence(Qt::Key_Delete), [this] {
        if (m_selected)
            remove(*m_selected);
    });
    // This must stay last, because it touches widgets from all the sections above.
    layOutForWidth();
}

// Call this after changing the template or the selection. It replaces the canvas page, so pointers
// to its views must not be kept across the call.
void TemplateEditorPage::refresh()
{
    refreshCanvas();
    m_parts->elements->refresh();
    m_parts->settings->refresh();
    refreshChrome();
}

void TemplateEditorPage::refreshChrome()
{
    Parts& p = *m_parts;
    p.title->setText(m_name.isEmpty() ? widgets::uiTexts().tbTitle() : m_name);
    p.undo->setEnabled(canUndo());
    p.redo->setEnabled(canRedo());
    // Both bars are handled alike, so the buttons stay right when a resize swaps the visible set
    // during a save.
    for (QPushButton* button : {p.save, p.publish, p.bottomSave, p.bottomPublish})
        button->setEnabled(!m_saving);
    p.removeElement->setVisible(m_selected.has_value());
}

// Builds a new page from the current template instead of patching the old one, then hides and
// retires the old one. The new page receives the selection and the callbacks through which its
// views report edits.
void TemplateEditorPage::refreshCanvas()
{
    Parts& p = *m_parts;
    // Fixed for this page only, to mark the last block: with three blocks, index 2 is last, and a
    // single block is both first and last. A change in the number of blocks brings a new page with
    // a new count.
    const int count = int(currentTemplate().blocks.size());
    CanvasSetup setup {currentTemplate(), p.sample, m_selected, true};
    setup.decorate = [this, count](int index, QWidget* view) -> QWidget* {
        auto* frame = new BlockFrame(*this, index, view, m_selected == index, index == 0, index == count - 1);
        // The hovered index is kept by the editor, so the highlight survives the replacement of
        // the frame under the pointer.
        if (m_hovered == index)
            frame->setHovered(true);
        return frame;
    };
    setup.dropZone = [this](int gap) -> QWidget* { return new DropZone(*this, gap); };
    setup.cellDrop
        = [this](int row, int cell, QWidget* view) -> QWidget* { return new CellDrop(*this, row, cell, view); };
    setup.onColumnsChanged = [this](int index, std::vector<ResultColumn> columns) {
        const auto& blocks = currentTemplate().blocks;
        // An index from a view is checked against the current template, which may have become
        // shorter since that view was built.
        if (index < 0 || index >= int(blocks.size()))
            return;
        const auto* table = blocks[std::size_t(index)]->as<ResultsTableBlock>();
        if (!table)
            return;
        // The block itself is not altered: its settings are copied, the columns replaced, and a
        // new block is handed to setBlock(), which records the step.
        ResultsTableSettings settings = table->settings();
        settings.columns = std::move(columns);
        setBlock(index, table->withSettings(std::move(settings)));
    };
    setup.onBlockChanged = [this](int index, BlockPtr block) { setBlock(index, std::move(block)); };
    // The canvas is often rebuilt from inside an event of one of its own views, a drop or a drag that view
    // started among them: the old pages stay, hidden, until a few rebuilds later, when none of their views can
    // still be on the stack.
    p.canvas->hide();
    p.retired.append(p.canvas);
    // Three hidden pages are kept. A page retired in the first rebuild is still there after the
    // third, and the fourth brings the list to four and lets it go. deleteLater() puts the
    // deletion off until control is back in the event loop.
    while (p.retired.size() > 3)
        p.retired.takeFirst()->deleteLater();
    p.canvas = new CanvasPage(std::move(setup), widgets::uiTexts());
    p.area->setCanvas(p.canvas);
    // setCanvas() changed the parent, which leaves the page hidden, and a new page has no geometry
    // until the layout call that follows.
    p.canvas->show();
    layOutForWidth();
}

// Switches between the two layouts at a width of 900: at 899 the side panel gives way to the
// bottom bar and the page is fitted to the view. The chosen zoom stays in m_zoom and applies again
// once the window is wide enough.
void TemplateEditorPage::layOutForWidth()
{
    Parts& p = *m_parts;
    m_wide = width() >= 900;
    p.zoom->setVisible(m_wide);
    p.preview->setVisible(m_wide);
    p.save->setVisible(m_wide);
    p.publish->setVisible(m_wide);
    p.previewIcon->setVisible(!m_wide);
    p.side->setVisible(m_wide);
    p.bottomBar->setVisible(!m_wide);
    const int available = p.scroll->viewport()->width();
    p.area->place(available, m_wide, m_wide ? m_zoom : 0);
}

void TemplateEditorPage::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layOutForWidth();
    // Showing or hiding the side panel only schedules a new layout, so the viewport may still
    // report its old width during the first pass. The second pass runs from the event loop and
    // measures again.
    QTimer::singleShot(0, this, [self = QPointer(this)] {
        if (self)
            self->layOutForWidth();
    });
}

void TemplateEditorPage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    layOutForWidth();
    // A widget gets a show event whenever it reappears, so the flag limits the initial focus and
    // the notice to the first time.
    if (!m_noticeShown) {
        m_noticeShown = true;
        setFocus(Qt::OtherFocusReason);
        // Put off to the event loop so that the page is up first; by then it may be hidden or
        // gone, hence the check.
        if (m_inputs.copied)
            QTimer::singleShot(0, this, [self = QPointer(this)] {
                if (self && self->isVisible())
                    widgets::showTransientMessage(self, widgets::uiTexts().tbCopyMade(), 6s);
            });
    }
}

// Takes a whole new template as one recorded step. The selection is left as it is, so a caller
// that changes the number or order of blocks must settle the selection itself.
void TemplateEditorPage::setTemplate(ReportTemplate next)
{
    m_history->record(std::move(next));
    refresh();
}

// An index outside the template is ignored, so nothing is recorded for a block that no longer
// exists.
void TemplateEditorPage::setBlock(int index, BlockPtr block)
{
    if (index < 0 || index >= int(currentTemplate().blocks.size()))
        return;
    setTemplate(withBlock(currentTemplate(), index, std::move(block)));
}

// Undo does not bring back an earlier name, because no template is recorded here; markDirty() is
// what makes leaving ask about it. Only the title and buttons are refreshed, so the canvas and
// panels are not rebuilt at each change of the name.
void TemplateEditorPage::setName(QString name)
{
    m_name = std::move(name);
    m_history->markDirty();
    refreshChrome();
}

// Selecting a block also moves the focus to the canvas and opens the settings tab; an empty index
// only clears the selection. The index is not checked, so callers pass a valid one.
void TemplateEditorPage::select(std::optional<int> index)
{
    if (index) {
        // The focus moves before m_selected changes, so a field that hands in its value on losing
        // focus does so while its own block is still selected.
        m_parts->area->setFocus(Qt::OtherFocusReason);
        m_selected = index;
        refresh();
        m_parts->side->setCurrentIndex(1);
        return;
    }
    m_selected.reset();
    refresh();
}

// Unlike select(), this leaves the keyboard focus and the open side tab where they are.
void TemplateEditorPage::selectQuietly(int index)
{
    m_selected = index;
    refresh();
}

// A gap is the position the new block will take, so the same number selects it afterwards. With
// three blocks a gap of 5 is clamped to 3, which appends. The step is recorded directly because
// select() refreshes, and the views are then rebuilt once with the new selection.
void TemplateEditorPage::insert(int gap, BlockPtr block)
{
    gap = std::clamp(gap, 0, int(currentTemplate().blocks.size()));
    m_history->record(withInserted(currentTemplate(), gap, std::move(block)));
    select(gap);
}

// The preset goes right after the selected block, or to the end when none is selected: with block
// 1 selected it lands at 2, and without a selection in a template of four it lands at 4.
void TemplateEditorPage::add(BlockPtr preset)
{
    insert(m_selected ? *m_selected + 1 : int(currentTemplate().blocks.size()), std::move(preset));
}

// The selection is dropped whichever block was removed, since the blocks after it move up and an
// old index could name a different one.
void TemplateEditorPage::remove(int index)
{
    if (index < 0 || index >= int(currentTemplate().blocks.size()))
        return;
    m_history->record(withRemoved(currentTemplate(), index));
    m_selected.reset();
    refresh();
}

// When withMoved() returns nothing, no history step is made and nothing is redrawn. Otherwise the
// index it reports is selected rather than the gap, because taking a block from before the gap
// shifts the positions behind it.
void TemplateEditorPage::move(int from, int gap)
{
    std::optional<MovedBlock> moved = withMoved(currentTemplate(), from, gap);
    if (!moved)
        return;
    m_history->record(std::move(moved->layout));
    select(moved->index);
}

// The copy goes directly behind the original, and insert() selects it.
void TemplateEditorPage::duplicate(int index)
{
    if (index < 0 || index >= int(currentTemplate().blocks.size()))
        return;
    insert(index + 1, copyOf(currentTemplate().blocks[std::size_t(index)]));
}

void TemplateEditorPage::undo()
{
    if (!m_history->undo())
        return;
    // Raised before refresh(), so the panels updated there can already read the new number.
    ++m_revision;
    // Undoing can shorten the template. If the fourth block was just inserted and selected as
    // index 3, undoing leaves three blocks, and 3 is no longer valid. An index still in range
    // stays selected.
    if (m_selected && *m_selected >= int(currentTemplate().blocks.size()))
        m_selected.reset();
    refresh();
}

void TemplateEditorPage::redo()
{
    if (!m_history->redo())
        return;
    ++m_revision;
    // Redoing can shorten the template too, for instance when it repeats a removal.
    if (m_selected && *m_selected >= int(currentTemplate().blocks.size()))
        m_selected.reset();
    refresh();
}

void TemplateEditorPage::setStyleTab(bool style)
{
    m_styleTab = style;
    refresh();
}

// The drop zones are only asked to lay out and paint themselves again. A full refresh would
// replace the page from which the drag was started. The resulting layout request reaches
// EditorCanvasArea, which sizes the page anew.
void TemplateEditorPage::setDragging(bool dragging)
{
    m_dragging = dragging;
    for (DropZone* zone : m_parts->canvas->findChildren<DropZone*>()) {
        zone->updateGeometry();
        zone->update();
    }
}

// Affects the view only: no history step and no unsaved flag. A narrow layout goes on fitting the
// page to its width.
void TemplateEditorPage::setZoom(double zoom)
{
    m_zoom = zoom;
    m_parts->zoom->setText(zoomLabel(widgets::uiTexts(), zoom));
    layOutForWidth();
}

void TemplateEditorPage::writeZoomTexts()
{
    const widgets::UiTexts& texts = widgets::uiTexts();
    m_parts->zoom->setText(zoomLabel(texts, m_zoom));
    for (QAction* action : m_parts->zoom->menu()->actions())
        action->setText(zoomLabel(texts, action->data().toDouble()));
}

// The zoom labels were written as plain text, so they have to be written again when the language
// changes.
void TemplateEditorPage::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        writeZoomTexts();
    QWidget::changeEvent(event);
}

void TemplateEditorPage::raiseRevision()
{
    ++m_revision;
    refresh();
}

// Returns true only when an arrow key has shifted the selected block. False tells the caller to
// pass the event on, which covers other keys, no selection, and an index past the end.
bool TemplateEditorPage::nudge(QKeyEvent* event)
{
    if (!m_selected || *m_selected >= int(currentTemplate().blocks.size()) || event->type() != QEvent::KeyPress)
        return false;
    std::optional<Nudge> direction;
    switch (event->key()) {
    case Qt::Key_Left:
        direction = Nudge::left;
        break;
    case Qt::Key_Right:
        direction = Nudge::right;
        break;
    case Qt::Key_Up:
        direction = Nudge::up;
        break;
    case Qt::Key_Down:
        direction = Nudge::down;
        break;
    default:
        return false;
    }
    // The reference leads into the current template, so the style is copied and the new block is
    // complete before setBlock() replaces that template.
    const BlockPtr& block = currentTemplate().blocks[std::size_t(*m_selected)];
    const BlockStyle style = nudged(block->style(), *direction, event->modifiers() & Qt::ShiftModifier);
    ++m_revision;
    setBlock(*m_selected, block->withStyle(style));
    event->accept();
    return true;
}

// Stores the template as a draft or publishes it as a new version. Failures are caught in here and
// reported, so a caller can await this without handling errors of its own.
QCoro::Task<> TemplateEditorPage::save(bool publish)
{
    QPointer<TemplateEditorPage> self(this);
    // Messages go to the window the save started in, so they show even when the page was left meanwhile.
    QPointer<QWidget> host(window());
    // The buttons are disabled for the length of the save, which keeps a second click from
    // starting another one alongside it.
    m_saving = true;
    refreshChrome();
    // Copied before the first wait, so what is written is the state at the time of the click, even
    // if editing goes on meanwhile.
    const ReportTemplate draft = currentTemplate();
    const QString name = m_name;
    const QString templateId = m_inputs.templateId;
    const report_templates::TemplateRepository repository = m_inputs.repository;
    try {
        if (!publish) {
            auto saving = repository.saveDraft(templateId, draft, name);
            co_await saving;
            if (host)
                widgets::showTransientMessage(host, widgets::uiTexts().tbSaved());
        } else {
            std::optional<QString> publisher;
            try {
                auto person = state::settled(state::scopeFor(this), auth::currentPersonIdProvider);
                publisher = co_await person;
            } catch (...) {
                // The publisher is recorded when known; the server records its own caller in any case.
            }
            auto publishing = repository.publish(templateId, name, publisher, m_inputs.schoolId, draft);
            const int version = co_await publishing;
            // The page is checked again because publishing has waited on the server, and the
            // callback itself is optional.
            if (self && self->m_inputs.afterPublish) {
                auto after = self->m_inputs.afterPublish();
                co_await after;
            }
            if (host)
                widgets::showTransientMessage(host, widgets::uiTexts().tbPublishedVersion(version));
        }
        // Reached only when nothing above has thrown, so a failed save leaves the changes marked
        // as unsaved.
        if (self)
            self->m_history->markSaved();
    } catch (...) {
        // The work stays: the unsaved flag remains set, and the failure goes to the error log and to the user.
        const std::exception_ptr error = std::current_exception();
        async::reportError(error, publish ? u"template publish"_s : u"template save"_s);
        if (host)
            widgets::showErrorMessage(host, errors::FriendlyError::from(error, widgets::uiTexts()).oneLine());
    }
    // Runs after success and failure alike; otherwise the buttons would stay disabled after an
    // error.
    if (self) {
        self->m_saving = false;
        self->refreshChrome();
    }
}

// Gives true when the page may be left: at once if nothing is unsaved or leaving was agreed
// before, otherwise by the user's answer. It closes nothing itself; the caller acts on the result.
QCoro::Task<bool> TemplateEditorPage::confirmLeave()
{
    if (!dirty() || m_left)
        co_return true;
    const QPointer<TemplateEditorPage> self(this);
    const widgets::UiTexts& t = widgets::uiTexts();
    auto asking = widgets::showAppSheet<bool>(
        this, t.tbDiscard(),
        [](widgets::AppSheet&) -> QWidget* {
            QLabel* text = widgets::makeLabel(&widgets::UiTexts::tbUnsaved, theme::TextStyle::bodyMedium);
            text->setWordWrap(true);
            return text;
        },
        [](widgets::AppSheet& sheet) -> QList<QWidget*> {
            QPushButton* cancel = widgets::makeButton(&widgets::UiTexts::commonCancel, widgets::ButtonVariant::text);
            cancel->setObjectName(u"leave-cancel"_s);
            QObject::connect(cancel, &QPushButton::clicked, &sheet, [&sheet] { sheet.finish(false); });
            QPushButton* leave = widgets::makeButton(&widgets::UiTexts::tbLeave, widgets::ButtonVariant::destructive);
            leave->setObjectName(u"leave-confirm"_s);
            QObject::connect(leave, &QPushButton::clicked, &sheet, [&sheet] { sheet.finish(true); });
            return {cancel, leave};
        });
    const std::optional<bool> answer = co_await asking;
    // A sheet closed without pressing either button gives no answer, which counts as staying.
    const bool leave = answer.value_or(false);
    // Agreed once, the page is being left: the unsaved changes are given up and nobody asks again.
    if (self && leave)
        self->m_left = true;
    co_return leave;
}

// The preview gets the template as it stands in the editor, with changes that have not been saved.
void TemplateEditorPage::openPreview()
{
    auto* preview = new PreviewPage(m_inputs.schoolId, currentTemplate(), m_parts->sample, window());
    preview->open();
}

// Does the side panel's work in a sheet when the window is narrow: either a choice of blocks to
// add, or the settings of the selected block or page.
QCoro::Task<> TemplateEditorPage::phoneSheet(bool adding)
{
    QPointer<TemplateEditorPage> self(this);
    if (adding) {
        auto chosen = widgets::showAppSheet<int>(this, widgets::uiTexts().tbAddElement(),
            [](widgets::AppSheet& sheet) -> QWidget* {
                auto* box = new QWidget;
                auto* wrap = new widgets::WrapLayout(box, 8, 8);
                // The chips are numbered straight through all groups. If the first group holds
                // three presets, the first chip of the second group is number 3.
                int i = 0;
                for (const TemplateLabels::Group& group : TemplateLabels::groups())
                    for (const BlockPtr& preset : group.blocks) {
                        auto* chip = new QPushButton(TemplateLabels::block(widgets::uiTexts(), *preset));
                        chip->setObjectName(u"sheet-add-"_s + QString::number(i));
                        chip->setIcon(theme::Icon::icon(TemplateLabels::icon(*preset)));
                        widgets::setButtonVariant(chip, widgets::ButtonVariant::outlined);
                        QObject::connect(chip, &QPushButton::clicked, &sheet, [&sheet, i] { sheet.finish(i); });
                        wrap->addWidget(chip);
                        ++i;
                    }
                return box;
            },
            {}, {.maxSize = 0.92});
        const std::optional<int> index = co_await chosen;
        // Either the page was closed while the sheet was open, or the sheet was dismissed without
        // a choice.
        if (!self || !index)
            co_return;
        // Counts through the groups in the same order as when the chips were made, to turn the
        // number back into its preset. The two loops must keep the same order, or a chip would add
        // the wrong block.
        int i = 0;
        for (const TemplateLabels::Group& group : TemplateLabels::groups())
            for (const BlockPtr& preset : group.blocks)
                if (i++ == *index) {
                    self->add(preset);
                    co_return;
                }
        co_return;
    }
    // This reference is used only to choose the title, before the wait; edits made in the sheet
    // can replace the template behind it.
    const auto& blocks = currentTemplate().blocks;
    const QString title = m_selected && *m_selected < int(blocks.size())
        ? TemplateLabels::block(widgets::uiTexts(), *blocks[std::size_t(*m_selected)])
        : widgets::uiTexts().tbPageStyle();
    auto settings = widgets::showAppSheet(
        this, title, [self](widgets::AppSheet&) -> QWidget* { return sheetSettings(*self); },
        [](widgets::AppSheet& sheet) -> QList<QWidget*> {
            QPushButton* done = widgets::makeButton(&widgets::UiTexts::commonDone);
            done->setObjectName(u"sheet-done"_s);
            // The value handed over has no meaning here, as the result of the sheet is not read;
            // the button just ends the wait.
            QObject::connect(done, &QPushButton::clicked, &sheet, [&sheet] { sheet.finish(true); });
            return {done};
        },
        {.maxSize = 0.92});
    co_await settings;
}

} // namespace quillora::template_design
