/*
 * Drives the class card viewer: it follows the results of the chosen class, builds the pupils'
 * documents, reads their card statuses, and prints, saves or moves the cards on. New results reach
 * onResults, which starts draw and loadStatus when the list of pupils has changed; setClass clears
 * what belongs to the old class and starts that path again. Drawing, card numbers and bulk steps
 * start from printableRows, which leaves held pupils out. The long tasks are coroutines that may
 * outlive the widget, so they check a QPointer after a wait before touching its members.
 */
#include "features/reportcards/presentation/class_cards_viewer.h"

#include "core/adaptive/window_size_watch.h"
#include "core/async/run.h"
#include "core/print/print_service.h"
#include "core/state/provider_scope.h"
#include "core/state/settled.h"
#include "core/state/watch.h"
#include "core/widgets/file_saver.h"
#include "core/widgets/interface_texts.h"
#include "core/widgets/snack_bar.h"
#include "data/media/media_providers.h"
#include "features/auth/presentation/current_person.h"
#include "features/finance/presentation/held_results_providers.h"
#include "features/reportcards/data/bulk_card_steps.h"
#include "features/reportcards/data/class_cards.h"
#include "features/reportcards/data/panel_width_store.h"
#include "features/reportcards/domain/card_choice.h"
#include "features/reportcards/domain/card_workflow_roles.h"
#include "features/reportcards/presentation/card_choice_sheet.h"
#include "features/reportcards/presentation/report_providers.h"
#include "features/reportcards/presentation/signature_check.h"
#include "features/reportcards/presentation/signature_profile_sheet.h"
#include "l10n/app_localizations.h"
#include "quillora_domain/finance/print_hold.h"

#include <QTimer>

using namespace Qt::StringLiterals;

