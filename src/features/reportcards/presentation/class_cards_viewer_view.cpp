// How the class cards viewer lays itself out: the title bar with the controls and the status line, the pages,
// the drag handle and the side panel with the output buttons, the workflow and signature controls and the pupils.
#include "features/reportcards/presentation/class_cards_viewer.h"

#include "core/async/run.h"
#include "core/localization/document_language.h"
#include "core/widgets/document_language_selector.h"
#include "core/widgets/filter_picker.h"
#include "core/widgets/interface_texts.h"
#include "core/widgets/kit.h"
#include "core/widgets/one_line_label.h"
#include "core/widgets/progress_spinner.h"
#include "core/widgets/retire_widget.h"
#include "core/widgets/wrap_layout.h"
#include "features/reportcards/domain/card_workflow_roles.h"
#include "features/reportcards/presentation/canvas/canvas_page.h"
#include "l10n/app_localizations.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace quillora::reportcards {

namespace {

// In logical pixels. refreshPages() sets it as the maximum width of each page holder, so extra
// room in the window becomes margin around the card instead of a larger card.
constexpr int widestPage = 760;

// Rounds halves away from zero before formatting, so the printed digits follow the usual school
// rounding and not the binary form of the number.
QString twoDecimals(double value)
{
    // A decimal half is often stored a hair too low: 1.005 times 100 comes out just under 100.5
    // and would round to 1.00. With the nudge it is just over 100.5 and gives 1.01. The sign test
    // makes -1.005 give -1.01 in the same way.
    const double nudged = value + (value >= 0 ? 1e-9 : -1e-9);
    return QString::number(std::round(nudged * 100.0) / 100.0, 'f', 2);
}

// A status it does not know is worded as a draft, which matches the u"draft" default the panel
// uses for a pupil with no entry in m_statuses.
QString statusLabel(const widgets::UiTexts& texts, const QString& status)
{
    if (status == u"issued")
        return texts.reportCardsStatusIssued();
    if (status == u"vp_signed")
        return texts.reportCardsStatusVpSigned();
    if (status == u"signed")
        return texts.reportCardsStatusSigned();
    if (status == u"released")
        return texts.reportCardsStatusReleased();
    return texts.reportCardsStatusDraft();
}

// The last return takes every action not tested above it, so a new action coming from
// bulkStepsFor() needs its own case here or its button will read as a release.
QString stepLabel(const widgets::UiTexts& texts, const QString& action)
{
    if (action == u"issue")
        return texts.reportCardsBulkIssue();
    if (action == u"sign_vp")
        return texts.reportCardsBulkSignVp();
    if (action == u"sign_principal")
        return texts.reportCardsBulkSignPrincipal();
    return texts.reportCardsBulkRelease();
}

// Wraps inner in a box that keeps it at the top, centred across; the stretch below takes the spare
// height. inner may come without a parent, as the label and the spinner do, since the box becomes
// its owner.
QWidget* centred(QWidget* inner, QWidget* parent)
{
    auto* box = new QWidget(parent);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(16, 32, 16, 32);
    column->addWidget(inner, 0, Qt::AlignHCenter | Qt::AlignTop);
    column->addStretch(1);
    inner->setParent(box);
    return box;
}

QWidget* spinner(QWidget* parent)
{
    return centred(new widgets::ProgressSpinner(28, 3, theme::ColorRole::primary), parent);
}

// error picks the tone alone: refreshBody() passes false for results that could not be computed,
// refreshPages() passes true for a drawing that failed. The width cap makes a long reason wrap
// into a readable block.
QWidget* failure(const QString& text, bool error, QWidget* parent)
{
    auto* label = widgets::makeLabel(text, theme::TextStyle::bodyMedium);
    label->setObjectName(u"viewerFailure"_s);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignCenter);
    label->setMaximumWidth(520);
    if (error)
        widgets::setTone(label, widgets::Tone::error);
    return centred(label, parent);
}

