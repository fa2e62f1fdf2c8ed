/*
 * Edits one school year: its name, its dates and the dates of its terms. What the user picks is
 * kept apart from the stored row, in m_yearStart, m_yearEnd and two hashes keyed by term id, until
 * save() checks it and writes it in one call. refresh() is the step that carries this state into
 * the widgets, so the other methods change state first and call it last. m_dirty decides what a
 * newly arrived row may do: while it is set, the user's entries win over the stored values.
 */
#include "features/academics/presentation/year_editor.h"

#include "core/async/run.h"
#include "core/state/provider_scope.h"
#include "core/theme/icon.h"
#include "core/widgets/adaptive_form.h"
#include "core/widgets/chip.h"
#include "core/widgets/interface_texts.h"
#include "core/widgets/kit.h"
#include "core/widgets/progress_spinner.h"
#include "core/widgets/snack_bar.h"
#include "features/academics/data/calendar_repository.h"
#include "features/academics/presentation/calendar_date_field.h"
#include "features/academics/presentation/term_sequences.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace quillora::academics {

namespace {

// Reads an ISO day such as "2025-09-02". A text that is no real day, such as "2025-02-30", gives
// an invalid QDate and is treated like a missing date, so callers have one empty case to handle.
std::optional<QDate> parsed(const std::optional<QString>& text)
{
    if (!text)
        return std::nullopt;
    const QDate date = QDate::fromString(*text, Qt::ISODate);
    return date.isValid() ? std::optional(date) : std::nullopt;
}

// The reverse of parsed(): a missing date becomes an empty string.
QString isoDay(const std::optional<QDate>& date)
{
    return date ? date->toString(Qt::ISODate) : QString();
}

// An exception_ptr can be looked into only by throwing it again. The pointer must not be null, so
// callers test it first. Something thrown that is not a std::exception has no text to offer and
// gives an empty string.
QString errorText(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& failure) {
        return QString::fromUtf8(failure.what());
    } catch (...) {
        return QString();
    }
}

// Keeps the order of the terms, so comparing two of these lists also notices terms that changed
// places.
QList<QString> termIds(const YearRow& row)
{
    QList<QString> ids;
    for (const TermRow& term : row.terms)
        ids << term.id;
    return ids;
}

// The least width of the status column in the wide layout. That column has no stretch of its own,
// so without this it would be only as wide as the chip or button it happens to hold.
constexpr int statusWidth = 150;

} // namespace

QString calendarIssueText(domain::CalendarIssue issue)
{
    const widgets::UiTexts& texts = widgets::uiTexts();
    // There is no default case, which lets the compiler warn when an issue is added without a
    // text. The return below the switch covers a value outside the enum.
    switch (issue) {
    case domain::CalendarIssue::yearDatesMissing:
        return texts.calendarIssueYearDatesMissing();
    case domain::CalendarIssue::yearEndsBeforeStart:
        return texts.calendarIssueYearEndsBeforeStart();
    case domain::CalendarIssue::termDatesMissing:
        return texts.calendarIssueTermDatesMissing();
    case domain::CalendarIssue::termEndsBeforeStart:
        return texts.calendarIssueTermEndsBeforeStart();
    case domain::CalendarIssue::termOutsideYear:
        return texts.calendarIssueTermOutsideYear();
    case domain::CalendarIssue::termsOverlap:
        return texts.calendarIssueTermsOverlap();
    }
    return {};
}

// Starts hidden and shows itself only while there are messages, so an editor without problems
// keeps no room for it.
CalendarErrors::CalendarErrors(QWidget* parent)
    : QWidget(parent)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    m_text = widgets::makeLabel({}, theme::TextStyle::bodySmall, this);
    m_text->setObjectName(u"calendarErrorsText"_s);
    m_text->setWordWrap(true);
    QFont font = m_text->font();
    // Comes to 9.375 points. Only the size is changed, on a copy of the label's font.
    font.setPointSizeF(12.5 * 0.75);
    m_text->setFont(font);
    widgets::setTone(m_text, widgets::Tone::error);
    column->addWidget(m_text);
    hide();
}

// Puts each message on its own line. An empty list clears the text and hides the whole widget.
void CalendarErrors::setMessages(const QStringList& messages)
{
    m_messages = messages;
    m_text->setText(messages.join(u'\n'));
    setVisible(!messages.isEmpty());
}

