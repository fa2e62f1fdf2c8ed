/*
 * Asks the questions of the mark sheet in modal sheets, each as a coroutine that ends with the
 * answer or with none when the user backs out. A sheet is described by two builders, one for its
 * content and one for its buttons. The builders share no widget pointers: a confirming button
 * looks its fields up by object name when clicked, so the names in both must match. Choices that
 * are not held in a text field live in a shared object captured by the callbacks. Typed texts are
 * handed back as they are, and checking them is left to the caller.
 */
#include "features/assessment/presentation/mark_sheet_dialogs.h"

#include "core/async/clock.h"
#include "core/async/run.h"
#include "core/theme/quillora_theme.h"
#include "core/widgets/app_sheet.h"
#include "core/widgets/date_field.h"
#include "core/widgets/icon_view.h"
#include "core/widgets/interface_texts.h"
#include "core/widgets/kit.h"
#include "core/widgets/picker_field.h"
#include "core/widgets/pickers.h"
#include "features/assessment/domain/mark_sheet_figures.h"
#include "l10n/app_localizations.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace quillora::assessment {

namespace {

// The object name is a required argument so that each sheet button can be found by it.
QPushButton* sheetButton(const QString& name, const QString& text, widgets::ButtonVariant variant)
{
    auto* button = widgets::makeButton(text, variant);
    button->setObjectName(name);
    return button;
}

// A labelled one-line field for a sheet.
QLineEdit* addField(
    QVBoxLayout* column, const QString& name, const QString& label, const QString& text, bool number, QWidget* parent)
{
    auto* caption = widgets::makeLabel(label, theme::TextStyle::labelMedium, parent);
    column->addWidget(caption);
    auto* field = new QLineEdit(text, parent);
    field->setObjectName(name);
    field->setAccessibleName(label);
    // The hint only steers on-screen keyboards towards digits. It does not restrict what can be
    // typed, so the text may still be no number.
    if (number)
        field->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    column->addWidget(field);
    return field;
}

void focusSoon(QWidget* widget)
{
    // The delay of zero moves the focus to the next turn of the event loop, after the builder has
    // returned its body to the sheet. The widget is also the timer's context, so nothing runs if
    // it is destroyed first.
    QTimer::singleShot(0, widget, [field = QPointer<QWidget>(widget)] {
        if (field)
            field->setFocus();
    });
}

QString mediumDate(const QDateTime& when)
{
    // The moment is turned to local time before its date is taken; near midnight the UTC date
    // could be a day off. Month names follow the language of the interface, not that of the
    // system.
    return QLocale(widgets::uiTexts().localeName()).toString(when.toLocalTime().date(), u"d MMM yyyy"_s);
}

} // namespace

// Asks for one line of text. `number` changes the keyboard hint only, and the answer stays text
// either way.
QCoro::Task<std::optional<QString>> promptText(
    QWidget* context, QString title, QString label, QString initial, bool number)
{
    // Label and initial text are captured by value, so the builder does not depend on this
    // function's own variables.
    const widgets::SheetContentBuilder content = [label, initial, number](widgets::AppSheet&) -> QWidget* {
        auto* body = new QWidget;
        auto* column = new QVBoxLayout(body);
        column->setContentsMargins(0, 0, 0, 0);
        QLineEdit* field = addField(column, u"gradesPromptField"_s, label, initial, number, body);
        focusSoon(field);
        return body;
    };
    const widgets::SheetActionsBuilder actions = [](widgets::AppSheet& sheet) -> QList<QWidget*> {
        const widgets::UiTexts& texts = widgets::uiTexts();
        auto* cancel = sheetButton(u"gradesPromptCancel"_s, texts.commonCancel(), widgets::ButtonVariant::text);
        QObject::connect(cancel, &QPushButton::clicked, &sheet, [&sheet] { sheet.dismiss(); });
        auto* ok = sheetButton(u"gradesPromptOk"_s, texts.gradesOk(), widgets::ButtonVariant::filled);
        QObject::connect(ok, &QPushButton::clicked, &sheet, [&sheet] {
            // The field is searched for at the click, so its current text is read; the name must
            // stay the one given in the content builder.
            auto* field = sheet.content()->findChild<QLineEdit*>(u"gradesPromptField"_s);
            sheet.finish(field ? field->text() : QString());
        });
        return {cancel, ok};
    };
    auto showing = widgets::showAppSheet<QString>(context, title, content, actions);
    co_return co_await showing;
}

