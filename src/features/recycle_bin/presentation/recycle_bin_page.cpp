/*
 * Shows one school's bin and restores a chosen group. The provider's state arrives in showBin,
 * which picks the loading, error or list page of the stack; render turns the stored groups into
 * entries and hands them to the current layout with a restore callback. That callback starts
 * restore, which asks, calls the repository, reports the outcome and invalidates the provider, so
 * the new state comes back through showBin. The page can be closed while restore waits, hence the
 * guarded pointers.
 */
#include "features/recycle_bin/presentation/recycle_bin_page.h"

#include "core/adaptive/adaptive_screen.h"
#include "core/async/run.h"
#include "core/state/provider_scope.h"
#include "core/state/watch.h"
#include "core/theme/icon.h"
#include "core/widgets/confirm_action.h"
#include "core/widgets/interface_texts.h"
#include "core/widgets/kit.h"
#include "core/widgets/progress_spinner.h"
#include "core/widgets/snack_bar.h"
#include "features/recycle_bin/presentation/mobile/recycle_bin_mobile.h"
#include "features/recycle_bin/presentation/wide/recycle_bin_wide.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace quillora::recycle_bin {

RecycleBinPage::RecycleBinPage(QString schoolId, QWidget* parent)
    : QWidget(parent)
    , m_schoolId(std::move(schoolId))
{
    setObjectName(u"recycleBinPage"_s);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(8, 8, 8, 8);
    auto* back = new QToolButton(this);
    back->setObjectName(u"binBack"_s);
    back->setIcon(theme::Icon::icon(u"arrow_back"_s));
    back->setAutoRaise(true);
    // The click comes from a child of the page, so the page is deleted later, from the event loop,
    // and not inside the button's own signal.
    connect(back, &QToolButton::clicked, this, [this] { deleteLater(); });
    bar->addWidget(back);
    m_title = widgets::makeLabel(&widgets::UiTexts::binTitle, theme::TextStyle::titleLarge, this);
    bar->addWidget(m_title, 1);
    auto* reload = new QToolButton(this);
    reload->setObjectName(u"binRefresh"_s);
    reload->setIcon(theme::Icon::icon(u"refresh"_s));
    widgets::bindToolTip(reload, &widgets::UiTexts::analyticsRefresh);
    reload->setAutoRaise(true);
    connect(reload, &QToolButton::clicked, this, [this] { refresh(); });
    bar->addWidget(reload);
    layout->addLayout(bar);

    m_stack = new QStackedWidget(this);
    layout->addWidget(m_stack, 1);
    m_loading = new QWidget(m_stack);
    auto* loading = new QVBoxLayout(m_loading);
    loading->addWidget(new widgets::ProgressSpinner(32, 3, theme::ColorRole::primary, m_loading), 0, Qt::AlignCenter);
    m_stack->addWidget(m_loading);
    m_error = widgets::makeLabel(&widgets::UiTexts::binLoadError, theme::TextStyle::bodyLarge, m_stack);
    m_error->setObjectName(u"binLoadError"_s);
    m_error->setAlignment(Qt::AlignCenter);
    m_stack->addWidget(m_error);
    m_screen = new adaptive::AdaptiveScreen(
        [this] {
            auto layout = std::make_unique<RecycleBinMobile>();
            m_mobile = layout.get();
            return layout;
        },
        [this] {
            auto layout = std::make_unique<RecycleBinWide>();
            m_wide = layout.get();
            return layout;
        },
        m_stack);
    // The layout for the other shape starts without props, so it is filled from the stored bin; no
    // new read is needed.
    connect(m_screen, &adaptive::AdaptiveScreen::shapeChanged, this, [this] { render(); });
    m_stack->addWidget(m_screen);

    // Watching starts last, because showBin uses the stack, the error label and the screen, which
    // must exist when a state arrives.
    state::watch(
        this, recycleBinProvider(m_schoolId), [this](const state::AsyncValue<RecycleBin>& bin) { showBin(bin); });
}

// Null while the loading or error page is in front, even if a layout already exists behind it.
BinLayout* RecycleBinPage::shownLayout() const
{
    if (m_stack->currentWidget() != m_screen)
        return nullptr;
    return qobject_cast<BinLayout*>(m_screen->current());
}

