/*
 * Builds the timetable settings form once and keeps it in step with a child TimetableAdminState,
 * which holds the data and does the work. Chips, the scope picker and the clear box pass each
 * choice on to the state as it is made, while the four text fields are copied into it only when
 * Save or Generate is pressed. In return, `changed` makes render() rebuild the picker and the
 * chips, and `configLoaded` makes showInputs() refill the text fields. Loading, saving and
 * generating are coroutines started through async::run, the first of them init(), posted to the
 * event loop by the constructor.
 */
#include "features/timetable/presentation/timetable_admin_page.h"

#include "core/async/run.h"
#include "core/theme/quillora_theme.h"
#include "core/widgets/interface_texts.h"
#include "core/widgets/kit.h"
#include "core/widgets/page_column.h"
#include "core/widgets/picker_field.h"
#include "core/widgets/progress_spinner.h"
#include "core/widgets/retire_widget.h"
#include "core/widgets/snack_bar.h"
#include "core/widgets/wrap_layout.h"
#include "features/timetable/presentation/timetable_admin_state.h"

#include <QCheckBox>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace quillora::timetable {

namespace {

// "Mon" to "Sat" in the interface language, "Sun" for every other number.
QString dayName(int day)
{
    const widgets::UiTexts& texts = widgets::uiTexts();
    switch (day) {
    case 1:
        return texts.timetableAdminDayMon();
    case 2:
        return texts.timetableAdminDayTue();
    case 3:
        return texts.timetableAdminDayWed();
    case 4:
        return texts.timetableAdminDayThu();
    case 5:
        return texts.timetableAdminDayFri();
    case 6:
        return texts.timetableAdminDaySat();
    default:
        return texts.timetableAdminDaySun();
    }
}

// The tick is set while nobody is connected yet: callers connect after this returns, so building a
// chip never reaches the state as if the user had clicked it. The text is resolved here and not
// bound to the language, so chips are translated only by being made again in render().
QPushButton* dayChip(int day, bool ticked, const QString& name, QWidget* parent)
{
    auto* chip = widgets::makeButton(dayName(day), widgets::ButtonVariant::outlined, parent);
    chip->setObjectName(name);
    chip->setProperty("day", day);
    chip->setCheckable(true);
    chip->setChecked(ticked);
    if (ticked)
        widgets::setButtonIcon(chip, u"check"_s);
    return chip;
}

QLabel* heading(widgets::Message text, QWidget* parent)
{
    auto* label = widgets::makeLabel(text, theme::TextStyle::titleMedium, parent);
    label->setWordWrap(true);
    return label;
}

} // namespace

