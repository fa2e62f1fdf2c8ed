/*
 * Keeps one class's marks for one subject in memory and moves them to and from the repositories.
 * Loading runs as a chain, begin, attempt, start, loadSubjects, loadGrid, in which a step picks
 * the first class or subject and awaits the next. Typed text goes into a cell at once and is
 * stored later by a timer per cell, through saveCell and writeCell. What a running write needs
 * lives in a shared CellWrites, so it can finish without the sheet. Changes to a column reload the
 * grid afterwards, and the loading steps check that the sheet still exists before they store
 * results.
 */
#include "features/assessment/presentation/mark_sheet_state.h"

#include "core/async/clock.h"
#include "core/async/debouncer.h"
#include "core/async/run.h"
#include "core/widgets/interface_texts.h"
#include "data/local/power_sync_db.h"
#include "features/assessment/domain/mark_sheet_figures.h"
#include "features/auth/domain/role_predicates.h"
#include "l10n/app_localizations.h"
#include "quillora_domain/reportcards/report_computation.h"

#include <QPointer>
#include <QSet>
#include <QTimeZone>

using namespace Qt::StringLiterals;

namespace quillora::assessment {

using reportcards::EntryState;

// What a cell should hold once its pending write is done.
struct CellValueToStore {
    // With both values empty the cell's row is deleted, or never inserted.
    std::optional<double> score;
    std::optional<QString> remark;
};

// The stored mark ids and remarks of the sheet's cells and the writes under way. Writes hold it, so one that
// finishes after the sheet has closed still records its row. Writes of one cell run one after the other: a
// save that arrives while the cell is being written is written next, so a cell never inserts two rows.
struct CellWrites {
    // Null once the sheet is being destroyed; the write then still records its row but reports to
    // nobody.
    QPointer<MarkSheetState> owner;
    QString schoolId;
    // Whether a key is present here decides between updating a row and inserting one.
    QHash<QString, QString> markIds;
    QHash<QString, QString> remarks;
    // The newest value per cell. A later save overwrites it, and writeCell reads it at the start
    // of each round.
    QHash<QString, CellValueToStore> wanted;
    QSet<QString> writing;
    QSet<QString> again;
    // Counts cells being written, not rounds. With two cells under way, the first to finish leaves
    // 1 and does not report "saved"; the second does.
    int running = 0;
};

// Stores the wanted value of one cell and repeats while newer ones arrive. If 12 is being inserted
// when 13 is saved, the second call only marks the key in `again`; the first call then goes round
// once more, finds the new id and updates that row to 13.
QCoro::Task<> MarkSheetState::writeCell(std::shared_ptr<CellWrites> writes, QString key)
{
    if (writes->writing.contains(key)) {
        writes->again.insert(key);
        co_return;
    }
    writes->writing.insert(key);
    ++writes->running;
    if (writes->owner)
        writes->owner->setSaveState(SaveState::saving);
    const MarkSheetRepository repository;
    bool failed = false;
    do {
        // Cleared before the value is read: a save that arrives during the write below sets it
        // again and so forces another round. Clearing it after the write would lose that save.
        writes->again.remove(key);
        const CellValueToStore value = writes->wanted.value(key);
        const std::optional<QString> markId
            = writes->markIds.contains(key) ? std::optional(writes->markIds.value(key)) : std::nullopt;
        try {
            // A remark alone keeps the row alive. Only a cell with neither score nor remark has
            // its row deleted, and one that never had a row needs no write at all.
            if (value.score || value.remark) {
                if (!markId) {
                    auto inserting = repository.insertMark(
                        writes->schoolId, columnOfKey(key), studentOfKey(key), value.score, value.remark);
                    const QString id = co_await inserting;
                    writes->markIds.insert(key, id);
                } else {
                    auto updating = repository.updateMark(*markId, value.score, value.remark);
                    co_await updating;
                }
            } else if (markId) {
                auto deleting = repository.deleteMark(*markId);
                co_await deleting;
                writes->markIds.remove(key);
            }
        } catch (...) {
            failed = true;
        }
    } while (writes->again.contains(key));
    writes->writing.remove(key);
    --writes->running;
    // The bookkeeping above belongs to the shared object and is finished first; everything below
    // touches the sheet.
    if (!writes->owner)
        co_return;
    if (failed)
        writes->owner->m_failedCells.insert(key);
    else
        writes->owner->m_failedCells.remove(key);
    if (failed)
        writes->owner->setSaveState(SaveState::error);
    else if (writes->running == 0)
        writes->owner->setSaveState(SaveState::saved);
}

namespace {

bool isLeader(const QStringList& roles)
{
    return roles.contains(u"principal"_s) || roles.contains(u"proprietor"_s) || roles.contains(u"vice_principal"_s);
}

// The whole trimmed text must be a number with a decimal point: " 12.5 " gives 12.5, while "12,5"
// and an empty text give nothing.
std::optional<double> number(const QString& text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    if (!ok)
        return std::nullopt;
    return value;
}

} // namespace

// The texts come through a function that is called at each use, so a message is taken from the
// interface texts current at that moment.
MarkSheetState::MarkSheetState(QObject* parent)
    : MarkSheetState([]() -> const l10n::AppLocalizations& { return widgets::uiTexts(); }, parent)
{
}

MarkSheetState::MarkSheetState(Texts texts, QObject* parent)
    : QObject(parent)
    , m_texts(std::move(texts))
    , m_writes(std::make_shared<CellWrites>())
{
    m_writes->owner = this;
}

// May be called again. The raised generation makes attempts and timers of an earlier call stop,
// and `who` is kept because each attempt asks it afresh.
void MarkSheetState::begin(std::function<std::optional<MarkSheetUser>()> who)
{
    m_who = std::move(who);
    m_retryCount = 0;
    m_retryTimer.reset();
    async::run(attempt(++m_beginGeneration), u"mark sheet start"_s);
}

// Counts as successful only once at least one class is loaded. No user, a database that is not
// ready or an empty class list all lead to another try after retryDelay. The first try is not
// counted, so a limit of 3 would allow four tries in all.
QCoro::Task<> MarkSheetState::attempt(quint64 generation)
{
    QPointer<MarkSheetState> self(this);
    const std::optional<MarkSheetUser> user = m_who ? m_who() : std::nullopt;
    if (user && local::powerSyncReady) {
        auto starting = start(*user);
        co_await starting;
        // A newer begin owns the retry count and the timer by now, so an outdated attempt must not
        // touch them.
        if (!self || generation != m_beginGeneration)
            co_return;
        if (!m_classes.isEmpty())
            co_return;
    }
    if (m_retryCount >= retryLimit)
        co_return;
    ++m_retryCount;
    m_retryTimer = async::clock().startTimer(retryDelay, [this, generation] {
        if (generation == m_beginGeneration)
            async::run(attempt(generation), u"mark sheet start"_s);
    });
}

MarkSheetState::~MarkSheetState()
{
    // The pending edits are written; the writes outlive the sheet through m_writes, and tell a sheet that is
    // going nothing.
    m_writes->owner = nullptr;
    // The guard in the timer callbacks still passes here: Qt clears a QPointer in the QObject
    // destructor, which runs after this body.
    for (auto& [key, timer] : m_saveTimers)
        timer->flush();
}

// The order of the reads matters: the class listing is filtered by the person and the view-all
// right, so both must be set before it, and loadGrid later needs the term.
QCoro::Task<> MarkSheetState::start(MarkSheetUser user)
{
    if (!local::powerSyncReady)
        co_return;
    m_schoolId = user.schoolId;
    m_writes->schoolId = user.schoolId;
    m_roles = user.roles;
    m_authUserId = user.authUserId;
    m_canViewAll = auth::canViewAllAcademics(m_roles);
    QPointer<MarkSheetState> self(this);
    std::optional<QString> personId = user.personId;
    if (!personId) {
        auto person = m_repository.personIdFor(user.authUserId);
        personId = co_await person;
        if (!self)
            co_return;
    }
    m_personId = personId;
    auto term = m_repository.termOf(user.schoolId);
    const std::optional<QString> termId = co_await term;
    if (!self)
        co_return;
    m_termId = termId;
    auto listing = m_scope.subClasses(m_canViewAll, m_personId, user.schoolId);
    const QList<repositories::SubClassScope> classes = co_await listing;
    if (!self)
        co_return;
    m_classes = classes;
    // Nothing of an earlier sheet may stay visible. The empty list is also what tells attempt to
    // try again.
    if (classes.isEmpty()) {
        m_classId.reset();
        m_subjects.clear();
        m_offeringId.reset();
        m_columns.clear();
        m_students.clear();
    }
    // Announced before the subjects load, so the class list can already be shown during that wait.
    Q_EMIT changed();
    if (!classes.isEmpty()) {
        m_classId = classes.first().id;
        auto loading = loadSubjects(classes.first().id);
        co_await loading;
    }
}

// Waiting edits are written before anything is cleared, because saveCell looks the column up in
// m_columns and would skip every cell once that list is empty. Without a class id the sheet simply
// stays empty.
QCoro::Task<> MarkSheetState::chooseClass(std::optional<QString> classId)
{
    QPointer<MarkSheetState> self(this);
    auto flushing = flushPending();
    co_await flushing;
    if (!self)
        co_return;
    m_classId = classId;
    m_subjects.clear();
    m_columns.clear();
    m_students.clear();
    m_offeringId.reset();
    Q_EMIT changed();
    if (classId) {
        auto loading = loadSubjects(*classId);
        co_await loading;
    }
}

QCoro::Task<> MarkSheetState::loadSubjects(QString classId)
{
    QPointer<MarkSheetState> self(this);
    auto listing = m_scope.offerings(m_canViewAll, m_personId, classId);
    const QList<repositories::OfferingScope> offerings = co_await listing;
    if (!self)
        co_return;
    m_subjects.clear();
    for (const repositories::OfferingScope& offering : offerings)
        m_subjects.append(MarkSubject {offering.subjectId, offering.name, offering.offeringId});
    // Left unset until loadGrid has finished, so addColumn and writeColumn do nothing in the
    // meantime.
    m_offeringId.reset();
    m_columns.clear();
    m_students.clear();
    Q_EMIT changed();
    if (!m_subjects.isEmpty()) {
        auto loading = loadGrid(m_subjects.first().offeringId);
        co_await loading;
    }
}

// Saves the cells whose timers are still waiting, one after the other. The keys are collected
// first because an edit made during a wait can add to m_saveTimers, which would upset a loop
// running over it.
QCoro::Task<> MarkSheetState::flushPending()
{
    QStringList pending;
    for (const auto& [key, timer] : m_saveTimers) {
        if (timer->isPending())
            pending.append(key);
    }
    QPointer<MarkSheetState> self(this);
    for (const QString& key : pending) {
        if (!self)
            co_return;
        // The timer is looked up again after each wait, and cancelled so that it does not save the
        // same text a second time.
        if (const auto timer = m_saveTimers.find(key); timer != m_saveTimers.end())
            timer->second->cancel();
        auto saving = saveCell(key);
        co_await saving;
    }
}

// Call it only after flushPending, since it discards the texts and remarks that saveCell reads.
// The `wanted`, `writing` and `again` entries stay, because a loop still running in writeCell
// depends on them.
void MarkSheetState::dropCells()
{
    m_saveTimers.clear();
    m_cellTexts.clear();
    m_refusedCells.clear();
    m_failedCells.clear();
    m_writes->markIds.clear();
    m_writes->remarks.clear();
    m_focusedCell.reset();
}

// Serves both for opening a subject and for reading the sheet again after a change to a column.
// The results are gathered in locals and put into the members together after the last wait, so no
// view sees new columns beside old pupils.
QCoro::Task<> MarkSheetState::loadGrid(QString offeringId)
{
    QPointer<MarkSheetState> self(this);
    // Edits of the old sheet that were still waiting are written before the sheet is read again.
    auto flushing = flushPending();
    co_await flushing;
    if (!self)
        co_return;
    dropCells();

    auto columnsReading = m_repository.columns(offeringId, m_termId);
    const QList<MarkColumn> columns = co_await columnsReading;
    auto placeReading = m_repository.placeOf(offeringId);
    const OfferingPlace place = co_await placeReading;
    QList<repositories::SequenceRow> sequences;
    // Without a term there are no sequences and so no entry states, and locked then reports every
    // column as open.
    if (m_termId) {
        auto sequencesReading = m_sequenceRepository.term(*m_termId);
        sequences = co_await sequencesReading;
    }
    QList<repositories::SequenceReopen> reopens;
    if (m_classId) {
        auto reopensReading = m_sequenceRepository.reopensFor(*m_classId);
        reopens = co_await reopensReading;
    }
    auto pupilsReading = m_repository.pupils(offeringId);
    const QList<MarkStudent> students = co_await pupilsReading;
    QList<QString> columnIds;
    for (const MarkColumn& column : columns)
        columnIds.append(column.id);
    auto marksReading = m_repository.marks(columnIds);
    const QList<StoredMark> marks = co_await marksReading;
    // The id is passed along because m_offeringId still names the previous sheet, or none, at this
    // point.
    auto access = resolveWriteAccess(offeringId);
    const bool canWrite = co_await access;
    if (!self)
        co_return;

    m_windows = entryWindows(sequences);
    const QList<reportcards::SequenceReopen> grants = entryReopens(reopens);
    const reportcards::EntryPlace entryPlace {
        place.levelId.value_or(QString()), m_classId.value_or(QString()), place.subjectId.value_or(QString())};
    // One instant serves all sequences. The states are not recomputed as time passes, only by the
    // next load.
    const QDateTime now = async::clock().now();
    m_entryStates.clear();
    for (const repositories::SequenceRow& sequence : sequences)
        m_entryStates.insert(
            sequence.id, reportcards::SequenceStatus::entry(m_windows, grants, sequence.id, entryPlace, now));
    // A row with a remark but no score shows an empty cell, yet its id is recorded, so a mark
    // typed later updates that row instead of inserting a second one.
    for (const StoredMark& mark : marks) {
        const QString key = cellKey(mark.studentId, mark.assessmentId);
        m_writes->markIds.insert(key, mark.id);
        m_cellTexts.insert(key, mark.score ? MarkSheetFigures::storedText(*mark.score) : QString());
        if (!mark.remark.isEmpty())
            m_writes->remarks.insert(key, mark.remark);
    }
    m_offeringId = offeringId;
    m_sequences = sequences;
    m_levelId = place.levelId;
    m_subjectId = place.subjectId;
    m_columns = columns;
    m_students = students;
    m_canWrite = canWrite;
    m_saveState = SaveState::idle;
    Q_EMIT changed();
}

// Roles that may edit any marks are settled without a query. Otherwise the answer combines the
// roles with owning the offering and being master of the chosen class; without a class the latter
// counts as no.
QCoro::Task<bool> MarkSheetState::resolveWriteAccess(QString offeringId)
{
    if (auth::canEditAnyMarks(m_roles))
        co_return true;
    if (!local::powerSyncReady)
        co_return false;
    auto owning = m_scope.ownsOffering(offeringId, m_personId);
    const bool owns = co_await owning;
    bool master = false;
    if (m_classId) {
        auto mastering = m_scope.isClassMaster(m_personId, *m_classId);
        master = co_await mastering;
    }
    co_return auth::canEditMarksFor(m_roles, master, owns);
}

// The pointer leads into m_columns and is valid only until that list changes, so do not keep it
// across a wait.
const MarkColumn* MarkSheetState::columnOf(const QString& key) const
{
    const QString columnId = columnOfKey(key);
    for (const MarkColumn& column : m_columns) {
        if (column.id == columnId)
            return &column;
    }
    return nullptr;
}

// Reads the text as typed against the column's maximum. Saving, the figures and the problem text
// all use this result, so they agree on what counts as a mark. A key of an unknown column counts
// as empty, not as an error.
grading::MarkParse MarkSheetState::eval(const QString& key) const
{
    const MarkColumn* column = columnOf(key);
    if (!column)
        return grading::MarkParse::empty;
    return grading::evaluateMark(m_cellTexts.value(key), column->max);
}

std::optional<QString> MarkSheetState::remark(const QString& key) const
{
    if (!m_writes->remarks.contains(key))
        return std::nullopt;
    return m_writes->remarks.value(key);
}

// Keeps the raw text, even when it is no mark, and leaves storing it to the cell's own timer, so
// typing in one cell does not delay another. saveCell reads the text when the timer fires: "1"
// followed quickly by "15" stores 15.
void MarkSheetState::edit(const QString& key, const QString& text)
{
    m_cellTexts.insert(key, text);
    Q_EMIT changed();
    auto& timer = m_saveTimers[key];
    if (!timer) {
        timer = std::make_unique<async::Debouncer>(saveDelay, [self = QPointer(this), key] {
            if (self)
                async::run(self->saveCell(key), u"mark sheet save"_s);
        });
    }
    timer->trigger();
}

void MarkSheetState::focusIn(const QString& key)
{
    m_focusedCell = key;
    Q_EMIT changed();
}

// Rewrites a valid mark in its normal form when the cell is left; text that is no mark stays as
// typed so it can be corrected. No save starts here, as the edit that brought the text has set its
// own timer.
void MarkSheetState::focusOut(const QString& key)
{
    const MarkColumn* column = columnOf(key);
    if (!column)
        return;
    const grading::MarkParse parse = grading::evaluateMark(m_cellTexts.value(key), column->max);
    if (!parse.error && parse.value) {
        const QString normal = MarkSheetFigures::normalText(*parse.value);
        if (normal != m_cellTexts.value(key))
            m_cellTexts.insert(key, normal);
    }
    Q_EMIT changed();
}

// Saves without the typing delay. The two references are read only before the wait, since the
// caller's strings may be gone afterwards.
QCoro::Task<> MarkSheetState::setRemark(const QString& key, const QString& remark)
{
    const QString trimmed = remark.trimmed();
    // A remark of blanks only is removed. If the cell has no mark either, the save below deletes
    // its row.
    if (trimmed.isEmpty())
        m_writes->remarks.remove(key);
    else
        m_writes->remarks.insert(key, trimmed);
    // The save below takes the typed mark along, so the waiting one is no longer needed.
    if (auto timer = m_saveTimers.find(key); timer != m_saveTimers.end())
        timer->second->cancel();
    auto saving = saveCell(key);
    co_await saving;
    Q_EMIT changed();
}

// The first problem that holds wins. Unreadable text comes first because it is judged on what the
// cell shows now, while the other two come from the last attempt to save.
std::optional<QString> MarkSheetState::cellProblem(const QString& key) const
{
    if (eval(key).error)
        return m_texts().gradesCellNotAMark();
    if (m_refusedCells.contains(key))
        return m_texts().gradesCellNotSaved();
    if (m_failedCells.contains(key))
        return m_texts().gradesSaveStateError();
    return std::nullopt;
}

QCoro::Task<> MarkSheetState::saveCell(QString key)
{
    const MarkColumn* column = columnOf(key);
    if (!column)
        co_return;
    // Typing reached a cell its save may not store: the cell says so rather than show a mark that is not kept.
    if (!cellWritable(column->id)) {
        m_refusedCells.insert(key);
        Q_EMIT changed();
        co_return;
    }
    m_refusedCells.remove(key);
    const grading::MarkParse parse = eval(key);
    // The stored mark stays as it was until the text can be read; cellProblem tells the user
    // meanwhile.
    if (parse.error)
        co_return;
    // Passed along even when only the mark changed: writeCell hands both values to the repository
    // and deletes a row that has neither.
    std::optional<QString> remarkText;
    if (m_writes->remarks.contains(key))
        remarkText = m_writes->remarks.value(key);
    m_writes->wanted.insert(key, CellValueToStore {parse.value, remarkText});
    auto writing = writeCell(m_writes, key);
    co_await writing;
}

void MarkSheetState::setSaveState(SaveState state)
{
    // Several cells that start saving together report the same state; only the first report causes
    // a refresh.
    if (m_saveState == state)
        return;
    m_saveState = state;
    Q_EMIT changed();
}

std::optional<reportcards::EntryState> MarkSheetState::entryState(const QString& sequenceId) const
{
    if (!m_entryStates.contains(sequenceId))
        return std::nullopt;
    return m_entryStates.value(sequenceId);
}

// A column counts as open when it has no sequence, when its sequence is not among those loaded for
// the term, or when the id is unknown.
bool MarkSheetState::locked(const QString& columnId) const
{
    for (const MarkColumn& column : m_columns) {
        if (column.id != columnId)
            continue;
        if (!column.sequenceId || !m_entryStates.contains(*column.sequenceId))
            return false;
        return MarkSheetFigures::locksEntry(m_entryStates.value(*column.sequenceId));
    }
    return false;
}

std::optional<QString> MarkSheetState::lockText(const QString& columnId) const
{
    if (!locked(columnId))
        return std::nullopt;
    return m_texts().gradesLocked();
}

// Offers only sequences whose state does not lock entry. If there are none, it sends a notice and
// returns nothing, so the caller has no choice to show.
std::optional<ColumnChoice> MarkSheetState::columnChoice()
{
    ColumnChoice choice;
    QList<QString> ids;
    for (const repositories::SequenceRow& sequence : m_sequences) {
        const EntryState state = m_entryStates.value(sequence.id, EntryState::unscheduled);
        if (MarkSheetFigures::locksEntry(state))
            continue;
        choice.openSequences.append(sequence);
        ids.append(sequence.id);
    }
    if (choice.openSequences.isEmpty()) {
        Q_EMIT notice(m_texts().gradesNoOpenSequence());
        return std::nullopt;
    }
    const reportcards::EntryPlace place {
        m_levelId.value_or(QString()), m_classId.value_or(QString()), m_subjectId.value_or(QString())};
    QList<reportcards::SequenceWindow> windows;
    for (const reportcards::SequenceWindow& window : m_windows) {
        if (ids.contains(window.sequenceId))
            windows.append(window);
    }
    choice.preselected = reportcards::SequenceStatus::defaultSequence(windows, ids, place, async::clock().now());
    // The list cannot be empty here because of the early return above, so the first open sequence
    // is there to fall back on.
    if (!choice.preselected)
        choice.preselected = ids.first();
    // Numbered by the columns present: with three on the sheet the suggestion ends in 4.
    choice.suggestedName = m_texts().gradesSequenceLabel() + u' ' + QString::number(m_columns.size() + 1);
    return choice;
}

// Checks the request again, as the sheet may have changed since the choice was offered, and ends
// without a message when it no longer fits.
QCoro::Task<> MarkSheetState::addColumn(ColumnRequest request)
{
    if (!m_offeringId || !m_schoolId || !m_canWrite)
        co_return;
    // Points into m_sequences, which the reload replaces, so it is used only before the first
    // wait.
    const repositories::SequenceRow* sequence = nullptr;
    for (const repositories::SequenceRow& row : m_sequences) {
        if (row.id == request.sequenceId)
            sequence = &row;
    }
    // A new column always belongs to a sequence of the term that is open for entry, one sequence mark each.
    if (!sequence || MarkSheetFigures::locksEntry(m_entryStates.value(sequence->id, EntryState::unscheduled)))
        co_return;
    for (const MarkColumn& column : m_columns) {
        if (request.sequenceMark && column.seq && column.sequenceId == sequence->id)
            co_return;
    }
    const QString trimmed = request.name.trimmed();
    QString name = trimmed.isEmpty() ? u"Assessment"_s : trimmed;
    // A sequence mark takes its sequence's name, whatever was typed.
    if (request.sequenceMark)
        name = sequence->name;
    // A maximum that is not a number becomes 20.
    const NewAssessment column {*m_schoolId, *m_offeringId, m_termId, sequence->id, name,
        number(request.maxText).value_or(20.0), request.sequenceMark};
    const QString offeringId = *m_offeringId;
    QPointer<MarkSheetState> self(this);
    auto inserting = m_repository.insertAssessment(column);
    co_await inserting;
    if (!self)
        co_return;
    auto loading = loadGrid(offeringId);
    co_await loading;
}

// Runs one change to a column and reads the sheet again, so that texts, maximum and figures match
// the stored column. It returns the lock text when refused, and nothing both after a write and
// when the user may not write or no subject is open. The function object lives in this coroutine's
// frame, so what it captured lasts until the write is done.
QCoro::Task<std::optional<QString>> MarkSheetState::writeColumn(QString columnId, std::function<QCoro::Task<>()> write)
{
    if (const std::optional<QString> refusal = lockText(columnId))
        co_return refusal;
    if (!m_canWrite || !m_offeringId)
        co_return std::nullopt;
    const QString offeringId = *m_offeringId;
    QPointer<MarkSheetState> self(this);
    auto writing = write();
    co_await writing;
    if (self) {
        auto loading = loadGrid(offeringId);
        co_await loading;
    }
    co_return std::nullopt;
}

// Calls `prepare` for each pupil's cell; it changes the cell in memory and returns whether to save
// it. Cells are saved one at a time, and the sheet is checked before each `prepare`, because the
// callers' functions capture `this`.
QCoro::Task<std::optional<QString>> MarkSheetState::saveColumnCells(
    QString columnId, std::function<bool(const QString& key)> prepare)
{
    if (const std::optional<QString> refusal = lockText(columnId))
        co_return refusal;
    if (!m_canWrite)
        co_return std::nullopt;
    QPointer<MarkSheetState> self(this);
    // A copy, since a reload during one of the waits may replace m_students.
    const QList<MarkStudent> students = m_students;
    for (const MarkStudent& student : students) {
        if (!self)
            co_return std::nullopt;
        const QString key = cellKey(student.id, columnId);
        if (!prepare(key))
            continue;
        if (const auto timer = m_saveTimers.find(key); timer != m_saveTimers.end())
            timer->second->cancel();
        auto saving = saveCell(key);
        co_await saving;
    }
    if (self)
        Q_EMIT changed();
    co_return std::nullopt;
}

QCoro::Task<std::optional<QString>> MarkSheetState::renameColumn(QString columnId, QString name)
{
    // An empty name writes nothing, but a locked column still gives its refusal; setMax and
    // fillColumn treat unusable input alike.
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        co_return lockText(columnId);
    auto writing = writeColumn(columnId, [this, columnId, trimmed] { return m_repository.rename(columnId, trimmed); });
    co_return co_await writing;
}

QCoro::Task<std::optional<QString>> MarkSheetState::setMax(QString columnId, QString maxText)
{
    const std::optional<double> max = number(maxText);
    if (!max || *max <= 0)
        co_return lockText(columnId);
    auto writing = writeColumn(columnId, [this, columnId, max] { return m_repository.setMax(columnId, *max); });
    co_return co_await writing;
}

QCoro::Task<std::optional<QString>> MarkSheetState::setRule(QString columnId, QString rule, QString bestNText)
{
    // Turned into the enum and back, so the repository receives a name from sequenceRuleName
    // rather than the raw text.
    const reportcards::SequenceRuleKind kind = reportcards::sequenceRuleKindNamed(rule);
    std::optional<int> bestN;
    if (kind == reportcards::SequenceRuleKind::best) {
        bool ok = false;
        const int n = bestNText.trimmed().toInt(&ok);
        // At least one test must count: "3" gives 3, while "0", "x" and an empty text give 1.
        // Other rules carry no number.
        bestN = ok && n >= 1 ? n : 1;
    }
    auto writing = writeColumn(columnId, [this, columnId, kind, bestN] {
        return m_repository.setRule(columnId, reportcards::sequenceRuleName(kind), bestN);
    });
    co_return co_await writing;
}

QCoro::Task<std::optional<QString>> MarkSheetState::deleteColumn(QString columnId)
{
    auto writing = writeColumn(columnId, [this, columnId] { return m_repository.deleteAssessment(columnId); });
    co_return co_await writing;
}

QCoro::Task<std::optional<QString>> MarkSheetState::fillColumn(QString columnId, QString valueText)
{
    const std::optional<double> value = number(valueText);
    if (!value)
        co_return lockText(columnId);
    const QString text = MarkSheetFigures::fillText(*value);
    auto saving = saveColumnCells(columnId, [this, text](const QString& key) {
        // Only blank cells are filled. Text that is no mark counts as content and stays.
        if (!m_cellTexts.value(key).trimmed().isEmpty())
            return false;
        m_cellTexts.insert(key, text);
        return true;
    });
    co_return co_await saving;
}

// Removes the remarks as well as the texts; a remark left behind would make writeCell keep the row
// instead of deleting it.
QCoro::Task<std::optional<QString>> MarkSheetState::clearColumn(QString columnId)
{
    auto saving = saveColumnCells(columnId, [this](const QString& key) {
        m_cellTexts.insert(key, QString());
        m_writes->remarks.remove(key);
        return true;
    });
    co_return co_await saving;
}

// Works on the texts as typed, so the figures follow each keystroke before anything is stored.
SheetFigures MarkSheetState::figures() const
{
    return MarkSheetFigures::sheet(m_columns, m_students,
        [this](const QString& student, const MarkColumn& column) { return eval(cellKey(student, column.id)).value; });
}

std::optional<double> MarkSheetState::computed(const QString& studentId, const MarkColumn& column) const
{
    return MarkSheetFigures::computed(studentId, column, m_columns,
        [this](const QString& student, const MarkColumn& test) { return eval(cellKey(student, test.id)).value; });
}

std::optional<double> MarkSheetState::studentAverage(const QString& studentId) const
{
    return MarkSheetFigures::studentAverage(studentId, m_columns,
        [this](const QString& student, const MarkColumn& column) { return eval(cellKey(student, column.id)).value; });
}

// Computes every pupil's average anew on each call. For a class of 40 that is 41 averages, and
// 1640 if asked for each pupil in turn.
int MarkSheetState::rankOf(const QString& studentId) const
{
    QList<std::optional<double>> averages;
    for (const MarkStudent& student : m_students)
        averages.append(studentAverage(student.id));
    return MarkSheetFigures::rank(studentAverage(studentId), averages);
}

std::optional<double> MarkSheetState::classAverage(const QString& columnId) const
{
    for (const MarkColumn& column : m_columns) {
        if (column.id == columnId) {
            return MarkSheetFigures::classAverage(column, m_students,
                [this](const QString& student, const MarkColumn& c) { return eval(cellKey(student, c.id)).value; });
        }
    }
    return std::nullopt;
}

bool MarkSheetState::canReopen() const
{
    return isLeader(m_roles);
}

QDateTime MarkSheetState::defaultReopenEnd() const
{
    const QDateTime now = async::clock().now();
    // 259200 seconds are three days: opened on Monday at 08:00 UTC, the proposal is Thursday at
    // 08:00 UTC.
    return QDateTime::fromSecsSinceEpoch(now.toSecsSinceEpoch() + 259200, QTimeZone::utc());
}

// Returns false when the user may not reopen, when school or class is missing, or when the sheet
// closed during the person lookup; true means the grant was made. A blank reason is passed on as
// none.
QCoro::Task<bool> MarkSheetState::reopen(QString sequenceId, QDateTime until, QString reason)
{
    if (!canReopen() || !m_schoolId || !m_classId)
        co_return false;
    const QString trimmed = reason.trimmed();
    const std::optional<QString> why = trimmed.isEmpty() ? std::nullopt : std::optional(trimmed);
    const std::optional<QString> offeringId = m_offeringId;
    QPointer<MarkSheetState> self(this);
    // The person may have arrived on the device since the sheet opened: the grant names who made it.
    if (!m_personId && !m_authUserId.isEmpty()) {
        auto person = m_repository.personIdFor(m_authUserId);
        const std::optional<QString> found = co_await person;
        if (!self)
            co_return false;
        m_personId = found;
    }
    auto granting = m_sequenceRepository.reopen(
        *m_schoolId, sequenceId, *m_classId, m_subjectId, until.toUTC(), why, m_personId.value_or(QString()));
    co_await granting;
    // Entry states are computed only in loadGrid, so without this reload the columns would stay
    // locked on screen.
    if (self && offeringId) {
        auto loading = loadGrid(*offeringId);
        co_await loading;
    }
    co_return true;
}

} // namespace quillora::assessment