namespace quillora::reportcards {

namespace {

// Answers at once from what is already loaded: none both while the person is still loading and
// when nobody is known. bulk and openMySignature wait for the id instead.
std::optional<QString> knownPersonId(QObject* owner)
{
    const state::AsyncValue<std::optional<QString>> person = state::scopeFor(owner).read(auth::currentPersonIdProvider);
    if (const std::optional<QString>* id = person.valueOrNull())
        return *id;
    return std::nullopt;
}

} // namespace

ClassCardsViewer::ClassCardsViewer(ClassCardsRequest request, QWidget* parent)
    : QWidget(parent)
    , m_request(std::move(request))
    , m_classId(m_request.subClassId)
    , m_language(m_request.language)
{
    setObjectName(u"classCardsViewer"_s);
    // Built for a wide window at first, as m_wide starts true; the size watch below builds it
    // again when the window turns out narrow.
    buildFrame();
    // The viewer surely exists up to the first wait; after it, self tells whether it still does.
    // With nothing stored the panel keeps its 340.
    async::run(
        [this, self = QPointer<ClassCardsViewer>(this)]() -> QCoro::Task<> {
            try {
                const std::shared_ptr<PanelWidthStore> store = state::scopeFor(this).read(panelWidthStoreProvider);
                auto reading = store->read();
                const std::optional<double> stored = co_await reading;
                if (self && stored) {
                    m_panelWidth = *stored;
                    refreshBody();
                }
            } catch (...) {
                // A width that cannot be read leaves the default.
            }
        },
        u"class cards panel width"_s);
    // The classes and the member's reach can arrive in either order, so both watches call the same
    // method, which reads the two anew.
    state::watch(this, viewerClassesProvider(m_request.schoolId),
        [this](const state::AsyncValue<QList<ViewerClass>>&) { offerClasses(); });
    state::watch(this, classesReachedProvider(m_request.schoolId),
        [this](const state::AsyncValue<ClassesReached>&) { offerClasses(); });
    new adaptive::WindowSizeWatch(this, [this](QSize size) {
        // Only crossing the limit rebuilds the frame: from 1200 to 950 nothing happens, from 950
        // to 899 the narrow frame is built.
        const bool wide = size.width() >= wideFrom;
        if (wide == m_wide && m_body)
            return;
        m_wide = wide;
        buildFrame();
    });
    followClass();
}

ClassCardsViewer::~ClassCardsViewer() = default;

QStringList ClassCardsViewer::offeredClassIds() const
{
    QStringList ids;
    for (const ViewerClass& choice : m_classes.valueOr({}))
        ids.append(choice.id);
    return ids;
}

// The level and class pickers offer the school's classes the member's roles reach.
void ClassCardsViewer::offerClasses()
{
    state::ProviderScope& scope = state::scopeFor(this);
    const state::AsyncValue<QList<ViewerClass>> all = scope.read(viewerClassesProvider(m_request.schoolId));
    const state::AsyncValue<ClassesReached> reached = scope.read(classesReachedProvider(m_request.schoolId));
    m_classes = reachedChoices(all, reached);
    refreshHeader();
}

// Empty until the results are in. The held pupils are read at the time of the call, so two calls
// can give different lists; output and bulk take the list once and keep to it.
QList<ReportRow> ClassCardsViewer::printableRows() const
{
    const QList<ReportRow> rows = m_results.hasValue() ? m_results.value() : QList<ReportRow>();
    const QSet<QString> held = state::scopeFor(const_cast<ClassCardsViewer*>(this))
                                   .read(finance::heldStudentIdsProvider(m_request.schoolId));
    return finance::splitForPrint(
        rows, held, [](const ReportRow& row) { return row.studentId; },
        [](const ReportRow& row) { return row.fullName; })
        .first;
}

// The old watches go first, so a late value of the previous class cannot land in the members. With
// m_results emptied, printableRows gives nothing until the new class has answered.
void ClassCardsViewer::followClass()
{
    delete m_codesWatch.data();
    delete m_resultsWatch.data();
    m_codes = {};
    m_results = {};
    m_codesWatch = state::watch(
        this, studentCodesProvider(m_classId), [this](const state::AsyncValue<QHash<QString, QString>>& codes) {
            m_codes = codes;
            if (m_frameBuilt)
                refreshPanel();
        });
    m_resultsWatch = state::watch(this, classResultsProvider({m_request.schoolId, m_classId, m_request.termId}),
        [this](const state::AsyncValue<QList<ReportRow>>& results) {
            m_results = results;
            onResults();
        });
}

void ClassCardsViewer::onResults()
{
    if (m_frameBuilt) {
        refreshStatusLine();
        refreshBody();
    }
    if (!m_results.hasValue())
        return;
    const QList<ReportRow> rows = printableRows();
    QStringList ids;
    for (const ReportRow& row : rows)
        ids << row.studentId;
    // Class c1 with pupils a and b gives "c1|a,b". The same pupils in the same order give the same
    // key and start nothing; a pupil added, removed or moved does.
    const QString key = m_classId + u'|' + ids.join(u',');
    if (m_drawnKey == key)
        return;
    m_drawnKey = key;
    // Put off to the next turn of the event loop, with the viewer as context, so the call is
    // dropped if the viewer is destroyed before. Pages and statuses then load independently of
    // each other.
    QTimer::singleShot(0, this, [this, rows] {
        async::run([this, rows]() -> QCoro::Task<> { co_await draw(rows); }, u"class cards"_s);
        async::run([this, rows]() -> QCoro::Task<> { co_await loadStatus(rows); }, u"class card statuses"_s);
    });
}

// Clearing comes before followClass, so results of the new class find nothing left of the old one.
// Raising m_drawGeneration makes a draw still under way discard its result.
void ClassCardsViewer::setClass(const QString& classId)
{
    if (classId == m_classId)
        return;
    m_classId = classId;
    m_ticked.clear();
    m_statuses.clear();
    m_template.reset();
    m_documents.clear();
    m_drawnKey.reset();
    ++m_drawGeneration;
    followClass();
    refreshHeader();
    refreshStatusLine();
    refreshBody();
}

// classCards is not given the language, so the documents are kept and only their pages are
// refreshed; render passes the language on when a PDF is made.
void ClassCardsViewer::setLanguage(l10n::DocumentLanguage language)
{
    if (language == m_language)
        return;
    m_language = language;
    refreshHeader();
    refreshPages();
}

void ClassCardsViewer::setTicked(const QString& studentId, bool ticked)
{
    // A second tick of the same pupil is ignored, so the size of m_ticked can serve as the count
    // in the choice sheet.
    if (ticked && !m_ticked.contains(studentId))
        m_ticked.append(studentId);
    else if (!ticked)
        m_ticked.removeAll(studentId);
    refreshPanel();
}

// The signer goes into the documents through signAs, so a change needs a new draw and not just a
// refresh of the pages.
void ClassCardsViewer::setApplySignature(bool on)
{
    if (on == m_applySignature)
        return;
    m_applySignature = on;
    refreshPanel();
    async::run([this, rows = printableRows()]() -> QCoro::Task<> { co_await draw(rows); }, u"class cards"_s);
}

void ClassCardsViewer::dragPanel(double dx)
{
    // From 340, a dx of -40 gives 380, while -300 would give 640 and stops at 600. In a narrow
    // window the width is remembered but not applied.
    m_panelWidth = std::clamp(m_panelWidth - dx, narrowestPanel, widestPanel);
    if (m_panelSlot && m_wide)
        m_panelSlot->setFixedWidth(int(std::lround(m_panelWidth)));
}

void ClassCardsViewer::endPanelDrag()
{
    async::run(
        [store = state::scopeFor(this).read(panelWidthStoreProvider), width = m_panelWidth]() -> QCoro::Task<> {
            try {
                auto writing = store->write(width);
                co_await writing;
            } catch (...) {
                // The width is kept for this screen only.
            }
        },
        u"class cards panel width"_s);
}

// Needs the switch on, a period other than the term, a signing role and a person already loaded;
// if one is lacking, the cards get no signer. Term cards are signed through bulk.
std::optional<SignAs> ClassCardsViewer::signAs() const
{
    if (!m_applySignature || m_request.period == ReportPeriod::term)
        return std::nullopt;
    const std::optional<SignerRole> role = signerRoleFor(m_request.roles);
    const std::optional<QString> personId = knownPersonId(const_cast<ClassCardsViewer*>(this));
    if (!role || !personId)
        return std::nullopt;
    return SignAs {*personId, *role};
}

// Of two overlapping draws only the later may write its result: if draw 5 resumes after draw 6 has
// begun, it ends without touching m_drawing or emitting drawn. A failure while building the cards
// is kept in m_drawError instead of leaving the coroutine.
QCoro::Task<> ClassCardsViewer::draw(QList<ReportRow> rows)
{
    const QPointer<ClassCardsViewer> self(this);
    const int generation = ++m_drawGeneration;
    m_drawing = true;
    m_template.reset();
    m_documents.clear();
    m_drawError.reset();
    refreshStatusLine();
    refreshPages();
    const std::shared_ptr<const ReportImageSource> images = state::scopeFor(this).read(reportImagesProvider);
    // self is tested first because the generation it is compared with lives in the viewer.
    const auto current = [&] { return self && generation == m_drawGeneration; };
    try {
        auto building = classCards(CardSources {images.get(), nullptr}, m_request.period, m_request.schoolId,
            m_request.sequenceId, m_classId, m_request.termId, signAs());
        ClassCards cards = co_await building;
        if (current()) {
            // The documents follow the rows, not the order classCards gives: rows a, b, c with
            // documents for c, a and d end as a, c. A pupil without a document is skipped, and so
            // is a document without a row.
            QHash<QString, qsizetype> byPupil;
            for (qsizetype i = 0; i < cards.docs.size(); ++i)
                byPupil.insert(cards.docs[i].student.id, i);
            for (const ReportRow& row : std::as_const(rows)) {
                const auto found = byPupil.constFind(row.studentId);
                if (found != byPupil.cend())
                    m_documents.append(cards.docs[*found]);
            }
            m_template = std::move(cards.layout);
        }
    } catch (const std::exception& failure) {
        if (current())
            m_drawError = QString::fromUtf8(failure.what());
    } catch (...) {
        if (current())
            m_drawError = u"unknown error"_s;
    }
    if (!current())
        co_return;
    m_drawing = false;
    refreshStatusLine();
    refreshPages();
    Q_EMIT drawn();
}

// Reads one pupil after another into a local map, so m_statuses does not hold a half-read class,
// and a failed read leaves the former statuses in place.
QCoro::Task<> ClassCardsViewer::loadStatus(QList<ReportRow> rows)
{
    const QPointer<ClassCardsViewer> self(this);
    const std::shared_ptr<const ReportRepository> repository = state::scopeFor(this).read(reportRepositoryProvider);
    const QString termId = m_request.termId;
    QHash<QString, QString> statuses;
    for (const ReportRow& row : std::as_const(rows)) {
        auto reading = repository->reportCardStatus(row.studentId, termId);
        statuses.insert(row.studentId, co_await reading);
        if (!self)
            co_return;
    }
    m_statuses = std::move(statuses);
    refreshPanel();
    Q_EMIT statusesLoaded();
}

QString ClassCardsViewer::periodLabel() const
{
    return cardPeriodLabel(widgets::uiTexts(), m_request.period);
}

// Takes the language, class and signer as they are when it is called, which for printing is when
// the dialog asks for the bytes, not when the sheet was answered.
QCoro::Task<QByteArray> ClassCardsViewer::render(QStringList studentIds)
{
    const std::shared_ptr<const ReportImageSource> images = state::scopeFor(this).read(reportImagesProvider);
    PrintOptions options;
    options.sequenceId = m_request.sequenceId;
    options.signAs = signAs();
    options.subClassId = m_classId;
    auto printing = printWithTemplate(CardSources {images.get(), nullptr}, m_language, m_request.period,
        m_request.schoolId, std::move(studentIds), m_request.termId, options);
    co_return co_await printing;
}

QCoro::Task<> ClassCardsViewer::output(bool share)
{
    const QPointer<ClassCardsViewer> self(this);
    // One list serves both the count in the sheet and the choice made from it, so a typed card
    // number means a place in the list that was counted.
    const QList<ReportRow> rows = printableRows();
    QStringList printable;
    for (const ReportRow& row : rows)
        printable << row.studentId;
    auto asking = askWhichCards(this, int(printable.size()), int(m_ticked.size()));
    const std::optional<CardChoiceAnswer> answer = co_await asking;
    if (!self || !answer)
        co_return;
    const QHash<QString, QString> codes = m_codes.hasValue() ? m_codes.value() : QHash<QString, QString>();
    const QStringList chosen = chosenPupils(answer->choice, printable, m_ticked, codes, answer->text);
    if (chosen.isEmpty()) {
        widgets::showTransientMessage(this, widgets::uiTexts().reportCardsPrintNone());
        co_return;
    }
    const QString name = periodLabel() + u".pdf"_s;
    if (!share) {
        // The bytes may be asked for after the viewer has closed; the answer is then empty instead
        // of a call on a deleted widget.
        auto printing = print::layoutPdf(
            [self, chosen]() -> QCoro::Task<QByteArray> {
                if (!self)
                    co_return QByteArray();
                auto rendering = self->render(chosen);
                co_return co_await rendering;
            },
            name);
        co_await printing;
        co_return;
    }
    auto rendering = render(chosen);
    const QByteArray pdf = co_await rendering;
    if (!self)
        co_return;
    const widgets::FileSaver save = state::scopeFor(this).read(widgets::fileSaverProvider);
    save(this, name, pdf);
}

// A call while busy, for a period other than the term, or with an action the member's roles do not
// give ends at once and emits no bulkFinished. m_busy is raised before the first wait, so a second
// call cannot slip in between.
QCoro::Task<> ClassCardsViewer::bulk(QString action)
{
    if (m_busy || m_request.period != ReportPeriod::term)
        co_return;
    // step points into this list and is read after several waits, so the list must live as long as
    // the coroutine.
    QList<BulkStep> steps = bulkStepsFor(m_request.roles);
    const auto step = std::find_if(steps.cbegin(), steps.cend(), [&](const BulkStep& s) { return s.action == action; });
    if (step == steps.cend())
        co_return;
    const QPointer<ClassCardsViewer> self(this);
    const QPointer<QWidget> host(window());
    const QList<ReportRow> rows = printableRows();
    m_busy = true;
    refreshPanel();
    state::ProviderScope& scope = state::scopeFor(this);
    const std::shared_ptr<const ReportRepository> repository = scope.read(reportRepositoryProvider);
    const std::shared_ptr<const ReportCardFiles> files = scope.read(reportCardFilesProvider);
    auto personTask = auth::loadedPersonId(state::scopeFor(this));
    const std::optional<QString> personId = co_await personTask;
    if (!self)
        co_return;
    auto checking = readyToSign(this, action, personId, m_request.schoolId);
    const bool ready = co_await checking;
    if (!self)
        co_return;
    if (!ready) {
        m_busy = false;
        refreshPanel();
        Q_EMIT bulkFinished();
        co_return;
    }
    // The language is handed over as a function: it gives the viewer's language at the time it is
    // called, or the one from the start of the run once the viewer has gone.
    BulkRun run {rows, action, step->statuses, m_statuses, m_request.schoolId, m_request.termId, personId,
        [self, fallback = m_language] { return self ? self->m_language : fallback; }};
    BulkOutcome outcome;
    try {
        auto running = runBulkStep(*repository, *files, std::move(run));
        outcome = co_await running;
    } catch (...) {
        // The flag is lowered before the error goes on; left up, it would make later bulk calls
        // end at the first check.
        if (self) {
            m_busy = false;
            refreshPanel();
        }
        throw;
    }
    if (self) {
        m_busy = false;
        refreshPanel();
    }
    if (!self)
        co_return;
    auto reloading = loadStatus(rows);
    co_await reloading;
    if (!self)
        co_return;
    // The cache is emptied before the new draw, which could otherwise get the unsigned documents
    // back. The draw is not awaited, so bulkFinished does not wait for drawn.
    if (action == u"sign_vp" || action == u"sign_principal") {
        clearClassCardsCache();
        async::run([this, rows]() -> QCoro::Task<> { co_await draw(rows); }, u"class cards"_s);
    }
    const widgets::UiTexts& texts = widgets::uiTexts();
    if (host) {
        // Failures take over the message: with 28 updated and 2 failed, only the 2 are reported.
        widgets::showTransientMessage(host,
            outcome.failed > 0 ? texts.reportCardsNotStoredForFamilies(outcome.failed)
                               : texts.reportCardsBulkDone(outcome.updated));
    }
    Q_EMIT bulkFinished();
}

// Closing the sheet without saving leaves the cache and the pages alone; a save empties the cache
// first, so the draw picks up the new signature.
QCoro::Task<> ClassCardsViewer::openMySignature()
{
    const QPointer<ClassCardsViewer> self(this);
    auto personTask = auth::loadedPersonId(state::scopeFor(this));
    const std::optional<QString> personId = co_await personTask;
    if (!self || !personId)
        co_return;
    auto showing = showSignatureProfileSheet(this, *personId, m_request.schoolId);
    const bool saved = co_await showing;
    if (!self || !saved)
        co_return;
    clearClassCardsCache();
    widgets::showTransientMessage(this, widgets::uiTexts().sigSaved());
    async::run([this, rows = printableRows()]() -> QCoro::Task<> { co_await draw(rows); }, u"class cards"_s);
}

// Made without a parent, so the returned pointer owns the viewer until the caller passes it on.
std::unique_ptr<QWidget> makeClassCardsViewer(const ClassCardsRequest& request)
{
    return std::make_unique<ClassCardsViewer>(request);
}

} // namespace quillora::reportcards
