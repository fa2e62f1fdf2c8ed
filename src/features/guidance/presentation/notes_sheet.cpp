/*
 * Shows one pupil's notes under a small form for writing a new one. The constructor lays out the
 * form and subscribes to the pupil's live list. Each value that arrives is kept in m_notes and
 * makes showNotes() rebuild the list area from scratch. Saving goes the other way: add() starts a
 * coroutine that looks up the writer's person id and hands the note to the repository. add() puts
 * nothing into the list itself, so a new note appears only when the live list delivers it.
 */
#include "features/guidance/presentation/notes_sheet.h"

#include "core/async/run.h"
#include "core/errors/friendly_error.h"
#include "core/state/provider_scope.h"
#include "core/state/watch.h"
#include "core/theme/quillora_theme.h"
#include "core/widgets/app_sheet.h"
#include "core/widgets/icon_view.h"
#include "core/widgets/interface_texts.h"
#include "core/widgets/kit.h"
#include "core/widgets/picker_field.h"
#include "core/widgets/retire_widget.h"
#include "core/widgets/snack_bar.h"
#include "features/guidance/presentation/guidance_providers.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace quillora::guidance {

namespace {

// The category code is the option's value, the one that setCategory() receives and addNote() gets;
// the label only serves the display.
QList<widgets::PickerOption<QString>> wellbeingOptions()
{
    QList<widgets::PickerOption<QString>> options;
    for (const QString& code : wellbeingCategories())
        options.append({code, wellbeingCategoryLabel(code), {}, {}});
    return options;
}

// Every widget of the row is a child of the row, so deleting the row, or the body that holds it,
// frees them all. The text column has stretch 1 and takes the spare width, which pushes the author
// to the right edge.
QWidget* noteRow(const WellbeingNote& note, QWidget* parent)
{
    auto* row = new QWidget(parent);
    row->setObjectName(u"guidanceNote"_s);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 4, 0, 4);
    layout->setSpacing(12);
    layout->addWidget(
        new widgets::IconView(u"sticky_note_2"_s, 20, theme::ColorRole::onSurfaceVariant, row), 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* title
        = widgets::makeLabel(widgets::uiTexts().guidanceNoteMeta(wellbeingCategoryLabel(note.category), note.writtenOn),
            theme::TextStyle::titleSmall, row);
    title->setObjectName(u"guidanceNoteTitle"_s);
    texts->addWidget(title);
    auto* text = widgets::makeLabel(note.note, theme::TextStyle::bodyMedium, row);
    text->setObjectName(u"guidanceNoteText"_s);
    text->setWordWrap(true);
    texts->addWidget(text);
    layout->addLayout(texts, 1);
    auto* author = widgets::makeLabel(note.author, theme::TextStyle::bodySmall, row);
    author->setObjectName(u"guidanceNoteAuthor"_s);
    widgets::setTone(author, widgets::Tone::muted);
    layout->addWidget(author, 0, Qt::AlignTop);
    return row;
}

} // namespace

// The parameters are moved into the members first, so the body has to read m_pupil and not the
// emptied pupil.
NotesSheet::NotesSheet(CaseStudent pupil, QString schoolId, QString userId, QWidget* parent)
    : QWidget(parent)
    , m_pupil(std::move(pupil))
    , m_schoolId(std::move(schoolId))
    , m_userId(std::move(userId))
{
    setObjectName(u"guidanceNotesSheet"_s);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    auto* klass = widgets::makeLabel(m_pupil.className, theme::TextStyle::bodySmall, this);
    klass->setObjectName(u"guidanceNotesClass"_s);
    column->addWidget(klass);
    column->addWidget(widgets::makeDivider(this));
    // The picker starts on m_category, so what it shows and what add() would save agree even when
    // the user never touches it.
    auto* category = new widgets::PickerField<QString>(
        &widgets::UiTexts::guidanceCategoryLabel, [this](const QString& value) { setCategory(value); },
        wellbeingOptions(), m_category, {}, this);
    category->setObjectName(u"guidanceNoteCategory"_s);
    column->addWidget(category);
    column->addWidget(
        widgets::makeLabel(&widgets::UiTexts::guidanceWellbeingNoteLabel, theme::TextStyle::labelLarge, this));
    m_text = new QPlainTextEdit(this);
    m_text->setObjectName(u"guidanceNoteField"_s);
    // The field grows from two to three text lines plus 16 pixels: with a line spacing of 20 it
    // stays between 56 and 76 pixels high.
    const int line = m_text->fontMetrics().lineSpacing();
    m_text->setMinimumHeight(2 * line + 16);
    m_text->setMaximumHeight(3 * line + 16);
    column->addWidget(m_text);
    m_add = widgets::makeButton(&widgets::UiTexts::guidanceAddNote, widgets::ButtonVariant::filled, this);
    m_add->setObjectName(u"guidanceAddNote"_s);
    m_add->setIcon(theme::Icon::icon(u"add"_s, theme::ColorRole::onPrimary));
    connect(m_add, &QPushButton::clicked, this, &NotesSheet::add);
    column->addWidget(m_add, 0, Qt::AlignRight);
    column->addWidget(widgets::makeDivider(this));
    m_list = new QVBoxLayout;
    m_list->setSpacing(4);
    column->addLayout(m_list);
    // showNotes() adds to m_list, so this subscription has to come after that layout is created.
    state::watch(
        this, wellbeingNotesProvider(m_pupil.id), [this](const state::AsyncValue<QList<WellbeingNote>>& notes) {
            m_notes = notes;
            showNotes();
        });
}

