/*
 * Drives one tab of the results page. start() waits for a signed-in viewer, reads scope and
 * calendar one after the other, fills the selections still empty and calls load(). choose()
 * changes one selection, resets those that depend on it and loads again. load() turns the
 * selections into classes, a period and a subject filter, then runs the read as a coroutine. The
 * reads can end after the model is gone or after a newer choice, so their results pass a QPointer
 * or generation check before members are touched. Views follow through changed().
 */
#include "features/broadsheets/presentation/academia_page_model.h"

#include "core/async/clock.h"
#include "core/async/error_sink.h"
#include "core/async/run.h"
#include "features/broadsheets/data/academia_format.h"
#include "l10n/app_localizations.h"
#include "l10n/bilingual_text.h"

#include <QPointer>

using namespace Qt::StringLiterals;

namespace quillora::broadsheets {
namespace {

// Gives the default selection of a filter: the id of the first entry, or none for an empty list.
std::optional<QString> firstId(const auto& list)
{
    return list.isEmpty() ? std::nullopt : std::optional<QString>(list.first().id);
}

// "Class master: X", "Class masters: A: X  ·  B: Y" in the catalogue's language(s).
QString mastersLine(const l10n::AppLocalizations& catalogue, bool several, const QString& names)
{
    const QString english = several ? u"Class masters"_s : u"Class master"_s;
    const QString french = several ? u"Professeurs principaux"_s : u"Professeur principal"_s;
    // A bilingual catalogue gets both labels with slot 0 where the names go, and the names are
    // handed over separately, so they are not written into either language's text. The French text
    // has a space before its colon.
    if (isBilingual(catalogue)) {
        return l10n::mergeBilingual(
            english + u": "_s + l10n::templateSlot(0), french + u" : "_s + l10n::templateSlot(0), {names});
    }
    return catalogue.labelledText(isFrench(catalogue) ? french : english, names);
}

} // namespace

AcademiaPageModel::AcademiaPageModel(AcademiaTab tab, std::shared_ptr<const AcademiaSource> source, QObject* parent)
    : QObject(parent)
    , m_tab(tab)
    , m_source(std::move(source))
{
}

AcademiaPageModel::~AcademiaPageModel() = default;

void AcademiaPageModel::start()
{
    const std::optional<AcademiaViewer> viewer = m_source->viewer();
    if (!viewer) {
        again();
        return;
    }
    // A failed read is not retried: it reaches the error reporter and the page stays on its spinner.
    async::run(
        [this, self = QPointer(this), viewer = *viewer, source = m_source]() -> QCoro::Task<> {
            // Until the check below, the coroutine works on its captures alone; its own shared
            // pointer keeps the source alive if the model is destroyed during a read. The person
            // id comes first because the scope read needs it.
            auto findingPerson = source->personId(viewer.userId);
            const std::optional<QString> person = co_await findingPerson;
            auto readingScope = source->scope(person, viewer.roles, viewer.schoolId);
            AcademiaScope scope = co_await readingScope;
            auto readingCalendar = source->calendar(viewer.schoolId);
            AcademiaCalendar calendar = co_await readingCalendar;
            // The model may have been destroyed during the awaits, so members are touched only
            // after this check.
            if (!self)
                co_return;
            // Empty data is still applied below, so the page shows what there is while a further
            // attempt is pending. That attempt runs all the reads again.
            if ((scope.classes.isEmpty() || calendar.years.isEmpty()) && m_attempts < maxAttempts)
                again();
            m_schoolId = viewer.schoolId;
            // Only selections without a value take a default, so a choice made during the reads or
            // kept from an earlier attempt is not overwritten.
            if (!m_yearId)
                m_yearId = calendar.yearId;
            if (!m_termId)
                m_termId = calendar.termId;
            if (!m_sequenceId)
                m_sequenceId = calendar.sequenceId;
            if (!m_departmentId)
                m_departmentId = firstId(scope.departmentsFor(m_tab));
            if (!m_subjectId)
                m_subjectId = firstId(scope.subjectsFor(m_tab));
            // The subclass tab needs one definite class, since inScope() gives it nothing without
            // one. On the other tabs no class means all of them, so none is preselected there.
            if (m_tab == AcademiaTab::subclass && !m_classId)
                m_classId = firstId(scope.classesFor(m_tab));
            // Moved only now because the defaults above still read both. They must be stored
            // before load(), which treats a missing scope or calendar as nothing to show.
            m_scope = std::move(scope);
            m_calendar = std::move(calendar);
            Q_EMIT changed();
            load();
        },
        u"results page start-up"_s);
}

// Schedules one more start() after retryMs, within a limit shared by both reasons for retrying.
// The counter is read before it is raised: calls numbered 0 to 30 start a timer and call 31
// returns without one. With no viewer at all that makes 31 waits of 500 ms, about 15.5 seconds.
void AcademiaPageModel::again()
{
    m_retryTimer.reset();
    const int attempt = m_attempts++;
    if (attempt > maxAttempts)
        return;
    m_retryTimer = async::clock().startTimer(std::chrono::milliseconds(retryMs), [self = QPointer(this)] {
        if (self)
            self->start();
    });
}

// Stores the choice, then drops the selections below it that might not belong to it. It may be
// called before the start-up reads are done: load() then takes its empty branch, and start() keeps
// the value.
void AcademiaPageModel::choose(AcademiaFilter filter, const std::optional<QString>& value)
{
    switch (filter) {
    case AcademiaFilter::year: {
        m_yearId = value;
        // year() looks up m_yearId, so it must be set first. The old term id belongs to another
        // year, so the new year's first term takes its place; a year without terms, or no year,
        // leaves the term empty.
        const CalendarYear* chosen = year();
        m_termId = chosen && !chosen->terms.isEmpty() ? std::optional(chosen->terms.first().id) : std::nullopt;
        m_sequenceId.reset();
        break;
    }
    case AcademiaFilter::term:
        m_termId = value;
        m_sequenceId.reset();
        break;
    case AcademiaFilter::sequence:
        m_sequenceId = value;
        break;
    case AcademiaFilter::department:
        m_departmentId = value;
        // The chosen class may not belong to the new department. The level is kept and goes on
        // narrowing the classes.
        m_classId.reset();
        break;
    case AcademiaFilter::subject:
        m_subjectId = value;
        m_classId.reset();
        break;
    case AcademiaFilter::level:
        m_levelId = value;
        m_classId.reset();
        break;
    case AcademiaFilter::klass:
        m_classId = value;
        break;
    }
    Q_EMIT changed();
    load();
}

std::optional<QString> AcademiaPageModel::selection(AcademiaFilter filter) const
{
    switch (filter) {
    case AcademiaFilter::year:
        return m_yearId;
    case AcademiaFilter::term:
        return m_termId;
    case AcademiaFilter::sequence:
        return m_sequenceId;
    case AcademiaFilter::department:
        return m_departmentId;
    case AcademiaFilter::subject:
        return m_subjectId;
    case AcademiaFilter::level:
        return m_levelId;
    case AcademiaFilter::klass:
        return m_classId;
    }
    return std::nullopt;
}

bool AcademiaPageModel::tabAllowed() const
{
    return !m_scope || m_scope->tabs().contains(m_tab);
}

// load() leaves m_result in place when it starts and when it fails, so this can describe the
// previous sheet while another one is loading.
bool AcademiaPageModel::hasRows() const
{
    return m_result && !m_result->sheet.rows.isEmpty();
}

// The pointer leads into m_calendar and is valid only until start() stores a new calendar, so
// callers use it at once and do not keep it. Null when no year is chosen or its id is not in the
// calendar.
const CalendarYear* AcademiaPageModel::year() const
{
    if (!m_calendar || !m_yearId)
        return nullptr;
    for (const CalendarYear& year : m_calendar->years)
        if (year.id == *m_yearId)
            return &year;
    return nullptr;
}

// Searches the chosen year only: a term id from another year gives null, which period() reads as
// the whole year.
const CalendarTerm* AcademiaPageModel::term() const
{
    const CalendarYear* current = year();
    if (!current || !m_termId)
        return nullptr;
    for (const CalendarTerm& term : current->terms)
        if (term.id == *m_termId)
            return &term;
    return nullptr;
}

std::optional<AcademiaPeriod> AcademiaPageModel::period() const
{
    const CalendarYear* current = year();
    if (!current || current->terms.isEmpty())
        return std::nullopt;
    // The narrowest selection decides the kind of period, and a term id is filled in every time.
    // For a year with terms T1 and T2: no term gives annual with T1, T2 alone gives term with T2,
    // and T2 with sequence S3 gives sequence with S3 and T2.
    const CalendarTerm* chosen = term();
    if (!chosen)
        return AcademiaPeriod {tpl::ReportPeriod::annual, std::nullopt, current->terms.first().id};
    if (!m_sequenceId)
        return AcademiaPeriod {tpl::ReportPeriod::term, std::nullopt, chosen->id};
    return AcademiaPeriod {tpl::ReportPeriod::sequence, m_sequenceId, chosen->id};
}

QList<ScopeClass> AcademiaPageModel::tabClasses() const
{
    if (!m_scope)
        return {};
    if (m_tab == AcademiaTab::department)
        return m_scope->classesFor(m_tab, m_departmentId);
    if (m_tab == AcademiaTab::subjects)
        return m_scope->classesFor(m_tab, std::nullopt, m_subjectId);
    return m_scope->classesFor(m_tab);
}

// On the subclass tab exactly the chosen class counts and the level is ignored. Elsewhere level
// and class both narrow the list, and an empty selection does not restrict: level L with no class
// gives all the tab's classes of L.
QList<ScopeClass> AcademiaPageModel::inScope() const
{
    QList<ScopeClass> classes;
    for (const ScopeClass& klass : tabClasses()) {
        if (m_tab == AcademiaTab::subclass) {
            if (m_classId && klass.id == *m_classId)
                classes.append(klass);
            continue;
        }
        if ((!m_levelId || klass.levelId == *m_levelId) && (!m_classId || klass.id == *m_classId))
            classes.append(klass);
    }
    return classes;
}

// None and an empty set differ: none lets all subjects count, an empty set lets no subject count.
// The subjects tab without a chosen subject therefore returns the empty set.
std::optional<QSet<QString>> AcademiaPageModel::subjectFilter() const
{
    if (!m_scope)
        return std::nullopt;
    if (m_tab == AcademiaTab::department) {
        QSet<QString> subjects;
        for (const ScopeSubject& subject : m_scope->subjects)
            if (subject.departmentId == m_departmentId)
                subjects.insert(subject.id);
        return subjects;
    }
    if (m_tab == AcademiaTab::subjects)
        return m_subjectId ? QSet<QString> {*m_subjectId} : QSet<QString> {};
    return std::nullopt;
}

QList<AcademiaLevel> AcademiaPageModel::levels() const
{
    QList<AcademiaLevel> levels;
    QSet<QString> seen;
    for (const ScopeClass& klass : tabClasses()) {
        if (!seen.contains(klass.levelId)) {
            seen.insert(klass.levelId);
            levels.append({klass.levelId, klass.levelName});
        }
    }
    return levels;
}

// The chosen class does not narrow this list, so the other classes stay available to switch to.
QList<ScopeClass> AcademiaPageModel::classChoices() const
{
    QList<ScopeClass> classes;
    for (const ScopeClass& klass : tabClasses())
        if (!m_levelId || klass.levelId == *m_levelId)
            classes.append(klass);
    return classes;
}

void AcademiaPageModel::load()
{
    const QList<ScopeClass> classes = inScope();
    const std::optional<AcademiaPeriod> chosen = period();
    // Raised before the empty check below, so that even a choice with nothing to load outdates a
    // read still running.
    const int token = ++m_generation;
    // Nothing to read: an empty sheet is stored and counted as an outcome, so views replace the
    // old one.
    if (!m_scope || !chosen || !m_schoolId || classes.isEmpty()) {
        m_result = BroadsheetResult {};
        m_loading = false;
        ++m_outcomes;
        Q_EMIT changed();
        return;
    }
    m_loading = true;
    m_error.reset();
    m_done = 0;
    m_total = int(classes.size());
    Q_EMIT changed();
    QStringList ids;
    for (const ScopeClass& klass : classes)
        ids << klass.id;
    // The QPointer is tested before m_generation is read, since the model may be gone. If load 5
    // is running when a choice starts load 6, this turns false for 5 and its progress, sheet or
    // error is dropped.
    const auto latest = [self = QPointer(this), token] { return self && self->m_generation == token; };
    auto progress = [this, latest](int done) {
        if (!latest())
            return;
        m_done = done;
        Q_EMIT changed();
    };
    async::run(
        [this, latest, source = m_source, ids, progress, period = *chosen, school = *m_schoolId, scope = *m_scope,
            filter = subjectFilter()]() -> QCoro::Task<> {
            try {
                auto loading = source->broadsheet(ids, progress, period, school, scope, filter);
                BroadsheetResult loaded = co_await loading;
                // An overtaken load leaves without clearing m_loading, because the flag now
                // belongs to the newer load.
                if (!latest())
                    co_return;
                m_result = std::move(loaded);
            } catch (...) {
                if (!latest())
                    co_return;
                // The previous sheet stays in m_result next to the error.
                m_error = async::describeException(std::current_exception());
            }
            m_loading = false;
            ++m_outcomes;
            Q_EMIT changed();
        },
        u"results sheet load"_s);
}

// Describes the current selections, not the loaded sheet, so the two can differ while a load is
// running.
SheetHeading AcademiaPageModel::heading(const l10n::AppLocalizations& catalogue, bool report) const
{
    const QList<ScopeClass> classes = inScope();
    const std::optional<ScopeClass> single = classes.size() == 1 ? std::optional(classes.first()) : std::nullopt;

    QString place;
    // A single class gives its own name even when a level is chosen too. Otherwise the level's
    // name is taken from the first class that has it, and without a level the whole school is
    // named.
    if (single) {
        place = single->name;
    } else if (m_levelId && m_scope) {
        for (const ScopeClass& klass : m_scope->classes) {
            if (klass.levelId == *m_levelId) {
                place = klass.levelName;
                break;
            }
        }
    } else {
        place = catalogue.acScopeSchool();
    }

    std::optional<QString> unit;
    if (m_scope && m_tab == AcademiaTab::department && m_departmentId) {
        for (const ScopeDepartment& department : m_scope->departments)
            if (department.id == *m_departmentId)
                unit = department.name;
    } else if (m_scope && m_tab == AcademiaTab::subjects && m_subjectId) {
        for (const ScopeSubject& subject : m_scope->subjects)
            if (subject.id == *m_subjectId)
                unit = subject.name;
    }

    // Starts at the whole year and narrows to the term, then to the sequence; a sequence id not
    // found in the term leaves the term's name.
    QString periodLabel = catalogue.acWholeYear();
    if (const CalendarTerm* chosen = term()) {
        periodLabel = chosen->name;
        if (m_sequenceId) {
            for (const CalendarSequence& sequence : chosen->sequences)
                if (sequence.id == *m_sequenceId)
                    periodLabel = sequence.name;
        }
    }

    SheetHeading heading;
    if (report)
        heading.title = catalogue.acReportTitle();
    else if (m_tab == AcademiaTab::department)
        heading.title = catalogue.acDeptSheetTitle();
    else if (m_tab == AcademiaTab::subjects)
        heading.title = catalogue.acSubjectSheetTitle();
    else
        heading.title = catalogue.acSheetTitle();

    QStringList parts;
    const CalendarYear* chosenYear = year();
    // Empty parts are skipped so that no doubled separator appears. A year "Y", the level "Form
    // 2", no department or subject and "Term 1" give "Y / Form 2 / Term 1".
    for (const QString& part :
        {chosenYear ? chosenYear->label : QString(), place, unit.value_or(QString()), periodLabel})
        if (!part.isEmpty())
            parts << part;
    heading.subtitle = parts.join(u" / "_s);

    // One class names its master alone. Several are listed with their class names, but only on the
    // department tab or for a chosen level; blank names are left out, and the line is omitted if
    // none remain.
    if (single) {
        if (single->master && !single->master->trimmed().isEmpty())
            heading.classMaster = mastersLine(catalogue, false, *single->master);
    } else if (m_tab == AcademiaTab::department || m_levelId) {
        QStringList masters;
        for (const ScopeClass& klass : classes)
            if (klass.master && !klass.master->trimmed().isEmpty())
                masters << catalogue.labelledText(klass.name, *klass.master);
        if (!masters.isEmpty())
            heading.classMaster = mastersLine(catalogue, true, masters.join(u"  ·  "_s));
    }

    if (m_tab == AcademiaTab::department)
        heading.averageLabel = catalogue.acColDeptOnly();
    else if (m_tab == AcademiaTab::subjects)
        heading.averageLabel = catalogue.acMean();
    else
        heading.averageLabel = catalogue.acColAverage();
    // These are the two tabs where subjectFilter() sets no restriction, so their sheets cover all
    // subjects.
    heading.showDepartmentAverages = m_tab == AcademiaTab::classes || m_tab == AcademiaTab::subclass;
    return heading;
}

} // namespace quillora::broadsheets
