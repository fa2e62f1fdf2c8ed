#include "features/sync_status/presentation/sync_failure_banner.h"

#include "core/async/error_sink.h"
#include "core/async/run.h"
#include "core/errors/friendly_error.h"
#include "core/state/watch.h"
#include "core/widgets/app_sheet.h"
#include "core/widgets/interface_texts.h"
#include "core/widgets/kit.h"
#include "features/auth/presentation/current_person.h"
#include "l10n/more_messages.h"

#include <QDateTime>
#include <QDebug>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace quillora::sync_status {

namespace {

constexpr int shownFailures = 20;

QLabel* addLabel(QVBoxLayout* column, const QString& text, theme::TextStyle style, const QString& name)
{
    QLabel* label = widgets::makeLabel(text, style);
    label->setObjectName(name);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(label);
    return label;
}

// What the user reads of a refused write: what kind of write, what happened and what to do, by its code. The
// table, the server's code and its text stay in the log the connector wrote.
QWidget* failureBlock(const SyncFailure& failure)
{
    const widgets::UiTexts& texts = widgets::uiTexts();
    auto* block = new QWidget;
    block->setObjectName(u"sync_failure_block"_s);
    auto* column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    const bool removal = failure.op.endsWith(u"delete");
    const QString what = removal      ? l10n::syncFailureWhatDelete(texts)
        : failure.op.endsWith(u"put") ? l10n::syncFailureWhatInsert(texts)
                                      : l10n::syncFailureWhatUpdate(texts);
    QLabel* heading = addLabel(column, what, theme::TextStyle::bodyMedium, u"sync_failure_heading"_s);
    widgets::setBold(heading);
    const errors::FriendlyError friendly = errors::FriendlyError::fromRefusalCode(failure.code, removal, texts);
    addLabel(column, friendly.message, theme::TextStyle::bodyMedium, u"sync_failure_message"_s);
    const QString hint
        = errors::isRefusedRight(failure.code) ? friendly.hint.value_or(QString()) : l10n::syncFailureRedoHint(texts);
    addLabel(column, hint, theme::TextStyle::bodySmall, u"sync_failure_detail"_s);
    const QDateTime at = QDateTime::fromString(failure.at, Qt::ISODateWithMs);
    const QString when
        = at.isValid() ? QLocale(texts.localeName()).toString(at.toLocalTime(), QLocale::ShortFormat) : failure.at;
    addLabel(column, when, theme::TextStyle::labelMedium, u"sync_failure_time"_s);
    return block;
}

} // namespace

QWidget* syncFailureList(const QList<SyncFailure>& failures)
{
    auto* body = new QWidget;
    body->setObjectName(u"sync_failure_list"_s);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    addLabel(column, widgets::uiTexts().syncFailureExplain(), theme::TextStyle::bodySmall, u"sync_failure_explain"_s);
    column->addWidget(widgets::makeDivider());
    for (const SyncFailure& failure : failures.mid(0, shownFailures))
        column->addWidget(failureBlock(failure));
    return body;
}

SyncFailureBanner::SyncFailureBanner(QWidget* parent)
    : Strip(u"sync_failure_banner"_s, std::chrono::milliseconds(0), parent)
{
    m_seeWhy = widgets::makeButton({}, widgets::ButtonVariant::text, this);
    m_seeWhy->setObjectName(u"sync_failure_see_why"_s);
    row()->addWidget(m_seeWhy, 0, Qt::AlignVCenter);
    m_close = new QToolButton(this);
    m_close->setObjectName(u"sync_failure_close"_s);
    m_close->setAutoRaise(true);
    m_close->setIcon(theme::Icon::icon(u"close"_s, theme::ColorRole::onErrorContainer));
    m_close->setIconSize(QSize(18, 18));
    row()->addWidget(m_close, 0, Qt::AlignVCenter);
    connect(m_seeWhy, &QPushButton::clicked, this, &SyncFailureBanner::openSheet);
    connect(m_close, &QToolButton::clicked, this, [this] {
        m_dismissed = true;
        refresh();
    });

    // Another account (or none) after a sign-out: nothing of the one before stays, its closing of the strip
    // included.
    state::watch(this, auth::signedInUserIdProvider, [this](const std::optional<QString>& signedIn) {
        const QString account = signedIn.value_or(QString());
        if (account == m_accountId)
            return;
        m_accountId = account;
        m_dismissed = false;
        m_failures.clear();
        refresh();
    });
    state::watch(this, syncFailuresProvider, [this](const state::AsyncValue<QList<SyncFailure>>& failures) {
        m_failures = failures.hasValue() ? failures.value() : QList<SyncFailure>();
        refresh();
    });
    state::watch(this, pendingUploadsProvider, [this](const state::AsyncValue<int>& pending) {
        m_pending = pending.hasValue() ? pending.value() : 0;
        refresh();
    });
}