// The handle between the pages and the panel: a horizontal drag moves the panel's edge.
class PanelHandle : public QWidget {
public:
    // Both callbacks are called without a test, so neither may be empty: calling an empty
    // std::function throws.
    PanelHandle(std::function<void(double)> onDrag, std::function<void()> onEnd, QWidget* parent)
        : QWidget(parent)
        , m_onDrag(std::move(onDrag))
        , m_onEnd(std::move(onEnd))
    {
        setObjectName(u"panel-resize"_s);
        setFixedWidth(8);
        setCursor(Qt::SplitHCursor);
        // A QWidget subclass paints a style sheet background only with this attribute set; without
        // it the handle would stay invisible.
        setAttribute(Qt::WA_StyledBackground);
        setProperty("divider", true);
    }

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        // Global coordinates are needed because the handle itself moves with the panel's edge
        // during the drag; positions relative to the handle would shift under the pointer and make
        // the edge jitter.
        m_last = event->globalPosition().x();
        m_dragging = true;
    }
    void mouseMoveEvent(QMouseEvent* event) override
    {
        if (!m_dragging)
            return;
        // Each move reports the distance since the previous event, not since the press: a press at
        // 500 followed by moves to 510 and 525 reports 10, then 15. The receiver therefore has to
        // add the steps up. Positive means to the right.
        const double x = event->globalPosition().x();
        m_onDrag(x - m_last);
        m_last = x;
    }
    void mouseReleaseEvent(QMouseEvent*) override
    {
        if (!m_dragging)
            return;
        // A press released without any movement also ends here, so onEnd can follow a drag that
        // reported no distance.
        m_dragging = false;
        m_onEnd();
    }

private:
    std::function<void(double)> m_onDrag;
    std::function<void()> m_onEnd;
    double m_last = 0;
    bool m_dragging = false;
};

} // namespace

// Builds everything anew for the current m_wide and then fills it through the three refresh
// methods. m_wide is read while the widgets are made, so a change of width class shows in the
// title bar after this has run again.
void ClassCardsViewer::buildFrame()
{
    widgets::retireWidget(m_frame);
    // These widgets lived inside the old frame. The pointers are cleared so that the refresh calls
    // at the end do not retire them a second time or add to a layout that is going away.
    m_body = nullptr;
    m_pagesArea = nullptr;
    m_pagesContent = nullptr;
    m_pageViews.clear();
    m_panelSlot = nullptr;
    m_panel = nullptr;
    m_controls = nullptr;
    // A widget can hold one layout, so the outer one is made on the first call and reused; later
    // calls swap the frame inside it.
    if (!layout()) {
        auto* outer = new QVBoxLayout(this);
        outer->setContentsMargins(0, 0, 0, 0);
        outer->setSpacing(0);
    }
    m_frame = new QWidget(this);
    layout()->addWidget(m_frame);
    auto* column = new QVBoxLayout(m_frame);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* bar = new QWidget(m_frame);
    bar->setObjectName(u"viewerTitleBar"_s);
    bar->setFixedHeight(m_wide ? 72 : 56);
    auto* barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(16, 8, 16, 8);
    barRow->setSpacing(16);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    auto* title = new widgets::OneLineLabel(widgets::OneLineLabel::Overflow::elide, bar);
    title->setObjectName(u"viewerTitle"_s);
    theme::setTextStyle(title, m_wide ? theme::TextStyle::titleLarge : theme::TextStyle::titleMedium);
    m_title = title;
    titles->addWidget(title);

    // Made with the frame as parent because its place is not settled yet: the branch on m_wide
    // below puts it into a layout, which then moves it to the right parent.
    m_statusLine = new QWidget(m_frame);
    m_statusLine->setObjectName(u"viewerStatus"_s);
    auto* statusRow = new QHBoxLayout(m_statusLine);
    statusRow->setContentsMargins(0, 0, 0, 0);
    statusRow->setSpacing(8);
    m_statusSpinner = new widgets::ProgressSpinner(14, 2, theme::ColorRole::primary, m_statusLine);
    statusRow->addWidget(m_statusSpinner);
    m_statusText = widgets::makeLabel({}, theme::TextStyle::bodySmall, m_statusLine);
    m_statusText->setObjectName(u"viewerStatusText"_s);
    widgets::setTone(m_statusText, widgets::Tone::muted);
    statusRow->addWidget(m_statusText, 1);

    m_controlsSlot = new QWidget(m_frame);
    auto* slotLayout = new QVBoxLayout(m_controlsSlot);
    slotLayout->setContentsMargins(0, 0, 0, 0);
    // Wide, the status line sits under the title and the controls share the bar's row, at the
    // right. Narrow, the bar holds just the title, and the controls and the status line go into a
    // strip of their own below it.
    if (m_wide) {
        titles->addWidget(m_statusLine);
        barRow->addLayout(titles, 1);
        barRow->addWidget(m_controlsSlot, 0, Qt::AlignRight | Qt::AlignVCenter);
        column->addWidget(bar);
    } else {
        barRow->addLayout(titles, 1);
        column->addWidget(bar);
        auto* under = new QWidget(m_frame);
        auto* underColumn = new QVBoxLayout(under);
        underColumn->setContentsMargins(16, 0, 16, 8);
        underColumn->setSpacing(6);
        underColumn->addWidget(m_controlsSlot);
        underColumn->addWidget(m_statusLine);
        column->addWidget(under);
    }
    column->addWidget(widgets::makeDivider(m_frame));
    m_bodySlot = new QWidget(m_frame);
    auto* bodyLayout = new QVBoxLayout(m_bodySlot);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_bodySlot, 1);
    // Must be set before the calls below, since each of them returns at once while it is false and
    // the new frame would stay empty.
    m_frameBuilt = true;
    refreshHeader();
    refreshStatusLine();
    refreshBody();
}

