/*
 * Builds a two-part review queue, schools above organizations, and runs the decisions taken on it.
 * Provider watches store the latest rows in members, and each new value rebuilds the affected
 * section from those members. A decision first asks for a reason or a confirmation where it needs
 * one, then sends the change through the platform service or the backend client, reports the
 * outcome and invalidates the provider, so that the list follows from fresh data. These steps are
 * coroutines that can outlive the page, so each one that touches the page after a wait checks a
 * QPointer first.
 */
#include "features/console/presentation/verification_page.h"

#include "core/async/run.h"
#include "core/session/backend_client.h"
#include "core/session/backend_client_provider.h"
#include "core/state/provider_scope.h"
#include "core/state/watch.h"
#include "core/widgets/app_sheet.h"
#include "core/widgets/confirm_action.h"
#include "core/widgets/interface_texts.h"
#include "core/widgets/kit.h"
#include "core/widgets/snack_bar.h"
#include "features/console/presentation/delete_permanently.h"
#include "features/console/presentation/platform_frame.h"
#include "features/school/data/school_repository.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace quillora::console {

PlatformVerificationPage::PlatformVerificationPage(QString platformRole, bool superAdmin, QWidget* parent)
    : QWidget(parent)
    , m_role(std::move(platformRole))
    , m_superAdmin(superAdmin)
{
    setObjectName(u"platformVerificationPage"_s);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* frame = new PlatformScroll(&widgets::UiTexts::platformVerificationQueue, u"verified"_s, this);
    layout->addWidget(frame);
    QVBoxLayout* body = frame->body();
    body->addWidget(widgets::makeLabel(&widgets::UiTexts::platformSchools, theme::TextStyle::titleLarge, frame));
    body->addSpacing(8);
    // Both sections are created before the watches below are registered, because the watch
    // callbacks go straight to m_schools and m_organizations.
    m_schools = new AsyncListSection(frame);
    m_schools->setObjectName(u"platformKycSchools"_s);
    body->addWidget(m_schools);
    body->addSpacing(32);
    body->addWidget(widgets::makeLabel(&widgets::UiTexts::platformOrganizations, theme::TextStyle::titleLarge, frame));
    body->addSpacing(8);
    m_organizations = new AsyncListSection(frame);
    m_organizations->setObjectName(u"platformKycOrganizations"_s);
    body->addWidget(m_organizations);

    state::watch(this, kycSchoolsProvider, [this](const state::AsyncValue<PlatformRows>& rows) {
        m_schoolRows = rows;
        showSchools();
    });
    // Documents load separately from the schools, so the arrival of either one rebuilds the school
    // list. If the documents come first, m_schoolRows is still in its initial loading state and
    // the section goes on showing that.
    state::watch(this, kycDocumentsProvider, [this](const state::AsyncValue<SchoolDocuments>& documents) {
        m_documents = documents;
        showSchools();
    });
    state::watch(this, kycOrgsProvider, [this](const state::AsyncValue<PlatformRows>& rows) {
        m_organizationRows = rows;
        showOrganizations();
    });
}

// Rebuilds the whole school section from m_schoolRows. It is called for new rows and for new
// documents, so it must work in whichever order the two arrive.
void PlatformVerificationPage::showSchools()
{
    const auto& rows = m_schoolRows;
    // Cards are built here just for a settled, non-empty result. Rows that are being reloaded take
    // the show() path below, even if they still hold an earlier value.
    if (rows.hasValue() && !rows.isLoading() && !rows.value().rows.isEmpty()) {
        // The list starts without a parent and is handed to the section by showBody(), while each
        // card gets the list as its parent and so goes when the list goes.
        auto* list = new QWidget;
        auto* column = new QVBoxLayout(list);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(12);
        for (const QJsonObject& school : rows.value().rows)
            column->addWidget(schoolCard(school, list));
        m_schools->showBody(list, rows.value().capped);
        return;
    }
    // Loading, failed and empty results end up here. The first callback tells the section what
    // counts as empty; the second has no cards to offer, since a settled list with rows has
    // already returned above.
    m_schools->show(
        rows, [](const PlatformRows& read) { return read.rows.isEmpty(); },
        [](const PlatformRows&) { return static_cast<QWidget*>(nullptr); });
}

// Follows the same rule as showSchools(), but depends on a single provider, so it runs once for
// each value of the organization rows.
void PlatformVerificationPage::showOrganizations()
{
    const auto& rows = m_organizationRows;
    if (rows.hasValue() && !rows.isLoading() && !rows.value().rows.isEmpty()) {
        auto* list = new QWidget;
        auto* column = new QVBoxLayout(list);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(12);
        for (const QJsonObject& organization : rows.value().rows)
            column->addWidget(organizationCard(organization, list));
        m_organizations->showBody(list, rows.value().capped);
        return;
    }
    m_organizations->show(
        rows, [](const PlatformRows& read) { return read.rows.isEmpty(); },
        [](const PlatformRows&) { return static_cast<QWidget*>(nullptr); });
}

