/*
 * Shows who leads and teaches a class and writes new masters, teachers and subjects back. The meta
 * and offerings streams each fill their own fields and call render, which rebuilds the whole body.
 * The actions run as coroutines that load the choices, wait for a picker and then write through
 * the repository. They set no field of the tab, so a change appears when a stream delivers it. The
 * tab may be destroyed during a wait, so they test a guarded pointer before they use it again.
 */
#include "core/async/run.h"
#include "core/state/provider_scope.h"
#include "core/state/watch.h"
#include "core/theme/quillora_theme.h"
#include "core/widgets/icon_view.h"
#include "core/widgets/interface_texts.h"
#include "core/widgets/kit.h"
#include "core/widgets/pickers.h"
#include "core/widgets/retire_widget.h"
#include "core/widgets/snack_bar.h"
#include "data/local/power_sync_db.h"
#include "features/auth/domain/role_names.h"
#include "features/classes/presentation/class_providers.h"
#include "features/classes/presentation/class_tabs.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace quillora::classes {

namespace {

// A card with an icon, a title, a second line and an optional button at its end.
QFrame* infoCard(const QString& icon, const QString& title, const QString& line, QPushButton* button, QWidget* parent)
{
    auto* card = new QFrame(parent);
    card->setProperty("card", true);
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(16, 12, 16, 12);
    row->setSpacing(12);
    row->addWidget(new widgets::IconView(icon, 24, theme::ColorRole::primary, card), 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    auto* heading = widgets::makeLabel(title, theme::TextStyle::titleSmall, card);
    heading->setObjectName(u"cardTitle"_s);
    texts->addWidget(heading);
    auto* second = widgets::makeLabel(line, theme::TextStyle::bodyMedium, card);
    second->setObjectName(u"cardLine"_s);
    second->setWordWrap(true);
    widgets::setTone(second, widgets::Tone::muted);
    texts->addWidget(second);
    row->addLayout(texts, 1);
    // The callers create the button without a parent, so the card takes it over here; null gives a
    // card without a button.
    if (button) {
        button->setParent(card);
        row->addWidget(button, 0, Qt::AlignVCenter);
    }
    return card;
}

// Who to name: a picker of the school's staff, holders of the subject first; none when there is nobody or the
// picker is dismissed.
QCoro::Task<std::optional<QString>> pickStaff(
    QPointer<QWidget> context, QString schoolId, std::optional<QString> subjectId)
{
    // Read before the first wait, while the widget is there to find the scope from. The shared
    // pointer keeps the repository alive until the load is done.
    const auto repository = state::scopeFor(context).read(classDetailRepositoryProvider);
    const QList<StaffCandidate> staff = co_await repository->loadStaff(schoolId, subjectId);
    // The tab may have closed while the staff loaded, and both the message and the picker need a
    // living widget.
    if (!context)
        co_return std::nullopt;
    const widgets::UiTexts& texts = widgets::uiTexts();
    if (staff.isEmpty()) {
        widgets::showTransientMessage(context, texts.subClassNoStaff());
        co_return std::nullopt;
    }
    QList<widgets::PickerOption<QString>> options;
    for (const StaffCandidate& person : staff) {
        QStringList roles;
        for (const QString& role : person.roles)
            roles << auth::listedRoleText(texts, role);
        const QString shown = roles.join(u", "_s);
        // For someone who teaches the subject and whose roles read "Teacher" and "Secretary", the
        // second line is the note, " - " and "Teacher, Secretary"; for others it is the roles
        // alone.
        options.append({person.id, person.name,
            person.teaches ? texts.subClassTeachesThisSubject() + u" - "_s + shown : shown, {}});
    }
    QCoro::Task<std::optional<QString>> picking
        = widgets::pickOne<QString>(context, std::move(options), texts.subClassChooseStaff());
    // A dismissed picker gives an empty optional, the same answer as no staff, so the callers need
    // only one test.
    co_return co_await std::move(picking);
}

} // namespace

ClassTeachersTab::ClassTeachersTab(ClassTabContext context, QWidget* parent)
    : QWidget(parent)
    , m_context(std::move(context))
{
    setObjectName(u"classTeachersTab"_s);
    m_column = makeScrollingTabColumn(this);
    // Takes the spare height. render inserts the body at position 0, above this stretch, so the
    // cards stay at the top.
    m_column->addStretch(1);
    if (m_context.mayChange) {
        auto* add = widgets::makeButton(&widgets::UiTexts::subClassAddSubject, widgets::ButtonVariant::filled, this);
        add->setObjectName(u"classAddSubject"_s);
        add->setIcon(theme::Icon::icon(u"add"_s, theme::ColorRole::onPrimary));
        add->setEnabled(local::powerSyncReady);
        connect(add, &QPushButton::clicked, this, &ClassTeachersTab::addSubject);
        // Below the scrolling column, always in sight.
        qobject_cast<QVBoxLayout*>(layout())->addWidget(add, 0, Qt::AlignRight);
    }
    state::watch(this, subClassMetaProvider(m_context.subClassId),
        [this](const state::AsyncValue<std::optional<ClassMeta>>& meta) {
            // Without a value the old row is dropped, so render shows the master as not assigned
            // and leaves out the elective card.
            m_meta = meta.hasValue() ? meta.value() : std::nullopt;
            render();
        });
    state::watch(this, classOfferingsProvider(m_context.subClassId),
        [this](const state::AsyncValue<QList<ClassOffering>>& offerings) {
            // Keeps a list that has not arrived apart from a class that offers no subjects;
            // m_offerings is empty in both cases.
            m_loaded = offerings.hasValue();
            m_error = offerings.hasError() ? offerings.errorMessage() : QString();
            m_offerings = offerings.valueOr({});
            render();
        });
}

// Runs for either stream, so one may have delivered while the other has not. The master card is
// drawn at once from whatever m_meta holds, and only the part under the subjects heading depends
// on the state of the offerings.
void ClassTeachersTab::render()
{
    widgets::retireWidget(m_body);
    const widgets::UiTexts& texts = widgets::uiTexts();
    const bool ready = local::powerSyncReady;
    // The parent is the scrolled content widget that holds m_column, not the tab itself.
    auto* body = new QWidget(m_column->parentWidget());
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    m_body = body;
    m_column->insertWidget(0, body);

    // Stays null without the right to change the class, and the master card then has no button.
    QPushButton* assignMaster = nullptr;
    if (m_context.mayChange) {
        assignMaster = widgets::makeButton(&widgets::UiTexts::subClassAssign, widgets::ButtonVariant::outlined);
        assignMaster->setObjectName(u"classAssignMaster"_s);
        assignMaster->setEnabled(ready);
        connect(assignMaster, &QPushButton::clicked, this, &ClassTeachersTab::setClassMaster);
    }
    // A missing meta row and an empty master name both show the text for not assigned.
    const QString master = m_meta && !m_meta->master.isEmpty() ? m_meta->master : texts.subClassNotAssigned();
    QFrame* masterCard = infoCard(u"star"_s, texts.printColClassMaster(), master, assignMaster, body);
    masterCard->setObjectName(u"classMasterCard"_s);
    column->addWidget(masterCard);
    if (m_meta && m_meta->allowsSubjectChoice) {
        QFrame* elective
            = infoCard(u"call_split"_s, texts.levelElectiveBadge(), texts.subjectChoiceSwitchOnHelp(), nullptr, body);
        elective->setObjectName(u"classElectiveCard"_s);
        column->addWidget(elective);
    }
    column->addWidget(
        widgets::makeLabel(&widgets::UiTexts::subClassSubjectsTaught, theme::TextStyle::titleSmall, body));
    // The error is tested before the loading state, because a failure without a value leaves
    // m_loaded false and would otherwise show a bar that never ends.
    if (!m_error.isEmpty()) {
        column->addWidget(widgets::makeLabel(m_error, theme::TextStyle::bodyMedium, body));
    } else if (!m_loaded) {
        auto* bar = new QProgressBar(body);
        // With minimum and maximum both 0, Qt shows a busy bar instead of a percentage.
        bar->setRange(0, 0);
        bar->setFixedHeight(2);
        bar->setTextVisible(false);
        column->addWidget(bar);
    } else if (m_offerings.isEmpty()) {
        column->addWidget(makeTabEmpty(u"menu_book"_s, texts.subClassNoSubjects(), body));
    } else {
        for (const ClassOffering& offering : m_offerings) {
            QPushButton* assign = nullptr;
            if (m_context.mayChange) {
                assign
                    = widgets::makeButton(&widgets::UiTexts::subClassAssignTeacher, widgets::ButtonVariant::outlined);
                assign->setObjectName(u"classAssignTeacher"_s);
                assign->setEnabled(ready);
                // The offering is copied into the handler, because m_offerings is replaced
                // whenever the stream delivers and a reference into it would dangle.
                connect(assign, &QPushButton::clicked, this,
                    [this, offering] { assignTeacher(offering.id, offering.subjectId); });
            }
            const QString line = offering.teacher.isEmpty() ? texts.subClassNoTeacherAssigned()
                                                            : texts.subClassTeacherLine(offering.teacher);
            QFrame* card = infoCard(u"menu_book"_s, offering.subject, line, assign, body);
            card->setObjectName(u"classOfferingCard"_s);
            // The cards share one object name, so the offering's id tells them apart.
            card->setProperty("offeringId", offering.id);
            column->addWidget(card);
        }
    }
}

void ClassTeachersTab::setClassMaster()
{
    // Covers calls that do not come from the button, which exists only with this right.
    if (!m_context.mayChange)
        return;
    // The closure captures nothing and gets its data as parameters. Those are copied into the
    // coroutine frame and last through the waits, while captures would die with the temporary
    // closure at the end of this statement.
    async::run(
        [](QPointer<ClassTeachersTab> self, ClassTabContext context) -> QCoro::Task<> {
            // A master is named for the class as a whole, so no subject is passed.
            const std::optional<QString> person = co_await pickStaff(self.data(), context.schoolId, std::nullopt);
            // Ends without writing when the tab is gone, the picker was dismissed or there was no
            // staff. The scope lookup below needs the living tab.
            if (!self || !person)
                co_return;
            const auto repository = state::scopeFor(self).read(classDetailRepositoryProvider);
            co_await repository->setClassMaster(context.subClassId, *person);
        }(QPointer<ClassTeachersTab>(this), m_context),
        u"teachers tab"_s);
}

void ClassTeachersTab::assignTeacher(const QString& offeringId, const QString& subjectId)
{
    if (!m_context.mayChange)
        return;
    // The ids arrive as references that may end with the caller, so the coroutine takes its own
    // copies as parameters.
    async::run(
        [](QPointer<ClassTeachersTab> self, QString schoolId, QString offeringId, QString subjectId) -> QCoro::Task<> {
            // An empty subject id is passed on as no subject, so the staff is loaded the same way
            // as for a class master.
            const std::optional<QString> subject = subjectId.isEmpty() ? std::nullopt : std::optional(subjectId);
            const std::optional<QString> person = co_await pickStaff(self.data(), schoolId, subject);
            if (!self || !person)
                co_return;
            const auto repository = state::scopeFor(self).read(classDetailRepositoryProvider);
            // The write goes by the offering alone; the subject id only served to load the
            // candidates.
            co_await repository->assignTeacher(offeringId, *person);
        }(QPointer<ClassTeachersTab>(this), m_context.schoolId, offeringId, subjectId),
        u"teachers tab"_s);
}

void ClassTeachersTab::addSubject()
{
    if (!m_context.mayChange)
        return;
    async::run(
        [](QPointer<ClassTeachersTab> self, ClassTabContext context) -> QCoro::Task<> {
            // Fetched once, before the first wait, and held by the shared pointer through the load
            // and the picker, so the write at the end needs no second lookup.
            const auto repository = state::scopeFor(self).read(classDetailRepositoryProvider);
            const QList<NamedSubject> subjects
                = co_await repository->schoolSubjects(context.schoolId, context.subClassId);
            if (!self)
                co_return;
            const widgets::UiTexts& texts = widgets::uiTexts();
            // Ends with a message, since a picker without options would leave nothing to choose.
            if (subjects.isEmpty()) {
                widgets::showTransientMessage(self, texts.subClassAllSubjectsOffered());
                co_return;
            }
            QList<widgets::PickerOption<QString>> options;
            for (const NamedSubject& subject : subjects)
                options.append({subject.id, subject.name, {}, {}});
            QCoro::Task<std::optional<QString>> picking
                = widgets::pickOne<QString>(self, std::move(options), texts.subClassAddSubjectTitle());
            const std::optional<QString> chosen = co_await std::move(picking);
            // The earlier test only covered the load; the tab may also close while the picker is
            // open. In that case nothing is added, even if a subject was chosen.
            if (!self || !chosen)
                co_return;
            co_await repository->addOffering(context.schoolId, *chosen, context.subClassId);
        }(QPointer<ClassTeachersTab>(this), m_context),
        u"teachers tab"_s);
}

} // namespace quillora::classes
