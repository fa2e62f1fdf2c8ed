#pragma once

#include "features/assessment/domain/mark_sheet_figures.h"
#include "features/assessment/domain/mark_sheet_records.h"

#include "data/repositories/sequence_repository.h"
#include "data/repositories/teaching_scope.h"
#include "features/assessment/data/mark_sheet_repository.h"
#include "quillora_domain/grading/mark_input.h"
#include "quillora_domain/reportcards/sequence_status.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace quillora::async {
class Debouncer;
class Timer;
} // namespace quillora::async

namespace quillora::l10n {
class AppLocalizations;
}

namespace quillora::assessment {

// The outcome of the latest save, one for the whole sheet.
enum class SaveState { idle, saving, saved, error };

// Who opens the sheet: the active school, the signed-in user and the roles of the membership.
struct MarkSheetUser {
    QString schoolId;
    QString authUserId;
    QStringList roles;
    std::optional<QString> personId; // when known; else looked up by the auth user id
};

// What the add-column sheet offers: the sequences open for entry, in the term's order, and the preselected one.
struct ColumnChoice {
    QList<repositories::SequenceRow> openSequences;
    std::optional<QString> preselected;
    QString suggestedName; // "Sequence " and the number of columns plus 1
};

// A column to add.
struct ColumnRequest {
    QString sequenceId;
    bool sequenceMark = false;
    QString name; // tests only; "Assessment" when blank
    QString maxText = QStringLiteral("20"); // 20 when it does not read as a number
};

struct CellWrites;

// The state of the mark sheet of one class and subject in the current term, shared by its layouts: loading, the
// per-cell autosave 650 ms after the last keystroke, the columns and their figures, the entry lock and the
// leaders' reopening. It never draws; `changed` asks the screen to rebuild and `notice` carries a transient text.
// Edits still waiting for their save are written, not dropped, when the sheet reloads, changes subject or closes.
class MarkSheetState : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds saveDelay {650};
    static constexpr std::chrono::milliseconds retryDelay {500};
    static constexpr int retryLimit = 30; // tries after the first one

    // The catalogue of the texts the state gives (the lock text, notices), asked each time it is needed.
    using Texts = std::function<const l10n::AppLocalizations&()>;

    // Its texts from the interface catalogue of the moment they are needed, so that they follow a change of
    // language.
    explicit MarkSheetState(QObject* parent = nullptr);
    MarkSheetState(Texts texts, QObject* parent);
    ~MarkSheetState() override;

    // Start-up with retries: starts for the user `who` names (none while nobody is signed in with an active
    // school), and tries again every 500 ms, at most 30 more times, while there is no such user, the local
    // database is not ready or no class is found. Calling it again starts the count afresh.
    void begin(std::function<std::optional<MarkSheetUser>()> who);
    // The tries begin made so far beyond the first.
    int retryCount() const { return m_retryCount; }
    // Start-up: person, term, classes and the sheet of the first class's first subject. Nothing while the local
    // database is not ready.
    QCoro::Task<> start(MarkSheetUser user);
    QCoro::Task<> chooseClass(std::optional<QString> classId);
    // Loads (or reloads) the sheet of one offering of the chosen class.
    QCoro::Task<> loadGrid(QString offeringId);

    // Cell editing.
    void edit(const QString& key, const QString& text);
    void focusIn(const QString& key);
    void focusOut(const QString& key);
    // Sets or removes (blank text) the cell's remark and saves the cell at once.
    QCoro::Task<> setRemark(const QString& key, const QString& remark);
    QString text(const QString& key) const { return m_cellTexts.value(key); }
    std::optional<QString> remark(const QString& key) const;
    grading::MarkParse eval(const QString& key) const;
    // The one rule of the sheet's read-only state: a cell takes typing only where its save stores it (the
    // user may write marks of the sheet and the column is not locked).
    bool cellWritable(const QString& columnId) const { return m_canWrite && !locked(columnId); }
    // What the cell says about its text, none when it is fine: a text that is not a mark (nothing is stored), a
    // save refused because the cell may not be written, or a save that failed.
    std::optional<QString> cellProblem(const QString& key) const;

    // Columns. Each operation on a locked column changes nothing and gives the lock text, as does typing in it;
    // none when the operation went ahead (or was declined for a bad value).
    std::optional<QString> lockText(const QString& columnId) const;
    bool locked(const QString& columnId) const;
    // None with the notice "No sequence is open ..." when no sequence is open.
    std::optional<ColumnChoice> columnChoice();
    QCoro::Task<> addColumn(ColumnRequest request);
    QCoro::Task<std::optional<QString>> renameColumn(QString columnId, QString name);
    QCoro::Task<std::optional<QString>> setMax(QString columnId, QString maxText);
    QCoro::Task<std::optional<QString>> setRule(QString columnId, QString rule, QString bestNText);
    QCoro::Task<std::optional<QString>> fillColumn(QString columnId, QString valueText);
    QCoro::Task<std::optional<QString>> clearColumn(QString columnId);
    QCoro::Task<std::optional<QString>> deleteColumn(QString columnId);