// Sets the title and replaces the controls as a whole, so that the pickers' options and selections
// are taken afresh from m_classes, m_classId and m_language.
void ClassCardsViewer::refreshHeader()
{
    if (!m_frameBuilt)
        return;
    const widgets::UiTexts& texts = widgets::uiTexts();
    const QList<ViewerClass> classes = m_classes.hasValue() ? m_classes.value() : QList<ViewerClass>();
    // Points into the local list classes, so it must not be kept beyond this method.
    const ViewerClass* shown = nullptr;
    for (const ViewerClass& choice : classes) {
        if (choice.id == m_classId) {
            shown = &choice;
            break;
        }
    }
    // buildFrame() stores a OneLineLabel in m_title, which is what makes the cast valid. While the
    // classes are not loaded, or when m_classId is not among them, the title is built with an
    // empty class name.
    static_cast<widgets::OneLineLabel*>(m_title)->setText(
        texts.reportCardsViewerTitle(shown ? shown->name : QString(), periodLabel()));
    widgets::retireWidget(m_controls);
    m_controls = makeControls(m_controlsSlot);
    m_controlsSlot->layout()->addWidget(m_controls);
}

QWidget* ClassCardsViewer::makeControls(QWidget* parent)
{
    const widgets::UiTexts& texts = widgets::uiTexts();
    auto* box = new QWidget(parent);
    box->setObjectName(u"viewerControls"_s);
    auto* row = new widgets::WrapLayout(box, 8, 8);
    const QList<ViewerClass> classes = m_classes.hasValue() ? m_classes.value() : QList<ViewerClass>();
    // Stays empty when the current class is not in the list; the class picker then offers all
    // classes instead of those of one level.
    std::optional<QString> level;
    for (const ViewerClass& choice : classes) {
        if (choice.id == m_classId)
            level = choice.levelId;
    }
    QList<widgets::PickerOption<QString>> levels;
    QList<widgets::PickerOption<QString>> shownClasses;
    for (const ViewerClass& choice : classes) {
        // Keeps each level once, in the order in which the classes first mention it: classes of
        // levels A, A, B, A give the options A, B. The search is linear for every class, which is
        // fine for the length of a picker.
        if (std::none_of(levels.cbegin(), levels.cend(), [&](const auto& o) { return o.value == choice.levelId; }))
            levels.append({choice.levelId, choice.levelName, {}, {}});
        if (!level || choice.levelId == *level)
            shownClasses.append({choice.id, choice.name, {}, {}});
    }
    const QPointer<ClassCardsViewer> self(this);
    auto* levelPicker = new widgets::FilterPicker<QString>(
        std::nullopt, texts.reportCardsLevelLabel(), levels,
        [self](const std::optional<QString>& id) {
            if (!self || !id)
                return;
            // Runs after the picker's callback has returned. refreshHeader() retires the pickers,
            // so a rebuild started inside the callback would take away the widget that is still
            // running it. The class and language choices below are deferred for the same reason.
            QTimer::singleShot(0, self, [self, id = *id] {
                // The classes are read again here, not captured, because they may have been
                // reloaded between the choice and this turn of the event loop.
                if (!self || !self->m_classes.hasValue())
                    return;
                // There is no level in the viewer's own state: choosing one means going to its
                // first class in list order, and the level picker then derives its selection from
                // that class.
                for (const ViewerClass& choice : self->m_classes.value()) {
                    if (choice.levelId == id) {
                        self->setClass(choice.id);
                        return;
                    }
                }
            });
        },
        level, u"stairs"_s, box);
    levelPicker->setObjectName(u"viewer-level"_s);
    row->addWidget(levelPicker);
    auto* classPicker = new widgets::FilterPicker<QString>(
        std::nullopt, texts.reportCardsPageClassLabel(), shownClasses,
        [self](const std::optional<QString>& id) {
            if (self && id)
                QTimer::singleShot(0, self, [self, id = *id] {
                    if (self)
                        self->setClass(id);
                });
        },
        m_classId, u"class"_s, box);
    classPicker->setObjectName(u"viewer-class"_s);
    row->addWidget(classPicker);
    auto* language = new widgets::DocumentLanguageSelector(
        m_language,
        [self](l10n::DocumentLanguage chosen) {
            if (self)
                QTimer::singleShot(0, self, [self, chosen] {
                    if (self)
                        self->setLanguage(chosen);
                });
        },
        {l10n::DocumentLanguage::en, l10n::DocumentLanguage::fr, l10n::DocumentLanguage::bilingual}, true, box);
    language->setObjectName(u"viewer-language"_s);
    row->addWidget(language);
    return box;
}

