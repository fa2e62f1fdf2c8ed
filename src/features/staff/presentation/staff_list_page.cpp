/*
 * Shows a school's staff with search and a role filter, as a table in a wide window and as tiles
 * grouped by role in a narrow one, and leads on to records, registration and import. The
 * constructor watches the active school, the user's roles and the proprietor setting. A new school
 * runs follow, which rebuilds the page and watches that school's staff and removed people. The
 * callbacks store what they get and call renderHeader or renderList, which build their part from
 * the members and swap it for the old one. Search, filter and sort are members, so they outlive
 * the widgets that show them.
 */
#include "features/staff/presentation/staff_list_page.h"

#include "core/async/run.h"
#include "core/state/provider_scope.h"
#include "core/state/watch.h"
#include "core/theme/quillora_theme.h"
#include "core/utils/sort.h"
#include "core/widgets/app_sheet.h"
#include "core/widgets/filter_bar.h"
#include "core/widgets/icon_view.h"
#include "core/widgets/interface_texts.h"
#include "core/widgets/kit.h"
#include "core/widgets/list_texts.h"
#include "core/widgets/mobile_list_tile.h"
#include "core/widgets/page_column.h"
#include "core/widgets/page_header.h"
#include "core/widgets/paginated_table.h"
#include "core/widgets/progress_spinner.h"
#include "core/widgets/retire_widget.h"
#include "core/widgets/snack_bar.h"
#include "data/local/power_sync_db.h"
#include "features/auth/domain/role_names.h"
#include "features/auth/domain/staff_permissions.h"
#include "features/auth/presentation/auth_providers.h"
#include "features/auth/presentation/current_person.h"
#include "features/home/domain/role_sections.h"
#include "features/overview/presentation/overview_strips.h"
#include "features/school/presentation/school_print.h"
#include "features/staff/domain/staff_list.h"
#include "features/staff/domain/staff_registration.h"
#include "features/staff/presentation/staff_import_page.h"
#include "features/staff/presentation/staff_list_sheets.h"
#include "features/staff/presentation/staff_pages.h"
#include "features/staff/presentation/staff_providers.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace quillora::staff {

namespace {

const QString kListContext = u"staff list"_s;
using Table = widgets::PaginatedTable<StaffMember>;
using Column = widgets::TableColumn<StaffMember>;

// Builds the centred icon, title and line that stand in for the list, or for the whole page when
// no school is active. The name is set as object name, so that the cases can be told apart. The
// box has no parent yet; the layout it is added to gives it one.
QWidget* placeholder(const QString& icon, const QString& title, const QString& line, const QString& name)
{
    auto* box = new QWidget;
    box->setObjectName(name);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 48, 0, 48);
    column->setSpacing(8);
    column->addWidget(new widgets::IconView(icon, 48, theme::ColorRole::onSurfaceVariant, box), 0, Qt::AlignHCenter);
    auto* heading = widgets::makeLabel(title, theme::TextStyle::titleMedium, box);
    heading->setObjectName(u"staffPlaceholderTitle"_s);
    heading->setAlignment(Qt::AlignCenter);
    column->addWidget(heading);
    auto* text = widgets::makeLabel(line, theme::TextStyle::bodyMedium, box);
    text->setObjectName(u"staffPlaceholderText"_s);
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    widgets::setTone(text, widgets::Tone::muted);
    column->addWidget(text);
    return box;
}

QWidget* initials(const StaffMember& member, int size)
{
    auto* avatar = new QLabel(member.initials());
    avatar->setObjectName(u"staffInitials"_s);
    avatar->setFixedSize(size, size);
    avatar->setAlignment(Qt::AlignCenter);
    // A radius of half the size makes the square label a circle: 40 pixels give a radius of 20.
    // The colours are written into the style sheet as they are now, so a label that is already
    // built keeps them.
    avatar->setStyleSheet(u"QLabel { background: %1; color: %2; border-radius: %3px; font-weight: 600; }"_s.arg(
        theme::themeColor(theme::ColorRole::primaryContainer).name(),
        theme::themeColor(theme::ColorRole::onPrimaryContainer).name(), QString::number(size / 2)));
    return avatar;
}

