/*
 * Shows a school's subject groups as cards and lets those who may edit add, rename, fill and
 * delete them. Three watches feed the section with the groups, the subject names and the level
 * names; each stores its value and calls render, which rebuilds the body from scratch. The edit
 * coroutines open a sheet or a confirmation, wait for the answer and write through
 * SubjectGroupRepository. They never alter m_groups themselves: the cards change when the watched
 * list delivers its next value. The sheets work on shared copies, so a cancelled sheet leaves
 * nothing behind.
 */
#include "features/academics/presentation/subject_group_section.h"

#include "core/async/run.h"
#include "core/state/ref.h"
#include "core/state/signal_stream.h"
#include "core/state/watch.h"
#include "core/theme/quillora_theme.h"
#include "core/widgets/app_sheet.h"
#include "core/widgets/chip.h"
#include "core/widgets/confirm_action.h"
#include "core/widgets/interface_texts.h"
#include "core/widgets/kit.h"
#include "core/widgets/progress_spinner.h"
#include "core/widgets/retire_widget.h"
#include "core/widgets/snack_bar.h"
#include "core/widgets/wrap_layout.h"
#include "data/repositories/live_list.h"
#include "features/academics/data/academics_repository.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace quillora::academics {

namespace {

using repositories::SubjectGroupRow;

// A family keyed by school id, so each school has its own stream of names. Watching the repository
// provider, rather than reading it once, sets the stream up again when the repository is replaced.
const state::Family<state::AsyncValue<QList<NamedId>>, QString> groupSubjectNamesProvider
    = state::family<QString>([](state::Ref& ref, const QString& schoolId) {
          const auto repository = ref.watch(academicsRepositoryProvider);
          return ref.stream(
              repositories::liveListOrEmpty<NamedId>([&] { return repository->watchSubjectNames(schoolId); }));
      });

const state::Family<state::AsyncValue<QList<NamedId>>, QString> groupLevelsProvider
    = state::family<QString>([](state::Ref& ref, const QString& schoolId) {
          const auto repository = ref.watch(academicsRepositoryProvider);
          return ref.stream(
              repositories::liveListOrEmpty<NamedId>([&] { return repository->watchLevelNames(schoolId); }));
      });

// Returns an empty string for an unknown id, which cannot be told from an entry with a blank name.
// Callers that must know the difference ask listed() first.
QString nameOf(const QList<NamedId>& list, const QString& id)
{
    for (const NamedId& entry : list) {
        if (entry.id == id)
            return entry.name;
    }
    return {};
}

bool listed(const QList<NamedId>& list, const QString& id)
{
    for (const NamedId& entry : list) {
        if (entry.id == id)
            return true;
    }
    return false;
}

// The maximum as typed: a whole number of zero or more, else none (no limit).
std::optional<int> readMaximum(const QString& text)
{
    // " 3 " gives 3 and "0" gives 0, a real limit that differs from none. An empty text, "2.5",
    // "-1" and a number too large for an int all give none.
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    if (!ok || value < 0)
        return std::nullopt;
    return value;
}

// The name prompt: the trimmed name when confirmed and not blank, else none.
QCoro::Task<std::optional<QString>> askGroupName(QWidget* context, QString title, QString name)
{
    // Shared between both builders and the field's handlers: typing writes to it, and Enter or
    // Save reads it. It starts with the given name, so saving without typing returns that name.
    auto text = std::make_shared<QString>(name);
    const widgets::SheetContentBuilder content = [text](widgets::AppSheet& sheet) -> QWidget* {
        auto* body = new QWidget(&sheet);
        auto* column = new QVBoxLayout(body);
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(widgets::makeLabel(&widgets::UiTexts::groupNameLabel, theme::TextStyle::labelLarge, body));
        auto* field = new QLineEdit(*text, body);
        field->setObjectName(u"groupName"_s);
        QObject::connect(field, &QLineEdit::textChanged, body, [text](const QString& typed) { *text = typed; });
        QObject::connect(field, &QLineEdit::returnPressed, &sheet, [&sheet, text] { sheet.finish(*text); });
        column->addWidget(field);
        // Focus waits for the next turn of the event loop, because the field is not yet on screen
        // while the sheet is being built. With the field as context, the call is dropped if the
        // field is deleted first.
        QTimer::singleShot(0, field, [field] { field->setFocus(); });
        return body;
    };
    const widgets::SheetActionsBuilder actions = [text](widgets::AppSheet& sheet) -> QList<QWidget*> {
        auto* cancel = widgets::makeButton(&widgets::UiTexts::commonCancel, widgets::ButtonVariant::text);
        cancel->setObjectName(u"groupNameCancel"_s);
        QObject::connect(cancel, &QPushButton::clicked, &sheet, [&sheet] { sheet.dismiss(); });
        auto* save = widgets::makeButton(&widgets::UiTexts::commonSave, widgets::ButtonVariant::filled);
        save->setObjectName(u"groupNameSave"_s);
        QObject::connect(save, &QPushButton::clicked, &sheet, [&sheet, text] { sheet.finish(*text); });
        return {cancel, save};
    };
    QCoro::Task<std::optional<QString>> asking = widgets::showAppSheet<QString>(context, title, content, actions);
    const std::optional<QString> answer = co_await std::move(asking);
    // Cancelling and confirming a blank name both end as none, so callers need only one test.
    if (!answer || answer->trimmed().isEmpty())
        co_return std::nullopt;
    co_return answer->trimmed();
}

// The working copy of the subjects sheet.
struct GroupChoice {
    QStringList levels;
    // The sheet keeps a subject id in at most one of these two lists: editSubjects seeds them that
    // way, and the linked boxes maintain it.
    QStringList compulsory;
    QStringList electives;
    // Kept as typed, so that half-finished input is not altered under the cursor; readMaximum
    // interprets it on saving.
    QString maximum;
};

} // namespace