// The spinner and the text follow different conditions. Before the first template arrives the text
// says the cards are being computed; in a later redraw with a template at hand the spinner turns
// while the text still gives the count.
void ClassCardsViewer::refreshStatusLine()
{
    if (!m_frameBuilt)
        return;
    const int cards = int(printableRows().size());
    m_statusSpinner->setVisible(m_drawing);
    const widgets::UiTexts& texts = widgets::uiTexts();
    m_statusText->setText(m_template ? texts.reportCardsViewerCount(cards) : texts.reportCardsComputing(cards));
}

// Replaces the body with one of three faces: the reason for a failure, a spinner, or the pages
// with the panel. The pages area and the panel slot exist in the last case alone, which is why
// refreshPages() and refreshPanel() return early when their pointer is null.
void ClassCardsViewer::refreshBody()
{
    if (!m_frameBuilt)
        return;
    widgets::retireWidget(m_body);
    m_pagesArea = nullptr;
    m_pagesContent = nullptr;
    m_pageViews.clear();
    m_panelSlot = nullptr;
    m_panel = nullptr;
    // Tested before hasValue(), so an error is shown even if the state were to hold a value as
    // well.
    if (m_results.hasError()) {
        m_body = failure(widgets::uiTexts().reportCardsPreviewFailed(async::describeException(m_results.error())),
            false, m_bodySlot);
    } else if (!m_results.hasValue()) {
        m_body = spinner(m_bodySlot);
    } else {
        m_body = new QWidget(m_bodySlot);
        m_pagesArea = new QWidget(m_body);
        m_pagesArea->setObjectName(u"viewerPagesArea"_s);
        auto* pagesLayout = new QVBoxLayout(m_pagesArea);
        pagesLayout->setContentsMargins(0, 0, 0, 0);
        m_panelSlot = new QWidget(m_body);
        m_panelSlot->setObjectName(u"viewerPanel"_s);
        auto* panelLayout = new QVBoxLayout(m_panelSlot);
        panelLayout->setContentsMargins(0, 0, 0, 0);
        if (m_wide) {
            auto* row = new QHBoxLayout(m_body);
            row->setContentsMargins(0, 0, 0, 0);
            row->setSpacing(0);
            row->addWidget(m_pagesArea, 1);
            const QPointer<ClassCardsViewer> self(this);
            // The handle reports raw steps and keeps no width itself; dragPanel() and
            // endPanelDrag() decide what becomes of them.
            row->addWidget(new PanelHandle(
                [self](double dx) {
                    if (self)
                        self->dragPanel(dx);
                },
                [self] {
                    if (self)
                        self->endPanelDrag();
                },
                m_body));
            // The width is rounded because setFixedWidth() takes whole pixels: 320.6 gives 321.
            // Being fixed, the panel leaves any change in the window's width to the pages area,
            // which has the stretch.
            m_panelSlot->setFixedWidth(int(std::lround(m_panelWidth)));
            row->addWidget(m_panelSlot);
        } else {
            auto* stack = new QVBoxLayout(m_body);
            stack->setContentsMargins(0, 0, 0, 0);
            stack->setSpacing(0);
            // The stretches 3 and 2 share the height: of 500 pixels the pages get about 300 and
            // the panel about 200, as far as their minimum sizes allow.
            stack->addWidget(m_pagesArea, 3);
            stack->addWidget(widgets::makeDivider(m_body));
            stack->addWidget(m_panelSlot, 2);
        }
        // Both need the areas and their layouts made above, so they come after the branch on
        // m_wide.
        refreshPages();
        refreshPanel();
    }
    m_bodySlot->layout()->addWidget(m_body);
}

