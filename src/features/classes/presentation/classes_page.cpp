/*
 * Shows the active school's levels as cards and runs the actions on them: adding, editing,
 * deleting, opening and printing. The school, the roles and the person are watched separately, and
 * a change in one of them leads to follow(), which picks the fitting level list and watches it.
 * Each delivery of that list is stored and drawn by render(), which rebuilds the whole body from
 * the members. The actions run as coroutines that ask the user first and then write through a
 * repository, testing after each pause they continue from whether the page still exists.
 */
#include "features/classes/presentation/classes_page.h"

#include "core/async/run.h"
#include "core/state/provider_scope.h"
#include "core/state/watch.h"
#include "core/theme/quillora_theme.h"
#include "core/widgets/icon_view.h"
#include "core/widgets/interface_texts.h"
#include "core/widgets/kit.h"
#include "core/widgets/page_column.h"
#include "core/widgets/page_header.h"
#include "core/widgets/progress_spinner.h"
#include "core/widgets/retire_widget.h"
#include "core/widgets/snack_bar.h"
#include "core/widgets/typed_delete.h"
#include "data/local/deletion_guard.h"
#include "data/local/power_sync_db.h"
#include "features/auth/domain/role_predicates.h"
#include "features/auth/presentation/current_person.h"
#include "features/classes/domain/class_permissions.h"
#include "features/classes/presentation/class_print.h"
#include "features/classes/presentation/class_providers.h"
#include "features/classes/presentation/level_card.h"
#include "features/classes/presentation/level_dialogs.h"
#include "features/classes/presentation/sub_class_detail_page.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QVBoxLayout>
#include <utility>

using namespace Qt::StringLiterals;