// The task is moved on because a QCoro task cannot be copied; after this call the caller no longer
// holds the action and gets no result back from it.
void PlatformVerificationPage::runAction(QCoro::Task<> action, const QString& what)
{
    async::run(std::move(action), what);
}

// Shared last step of verifying, rejecting and revoking a school. The strings and the body are
// taken by value so that they live in the coroutine's own frame while it waits for the reply.
QCoro::Task<> PlatformVerificationPage::decideSchool(QString path, QJsonObject body, QString done, QString failed)
{
    const QPointer<PlatformVerificationPage> self(this);
    // Holding the shared pointer keeps the service alive through the wait, even if the page and
    // its scope are gone by the time the reply comes.
    const std::shared_ptr<const PlatformService> service = state::scopeFor(this).read(platformServiceProvider);
    // No value means the decision was accepted. A refusal from the service and the text of a
    // thrown exception both land here, so the two kinds of failure are reported in the same way.
    std::optional<QString> refusal;
    try {
        QCoro::Task<std::optional<QString>> deciding = service->decide(path, body);
        refusal = co_await std::move(deciding);
    } catch (const std::exception& failure) {
        refusal = QString::fromUtf8(failure.what());
    }
    // The page may have been closed during the wait. From here on the code uses this, so the check
    // has to come first.
    if (!self)
        co_return;
    // The failure texts for schools end with a full stop, so a space joins them to the cause:
    // "Reject failed." and "not found" give "Reject failed. not found". The queue is not
    // invalidated, since nothing was accepted.
    if (refusal) {
        widgets::showErrorMessage(this, failed + u' ' + *refusal);
        co_return;
    }
    widgets::showTransientMessage(this, done);
    state::scopeFor(this).invalidate(kycSchoolsProvider);
}

QCoro::Task<> PlatformVerificationPage::verifySchool(QString schoolId)
{
    QCoro::Task<> deciding = decideSchool(
        u"/schools/verify"_s, {{u"school_id"_s, schoolId}}, u"School verified."_s, u"Verification failed."_s);
    co_await std::move(deciding);
}

// Asks for a reason before anything is sent. The empty message leaves the sheet with just its
// reason field, and false gives the confirm button its ordinary filled look.
QCoro::Task<> PlatformVerificationPage::rejectSchool(QString schoolId)
{
    const QPointer<PlatformVerificationPage> self(this);
    const auto& texts = widgets::uiTexts();
    QCoro::Task<std::optional<QString>> asking = askReason(
        this, texts.platformRejectSchool(), {}, texts.platformWhatNeedsFixing(), texts.platformActionReject(), false);
    const std::optional<QString> reason = co_await std::move(asking);
    // A cancelled sheet and a blank reason both come back as no value, so a rejection without a
    // reason is not sent. The page is checked too, because decideSchool() needs it alive when it
    // starts.
    if (!reason || !self)
        co_return;
    QCoro::Task<> deciding = decideSchool(u"/schools/reject"_s, {{u"school_id"_s, schoolId}, {u"reason"_s, *reason}},
        u"School returned to applicant."_s, u"Reject failed."_s);
    co_await std::move(deciding);
}

// Works like rejectSchool(), but the sheet also spells out the consequences for the named school
// and uses the destructive button style.
QCoro::Task<> PlatformVerificationPage::revokeSchool(QString schoolId, QString name)
{
    const QPointer<PlatformVerificationPage> self(this);
    const auto& texts = widgets::uiTexts();
    QCoro::Task<std::optional<QString>> asking = askReason(this, texts.platformRevokeVerification(),
        name + u" goes back to unverified and loses the verified badge. Its school number and domain are kept."_s,
        texts.platformWhyWithdrawn(), texts.platformActionRevoke(), true);
    const std::optional<QString> reason = co_await std::move(asking);
    if (!reason || !self)
        co_return;
    QCoro::Task<> deciding = decideSchool(u"/schools/revoke"_s, {{u"school_id"_s, schoolId}, {u"reason"_s, *reason}},
        u"Verification withdrawn."_s, u"Revoke failed."_s);
    co_await std::move(deciding);
}