// Replaces the whole list body on each call. Exactly one of four states is shown, tested in this
// order: error, no value yet, empty list, notes.
void NotesSheet::showNotes()
{
    widgets::retireWidget(m_listBody);
    auto* body = new QWidget(this);
    body->setObjectName(u"guidanceNotes"_s);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    m_listBody = body;
    m_list->addWidget(body);
    // Testing the error first means that a failure is shown in place of any list.
    if (m_notes.hasError()) {
        auto* error = widgets::makeLabel(m_notes.errorMessage(), theme::TextStyle::bodyMedium, body);
        error->setWordWrap(true);
        column->addWidget(error);
    } else if (!m_notes.valueOrNull()) {
        auto* bar = new QProgressBar(body);
        // A range of 0 to 0 turns the bar into Qt's busy indicator, as there is no progress to
        // measure.
        bar->setRange(0, 0);
        bar->setTextVisible(false);
        bar->setMaximumHeight(4);
        column->addWidget(bar);
    } else if (m_notes.value().isEmpty()) {
        auto* none = widgets::makeLabel(&widgets::UiTexts::guidanceNoNotesYet, theme::TextStyle::bodyMedium, body);
        none->setObjectName(u"guidanceNoNotes"_s);
        widgets::setTone(none, widgets::Tone::muted);
        column->addWidget(none);
    } else {
        for (const WellbeingNote& note : m_notes.value())
            column->addWidget(noteRow(note, body));
    }
}

// Changes the flag and the button together. The flag is needed besides the button because add() is
// public and can be called without a click.
void NotesSheet::setSaving(bool saving)
{
    m_saving = saving;
    m_add->setEnabled(!saving);
}

void NotesSheet::add()
{
    // Text of blanks only counts as empty, and the trimmed text is what gets saved: "  Met parents
    // " becomes "Met parents".
    const QString note = m_text->toPlainText().trimmed();
    if (note.isEmpty() || m_saving)
        return;
    setSaving(true);
    // The coroutine takes its data as parameters, which are copied into its frame. Captures would
    // live in the lambda object, which may be gone once the coroutine has suspended.
    async::run(
        [](QPointer<NotesSheet> self, QString schoolId, QString studentId, QString userId, QString category,
            QString note) -> QCoro::Task<> {
            // Holding the shared pointer keeps the repository alive across both awaits, even if
            // the sheet is closed meanwhile.
            const auto repository = state::scopeFor(self).read(guidanceRepositoryProvider);
            // Keeping the exception for later lets success and failure share the check for a
            // closed sheet and the end of the saving state.
            std::exception_ptr failure;
            try {
                auto looking = repository->personIdForAuth(userId);
                const std::optional<QString> personId = co_await std::move(looking);
                auto adding = repository->addNote(schoolId, studentId, personId, category, note);
                co_await std::move(adding);
            } catch (...) {
                failure = std::current_exception();
            }
            // The sheet may have been destroyed during the awaits; the QPointer is then null and
            // no widget may be touched.
            if (!self)
                co_return;
            self->setSaving(false);
            if (failure) {
                widgets::showErrorMessage(self, errors::FriendlyError::from(failure, widgets::uiTexts()).oneLine());
                co_return;
            }
            self->m_text->clear();
        }(QPointer<NotesSheet>(this), m_schoolId, m_pupil.id, m_userId, m_category, note),
        u"wellbeing note"_s);
}

// The builder captures its own copies of the pupil and the ids, so it does not depend on the
// caller's variables when it runs.
QCoro::Task<> openNotesSheet(QWidget* context, CaseStudent pupil, QString schoolId, QString userId)
{
    const widgets::SheetContentBuilder content
        = [pupil, schoolId, userId](widgets::AppSheet&) -> QWidget* { return new NotesSheet(pupil, schoolId, userId); };
    auto showing = widgets::showAppSheet(context, pupil.name, content);
    co_await std::move(showing);
}

} // namespace quillora::guidance
