/*
 * Shows a set of classes grouped by level and turns each click into a proposed new value. The body
 * is thrown away and built again from m_classes, m_value and m_error when the value or the error
 * text changes, so no card is updated in place. The handlers do not write m_value: they work out
 * the next value, pass it to m_onChanged, and the picker shows it only once it comes back through
 * setValue().
 */
#include "features/academics/presentation/taught_in_picker.h"

#include "core/async/run.h"
#include "core/theme/quillora_theme.h"
#include "core/widgets/icon_view.h"
#include "core/widgets/interface_texts.h"
#include "core/widgets/kit.h"
#include "core/widgets/multi_select_field.h"
#include "core/widgets/pickers.h"
#include "core/widgets/retire_widget.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace quillora::academics {

TaughtInPicker::TaughtInPicker(
    QList<ClassRecord> classes, TaughtIn value, std::function<void(const TaughtIn&)> onChanged, QWidget* parent)
    : QWidget(parent)
    , m_classes(std::move(classes))
    , m_value(std::move(value))
    , m_onChanged(std::move(onChanged))
{
    setObjectName(u"taughtInPicker"_s);
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    rebuild();
}

// Does not call m_onChanged itself, so the owner can call it from inside that callback.
void TaughtInPicker::setValue(TaughtIn value)
{
    m_value = std::move(value);
    rebuild();
}

void TaughtInPicker::setErrorText(const QString& text)
{
    // An unchanged text must not trigger a rebuild, which would replace the cards and fields in
    // use.
    if (text == m_error)
        return;
    m_error = text;
    rebuild();
}

void TaughtInPicker::rebuild()
{
    // The old body may hold the very button whose click led here, through removeLevel(),
    // m_onChanged and setValue(), so it is not deleted directly. On the first call, from the
    // constructor, m_body is still null.
    widgets::retireWidget(m_body);
    auto* body = new QWidget(this);
    m_body = body;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(widgets::makeLabel(&widgets::UiTexts::subjectsClasses, theme::TextStyle::labelLarge, body));
    auto* help = widgets::makeLabel(&widgets::UiTexts::subjectsClassesHelper, theme::TextStyle::bodySmall, body);
    help->setWordWrap(true);
    widgets::setTone(help, widgets::Tone::muted);
    column->addWidget(help);

    const QList<LevelChoice> levels = levelsOf(m_classes);
    if (levels.isEmpty()) {
        auto* empty = widgets::makeLabel(&widgets::UiTexts::subjectsClassesEmpty, theme::TextStyle::bodyMedium, body);
        empty->setObjectName(u"taughtInEmpty"_s);
        empty->setWordWrap(true);
        widgets::setTone(empty, widgets::Tone::error);
        column->addWidget(empty);
    } else {
        // The outer loop runs over openLevels, so the cards keep that order: with B opened before
        // A, B stands first. An open id that matches no level gets no card.
        for (const QString& open : m_value.openLevels) {
            for (const LevelChoice& level : levels) {
                if (level.id == open)
                    column->addWidget(levelCard(level, body));
            }
        }
        // One level that is not open is enough: with levels A, B and C and only A and B open, C
        // keeps the button in place.
        bool someClosed = false;
        for (const LevelChoice& level : levels)
            someClosed = someClosed || !m_value.openLevels.contains(level.id);
        if (someClosed) {
            auto* add
                = widgets::makeButton(&widgets::UiTexts::subjectsAddLevel, widgets::ButtonVariant::outlined, body);
            add->setObjectName(u"taughtInAddLevel"_s);
            widgets::setButtonIcon(add, u"add"_s);
            connect(add, &QPushButton::clicked, this, &TaughtInPicker::addLevel);
            column->addWidget(add, 0, Qt::AlignLeft);
        }
    }
    if (!m_error.isEmpty()) {
        auto* error = widgets::makeLabel(m_error, theme::TextStyle::bodySmall, body);
        error->setObjectName(u"taughtInError"_s);
        error->setWordWrap(true);
        widgets::setTone(error, widgets::Tone::error);
        column->addWidget(error);
    }
    m_column->addWidget(body);
}