SubjectGroupSection::SubjectGroupSection(QString schoolId, bool mayEdit, QWidget* parent)
    : QWidget(parent)
    , m_schoolId(std::move(schoolId))
    , m_mayEdit(mayEdit)
{
    setObjectName(u"subjectGroupSection"_s);
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(12);
    auto* intro = widgets::makeLabel(&widgets::UiTexts::groupIntro, theme::TextStyle::bodySmall, this);
    intro->setObjectName(u"groupIntro"_s);
    intro->setWordWrap(true);
    widgets::setTone(intro, widgets::Tone::muted);
    m_column->addWidget(intro);
    // Without edit rights the button is not created at all, and groupCard leaves out its row of
    // controls in the same way.
    if (m_mayEdit) {
        m_add = widgets::makeButton(&widgets::UiTexts::groupAdd, widgets::ButtonVariant::filled, this);
        m_add->setObjectName(u"groupAdd"_s);
        m_add->setIcon(theme::Icon::icon(u"add"_s, theme::ColorRole::onPrimary));
        m_add->setEnabled(local::powerSyncReady);
        connect(m_add, &QPushButton::clicked, this, [this] { async::run(add(), u"subject groups"_s); });
        m_column->addWidget(m_add, 0, Qt::AlignLeft);
    }
    // The groups are kept as a whole AsyncValue, because render tells error, loading and empty
    // apart. The watches may deliver in any order; each one renders with what is there so far.
    state::watch(this, repositories::subjectGroupsProvider(m_schoolId),
        [this](const state::AsyncValue<QList<SubjectGroupRow>>& groups) {
            m_groups = groups;
            render();
        });
    state::watch(this, groupSubjectNamesProvider(m_schoolId), [this](const state::AsyncValue<QList<NamedId>>& rows) {
        // Loading or failed names count as an empty list. The cards then appear without chips and
        // are completed by the render that follows the names.
        m_subjects = rows.valueOr({});
        render();
    });
    state::watch(this, groupLevelsProvider(m_schoolId), [this](const state::AsyncValue<QList<NamedId>>& rows) {
        m_levels = rows.valueOr({});
        render();
    });
}

SubjectGroupSection::~SubjectGroupSection() = default;

void SubjectGroupSection::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Rebuilds only when the window crosses 600, not on each resize step: going from 590 to 610
    // renders again, going from 610 to 900 does not.
    const bool wide = (window() ? window()->width() : width()) >= 600;
    if (wide != m_wide) {
        m_wide = wide;
        render();
    }
}

