/*
 * Shows one pupil's report card: its preview, its workflow status and buttons for the steps now
 * allowed. The status, the roles and the fee hold decide the buttons; loadStatus and the hold
 * watcher each store their value and call rebuildActions. A click runs advance, which checks the
 * hold and the signer's signature, performs the step and reloads the status, so the next buttons
 * follow what the repository reports. m_busy covers the whole step and blocks an export meanwhile.
 * Without a school there is no preview, and steps and exports do nothing.
 */
#include "features/reportcards/presentation/student_report_sheet.h"

#include "core/async/run.h"
#include "core/localization/language_providers.h"
#include "core/print/print_service.h"
#include "core/state/provider_scope.h"
#include "core/state/watch.h"
#include "core/theme/metrics.h"
#include "core/widgets/interface_texts.h"
#include "core/widgets/kit.h"
#include "core/widgets/retire_widget.h"
#include "core/widgets/snack_bar.h"
#include "core/widgets/status_badge.h"
#include "core/widgets/wrap_layout.h"
#include "features/auth/presentation/current_person.h"
#include "features/finance/presentation/held_results_providers.h"
#include "features/reportcards/data/class_cards.h"
#include "features/reportcards/data/report_card_files.h"
#include "features/reportcards/domain/card_workflow_roles.h"
#include "features/reportcards/presentation/card_printing.h"
#include "features/reportcards/presentation/report_providers.h"
#include "features/reportcards/presentation/signature_check.h"
#include "features/reportcards/presentation/template_card_preview.h"
#include "l10n/app_localizations.h"
#include "quillora_domain/finance/print_hold.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace quillora::reportcards {

namespace {

// Any action not matched above the last line gets the release label, so a new action needs its own
// branch here.
QString actionLabel(const QString& action)
{
    const widgets::UiTexts& texts = widgets::uiTexts();
    if (action == u"issue")
        return texts.reportCardsPageActionIssue();
    if (action == u"sign_vp")
        return texts.reportCardsPageActionSignVicePrincipal();
    if (action == u"sign_principal")
        return texts.reportCardsPageActionSignPrincipal();
    return texts.reportCardsPageActionRelease();
}

} // namespace

StudentReportSheet::StudentReportSheet(StudentSheetInputs inputs, QWidget* parent)
    : QWidget(parent)
    , m_inputs(std::move(inputs))
{
    setObjectName(u"studentReportSheet"_s);
    const widgets::UiTexts& texts = widgets::uiTexts();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* position = widgets::makeLabel(
        texts.reportCardsPageDialogPosition(m_inputs.className, m_inputs.row.position, m_inputs.row.classSize),
        theme::TextStyle::bodySmall, this);
    position->setObjectName(u"studentSheetPosition"_s);
    position->setWordWrap(true);
    column->addWidget(position);
    column->addSpacing(8);
    if (m_inputs.schoolId) {
        const QString schoolId = *m_inputs.schoolId;
        auto* previewSlot = new QWidget(this);
        auto* previewLayout = new QVBoxLayout(previewSlot);
        previewLayout->setContentsMargins(0, 0, 0, 0);
        column->addWidget(previewSlot);
        column->addSpacing(8);
        // The preview follows the school's document language.
        state::watch(this, l10n::schoolDocumentLanguageProvider(schoolId),
            [this, schoolId, previewSlot, previewLayout](const l10n::DocumentLanguage& language) {
                // The language is part of the key, so a change of language builds a whole new
                // preview. The old one is retired first, which keeps a single card in the slot.
                CardPreviewKey key {
                    language, m_inputs.period, schoolId, m_inputs.sequenceId, m_inputs.row.studentId, m_inputs.termId};
                QWidget* shown = m_preview;
                widgets::retireWidget(shown);
                m_preview = new TemplateCardPreview(std::move(key), previewSlot);
                previewLayout->addWidget(m_preview);
            });
        // This can run before the chip and the button row exist, and rebuildActions then returns
        // early. The hold is stored first, so the call at the end of the constructor still takes
        // it into account.
        state::watch(this, finance::heldStudentIdsProvider(schoolId), [this](const QSet<QString>& held) {
            m_held = held;
            rebuildActions();
        });
    }

    auto* statusRow = new QWidget(this);
    auto* statusLayout = new widgets::WrapLayout(statusRow, 4, 4);
    statusLayout->addWidget(widgets::makeLabel(
        &widgets::UiTexts::reportCardsPageReportCardStatusLabel, theme::TextStyle::bodySmall, statusRow));
    m_chip = new widgets::StatusBadge({}, theme::ColorRole::primary, theme::denseOnWide(parent).has_value(), statusRow);
    m_chip->setObjectName(u"studentSheetStatus"_s);
    statusLayout->addWidget(m_chip);
    column->addWidget(statusRow);
    column->addSpacing(24);

    m_buttonBox = new QWidget(this);
    m_buttons = new widgets::WrapLayout(m_buttonBox, 8, 4, Qt::AlignRight);
    column->addWidget(m_buttonBox);
    // Draws the row before the status is known, so Close and the export are there while loadStatus
    // waits.
    rebuildActions();
    async::run([this]() -> QCoro::Task<> { co_await loadStatus(); }, u"report card status"_s);
}

