/*
 * Shows the sequences of one term as cards and opens sheets to add, edit, delete and date them.
 * The data goes round in one direction: a watch on the term's sequences fills m_sequences and
 * redraws the cards, while the sheets write through SequenceRepository and leave the redraw to
 * that watch. The dates sheet lists levels and classes and opens a second sheet for a single
 * window on top of itself. The sheet steps are coroutines that can outlive the widget, so they
 * take their sequence by value and test a QPointer after waiting before they touch a member again.
 */
#include "features/academics/presentation/term_sequences.h"

#include "core/async/run.h"
#include "core/errors/delete_blocker.h"
#include "core/state/provider_scope.h"
#include "core/state/watch.h"
#include "core/theme/icon.h"
#include "core/widgets/adaptive_form.h"
#include "core/widgets/app_sheet.h"
#include "core/widgets/chip.h"
#include "core/widgets/confirm_action.h"
#include "core/widgets/icon_view.h"
#include "core/widgets/interface_texts.h"
#include "core/widgets/kit.h"
#include "core/widgets/mobile_list_tile.h"
#include "core/widgets/snack_bar.h"
#include "core/widgets/typed_delete.h"
#include "data/local/power_sync_db.h"
#include "features/academics/domain/sequence_inputs.h"
#include "features/academics/presentation/calendar_date_field.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSet>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

using namespace Qt::StringLiterals;

namespace quillora::academics {

using repositories::SequenceRepository;
using repositories::SequenceRow;
using repositories::SequenceWindow;

namespace {

// The order of the arguments matters: first day, last day, then the day on which mark entry
// closes.
QString windowLine(const SequenceWindow& window)
{
    return widgets::uiTexts().seqWindowLine(
        sequenceDateText(window.startsOn), sequenceDateText(window.endsOn), sequenceDateText(window.entryClosesOn));
}

// The sequence's window for the class, or without one its level-wide window of the level; the last that matches.
std::optional<SequenceWindow> windowOf(
    const SequenceRow& sequence, const QString& levelId, const std::optional<QString>& subClassId)
{
    std::optional<SequenceWindow> found;
    for (const SequenceWindow& window : sequence.windows) {
        // A class window is matched by its class alone, whatever level was passed. A level-wide
        // match also demands an empty subClassId: with one window for level A and one for a class
        // of A, asking for A without a class must return the first, even though both carry the
        // level's id.
        const bool matches = subClassId ? window.subClassId == subClassId
                                        : window.levelId == levelId && !window.subClassId.has_value();
        if (matches)
            found = window;
    }
    return found;
}

// The button shows an icon without text, so the tooltip is the only wording the user gets and has
// to name the action.
QToolButton* iconButton(const QString& icon, const QString& tooltip, theme::Icon::Color color, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setIcon(theme::Icon::icon(icon, color));
    button->setToolTip(tooltip);
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

// Makes the button without a parent, because the builders that call it hand their buttons back to
// the sheet in a list. The object name is what lets other code find the button.
QPushButton* sheetButton(const QString& name, const QString& text, widgets::ButtonVariant variant)
{
    auto* button = widgets::makeButton(text, variant);
    button->setObjectName(name);
    return button;
}

// The working state of a window sheet.
struct WindowEntry {
    // The fields stand in the order in which window() fills them from a stored window: startsOn,
    // endsOn, then entryClosesOn, which is called locksOn here. An empty one means that no day has
    // been stored or picked yet.
    std::optional<QDate> startsOn;
    std::optional<QDate> endsOn;
    std::optional<QDate> locksOn;
};

} // namespace

QString sequenceDateText(const QDate& date)
{
    const QLocale locale;
    // French alone puts the day before the month; every other language gets the month-first
    // pattern. The locale supplies the month's short name in both cases.
    return locale.toString(date, locale.language() == QLocale::French ? u"d MMM yyyy"_s : u"MMM d, yyyy"_s);
}

TermSequences::TermSequences(QString schoolId, QString academicYearId, QString termId, bool mayManage, QWidget* parent)
    : QWidget(parent)
    , m_schoolId(std::move(schoolId))
    , m_yearId(std::move(academicYearId))
    , m_termId(std::move(termId))
    , m_mayManage(mayManage)
{
    setObjectName(u"termSequences"_s);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 4, 0, 4);
    column->setSpacing(8);
    m_header = new QHBoxLayout;
    column->addLayout(m_header);
    m_title = widgets::makeLabel({}, theme::TextStyle::titleSmall, this);
    m_header->addWidget(m_title, 1);
    m_none = widgets::makeLabel({}, theme::TextStyle::bodyMedium, this);
    m_none->setObjectName(u"seqNone"_s);
    m_none->setWordWrap(true);
    widgets::setTone(m_none, widgets::Tone::muted);
    column->addWidget(m_none);
    m_cards = new QVBoxLayout;
    m_cards->setSpacing(8);
    column->addLayout(m_cards);
    // setMayManage() returns early when nothing changes, so the member is first set to the
    // opposite value. That forces the call below to run in full: it makes the add button if it is
    // allowed and does the first render(). The labels and layouts that render() uses must
    // therefore exist by this point.
    m_mayManage = !mayManage;
    setMayManage(mayManage);