// Replaces the content of the pages area without touching the panel, so a new drawing leaves the
// pupils' list and its scroll position alone.
void ClassCardsViewer::refreshPages()
{
    if (!m_pagesArea)
        return;
    widgets::retireWidget(m_pagesContent);
    m_pageViews.clear();
    // Tested before the template, so a failed drawing shows its reason even when m_template is
    // still set from an earlier one.
    if (m_drawError) {
        m_pagesContent = failure(widgets::uiTexts().reportCardsPreviewFailed(*m_drawError), true, m_pagesArea);
    } else if (!m_template) {
        m_pagesContent = spinner(m_pagesArea);
    } else {
        // The pages show the cards as they print: in English, in French, or in both languages.
        const std::unique_ptr<l10n::AppLocalizations> catalogue = l10n::l10nForDocument(m_language);
        auto* scroll = new QScrollArea(m_pagesArea);
        scroll->setObjectName(u"viewer-pages"_s);
        // Lets the list follow the viewport's width, so the pages shrink with the area instead of
        // calling for a horizontal scroll bar.
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        auto* list = new QWidget(scroll);
        auto* column = new QVBoxLayout(list);
        column->setContentsMargins(16, 16, 16, 16);
        column->setSpacing(16);
        for (qsizetype i = 0; i < m_documents.size(); ++i) {
            auto* holder = new QWidget(list);
            holder->setMaximumWidth(widestPage);
            // As wide as the area allows up to the widest page, centred beyond it.
            holder->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
            auto* grid = new QGridLayout(holder);
            grid->setContentsMargins(0, 0, 0, 0);
            auto* page = new CanvasPage({*m_template, m_documents[i]}, *catalogue, holder);
            page->setObjectName(u"viewerPage"_s);
            // All pages share one object name; this property is what tells whose card a page
            // shows.
            page->setProperty("studentId", m_documents[i].student.id);
            grid->addWidget(page, 0, 0);
            auto* chip = widgets::makeLabel(QString::number(i + 1), theme::TextStyle::labelMedium, holder);
            chip->setObjectName(u"viewerPageNumber"_s);
            chip->setProperty("chip", true);
            chip->setContentsMargins(8, 2, 8, 2);
            widgets::setTone(chip, widgets::Tone::primary);
            // The same grid cell as the page, so the number lies over its top right corner instead
            // of taking room beside it. It is created after the page and therefore stacked above
            // it.
            grid->addWidget(chip, 0, 0, Qt::AlignTop | Qt::AlignRight);
            column->addWidget(holder, 0, Qt::AlignHCenter);
            m_pageViews.append(page);
        }
        column->addStretch(1);
        scroll->setWidget(list);
        m_pagesContent = scroll;
    }
    m_pagesArea->layout()->addWidget(m_pagesContent);
}

// Rebuilds the whole panel, so nothing the user has set may live in its widgets alone: the ticks
// are kept in m_ticked and the signature switch in m_applySignature, and both are read back while
// building.
void ClassCardsViewer::refreshPanel()
{
    if (!m_panelSlot)
        return;
    widgets::retireWidget(m_panel);
    m_panel = makePanel(m_panelSlot);
    m_panelSlot->layout()->addWidget(m_panel);
}