bool StudentReportSheet::held() const
{
    // Worked out from the latest m_held on each call, so the buttons, the release and the export
    // all ask the same question. Without a school the answer is false.
    return m_inputs.schoolId
        && finance::printHoldFor(m_inputs.row.studentId, m_held) == finance::PrintHold::heldForFees;
}

void StudentReportSheet::tell(const QString& text)
{
    // Prefers the screen given in the inputs and falls back to the sheet when there is none.
    widgets::showTransientMessage(m_inputs.screen ? m_inputs.screen.data() : this, text);
}

void StudentReportSheet::rebuildActions()
{
    if (!m_chip || !m_buttons)
        return; // the hold arrives while the sheet is being made
    // The replacement works on a copy: a status "a_b" reads "a b" on the chip, while m_status
    // keeps the underscore for cardActionsFor.
    m_chip->setText(QString(m_status).replace(u'_', u' '));
    // The old buttons leave the tree at once: nothing (a click, a search by name) may find a step that no longer
    // applies while it waits to be deleted.
    while (QLayoutItem* item = m_buttons->takeAt(0)) {
        // Deleting a layout item does not delete its widget, so the widget is fetched first and
        // retired separately.
        QWidget* widget = item->widget();
        widgets::retireWidget(widget);
        delete item;
    }
    // The hold is passed in so that it can change which steps are offered; advance checks it once
    // more for a release.
    for (const QString& action : cardActionsFor(m_status, m_inputs.roles, held())) {
        QPushButton* button = widgets::makeButton(actionLabel(action), widgets::ButtonVariant::text, m_buttonBox);
        button->setObjectName(u"sheetAction_"_s + action);
        // The action is captured by value, because the loop's reference is gone by the time of a
        // click.
        connect(button, &QPushButton::clicked, this, [this, action] {
            async::run([this, action]() -> QCoro::Task<> { co_await advance(action); }, u"report card step"_s);
        });
        m_buttons->addWidget(button);
    }
    QPushButton* close = widgets::makeButton(&widgets::UiTexts::commonClose, widgets::ButtonVariant::text, m_buttonBox);
    close->setObjectName(u"sheetClose"_s);
    connect(close, &QPushButton::clicked, this, &StudentReportSheet::closeRequested);
    m_buttons->addWidget(close);
    // Added whatever the status or the hold; exportPdf itself decides whether the card may be
    // printed.
    QPushButton* exporting
        = widgets::makeButton(&widgets::UiTexts::reportCardsPageExportPdf, widgets::ButtonVariant::filled, m_buttonBox);
    exporting->setObjectName(u"sheetExportPdf"_s);
    widgets::setButtonIcon(exporting, u"picture_as_pdf"_s);
    connect(exporting, &QPushButton::clicked, this,
        [this] { async::run([this]() -> QCoro::Task<> { co_await exportPdf(); }, u"report card export"_s); });
    m_buttons->addWidget(exporting);
    // The wrapping row keeps each button whole, its icon and text included.
    for (QPushButton* button : m_buttonBox->findChildren<QPushButton*>(Qt::FindDirectChildrenOnly)) {
        // The size hint takes the style's font and padding into account only once the button is
        // polished, so this comes before the width is read.
        button->ensurePolished();
        button->setMinimumWidth(button->sizeHint().width());
        // Shown now rather than on a later turn of the event loop, so the row never stands empty between steps.
        button->show();
    }
}