// Asks for the sequence, kind, name and maximum of a new column. `choice.openSequences` must not
// be empty: its first entry is read even when a sequence is preselected, because the argument of
// value_or is evaluated in either case.
QCoro::Task<std::optional<ColumnRequest>> askNewColumn(QWidget* context, ColumnChoice choice, QList<MarkColumn> columns)
{
    // The sheet's choices as they change inside it.
    struct Entry {
        QString sequenceId;
        bool sequenceMark = false;
    };
    // Shared ownership lets the content's callbacks and the Add button work on the same choice,
    // whichever of them is destroyed last.
    auto entry = std::make_shared<Entry>();
    entry->sequenceId = choice.preselected.value_or(choice.openSequences.first().id);
    // Looks in the columns as they were when the sheet was asked for. It keeps the user from
    // choosing a second mark column for a sequence that has one.
    const auto hasSequenceMark = [columns](const QString& sequenceId) {
        return std::any_of(columns.begin(), columns.end(),
            [&](const MarkColumn& column) { return column.seq && column.sequenceId == sequenceId; });
    };
    const widgets::SheetContentBuilder content = [entry, choice, hasSequenceMark](widgets::AppSheet&) -> QWidget* {
        const widgets::UiTexts& texts = widgets::uiTexts();
        auto* body = new QWidget;
        auto* column = new QVBoxLayout(body);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(8);
        QList<widgets::PickerOption<QString>> options;
        for (const repositories::SequenceRow& sequence : choice.openSequences)
            options.append({sequence.id, sequence.name, {}, {}});
        auto* kinds = new QWidget(body);
        auto* kindRow = new QHBoxLayout(kinds);
        kindRow->setContentsMargins(0, 0, 0, 0);
        auto* test = sheetButton(u"gradesKindTest"_s, texts.gradesKindTest(), widgets::ButtonVariant::outlined);
        auto* sequenceMark
            = sheetButton(u"gradesKindSequence"_s, texts.gradesKindSequence(), widgets::ButtonVariant::outlined);
        // A button group is exclusive by default, so checking one kind unchecks the other.
        auto* group = new QButtonGroup(kinds);
        for (QPushButton* chip : {test, sequenceMark}) {
            chip->setCheckable(true);
            group->addButton(chip);
            kindRow->addWidget(chip);
        }
        kindRow->addStretch(1);
        auto* nameBox = new QWidget(body);
        auto* nameColumn = new QVBoxLayout(nameBox);
        nameColumn->setContentsMargins(0, 0, 0, 0);
        QLineEdit* name = addField(
            nameColumn, u"gradesColumnName"_s, texts.gradesFieldName(), choice.suggestedName, false, nameBox);
        // The one place that brings the widgets in line with `entry`. Callbacks change the entry
        // first and then call this, and calling it again without a change does no harm.
        const auto show = [entry, test, sequenceMark, nameBox, hasSequenceMark] {
            const bool taken = hasSequenceMark(entry->sequenceId);
            // With the sequence mark chosen, switching to a sequence that already has one falls
            // back to a test. Switching back does not restore the earlier choice, as the flag has
            // been overwritten.
            if (taken)
                entry->sequenceMark = false;
            sequenceMark->setEnabled(!taken);
            test->setChecked(!entry->sequenceMark);
            sequenceMark->setChecked(entry->sequenceMark);
            // Hiding keeps the typed name, so it is there again when the user returns to a test.
            // It also travels with the answer for a sequence mark.
            nameBox->setVisible(!entry->sequenceMark);
        };
        auto* sequence = new widgets::PickerField<QString>(
            &widgets::UiTexts::gradesSequenceLabel,
            [entry, show](const QString& id) {
                // The id must be stored before the refresh, which checks the newly picked sequence
                // for an existing mark.
                entry->sequenceId = id;
                show();
            },
            options, entry->sequenceId, {}, body);
        sequence->setObjectName(u"gradesColumnSequence"_s);
        column->addWidget(sequence);
        column->addWidget(kinds);
        column->addWidget(nameBox);
        QObject::connect(test, &QPushButton::clicked, body, [entry, show] {
            entry->sequenceMark = false;
            show();
        });
        QObject::connect(sequenceMark, &QPushButton::clicked, body, [entry, show] {
            entry->sequenceMark = true;
            show();
        });
        // Starts at 20, the same maximum a column has by default.
        addField(column, u"gradesColumnMax"_s, texts.gradesFieldMaxScore(), u"20"_s, true, body);
        // The first refresh is needed because the sequence chosen at the start may already have a
        // mark column, and because neither kind is checked until now.
        show();
        // The name box is visible at this point, since the entry starts as a test.
        focusSoon(name);
        return body;
    };
    const widgets::SheetActionsBuilder actions = [entry](widgets::AppSheet& sheet) -> QList<QWidget*> {
        const widgets::UiTexts& texts = widgets::uiTexts();
        auto* cancel = sheetButton(u"gradesColumnCancel"_s, texts.commonCancel(), widgets::ButtonVariant::text);
        QObject::connect(cancel, &QPushButton::clicked, &sheet, [&sheet] { sheet.dismiss(); });
        auto* add = sheetButton(u"gradesColumnAdd"_s, texts.commonAdd(), widgets::ButtonVariant::filled);
        // The texts are read when Add is pressed, while the sheet's content is there.
        QObject::connect(add, &QPushButton::clicked, &sheet, [&sheet, entry] {
            auto* name = sheet.content()->findChild<QLineEdit*>(u"gradesColumnName"_s);
            auto* max = sheet.content()->findChild<QLineEdit*>(u"gradesColumnMax"_s);
            // The order of these four values is a contract with the reading code below: sequence
            // id, sequence mark flag, name, maximum.
            sheet.finish(QVariantList {entry->sequenceId, entry->sequenceMark, name ? name->text() : QString(),
                max ? max->text() : QString()});
        });
        return {cancel, add};
    };
    // The asking widget can be destroyed while the sheet is open. The guarded pointer turns null
    // then, and the answer is dropped.
    const QPointer<QWidget> screen(context);
    auto showing
        = widgets::showAppSheet(context, widgets::uiTexts().gradesAddAssessmentColumnTitle(), content, actions);
    const std::optional<QVariant> answer = co_await showing;
    if (!answer || !screen)
        co_return std::nullopt;
    const QVariantList values = answer->toList();
    // Guards the indexing below against an answer of another shape.
    if (values.size() != 4)
        co_return std::nullopt;
    co_return ColumnRequest {values[0].toString(), values[1].toBool(), values[2].toString(), values[3].toString()};
}