YearEditor::YearEditor(YearRow row, CalendarProps props, bool wide, QWidget* parent)
    : QWidget(parent)
    , m_row(std::move(row))
    , m_props(std::move(props))
    , m_wide(wide)
{
    setObjectName(u"yearEditor_"_s + m_row.id);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // The order matters: buildTerms() places its widgets in the card and the layouts made by
    // buildCard(), and refresh() shows the dates that load() has read from the row.
    buildCard();
    buildTerms();
    load();
    refresh();
}

// The card and the year's own fields are made once: whatever changes later (the roles, the stored values, even
// the terms) updates them in place, so nothing the user is typing or picking is taken from under them.
void YearEditor::buildCard()
{
    const widgets::UiTexts& texts = widgets::uiTexts();
    m_card = new QFrame(this);
    m_card->setObjectName(u"yearCard"_s);
    m_card->setProperty("card", true);
    layout()->addWidget(m_card);
    auto* column = new QVBoxLayout(m_card);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(10);

    m_label = new widgets::AdaptiveTextField({.label = texts.calendarYearName()}, m_card);
    m_label->setObjectName(u"calendarYearName"_s);
    m_label->setText(m_row.label);
    // textEdited is sent for typing but not for setText(), so filling the field from the stored
    // row does not mark the editor as dirty.
    connect(m_label->lineEdit(), &QLineEdit::textEdited, this, [this] { edited(); });
    m_current = new widgets::Chip({texts.calendarCurrent(), u"check_circle"_s, {}, {}}, m_card);
    m_current->setObjectName(u"calendarYearCurrent"_s);
    // Made without a date: the handler writes a pick into the editor's state, and refresh() sets
    // what the field shows.
    m_starts = new CalendarDateField(
        texts.calendarYearStarts(), std::nullopt,
        [this](QDate day) {
            m_yearStart = day;
            edited();
        },
        true, false, m_card);
    m_starts->setObjectName(u"calendarYearStarts"_s);
    m_ends = new CalendarDateField(
        texts.calendarYearEnds(), std::nullopt,
        [this](QDate day) {
            m_yearEnd = day;
            edited();
        },
        true, false, m_card);
    m_ends->setObjectName(u"calendarYearEnds"_s);
    m_errors = new CalendarErrors(m_card);
    m_errors->setObjectName(u"calendarYearErrors"_s);

    if (m_wide) {
        // The grid exists only in the wide layout and m_termRows only in the narrow one.
        // buildTerms() tells the two apart by which pointer is set. The first three columns share
        // the spare width equally, and the terms use the same columns as the year, so the dates
        // line up.
        m_grid = new QGridLayout;
        m_grid->setHorizontalSpacing(12);
        for (int c = 0; c < 3; ++c)
            m_grid->setColumnStretch(c, 3);
        m_grid->setColumnMinimumWidth(3, statusWidth);
        column->addLayout(m_grid);
        m_grid->addWidget(m_label, 0, 0);
        m_grid->addWidget(m_starts, 0, 1);
        m_grid->addWidget(m_ends, 0, 2);
        m_grid->addWidget(m_current, 0, 3, Qt::AlignLeft | Qt::AlignVCenter);
        m_grid->addWidget(m_errors, 1, 0, 1, 4);
    } else {
        auto* nameRow = new QHBoxLayout;
        column->addLayout(nameRow);
        nameRow->addWidget(m_label, 1);
        nameRow->addWidget(m_current, 0, Qt::AlignVCenter);
        auto* dates = new QHBoxLayout;
        column->addLayout(dates);
        dates->addWidget(m_starts, 1);
        dates->addWidget(m_ends, 1);
        column->addWidget(m_errors);
        m_termRows = new QVBoxLayout;
        m_termRows->setContentsMargins(0, 0, 0, 0);
        m_termRows->setSpacing(10);
        column->addLayout(m_termRows);
    }

    m_save = widgets::makeButton(&widgets::UiTexts::calendarSave, widgets::ButtonVariant::filled, m_card);
    m_save->setObjectName(u"calendarSave"_s);
    connect(m_save, &QPushButton::clicked, this, [this] { async::run(save(), u"school calendar"_s); });
    if (m_wide)
        column->addWidget(m_save, 0, Qt::AlignRight);
    else
        column->addWidget(m_save);
}