namespace quillora::classes {

namespace {

// Serves both as the layouts' spacing and in the card width sum in makeCards(), so the computed
// card height follows the real gaps.
constexpr int kGap = 16;

// Builds the centred icon, title and text that render() shows in place of cards. The box gets the
// caller's object name, while the title and the text carry the same names in every notice.
QWidget* notice(const QString& icon, const QString& title, const QString& body, const QString& name, QWidget* parent)
{
    auto* box = new QWidget(parent);
    box->setObjectName(name);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(24, 48, 24, 48);
    column->setSpacing(8);
    column->addWidget(new widgets::IconView(icon, 40, theme::ColorRole::onSurfaceVariant, box), 0, Qt::AlignHCenter);
    auto* heading = widgets::makeLabel(title, theme::TextStyle::titleMedium, box);
    heading->setObjectName(u"noticeTitle"_s);
    heading->setAlignment(Qt::AlignCenter);
    column->addWidget(heading);
    auto* text = widgets::makeLabel(body, theme::TextStyle::bodyMedium, box);
    text->setObjectName(u"noticeBody"_s);
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    widgets::setTone(text, widgets::Tone::muted);
    column->addWidget(text);
    return box;
}

// Returns the button unconnected and in no layout; the caller does both, as the same look serves
// the header and the footer.
QPushButton* printButton(const QString& label, const QString& name, bool enabled, QWidget* parent)
{
    auto* button = widgets::makeButton(label, widgets::ButtonVariant::outlined, parent);
    button->setObjectName(name);
    widgets::setButtonIcon(button, u"print"_s);
    button->setEnabled(enabled);
    return button;
}

} // namespace

ClassesPage::ClassesPage(Push push, QWidget* parent)
    : QWidget(parent)
    , m_push(std::move(push))
{
    setObjectName(u"classesPage"_s);
    QScrollArea* scroll = nullptr;
    m_column = widgets::fillWithPageColumn(this, 1160, &scroll);
    scroll->setObjectName(u"classesScroll"_s);
    m_column->setContentsMargins(24, 24, 24, 24);
    m_column->setSpacing(kGap);
    // The stretch stays last because render() inserts the body at index 0. It takes up the spare
    // height and keeps a short body at the top.
    m_column->addStretch(1);

    state::watch(this, auth::activeSchoolIdProvider, [this](const std::optional<QString>& schoolId) {
        // An equal value is skipped only while a level watch is running. A first value of "no
        // school" equals the initial member, yet it must still reach follow(), or the notice for
        // it would not be drawn from here.
        if (schoolId == m_schoolId && m_levelWatch)
            return;
        m_schoolId = schoolId;
        follow();
    });
    state::watch(this, auth::activeRolesProvider, [this](const QStringList& roles) {
        if (roles == m_roles && m_levelWatch)
            return;
        m_roles = roles;
        follow();
    });
    state::watch(this, auth::currentPersonIdProvider, [this](const state::AsyncValue<std::optional<QString>>& id) {
        // Loading, failure and a finished lookup without a person all count as unknown, so
        // m_personKnown is true only together with an id in m_personId.
        const bool known = id.hasValue() && id.value().has_value();
        const std::optional<QString> personId = known ? id.value() : std::nullopt;
        if (known == m_personKnown && personId == m_personId && m_levelWatch)
            return;
        m_personKnown = known;
        m_personId = personId;
        follow();
    });
    // Drawn again in each new interface language.
    widgets::followLanguage(this, [this, first = true]() mutable {
        // The first call only clears the flag; later calls redraw, since the body holds texts that
        // were already fetched in the former language.
        if (!std::exchange(first, false))
            render();
    });
}

ClassesPage::~ClassesPage() = default;

// Watches the level list that fits the school, the roles and the person now known.
void ClassesPage::follow()
{
    // The old watch goes first, so it can't deliver levels of the former school or role into
    // m_levels. The null pointer also tells the watchers in the constructor that no list is being
    // followed.
    delete m_levelWatch;
    m_levelWatch = nullptr;
    // Worked out before a provider is chosen, because the choice below depends on it.
    m_mayManage = mayManageLevels(m_roles);
    // A vice-principal or a proprietor oversees every class (their pupils page lists every pupil): they see
    // the school's whole structure, without the manager's actions.
    m_seesEveryClass = m_mayManage || auth::canViewAllAcademics(m_roles);
    // Drops the former list, so that a redraw or a print before the next delivery can't use levels
    // that belong to another school or role.
    m_levels = state::AsyncValue<QList<LevelView>>();
    const auto onLevels = [this](const state::AsyncValue<QList<LevelView>>& levels) {
        m_levels = levels;
        render();
    };
    // Whoever sees every class needs only a school. Others need a known person too, as their list
    // depends on both. With neither case met there is no watch that would draw, so render() is
    // called directly.
    if (m_schoolId && m_seesEveryClass)
        m_levelWatch = state::watch(this, classStructureProvider(*m_schoolId), onLevels);
    else if (m_schoolId && m_personKnown && m_personId)
        m_levelWatch = state::watch(this, teacherClassStructureProvider({*m_personId, *m_schoolId}), onLevels);
    else
        render();
}

// Measures the window rather than the page, falling back to the page's own width. A width of 1200
// gives 3 columns, 1199 gives 2, 840 still gives 2 and 839 gives 0, which means a plain stack
// instead of a grid.
int ClassesPage::gridColumns() const
{
    const int width = window() ? window()->width() : this->width();
    return width >= 1200 ? 3 : width >= 840 ? 2 : 0;
}

void ClassesPage::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Rebuilds only when the number of columns changes, not on every step of a drag. m_columns
    // starts at -1, which gridColumns() never returns, so a page not yet drawn is drawn by its
    // first resize.
    if (gridColumns() != m_columns)
        render();
}

