/*
 * Lets a user pick a subject group and tick electives within that group's limit. The state is the
 * chosen group id and the set of elective ids; the widgets below the picker are built from it.
 * Choosing a group trims the electives, rebuilds the body and reports the choice, while ticking a
 * box updates the set, refreshes which boxes are enabled and then reports. The constructor builds
 * the form without reporting.
 */
#include "core/widgets/subject_choice_form.h"

#include "core/widgets/interface_texts.h"
#include "core/widgets/kit.h"
#include "core/widgets/picker_field.h"

#include <QCheckBox>
#include <QLabel>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using quillora::theme::TextStyle;

namespace quillora::widgets {

SubjectChoiceForm::SubjectChoiceForm(Fields fields, QWidget* parent)
    : QWidget(parent)
    , m_fields(std::move(fields))
{
    setObjectName(u"subjectChoiceForm"_s);
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    // An initial id found in none of the groups is dropped, and the form starts with no group
    // chosen.
    if (m_fields.initialGroup
        && std::any_of(m_fields.groups.begin(), m_fields.groups.end(),
            [this](const SubjectChoiceGroup& g) { return g.id == *m_fields.initialGroup; }))
        m_groupId = m_fields.initialGroup;
    m_electives = m_fields.initialElectives;
    trim();

    if (m_fields.groups.isEmpty()) {
        auto* none = makeLabel(&widgets::UiTexts::subjectChoiceNoGroupsDefined, TextStyle::bodyMedium, this);
        none->setObjectName(u"subjectChoiceNoGroups"_s);
        none->setWordWrap(true);
        m_layout->addWidget(none);
        // Without groups there is neither picker nor body, so m_picker and m_body stay null;
        // electiveBox() and chooseGroup() test for that.
        return;
    }
    // The empty id stands for no group, which chooseGroup() turns into nullopt.
    QList<PickerOption<QString>> options {{QString(), uiTexts().subjectChoiceNotChosen(), {}, {}}};
    for (const SubjectChoiceGroup& g : std::as_const(m_fields.groups))
        options.append({g.id, g.name, {}, {}});
    auto* picker = new PickerField<QString>(
        &widgets::UiTexts::subjectChoiceGroup, [this](const QString& id) { chooseGroup(id); }, options,
        m_groupId.value_or(QString()), {}, this);
    picker->setObjectName(u"subjectChoiceGroup"_s);
    m_picker = picker;
    m_layout->addWidget(picker);
    rebuild();
}

// Points into m_fields.groups, which stays unchanged after construction. Null means that no group
// is chosen or that the id matches none.
const SubjectChoiceGroup* SubjectChoiceForm::group() const
{
    if (!m_groupId)
        return nullptr;
    for (const SubjectChoiceGroup& g : m_fields.groups) {
        if (g.id == *m_groupId)
            return &g;
    }
    return nullptr;
}

// Keeps the electives the chosen group offers: {a, b, x} against {a, b, c} leaves {a, b}. With no
// group the set is left alone, so choosing the same group again brings its ticks back.
void SubjectChoiceForm::trim()
{
    if (const SubjectChoiceGroup* chosen = group())
        m_electives.intersect(chosen->rules.electiveSubjectIds);
}

void SubjectChoiceForm::emitChoice()
{
    if (m_fields.onChange)
        m_fields.onChange(m_groupId, QSet<QString>(m_electives));
}

void SubjectChoiceForm::chooseGroup(const QString& id)
{
    m_groupId = id.isEmpty() ? std::nullopt : std::optional<QString>(id);
    // The picker is told as well, because the call may come from outside it.
    if (auto* picker = static_cast<PickerField<QString>*>(m_picker))
        picker->setInitialValue(id);
    trim();
    rebuild();
    emitChoice();
}

QCheckBox* SubjectChoiceForm::electiveBox(const QString& subjectId) const
{
    if (!m_body)
        return nullptr;
    for (QCheckBox* box : m_body->findChildren<QCheckBox*>(u"subjectChoiceElective"_s)) {
        if (box->property("subjectId").toString() == subjectId)
            return box;
    }
    return nullptr;
}

void SubjectChoiceForm::rebuild()
{
    // Deletion is deferred because an onChange handler, called from a box's toggled signal, may
    // choose a group and get here while that box is still emitting. Hiding takes the old body off
    // the screen at once.
    if (m_body) {
        m_body->hide();
        m_body->deleteLater();
    }
    m_body = new QWidget(this);
    auto* column = new QVBoxLayout(m_body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_layout->addWidget(m_body);
    m_body->show();
    const SubjectChoiceGroup* chosen = group();
    if (!chosen) {
        column->addSpacing(8);
        auto* hint = makeLabel(&widgets::UiTexts::subjectChoiceNotChosenHelp, TextStyle::bodySmall, m_body);
        hint->setObjectName(u"subjectChoiceHint"_s);
        hint->setWordWrap(true);
        column->addWidget(hint);
        return;
    }
    QList<SubjectChoiceSubject> compulsory;
    QList<SubjectChoiceSubject> electives;
    // Going through the subjects rather than the id sets keeps their display order, as a QSet has
    // none. An id without a matching subject gets no box.
    for (const SubjectChoiceSubject& subject : std::as_const(m_fields.subjects)) {
        if (chosen->rules.compulsorySubjectIds.contains(subject.id))
            compulsory.append(subject);
        if (chosen->rules.electiveSubjectIds.contains(subject.id))
            electives.append(subject);
    }
    if (!compulsory.isEmpty()) {
        column->addSpacing(16);
        auto* heading = makeLabel(&widgets::UiTexts::subjectChoiceCompulsory, TextStyle::titleSmall, m_body);
        heading->setObjectName(u"subjectChoiceCompulsoryHeading"_s);
        column->addWidget(heading);
        for (const SubjectChoiceSubject& subject : std::as_const(compulsory)) {
            auto* box = new QCheckBox(subject.name, m_body);
            box->setObjectName(u"subjectChoiceCompulsory"_s);
            box->setChecked(true);
            box->setEnabled(false);
            column->addWidget(box);
        }
    }
    column->addSpacing(16);
    column->addWidget(makeLabel(&widgets::UiTexts::subjectChoiceExtra, TextStyle::titleSmall, m_body));
    if (chosen->rules.maxElectives) {
        auto* limit = makeLabel(uiTexts().subjectChoiceUpTo(*chosen->rules.maxElectives), TextStyle::bodySmall, m_body);
        limit->setObjectName(u"subjectChoiceLimit"_s);
        setTone(limit, Tone::muted);
        column->addWidget(limit);
    }
    if (electives.isEmpty()) {
        auto* none = makeLabel(&widgets::UiTexts::subjectChoiceNoExtra, TextStyle::bodySmall, m_body);
        none->setObjectName(u"subjectChoiceNoExtra"_s);
        none->setWordWrap(true);
        none->setContentsMargins(0, 8, 0, 8);
        column->addWidget(none);
    }
    for (const SubjectChoiceSubject& subject : std::as_const(electives)) {
        auto* box = new QCheckBox(subject.name, m_body);
        box->setObjectName(u"subjectChoiceElective"_s);
        box->setProperty("subjectId", subject.id);
        box->setChecked(m_electives.contains(subject.id));
        // Connected after setChecked(), so that filling in the stored choice does not count as a
        // change and report it.
        connect(box, &QCheckBox::toggled, this, [this, id = subject.id](bool ticked) {
            if (ticked)
                m_electives.insert(id);
            else
                m_electives.remove(id);
            // The boxes are brought up to date before the owner hears of the change, as its
            // handler may look at them or rebuild the form.
            refreshBoxes();
            emitChoice();
        });
        column->addWidget(box);
    }
    refreshBoxes();
}

void SubjectChoiceForm::refreshBoxes()
{
    const SubjectChoiceGroup* chosen = group();
    // Ticked boxes stay enabled at the limit so that a choice can be undone. With a limit of 2 and
    // a and b ticked, c is disabled; unticking b leaves 1 and enables c again. An initial choice
    // may exceed the limit, hence the comparison with >=.
    const bool limitReached = chosen && chosen->rules.maxElectives && m_electives.size() >= *chosen->rules.maxElectives;
    for (QCheckBox* box : m_body->findChildren<QCheckBox*>(u"subjectChoiceElective"_s))
        box->setEnabled(box->isChecked() || !limitReached);
}

} // namespace quillora::widgets