    // Figures over the cell texts.
    std::optional<double> computed(const QString& studentId, const MarkColumn& column) const;
    std::optional<double> studentAverage(const QString& studentId) const;
    int rankOf(const QString& studentId) const;
    std::optional<double> classAverage(const QString& columnId) const;

    // Reopening: offered and accepted for principals, proprietors and vice-principals only.
    bool canReopen() const;
    // The end a reopen sheet opened now proposes: 72 hours from now, to the second.
    QDateTime defaultReopenEnd() const;
    // Grants entry to the sequence for the sheet's class and subject until `until`, then reloads; false, writing
    // nothing, for other roles or without a school or class.
    QCoro::Task<bool> reopen(QString sequenceId, QDateTime until, QString reason);

    // Every figure of one rebuild: averages, ranks, class averages and the summary.
    SheetFigures figures() const;

    std::optional<QString> schoolId() const { return m_schoolId; }
    std::optional<QString> focusedCell() const { return m_focusedCell; }
    QStringList roles() const { return m_roles; }
    std::optional<QString> personId() const { return m_personId; }
    QString authUserId() const { return m_authUserId; }
    const QList<MarkSubject>& subjects() const { return m_subjects; }
    const QList<repositories::SubClassScope>& classes() const { return m_classes; }
    const QList<MarkColumn>& columns() const { return m_columns; }
    const QList<MarkStudent>& students() const { return m_students; }
    const QList<repositories::SequenceRow>& sequences() const { return m_sequences; }
    std::optional<reportcards::EntryState> entryState(const QString& sequenceId) const;
    std::optional<QString> offeringId() const { return m_offeringId; }
    std::optional<QString> classId() const { return m_classId; }
    std::optional<QString> termId() const { return m_termId; }
    bool canWrite() const { return m_canWrite; }
    SaveState saveState() const { return m_saveState; }

Q_SIGNALS:
    void changed();
    void notice(const QString& text);

private:
    friend struct CellWrites;

    QCoro::Task<> attempt(quint64 generation);
    QCoro::Task<> loadSubjects(QString classId);
    QCoro::Task<bool> resolveWriteAccess(QString offeringId);
    QCoro::Task<> saveCell(QString key);
    // A column change: refused with the lock text on a locked column, else written, then the sheet reloads.
    QCoro::Task<std::optional<QString>> writeColumn(QString columnId, std::function<QCoro::Task<>()> write);
    // Saves, one after the other, every cell of the column that `prepare` changed (it answers false to skip one).
    QCoro::Task<std::optional<QString>> saveColumnCells(
        QString columnId, std::function<bool(const QString& key)> prepare);
    // Writes the wanted value of one cell, after any write of the same cell still under way.
    static QCoro::Task<> writeCell(std::shared_ptr<CellWrites> writes, QString key);
    // Writes every pending edit now, waiting for the writes.
    QCoro::Task<> flushPending();
    void dropCells();
    const MarkColumn* columnOf(const QString& key) const;
    void setSaveState(SaveState state);
    QString lockTextFor(const MarkColumn& column) const;

    Texts m_texts;
    std::function<std::optional<MarkSheetUser>()> m_who;
    std::unique_ptr<async::Timer> m_retryTimer;
    int m_retryCount = 0;
    quint64 m_beginGeneration = 0;
    MarkSheetRepository m_repository;
    repositories::SequenceRepository m_sequenceRepository;
    repositories::TeachingScope m_scope;

    std::optional<QString> m_schoolId;
    std::optional<QString> m_personId;
    QString m_authUserId;
    QStringList m_roles;
    bool m_canViewAll = false;
    QList<repositories::SubClassScope> m_classes;
    std::optional<QString> m_classId;
    QList<MarkSubject> m_subjects;
    std::optional<QString> m_offeringId;
    std::optional<QString> m_termId;
    QList<repositories::SequenceRow> m_sequences;
    QList<reportcards::SequenceWindow> m_windows;
    QHash<QString, reportcards::EntryState> m_entryStates;
    std::optional<QString> m_levelId;
    std::optional<QString> m_subjectId;
    QList<MarkColumn> m_columns;
    QList<MarkStudent> m_students;
    QHash<QString, QString> m_cellTexts;
    QSet<QString> m_refusedCells; // saves refused: the cell may not be written
    QSet<QString> m_failedCells; // saves the local database did not take
    std::map<QString, std::unique_ptr<async::Debouncer>> m_saveTimers;
    std::optional<QString> m_focusedCell;
    SaveState m_saveState = SaveState::idle;
    bool m_canWrite = false;
    // The stored mark ids and remarks, shared with writes that may finish after the sheet has closed.
    std::shared_ptr<CellWrites> m_writes;
};

} // namespace quillora::assessment