// A missing text and an empty one look alike in the list: both become a dash.
QString orDash(const std::optional<QString>& text)
{
    return text && !text->isEmpty() ? *text : u"-"_s;
}

// The columns of the wide table. The roles column has to stay last, because renderList takes the
// last column to switch its sorting off.
QList<Column> staffColumns()
{
    const widgets::UiTexts& texts = widgets::uiTexts();
    QList<Column> columns;
    // The cell shows the short code, but sorting compares the whole one. A member without a code
    // sorts as an empty text, although the cell draws a dash.
    Column code = widgets::textColumn<StaffMember>(texts.staffColCode(),
        [](const StaffMember& row) { return widgets::shortCode(row.code); },
        {.compare = utils::byCode([](const StaffMember& row) { return row.code.value_or(QString()); }),
            .minWidth = 168});
    code.look = [](const StaffMember& row) { return widgets::TableCell::line(orDash(row.code)); };
    columns << code;
    Column name
        = widgets::textColumn<StaffMember>(texts.staffColName(), [](const StaffMember& row) { return row.fullName; },
            {.compare = utils::byText(&StaffMember::fullName), .flex = 3, .minWidth = 220, .primary = true});
    name.look = [](const StaffMember& row) {
        return widgets::TableCell::tonalAvatar(
            row.initials(), row.fullName, 28, theme::ColorRole::primaryContainer, theme::ColorRole::onPrimaryContainer);
    };
    columns << name;
    // The school address goes first and the other one fills in only when there is none. The same
    // function gives the text and the sort key, so the order matches what is seen.
    const auto email = [](const StaffMember& row) { return row.schoolEmail.value_or(row.email); };
    columns << widgets::textColumn<StaffMember>(texts.staffColEmail(), email,
        {.compare = utils::byText(email), .flex = 3, .hideOnCompact = true, .minWidth = 200});
    const auto department = [](const StaffMember& row) { return orDash(row.department); };
    // The dash is only for show: the sort key of a missing department is the empty text.
    columns << widgets::textColumn<StaffMember>(texts.staffColDepartment(), department,
        {.compare = utils::byText([](const StaffMember& row) { return row.department.value_or(QString()); }),
            .flex = 2,
            .hideOnCompact = true,
            .minWidth = 150});
    Column roles {texts.staffColRoles(), {}, [](const StaffMember& row) {
                      QStringList shown;
                      for (const QString& role : row.roles)
                          shown << auth::listedRoleText(widgets::uiTexts(), role);
                      return shown.join(u", "_s);
                  }};
    roles.flex = 3;
    roles.minWidth = 200;
    // The look draws one chip for each role, while the column's text above holds the same names
    // joined by commas.
    roles.look = [](const StaffMember& row) {
        QStringList chips;
        for (const QString& role : row.roles)
            chips << auth::listedRoleText(widgets::uiTexts(), role);
        return widgets::TableCell::withChips({}, chips);
    };
    columns << roles;
    return columns;
}

// The sort rule of the roles column: none (not sortable).
Column unsortable(Column column)
{
    column.sorts = false;
    return column;
}

// The orders offered above the narrow list, where there are no column headings to press. They
// compare as the name and code columns of the table do.
QList<widgets::MobileSortOption<StaffMember>> mobileSortOptions()
{
    const widgets::UiTexts& texts = widgets::uiTexts();
    return {{texts.staffColName(), utils::byText(&StaffMember::fullName)},
        {texts.staffColCode(), utils::byCode([](const StaffMember& row) { return row.code.value_or(QString()); })}};
}

} // namespace