// One group of views per term of the row, replacing the previous ones (the terms of a year change only when
// another device adds or removes one).
void YearEditor::buildTerms()
{
    // Deleted at once and not later, because a deleted widget leaves its layout immediately. The
    // clean-up at the end of this method recognises old row layouts by their being empty.
    for (QWidget* widget : std::as_const(m_termWidgets))
        delete widget;
    m_termWidgets.clear();
    m_terms.clear();
    const widgets::UiTexts& texts = widgets::uiTexts();
    // Records a widget for deletion at the next rebuild. Only direct children of the card go
    // through it: the chip and the button inside status are deleted with their parent, and listing
    // them too would delete them twice.
    const auto made = [this](auto* widget) {
        m_termWidgets << widget;
        return widget;
    };
    for (qsizetype position = 0; position < m_row.terms.size(); ++position) {
        const TermRow& term = m_row.terms[position];
        TermViews views;
        // The handlers below capture this copy of the id. The reference to the term would not
        // survive the next setRow().
        const QString termId = term.id;
        views.name = made(widgets::makeLabel(termLabel(term, position), theme::TextStyle::titleSmall, m_card));
        views.name->setObjectName(u"termName_"_s + termId);
        // Holds the chip and the button in one place, since refresh() never shows both: the chip
        // marks the current term, the button stands at the others.
        auto* status = made(new QWidget(m_card));
        views.current = new widgets::Chip({texts.calendarCurrent(), u"check_circle"_s, {}, {}}, status);
        views.current->setObjectName(u"termCurrent_"_s + termId);
        views.makeCurrent
            = widgets::makeButton(&widgets::UiTexts::calendarMakeCurrent, widgets::ButtonVariant::text, status);
        views.makeCurrent->setObjectName(u"termMakeCurrent_"_s + termId);
        connect(views.makeCurrent, &QPushButton::clicked, this,
            [this, termId] { async::run(makeCurrent(termId), u"school calendar"_s); });
        auto* statusRow = new QHBoxLayout(status);
        statusRow->setContentsMargins(0, 0, 0, 0);
        statusRow->addWidget(views.current);
        statusRow->addWidget(views.makeCurrent);
        statusRow->addStretch(1);
        views.starts = made(new CalendarDateField(
            texts.calendarTermStarts(), std::nullopt,
            [this, termId](QDate day) {
                m_termStarts[termId] = day;
                edited();
            },
            true, false, m_card));
        views.starts->setObjectName(u"termStarts_"_s + termId);
        views.ends = made(new CalendarDateField(
            texts.calendarTermEnds(), std::nullopt,
            [this, termId](QDate day) {
                m_termEnds[termId] = day;
                edited();
            },
            true, false, m_card));
        views.ends->setObjectName(u"termEnds_"_s + termId);
        views.errors = made(new CalendarErrors(m_card));
        views.errors->setObjectName(u"termErrors_"_s + termId);
        views.sequences
            = made(new TermSequences(m_props.schoolId, m_row.id, termId, m_props.canManageSequences, m_card));
        if (m_grid) {
            m_grid->addWidget(views.name, m_nextGridRow, 0);
            m_grid->addWidget(views.starts, m_nextGridRow, 1);
            m_grid->addWidget(views.ends, m_nextGridRow, 2);
            m_grid->addWidget(status, m_nextGridRow, 3);
            m_grid->addWidget(views.errors, m_nextGridRow + 1, 0, 1, 4);
            m_grid->addWidget(views.sequences, m_nextGridRow + 2, 0, 1, 4);
            // Each term takes three grid rows: name, dates and status, then errors, then
            // sequences. A term that starts at row 2 puts its errors in row 3 and its sequences in
            // row 4, and the next one starts at row 5. A rebuild goes on counting from here
            // instead of using the earlier rows again.
            m_nextGridRow += 3;
        } else {
            m_termRows->addWidget(made(widgets::makeDivider(m_card)));
            auto* nameRow = new QHBoxLayout;
            m_termRows->addLayout(nameRow);
            nameRow->addWidget(views.name, 1);
            nameRow->addWidget(status, 0);
            auto* dates = new QHBoxLayout;
            m_termRows->addLayout(dates);
            dates->addWidget(views.starts, 1);
            dates->addWidget(views.ends, 1);
            m_termRows->addWidget(views.errors);
            m_termRows->addWidget(views.sequences);
        }
        m_terms.insert(termId, views);
    }
    if (m_termRows) {
        // The emptied row layouts of the previous terms go with them.
        for (int i = m_termRows->count() - 1; i >= 0; --i) {
            QLayoutItem* item = m_termRows->itemAt(i);
            // The loop runs backwards because takeAt() moves the later items forward. The layouts
            // of the new terms hold widgets and are kept.
            if (item->layout() && item->layout()->count() == 0)
                delete m_termRows->takeAt(i);
        }
    }
}