QCoro::Task<> StudentReportSheet::loadStatus()
{
    const QPointer<StudentReportSheet> self(this);
    const std::shared_ptr<const ReportRepository> repository = state::scopeFor(this).read(reportRepositoryProvider);
    auto reading = repository->reportCardStatus(m_inputs.row.studentId, m_inputs.termId);
    const QString status = co_await reading;
    if (!self)
        co_return;
    // Written only after a successful read, so a failed one leaves the previous status and buttons
    // standing.
    m_status = status;
    rebuildActions();
    // Comes last, so that a listener finds the new status and its buttons already in place.
    Q_EMIT statusLoaded();
}

QCoro::Task<> StudentReportSheet::advance(QString action)
{
    if (!m_inputs.schoolId || m_busy)
        co_return;
    const QPointer<StudentReportSheet> self(this);
    // Held pupils' cards stay with the school: no release, whatever asked for it.
    if (action == u"release" && held())
        co_return;
    // Stays set until the status is reloaded at the end, so no second step can start from buttons
    // that belong to the old status.
    m_busy = true;
    // Clears m_busy on every way out from here, early returns and exceptions included. It holds a
    // QPointer because the sheet may be deleted before the coroutine ends.
    struct Done {
        QPointer<StudentReportSheet> sheet;
        ~Done()
        {
            if (sheet)
                sheet->m_busy = false;
        }
    } done {self};
    state::ProviderScope& scope = state::scopeFor(this);
    const QString schoolId = *m_inputs.schoolId;
    auto loading = auth::loadedPersonId(scope);
    // The id may be missing: readyToSign then lets the step pass, and the repository receives the
    // empty value as it is.
    const std::optional<QString> personId = co_await loading;
    if (!self)
        co_return;
    auto checking = readyToSign(this, action, personId, schoolId);
    // The answer is awaited before self is tested, because the sheet can close while the dialogs
    // are open. readyToSign can answer true after that, when the profile could not be read, so
    // both tests are needed.
    if (!co_await checking || !self)
        co_return;
    const std::shared_ptr<const ReportRepository> repository = scope.read(reportRepositoryProvider);
    if (action == u"release") {
        // The stored file and the release are one step: a card that cannot be stored stays signed as it was.
        const std::shared_ptr<const ReportCardFiles> files = scope.read(reportCardFilesProvider);
        // Read once at the moment of release, so a later change of language does not affect the
        // file being stored.
        const l10n::DocumentLanguage language = scope.read(l10n::schoolDocumentLanguageProvider(schoolId));
        // Carries a failure out of the catch block and past the check of self, since tell needs a
        // living sheet.
        bool stored = true;
        try {
            auto storing = files->store(language, schoolId, m_inputs.row.studentId, m_inputs.termId);
            co_await storing;
        } catch (...) {
            stored = false;
        }
        if (!self)
            co_return;
        // The 1 is the number of cards not stored. The step does not end here: the status is
        // reloaded below, whether or not storing worked.
        if (!stored)
            tell(widgets::uiTexts().reportCardsNotStoredForFamilies(1));
    } else {
        // Handles every step but the release. An exception is not caught here: it skips the
        // reload, while done still clears m_busy.
        auto writing = repository->advanceReportCard(action, m_inputs.row, schoolId, m_inputs.termId, personId);
        co_await writing;
        if (!self)
            co_return;
    }
    auto reloading = loadStatus();
    co_await reloading;
}

QCoro::Task<> StudentReportSheet::exportPdf()
{
    if (!m_inputs.schoolId || m_busy)
        co_return;
    const QPointer<StudentReportSheet> self(this);
    // A held card gets an explanation instead of silence, because its export button stays on the
    // sheet.
    if (held()) {
        tell(widgets::uiTexts().reportCardsHeldForFees(m_inputs.row.fullName));
        co_return;
    }
    PrintOptions options;
    options.sequenceId = m_inputs.sequenceId;
    // The sheet's pupil goes in as a list of one id. The sequence travels inside the options,
    // while the period and the term are passed beside them.
    auto printing = printCards(this,
        {*m_inputs.schoolId, m_inputs.period, {m_inputs.row.studentId}, m_inputs.termId, options,
            print::defaultPrintJobName});
    co_await printing;
}

} // namespace quillora::reportcards