// Creates the fixed parts of the form; later only the contents of m_scopeBox, m_days and
// m_teachers are replaced. The state is a child of the page and is destroyed with it, so m_state
// stays valid for as long as the page does.
TimetableAdminPage::TimetableAdminPage(QString schoolId, QWidget* parent)
    : QWidget(parent)
    , m_state(new TimetableAdminState(std::move(schoolId), this))
{
    setObjectName(u"timetableAdminPage"_s);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(16, 12, 16, 0);
    outer->setSpacing(8);
    auto* top = new QHBoxLayout;
    auto* back = new QToolButton(this);
    back->setObjectName(u"timetableAdminBack"_s);
    back->setIcon(theme::Icon::icon(u"arrow_back"_s));
    back->setAutoRaise(true);
    // The click comes from a child of the page, so the page is deleted later from the event loop
    // and not inside the button's own signal. TimetablePage waits for this deletion, through
    // `destroyed`, to reload its week.
    connect(back, &QToolButton::clicked, this, [this] { deleteLater(); });
    top->addWidget(back);
    auto* title = widgets::makeLabel(&widgets::UiTexts::timetableAdminTitle, theme::TextStyle::titleLarge, this);
    title->setObjectName(u"timetableAdminTitle"_s);
    title->setWordWrap(true);
    top->addWidget(title, 1);
    outer->addLayout(top);
    auto* page = new QWidget(this);
    outer->addWidget(page, 1);
    m_column = widgets::fillWithPageColumn(page, 760);
    m_column->setContentsMargins(8, 8, 8, 24);
    m_column->setSpacing(16);
    // The widget the column layout is installed on; the parts of the form take it as their parent.
    QWidget* content = m_column->parentWidget();

    auto* intro = widgets::makeLabel(&widgets::UiTexts::timetableAdminIntro, theme::TextStyle::bodyMedium, content);
    intro->setObjectName(u"timetableAdminIntro"_s);
    intro->setWordWrap(true);
    widgets::setTone(intro, widgets::Tone::muted);
    m_column->addWidget(intro);

    m_scopeBox = new QWidget(content);
    auto* scopeColumn = new QVBoxLayout(m_scopeBox);
    scopeColumn->setContentsMargins(0, 0, 0, 0);
    m_column->addWidget(m_scopeBox);

    auto* inputs = new QWidget(content);
    auto* wrap = new widgets::WrapLayout(inputs, 16, 12);
    wrap->addWidget(makeInput(&widgets::UiTexts::timetableAdminPeriodsPerDay,
        &widgets::UiTexts::timetableAdminPeriodsPerDayHelper, u"timetablePeriodsPerDay"_s, true, &m_periods, inputs));
    wrap->addWidget(makeInput(
        &widgets::UiTexts::timetableAdminBreakPeriod, std::nullopt, u"timetableBreakPeriod"_s, true, &m_break, inputs));
    wrap->addWidget(makeInput(&widgets::UiTexts::timetableAdminClosingTime, std::nullopt, u"timetableClosingTime"_s,
        false, &m_closing, inputs));
    m_closing->setPlaceholderText(u"15:30"_s);
    wrap->addWidget(makeInput(&widgets::UiTexts::timetableAdminPeriodMinutes,
        &widgets::UiTexts::timetableAdminPeriodMinutesHelper, u"timetablePeriodMinutes"_s, true, &m_minutes, inputs));
    m_column->addWidget(inputs);

    m_column->addWidget(heading(&widgets::UiTexts::timetableAdminTeachingDays, content));
    m_days = new QWidget(content);
    m_days->setObjectName(u"timetableTeachingDays"_s);
    // Installs itself on m_days, where render() finds it again through layout().
    new widgets::WrapLayout(m_days);
    m_column->addWidget(m_days);

    m_column->addWidget(heading(&widgets::UiTexts::timetableAdminTeacherAvailability, content));
    auto* hint = widgets::makeLabel(
        &widgets::UiTexts::timetableAdminTeacherAvailabilityHint, theme::TextStyle::bodySmall, content);
    hint->setWordWrap(true);
    widgets::setTone(hint, widgets::Tone::muted);
    m_column->addWidget(hint);
    m_teachers = new QWidget(content);
    m_teachers->setObjectName(u"timetableTeacherDays"_s);
    auto* teacherColumn = new QVBoxLayout(m_teachers);
    teacherColumn->setContentsMargins(0, 0, 0, 0);
    m_column->addWidget(m_teachers);

    m_clear = new QCheckBox(content);
    widgets::bindText(m_clear, &widgets::UiTexts::timetableAdminClearExistingFirst);
    m_clear->setObjectName(u"timetableClearFirst"_s);
    // Ticked from the state before the connection is made, so the default is not written back.
    // render() enables or disables this box but does not set its tick, so the two agree only
    // through this line and the handler below.
    m_clear->setChecked(m_state->clearFirst());
    connect(m_clear, &QCheckBox::toggled, this, [this](bool on) { m_state->setClearFirst(on); });
    m_column->addWidget(m_clear);
    auto* clearHint = widgets::makeLabel(
        &widgets::UiTexts::timetableAdminClearExistingFirstSubtitle, theme::TextStyle::bodySmall, content);
    clearHint->setWordWrap(true);
    widgets::setTone(clearHint, widgets::Tone::muted);
    m_column->addWidget(clearHint);

    auto* buttons = new QWidget(content);
    auto* buttonRow = new widgets::WrapLayout(buttons, 12, 8);
    m_save
        = widgets::makeButton(&widgets::UiTexts::timetableAdminSaveSettings, widgets::ButtonVariant::outlined, buttons);
    m_save->setObjectName(u"timetableSaveSettings"_s);
    widgets::setButtonIcon(m_save, u"save"_s);
    // takeInputs() has to come first: saveSettings() reads the texts from the state, which would
    // otherwise still hold those of the last load or the last press.
    connect(m_save, &QPushButton::clicked, this, [this] {
        takeInputs();
        async::run(m_state->saveSettings(), u"timetable engine"_s);
    });
    buttonRow->addWidget(m_save);
    m_generate
        = widgets::makeButton(&widgets::UiTexts::timetableAdminGenerate, widgets::ButtonVariant::filled, buttons);
    m_generate->setObjectName(u"timetableGenerate"_s);
    widgets::setButtonIcon(m_generate, u"auto_awesome"_s);
    // The inputs are taken first here too, because generate() begins by saving what the state
    // holds.
    connect(m_generate, &QPushButton::clicked, this, [this] {
        takeInputs();
        async::run(m_state->generate(), u"timetable engine"_s);
    });
    buttonRow->addWidget(m_generate);
    m_cancel = widgets::makeButton(&widgets::UiTexts::commonCancel, widgets::ButtonVariant::text, buttons);
    m_cancel->setObjectName(u"timetableGenerateCancel"_s);
    connect(m_cancel, &QPushButton::clicked, this, [this] { m_state->cancel(); });
    buttonRow->addWidget(m_cancel);
    m_column->addWidget(buttons);
    m_progress = new QProgressBar(content);
    m_progress->setObjectName(u"timetableGenerateProgress"_s);
    m_progress->setTextVisible(false);
    m_progress->setFixedHeight(6);
    m_column->addWidget(m_progress);
    // A total of 0 would give the range 0 to 0, which QProgressBar draws as an endless busy bar,
    // so the maximum is at least 1. The value is held to that maximum: 130 done of 120 shows as
    // 120.
    connect(m_state, &TimetableAdminState::progressed, this, [this](int done, int total) {
        m_progress->setRange(0, std::max(total, 1));
        m_progress->setValue(std::min(done, std::max(total, 1)));
    });

    m_messageCard = new QFrame(content);
    m_messageCard->setObjectName(u"timetableAdminResult"_s);
    m_messageCard->setAttribute(Qt::WA_StyledBackground);
    // The selector names the card itself, so the fill and the rounded corners do not apply to the
    // label inside it.
    m_messageCard->setStyleSheet(u"#timetableAdminResult { background: %1; border-radius: 12px; }"_s.arg(
        theme::themeColor(theme::ColorRole::surfaceContainerHigh).name()));
    auto* messageRow = new QVBoxLayout(m_messageCard);
    messageRow->setContentsMargins(16, 12, 16, 12);
    m_message = widgets::makeLabel({}, theme::TextStyle::bodyMedium, m_messageCard);
    m_message->setObjectName(u"timetableAdminMessage"_s);
    m_message->setWordWrap(true);
    messageRow->addWidget(m_message);
    m_column->addWidget(m_messageCard);
    m_column->addStretch(1);

    connect(m_state, &TimetableAdminState::changed, this, &TimetableAdminPage::render);
    connect(m_state, &TimetableAdminState::configLoaded, this, &TimetableAdminPage::showInputs);
    connect(m_state, &TimetableAdminState::notice, this,
        [this](const QString& text) { widgets::showTransientMessage(this, text); });
    // First drawing, from the state's defaults and before anything is read: 6 periods, break 4,
    // closing 15:30, 45 minutes, Monday to Friday ticked and no teachers.
    showInputs();
    render();
    // Loading starts from the event loop, after the constructor has returned. With the page as
    // context, the call is dropped if the page is gone by then.
    QTimer::singleShot(0, this, [this] { async::run(m_state->init(), u"timetable engine"_s); });
}