StaffPage::StaffPage(std::optional<widgets::Message> title, QString roleFilter, Push push, QWidget* parent)
    : QWidget(parent)
    , m_title(std::move(title))
    , m_pageFilter(roleFilter)
    , m_roleFilter(std::move(roleFilter))
    , m_push(std::move(push))
{
    setObjectName(u"staffPage"_s);
    m_column = widgets::fillWithPageColumn(this, 1160);
    m_column->setSpacing(16);
    // Measured on the window, not on the page, as in resizeEvent: 599 is narrow, 600 is wide.
    m_narrow = window()->width() < 600;
    state::watch(this, auth::activeSchoolIdProvider, [this](const std::optional<QString>& schoolId) {
        // An unchanged value is skipped only once a header exists. At first m_schoolId is empty,
        // so a user without a school would otherwise match it at once and follow would never build
        // the placeholder.
        if (schoolId == m_schoolId && m_header)
            return;
        m_schoolId = schoolId;
        follow();
    });
    state::watch(this, auth::activeRolesProvider, [this](const QStringList& roles) {
        if (roles == m_roles && m_header)
            return;
        m_roles = roles;
        renderHeader();
        renderList();
    });
    state::watch(this, auth::separateProprietorProvider, [this](const state::AsyncValue<bool>& separate) {
        // While the setting is loading or has failed it counts as false.
        const bool value = separate.hasValue() && !separate.hasError() && separate.value();
        if (value == m_separate && m_header)
            return;
        m_separate = value;
        renderHeader();
        renderList();
    });
}

StaffPage::~StaffPage() = default;

// Rebuilds the whole page for m_schoolId. The steps depend on each other: the old watches end
// first, then the old data and widgets go, then the new widgets are made, and the new watches
// start last, so that their callbacks find a page to fill.
void StaffPage::follow()
{
    delete m_staffWatch;
    delete m_removedWatch;
    m_staffWatch = nullptr;
    m_removedWatch = nullptr;
    // Clears the people of the school before, so that they are neither listed nor counted under
    // the new one.
    m_staff = {};
    m_removed.clear();
    // Everything below the header is made again for the school.
    while (QLayoutItem* item = m_column->takeAt(0)) {
        // Deleting a layout item does not delete its widget, so the widget is retired on its own.
        // A stretch is an item without a widget.
        if (QWidget* widget = item->widget())
            widgets::retireWidget(widget);
        delete item;
    }
    // With these pointers at null, renderHeader and renderList insert new widgets instead of
    // looking for the place of retired ones.
    m_header = nullptr;
    m_strip = nullptr;
    m_searchField = nullptr;
    m_list = nullptr;
    const int margin = m_narrow ? 16 : 24;
    m_column->setContentsMargins(margin, margin, margin, margin);
    // Without a school the placeholder takes the header's place and no search field is made. The
    // render methods return early in this state, so later changes of roles leave the placeholder
    // alone.
    if (!m_schoolId) {
        const widgets::UiTexts& texts = widgets::uiTexts();
        m_header = placeholder(
            u"badge"_s, texts.staffNoActiveSchoolTitle(), texts.staffNoActiveSchoolSubtitle(), u"staffNoSchool"_s);
        m_column->addWidget(m_header);
        m_column->addStretch(1);
        return;
    }
    renderHeader();
    m_strip = new overview::StaffOverviewStrip(*m_schoolId, m_column->parentWidget());
    m_column->addWidget(m_strip);
    m_searchField = new QLineEdit(m_column->parentWidget());
    m_searchField->setObjectName(u"staffSearch"_s);
    widgets::bindPlaceholder(m_searchField, &widgets::UiTexts::staffSearchHint);
    m_searchField->addAction(theme::Icon::icon(u"search"_s), QLineEdit::LeadingPosition);
    // The text is put back before the signal is connected. Otherwise it would call renderList
    // while the field is not yet in the layout, where indexOf gives -1 and the list would land at
    // index 0, above the header.
    m_searchField->setText(m_search);
    connect(m_searchField, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_search = text;
        renderList();
    });
    m_column->addWidget(m_searchField);
    // Called before the stretch is added, so that the list sits between the search field and the
    // stretch.
    renderList();
    m_column->addStretch(1);
    m_staffWatch
        = state::watch(this, staffProvider(*m_schoolId), [this](const state::AsyncValue<QList<StaffMember>>& staff) {
              m_staff = staff;
              renderHeader();
              renderList();
          });
    m_removedWatch = state::watch(
        this, removedStaffProvider(*m_schoolId), [this](const state::AsyncValue<QList<RemovedPerson>>& removed) {
            // A list that is loading or has failed counts as empty, which hides the button for
            // removed staff. Only the header depends on it, so the list is not drawn again.
            m_removed = removed.hasValue() && !removed.hasError() ? removed.value() : QList<RemovedPerson>();
            renderHeader();
        });
}