void RecycleBinPage::showBin(const state::AsyncValue<RecycleBin>& bin)
{
    // A state that is still loading goes to the last branch even when it carries an earlier value
    // or error, so a refresh shows the spinner until the new result is in.
    if (bin.hasValue() && !bin.isLoading()) {
        m_bin = bin.value();
        // The layout is filled before it is brought to the front, so the earlier entries do not
        // show first.
        render();
        m_stack->setCurrentWidget(m_screen);
    } else if (bin.hasError() && !bin.isLoading()) {
        m_bin.reset();
        m_entries.clear();
        m_stack->setCurrentWidget(m_error);
    } else {
        m_stack->setCurrentWidget(m_loading);
    }
}

void RecycleBinPage::render()
{
    // A shape or language change can come before the first value or after a failure, when there is
    // nothing to build from.
    if (!m_bin)
        return;
    const auto& texts = widgets::uiTexts();
    m_entries.clear();
    for (const DeletedGroup& group : m_bin->groups)
        m_entries.append(BinEntry(group, texts, m_bin->names));
    // The callback holds a guarded pointer and checks it again inside the coroutine, since the
    // page may be gone by the time either of them runs. It passes on a copy of the entry, which
    // does not depend on m_entries, a list that the next render replaces.
    BinLayoutProps props {m_entries, [self = QPointer(this)](const BinEntry& entry) {
                              if (self)
                                  async::run(
                                      [self, entry]() -> QCoro::Task<> {
                                          if (self)
                                              co_await self->restore(entry);
                                      },
                                      u"recycle bin restore"_s);
                          }};
    if (auto* layout = qobject_cast<BinLayout*>(m_screen->current()))
        layout->setProps(std::move(props));
}

void RecycleBinPage::refresh()
{
    state::scopeFor(this).invalidate(recycleBinProvider(m_schoolId));
}

// The entry is taken by value so that it lives in the coroutine's frame across the waits, while
// the page may rebuild its own list.
QCoro::Task<> RecycleBinPage::restore(BinEntry entry)
{
    const QPointer<RecycleBinPage> self(this);
    const QString message = widgets::uiTexts().binRestoreBody(entry.group.rows.size());
    const QString title = widgets::uiTexts().binRestoreTitle(entry.title);
    auto asking = widgets::confirmAction(this, message, title, {widgets::uiTexts().binRestore(), false});
    const bool confirmed = co_await asking;
    // The guard must be tested before anything touches `this` again: the page may have been closed
    // while the question was open.
    if (!self || !confirmed)
        co_return;
    // The shared pointer keeps the repository alive during the call, even if the page goes away
    // meanwhile.
    const std::shared_ptr<const RecycleBinRepository> repository
        = state::scopeFor(this).read(recycleBinRepositoryProvider);
    const QStringList ids = entry.group.ids();
    QString outcome;
    std::chrono::milliseconds duration = 4s;
    try {
        const RestoreOutcome restored = co_await repository->restore(ids);
        // One failed row is enough for the partial message, which stays longer: 5 restored and 2
        // failed gives both numbers for 10 seconds, while 7 restored and 0 failed gives the plain
        // message for 4.
        if (restored.failed < 1) {
            outcome = widgets::uiTexts().binRestored(restored.restored);
        } else {
            outcome = widgets::uiTexts().binRestorePartial(restored.restored, restored.failed);
            duration = 10s;
        }
    } catch (...) {
        outcome = widgets::uiTexts().binRestoreFailed();
    }
    if (!self)
        co_return;
    widgets::showTransientMessage(this, outcome, duration);
    refresh();
}

void RecycleBinPage::changeEvent(QEvent* event)
{
    // The entries hold finished strings in the old language, so they are built again from the
    // stored groups, without another read of the bin.
    if (event->type() == QEvent::LanguageChange) {
        widgets::bindText(m_title, &widgets::UiTexts::binTitle);
        widgets::bindText(m_error, &widgets::UiTexts::binLoadError);
        render();
    }
    QWidget::changeEvent(event);
}

} // namespace quillora::recycle_bin