// Asks for a sequence column's rule and, for "best", how many tests count. The pair holds the
// rule's name and that count as text, empty for the other rules.
QCoro::Task<std::optional<std::pair<QString, QString>>> askRule(QWidget* context, MarkColumn column)
{
    const QPointer<QWidget> screen(context);
    const widgets::UiTexts& texts = widgets::uiTexts();
    const QList<widgets::PickerOption<QString>> rules {
        {u"direct"_s, texts.gradesRuleDirect(), {}, {}},
        {u"average"_s, texts.gradesRuleAverage(), {}, {}},
        {u"weighted"_s, texts.gradesRuleWeighted(), {}, {}},
        {u"sum"_s, texts.gradesRuleSum(), {}, {}},
        {u"best"_s, texts.gradesRuleBest(), {}, {}},
    };
    // A column without a rule shows "direct" as its current one.
    auto picking
        = widgets::pickOne<QString>(context, rules, texts.gradesSequenceRule(), column.rule.value_or(u"direct"_s));
    const std::optional<QString> rule = co_await picking;
    // The check of `screen` is needed before going on, because the second question opens over the
    // same widget.
    if (!rule || !screen)
        co_return std::nullopt;
    if (*rule != u"best")
        co_return std::pair {*rule, QString()};
    // The count starts at the column's present one, or at 2 when it has none.
    auto asking = promptText(context, widgets::uiTexts().gradesRuleBest(), widgets::uiTexts().gradesRuleBestN(),
        QString::number(column.bestN.value_or(2)), true);
    const std::optional<QString> count = co_await asking;
    // Backing out of the count drops the whole answer, so the picked rule is not returned without
    // its number.
    if (!count || !screen)
        co_return std::nullopt;
    co_return std::pair {*rule, *count};
}

