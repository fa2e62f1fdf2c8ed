/*
 * Shows the school editor in a narrow or a wide layout and sends the changed details to the
 * repository. The form is made once and outlives the layouts, which buildLayout() replaces when
 * the window crosses the width limit or the language changes. Both layouts get the same callbacks,
 * which lead back to save() and close(). While a save runs, m_busy blocks a second save and keeps
 * close() from removing the page.
 */
#include "features/school/presentation/school_profile_edit_page.h"

#include "core/async/run.h"
#include "core/errors/friendly_error.h"
#include "core/state/provider_scope.h"
#include "core/theme/icon.h"
#include "core/widgets/interface_texts.h"
#include "core/widgets/kit.h"
#include "core/widgets/snack_bar.h"
#include "features/school/data/school_repository.h"
#include "features/school/presentation/mobile/school_edit_mobile.h"
#include "features/school/presentation/wide/school_edit_wide.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QResizeEvent>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace quillora::school {

namespace {

constexpr int kEditorNarrowBelow = 600;

} // namespace

SchoolProfileEditPage::SchoolProfileEditPage(SchoolView school, QWidget* parent)
    : QWidget(parent)
    , m_school(std::move(school))
{
    setObjectName(u"schoolProfileEditPage"_s);
    // The form must exist before buildLayout(), which passes a pointer to it to the layout.
    m_form = std::make_unique<SchoolEditForm>(m_school, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(8, 8, 8, 8);
    auto* back = new QToolButton(this);
    back->setObjectName(u"schoolEditBack"_s);
    back->setIcon(theme::Icon::icon(u"arrow_back"_s));
    back->setAutoRaise(true);
    connect(back, &QToolButton::clicked, this, [this] { close(); });
    bar->addWidget(back);
    m_title = widgets::makeLabel(&widgets::UiTexts::schoolProfileEditAction, theme::TextStyle::titleLarge, this);
    bar->addWidget(m_title, 1);
    layout->addLayout(bar);
    m_body = new QVBoxLayout;
    m_body->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(m_body, 1);
    // Set before the first build, because m_narrow decides which of the two layouts is made.
    m_narrow = window()->width() < kEditorNarrowBelow;
    buildLayout();
}

SchoolProfileEditPage::~SchoolProfileEditPage() = default;

// Each callback holds a QPointer to the page, so one called after the page is gone does nothing,
// and busy then answers false.
void SchoolProfileEditPage::buildLayout()
{
    const QPointer<SchoolProfileEditPage> self(this);
    SchoolEditProps props;
    props.school = m_school;
    props.form = m_form.get();
    props.busy = [self] { return self && self->m_busy; };
    props.save = [self] {
        async::run(
            [self]() -> QCoro::Task<> {
                if (self)
                    co_await self->save();
            },
            u"school profile save"_s);
    };
    props.cancel = [self] {
        if (self)
            self->close();
    };
    // At most one of the two pointers is set, and on the first build neither is, so old is null.
    QWidget* old = m_wide ? static_cast<QWidget*>(m_wide.data()) : static_cast<QWidget*>(m_mobile.data());
    m_wide = nullptr;
    m_mobile = nullptr;
    if (m_narrow) {
        m_mobile = new SchoolEditMobile(props, this);
        m_body->addWidget(m_mobile);
    } else {
        m_wide = new SchoolEditWide(props, this);
        m_body->addWidget(m_wide);
    }
    // The old layout goes last: schoolEditSections() moves the form's fields to new cells, and
    // fields still in the old layout would be deleted with it.
    if (old) {
        m_body->removeWidget(old);
        old->deleteLater();
    }
    // A layout built during a save has to be told that the page is busy.
    setBusy(m_busy);
}

void SchoolProfileEditPage::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const bool narrow = window()->width() < kEditorNarrowBelow;
    if (narrow == m_narrow)
        return;
    m_narrow = narrow;
    buildLayout();
}

void SchoolProfileEditPage::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() != QEvent::LanguageChange || !m_body)
        return;
    // The title stands outside the replaced layout, so it is renewed separately.
    widgets::bindText(m_title, &widgets::UiTexts::schoolProfileEditAction);
    buildLayout();
}

void SchoolProfileEditPage::setBusy(bool busy)
{
    m_busy = busy;
    if (m_wide)
        m_wide->setBusy(busy);
    if (m_mobile)
        m_mobile->setBusy(busy);
}

// Hides QWidget::close(), which is not virtual: the calls in this class come here, while a close
// from the window system does not.
void SchoolProfileEditPage::close()
{
    if (!m_busy)
        deleteLater();
}

QCoro::Task<> SchoolProfileEditPage::save()
{
    // The busy test comes first, so a second call during a save does not even touch the messages.
    if (m_busy || !m_form->validate())
        co_return;
    const QPointer<SchoolProfileEditPage> self(this);
    setBusy(true);
    const std::shared_ptr<const SchoolRepository> repository = state::scopeFor(this).read(schoolRepositoryProvider);
    const KycDetails details = m_form->details(m_school.id);
    // When the page sits inside another window, the success message goes on that window, since the
    // page is deleted straight after.
    QWidget* messages = window();
    std::optional<QString> failure;
    try {
        co_await repository->saveKyc(details);
    } catch (...) {
        failure = errors::shownFailure(std::current_exception(), widgets::uiTexts(), u"saving the school profile"_s);
    }
    // The page may have been deleted during the wait, so no member may be used before this test.
    if (!self)
        co_return;
    const auto& texts = widgets::uiTexts();
    // Released before the failure is shown, so the user can correct the fields, which keep their
    // texts, and save again.
    setBusy(false);
    if (failure) {
        widgets::showTransientMessage(this, texts.schoolProfileSaveFailed(*failure));
        co_return;
    }
    widgets::showTransientMessage(messages, texts.schoolProfileUpdated());
    deleteLater();
}

} // namespace quillora::school