TimetableAdminPage::~TimetableAdminPage() = default;

// The row of inputs places each box at its own size hint: a helper under an input asks for all its lines, those
// of its text in the language shown.
void TimetableAdminPage::fitHelper(QLabel* helper)
{
    // Needs word wrap switched on and the box already at its fixed width. setFixedWidth() resizes
    // the box at once, so the parent's width is 220 here even before any layout has run.
    helper->setMinimumHeight(helper->heightForWidth(helper->parentWidget()->width()));
}

// Makes one captioned input and hands the line edit back through `field`. The object name goes to
// the surrounding box, not to the edit. The box owns everything in it, so the caller's pointer
// lives as long as the box.
QWidget* TimetableAdminPage::makeInput(widgets::Message label, std::optional<widgets::Message> helper,
    const QString& name, bool digits, QLineEdit** field, QWidget* parent)
{
    auto* box = new QWidget(parent);
    box->setObjectName(name);
    box->setFixedWidth(220);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto* caption = widgets::makeLabel(label, theme::TextStyle::labelLarge, box);
    caption->setWordWrap(true);
    column->addWidget(caption);
    *field = new QLineEdit(box);
    // The caption is a separate label, so the edit gets the same text as its accessible name, set
    // again for each language.
    widgets::followLanguage(*field, [edit = *field, label] { edit->setAccessibleName((widgets::uiTexts().*label)()); });
    // Limits typing to 0 to 999. An empty field still passes while editing, so readers of the text
    // must cope with an empty string as well as with 0.
    if (digits)
        (*field)->setValidator(new QIntValidator(0, 999, *field));
    column->addWidget(*field);
    if (helper) {
        auto* line = widgets::makeLabel(*helper, theme::TextStyle::bodySmall, box);
        line->setObjectName(u"timetableInputHelper"_s);
        line->setWordWrap(true);
        widgets::setTone(line, widgets::Tone::muted);
        fitHelper(line);
        column->addWidget(line);
    }
    // Takes up spare height below, so that caption and field stay at the top when the box is given
    // more height than it needs.
    column->addStretch(1);
    return box;
}