// Builds a new header from the roles, the proprietor setting and the two staff lists, then swaps
// it in. The buttons are made anew each time, so a change in what the user may do shows at once.
void StaffPage::renderHeader()
{
    if (!m_schoolId || !m_column)
        return;
    const widgets::UiTexts& texts = widgets::uiTexts();
    QList<QWidget*> actions;
    if (auth::canDeleteStaffRecord(m_roles) && !m_removed.isEmpty()) {
        auto* removed = widgets::makeButton(
            texts.staffRemovedButton(m_removed.size()), widgets::ButtonVariant::outlined, m_column->parentWidget());
        removed->setObjectName(u"staffRemovedButton"_s);
        removed->setIcon(theme::Icon::icon(u"restore"_s, theme::ColorRole::primary));
        connect(removed, &QPushButton::clicked, this, [this] { async::run(showRemovedStaff(), kListContext); });
        actions << removed;
    }
    if (auth::canAdministerStaff(m_roles, m_separate)) {
        auto* add = widgets::makeButton(
            &widgets::UiTexts::staffAddStaff, widgets::ButtonVariant::filled, m_column->parentWidget());
        add->setObjectName(u"staffAddButton"_s);
        add->setIcon(theme::Icon::icon(u"person_add"_s, theme::ColorRole::onPrimary));
        auto* menu = new QMenu(add);
        menu->setObjectName(u"staffAddMenu"_s);
        // Registration and import give roles: offered only with a role the server lets this user give.
        const bool givesRoles = !appointableRoles(m_roles).isEmpty();
        // Needs a registered page factory as well as a role to give; without either the entry is
        // left out.
        if (staffRegistrationPageFactory() && givesRoles) {
            QAction* withLogin = menu->addAction(theme::Icon::icon(u"badge"_s), texts.staffAddTeachingWithLogin());
            withLogin->setObjectName(u"staffAddWithLogin"_s);
            connect(withLogin, &QAction::triggered, this, [this] { openRegistration(); });
        }
        // Offered to everyone who gets the menu, as it does not depend on the roles the user can
        // give.
        QAction* support = menu->addAction(theme::Icon::icon(u"engineering"_s), texts.staffAddNonTeachingNoLogin());
        support->setObjectName(u"staffAddSupport"_s);
        connect(support, &QAction::triggered, this, [this] { async::run(addSupportStaff(), kListContext); });
        if (givesRoles) {
            QAction* import = menu->addAction(theme::Icon::icon(u"upload_file"_s), texts.staffImportFromFile());
            import->setObjectName(u"staffAddImport"_s);
            connect(import, &QAction::triggered, this, [this] { openImport(); });
        }
        add->setMenu(menu);
        actions << add;
    }
    QString subtitle;
    // Counts the whole staff list, whatever the search and filter hide. It stays blank until the
    // list is there, rather than claiming zero.
    if (m_staff.hasValue() && !m_staff.hasError())
        subtitle = texts.staffOnStaffCount(int(m_staff.value().size()));
    auto* header = new widgets::PageHeader(
        {&widgets::UiTexts::staffEyebrowPeople, m_title.value_or(&widgets::UiTexts::navStaff), u"badge"_s, subtitle},
        actions, m_column->parentWidget());
    header->setObjectName(u"staffHeader"_s);
    if (m_header) {
        // The index is read while the old header is still in the layout, and the new one goes to
        // the same place, above the strip and the search field.
        const int at = m_column->indexOf(m_header);
        widgets::retireWidget(m_header);
        m_column->insertWidget(at, header);
    } else {
        m_column->insertWidget(0, header);
    }
    m_header = header;
}