// Throws the old body away and builds a new one from the members, so it can be called at any time
// and in any state. Whoever changes a member that shows on the page has to call it afterwards.
void ClassesPage::render()
{
    widgets::retireWidget(m_body);
    // Stored before the cards are made: makeCards() reads it, and resizeEvent() compares against
    // it.
    m_columns = gridColumns();
    const widgets::UiTexts& texts = widgets::uiTexts();
    auto* body = new QWidget(m_column->parentWidget());
    body->setObjectName(u"classesBody"_s);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(kGap);
    // Set before the early return below, so the next render() can retire this body even if it
    // holds only the notice.
    m_body = body;
    m_column->insertWidget(0, body);

    if (!m_schoolId) {
        column->addWidget(notice(u"school"_s, texts.classesNoActiveSchoolTitle(), texts.classesNoActiveSchoolBody(),
            u"classesNoSchool"_s, body));
        return;
    }
    const bool ready = local::powerSyncReady;
    // Points into m_levels and is null without a value. It is good only within this call, as the
    // next delivery replaces the list.
    const QList<LevelView>* levels = m_levels.valueOrNull();
    // Printing needs at least one level and no error, so a list kept alongside an error doesn't
    // enable the buttons.
    const bool hasLevels = levels && !levels->isEmpty() && !m_levels.hasError();

    QList<QWidget*> actions;
    auto* printLevels = printButton(texts.printLevels(), u"printLevels"_s, hasLevels, body);
    connect(printLevels, &QPushButton::clicked, this, &ClassesPage::printLevels);
    auto* printClasses = printButton(texts.printClasses(), u"printClasses"_s, hasLevels, body);
    connect(printClasses, &QPushButton::clicked, this, &ClassesPage::printClasses);
    actions << printLevels << printClasses;
    if (m_mayManage) {
        auto* add = widgets::makeButton(&widgets::UiTexts::classesAddLevel, widgets::ButtonVariant::filled, body);
        add->setObjectName(u"classesAddLevel"_s);
        add->setIcon(theme::Icon::icon(u"add"_s, theme::ColorRole::onPrimary));
        add->setEnabled(ready);
        connect(add, &QPushButton::clicked, this, &ClassesPage::addLevel);
        actions << add;
    }
    // The line above the title tells whether the list is the school's whole structure or only the
    // person's own classes.
    column->addWidget(new widgets::PageHeader({m_seesEveryClass ? &widgets::UiTexts::classesEyebrowAcademicStructure
                                                                : &widgets::UiTexts::classesEyebrowMyClasses,
                                                  &widgets::UiTexts::navClasses, u"class"_s, {}},
        actions, body));

    // The error is tested before the value, so a failed load shows its message and neither a
    // spinner nor old cards.
    if (m_levels.hasError()) {
        column->addWidget(notice(
            u"error_outline"_s, texts.classesLoadErrorTitle(), m_levels.errorMessage(), u"classesError"_s, body));
    } else if (!levels) {
        auto* spinner = new widgets::ProgressSpinner(28, 3, theme::ColorRole::primary, body);
        spinner->setObjectName(u"classesLoading"_s);
        column->addWidget(spinner, 0, Qt::AlignHCenter);
    } else if (levels->isEmpty()) {
        // Before the local database is ready an empty list doesn't prove that there are no
        // classes, so the text speaks of waiting for the sync. Only afterwards does it say that
        // there are none, worded by what the person may see.
        if (!ready)
            column->addWidget(notice(u"sync"_s, texts.classesWaitingForSyncTitle(), texts.classesWaitingForSyncBody(),
                u"classesEmpty"_s, body));
        else if (m_seesEveryClass)
            column->addWidget(
                notice(u"class"_s, texts.classesEmptyTitle(), texts.classesEmptyBody(), u"classesEmpty"_s, body));
        else
            column->addWidget(notice(u"class"_s, texts.classesEmptyTitleTeacher(), texts.classesEmptyBodyTeacher(),
                u"classesEmpty"_s, body));
    } else {
        column->addWidget(makeCards(body));
        auto* footer = new QHBoxLayout;
        footer->addStretch(1);
        // Enabled without a test, because this branch is reached only with a non-empty list and no
        // error.
        auto* again = printButton(texts.printLevels(), u"printLevelsFooter"_s, true, body);
        connect(again, &QPushButton::clicked, this, &ClassesPage::printLevels);
        footer->addWidget(again);
        auto* againClasses = printButton(texts.printClasses(), u"printClassesFooter"_s, true, body);
        connect(againClasses, &QPushButton::clicked, this, &ClassesPage::printClasses);
        footer->addWidget(againClasses);
        column->addLayout(footer);
    }
}