void TimetableAdminPage::takeInputs()
{
    // Filled by position: all four are strings, so swapping two of them would still compile and
    // would store a value under the wrong setting.
    m_state->setInputs({m_periods->text(), m_break->text(), m_closing->text(), m_minutes->text()});
}

// Overwrites whatever is typed. It runs at construction and on `configLoaded` only, so a plain
// `changed` leaves half-typed text alone, while loading another scope's settings replaces it.
void TimetableAdminPage::showInputs()
{
    const TimetableAdminState::Inputs& inputs = m_state->inputs();
    m_periods->setText(inputs.periodsPerDay);
    m_break->setText(inputs.breakPeriod);
    m_closing->setText(inputs.closingTime);
    m_minutes->setText(inputs.periodMinutes);
}

void TimetableAdminPage::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // A change event may arrive before the constructor has made the form; m_scopeBox is still null
    // then and there is nothing to fit or render.
    if (event->type() != QEvent::LanguageChange || !m_scopeBox)
        return;
    for (QLabel* helper : findChildren<QLabel*>(u"timetableInputHelper"_s))
        fitHelper(helper);
    render();
}

// Brings everything but the four text fields in line with the state. It runs on every `changed`,
// so pointers to a chip, a teacher row or the picker must not be kept from one call to the next.
void TimetableAdminPage::render()
{
    const widgets::UiTexts& texts = widgets::uiTexts();
    const TimetableAdminState& state = *m_state;
    QPointer<TimetableAdminPage> self(this);

    widgets::retireWidget(m_scopePicker);
    QList<widgets::PickerOption<QString>> levels;
    for (const NamedRow& level : state.levels())
        levels.append({level.id, level.name, {}, {}});
    // No chosen level stands for the whole school, the same meaning as an empty scope in the
    // state. The callback ignores a choice equal to the current scope, which would only read the
    // same settings again and overwrite the typed inputs.
    auto* picker = new widgets::NullablePickerField<QString>(
        &widgets::UiTexts::timetableAdminAppliesTo, levels, texts.timetableAdminWholeSchool(), state.scope(),
        [self](const std::optional<QString>& level) {
            if (self && level != self->m_state->scope())
                async::run(self->m_state->chooseScope(level), u"timetable engine"_s);
        },
        u"layers"_s, !state.busy(), m_scopeBox);
    picker->setObjectName(u"timetableAdminScope"_s);
    m_scopePicker = picker;
    m_scopeBox->layout()->addWidget(picker);

    auto* dayLayout = m_days->layout();
    // Deleting a layout item does not delete the widget it holds, so both are disposed of: the
    // widget from the event loop, the item here, since takeAt() gives up its ownership.
    while (QLayoutItem* item = dayLayout->takeAt(0)) {
        if (QWidget* widget = item->widget())
            widget->deleteLater();
        delete item;
    }
    const QList<int> teaching = state.teachingDays();
    // Offers Monday to Saturday; there is no chip for Sunday.
    for (int day = 1; day <= 6; ++day) {
        auto* chip = dayChip(day, teaching.contains(day), u"timetableDayChip"_s, m_days);
        // setTeachingDay() emits `changed`, which runs render() and disposes of this very chip.
        // The call is therefore posted, so that the chip has finished its own signal before it is
        // replaced.
        connect(chip, &QPushButton::toggled, this, [self, day](bool on) {
            if (self)
                QTimer::singleShot(0, self, [self, day, on] { self->m_state->setTeachingDay(day, on); });
        });
        dayLayout->addWidget(chip);
    }

    auto* teacherLayout = static_cast<QVBoxLayout*>(m_teachers->layout());
    while (QLayoutItem* item = teacherLayout->takeAt(0)) {
        if (QWidget* widget = item->widget())
            widget->deleteLater();
        delete item;
    }
    for (const NamedRow& teacher : state.teachers()) {
        auto* row = new QWidget(m_teachers);
        row->setObjectName(u"timetableTeacherRow"_s);
        auto* wrap = new widgets::WrapLayout(row, 8, 6);
        auto* name = widgets::makeLabel(teacher.name, theme::TextStyle::bodyMedium, row);
        name->setObjectName(u"timetableTeacherName"_s);
        name->setMinimumWidth(180);
        wrap->addWidget(name);
        // A teacher gets chips for the teaching days only. Unticking Friday above makes the Friday
        // chip disappear from every row at the next render.
        for (const int day : teaching) {
            auto* chip = dayChip(day, state.teacherDayTicked(teacher.id, day), u"timetableTeacherDay"_s, row);
            const QString id = teacher.id;
            // Posted for the same reason as the day chips. No tick is passed on:
            // toggleTeacherDay() works out the new value from the stored days, and the render that
            // follows shows the result.
            connect(chip, &QPushButton::clicked, this, [self, id, day] {
                if (self)
                    QTimer::singleShot(0, self, [self, id, day] { self->m_state->toggleTeacherDay(id, day); });
            });
            wrap->addWidget(chip);
        }
        teacherLayout->addWidget(row);
    }

    m_save->setEnabled(!state.busy());
    m_generate->setEnabled(!state.busy());
    // While busy, a small turning arc in place of its icon.
    if (state.busy())
        m_generate->setIcon(widgets::ProgressSpinner::icon(2, theme::ColorRole::onSurface, m_generate));
    else
        widgets::setButtonIcon(m_generate, u"auto_awesome"_s);
    // Cancel appears only once a generation has its control object; during the saving and reading
    // before that, cancel() would have nothing to act on.
    m_cancel->setVisible(state.generating());
    m_progress->setVisible(state.busy());
    // Busy but not yet generating means that settings are being saved or input is being read, with
    // no count to show: the range 0 to 0 turns the bar into an endless one until `progressed` sets
    // a real range.
    if (state.busy() && !state.generating())
        m_progress->setRange(0, 0);
    m_messageCard->setVisible(state.message().has_value());
    m_message->setText(state.message().value_or(QString()));
    // A new result (after Generate, far down the page) is scrolled into view once the card is laid out.
    if (const QString shown = state.message().value_or(QString()); shown != m_shownMessage) {
        // generate() clears the message and emits `changed` first, which stores an empty text
        // here. Two runs that end in the same words are therefore both taken as new and scrolled
        // to.
        m_shownMessage = shown;
        if (!shown.isEmpty())
            QTimer::singleShot(0, m_messageCard, [card = m_messageCard] {
                // Climbs to the nearest enclosing scroll area, wherever the page column has put
                // it, and leaves 24 pixels above or below the card. Without such an ancestor
                // nothing happens.
                for (QWidget* up = card->parentWidget(); up; up = up->parentWidget()) {
                    if (auto* scroll = qobject_cast<QScrollArea*>(up)) {
                        scroll->ensureWidgetVisible(card, 0, 24);
                        return;
                    }
                }
            });
    }
    m_clear->setEnabled(!state.busy());
}

} // namespace quillora::timetable