// Whether pressing a person leads anywhere: the local database must be ready, a detail page and a
// way to push it must exist, and the user must administer staff or have some role to grant.
bool StaffPage::mayOpenRecords() const
{
    return local::powerSyncReady && staffDetailPageFactory() && m_push
        && (auth::canAdministerStaff(m_roles, m_separate) || !auth::grantableRolesFor(m_roles, m_separate).isEmpty());
}

QList<StaffMember> StaffPage::shownEntries() const
{
    if (!m_staff.hasValue() || m_staff.hasError())
        return {};
    // First the people this user may see, then the search and the role filter. Sorting is added
    // only for the narrow list, as the wide table sorts its own rows.
    const QList<StaffMember> matching = matchingStaff(visibleStaff(m_staff.value(), m_roles), m_search, m_roleFilter);
    return m_narrow ? widgets::applyMobileSort(matching, mobileSortOptions(), m_sort) : matching;
}

// Builds the list part for the current state: an error, loading, no staff, no matches, tiles or
// the table. The new body normally replaces the old one as a whole; a table that is already there
// is kept and given new rows instead. Without a school or a search field there is no place for it,
// so it does nothing.
void StaffPage::renderList()
{
    if (!m_schoolId || !m_searchField)
        return;
    const widgets::UiTexts& texts = widgets::uiTexts();
    auto* list = new QWidget(m_column->parentWidget());
    list->setObjectName(u"staffListBody"_s);
    auto* column = new QVBoxLayout(list);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    if (m_staff.hasError()) {
        column->addWidget(
            placeholder(u"error_outline"_s, texts.staffLoadError(), m_staff.errorMessage(), u"staffError"_s));
    } else if (!m_staff.hasValue()) {
        auto* spinner = new widgets::ProgressSpinner(28, 3, theme::ColorRole::primary, list);
        spinner->setObjectName(u"staffLoading"_s);
        column->addWidget(spinner, 0, Qt::AlignHCenter);
    } else if (m_staff.value().isEmpty()) {
        // An empty list means no staff only once the local database is ready; before that the
        // records may still be on their way, and the text says so.
        column->addWidget(local::powerSyncReady
                ? placeholder(u"badge"_s, texts.staffEmptyTitle(), texts.staffEmptySubtitle(), u"staffEmpty"_s)
                : placeholder(u"sync"_s, texts.staffWaitingSyncTitle(), texts.staffSyncingSubtitle(), u"staffEmpty"_s));
    } else {
        // The role options come from all the people the user may see, not from the search result,
        // so they do not vanish while the user types.
        const QList<StaffMember> visible = visibleStaff(m_staff.value(), m_roles);
        const QStringList options = staffRoleOptions(visible);
        utils::ListFilter<StaffMember> roles {texts.staffColRoles(), {}};
        for (const QString& option : options) {
            // The option for all roles has no test of its own. Each of the others matches a member
            // who has that role among possibly several.
            if (option == kAllRoles)
                roles.options.append({texts.staffFilterAll(), {}});
            else
                roles.options.append({auth::listedRoleText(texts, option),
                    [option](const StaffMember& member) { return member.roles.contains(option); }});
        }
        const int chosen = std::max<qsizetype>(0, options.indexOf(m_roleFilter));
        // The bar reports an index, which is looked up in the same options it was built from; an
        // index outside them falls back to all roles.
        auto* filters = new widgets::FilterBar(
            [this, options](int, int option) { setRoleFilter(options.value(option, kAllRoles)); }, {}, list);
        filters->setChoices(QList {roles}, {chosen});
        filters->setObjectName(u"staffFilters"_s);
        column->addWidget(filters);
        const QPointer<StaffPage> self(this);
        // Stays empty when the user may not open records; the tiles then get no tap action, and
        // the table receives the empty function.
        std::function<void(const StaffMember&)> open;
        if (mayOpenRecords())
            open = [self](const StaffMember& member) {
                if (self)
                    self->openStaff(member);
            };
        const QList<StaffMember> matching = shownEntries();
        // Checked after the filter bar was added, so that the user can still change the filter
        // that left nothing to show.
        if (matching.isEmpty()) {
            column->addWidget(placeholder(
                u"search_off"_s, texts.staffNoMatchesTitle(), texts.staffNoMatchesSubtitle(), u"staffNoMatches"_s));
        } else if (m_narrow) {
            auto* sort = new widgets::MobileSortBar(
                mobileSortOptions(), m_sort,
                [self](std::optional<widgets::MobileSort> choice) {
                    if (!self)
                        return;
                    // The choice is kept in the page because the redraw replaces this very sort
                    // bar, and the new one is built from m_sort.
                    self->m_sort = choice;
                    self->renderList();
                },
                {}, list);
            sort->setObjectName(u"staffSortBar"_s);
            column->addWidget(sort);
            auto* groups = new QWidget(list);
            groups->setObjectName(u"staffMobile"_s);
            auto* rows = new QVBoxLayout(groups);
            rows->setContentsMargins(0, 0, 0, 0);
            rows->setSpacing(0);
            for (const StaffGroup& group : groupByRole(matching)) {
                // A group with an empty role holds people without a role title, and is headed by
                // the general word for a member.
                const QString title
                    = group.role.isEmpty() ? texts.roleNameMember() : home::roleTitle(texts, {group.role});
                auto* heading = new widgets::MobileSectionHeader(title, int(group.members.size()), groups);
                heading->setObjectName(u"staffGroupHeader"_s);
                rows->addWidget(heading);
                for (const StaffMember& member : group.members) {
                    widgets::MobileListTile::Fields fields;
                    fields.title = member.fullName;
                    // The first of these that exists: the full code, the school address, the other
                    // address.
                    fields.subtitle = member.code.value_or(member.schoolEmail.value_or(member.email));
                    fields.leading = initials(member, 40);
                    if (open)
                        fields.onTap = [open, member] { open(member); };
                    auto* tile = new widgets::MobileListTile(std::move(fields), groups);
                    tile->setObjectName(u"staffTile"_s);
                    rows->addWidget(tile);
                }
            }
            column->addWidget(groups);
        } else {
            Table::Fields fields;
            fields.rows = matching;
            QList<Column> columns = staffColumns();
            // Relies on staffColumns putting the roles last. A cell with several roles has no
            // single value to sort by.
            columns.last() = unsortable(columns.last());
            fields.columns = columns;
            fields.onTap = open;
            // The page's own search field has already narrowed the rows, so the table offers no
            // second one.
            fields.searchable = false;
            fields.printSpec = school::schoolPrintSpec(state::scopeFor(this), *m_schoolId, texts.printDocStaffList());
            if (auto* existing = m_list ? m_list->findChild<Table*>(u"staffTable"_s) : nullptr) {
                // The table keeps its page and sort while the rows change; the filters are the new ones (their
                // options, their words in the language of now).
                existing->setFields(std::move(fields));
                if (auto* shown = m_list->findChild<widgets::FilterBar*>(u"staffFilters"_s)) {
                    // The new bar is a child of the body that is about to be deleted and would go
                    // with it, so it moves to the kept body first. Changing the parent hides a
                    // widget, hence the show below.
                    filters->setParent(m_list);
                    // replaceWidget returns the old layout item, which the caller owns. Deleting
                    // it leaves the old bar itself alone.
                    delete m_list->layout()->replaceWidget(shown, filters);
                    shown->hide();
                    // Deleted later, not at once: this can run inside the old bar's own callback,
                    // through setRoleFilter.
                    shown->deleteLater();
                    filters->show();
                }
                // The body made for this call was never put in the layout, and m_list stays the
                // one that holds the table.
                list->deleteLater();
                return;
            }
            auto* table = new Table(std::move(fields), list);
            table->setObjectName(u"staffTable"_s);
            column->addWidget(table);
        }
    }
    if (m_list) {
        // The place is read before the old body is retired, so that the new one stays above the
        // stretch.
        const int at = m_column->indexOf(m_list);
        widgets::retireWidget(m_list);
        m_column->insertWidget(at, list);
    } else {
        m_column->insertWidget(m_column->indexOf(m_searchField) + 1, list);
    }
    m_list = list;
}