// Shared last step of approving, rejecting and suspending an organization. Unlike decideSchool(),
// it updates the record through the backend client, and an empty refusal stands for success.
QCoro::Task<> PlatformVerificationPage::reviewOrganization(QJsonObject values, QString id, QString done, QString failed)
{
    const QPointer<PlatformVerificationPage> self(this);
    const std::shared_ptr<session::BackendClient> client = state::scopeFor(this).read(session::backendClientProvider);
    QString refusal;
    try {
        QCoro::Task<bool> updating = updateOrganization(client, id, values);
        // A false result means the update ran without an error yet changed no organization. It
        // gets a text of its own so that it is reported as a failure instead of passing for
        // success.
        if (!co_await std::move(updating))
            refusal = u"the organization was not changed"_s;
    } catch (const std::exception& failure) {
        refusal = QString::fromUtf8(failure.what());
    }
    if (!self)
        co_return;
    if (!refusal.isEmpty()) {
        // No space is added here because the failure texts for organizations bring their own
        // ending: "Approve failed: " is followed directly by the cause.
        widgets::showErrorMessage(this, failed + refusal);
        co_return;
    }
    state::scopeFor(this).invalidate(kycOrgsProvider);
    widgets::showTransientMessage(this, done);
}

namespace {

// Gives the user id recorded as the reviewer, or an empty string when there is no client or no
// current session.
QString verificationReviewer(QWidget* page)
{
    const std::shared_ptr<session::BackendClient> client = state::scopeFor(page).read(session::backendClientProvider);
    const auto session = client ? client->auth().currentSession() : std::nullopt;
    return session ? session->user.id : QString();
}

} // namespace

QCoro::Task<> PlatformVerificationPage::approveOrganization(QString id)
{
    QCoro::Task<> reviewing = reviewOrganization(organizationReview(u"approved"_s, verificationReviewer(this)), id,
        widgets::uiTexts().platformOrganizationApproved(), u"Approve failed: "_s);
    co_await std::move(reviewing);
}

QCoro::Task<> PlatformVerificationPage::rejectOrganization(QString id)
{
    const QPointer<PlatformVerificationPage> self(this);
    const auto& texts = widgets::uiTexts();
    QCoro::Task<std::optional<QString>> asking = askReason(this, texts.platformRejectOrganization(), {},
        texts.platformWhatNeedsFixing(), texts.platformActionReject(), false);
    const std::optional<QString> reason = co_await std::move(asking);
    if (!reason || !self)
        co_return;
    // The reviewer is read after the sheet closes, so the id belongs to the session that is
    // current when the rejection is sent. It reads the page's scope, which is why the check above
    // must come before it.
    QCoro::Task<> reviewing = reviewOrganization(organizationReview(u"rejected"_s, verificationReviewer(this), *reason),
        id, widgets::uiTexts().platformOrganizationRejected(), u"Reject failed: "_s);
    co_await std::move(reviewing);
}

// Asks for a yes or no instead of a reason, so the review it sends carries a status and a reviewer
// but no note.
QCoro::Task<> PlatformVerificationPage::suspendOrganization(QString id, QString name)
{
    const QPointer<PlatformVerificationPage> self(this);
    QCoro::Task<bool> asking = widgets::confirmAction(this,
        u"The organization keeps its record and its code, but loses access until it is approved again."_s,
        u"Suspend "_s + name, {u"Suspend"_s, true});
    const bool confirmed = co_await std::move(asking);
    if (!confirmed || !self)
        co_return;
    QCoro::Task<> reviewing = reviewOrganization(organizationReview(u"suspended"_s, verificationReviewer(this)), id,
        widgets::uiTexts().platformOrganizationSuspended(), u"Failed: "_s);
    co_await std::move(reviewing);
}

QCoro::Task<> PlatformVerificationPage::deleteRecord(QJsonObject row, PlatformDeleteKind kind)
{
    const QPointer<PlatformVerificationPage> self(this);
    const bool school = kind == PlatformDeleteKind::school;
    // The two kinds use different words for an accepted record: "verified" for a school,
    // "approved" for an organization. The result is passed to the deletion dialogue along with the
    // id and name.
    const bool verified = school ? schoolStatusOf(row) == u"verified" : organizationStatusOf(row) == u"approved";
    QCoro::Task<bool> deleting
        = deletePermanently(this, verified, rowText(row, u"id"_s), kind, rowText(row, u"name"_s));
    // The wait stands on the left of && so that self is tested after it, when the page may already
    // be gone. Just the queue the row came from is invalidated, and nothing is reloaded if the
    // deletion did not happen.
    if (co_await std::move(deleting) && self) {
        if (school)
            state::scopeFor(this).invalidate(kycSchoolsProvider);
        else
            state::scopeFor(this).invalidate(kycOrgsProvider);
    }
}

