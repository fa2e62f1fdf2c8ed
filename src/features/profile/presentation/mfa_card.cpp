/*
 * Shows the state of two-step sign-in and runs the steps that change it. The providers deliver the
 * factors; the watch callback keeps a copy in m_factors, and render() rebuilds the lower part of
 * the card from that copy and m_busy. enroll() and remove() do not edit the copy: they call the
 * repository and then invalidate the provider, whose next answer brings the new list. Both are
 * coroutines during which the card may be destroyed, so they ask a guarded pointer before touching
 * it again.
 */
#include "features/profile/presentation/mfa_card.h"

#include "core/async/run.h"
#include "core/errors/friendly_error.h"
#include "core/state/watch.h"
#include "core/widgets/confirm_action.h"
#include "core/widgets/icon_view.h"
#include "core/widgets/interface_texts.h"
#include "core/widgets/kit.h"
#include "core/widgets/snack_bar.h"
#include "features/profile/data/mfa_repository.h"
#include "features/profile/presentation/mfa_setup_sheet.h"
#include "features/profile/presentation/profile_providers.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace quillora::profile {

namespace {

// Empties a layout and its nested layouts. The widgets go through deleteLater() because a button
// may be among them whose click is still being handled: enroll() calls render() from inside that
// click.
void clearLayout(QLayout* layout)
{
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* widget = item->widget())
            widget->deleteLater();
        else if (QLayout* inner = item->layout())
            clearLayout(inner);
        // For a nested layout the item is the layout object itself, so it has to be emptied before
        // this delete.
        delete item;
    }
}

} // namespace

MfaCard::MfaCard(QWidget* parent)
    : QFrame(parent)
{
    setObjectName(u"mfa_card"_s);
    setFrameShape(QFrame::StyledPanel);
    auto* column = new QVBoxLayout(this);
    column->setSpacing(8);
    auto* heading = new QHBoxLayout;
    heading->addWidget(new widgets::IconView(u"shield"_s, 22, theme::ColorRole::primary, this));
    m_title = widgets::makeLabel(QString(), theme::TextStyle::titleMedium, this);
    heading->addWidget(m_title, 1);
    column->addLayout(heading);
    m_subtitle = widgets::makeLabel(QString(), theme::TextStyle::bodySmall, this);
    m_subtitle->setWordWrap(true);
    widgets::setTone(m_subtitle, widgets::Tone::muted);
    column->addWidget(m_subtitle);
    // The part render() clears and refills; heading and subtitle lie outside it and stay in place.
    m_state = new QVBoxLayout;
    column->addLayout(m_state);
    widgets::bindText(m_title, &widgets::UiTexts::securityTitle);
    widgets::bindText(m_subtitle, &widgets::UiTexts::securitySubtitle);
    // The card says what it is and that it is loading before its factors first answer.
    render();

    state::watch(this, mfaFactorsProvider, [this](const state::AsyncValue<QList<MfaFactor>>& factors) {
        m_factors = factors;
        render();
    });
}

void MfaCard::changeEvent(QEvent* event)
{
    // The status line and the error are plain strings fixed when drawn, so they need a new
    // render() in the new language.
    if (event->type() == QEvent::LanguageChange)
        render();
    QFrame::changeEvent(event);
}

// Draws exactly one of four states, tested in this order: error, loading, off, on. It starts from
// an empty layout each time, so any change of m_factors or m_busy is shown by calling it again.
void MfaCard::render()
{
    const widgets::UiTexts& texts = widgets::uiTexts();
    clearLayout(m_state);
    // Tested before hasValue(), since a failure without a value would otherwise be drawn as still
    // loading.
    if (m_factors.hasError()) {
        auto* error = widgets::makeLabel(
            texts.commonCouldNotComplete(m_factors.errorMessage()), theme::TextStyle::bodySmall, this);
        error->setObjectName(u"mfa_error"_s);
        error->setWordWrap(true);
        widgets::setTone(error, widgets::Tone::error);
        m_state->addWidget(error);
        return;
    }
    if (!m_factors.hasValue()) {
        auto* bar = new QProgressBar(this);
        // An empty range makes the bar a busy indicator without a percentage.
        bar->setRange(0, 0);
        bar->setMaximumHeight(4);
        bar->setTextVisible(false);
        m_state->addWidget(bar);
        return;
    }
    // Only confirmed factors count: one confirmed and one unconfirmed give a single row, and an
    // unconfirmed one alone still reads as off.
    QList<MfaFactor> verified;
    for (const MfaFactor& factor : m_factors.value()) {
        if (factor.verified)
            verified.append(factor);
    }
    auto* line = new QHBoxLayout;
    line->addWidget(new widgets::IconView(
        verified.isEmpty() ? u"lock_open"_s : u"verified_user"_s, 20, theme::ColorRole::onSurfaceVariant, this));
    auto* status = widgets::makeLabel(
        verified.isEmpty() ? texts.securityMfaOff() : texts.securityMfaOn(), theme::TextStyle::bodyMedium, this);
    status->setObjectName(u"mfa_status"_s);
    if (!verified.isEmpty())
        widgets::setBold(status);
    line->addWidget(status, 1);
    m_state->addLayout(line);
    const QPointer<MfaCard> self(this);
    if (verified.isEmpty()) {
        auto* turnOn = widgets::makeButton(&widgets::UiTexts::securityAddFactor, widgets::ButtonVariant::filled, this);
        turnOn->setObjectName(u"mfa_turn_on"_s);
        turnOn->setIcon(theme::Icon::icon(u"add_moderator"_s, theme::ColorRole::onPrimary));
        turnOn->setEnabled(!m_busy);
        // Tests m_busy again besides the disabled button, so a second enrolment cannot start from
        // here while one runs.
        connect(turnOn, &QPushButton::clicked, this, [self] {
            if (self && !self->m_busy)
                async::run(self->enroll(), u"two-step enrolment"_s);
        });
        m_state->addWidget(turnOn, 0, Qt::AlignLeft);
        return;
    }
    for (const MfaFactor& factor : verified) {
        auto* row = new QHBoxLayout;
        auto* name = widgets::makeLabel(factor.friendlyName, theme::TextStyle::bodyMedium, this);
        name->setObjectName(u"mfa_factor_name"_s);
        row->addWidget(name, 1);
        auto* turnOff
            = widgets::makeButton(&widgets::UiTexts::securityRemoveFactor, widgets::ButtonVariant::text, this);
        turnOff->setObjectName(u"mfa_turn_off"_s);
        turnOff->setProperty("factorId", factor.id);
        turnOff->setEnabled(!m_busy);
        // Copied because `factor` refers into the local list, which is gone by the time the button
        // is clicked.
        const QString id = factor.id;
        connect(turnOff, &QPushButton::clicked, this, [self, id] {
            if (self && !self->m_busy)
                async::run(self->remove(id), u"two-step removal"_s);
        });
        row->addWidget(turnOff);
        m_state->addLayout(row);
    }
}