void StaffPage::setRoleFilter(const QString& roleFilter)
{
    m_roleFilter = roleFilter;
    renderList();
}

// With a field, setting its text runs the textChanged handler, which stores the text and draws the
// list. Without one the text is only kept, and follow puts it in the field once a school is there.
void StaffPage::setSearch(const QString& text)
{
    if (m_searchField)
        m_searchField->setText(text);
    else
        m_search = text;
}

void StaffPage::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const bool narrow = window()->width() < 600;
    // The list is built again only when the width crosses the limit. Going from 700 to 650 changes
    // nothing; going from 650 to 590 swaps the table for tiles.
    if (narrow == m_narrow)
        return;
    m_narrow = narrow;
    const int margin = m_narrow ? 16 : 24;
    m_column->setContentsMargins(margin, margin, margin, margin);
    renderList();
}

void StaffPage::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() != QEvent::LanguageChange)
        return;
    // These parts take their words when they are built, so they are built again. The search hint
    // is bound to its text in follow and is not set here.
    renderHeader();
    renderList();
}

void StaffPage::openStaff(const StaffMember& member)
{
    const StaffDetailPageFactory detail = staffDetailPageFactory();
    // Does nothing without a school, a detail page or a way to push it, so callers need not check.
    // Only the id and the name of the member are used, which lets showRemovedStaff pass a member
    // with the rest left empty.
    if (m_schoolId && detail && m_push)
        m_push(detail(*m_schoolId, member.personId, member.fullName));
}