// Makes one card per level, in list order. It needs a loaded list and an up-to-date m_columns, and
// render() sees to both before the call.
QWidget* ClassesPage::makeCards(QWidget* parent)
{
    auto* cards = new QWidget(parent);
    cards->setObjectName(u"levelCards"_s);
    const int columns = m_columns;
    const bool ready = local::powerSyncReady;
    const bool compact = (window() ? window()->width() : width()) >= 600;
    QGridLayout* grid = nullptr;
    QVBoxLayout* stack = nullptr;
    if (columns > 0) {
        grid = new QGridLayout(cards);
        grid->setSpacing(kGap);
        grid->setContentsMargins(0, 0, 0, 0);
    } else {
        stack = new QVBoxLayout(cards);
        stack->setSpacing(kGap);
        stack->setContentsMargins(0, 0, 0, 0);
    }
    // The cell width the grid gives each card, for its height of two thirds of it.
    const int available = std::min(1160, window() ? window()->width() : width()) - 48;
    // The 48 taken off above equals the page's side margins of 24 each. In a window 1300 wide,
    // 1160 - 48 leaves 1112; three columns have two gaps of 16, so a cell is (1112 - 32) / 3 = 360
    // wide and its card 240 high. Zero columns skip the division.
    const int cell = columns > 0 ? (available - kGap * (columns - 1)) / columns : 0;
    int index = 0;
    for (const LevelView& level : m_levels.value()) {
        LevelCard::Actions actions;
        // Each action captures its own copy of the level, since a card can still be clicked after
        // m_levels has been replaced.
        actions.open = [this, level](const SubClassView& subClass) { openSubClass(level, subClass); };
        actions.addSubClass = [this, level] { addSubClass(level); };
        actions.edit = [this, level] { editLevel(level); };
        // Without the right to manage, the remove action stays unset; deleteLevel() tests the same
        // right again.
        if (m_mayManage)
            actions.remove = [this, level] { deleteLevel(level); };
        auto* card = new LevelCard({level, m_mayManage, ready, columns > 0, compact, actions}, cards);
        if (grid) {
            card->setFixedHeight(std::max(120, int(cell / 1.5)));
            // Fills row by row: with 3 columns, index 4 lands in row 1, column 1.
            grid->addWidget(card, index / columns, index % columns);
        } else {
            stack->addWidget(card);
        }
        ++index;
    }
    if (grid) {
        // Equal stretch keeps the columns equally wide, even when there are fewer levels than
        // columns: a single card doesn't spread over the whole row.
        for (int c = 0; c < columns; ++c)
            grid->setColumnStretch(c, 1);
    }
    return cards;
}

// Collects the class ids level by level, in the order of the cards, and returns an empty list
// while no levels are loaded. Both prints use it, so they cover just the classes this person sees.
QStringList ClassesPage::visibleClassIds() const
{
    QStringList ids;
    if (const QList<LevelView>* levels = m_levels.valueOrNull()) {
        for (const LevelView& level : *levels) {
            for (const SubClassView& subClass : level.subClasses)
                ids.append(subClass.id);
        }
    }
    return ids;
}

void ClassesPage::addLevel()
{
    if (!m_schoolId)
        return;
    // Copied before the dialog opens, so the level goes to the school that was active then, even
    // if another becomes active meanwhile.
    const QString schoolId = *m_schoolId;
    const QPointer<ClassesPage> self(this);
    async::run(
        [](QPointer<ClassesPage> self, QString schoolId) -> QCoro::Task<> {
            const std::optional<LevelFields> fields = co_await askLevel(self, std::nullopt);
            // A cancelled dialog, a name of nothing but spaces or a closed page all end here,
            // before any write.
            if (!self || !fields || fields->name.trimmed().isEmpty())
                co_return;
            const auto repository = state::scopeFor(self).read(classStructureRepositoryProvider);
            co_await repository->addLevel(schoolId, fields->name, fields->isExamClass, fields->allowsSubjectChoice);
        }(self, schoolId),
        u"classes"_s);
}

// Opens the same dialog as addLevel(), filled with the level's present values, and writes all
// three fields back whether or not they were changed.
void ClassesPage::editLevel(const LevelView& level)
{
    const QPointer<ClassesPage> self(this);
    async::run(
        [](QPointer<ClassesPage> self, LevelView level) -> QCoro::Task<> {
            const LevelFields current {level.name, level.isExamClass, level.allowsSubjectChoice};
            const std::optional<LevelFields> fields = co_await askLevel(self, current);
            if (!self || !fields || fields->name.trimmed().isEmpty())
                co_return;
            const auto repository = state::scopeFor(self).read(classStructureRepositoryProvider);
            co_await repository->updateLevel(level.id, fields->name, fields->isExamClass, fields->allowsSubjectChoice);
        }(self, level),
        u"classes"_s);
}

