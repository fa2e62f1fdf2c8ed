/*
 * Shows which template applies to the school, to each level and to each class for one period. The
 * widget is rebuilt as a whole by draw() from m_data, which setData replaces; no label or button
 * is updated in place. Only the set of expanded levels is the widget's own state, and it outlasts
 * new data. Clicks change no assignment here: they go out through the callbacks in
 * OverviewActions, and the result comes back with the next setData.
 */
#include "features/template_design/presentation/list/assignment_overview.h"
#include "features/template_design/presentation/list/layout_reset.h"

#include "core/theme/icon.h"
#include "core/widgets/chip.h"
#include "core/widgets/icon_view.h"
#include "core/widgets/interface_texts.h"
#include "core/widgets/kit.h"
#include "core/widgets/wrap_layout.h"
#include "features/template_design/domain/assignment_plan.h"
#include "features/template_design/presentation/list/template_period_label.h"
#include "quillora_domain/report_template/builtin_templates.h"
#include "quillora_domain/report_template/enum_names.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace quillora::template_design {

namespace {

using domain::templates::BuiltinTemplates;
using report_templates::ReportPeriod;
using report_templates::SchoolTemplateRow;
using report_templates::TemplateAssignment;

// Puts the origin in brackets after two spaces: "Blue" with origin "school" gives "Blue
// (school)". An empty origin leaves the text as it is.
QString withOrigin(const QString& text, const QString& origin)
{
    return origin.isEmpty() ? text : text + u"  ("_s + origin + u')';
}

} // namespace

QString choiceName(const std::optional<TemplateAssignment>& assignment, const QList<SchoolTemplateRow>& templates)
{
    const widgets::UiTexts& texts = widgets::uiTexts();
    if (!assignment)
        return texts.tbDefaultStandard();
    // A template id that is not in the list does not end the search: the code falls through to the
    // built-in lookup by baseId.
    if (assignment->templateId) {
        for (const SchoolTemplateRow& row : templates) {
            if (row.id == *assignment->templateId)
                return row.name;
        }
    }
    const auto builtin = BuiltinTemplates::byId(assignment->baseId.value_or(QString()));
    return texts.tbBuiltinName(builtin.name.en, builtin.name.fr);
}

// Draws once with the default data, so until the first setData the widget shows the term period
// and no levels.
AssignmentOverview::AssignmentOverview(OverviewActions actions, QWidget* parent)
    : QWidget(parent)
    , m_actions(std::move(actions))
    , m_column(new QVBoxLayout(this))
{
    setObjectName(u"assignmentOverview"_s);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(12);
    draw();
}

// Redraws at once, not on the next turn. Expanded levels stay open because m_expanded is kept by
// level id.
void AssignmentOverview::setData(OverviewData data)
{
    m_data = std::move(data);
    draw();
}