// Retires the old body and builds one of four: error, spinner, empty notice or cards. Widgets
// inside the body do not survive a render, so no pointer to them may be kept elsewhere.
void SubjectGroupSection::render()
{
    widgets::retireWidget(m_body);
    // Measured again here, since data can arrive before any resize event and groupCard depends on
    // m_wide.
    m_wide = (window() ? window()->width() : width()) >= 600;
    // The order matters: an error is reported first, and value() is asked for only once hasValue()
    // has held.
    if (m_groups.hasError()) {
        auto* error = widgets::makeLabel(m_groups.errorMessage(), theme::TextStyle::bodyMedium, this);
        error->setObjectName(u"groupError"_s);
        error->setWordWrap(true);
        m_body = error;
    } else if (!m_groups.hasValue()) {
        auto* spinner = new widgets::ProgressSpinner(20, 2, theme::ColorRole::primary, this);
        spinner->setObjectName(u"groupLoading"_s);
        m_body = spinner;
    } else if (m_groups.value().isEmpty()) {
        auto* empty = widgets::makeLabel(&widgets::UiTexts::groupEmpty, theme::TextStyle::bodyMedium, this);
        empty->setObjectName(u"groupEmpty"_s);
        empty->setAlignment(Qt::AlignCenter);
        widgets::setTone(empty, widgets::Tone::muted);
        m_body = empty;
    } else {
        auto* cards = new QWidget(this);
        cards->setObjectName(u"groupCards"_s);
        auto* wrap = new widgets::WrapLayout(cards, 12, 12);
        wrap->setContentsMargins(0, 0, 0, 0);
        for (const SubjectGroupRow& group : m_groups.value())
            wrap->addWidget(groupCard(group, cards));
        m_body = cards;
    }
    // Each branch has set m_body by now. Adding it last keeps it below the intro and the add
    // button.
    m_column->addWidget(m_body);
}

