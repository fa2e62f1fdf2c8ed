/*
 * Lists an organisation's scholarships, with a button to create one and, on each card, a button
 * that opens its applications. The constructor lays out the page, the organisation's id then
 * arrives through a watch, and that id starts a second watch on its scholarships. Both draw into
 * the same column. In the applications sheet each row carries an award and a reject button;
 * decide() stores the status and invalidates the provider that ApplicationsList watches, so the
 * new status comes back by a fresh read and is not patched into the row.
 */
#include "features/scholarships/presentation/org_scholarships_view.h"

#include "core/async/run.h"
#include "core/state/provider_scope.h"
#include "core/state/watch.h"
#include "core/theme/icon.h"
#include "core/widgets/app_sheet.h"
#include "core/widgets/icon_view.h"
#include "core/widgets/interface_texts.h"
#include "core/widgets/kit.h"
#include "core/widgets/language_follow.h"
#include "features/scholarships/presentation/scholarship_card.h"
#include "features/scholarships/presentation/scholarship_create_sheets.h"
#include "features/scholarships/presentation/scholarship_providers.h"
#include "features/scholarships/presentation/scholarship_texts.h"
#include "features/scholarships/presentation/scholarship_view_kit.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace quillora::scholarships {

OrgScholarshipsView::OrgScholarshipsView(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(u"orgScholarshipsView"_s);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* body = new QWidget(this);
    // Only the column inside this body is cleared between states; the footer with the create
    // button lies outside it and is shown or hidden by hand.
    m_column = scholarshipColumn(body);
    outer->addWidget(body, 1);
    auto* foot = new QHBoxLayout;
    foot->setContentsMargins(24, 0, 24, 16);
    foot->addStretch(1);
    auto* create = widgets::makeButton(&widgets::UiTexts::orgScholarshipNew, widgets::ButtonVariant::filled, this);
    create->setObjectName(u"orgScholarshipNew"_s);
    widgets::setButtonIcon(create, u"add"_s);
    connect(create, &QPushButton::clicked, this, [this] {
        async::run(
            [self = QPointer<OrgScholarshipsView>(this)]() -> QCoro::Task<> {
                if (!self)
                    co_return;
                // The id is read at the click, so it is the one last set by showOrganisation().
                // The button stays hidden until there is one.
                auto opening = openOrgScholarshipSheet(self, self->m_organisationId);
                co_await opening;
            },
            u"organisation scholarship"_s);
    });
    foot->addWidget(create);
    m_newButton = create;
    m_newButton->hide();
    outer->addLayout(foot);
    // Comes last because its callback uses m_column and m_newButton, which have to be set by then.
    showOrganisation();
}

void OrgScholarshipsView::showOrganisation()
{
    state::watch(this, myOrgIdProvider, [this](const state::AsyncValue<std::optional<QString>>& organisation) {
        // A reload that still has the earlier value does not enter here, so the list is not
        // replaced by a spinner.
        if (organisation.isLoading() && !organisation.hasValue()) {
            clearScholarshipLayout(m_column);
            m_column->addWidget(scholarshipSpinner(this));
            return;
        }
        if (organisation.hasError()) {
            clearScholarshipLayout(m_column);
            m_column->addWidget(scholarshipNotice(organisation.errorMessage(), this));
            return;
        }
        // The cases of a first load and of an error have returned above. An empty optional is
        // still a proper answer and leads to the awaiting card.
        const std::optional<QString> id = organisation.value();
        if (!id) {
            m_newButton->hide();
            clearScholarshipLayout(m_column);
            m_column->addWidget(scholarshipAwaitingCard(&widgets::UiTexts::orgScholarshipAwaitingApproval,
                &widgets::UiTexts::orgScholarshipAwaitingApprovalBody, this));
            m_column->addStretch(1);
            return;
        }
        // The watch on this id's scholarships is already running, and another call would add a
        // second one that draws into the same column.
        if (*id == m_organisationId)
            return;
        m_organisationId = *id;
        m_newButton->show();
        showScholarships(*id);
    });
}

void OrgScholarshipsView::showScholarships(const QString& organisationId)
{
    state::watch(
        this, orgScholarshipsProvider(organisationId), [this](const state::AsyncValue<QList<Scholarship>>& list) {
            // The whole column is drawn anew for each state of the list, heading included.
            clearScholarshipLayout(m_column);
            if (list.hasError()) {
                m_column->addWidget(scholarshipNotice(list.errorMessage(), this));
                return;
            }
            if (!list.hasValue()) {
                m_column->addWidget(scholarshipSpinner(this));
                return;
            }
            auto* heading = widgets::makeLabel(
                &widgets::UiTexts::orgScholarshipMyScholarships, theme::TextStyle::headlineSmall, this);
            heading->setObjectName(u"orgScholarshipMyScholarships"_s);
            m_column->addWidget(heading);
            // The heading stays above an empty list; the loop below then adds nothing.
            if (list.value().isEmpty())
                m_column->addWidget(scholarshipNotice(&widgets::UiTexts::orgScholarshipEmpty, this));
            for (const Scholarship& scholarship : list.value()) {
                auto* open = widgets::makeButton(
                    &widgets::UiTexts::orgScholarshipApplications, widgets::ButtonVariant::text, nullptr);
                open->setObjectName(u"orgScholarshipApplications"_s);
                widgets::setButtonIcon(open, u"people"_s);
                // The scholarship is copied into the handler: `scholarship` refers into a list
                // that may be gone by the time of the click.
                connect(open, &QPushButton::clicked, this, [this, scholarship] {
                    async::run(
                        [self = QPointer<OrgScholarshipsView>(this), scholarship]() -> QCoro::Task<> {
                            if (!self)
                                co_return;
                            auto opening = openApplicationsSheet(self, scholarship);
                            co_await opening;
                        },
                        u"scholarship applications"_s);
                });
                m_column->addWidget(new ScholarshipCard(scholarship, open, this));
            }
            m_column->addSpacing(72);
            m_column->addStretch(1);
        });
}