    // The one place that changes m_sequences. A value without a list, such as one still loading,
    // empties the cards and shows the "none" label instead of keeping the previous rows.
    state::watch(this, repositories::termSequencesProvider(m_termId),
        [this](const state::AsyncValue<QList<SequenceRow>>& value) {
            const QList<SequenceRow>* rows = value.valueOrNull();
            m_sequences = rows ? *rows : QList<SequenceRow>();
            render();
        });
    // Put off to the event loop so that the read starts after the constructor has returned. The
    // timer is bound to this widget, so it does not fire if the widget is destroyed first.
    QTimer::singleShot(0, this, [this] { run(loadLevels()); });
}

// Makes or deletes the add button here and leaves the buttons on the cards to render(), which
// builds each card anew according to m_mayManage. Calling it with the present value does nothing.
void TermSequences::setMayManage(bool mayManage)
{
    if (mayManage == m_mayManage)
        return;
    m_mayManage = mayManage;
    if (mayManage) {
        // Made without a text: render() binds the text, both now and after a change of language.
        m_add = widgets::makeButton({}, widgets::ButtonVariant::text, this);
        m_add->setObjectName(u"seqAdd"_s);
        m_add->setIcon(theme::Icon::icon(u"add"_s, theme::ColorRole::primary));
        connect(m_add, &QPushButton::clicked, this, [this] { run(edit(std::nullopt)); });
        m_header->addWidget(m_add);
    } else {
        // A widget that is deleted leaves its layout by itself. The pointer has to become null as
        // well, because render() uses it to tell whether the button exists.
        delete m_add;
        m_add = nullptr;
    }
    render();
}

// Signal handlers here return nothing and cannot await, so they start their coroutines through
// this.
void TermSequences::run(QCoro::Task<> task)
{
    async::run(std::move(task), u"term sequences"_s);
}

// Reads the levels once and does not watch them. Until the read is done m_levels is empty, and a
// dates sheet opened in that time lists no levels.
QCoro::Task<> TermSequences::loadLevels()
{
    const QPointer<TermSequences> self(this);
    QCoro::Task<QList<SequenceLevel>> reading = levelsWithClasses(m_schoolId);
    QList<SequenceLevel> levels = co_await std::move(reading);
    // The widget may have been destroyed during the read, and writing to m_levels would then touch
    // freed memory.
    if (self)
        m_levels = std::move(levels);
}

// Rebuilds all cards instead of updating them, so no pointer to a card or its buttons may be kept
// across a call. It runs for new data, a change of rights and a change of language.
void TermSequences::render()
{
    widgets::bindText(m_title, &widgets::UiTexts::seqSectionTitle);
    if (m_add) {
        widgets::bindText(m_add, &widgets::UiTexts::seqAdd);
        // The flag is read at this moment and not watched, so a change in it reaches this button
        // and those of the cards at the next render().
        m_add->setEnabled(local::powerSyncReady);
    }
    widgets::bindText(m_none, &widgets::UiTexts::seqNone);
    m_none->setVisible(m_sequences.isEmpty());
    // Deleting a layout item does not delete its widget, so both are dealt with. The card goes
    // through deleteLater() because a signal from one of its buttons may still be running, and it
    // is hidden first so that it does not show beside the new cards until the event loop removes
    // it.
    while (QLayoutItem* item = m_cards->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    for (const SequenceRow& sequence : m_sequences)
        m_cards->addWidget(card(sequence));
}

QWidget* TermSequences::card(const SequenceRow& sequence)
{
    const widgets::UiTexts& texts = widgets::uiTexts();
    auto* frame = new QFrame(this);
    frame->setObjectName(u"sequenceCard"_s);
    frame->setProperty("card", true);
    auto* row = new QHBoxLayout(frame);
    row->setContentsMargins(12, 8, 8, 8);
    auto* text = new QVBoxLayout;
    auto* name = widgets::makeLabel(sequence.name, theme::TextStyle::titleSmall, frame);
    name->setObjectName(u"sequenceName"_s);
    text->addWidget(name);
    // Counts the level-wide windows and leaves out those of single classes. With windows for two
    // levels and one for a class the line is given 2. The "unscheduled" text depends on the whole
    // list instead, so it appears only when there is no window of either kind.
    int levelWindows = 0;
    for (const SequenceWindow& window : sequence.windows) {
        if (!window.subClassId)
            ++levelWindows;
    }
    auto* line
        = widgets::makeLabel(sequence.windows.isEmpty() ? texts.seqUnscheduled() : texts.seqDatesSetFor(levelWindows),
            theme::TextStyle::bodySmall, frame);
    line->setObjectName(u"sequenceDatesLine"_s);
    line->setWordWrap(true);
    widgets::setTone(line, widgets::Tone::muted);
    text->addWidget(line);
    auto* weight = new widgets::Chip({texts.seqWeightChip(sequenceWeightText(sequence.weight)), {}, {}, {}}, frame);
    weight->setObjectName(u"sequenceWeight"_s);
    text->addWidget(weight, 0, Qt::AlignLeft);
    row->addLayout(text, 1);
    if (m_mayManage) {
        const bool ready = local::powerSyncReady;
        auto* datesButton = widgets::makeButton(&widgets::UiTexts::seqDates, widgets::ButtonVariant::text, frame);
        datesButton->setObjectName(u"sequenceDates"_s);
        datesButton->setIcon(theme::Icon::icon(u"calendar_month"_s, theme::ColorRole::primary));
        datesButton->setEnabled(ready);
        // The sequence is captured by value here and in the two handlers below. The reference
        // belongs to m_sequences, which the next update replaces.
        connect(datesButton, &QPushButton::clicked, this, [this, sequence] { run(dates(sequence)); });
        auto* editButton
            = iconButton(u"edit"_s, texts.seqEditTitle(sequence.name), theme::ColorRole::onSurfaceVariant, frame);
        editButton->setObjectName(u"sequenceEdit"_s);
        editButton->setEnabled(ready);
        connect(editButton, &QToolButton::clicked, this, [this, sequence] { run(edit(sequence)); });
        auto* deleteButton = iconButton(u"delete_outline"_s, texts.seqDelete(), theme::ColorRole::error, frame);
        deleteButton->setObjectName(u"sequenceDelete"_s);
        deleteButton->setEnabled(ready);
        connect(deleteButton, &QToolButton::clicked, this, [this, sequence] { run(remove(sequence)); });
        row->addWidget(datesButton, 0, Qt::AlignVCenter);
        row->addWidget(editButton, 0, Qt::AlignVCenter);
        row->addWidget(deleteButton, 0, Qt::AlignVCenter);
    }
    return frame;
}

// Serves both adding and editing: an empty sequence means a new one. The form is filled from the
// copy taken when the sheet opened, so an update that arrives meanwhile does not change what the
// user is typing.
QCoro::Task<> TermSequences::edit(std::optional<SequenceRow> sequence)
{
    const QPointer<TermSequences> self(this);
    const widgets::UiTexts& texts = widgets::uiTexts();
    const QString title = sequence ? texts.seqEditTitle(sequence->name) : texts.seqAdd();
    const widgets::SheetContentBuilder content = [sequence](widgets::AppSheet&) -> QWidget* {
        const widgets::UiTexts& texts = widgets::uiTexts();
        auto* form = new widgets::AdaptiveForm;
        auto* body = new QWidget;
        auto* fields = new QVBoxLayout(body);
        fields->setContentsMargins(0, 0, 0, 0);
        auto* name = new widgets::AdaptiveTextField({.label = texts.seqNameLabel()}, body);
        name->setObjectName(u"seqName"_s);
        name->setText(sequence ? sequence->name : QString());
        fields->addWidget(name);
        auto* weight = new widgets::AdaptiveTextField(
            {.label = texts.seqWeightLabel(), .keyboard = widgets::AdaptiveTextField::KeyboardType::number}, body);
        weight->setObjectName(u"seqWeight"_s);
        // A new sequence starts with a weight of 1.
        weight->setText(sequence ? sequenceWeightText(sequence->weight) : u"1"_s);
        fields->addWidget(weight);
        // The position can be set only for a sequence that exists. For a new one the field is left
        // out, and add() below is given no position.
        if (sequence) {
            auto* order = new widgets::AdaptiveTextField(
                {.label = texts.seqOrderLabel(), .keyboard = widgets::AdaptiveTextField::KeyboardType::number}, body);
            order->setObjectName(u"seqOrder"_s);
            order->setText(QString::number(sequence->sortOrder));
            fields->addWidget(order);
        }
        form->setContent(body);
        // The form has not been handed to the sheet yet while this builder runs, so the focus is
        // requested in a later turn of the event loop. Should the field be gone by then, nothing
        // happens.
        QTimer::singleShot(0, name->lineEdit(), [edit = QPointer<QLineEdit>(name->lineEdit())] {
            if (edit)
                edit->setFocus();
        });
        return form;
    };
    const widgets::SheetActionsBuilder actions = [](widgets::AppSheet& sheet) -> QList<QWidget*> {
        const widgets::UiTexts& texts = widgets::uiTexts();
        auto* cancel = sheetButton(u"seqCancel"_s, texts.commonCancel(), widgets::ButtonVariant::text);
        QObject::connect(cancel, &QPushButton::clicked, &sheet, [&sheet] { sheet.dismiss(); });
        auto* save = sheetButton(u"seqSave"_s, texts.commonSave(), widgets::ButtonVariant::filled);
        QObject::connect(save, &QPushButton::clicked, &sheet, [&sheet] {
            QVariantMap entered;
            // The inputs are found by the object names given in the content builder, so the names
            // in both places must stay the same. An input that is not there, such as seqOrder when
            // adding, simply leaves its key out of the map.
            for (const char* field : {"seqName", "seqWeight", "seqOrder"}) {
                if (auto* input = sheet.content()->findChild<widgets::AdaptiveTextField*>(QString::fromLatin1(field)))
                    entered.insert(QString::fromLatin1(field), input->text());
            }
            sheet.finish(entered);
        });
        return {cancel, save};
    };
    QCoro::Task<std::optional<QVariantMap>> sheet = widgets::showAppSheet<QVariantMap>(this, title, content, actions);
    const std::optional<QVariantMap> entered = co_await std::move(sheet);
    // No map comes back when the sheet was dismissed, and nothing is written then. The widget
    // itself may also have gone while the sheet was open.
    if (!self || !entered)
        co_return;
    const QString name = entered->value(u"seqName"_s).toString().trimmed();
    // A name of nothing but spaces counts as empty. The sheet has closed by now, so the entry is
    // dropped without a message.
    if (name.isEmpty())
        co_return;
    const double weight = readSequenceWeight(entered->value(u"seqWeight"_s).toString());
    const SequenceRepository repository;
    if (sequence) {
        const int position = readSequencePosition(entered->value(u"seqOrder"_s).toString(), sequence->sortOrder);
        QCoro::Task<> updating = repository.update(sequence->id, name, position, weight);
        co_await std::move(updating);
    } else {
        QCoro::Task<> adding = repository.add(m_schoolId, m_yearId, m_termId, name, weight);
        // The result is not put into m_sequences here; the card appears when the watch delivers
        // the new list.
        co_await std::move(adding);
    }
}

// Asks first, then tries to delete. The repository refuses by throwing DeleteRefused, whose
// blocker is turned into the message for the user. Any other exception leaves this coroutine.
QCoro::Task<> TermSequences::remove(SequenceRow sequence)
{
    const QPointer<TermSequences> self(this);
    const widgets::UiTexts& texts = widgets::uiTexts();
    const QString message = texts.seqDeleteConfirm(sequence.name);
    const QString title = texts.seqDelete();
    const widgets::ConfirmOptions options {.confirmLabel = texts.seqDelete(), .destructive = true};
    QCoro::Task<bool> confirming = widgets::confirmAction(this, message, title, options);
    const bool confirmed = co_await std::move(confirming);
    if (!self || !confirmed)
        co_return;
    const SequenceRepository repository;
    // An exception from a task surfaces where the task is awaited, so the co_await has to stay
    // inside the try block.
    try {
        QCoro::Task<> removing = repository.remove(sequence.id);
        co_await std::move(removing);
    } catch (const errors::DeleteRefused& refused) {
        // Tested a second time because the delete was another wait. The texts are fetched again
        // instead of using the reference taken before both waits.
        if (self)
            widgets::showTransientMessage(this, widgets::deleteBlockerText(widgets::uiTexts(), refused.blocker()));
    }
}

// Opens the sheet with one row per level and, for levels that have dates, a list of class
// exceptions that folds open. The sheet saves nothing itself: a tap on a row runs window(), and
// the watch inside the sheet then redraws the rows with the stored result.
QCoro::Task<> TermSequences::dates(SequenceRow sequence)
{
    const QPointer<TermSequences> self(this);
    const widgets::UiTexts& texts = widgets::uiTexts();
    // The levels are copied when the sheet opens, so a later loadLevels() result does not reach a
    // sheet that is already open.
    const QList<SequenceLevel> levels = m_levels;
    const QString termId = m_termId;
    // The levels whose class list is open, kept while the body redraws.
    auto expanded = std::make_shared<QSet<QString>>();
    const widgets::SheetContentBuilder content
        = [this, self, sequence, levels, termId, expanded](widgets::AppSheet&) -> QWidget* {
        auto* body = new QWidget;
        auto* column = new QVBoxLayout(body);
        column->setContentsMargins(0, 0, 0, 0);
        auto* help = widgets::makeLabel(&widgets::UiTexts::seqDatesHelp, theme::TextStyle::bodyMedium, body);
        help->setObjectName(u"seqDatesHelp"_s);
        help->setWordWrap(true);
        widgets::setTone(help, widgets::Tone::muted);
        column->addWidget(help);
        auto* rows = new QWidget(body);
        rows->setObjectName(u"seqDatesRows"_s);
        auto* rowsLayout = new QVBoxLayout(rows);
        rowsLayout->setContentsMargins(0, 0, 0, 0);
        column->addWidget(rows);
        // Rebuilds all rows from a list of sequences. It is copied into the watch below, so it
        // captures the sheet's widgets as pointers and everything else by value or as shared
        // state.
        auto draw = [self, rows, rowsLayout, sequence, levels, expanded](const QList<SequenceRow>& list) {
            if (!self)
                return;
            // Starts from the sequence the sheet was opened with and replaces it by the row with
            // the same id. If the list no longer has that id, the rows keep showing the opening
            // state.
            SequenceRow shown = sequence;
            for (const SequenceRow& row : list) {
                if (row.id == sequence.id)
                    shown = row;
            }
            // The redraw may be caused by an action that began in one of these rows, so the old
            // widgets are left for the event loop to delete.
            while (QLayoutItem* item = rowsLayout->takeAt(0)) {
                if (QWidget* widget = item->widget())
                    widget->deleteLater();
                delete item;
            }
            const widgets::UiTexts& texts = widgets::uiTexts();
            for (const SequenceLevel& level : levels) {
                rowsLayout->addWidget(widgets::makeDivider(rows));
                const std::optional<SequenceWindow> levelWindow = windowOf(shown, level.id, std::nullopt);
                const QString levelTitle = texts.labelledText(shown.name, level.name);
                auto* tile = new widgets::MobileListTile(
                    {.title = level.name,
                        .subtitle = levelWindow ? windowLine(*levelWindow) : texts.seqNoDates(),
                        .trailing = new widgets::IconView(u"calendar_month"_s, 20),
                        .onTap =
                            [self, rows, shown, id = level.id, levelTitle] {
                                // The window sheet gets rows as its context and not the tapped
                                // tile: a redraw replaces the tiles, while rows stays for as long
                                // as the dates sheet does.
                                if (self)
                                    self->run(self->window(rows, shown, id, levelTitle, std::nullopt));
                            }},
                    rows);
                tile->setObjectName(u"seqLevel_"_s + level.id);
                rowsLayout->addWidget(tile);
                // Class exceptions are offered only below a level that has its own dates, since a
                // class without a window is shown as using the dates of its level. A level without
                // classes has nothing to unfold.
                if (!levelWindow || level.classes.isEmpty())
                    continue;
                auto* toggle = new QToolButton(rows);
                toggle->setObjectName(u"seqClassExceptions_"_s + level.id);
                widgets::bindText(toggle, &widgets::UiTexts::seqClassExceptions);
                toggle->setCheckable(true);
                // The toggle is new after each redraw, so its state comes from the shared set.
                // Without it, saving the dates of one class would fold the list the user is
                // working in.
                toggle->setChecked(expanded->contains(level.id));
                toggle->setAutoRaise(true);
                toggle->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
                toggle->setArrowType(toggle->isChecked() ? Qt::DownArrow : Qt::RightArrow);
                rowsLayout->addWidget(toggle);
                auto* classes = new QWidget(rows);
                auto* classRows = new QVBoxLayout(classes);
                classRows->setContentsMargins(16, 0, 0, 0);
                for (const auto& [classId, className] : level.classes) {
                    const std::optional<SequenceWindow> own = windowOf(shown, level.id, classId);
                    const QString classTitle = texts.labelledText(shown.name, className);
                    auto* classTile = new widgets::MobileListTile(
                        {.title = className,
                            .subtitle = own ? windowLine(*own) : texts.seqUseLevelDates(),
                            .trailing = new widgets::IconView(u"calendar_month"_s, 20),
                            .onTap =
                                [self, rows, shown, levelId = level.id, classId, classTitle] {
                                    if (self)
                                        self->run(self->window(rows, shown, levelId, classTitle, classId));
                                }},
                        classes);
                    classTile->setObjectName(u"seqClass_"_s + classId);
                    classRows->addWidget(classTile);
                }
                classes->setVisible(toggle->isChecked());
                rowsLayout->addWidget(classes);
                // Connected after setChecked(), so restoring the state does not run the handler.
                // The toggle and the class list are both children of rows and are removed in the
                // same redraw, which keeps the captured pointers valid together.
                QObject::connect(
                    toggle, &QToolButton::toggled, classes, [toggle, classes, expanded, levelId = level.id](bool open) {
                        if (open)
                            expanded->insert(levelId);
                        else
                            expanded->remove(levelId);
                        toggle->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
                        classes->setVisible(open);
                    });
            }
        };
        // Draws from the copy at once, so the sheet has its rows before the watch delivers
        // anything.
        draw({sequence});
        // The watch is tied to rows and ends with the sheet. The scope is looked up from this
        // widget because body, the parent of rows, has no parent of its own yet.
        state::watch(state::scopeFor(this), rows, repositories::termSequencesProvider(termId),
            [draw](const state::AsyncValue<QList<SequenceRow>>& value) {
                // A value without a list is passed over, so the rows drawn last stay in place. The
                // cards on the page do the opposite and are emptied.
                if (const QList<SequenceRow>* list = value.valueOrNull())
                    draw(*list);
            });
        return body;
    };
    const widgets::SheetActionsBuilder actions = [](widgets::AppSheet& sheet) -> QList<QWidget*> {
        auto* done = sheetButton(u"seqDatesDone"_s, widgets::uiTexts().commonDone(), widgets::ButtonVariant::filled);
        QObject::connect(done, &QPushButton::clicked, &sheet, [&sheet] { sheet.finish(true); });
        return {done};
    };
    const QString title = texts.seqDatesOf(sequence.name);
    QCoro::Task<std::optional<QVariant>> sheet = widgets::showAppSheet(this, title, content, actions);
    // The answer is not used: each window was already written by its own sheet, so closing with
    // "done" and dismissing come to the same.
    co_await std::move(sheet);
}

// Edits one window: the level-wide one when subClassId is empty, otherwise the one of that class.
// The sheet answers with "save", "clear" or nothing, and the write happens here after it has
// closed.
QCoro::Task<> TermSequences::window(
    QWidget* context, SequenceRow sequence, QString levelId, QString title, std::optional<QString> subClassId)
{
    const QPointer<TermSequences> self(this);
    // For a class without its own window this is empty, even if the level has dates. The fields
    // then start blank and there is no button to clear.
    const std::optional<SequenceWindow> present = windowOf(sequence, levelId, subClassId);
    // Shared by the field handlers, the save button and the code after the wait, which reads the
    // dates once the sheet has closed. That is why it is not a local captured by reference.
    auto entry = std::make_shared<WindowEntry>();
    if (present)
        *entry = {present->startsOn, present->endsOn, present->entryClosesOn};
    const widgets::SheetContentBuilder content = [entry](widgets::AppSheet&) -> QWidget* {
        const widgets::UiTexts& texts = widgets::uiTexts();
        auto* body = new QWidget;
        auto* column = new QVBoxLayout(body);
        column->setContentsMargins(0, 0, 0, 0);
        auto* starts = new CalendarDateField(texts.seqStarts(), entry->startsOn, {}, true, false, body);
        auto* ends = new CalendarDateField(texts.seqEnds(), entry->endsOn, {}, true, false, body);
        auto* locks = new CalendarDateField(texts.seqLocks(), entry->locksOn, {}, true, false, body);
        starts->setObjectName(u"seqStarts"_s);
        ends->setObjectName(u"seqEnds"_s);
        locks->setObjectName(u"seqLocks"_s);
        // The entry holds the truth and the fields only mirror it: each handler changes the entry
        // and then shows all three dates, because one pick can alter another field.
        const auto show = [entry, starts, ends, locks] {
            starts->setValue(entry->startsOn);
            ends->setValue(entry->endsOn);
            locks->setValue(entry->locksOn);
        };
        starts->setOnPicked([entry, show](QDate day) {
            entry->startsOn = day;
            show();
        });
        ends->setOnPicked([entry, show](QDate day) {
            entry->endsOn = day;
            // Picking the last day fills in a lock date only while there is none. If the user
            // first picks an end, the lock date follows from it; picking another end afterwards
            // leaves that lock date as it is.
            if (!entry->locksOn)
                entry->locksOn = defaultLockDate(day);
            show();
        });
        locks->setOnPicked([entry, show](QDate day) {
            entry->locksOn = day;
            show();
        });
        column->addWidget(starts);
        column->addWidget(ends);
        column->addWidget(locks);
        // Hidden until a save is turned down. The save button lives in another builder and finds
        // this label by its object name.
        auto* error = widgets::makeLabel({}, theme::TextStyle::bodySmall, body);
        error->setObjectName(u"seqWindowError"_s);
        error->setWordWrap(true);
        widgets::setTone(error, widgets::Tone::error);
        error->hide();
        column->addWidget(error);
        return body;
    };
    const bool removable = present.has_value();
    const widgets::SheetActionsBuilder actions = [entry, removable](widgets::AppSheet& sheet) -> QList<QWidget*> {
        const widgets::UiTexts& texts = widgets::uiTexts();
        QList<QWidget*> buttons;
        if (removable) {
            auto* clear = sheetButton(u"seqClearDates"_s, texts.seqClearDates(), widgets::ButtonVariant::text);
            QObject::connect(clear, &QPushButton::clicked, &sheet, [&sheet] { sheet.finish(u"clear"_s); });
            buttons << clear;
        }
        auto* cancel = sheetButton(u"seqWindowCancel"_s, texts.commonCancel(), widgets::ButtonVariant::text);
        QObject::connect(cancel, &QPushButton::clicked, &sheet, [&sheet] { sheet.dismiss(); });
        auto* save = sheetButton(u"seqWindowSave"_s, texts.commonSave(), widgets::ButtonVariant::filled);
        QObject::connect(save, &QPushButton::clicked, &sheet, [&sheet, entry] {
            // The sheet closes with "save" only when the check passes; otherwise it stays open
            // with the entries kept. The code after the wait dereferences all three dates and
            // relies on this check to have turned away an incomplete entry.
            if (isValidSequenceWindow(entry->startsOn, entry->endsOn, entry->locksOn)) {
                sheet.finish(u"save"_s);
                return;
            }
            if (auto* error = sheet.content()->findChild<QLabel*>(u"seqWindowError"_s)) {
                widgets::bindText(error, &widgets::UiTexts::seqWindowInvalid);
                error->show();
            }
        });
        buttons << cancel << save;
        return buttons;
    };
    QCoro::Task<std::optional<QString>> sheet = widgets::showAppSheet<QString>(context, title, content, actions);
    const std::optional<QString> answer = co_await std::move(sheet);
    // A cancelled sheet gives no answer, so changes made to the entry are dropped with it.
    if (!self || !answer)
        co_return;
    const SequenceRepository repository;
    if (*answer == u"clear") {
        QCoro::Task<> clearing = repository.clearWindow(sequence.id, levelId, subClassId);
        co_await std::move(clearing);
    } else if (*answer == u"save") {
        QCoro::Task<> setting = repository.setWindow(
            m_schoolId, sequence.id, levelId, subClassId, *entry->startsOn, *entry->endsOn, *entry->locksOn);
        co_await std::move(setting);
    }
}

// The cards hold texts and dates that were formatted when they were made, so a change of language
// has to rebuild them.
void TermSequences::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        render();
    QWidget::changeEvent(event);
}

} // namespace quillora::academics