// Builds one level's row, and its class chips when it is expanded. The names of the inner widgets
// repeat on every level; only the box's name carries the level id.
QWidget* AssignmentOverview::levelLine(const TemplateLevel& level, QWidget* parent)
{
    const widgets::UiTexts& texts = widgets::uiTexts();
    auto* box = new QWidget(parent);
    box->setObjectName(u"level-"_s + level.id);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    auto* head = new QHBoxLayout;
    const bool expanded = m_expanded.contains(level.id);
    auto* expander = new QToolButton(box);
    expander->setObjectName(u"levelExpand"_s);
    expander->setAutoRaise(true);
    expander->setIcon(theme::Icon::icon(expanded ? u"expand_less"_s : u"expand_more"_s));
    expander->setAccessibleName(level.name);
    // remove() returns false when the id was not in the set, and then it is inserted, so each
    // click flips the state. The redraw is queued because it takes away the very button whose
    // click is being handled.
    connect(expander, &QToolButton::clicked, this, [this, id = level.id] {
        if (!m_expanded.remove(id))
            m_expanded.insert(id);
        QMetaObject::invokeMethod(
            this, [this] { draw(); }, Qt::QueuedConnection);
    });
    head->addWidget(expander, 0, Qt::AlignTop);
    auto* lines = new QVBoxLayout;
    lines->setSpacing(2);
    lines->addWidget(widgets::makeLabel(level.name, theme::TextStyle::titleSmall, box));
    // Looks for a choice made for the level itself, without a class. If there is none, the
    // school's choice is shown with its origin. If the school has none either, choiceName gives
    // the standard default's name, still marked as coming from the school.
    const auto own = exactAssignment(m_data.assignments, m_data.period, level.id, std::nullopt);
    const QString subtitle = own
        ? choiceName(own, m_data.templates)
        : withOrigin(choiceName(exactAssignment(m_data.assignments, m_data.period, std::nullopt, std::nullopt),
                         m_data.templates),
            texts.tbFromSchool());
    auto* sub = widgets::makeLabel(subtitle, theme::TextStyle::bodySmall, box);
    sub->setObjectName(u"levelChoice"_s);
    sub->setWordWrap(true);
    widgets::setTone(sub, widgets::Tone::muted);
    lines->addWidget(sub);
    head->addLayout(lines, 1);
    auto* change = widgets::makeButton(&widgets::UiTexts::tbChange, widgets::ButtonVariant::text, box);
    change->setObjectName(u"change-level"_s);
    // Until the data is ready, the buttons that change a choice are disabled, while expanding a
    // level and switching the period still work.
    change->setEnabled(m_data.ready);
    // Id and name are copied into the handler, because level refers into m_data, which the next
    // setData replaces.
    connect(change, &QPushButton::clicked, this,
        [this, id = level.id, name = level.name] { m_actions.change(id, std::nullopt, name); });
    head->addWidget(change, 0, Qt::AlignVCenter);
    column->addLayout(head);

    // A collapsed level ends here, so its class chips are not even created.
    if (!expanded)
        return box;
    auto* chips = new QWidget(box);
    auto* wrap = new widgets::WrapLayout(chips, 8, 8);
    wrap->setContentsMargins(40, 0, 0, 4);
    bool any = false;
    for (const TemplateClass& subClass : m_data.classes) {
        if (subClass.levelId != level.id)
            continue;
        any = true;
        // The assignment in force for the class, which may come from its level or the school. Here
        // the level comes before the period, while originOf below takes the period first.
        const auto effective
            = report_templates::effectiveAssignment(m_data.assignments, level.id, m_data.period, subClass.id);
        QString origin;
        switch (originOf(m_data.assignments, m_data.period, level.id, subClass.id)) {
        case ChoiceOrigin::ownChoice:
            origin = texts.tbOwnChoice();
            break;
        case ChoiceOrigin::fromLevel:
            origin = texts.tbFromLevel();
            break;
        case ChoiceOrigin::schoolDefault:
            origin = texts.tbFromSchool();
            break;
        }
        const QString label
            = withOrigin(texts.labelledText(subClass.name, choiceName(effective, m_data.templates)), origin);
        // Stays empty while the data is not ready. Otherwise it hands over the assignment as it
        // was when the chip was drawn, the same one its label names.
        std::function<void()> tap;
        if (m_data.ready)
            tap = [this, id = subClass.id, name = subClass.name, effective] {
                m_actions.classMenu(id, name, effective);
            };
        auto* chip = new widgets::Chip({label, u"description"_s, tap, {}}, chips);
        chip->setObjectName(u"class-"_s + subClass.id);
        chip->setEnabled(m_data.ready);
        wrap->addWidget(chip);
    }
    if (!any) {
        auto* none = widgets::makeLabel(&widgets::UiTexts::tbNoClasses, theme::TextStyle::bodySmall, chips);
        widgets::setTone(none, widgets::Tone::muted);
        wrap->addWidget(none);
    }
    column->addWidget(chips);
    return box;
}