void SyncFailureBanner::refresh()
{
    const widgets::UiTexts& texts = widgets::uiTexts();
    if (m_dismissed || (m_failures.isEmpty() && m_pending == 0)) {
        hideStrip();
        return;
    }
    const bool failed = !m_failures.isEmpty();
    m_seeWhy->setVisible(failed);
    m_close->setVisible(failed);
    if (!failed) {
        showStrip(u"schedule"_s, texts.syncWaitingToSend(m_pending), theme::ColorRole::secondaryContainer,
            theme::ColorRole::onSecondaryContainer);
        return;
    }
    widgets::bindText(m_seeWhy, &widgets::UiTexts::syncFailureSeeWhy);
    widgets::bindToolTip(m_close, &widgets::UiTexts::commonClose);
    showStrip(u"cloud_off"_s, texts.syncNotSaved(int(m_failures.size())), theme::ColorRole::errorContainer,
        theme::ColorRole::onErrorContainer);
}

void SyncFailureBanner::openSheet()
{
    if (m_failures.isEmpty())
        return;
    async::run(_show(m_failures, m_accountId), u"sync failure sheet"_s);
}

QCoro::Task<> SyncFailureBanner::_show(QList<SyncFailure> failures, QString accountId)
{
    const widgets::UiTexts& texts = widgets::uiTexts();
    const QString clearText = texts.syncFailureClear();
    const QString closeText = texts.commonClose();
    const widgets::SheetContentBuilder content = [failures](widgets::AppSheet&) { return syncFailureList(failures); };
    const widgets::SheetActionsBuilder actions = [clearText, closeText, accountId](widgets::AppSheet& sheet) {
        QPushButton* clear = widgets::makeButton(clearText, widgets::ButtonVariant::text);
        clear->setObjectName(u"sync_failure_clear"_s);
        QPushButton* close = widgets::makeButton(closeText, widgets::ButtonVariant::filled);
        close->setObjectName(u"sync_failure_sheet_close"_s);
        QObject::connect(close, &QPushButton::clicked, &sheet, &widgets::AppSheet::dismiss);
        QObject::connect(clear, &QPushButton::clicked, &sheet, [open = QPointer(&sheet), accountId] {
            async::run(
                [open, accountId]() -> QCoro::Task<> {
                    std::exception_ptr failure;
                    try {
                        auto clearing = clearSyncFailures(accountId);
                        co_await clearing;
                    } catch (...) {
                        failure = std::current_exception();
                    }
                    // A failed statement leaves the rows, and the sheet open.
                    if (failure)
                        qWarning().noquote()
                            << u"clearing the sync failures failed: "_s + async::describeException(failure);
                    else if (open)
                        open->dismiss();
                },
                u"clear sync failures"_s);
        });
        return QList<QWidget*> {clear, close};
    };
    auto showing = widgets::showAppSheet(this, texts.syncFailureTitle(), content, actions);
    co_await showing;
}

void SyncFailureBanner::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && !m_failures.isEmpty())
        openSheet();
    Strip::mouseReleaseEvent(event);
}

void SyncFailureBanner::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        refresh();
    Strip::changeEvent(event);
}

} // namespace quillora::sync_status