void StaffPage::openRegistration()
{
    const StaffRegistrationPageFactory registration = staffRegistrationPageFactory();
    if (m_schoolId && registration && m_push)
        m_push(registration(*m_schoolId));
}

void StaffPage::openImport()
{
    if (m_schoolId && m_push)
        m_push(std::make_unique<StaffImportPage>(*m_schoolId));
}

QCoro::Task<> StaffPage::addSupportStaff()
{
    if (!m_schoolId)
        co_return;
    // The school and the repository are taken before the sheet opens, and the page is not used
    // after it closes. The person is thus added to the school for which the sheet was opened, even
    // if the active school changes meanwhile.
    const QString schoolId = *m_schoolId;
    const auto repository = state::scopeFor(this).read(staffRepositoryProvider);
    const std::optional<SupportStaffEntry> entry = co_await askSupportStaff(this);
    // No entry means the sheet gave nothing to add, and nothing is written.
    if (!entry)
        co_return;
    co_await repository->addSupportStaff(schoolId, entry->fullName, entry->jobTitle, entry->salary);
}

QCoro::Task<> StaffPage::showRemovedStaff()
{
    if (!m_schoolId)
        co_return;
    const QPointer<StaffPage> self(this);
    // Made before it is awaited: GCC 12 destroys a temporary of a co_await expression twice, and this one holds
    // a weak pointer to the page.
    QCoro::Task<> sheet
        = showRemovedStaffSheet(this, *m_schoolId, int(m_removed.size()), [self](const RemovedPerson& person) {
              // Acts only while the page lives and has a school.
              if (self && self->m_schoolId)
                  self->openStaff({person.personId, person.name, {}, {}, {}, {}, {}});
          });
    co_await std::move(sheet);
}

} // namespace quillora::staff