// Order matters: the old widgets are taken out first, then the hint, the period selector and the
// card are added from top to bottom.
void AssignmentOverview::draw()
{
    resetLayout(m_column);
    const widgets::UiTexts& texts = widgets::uiTexts();

    auto* hint = widgets::makeLabel(&widgets::UiTexts::tbWhoUsesHint, theme::TextStyle::bodySmall, this);
    hint->setWordWrap(true);
    widgets::setTone(hint, widgets::Tone::muted);
    m_column->addWidget(hint);

    auto* selector = new QWidget(this);
    selector->setObjectName(u"overviewPeriod"_s);
    auto* segments = new QHBoxLayout(selector);
    segments->setContentsMargins(0, 0, 0, 0);
    segments->setSpacing(0);
    const QList<ReportPeriod> periods {ReportPeriod::sequence, ReportPeriod::term, ReportPeriod::annual};
    for (qsizetype i = 0; i < periods.size(); ++i) {
        const ReportPeriod period = periods[i];
        auto* segment = new QPushButton(periodLabel(texts, period), selector);
        segment->setObjectName(u"overview-period-"_s + domain::templates::nameOf(period));
        segment->setCheckable(true);
        segment->setChecked(period == m_data.period);
        // The position decides how the segment is styled: sequence is "first", term "middle" and
        // annual "last".
        segment->setProperty("segment", i == 0 ? u"first"_s : i + 1 == periods.size() ? u"last"_s : u"middle"_s);
        // Only the page is told; m_data.period changes when setData brings the new period. The
        // call is queued so that a redraw it leads to does not remove this button during its own
        // click.
        connect(segment, &QPushButton::clicked, this, [this, period] {
            QMetaObject::invokeMethod(
                this, [this, period] { m_actions.setPeriod(period); }, Qt::QueuedConnection);
        });
        segments->addWidget(segment);
    }
    segments->addStretch();
    m_column->addWidget(selector);

    auto* card = new QFrame(this);
    card->setProperty("card", true);
    card->setObjectName(u"overviewCard"_s);
    auto* inside = new QVBoxLayout(card);
    inside->setContentsMargins(16, 12, 16, 12);
    inside->setSpacing(10);

    auto* school = new QHBoxLayout;
    school->addWidget(new widgets::IconView(u"apartment"_s, 24, theme::ColorRole::primary, card), 0, Qt::AlignTop);
    auto* lines = new QVBoxLayout;
    lines->setSpacing(2);
    lines->addWidget(widgets::makeLabel(&widgets::UiTexts::tbSchoolDefault, theme::TextStyle::titleSmall, card));
    auto* schoolChoice = widgets::makeLabel(
        choiceName(exactAssignment(m_data.assignments, m_data.period, std::nullopt, std::nullopt), m_data.templates),
        theme::TextStyle::bodySmall, card);
    schoolChoice->setObjectName(u"schoolChoice"_s);
    widgets::setTone(schoolChoice, widgets::Tone::muted);
    lines->addWidget(schoolChoice);
    school->addLayout(lines, 1);
    auto* change = widgets::makeButton(&widgets::UiTexts::tbChange, widgets::ButtonVariant::text, card);
    change->setObjectName(u"change-school"_s);
    change->setEnabled(m_data.ready);
    // No level and no class stands for the school's own choice.
    connect(change, &QPushButton::clicked, this,
        [this, title = texts.tbSchoolDefault()] { m_actions.change(std::nullopt, std::nullopt, title); });
    school->addWidget(change, 0, Qt::AlignVCenter);
    inside->addLayout(school);

    // The divider goes in before each level, which also separates the first one from the school's
    // row and leaves none after the last.
    for (const TemplateLevel& level : m_data.levels) {
        inside->addWidget(widgets::makeDivider(card));
        inside->addWidget(levelLine(level, card));
    }
    m_column->addWidget(card);
}

} // namespace quillora::template_design