// Requests a signed link for the stored file and shows it as text in a sheet. One try block covers
// both the request and the sheet.
QCoro::Task<> PlatformVerificationPage::viewDocument(QString storagePath)
{
    const QPointer<PlatformVerificationPage> self(this);
    try {
        const std::shared_ptr<const school::SchoolRepository> repository
            = state::scopeFor(this).read(school::schoolRepositoryProvider);
        QCoro::Task<QString> signing = repository->signedDocumentUrl(storagePath);
        const QString url = co_await std::move(signing);
        if (!self)
            co_return;
        const auto content = [url](widgets::AppSheet&) -> QWidget* {
            auto* link = widgets::makeLabel(url, theme::TextStyle::bodyMedium);
            link->setObjectName(u"platformDocumentUrl"_s);
            link->setWordWrap(true);
            // The address is plain text rather than something to click, so it has to be selectable
            // by mouse and keyboard to be copied.
            link->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
            return link;
        };
        const auto actions = [](widgets::AppSheet& sheet) -> QList<QWidget*> {
            auto* close = widgets::makeButton(&widgets::UiTexts::commonClose, widgets::ButtonVariant::text);
            QObject::connect(close, &QPushButton::clicked, &sheet, [&sheet] { sheet.dismiss(); });
            return {close};
        };
        QCoro::Task<std::optional<QVariant>> showing
            = widgets::showAppSheet(this, widgets::uiTexts().platformDocumentLink(), content, actions);
        co_await std::move(showing);
    } catch (const std::exception& failure) {
        // If the page was closed meanwhile there is nowhere to show the message, and the failure
        // is dropped silently.
        if (self)
            widgets::showErrorMessage(self, u"Could not open: "_s + QString::fromUtf8(failure.what()));
    }
}

// After the sheet closes, this uses nothing but the returned text, so it needs no guard for
// context; callers check their own page.
QCoro::Task<std::optional<QString>> askReason(
    QWidget* context, QString title, QString message, QString hint, QString confirmLabel, bool destructive)
{
    // A slot shared by the two builders: content stores the line edit in it and the confirm button
    // reads it. The inner QPointer turns null if the edit is destroyed before the button is
    // clicked.
    auto field = std::make_shared<QPointer<QLineEdit>>();
    const auto content = [message, hint, field](widgets::AppSheet&) -> QWidget* {
        auto* column = new QWidget;
        auto* layout = new QVBoxLayout(column);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(16);
        if (!message.isEmpty()) {
            auto* text = widgets::makeLabel(message, theme::TextStyle::bodyMedium);
            text->setWordWrap(true);
            layout->addWidget(text);
        }
        auto* fieldColumn = new QVBoxLayout;
        fieldColumn->setSpacing(4);
        auto* label = widgets::makeLabel(&widgets::UiTexts::platformReason, theme::TextStyle::bodySmall);
        auto* edit = new QLineEdit;
        edit->setObjectName(u"platformReasonField"_s);
        edit->setProperty("outlinedField", true);
        edit->setPlaceholderText(hint);
        edit->setAccessibleName(label->text());
        fieldColumn->addWidget(label);
        fieldColumn->addWidget(edit);
        layout->addLayout(fieldColumn);
        *field = edit;
        return column;
    };
    const auto actions = [confirmLabel, destructive, field](widgets::AppSheet& sheet) -> QList<QWidget*> {
        auto* cancel = widgets::makeButton(&widgets::UiTexts::commonCancel, widgets::ButtonVariant::text);
        cancel->setObjectName(u"platformReasonCancel"_s);
        // Cancel finishes with an empty text, which the check at the end treats exactly like a
        // blank reason.
        QObject::connect(cancel, &QPushButton::clicked, &sheet, [&sheet] { sheet.finish(QString()); });
        auto* confirm = widgets::makeButton(
            confirmLabel, destructive ? widgets::ButtonVariant::destructive : widgets::ButtonVariant::filled);
        confirm->setObjectName(u"platformReasonConfirm"_s);
        QObject::connect(confirm, &QPushButton::clicked, &sheet, [&sheet, field] {
            const QLineEdit* edit = *field;
            sheet.finish(edit ? edit->text() : QString());
        });
        // Focus is set here if content has already filled the slot; otherwise this is skipped. The
        // confirm button is unaffected, because it looks at the slot when clicked.
        if (QLineEdit* edit = *field)
            edit->setFocus();
        return {cancel, confirm};
    };
    QCoro::Task<std::optional<QString>> showing = widgets::showAppSheet<QString>(context, title, content, actions);
    const std::optional<QString> typed = co_await std::move(showing);
    // A sheet closed without a result counts as empty text. For example, "  Stamp missing "
    // becomes "Stamp missing", while three spaces become an empty string and so no reason at all.
    const QString reason = typed.value_or(QString()).trimmed();
    if (reason.isEmpty())
        co_return std::nullopt;
    co_return reason;
}

} // namespace quillora::console