// From top to bottom: the outputs, the workflow steps, the signatures for those whose roles can
// sign, and the scrolling list of pupils, which takes the remaining height.
QWidget* ClassCardsViewer::makePanel(QWidget* parent)
{
    const widgets::UiTexts& texts = widgets::uiTexts();
    const QList<ReportRow> rows = printableRows();
    auto* panel = new QWidget(parent);
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(16, 16, 16, 0);
    column->setSpacing(12);
    const QPointer<ClassCardsViewer> self(this);

    auto* outputs = new QHBoxLayout;
    outputs->setSpacing(8);
    QPushButton* print = widgets::makeButton(texts.reportCardsPrint(), widgets::ButtonVariant::filled, panel);
    print->setObjectName(u"viewer-print"_s);
    widgets::setButtonIcon(print, u"print"_s);
    // Depends on there being rows at all, not on the ticks, so both output buttons stay enabled
    // when no pupil is ticked.
    print->setEnabled(!rows.isEmpty());
    // output() serves both buttons: false prints the cards, true saves them.
    connect(print, &QPushButton::clicked, this,
        [this] { async::run([this]() -> QCoro::Task<> { co_await output(false); }, u"print class cards"_s); });
    outputs->addWidget(print, 1);
    QPushButton* download = widgets::makeButton({}, widgets::ButtonVariant::outlined, panel);
    download->setObjectName(u"viewer-download"_s);
    download->setToolTip(texts.reportCardsDownload());
    download->setAccessibleName(texts.reportCardsDownload());
    widgets::setButtonIcon(download, u"download"_s);
    download->setEnabled(!rows.isEmpty());
    connect(download, &QPushButton::clicked, this,
        [this] { async::run([this]() -> QCoro::Task<> { co_await output(true); }, u"save class cards"_s); });
    outputs->addWidget(download);
    column->addLayout(outputs);

    column->addWidget(makeWorkflowBlock(rows, panel));
    if (signerRoleFor(m_request.roles))
        column->addWidget(makeSignaturesBlock(panel));
    column->addWidget(widgets::makeDivider(panel));

    auto* scroll = new QScrollArea(panel);
    scroll->setObjectName(u"viewerPupils"_s);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* list = new QWidget(scroll);
    auto* lines = new QVBoxLayout(list);
    lines->setContentsMargins(0, 0, 0, 8);
    lines->setSpacing(0);
    // The codes load separately from the results. Until they are there, or if they fail, the rows
    // are shown without a code.
    const QHash<QString, QString> codes = m_codes.hasValue() ? m_codes.value() : QHash<QString, QString>();
    const bool term = m_request.period == ReportPeriod::term;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const ReportRow& row = rows[i];
        auto* line = new QWidget(list);
        line->setObjectName(u"viewer-row-"_s + row.studentId);
        auto* lineRow = new QHBoxLayout(line);
        lineRow->setContentsMargins(0, 4, 0, 4);
        lineRow->setSpacing(8);
        auto* tick = new QCheckBox(line);
        tick->setObjectName(u"viewerTick"_s);
        // Set before the signal is connected, so restoring a tick does not run the handler that
        // edits m_ticked.
        tick->setChecked(m_ticked.contains(row.studentId));
        tick->setAccessibleName(row.fullName);
        // Keeps each id at most once, in the order of ticking: ticking A, then B, then clearing A
        // leaves B. The id is copied into the lambda because row belongs to a list that is gone
        // when the box is clicked.
        connect(tick, &QCheckBox::toggled, this, [this, id = row.studentId](bool on) {
            if (on && !m_ticked.contains(id))
                m_ticked.append(id);
            else if (!on)
                m_ticked.removeAll(id);
        });
        lineRow->addWidget(tick);
        auto* texts_ = new QVBoxLayout;
        texts_->setSpacing(0);
        auto* name = new widgets::OneLineLabel(widgets::OneLineLabel::Overflow::elide, line);
        name->setObjectName(u"viewerRowName"_s);
        theme::setTextStyle(name, theme::TextStyle::bodyMedium);
        name->setText(QString::number(i + 1) + u". "_s + row.fullName);
        texts_->addWidget(name);
        QStringList subtitle;
        if (!codes.value(row.studentId).isEmpty())
            subtitle << codes.value(row.studentId);
        // The status concerns term cards alone. A pupil without an entry in m_statuses counts as a
        // draft, and makeWorkflowBlock() must use the same default or the buttons would disagree
        // with the list.
        if (term)
            subtitle << statusLabel(texts, m_statuses.value(row.studentId, u"draft"_s));
        // With neither a code nor a status no label is made, so the name stands alone without an
        // empty line under it.
        if (!subtitle.isEmpty()) {
            auto* under = new widgets::OneLineLabel(widgets::OneLineLabel::Overflow::elide, line);
            under->setObjectName(u"viewerRowSubtitle"_s);
            theme::setTextStyle(under, theme::TextStyle::bodySmall);
            widgets::setTone(under, widgets::Tone::muted);
            under->setText(subtitle.join(u"  ·  "_s));
            texts_->addWidget(under);
        }
        lineRow->addLayout(texts_, 1);
        auto* average = widgets::makeLabel(twoDecimals(row.result.generalAverage), theme::TextStyle::labelLarge, line);
        average->setObjectName(u"viewerRowAverage"_s);
        lineRow->addWidget(average);
        lines->addWidget(line);
    }
    lines->addStretch(1);
    scroll->setWidget(list);
    column->addWidget(scroll, 1);
    return panel;
}

