/*
 * Shows a school's organisation programmes setting as a switch and writes the user's changes
 * through the repository. The stored value is loaded after construction, and until it arrives the
 * switch is off and disabled. Loading and toggling change the members first and then call one
 * render step, which derives the switch's look from the known value and the busy flag. Both
 * coroutines check that the widget still exists before touching it after an await.
 */
#include "features/school/presentation/org_programs_toggle.h"

#include "core/async/run.h"
#include "core/errors/friendly_error.h"
#include "core/state/provider_scope.h"
#include "core/widgets/icon_view.h"
#include "core/widgets/interface_texts.h"
#include "core/widgets/kit.h"
#include "core/widgets/snack_bar.h"
#include "features/school/data/school_repository.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace quillora::school {

OrgProgramsToggle::OrgProgramsToggle(QString schoolId, QWidget* parent)
    : QWidget(parent)
    , m_schoolId(std::move(schoolId))
{
    setObjectName(u"orgProgramsToggle"_s);
    const auto& texts = widgets::uiTexts();
    auto* line = new QHBoxLayout(this);
    line->setContentsMargins(16, 12, 16, 12);
    line->setSpacing(12);
    line->addWidget(new widgets::IconView(u"handshake"_s, 24, theme::ColorRole::primary, this), 0, Qt::AlignTop);
    auto* textColumn = new QVBoxLayout;
    textColumn->setSpacing(2);
    textColumn->addWidget(
        widgets::makeLabel(&widgets::UiTexts::schoolProfileOrgProgramsTitle, theme::TextStyle::titleSmall, this));
    QLabel* subtitle
        = widgets::makeLabel(&widgets::UiTexts::schoolProfileOrgProgramsSubtitle, theme::TextStyle::bodySmall, this);
    subtitle->setWordWrap(true);
    widgets::setTone(subtitle, widgets::Tone::muted);
    textColumn->addWidget(subtitle);
    line->addLayout(textColumn, 1);
    m_switch = new QCheckBox(this);
    m_switch->setObjectName(u"orgProgramsSwitch"_s);
    m_switch->setAccessibleName(texts.schoolProfileOrgProgramsTitle());
    line->addWidget(m_switch, 0, Qt::AlignVCenter);
    // Listens to clicked, which Qt emits for user presses but not for setChecked, so drawing a
    // value does not start a write.
    connect(m_switch, &QCheckBox::clicked, this, [self = QPointer(this)](bool checked) {
        async::run(
            [self, checked]() -> QCoro::Task<> {
                if (self)
                    co_await self->toggle(checked);
            },
            u"organisation programmes switch"_s);
    });
    render();
    // Loaded once the toggle has been shown.
    QTimer::singleShot(0, this, [self = QPointer(this)] {
        async::run(
            [self]() -> QCoro::Task<> {
                if (self)
                    co_await self->load();
            },
            u"organisation programmes flag"_s);
    });
}

void OrgProgramsToggle::render()
{
    // Keeps the programmatic change below from emitting the switch's signals.
    const QSignalBlocker blocker(m_switch);
    m_switch->setChecked(m_value.value_or(false));
    // An unknown value is drawn as off but cannot be clicked, so a placeholder is never taken as
    // the starting point of a change.
    m_switch->setEnabled(m_value.has_value() && !m_busy);
}

QCoro::Task<> OrgProgramsToggle::load()
{
    const QPointer<OrgProgramsToggle> self(this);
    // Holding the shared pointer in the coroutine keeps the repository alive during the await,
    // even if this widget is destroyed meanwhile.
    const std::shared_ptr<const SchoolRepository> repository = state::scopeFor(this).read(schoolRepositoryProvider);
    std::optional<bool> value;
    try {
        value = co_await repository->acceptsOrgPrograms(m_schoolId);
    } catch (...) {
        value.reset();
    }
    // A failed load ends here silently, with the value still unknown and the switch disabled.
    if (!self || !value)
        co_return;
    m_value = value;
    render();
}

QCoro::Task<> OrgProgramsToggle::toggle(bool accepts)
{
    if (m_busy || !m_value)
        co_return;
    const QPointer<OrgProgramsToggle> self(this);
    m_busy = true;
    // Draws the stored value again, undoing the tick the click has just made. With false stored
    // and a click to true, the switch goes back to off and is disabled, and turns on only once the
    // write has succeeded.
    render();
    const std::shared_ptr<const SchoolRepository> repository = state::scopeFor(this).read(schoolRepositoryProvider);
    std::optional<QString> failure;
    try {
        co_await repository->setAcceptsOrgPrograms(accepts, m_schoolId);
    } catch (...) {
        failure
            = errors::shownFailure(std::current_exception(), widgets::uiTexts(), u"changing the programmes setting"_s);
    }
    if (!self)
        co_return;
    if (failure)
        widgets::showTransientMessage(this, widgets::uiTexts().schoolProfileUpdateFailed(*failure));
    else
        m_value = accepts;
    // Reached after success and failure alike, so the switch becomes usable again. After a failure
    // the stored value is unchanged, and the render below shows the old setting.
    m_busy = false;
    render();
}

} // namespace quillora::school