void ClassesPage::addSubClass(const LevelView& level)
{
    // Tested here because the optional is dereferenced when the coroutine's arguments are built.
    if (!m_schoolId)
        return;
    const QPointer<ClassesPage> self(this);
    async::run(
        [](QPointer<ClassesPage> self, LevelView level, QString schoolId) -> QCoro::Task<> {
            const widgets::UiTexts& texts = widgets::uiTexts();
            const std::optional<QString> name = co_await askClassName(self, texts.classesAddSubClassTo(level.name),
                texts.classesSubClassNameLabel(), texts.classesSubClassNameHint(), {}, texts.commonAdd());
            if (!self || !name || name->trimmed().isEmpty())
                co_return;
            const auto repository = state::scopeFor(self).read(classStructureRepositoryProvider);
            co_await repository->addSubClass(level.id, *name, schoolId);
        }(self, level, *m_schoolId),
        u"classes"_s);
}

// Asks the deletion guard first, then the user, then deletes. In this order nobody has to type a
// name to confirm a deletion that is going to be refused.
void ClassesPage::deleteLevel(const LevelView& level)
{
    if (!m_mayManage)
        return;
    const QPointer<ClassesPage> self(this);
    async::run(
        [](QPointer<ClassesPage> self, LevelView level) -> QCoro::Task<> {
            const std::optional<errors::DeleteBlocker> blocker = co_await local::deletionGuard.level(level.id);
            if (!self)
                co_return;
            const widgets::UiTexts& texts = widgets::uiTexts();
            if (blocker) {
                widgets::showTransientMessage(self, widgets::deleteBlockerText(texts, *blocker));
                co_return;
            }
            const bool confirmed = co_await widgets::confirmTypedDelete(self, level.name,
                texts.recordDeleteTitle(level.name), texts.levelDeleteHelp() + u"\n\n"_s + texts.recordCannotUndo());
            if (!self || !confirmed)
                co_return;
            const auto repository = state::scopeFor(self).read(classStructureRepositoryProvider);
            co_await repository->deleteLevel(level.id);
            // The deletion stands even if the page was closed meanwhile; only the message needs
            // the page. The name comes from the coroutine's own copy of the level, which outlives
            // the deleted record.
            if (self)
                widgets::showTransientMessage(self, widgets::uiTexts().recordWasDeleted(level.name));
        }(self, level),
        u"classes"_s);
}

void ClassesPage::openSubClass(const LevelView& level, const SubClassView& subClass)
{
    // Calling an empty std::function throws, so a page made without a push does nothing here.
    if (!m_schoolId || !m_push)
        return;
    // Ownership of the new page passes to the push function. The detail page gets a copy of that
    // function too.
    m_push(std::make_unique<SubClassDetailPage>(
        SubClassDetailPage::Fields {*m_schoolId, subClass.id, subClass.name, level.name, m_push}));
}

void ClassesPage::printLevels()
{
    if (!m_schoolId || !m_levels.hasValue())
        return;
    const QPointer<ClassesPage> self(this);
    // The levels and the class ids are taken together at the click, so the table is put together
    // from one matching pair even if a new list arrives during the read.
    async::run(
        [](QPointer<ClassesPage> self, QString schoolId, QList<LevelView> levels, QStringList ids) -> QCoro::Task<> {
            const auto repository = state::scopeFor(self).read(classDetailRepositoryProvider);
            auto reading = repository->classLines(ids);
            const QList<ClassLine> lines = co_await std::move(reading);
            if (!self)
                co_return;
            print::PrintableTable table = levelListTable(levels, lines);
            const QString title = widgets::uiTexts().printDocLevelList();
            auto printing = printSchoolList(self, schoolId, std::move(table), title);
            co_await std::move(printing);
        }(self, *m_schoolId, m_levels.value(), visibleClassIds()),
        u"classes"_s);
}

// Reads the same class lines as printLevels(), but its table is built from those lines alone, so
// the levels aren't handed over.
void ClassesPage::printClasses()
{
    if (!m_schoolId || !m_levels.hasValue())
        return;
    const QPointer<ClassesPage> self(this);
    async::run(
        [](QPointer<ClassesPage> self, QString schoolId, QStringList ids) -> QCoro::Task<> {
            const auto repository = state::scopeFor(self).read(classDetailRepositoryProvider);
            auto reading = repository->classLines(ids);
            const QList<ClassLine> lines = co_await std::move(reading);
            if (!self)
                co_return;
            print::PrintableTable table = classListTable(lines);
            const QString title = widgets::uiTexts().printDocSubClassList();
            auto printing = printSchoolList(self, schoolId, std::move(table), title);
            co_await std::move(printing);
        }(self, *m_schoolId, visibleClassIds()),
        u"classes"_s);
}

} // namespace quillora::classes