// Takes over a row that was stored or changed elsewhere. The term widgets are rebuilt only when
// the terms themselves differ; otherwise the existing ones are updated in place.
void YearEditor::setRow(const YearRow& row)
{
    // Has to be compared before m_row is replaced, while buildTerms() needs the new row and so
    // comes after.
    const bool termsChanged = termIds(row) != termIds(m_row);
    m_row = row;
    if (termsChanged) {
        buildTerms();
        if (m_dirty) {
            // The user's entries stay; a term that was not there yet starts with its stored dates.
            loadTerms();
            // The problems may name a term that no longer exists, and they were found for another
            // set of terms.
            m_problems.clear();
        }
    }
    if (!m_dirty)
        load();
    refresh();
}

// The right to manage sequences is separate from the right to edit the dates, so it is handed to
// each term's sequences, while refresh() applies canEdit.
void YearEditor::setProps(const CalendarProps& props)
{
    m_props = props;
    for (const TermViews& views : std::as_const(m_terms))
        views.sequences->setMayManage(props.canManageSequences);
    refresh();
}

void YearEditor::load()
{
    m_yearStart = parsed(m_row.startsOn);
    m_yearEnd = parsed(m_row.endsOn);
    // loadTerms() keeps whatever the hashes already hold, so they must be emptied first for the
    // stored dates to be read again.
    m_termStarts.clear();
    m_termEnds.clear();
    loadTerms();
    // The text is set only if it differs, since setText() would move the cursor and clear the undo
    // history even for the same name.
    if (!m_dirty && m_label->text() != m_row.label)
        m_label->setText(m_row.label);
}

// Builds both hashes anew for the terms of the present row, preferring an entry that is already
// there. If A was picked as 2 September and the row now has A and B, A keeps 2 September, B gets
// its stored date, and a removed term C drops out. The test is contains(), so an entry that is
// present but empty stays empty.
void YearEditor::loadTerms()
{
    QHash<QString, std::optional<QDate>> starts;
    QHash<QString, std::optional<QDate>> ends;
    for (const TermRow& term : m_row.terms) {
        starts.insert(term.id, m_termStarts.contains(term.id) ? m_termStarts.value(term.id) : parsed(term.startsOn));
        ends.insert(term.id, m_termEnds.contains(term.id) ? m_termEnds.value(term.id) : parsed(term.endsOn));
    }
    m_termStarts = std::move(starts);
    m_termEnds = std::move(ends);
}

// Without a term id it gives the problems of the year itself, because two empty optionals compare
// as equal.
QStringList YearEditor::messagesFor(const std::optional<QString>& termId) const
{
    QStringList messages;
    for (const domain::CalendarProblem& problem : m_problems) {
        if (problem.termId == termId)
            messages << calendarIssueText(problem.issue);
    }
    return messages;
}

// Brings all widgets in line with the state and can be called at any time after the terms are
// built. It changes nothing but widgets.
void YearEditor::refresh()
{
    // While a save is running the fields are locked as well, so the dates shown stay the ones
    // being written.
    const bool editable = m_props.canEdit && !m_saving;
    m_label->lineEdit()->setReadOnly(!editable);
    m_label->setEnabled(editable);
    m_current->setVisible(m_row.isCurrent);
    const QStringList yearMessages = messagesFor(std::nullopt);
    for (CalendarDateField* field : {m_starts, m_ends}) {
        field->setEnabled(editable);
        field->setHasError(!yearMessages.isEmpty());
    }
    m_starts->setValue(m_yearStart);
    m_ends->setValue(m_yearEnd);
    m_errors->setMessages(yearMessages);
    for (qsizetype position = 0; position < m_row.terms.size(); ++position) {
        const TermRow& term = m_row.terms[position];
        const TermViews& views = m_terms.value(term.id);
        // value() returns empty views for an id that has none, and their pointers must not be
        // used.
        if (!views.name)
            continue;
        views.name->setText(termLabel(term, position));
        views.current->setVisible(term.isCurrent);
        views.makeCurrent->setVisible(!term.isCurrent && m_props.canEdit);
        const QStringList messages = messagesFor(term.id);
        for (CalendarDateField* field : {views.starts, views.ends}) {
            field->setEnabled(editable);
            field->setHasError(!messages.isEmpty());
        }
        views.starts->setValue(m_termStarts.value(term.id));
        views.ends->setValue(m_termEnds.value(term.id));
        views.errors->setMessages(messages);
    }
    m_save->setVisible(m_props.canEdit);
    m_save->setEnabled(!m_saving);
    m_save->setIcon(m_saving ? widgets::ProgressSpinner::icon(2, theme::ColorRole::onPrimary, m_save)
                             : theme::Icon::icon(u"check"_s, theme::ColorRole::onPrimary));
}