QWidget* SubjectGroupSection::groupCard(const SubjectGroupRow& group, QWidget* parent)
{
    const widgets::UiTexts& texts = widgets::uiTexts();
    const bool ready = local::powerSyncReady;
    auto* card = new QFrame(parent);
    card->setObjectName(u"groupCard"_s);
    card->setProperty("card", true);
    card->setProperty("groupId", group.id);
    // In a wide window the fixed width lets the wrap layout put cards side by side. In a narrow
    // one the minimum is the section's own width, so each card fills a row: a section 360 wide
    // gives 360, one of 150 gives the floor of 200.
    if (m_wide)
        card->setFixedWidth(340);
    else
        card->setMinimumWidth(std::max(200, width()));
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(16, 12, 12, 12);
    column->setSpacing(6);
    auto* name = widgets::makeLabel(group.name, theme::TextStyle::titleMedium, card);
    name->setObjectName(u"groupCardName"_s);
    name->setWordWrap(true);
    column->addWidget(name);
    // Counts the stored ids, whether or not their names are known. With three compulsory ids of
    // which one is not listed, the summary gets 3 while only two chips appear below.
    auto* summary = widgets::makeLabel(
        texts.groupSummary(int(group.compulsorySubjectIds.size()), int(group.electiveSubjectIds.size())),
        theme::TextStyle::bodySmall, card);
    summary->setObjectName(u"groupCardSummary"_s);
    widgets::setTone(summary, widgets::Tone::muted);
    column->addWidget(summary);
    QLabel* levels = nullptr;
    // A group without levels is marked in the error tone instead of being shown with an empty list
    // of names.
    if (group.levelIds.isEmpty()) {
        levels = widgets::makeLabel(&widgets::UiTexts::groupNoLevels, theme::TextStyle::bodySmall, card);
        widgets::setTone(levels, widgets::Tone::error);
    } else {
        QStringList names;
        // Goes through the school's levels rather than the group's ids, so the names keep the
        // school's order and ids without a known level drop out.
        for (const NamedId& level : m_levels) {
            if (group.levelIds.contains(level.id))
                names << level.name;
        }
        levels = widgets::makeLabel(texts.groupOpenTo(names.join(u", "_s)), theme::TextStyle::bodySmall, card);
    }
    levels->setObjectName(u"groupCardLevels"_s);
    levels->setWordWrap(true);
    column->addWidget(levels);
    // Tests whether a limit is set, not its size, so a maximum of 0 is shown as well.
    if (group.maxElectives) {
        auto* maximum
            = widgets::makeLabel(texts.groupMaxElectives(*group.maxElectives), theme::TextStyle::bodySmall, card);
        maximum->setObjectName(u"groupCardMaximum"_s);
        column->addWidget(maximum);
    }
    auto* chips = new QWidget(card);
    chips->setObjectName(u"groupCardChips"_s);
    auto* wrap = new widgets::WrapLayout(chips, 6, 6);
    wrap->setContentsMargins(0, 0, 0, 0);
    for (const QString& id : group.compulsorySubjectIds) {
        // An id without a listed subject, as happens while names are loading, is skipped;
        // otherwise it would leave a blank chip.
        if (!listed(m_subjects, id))
            continue;
        auto* chip = new widgets::Chip({nameOf(m_subjects, id), {}, {}, {}}, chips);
        chip->setObjectName(u"groupCompulsoryChip"_s);
        wrap->addWidget(chip);
    }
    for (const QString& id : group.electiveSubjectIds) {
        if (!listed(m_subjects, id))
            continue;
        auto* chip = new widgets::Chip({nameOf(m_subjects, id), u"add_circle_outline"_s, {}, {}}, chips);
        chip->setObjectName(u"groupElectiveChip"_s);
        chip->setProperty("outlined", true);
        wrap->addWidget(chip);
    }
    column->addWidget(chips);
    if (m_mayEdit) {
        auto* controls = new QHBoxLayout;
        auto* subjects = widgets::makeButton(&widgets::UiTexts::subjectsTab, widgets::ButtonVariant::text, card);
        subjects->setObjectName(u"groupSubjects"_s);
        subjects->setIcon(theme::Icon::icon(u"checklist"_s));
        subjects->setEnabled(ready);
        // The row is captured by value, because m_groups may be replaced while the card or its
        // sheet is open. The name lists are read from the members at the click and copied into the
        // coroutine's parameters.
        connect(subjects, &QPushButton::clicked, this,
            [this, group] { async::run(editSubjects(group, m_subjects, m_levels), u"subject groups"_s); });
        controls->addWidget(subjects);
        controls->addStretch(1);
        auto* edit = new QToolButton(card);
        edit->setObjectName(u"groupRename"_s);
        edit->setIcon(theme::Icon::icon(u"edit"_s));
        edit->setToolTip(texts.groupEditTitle(group.name));
        edit->setAutoRaise(true);
        edit->setEnabled(ready);
        connect(edit, &QToolButton::clicked, this, [this, group] { async::run(rename(group), u"subject groups"_s); });
        controls->addWidget(edit);
        auto* remove = new QToolButton(card);
        remove->setObjectName(u"groupDelete"_s);
        remove->setIcon(theme::Icon::icon(u"delete_outline"_s, theme::ColorRole::error));
        widgets::bindToolTip(remove, &widgets::UiTexts::commonDelete);
        remove->setAutoRaise(true);
        remove->setEnabled(ready);
        // The local button named remove hides the method of the same name inside the lambda, hence
        // this->remove.
        connect(remove, &QToolButton::clicked, this,
            [this, group] { async::run(this->remove(group), u"subject groups"_s); });
        controls->addWidget(remove);
        column->addLayout(controls);
    }
    column->addStretch(1);
    return card;
}

// Asks for a name, creates the group, then opens the subjects sheet for it. The group is already
// written by then, so cancelling the second sheet leaves a group without subjects or levels.
QCoro::Task<> SubjectGroupSection::add()
{
    const QPointer<SubjectGroupSection> self(this);
    const QString title = widgets::uiTexts().groupAdd();
    const std::optional<QString> name = co_await askGroupName(this, title, QString());
    // The section may have been destroyed while the prompt was open, so self is tested before
    // m_schoolId is read.
    if (!self || !name)
        co_return;
    const repositories::SubjectGroupRepository repository;
    const QString schoolId = m_schoolId;
    const QString id = co_await repository.addGroup(*name, schoolId);
    if (!self)
        co_return;
    // Built from the new id and name instead of being looked up in m_groups, which may not contain
    // the group yet.
    SubjectGroupRow created;
    created.id = id;
    created.name = *name;
    co_await editSubjects(created, m_subjects, m_levels);
}

