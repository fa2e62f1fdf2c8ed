/*
 * Shows one class in tabs and runs its rename and delete actions. The constructor reads the active
 * roles once into m_roles, and the tabs' permissions, the header's controls and the action methods
 * are all decided by that copy. The actions run as coroutines that can outlast the page, so they
 * hold it through a QPointer and test it after a wait before touching the page again. The back
 * button and a completed delete both end the page with deleteLater.
 */
#include "features/classes/presentation/sub_class_detail_page.h"

#include "core/async/run.h"
#include "core/state/provider_scope.h"
#include "core/state/watch.h"
#include "core/theme/quillora_theme.h"
#include "core/widgets/interface_texts.h"
#include "core/widgets/kit.h"
#include "core/widgets/snack_bar.h"
#include "core/widgets/typed_delete.h"
#include "data/local/deletion_guard.h"
#include "features/auth/presentation/current_person.h"
#include "features/classes/domain/class_permissions.h"
#include "features/classes/presentation/class_providers.h"
#include "features/classes/presentation/class_tabs.h"
#include "features/classes/presentation/level_dialogs.h"
#include "features/timetable/presentation/timetable_page.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace quillora::classes {

SubClassDetailPage::SubClassDetailPage(Fields fields, QWidget* parent)
    : QWidget(parent)
    , m_fields(std::move(fields))
{
    setObjectName(u"subClassDetailPage"_s);
    const widgets::UiTexts& texts = widgets::uiTexts();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 12, 16, 0);
    column->setSpacing(8);
    auto* top = new QHBoxLayout;
    auto* back = new QToolButton(this);
    back->setObjectName(u"detailBack"_s);
    back->setIcon(theme::Icon::icon(u"arrow_back"_s));
    back->setAutoRaise(true);
    // The click comes from a child of the page, so the deletion is left to the event loop;
    // deleting at once would destroy the button while it is still emitting.
    connect(back, &QToolButton::clicked, this, [this] { deleteLater(); });
    top->addWidget(back);
    m_title = widgets::makeLabel(
        texts.subClassAppBarTitle(m_fields.levelName, m_fields.name), theme::TextStyle::titleLarge, this);
    m_title->setObjectName(u"subClassTitle"_s);
    top->addWidget(m_title, 1);
    m_actionBox = new QWidget(this);
    m_actions = new QHBoxLayout(m_actionBox);
    m_actions->setContentsMargins(0, 0, 0, 0);
    top->addWidget(m_actionBox);
    column->addLayout(top);

    // This must come before the tabs and renderActions, which take their permissions from m_roles.
    // It is a single read, so the page keeps the roles it was opened with.
    m_roles = state::scopeFor(this).read(auth::activeRolesProvider);
    // The tabs receive the outcome of the permission checks, not the roles. Changing the class and
    // editing subject choices are separate rights, each with its own check.
    const ClassTabContext context {m_fields.schoolId, m_fields.subClassId, m_fields.name, mayChangeClass(m_roles),
        mayEditChoices(m_roles), m_fields.push};
    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(u"subClassTabs"_s);
    m_tabs->addTab(new ClassStudentsTab(context, m_tabs), theme::Icon::icon(u"people"_s), texts.navStudents());
    m_tabs->addTab(new ClassTeachersTab(context, m_tabs), theme::Icon::icon(u"badge"_s), texts.navTeachers());
    // The class's week is the timetable page's, kept on this class.
    auto* week = new timetable::TimetablePage(
        m_fields.push, {m_fields.schoolId, {m_fields.subClassId, m_fields.name}, mayChangeClass(m_roles)}, m_tabs);
    week->setObjectName(u"classTimetableTab"_s);
    m_tabs->addTab(week, theme::Icon::icon(u"calendar_today"_s), texts.navTimetable());
    m_tabs->setCurrentIndex(0);
    column->addWidget(m_tabs, 1);
    renderActions();
}