ApplicationsList::ApplicationsList(QString scholarshipId, QWidget* parent)
    : QWidget(parent)
    , m_scholarshipId(std::move(scholarshipId))
{
    setObjectName(u"applicationsList"_s);
    m_rows = new QVBoxLayout(this);
    m_rows->setContentsMargins(0, 0, 0, 0);
    // The provider is keyed by the scholarship, so decide() has to invalidate with the same id for
    // this list to be read again.
    state::watch(this, scholarshipApplicationsProvider(m_scholarshipId),
        [this](const state::AsyncValue<QList<ScholarshipApplication>>& list) {
            clearScholarshipLayout(m_rows);
            if (list.hasError()) {
                m_rows->addWidget(scholarshipNotice(list.errorMessage(), this));
                return;
            }
            if (!list.hasValue()) {
                m_rows->addWidget(scholarshipSpinner(this));
                return;
            }
            if (list.value().isEmpty())
                m_rows->addWidget(scholarshipNotice(&widgets::UiTexts::orgScholarshipNoApplications, this));
            for (const ScholarshipApplication& application : list.value()) {
                auto* row = new QWidget(this);
                row->setObjectName(u"applicationRow"_s);
                row->setProperty("applicationId", application.id);
                auto* line = new QHBoxLayout(row);
                line->setContentsMargins(0, 4, 0, 4);
                auto* texts = new QVBoxLayout;
                texts->setSpacing(0);
                // Both branches are wrapped in ShownText because a text member and a string have
                // no common type for the conditional. The generic applicant label stands in when
                // the pupil's row gave no name.
                auto* name = widgets::makeLabel(application.studentName.isEmpty()
                        ? widgets::ShownText(&widgets::UiTexts::orgScholarshipApplicant)
                        : widgets::ShownText(application.studentName),
                    theme::TextStyle::bodyLarge, row);
                name->setObjectName(u"applicationName"_s);
                texts->addWidget(name);
                // The stored code is shown as it is, for example "submitted".
                auto* status = widgets::makeLabel(application.status, theme::TextStyle::bodySmall, row);
                status->setObjectName(u"applicationStatus"_s);
                widgets::setTone(status, widgets::Tone::muted);
                texts->addWidget(status);
                line->addLayout(texts, 1);
                // Captures by reference, which holds only while this row is being built, so it
                // must not be stored. The click handler inside outlives that and therefore takes
                // its own copies of the id and the code.
                const auto decision = [&](const char* name, const QString& icon, theme::Icon::Color colour,
                                          widgets::Message tip, const QString& code) {
                    auto* button = new QToolButton(row);
                    button->setObjectName(QLatin1String(name));
                    button->setAutoRaise(true);
                    button->setIcon(theme::Icon::icon(icon, colour));
                    widgets::bindToolTip(button, tip);
                    connect(
                        button, &QToolButton::clicked, this, [this, id = application.id, code] { decide(id, code); });
                    line->addWidget(button);
                };
                // Both buttons are added whatever the status is, so an application already awarded
                // still offers the two.
                decision("applicationAward", u"emoji_events"_s, QColor(0xFF, 0xA0, 0x00),
                    &widgets::UiTexts::orgScholarshipAwardTooltip, u"awarded"_s);
                decision("applicationReject", u"close"_s, theme::ColorRole::error,
                    &widgets::UiTexts::orgScholarshipRejectTooltip, u"rejected"_s);
                m_rows->addWidget(row);
            }
        });
}

void ApplicationsList::decide(const QString& applicationId, const QString& status)
{
    // The parameters are references, and the task can go on after this call returns, so it takes
    // copies of both. The repository is read here, while the list surely exists.
    async::run(
        [self = QPointer<ApplicationsList>(this),
            repository = state::scopeFor(this).read(scholarshipRepositoryProvider), applicationId,
            status]() -> QCoro::Task<> {
            try {
                auto updating = repository->setStatus(applicationId, status);
                co_await updating;
                // If the list was closed during the request, the status has been stored all the
                // same and only the refresh is skipped.
                if (self)
                    state::scopeFor(self).invalidate(scholarshipApplicationsProvider(self->m_scholarshipId));
            } catch (...) {
                tellStepFailed(self, std::current_exception());
            }
        },
        u"scholarship decision"_s);
}

// The scholarship comes by value and so lives in the coroutine until the sheet is done. The
// content builder copies just the id, which keys the list; the title serves the sheet's heading
// alone.
QCoro::Task<> openApplicationsSheet(QWidget* context, Scholarship scholarship)
{
    const widgets::SheetContentBuilder content
        = [id = scholarship.id](widgets::AppSheet&) -> QWidget* { return new ApplicationsList(id); };
    const widgets::SheetActionsBuilder actions = [](widgets::AppSheet& sheet) -> QList<QWidget*> {
        auto* close = widgets::makeButton(&widgets::UiTexts::commonClose, widgets::ButtonVariant::text);
        close->setObjectName(u"applicationsClose"_s);
        QObject::connect(close, &QPushButton::clicked, &sheet, [&sheet] { sheet.finish({}); });
        return {close};
    };
    auto showing = widgets::showAppSheet(context, applicationsOfText(scholarship.title), content, actions);
    co_await showing;
}

} // namespace quillora::scholarships