// Takes the row by value so that it lives in the coroutine frame across the waits. No member is
// used after the prompt, so the write needs no test for a destroyed section.
QCoro::Task<> SubjectGroupSection::rename(SubjectGroupRow group)
{
    const QString title = widgets::uiTexts().groupEditTitle(group.name);
    const std::optional<QString> name = co_await askGroupName(this, title, group.name);
    if (!name)
        co_return;
    const repositories::SubjectGroupRepository repository;
    co_await repository.renameGroup(group.id, *name);
}

// Seeds a working copy from the group, lets the sheet change it and writes it as a whole on Save.
// Subjects and levels are copies, so the boxes match the names as they were when the sheet was
// opened.
QCoro::Task<> SubjectGroupSection::editSubjects(SubjectGroupRow group, QList<NamedId> subjects, QList<NamedId> levels)
{
    const QPointer<SubjectGroupSection> self(this);
    auto choice = std::make_shared<GroupChoice>();
    choice->levels = group.levelIds;
    choice->compulsory = group.compulsorySubjectIds;
    // A subject stored in both lists counts as compulsory: with A, B compulsory and B, C elective,
    // the electives start as C alone.
    for (const QString& id : group.electiveSubjectIds) {
        if (!choice->compulsory.contains(id))
            choice->electives.append(id);
    }
    choice->maximum = group.maxElectives ? QString::number(*group.maxElectives) : QString();

    const widgets::SheetContentBuilder content = [choice, subjects, levels](widgets::AppSheet& sheet) -> QWidget* {
        const widgets::UiTexts& texts = widgets::uiTexts();
        auto* body = new QWidget(&sheet);
        auto* column = new QVBoxLayout(body);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(6);
        column->addWidget(
            widgets::makeLabel(&widgets::UiTexts::groupLevelsHeading, theme::TextStyle::titleSmall, body));
        // An empty list gets a notice, since the heading would otherwise stand over nothing.
        if (levels.isEmpty()) {
            auto* none
                = widgets::makeLabel(&widgets::UiTexts::groupNoLevelsInSchool, theme::TextStyle::bodySmall, body);
            none->setObjectName(u"groupNoLevelsInSchool"_s);
            widgets::setTone(none, widgets::Tone::muted);
            column->addWidget(none);
        }
        // Only listed levels get a box. An id the group holds for any other level stays in
        // choice->levels and is written back unchanged.
        for (const NamedId& level : levels) {
            auto* box = new QCheckBox(level.name, body);
            box->setObjectName(u"groupLevelBox"_s);
            box->setProperty("levelId", level.id);
            box->setChecked(choice->levels.contains(level.id));
            QObject::connect(box, &QCheckBox::toggled, body, [choice, id = level.id](bool on) {
                // Removing before adding keeps the id from appearing twice; a level ticked again
                // moves to the end of the list.
                choice->levels.removeAll(id);
                if (on)
                    choice->levels.append(id);
            });
            column->addWidget(box);
        }
        // The two subject lists exclude each other: ticking one side unticks the other.
        QHash<QString, QCheckBox*> compulsoryBoxes;
        QHash<QString, QCheckBox*> electiveBoxes;
        // Adds one heading with a box per subject and records each box by subject id. It captures
        // the locals by reference and is therefore used only inside this builder.
        const auto subjectList = [&](const QString& heading, bool compulsory) {
            column->addWidget(widgets::makeDivider(body));
            column->addWidget(widgets::makeLabel(heading, theme::TextStyle::titleSmall, body));
            for (const NamedId& subject : subjects) {
                auto* box = new QCheckBox(subject.name, body);
                box->setObjectName(compulsory ? u"groupCompulsoryBox"_s : u"groupElectiveBox"_s);
                box->setProperty("subjectId", subject.id);
                // Set before any toggled handler is connected, so showing the stored state does
                // not change the working copy.
                box->setChecked((compulsory ? choice->compulsory : choice->electives).contains(subject.id));
                (compulsory ? compulsoryBoxes : electiveBoxes).insert(subject.id, box);
                column->addWidget(box);
            }
        };
        subjectList(texts.groupCompulsoryHeading(), true);
        subjectList(texts.groupElectiveHeading(), false);
        // Runs after both lists exist, because each box needs its counterpart from the other map.
        for (const NamedId& subject : subjects) {
            QCheckBox* mine = compulsoryBoxes.value(subject.id);
            QCheckBox* other = electiveBoxes.value(subject.id);
            // Called twice per subject with the roles swapped, so the exclusion works from either
            // side. Both boxes may be unticked, which leaves the subject out of the group.
            const auto link = [choice, id = subject.id](QCheckBox* box, QCheckBox* opposite, bool compulsory) {
                QObject::connect(box, &QCheckBox::toggled, box, [choice, id, opposite, compulsory](bool on) {
                    QStringList& set = compulsory ? choice->compulsory : choice->electives;
                    QStringList& otherSet = compulsory ? choice->electives : choice->compulsory;
                    set.removeAll(id);
                    // Unticking only takes the id out of its own list; the opposite box stays
                    // unticked.
                    if (!on)
                        return;
                    // For a compulsory subject ticked as elective, the id joins electives, leaves
                    // compulsory, and the compulsory box is cleared below.
                    set.append(id);
                    otherSet.removeAll(id);
                    // The other list has already lost the id, so the opposite box is cleared
                    // without running its own handler.
                    const QSignalBlocker quiet(opposite);
                    opposite->setChecked(false);
                });
            };
            link(mine, other, true);
            link(other, mine, false);
        }
        column->addWidget(widgets::makeDivider(body));
        column->addWidget(widgets::makeLabel(&widgets::UiTexts::groupMaxLabel, theme::TextStyle::labelLarge, body));
        auto* maximum = new QLineEdit(choice->maximum, body);
        maximum->setObjectName(u"groupMaximum"_s);
        // Only a hint to on-screen keyboards; other text can still be entered, which is why
        // readMaximum checks it.
        maximum->setInputMethodHints(Qt::ImhDigitsOnly);
        QObject::connect(
            maximum, &QLineEdit::textChanged, body, [choice](const QString& text) { choice->maximum = text; });
        column->addWidget(maximum);
        return body;
    };
    const widgets::SheetActionsBuilder actions = [](widgets::AppSheet& sheet) -> QList<QWidget*> {
        auto* cancel = widgets::makeButton(&widgets::UiTexts::commonCancel, widgets::ButtonVariant::text);
        cancel->setObjectName(u"groupSubjectsCancel"_s);
        QObject::connect(cancel, &QPushButton::clicked, &sheet, [&sheet] { sheet.dismiss(); });
        auto* save = widgets::makeButton(&widgets::UiTexts::commonSave, widgets::ButtonVariant::filled);
        save->setObjectName(u"groupSubjectsSave"_s);
        // The value merely marks the sheet as saved; the choices themselves travel through the
        // shared choice object.
        QObject::connect(save, &QPushButton::clicked, &sheet, [&sheet] { sheet.finish(true); });
        return {cancel, save};
    };
    const QString title = widgets::uiTexts().groupSubjectsOf(group.name);
    QCoro::Task<std::optional<QVariant>> showing = widgets::showAppSheet(this, title, content, actions);
    const std::optional<QVariant> saved = co_await std::move(showing);
    // A dismissed sheet gives no value, and the working copy is dropped without a write.
    if (!self || !saved)
        co_return;
    const repositories::SubjectGroupRepository repository;
    const QString schoolId = m_schoolId;
    const std::optional<int> maximum = readMaximum(choice->maximum);
    // Replaces both subject lists, the levels and the limit in one call. An emptied maximum field
    // arrives as none and so lifts the limit.
    co_await repository.setGroupSubjects(
        schoolId, group.id, choice->compulsory, choice->electives, choice->levels, maximum);
    // Tested again because the section can also disappear during the write; the message needs a
    // living widget.
    if (self)
        widgets::showTransientMessage(self, widgets::uiTexts().groupSaved(group.name));
}

// Deletes only after the confirmation. The texts are copied into strings before the wait, and
// afterwards only the row's id is used, so the section itself is no longer needed.
QCoro::Task<> SubjectGroupSection::remove(SubjectGroupRow group)
{
    const widgets::UiTexts& texts = widgets::uiTexts();
    const QString message = texts.groupDeleteMessage(group.name);
    const QString title = texts.commonDelete();
    const widgets::ConfirmOptions options {texts.commonDelete(), true};
    const bool confirmed = co_await widgets::confirmAction(this, message, title, options);
    if (!confirmed)
        co_return;
    const repositories::SubjectGroupRepository repository;
    co_await repository.deleteGroup(group.id);
}

} // namespace quillora::academics