// Asks until when a sequence is to be open again, and why. The reason may come back empty, as
// nothing here demands one.
QCoro::Task<std::optional<ReopenAnswer>> askReopen(QWidget* context, QString sequenceName, QDateTime defaultEnd)
{
    // Shared between this function and the date button. The given end keeps its own time of day
    // until the user picks a date.
    auto until = std::make_shared<QDateTime>(defaultEnd);
    const widgets::SheetContentBuilder content = [until](widgets::AppSheet&) -> QWidget* {
        const widgets::UiTexts& texts = widgets::uiTexts();
        auto* body = new QWidget;
        auto* column = new QVBoxLayout(body);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(8);
        auto* line = widgets::makeButton(
            texts.gradesReopenUntil() + u"  "_s + mediumDate(*until), widgets::ButtonVariant::outlined, body);
        line->setObjectName(u"gradesReopenUntil"_s);
        widgets::setButtonIcon(line, u"calendar_today"_s);
        QObject::connect(line, &QPushButton::clicked, body, [until, line] {
            // A click handler cannot await, so the date picking runs as a coroutine of its own
            // while the sheet stays open.
            async::run(
                [until, button = QPointer<QPushButton>(line)]() -> QCoro::Task<> {
                    const QDate today = async::clock().now().toLocalTime().date();
                    // 7776000 seconds are 90 days of 86400, so on 1 March the last day offered is
                    // 30 May. Both limits are local dates, like the one the picker starts on.
                    const QDate last = async::clock().now().addSecs(7776000).toLocalTime().date();
                    auto picking = widgets::pickDate(
                        button.data(), until->toLocalTime().date(), widgets::DateRange {today, last}, false);
                    const std::optional<QDate> day = co_await picking;
                    // The button is null when the sheet went away during the picking; the end is
                    // then left unchanged. A picked day runs to 23:59 local time, so the day
                    // itself is included.
                    if (!day || !button)
                        co_return;
                    *until = QDateTime(*day, QTime(23, 59));
                    button->setText(widgets::uiTexts().gradesReopenUntil() + u"  "_s + mediumDate(*until));
                },
                u"reopen date"_s);
        });
        column->addWidget(line);
        addField(column, u"gradesReopenReason"_s, texts.gradesReopenReason(), QString(), false, body);
        return body;
    };
    const widgets::SheetActionsBuilder actions = [](widgets::AppSheet& sheet) -> QList<QWidget*> {
        const widgets::UiTexts& texts = widgets::uiTexts();
        auto* cancel = sheetButton(u"gradesReopenCancel"_s, texts.commonCancel(), widgets::ButtonVariant::text);
        QObject::connect(cancel, &QPushButton::clicked, &sheet, [&sheet] { sheet.dismiss(); });
        auto* reopen = sheetButton(u"gradesReopenConfirm"_s, texts.gradesReopen(), widgets::ButtonVariant::filled);
        QObject::connect(reopen, &QPushButton::clicked, &sheet, [&sheet] {
            auto* reason = sheet.content()->findChild<QLineEdit*>(u"gradesReopenReason"_s);
            sheet.finish(reason ? reason->text() : QString());
        });
        return {cancel, reopen};
    };
    auto showing
        = widgets::showAppSheet<QString>(context, widgets::uiTexts().gradesReopenTitle(sequenceName), content, actions);
    const std::optional<QString> reason = co_await showing;
    // Backing out also discards a date picked in the meantime, since it lives only in `until`.
    if (!reason)
        co_return std::nullopt;
    // Read after the sheet has closed, so this is the last date picked, or the default end if none
    // was.
    co_return ReopenAnswer {*until, *reason};
}

// Shows the remark on one pupil's mark, for editing when `writable` and for reading otherwise.
QCoro::Task<std::optional<QString>> askRemark(
    QWidget* context, QString pupil, QString column, QString remark, bool writable)
{
    const widgets::SheetContentBuilder content = [column, remark, writable](widgets::AppSheet&) -> QWidget* {
        const widgets::UiTexts& texts = widgets::uiTexts();
        auto* body = new QWidget;
        auto* fields = new QVBoxLayout(body);
        fields->setContentsMargins(0, 0, 0, 0);
        fields->addWidget(
            widgets::makeLabel(texts.gradesRemarkFieldLabel(column), theme::TextStyle::labelMedium, body));
        auto* field = new QPlainTextEdit(remark, body);
        field->setObjectName(u"gradesRemarkField"_s);
        widgets::bindPlaceholder(field, &widgets::UiTexts::gradesRemarkHint);
        // A read-only field still lets the text be scrolled and selected, which a disabled one
        // would not.
        field->setReadOnly(!writable);
        // Room for three lines of the field's own font plus 16 pixels; longer remarks scroll.
        field->setFixedHeight(field->fontMetrics().lineSpacing() * 3 + 16);
        fields->addWidget(field);
        if (writable)
            focusSoon(field);
        return body;
    };
    const widgets::SheetActionsBuilder actions = [writable](widgets::AppSheet& sheet) -> QList<QWidget*> {
        const widgets::UiTexts& texts = widgets::uiTexts();
        // Without write access the only button dismisses the sheet, so no path here hands back a
        // remark to save.
        if (!writable) {
            auto* close = sheetButton(u"gradesRemarkClose"_s, texts.commonClose(), widgets::ButtonVariant::filled);
            QObject::connect(close, &QPushButton::clicked, &sheet, [&sheet] { sheet.dismiss(); });
            return {close};
        }
        auto* cancel = sheetButton(u"gradesRemarkCancel"_s, texts.commonCancel(), widgets::ButtonVariant::text);
        QObject::connect(cancel, &QPushButton::clicked, &sheet, [&sheet] { sheet.dismiss(); });
        auto* save = sheetButton(u"gradesRemarkSave"_s, texts.commonSave(), widgets::ButtonVariant::filled);
        QObject::connect(save, &QPushButton::clicked, &sheet, [&sheet] {
            auto* field = sheet.content()->findChild<QPlainTextEdit*>(u"gradesRemarkField"_s);
            // Line breaks are kept, and a cleared field is sent as an empty text.
            sheet.finish(field ? field->toPlainText() : QString());
        });
        return {cancel, save};
    };
    auto showing
        = widgets::showAppSheet<QString>(context, widgets::uiTexts().gradesRemarkTitle(pupil), content, actions);
    co_return co_await showing;
}

} // namespace quillora::assessment