// Called for every change by the user. The old problems were found for dates that have just
// changed, so they are taken away; the next check happens on save.
void YearEditor::edited()
{
    m_dirty = true;
    m_problems.clear();
    refresh();
}

// Checks the dates, then writes the name, the year and all terms in a single call. Problems are
// shown beside their fields and stop the save before anything is written.
QCoro::Task<> YearEditor::save()
{
    // Turns away a second click while the first save is still running, and a call without the
    // right to edit.
    if (m_saving || !m_props.canEdit)
        co_return;
    QList<domain::TermWindow> windows;
    for (const TermRow& term : m_row.terms)
        windows.append({term.id, m_termStarts.value(term.id), m_termEnds.value(term.id)});
    m_problems = domain::AcademicCalendar::check(windows, m_yearStart, m_yearEnd);
    if (!m_problems.isEmpty()) {
        refresh();
        co_return;
    }
    const QPointer<YearEditor> self(this);
    m_saving = true;
    refresh();
    const QString typed = m_label->text().trimmed();
    // A blank name is not saved: for an entry of only spaces the stored label is sent again.
    const QString label = typed.isEmpty() ? m_row.label : typed;
    QList<TermDates> termDates;
    for (const TermRow& term : m_row.terms)
        termDates.append({term.id, isoDay(m_termStarts.value(term.id)), isoDay(m_termEnds.value(term.id))});
    const auto repository = state::scopeFor(this).read(calendarRepositoryProvider);
    const QString schoolId = m_props.schoolId;
    const QString yearId = m_row.id;
    const QString startsOn = isoDay(m_yearStart);
    const QString endsOn = isoDay(m_yearEnd);
    const school::FeePaymentMode feeMode = m_props.feeMode;
    std::exception_ptr failure;
    ChargeRedating redated;
    try {
        QCoro::Task<ChargeRedating> saving
            = repository->saveYear(schoolId, yearId, label, startsOn, endsOn, termDates, feeMode);
        redated = co_await std::move(saving);
    } catch (...) {
        // The failure is kept and dealt with after the block, so that success and failure share
        // the same test of self and the same reset of m_saving.
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    m_saving = false;
    if (failure) {
        // m_dirty stays set here, so a row that arrives after a failed save does not overwrite the
        // entries and the user can try again.
        widgets::showTransientMessage(this, widgets::uiTexts().calendarSaveFailed(errorText(failure)));
    } else {
        // From now on the next row passed to setRow() may replace the fields with the stored
        // values.
        m_dirty = false;
        widgets::showTransientMessage(this, widgets::uiTexts().calendarSaved(redated.updated));
    }
    refresh();
}

// Writes at once, apart from save(), and leaves unsaved dates alone. It does not change m_row: the
// chip moves to the new term when a row with the changed isCurrent comes through setRow(). A
// failure is reported with the same text as a failed save.
QCoro::Task<> YearEditor::makeCurrent(QString termId)
{
    const QPointer<YearEditor> self(this);
    const auto repository = state::scopeFor(this).read(calendarRepositoryProvider);
    const QString schoolId = m_props.schoolId;
    try {
        QCoro::Task<> setting = repository->setCurrentTerm(schoolId, termId);
        co_await std::move(setting);
    } catch (const std::exception& failure) {
        if (self)
            widgets::showTransientMessage(
                this, widgets::uiTexts().calendarSaveFailed(QString::fromUtf8(failure.what())));
    }
}

} // namespace quillora::academics
