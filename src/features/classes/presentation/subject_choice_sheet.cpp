/*
 * Loads the subject groups and subjects for the pupil's class along with the stored choice, lets a
 * form edit a working copy, then checks and saves that copy. The provided repositories are read
 * from the scope before the first wait, because the context may be destroyed during one; from then
 * on the QPointer tells whether it still exists. The form starts from the stored choice and
 * reports into the working copy, so cancelling writes nothing. The group's rules are applied after
 * the sheet has closed.
 */
#include "features/classes/presentation/subject_choice_sheet.h"

#include "core/state/provider_scope.h"
#include "core/widgets/app_sheet.h"
#include "core/widgets/interface_texts.h"
#include "core/widgets/kit.h"
#include "core/widgets/snack_bar.h"
#include "core/widgets/subject_choice_form.h"
#include "data/repositories/subject_group_repository.h"
#include "features/classes/presentation/class_providers.h"

#include <QPointer>
#include <QPushButton>

#include <memory>

using namespace Qt::StringLiterals;

namespace quillora::classes {

namespace {

// The choice as the form last reported it, shared between the form's callback and the waiting
// coroutine. An unset groupId means that no group is picked.
struct WorkingChoice {
    std::optional<QString> groupId;
    QSet<QString> electives;
};

// Turns the repository's subject lists into sets, so duplicates collapse and the check before
// saving can use subtract and intersect. An unset maxElectives stays unset and means no upper
// limit.
widgets::SubjectChoiceGroup toChoiceGroup(const repositories::NamedSubjectGroup& named)
{
    widgets::SubjectGroupRules rules;
    rules.compulsorySubjectIds = QSet<QString>(named.group.coreSubjectIds.begin(), named.group.coreSubjectIds.end());
    rules.electiveSubjectIds
        = QSet<QString>(named.group.electiveSubjectIds.begin(), named.group.electiveSubjectIds.end());
    rules.maxElectives = named.group.maxElectives;
    return {rules, named.id, named.name};
}

} // namespace

QCoro::Task<> showSubjectChoiceSheet(
    QWidget* context, QString schoolId, QString studentId, QString studentName, QString subClassId)
{
    const QPointer<QWidget> view(context);
    const auto details = state::scopeFor(context).read(classDetailRepositoryProvider);
    const auto structure = state::scopeFor(context).read(classStructureRepositoryProvider);
    // The level comes first because the groups are looked up by it.
    const QString levelId = co_await details->levelOf(subClassId);
    const repositories::SubjectGroupRepository groupRepository;
    const QList<repositories::NamedSubjectGroup> named = co_await groupRepository.namedGroupsFor(schoolId, levelId);
    const QList<NamedSubject> subjects = co_await details->classSubjects(subClassId);
    const StudentChoice stored = co_await structure->studentChoice(studentId);
    if (!view)
        co_return;

    QList<widgets::SubjectChoiceGroup> groups;
    for (const repositories::NamedSubjectGroup& group : named)
        groups.append(toChoiceGroup(group));
    QList<widgets::SubjectChoiceSubject> classSubjects;
    for (const NamedSubject& subject : subjects)
        classSubjects.append({subject.id, subject.name});
    // Starts as the stored choice, so pressing Save without an edit submits that choice and not an
    // empty one.
    auto working = std::make_shared<WorkingChoice>(WorkingChoice {stored.groupId, stored.extras});

    const widgets::UiTexts& texts = widgets::uiTexts();
    const auto content = [groups, classSubjects, stored, working](widgets::AppSheet& sheet) -> QWidget* {
        widgets::SubjectChoiceForm::Fields fields;
        fields.groups = groups;
        fields.subjects = classSubjects;
        fields.initialGroup = stored.groupId;
        fields.initialElectives = stored.extras;
        fields.onChange = [working](const std::optional<QString>& groupId, const QSet<QString>& electives) {
            working->groupId = groupId;
            working->electives = electives;
        };
        auto* form = new widgets::SubjectChoiceForm(std::move(fields), &sheet);
        form->setObjectName(u"subjectChoiceForm"_s);
        return form;
    };
    const auto actions = [](widgets::AppSheet& sheet) {
        auto* cancel = widgets::makeButton(&widgets::UiTexts::commonCancel, widgets::ButtonVariant::text);
        cancel->setObjectName(u"sheetCancel"_s);
        // Cancel answers false and Save true; the test after the wait treats false like a sheet
        // closed without an answer.
        QObject::connect(cancel, &QPushButton::clicked, &sheet, [&sheet] { sheet.finish(false); });
        auto* save = widgets::makeButton(&widgets::UiTexts::commonSave, widgets::ButtonVariant::filled);
        save->setObjectName(u"sheetConfirm"_s);
        QObject::connect(save, &QPushButton::clicked, &sheet, [&sheet] { sheet.finish(true); });
        return QList<QWidget*> {cancel, save};
    };
    const QString title = texts.subjectChoiceTitle(studentName);
    const std::optional<QVariant> answer = co_await widgets::showAppSheet(view, title, content, actions);
    if (!view || !answer || !answer->toBool())
        co_return;

    QSet<QString> electives = working->electives;
    // Only the picked group's rules apply, and the loop stops at that group. With no group picked,
    // or an id that is not in the list, the electives go on to the save unchanged.
    for (const widgets::SubjectChoiceGroup& group : groups) {
        if (!working->groupId || group.id != *working->groupId)
            continue;
        // QSet::subtract changes the set it is called on, so it works on a copy and the electives
        // stay whole.
        QSet<QString> outsideGroup = electives;
        const bool outside = !outsideGroup.subtract(group.rules.electiveSubjectIds).isEmpty();
        const std::optional<int> maximum = group.rules.maxElectives;
        const bool tooMany = maximum && *maximum < electives.size();
        // Subjects outside the group are dropped before the maximum is applied. With electives A,
        // B and C and a maximum of 2, a choice of A, B and X becomes A and B and is saved, while
        // A, B and C still counts 3, so the message is shown and nothing is written.
        if (outside || tooMany) {
            electives.intersect(group.rules.electiveSubjectIds);
            if (maximum && electives.size() > *maximum) {
                widgets::showTransientMessage(view, widgets::uiTexts().subjectChoiceAtMost(*maximum));
                co_return;
            }
        }
        break;
    }
    // The view matters only for the notice from here on: if it disappears during this wait, the
    // task ends without one.
    co_await structure->setStudentChoice(electives, working->groupId, schoolId, studentId);
    if (view)
        widgets::showTransientMessage(view, widgets::uiTexts().subjectChoiceSaved(studentName));
}

} // namespace quillora::classes