// Creates a factor, lets the user confirm it in the setup sheet and removes it again if they
// cancel. Failures are collected as text and shown at the end, where m_busy is also reset.
QCoro::Task<> MfaCard::enroll()
{
    const QPointer<MfaCard> self(this);
    state::ProviderScope& scope = state::scopeFor(this);
    // A shared pointer of its own, also copied into `verify`, keeps the repository alive across
    // the waits even if the provider drops it.
    const std::shared_ptr<const MfaRepository> repository = scope.read(mfaRepositoryProvider);
    // Set and drawn before the first wait, so the buttons are already disabled while the service
    // answers.
    m_busy = true;
    render();
    QString failure;
    try {
        QCoro::Task<MfaEnrollment> enrolling = repository->enrollTotp();
        const MfaEnrollment enrollment = co_await std::move(enrolling);
        if (!self)
            co_return;
        const QString factorId = enrollment.factorId;
        const VerifyCode verify
            = [repository, factorId](QString code) { return repository->verifyEnrollment(std::move(code), factorId); };
        QCoro::Task<bool> setting = showMfaSetupSheet(this, enrollment, verify);
        const bool confirmed = co_await std::move(setting);
        // False means no code was accepted, so the factor just created is taken back.
        if (confirmed) {
            if (self)
                widgets::showTransientMessage(self, widgets::uiTexts().securityEnrollSuccess());
        } else {
            // Has its own try so that a failed clean-up after Cancel does not land in the outer
            // catch and appear as a failed enrolment.
            try {
                QCoro::Task<> removing = repository->remove(factorId);
                co_await std::move(removing);
            } catch (...) {
                // A factor left unconfirmed lapses on the service by itself.
            }
        }
        // Makes the watch deliver the new list, which is what switches the card from off to on. It
        // is skipped when creating the factor or the sheet throws.
        scope.invalidate(mfaFactorsProvider);
    } catch (...) {
        failure = errors::shownFailure(std::current_exception(), widgets::uiTexts(), u"two-step sign-in"_s);
    }
    if (!self)
        co_return;
    // A null string means nothing failed; the same convention serves remove().
    if (!failure.isNull())
        widgets::showTransientMessage(this, widgets::uiTexts().commonCouldNotComplete(failure));
    m_busy = false;
    render();
}

// Asks for confirmation, removes the factor and reports the result. The row disappears through the
// reloaded list, not through this method.
QCoro::Task<> MfaCard::remove(QString factorId)
{
    const QPointer<MfaCard> self(this);
    state::ProviderScope& scope = state::scopeFor(this);
    const std::shared_ptr<const MfaRepository> repository = scope.read(mfaRepositoryProvider);
    const widgets::UiTexts& texts = widgets::uiTexts();
    const QString message = texts.securityRemoveConfirmBody();
    const QString title = texts.securityRemoveConfirmTitle();
    const widgets::ConfirmOptions options {.confirmLabel = texts.securityRemoveFactor()};
    QCoro::Task<bool> asking = widgets::confirmAction(this, message, title, options);
    const bool confirmed = co_await std::move(asking);
    if (!confirmed || !self)
        co_return;
    QString failure;
    try {
        QCoro::Task<> removing = repository->remove(factorId);
        co_await std::move(removing);
    } catch (...) {
        failure = errors::shownFailure(std::current_exception(), widgets::uiTexts(), u"two-step sign-in"_s);
    }
    // Runs after success and failure alike and without asking `self`, so the list reloads even if
    // the card has closed; the scope must therefore outlive the card.
    scope.invalidate(mfaFactorsProvider);
    // The catalogue of now: the language may have changed while the question was open.
    if (self)
        widgets::showTransientMessage(self,
            failure.isNull() ? widgets::uiTexts().securityRemoved()
                             : widgets::uiTexts().commonCouldNotComplete(failure));
}

} // namespace quillora::profile