QWidget* TaughtInPicker::levelCard(const LevelChoice& level, QWidget* parent)
{
    const widgets::UiTexts& texts = widgets::uiTexts();
    auto* card = new QFrame(parent);
    card->setObjectName(u"taughtInLevel"_s);
    card->setProperty("card", true);
    card->setProperty("levelId", level.id);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(12, 8, 8, 12);
    auto* top = new QHBoxLayout;
    auto* name = widgets::makeLabel(level.name, theme::TextStyle::titleSmall, card);
    name->setObjectName(u"taughtInLevelName"_s);
    top->addWidget(name, 1);
    auto* remove = new QToolButton(card);
    remove->setObjectName(u"taughtInRemoveLevel"_s);
    remove->setIcon(theme::Icon::icon(u"close"_s));
    widgets::bindToolTip(remove, &widgets::UiTexts::subjectsRemoveLevel);
    remove->setAutoRaise(true);
    // The id is captured by value because `level` refers to a list local to rebuild(), gone by the
    // time of a click.
    connect(remove, &QToolButton::clicked, this, [this, id = level.id] { removeLevel(id); });
    top->addWidget(remove);
    column->addLayout(top);

    QList<widgets::PickerOption<QString>> options;
    QList<QString> selected;
    for (const ClassRecord& record : classesOfLevel(m_classes, level.id)) {
        options.append({record.id, record.name, {}, {}});
        if (m_value.chosen.contains(record.id))
            selected.append(record.id);
    }
    // This callback has no context object to disconnect it, unlike the click above, so it checks
    // for itself that the picker still exists.
    const QPointer<TaughtInPicker> self(this);
    widgets::MultiSelectField<QString>::Fields fields;
    fields.label = texts.subjectsClassesInLevel();
    fields.options = options;
    fields.selected = selected;
    fields.onChanged = [self, id = level.id](const QList<QString>& selection) {
        if (!self)
            return;
        const QSet<QString> chosen(selection.begin(), selection.end());
        // The selection covers this level only, so it is combined with the whole value held at the
        // time of the call, not the one the card was built from.
        const TaughtIn next = withLevelSelection(self->m_value, self->m_classes, id, chosen);
        if (self->m_onChanged)
            self->m_onChanged(next);
    };
    auto* classes = new widgets::MultiSelectField<QString>(std::move(fields), card);
    classes->setObjectName(u"taughtInClasses"_s);
    column->addWidget(classes);
    return card;
}

void TaughtInPicker::addLevel()
{
    QList<widgets::PickerOption<QString>> options;
    for (const LevelChoice& level : levelsOf(m_classes)) {
        if (!m_value.openLevels.contains(level.id))
            options.append({level.id, level.name, {}, {}});
    }
    if (options.isEmpty())
        return;
    const QPointer<TaughtInPicker> self(this);
    // The lambda captures nothing and takes its data as parameters: those are copied into the
    // coroutine's frame, while captures would die with the temporary lambda at the first
    // suspension.
    async::run(
        [](QPointer<TaughtInPicker> self, QList<widgets::PickerOption<QString>> options) -> QCoro::Task<> {
            const QString title = widgets::uiTexts().subjectsAddLevel();
            const std::optional<QString> picked = co_await widgets::pickOne<QString>(self, options, title);
            // The picker can be destroyed while the choice is open, and closing it without a
            // choice changes nothing.
            if (!self || !picked)
                co_return;
            const TaughtIn next = withLevelOpened(self->m_value, self->m_classes, *picked);
            if (self->m_onChanged)
                self->m_onChanged(next);
        }(self, options),
        u"taught in"_s);
}

void TaughtInPicker::removeLevel(const QString& levelId)
{
    // The next value is worked out before the callback runs, since levelId may refer to the id
    // stored in the handler of a button that the callback causes to be retired.
    const TaughtIn next = withLevelClosed(m_value, m_classes, levelId);
    if (m_onChanged)
        m_onChanged(next);
}

} // namespace quillora::academics