// Runs once, at the end of the constructor, when the roles and the action box exist. It appends to
// m_actions and clears nothing, so a second call would add a second set of controls.
void SubClassDetailPage::renderActions()
{
    const widgets::UiTexts& texts = widgets::uiTexts();
    const bool mayDelete = mayDeleteClass(m_roles);
    if (mayDelete) {
        auto* remove = new QToolButton(m_actionBox);
        remove->setObjectName(u"subClassDelete"_s);
        remove->setIcon(theme::Icon::icon(u"delete_outline"_s, theme::ColorRole::error));
        widgets::bindToolTip(remove, &widgets::UiTexts::subClassMenuDelete);
        remove->setAutoRaise(true);
        connect(remove, &QToolButton::clicked, this, &SubClassDetailPage::remove);
        m_actions->addWidget(remove);
    }
    // The menu hangs on the right to change the class, and its delete entry also on the right to
    // delete. Someone with both rights finds delete as a button and in the menu, someone who may
    // only delete gets just the button, and someone with neither sees an empty box.
    if (mayChangeClass(m_roles)) {
        auto* menuButton = new QToolButton(m_actionBox);
        menuButton->setObjectName(u"subClassMenu"_s);
        menuButton->setIcon(theme::Icon::icon(u"more_vert"_s));
        menuButton->setAutoRaise(true);
        menuButton->setPopupMode(QToolButton::InstantPopup);
        auto* menu = new QMenu(menuButton);
        QAction* rename = menu->addAction(texts.subClassMenuRename(), this, &SubClassDetailPage::rename);
        rename->setObjectName(u"subClassMenuRename"_s);
        if (mayDelete) {
            QAction* remove = menu->addAction(texts.subClassMenuDelete(), this, &SubClassDetailPage::remove);
            remove->setObjectName(u"subClassMenuDelete"_s);
        }
        menuButton->setMenu(menu);
        m_actions->addWidget(menuButton);
    }
}

void SubClassDetailPage::rename()
{
    // The method is public and can be called without the menu, so the right is tested here as
    // well.
    if (!mayChangeClass(m_roles))
        return;
    // The lambda captures nothing on purpose: a coroutine's parameters are copied into its frame,
    // while captures would stay in the lambda object, a temporary that ends with this statement.
    // The id and name therefore remain usable after the dialog's wait, even if the page is gone.
    async::run(
        [](QPointer<SubClassDetailPage> self, QString subClassId, QString name) -> QCoro::Task<> {
            const widgets::UiTexts& texts = widgets::uiTexts();
            const std::optional<QString> typed = co_await askClassName(
                self, texts.subClassRenameTitle(), texts.subClassNameLabel(), {}, name, texts.commonSave());
            // A closed page, a cancelled dialog and a blank name all end here. Trimming serves the
            // test alone: "   " changes nothing, while " 5B " is passed to the repository with its
            // spaces.
            if (!self || !typed || typed->trimmed().isEmpty())
                co_return;
            const auto repository = state::scopeFor(self).read(classStructureRepositoryProvider);
            co_await repository->renameSubClass(subClassId, *typed);
        }(QPointer<SubClassDetailPage>(this), m_fields.subClassId, m_fields.name),
        u"class page"_s);
}

void SubClassDetailPage::remove()
{
    if (!mayDeleteClass(m_roles))
        return;
    async::run(
        [](QPointer<SubClassDetailPage> self, QString subClassId, QString name) -> QCoro::Task<> {
            const QStringList ids {subClassId};
            // The guard is asked before the confirmation, so nobody is made to confirm a deletion
            // that is blocked. A blocker is shown as a message and ends the action.
            const std::optional<errors::DeleteBlocker> blocker = co_await local::deletionGuard.subClasses(ids);
            if (!self)
                co_return;
            const widgets::UiTexts& texts = widgets::uiTexts();
            if (blocker) {
                widgets::showTransientMessage(self, widgets::deleteBlockerText(texts, *blocker));
                co_return;
            }
            // The prompt, its title and the later notice all use the name the page was opened
            // with.
            const bool confirmed = co_await widgets::confirmTypedDelete(self, name, texts.recordDeleteTitle(name),
                texts.classDeleteHelp() + u"\n\n"_s + texts.recordCannotUndo());
            if (!self || !confirmed)
                co_return;
            const auto repository = state::scopeFor(self).read(classStructureRepositoryProvider);
            // Once this wait is over, a page that was closed in the meantime skips only the notice
            // and its own closing; the deletion is not undone.
            co_await repository->deleteSubClass(subClassId);
            if (!self)
                co_return;
            // The notice stays on the window the page leaves.
            QWidget* host = self->window();
            widgets::showTransientMessage(host, widgets::uiTexts().recordWasDeleted(name));
            self->deleteLater();
        }(QPointer<SubClassDetailPage>(this), m_fields.subClassId, m_fields.name),
        u"class page"_s);
}

} // namespace quillora::classes