// Offers one button for each step the user's roles allow. For a sequence or annual card it returns
// early with a note, because these steps exist for term cards alone.
QWidget* ClassCardsViewer::makeWorkflowBlock(const QList<ReportRow>& rows, QWidget* parent)
{
    const widgets::UiTexts& texts = widgets::uiTexts();
    auto* block = new QWidget(parent);
    block->setObjectName(u"viewerWorkflow"_s);
    auto* column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    if (m_request.period != ReportPeriod::term) {
        auto* note = widgets::makeLabel(texts.reportCardsSigningTermOnly(), theme::TextStyle::bodySmall, block);
        note->setObjectName(u"viewerTermOnly"_s);
        note->setWordWrap(true);
        widgets::setTone(note, widgets::Tone::muted);
        column->addWidget(note);
        return block;
    }
    for (const BulkStep& step : bulkStepsFor(m_request.roles)) {
        QPushButton* button
            = widgets::makeButton(stepLabel(texts, step.action), widgets::ButtonVariant::outlined, block);
        button->setObjectName(u"bulk-"_s + step.action);
        // One row in a fitting status is enough: if a step accepts issued cards and the rows are
        // draft, issued and signed, its button is enabled. Without rows any_of() is false and the
        // button is disabled.
        const bool eligible = std::any_of(rows.cbegin(), rows.cend(),
            [&](const ReportRow& row) { return step.statuses.contains(m_statuses.value(row.studentId, u"draft"_s)); });
        // Worked out once, when the button is made; a change of m_busy or of a status shows after
        // the next refreshPanel().
        button->setEnabled(!m_busy && eligible);
        // The action is copied because step is gone once the loop ends, long before a click.
        connect(button, &QPushButton::clicked, this, [this, action = step.action] {
            async::run([this, action]() -> QCoro::Task<> { co_await bulk(action); }, u"class card step"_s);
        });
        column->addWidget(button);
    }
    return block;
}

QWidget* ClassCardsViewer::makeSignaturesBlock(QWidget* parent)
{
    const widgets::UiTexts& texts = widgets::uiTexts();
    auto* block = new QWidget(parent);
    block->setObjectName(u"viewerSignatures"_s);
    auto* column = new QVBoxLayout(block);
    column->setContentsMargins(0, 4, 0, 0);
    column->setSpacing(6);
    column->addWidget(widgets::makeLabel(texts.sigSection(), theme::TextStyle::titleSmall, block));
    QPushButton* mine = widgets::makeButton(texts.sigTitle(), widgets::ButtonVariant::outlined, block);
    mine->setObjectName(u"viewer-my-signature"_s);
    widgets::setButtonIcon(mine, u"draw"_s);
    connect(mine, &QPushButton::clicked, this,
        [this] { async::run([this]() -> QCoro::Task<> { co_await openMySignature(); }, u"my signature"_s); });
    column->addWidget(mine);
    // The counterpart of the workflow block: term cards are signed through its steps, while the
    // other periods have no steps and get this switch instead.
    if (m_request.period != ReportPeriod::term) {
        auto* apply = new QCheckBox(texts.sigApplyMine(), block);
        apply->setObjectName(u"viewer-apply-signature"_s);
        apply->setProperty("switch", true);
        // Set before the signal is connected; otherwise each rebuild of the panel with the switch
        // on would call setApplySignature() again.
        apply->setChecked(m_applySignature);
        // Deferred so that a rebuild of the panel cannot retire the box while it is still emitting
        // its signal. With the viewer as context, the call is dropped if the viewer is destroyed
        // first.
        connect(apply, &QCheckBox::toggled, this,
            [this](bool on) { QTimer::singleShot(0, this, [this, on] { setApplySignature(on); }); });
        column->addWidget(apply);
        auto* help = widgets::makeLabel(texts.sigApplyHelp(), theme::TextStyle::bodySmall, block);
        help->setWordWrap(true);
        widgets::setTone(help, widgets::Tone::muted);
        column->addWidget(help);
    }
    return block;
}

} // namespace quillora::reportcards
