/*
 * Asks for which periods and for whom a template is used, then writes the answer in one call.
 * useFor creates a shared AssignmentRequest, and the sheet's content widget edits it in place with
 * each click and redraws itself from it. When the sheet is answered with Apply, the request is
 * turned into a list of choices and handed to the repository. The request is the only link between
 * the widget and the coroutine, so what was picked can still be read once the sheet has given its
 * answer.
 */
#include "features/template_design/presentation/list/assignment_dialog.h"
#include "features/template_design/presentation/list/layout_reset.h"

#include "core/errors/friendly_error.h"
#include "core/widgets/app_sheet.h"
#include "core/widgets/interface_texts.h"
#include "core/widgets/kit.h"
#include "core/widgets/snack_bar.h"
#include "core/widgets/wrap_layout.h"
#include "features/template_design/domain/assignment_plan.h"
#include "features/template_design/presentation/list/template_period_label.h"
#include "features/template_design/presentation/list/template_sheets.h"
#include "quillora_domain/report_template/enum_names.h"

#include <QCheckBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace quillora::template_design {

namespace {

using report_templates::ReportPeriod;

// The value the Apply button carries. Cancel carries none, so useFor can tell the two apart.
constexpr int apply = 1;

// Adds the value, or takes it out if it is there: [term] toggled with annual gives [term, annual],
// and toggled again gives [term]. removeOne drops a single match, which is enough because a value
// is appended only when absent.
template <typename T> void toggle(QList<T>& chosen, const T& value)
{
    if (!chosen.removeOne(value))
        chosen.append(value);
}

// A click flips a checkable button by itself, but the redraw that follows sets the state from the
// request again. That is why clicking the scope already chosen leaves it chosen.
QPushButton* choiceChip(const QString& text, bool selected, const QString& name, QWidget* parent)
{
    auto* chip = new QPushButton(text, parent);
    chip->setObjectName(name);
    chip->setCheckable(true);
    chip->setChecked(selected);
    chip->setProperty("segment", u"chip"_s);
    chip->setStyleSheet(u"QPushButton { border-radius: 8px; }"_s);
    chip->setCursor(Qt::PointingHandCursor);
    return chip;
}

// The dialog's content, drawn again after every change of its choices.
class UseForContent : public QWidget {
public:
    UseForContent(std::shared_ptr<AssignmentRequest> request, QList<TemplateLevel> levels, QList<TemplateClass> classes)
        : m_request(std::move(request))
        , m_levels(std::move(levels))
        , m_classes(std::move(classes))
        , m_column(new QVBoxLayout(this))
    {
        setObjectName(u"useForContent"_s);
        m_column->setContentsMargins(0, 0, 0, 0);
        m_column->setSpacing(10);
        draw();
    }

private:
    // The widget is the context of the queued call, so the call is dropped if the widget is
    // destroyed first. Several clicks in one turn only repeat the same drawing, since draw() reads
    // everything from m_request.
    void changed()
    {
        // Drawn on the next turn: the chip that was tapped is still in its click handler.
        QMetaObject::invokeMethod(
            this, [this] { draw(); }, Qt::QueuedConnection);
    }

    // The chips were created as children of the whole content. They move under the row because
    // resetLayout sees only the direct items of m_column, so they must leave together with their
    // row.
    QWidget* chipRow(QList<QPushButton*> chips)
    {
        auto* row = new QWidget(this);
        auto* wrap = new widgets::WrapLayout(row, 8, 8);
        wrap->setContentsMargins(0, 0, 0, 0);
        for (QPushButton* chip : chips) {
            chip->setParent(row);
            wrap->addWidget(chip);
        }
        return row;
    }

    void draw()
    {
        resetLayout(m_column);
        const widgets::UiTexts& texts = widgets::uiTexts();
        AssignmentRequest& request = *m_request;

        m_column->addWidget(widgets::makeLabel(&widgets::UiTexts::tbCardTypes, theme::TextStyle::titleSmall, this));
        QList<QPushButton*> periods;
        // The chips follow this fixed order, while request.periods keeps the order of the clicks,
        // so a chip does not change place when it is picked.
        for (const ReportPeriod period : {ReportPeriod::sequence, ReportPeriod::term, ReportPeriod::annual}) {
            auto* chip = choiceChip(periodLabel(texts, period), request.periods.contains(period),
                u"use-period-"_s + domain::templates::nameOf(period), this);
            connect(chip, &QPushButton::clicked, this, [this, period] {
                toggle(m_request->periods, period);
                changed();
            });
            periods.append(chip);
        }
        m_column->addWidget(chipRow(periods));

        m_column->addWidget(widgets::makeLabel(&widgets::UiTexts::tbScope, theme::TextStyle::titleSmall, this));
        QList<QPushButton*> scopes;
        const QList<std::pair<AssignmentScope, QString>> scopeLabels {
            {AssignmentScope::wholeSchool, texts.tbScopeSchool()},
            {AssignmentScope::chosenLevels, texts.tbScopeLevels()},
            {AssignmentScope::chosenClasses, texts.tbScopeClasses()}};
        for (const auto& [scope, label] : scopeLabels) {
            auto* chip = choiceChip(label, request.scope == scope, u"use-scope-"_s + QString::number(int(scope)), this);
            // A scope is set, not toggled: exactly one is in force. Level and class picks stay in
            // the request when the scope changes and show again on returning to it.
            connect(chip, &QPushButton::clicked, this, [this, scope] {
                m_request->scope = scope;
                changed();
            });
            scopes.append(chip);
        }
        m_column->addWidget(chipRow(scopes));

        if (request.scope == AssignmentScope::chosenLevels) {
            for (const TemplateLevel& level : m_levels) {
                auto* line = new QCheckBox(level.name, this);
                line->setObjectName(u"use-level-"_s + level.id);
                line->setChecked(request.levelIds.contains(level.id));
                // The id is captured by value, because the handler runs long after this loop has
                // ended.
                connect(line, &QCheckBox::clicked, this, [this, id = level.id] {
                    toggle(m_request->levelIds, id);
                    changed();
                });
                m_column->addWidget(line);
            }
        } else if (request.scope == AssignmentScope::chosenClasses) {
            if (m_classes.isEmpty()) {
                auto* none = widgets::makeLabel(&widgets::UiTexts::tbNoClasses, theme::TextStyle::bodyMedium, this);
                widgets::setTone(none, widgets::Tone::muted);
                m_column->addWidget(none);
            }
            // Classes are grouped under their level, in the order of m_levels. With no classes at
            // all every group is empty, so only the message above is shown.
            for (const TemplateLevel& level : m_levels) {
                QList<QPushButton*> chips;
                for (const TemplateClass& subClass : m_classes) {
                    if (subClass.levelId != level.id)
                        continue;
                    auto* chip = choiceChip(
                        subClass.name, request.classIds.contains(subClass.id), u"use-class-"_s + subClass.id, this);
                    connect(chip, &QPushButton::clicked, this, [this, id = subClass.id] {
                        toggle(m_request->classIds, id);
                        changed();
                    });
                    chips.append(chip);
                }
                // A level without classes gets neither a heading nor an empty row.
                if (chips.isEmpty())
                    continue;
                m_column->addWidget(widgets::makeLabel(level.name, theme::TextStyle::labelLarge, this));
                m_column->addWidget(chipRow(chips));
            }
        }
        m_column->addStretch();
    }

    // Shared with useFor, which reads it after the sheet has closed; changes must go into this
    // object, not into a copy.
    std::shared_ptr<AssignmentRequest> m_request;
    QList<TemplateLevel> m_levels;
    QList<TemplateClass> m_classes;
    QVBoxLayout* m_column;
};

} // namespace

// The inputs are taken by value so that they live in the coroutine's frame across both awaits.
QCoro::Task<> useFor(QWidget* page, UseForInputs inputs)
{
    // The page can be destroyed while the sheet is open or the write is running. The pointer then
    // turns null, and it is checked before each message.
    QPointer<QWidget> messenger = page;
    // The dialog starts with the given period and the whole school chosen, and with no levels or
    // classes picked.
    auto request = std::make_shared<AssignmentRequest>(
        AssignmentRequest {{inputs.period}, AssignmentScope::wholeSchool, {}, {}, inputs.templateId, inputs.baseId});
    const auto content = [request, levels = inputs.levels, classes = inputs.classes](
                             widgets::AppSheet&) -> QWidget* { return new UseForContent(request, levels, classes); };
    const auto actions = [](widgets::AppSheet& sheet) {
        return QList<QWidget*> {sheetAction(sheet, widgets::uiTexts().commonCancel(), widgets::ButtonVariant::text,
                                    u"sheetCancel"_s, std::nullopt),
            sheetAction(sheet, widgets::uiTexts().tbApply(), widgets::ButtonVariant::filled, u"use-apply"_s, apply)};
    };
    auto showing = widgets::showAppSheet(
        page, widgets::uiTexts().tbUseTitle(inputs.title), content, actions, {.dismissible = true, .maxSize = 0.92});
    const std::optional<QVariant> answer = co_await showing;
    // Cancelling or dismissing the sheet ends here without a message or a write.
    if (!answer || answer->toInt() != apply)
        co_return;
    const QList<AssignmentChoice> choices = assignmentChoices(*request);
    if (choices.isEmpty()) {
        if (messenger)
            widgets::showTransientMessage(messenger, widgets::uiTexts().tbPickSomething());
        co_return;
    }
    // The exception is kept beyond the catch block so that success and failure both pass the same
    // page check below. If the page is gone, the outcome is not shown, but the write has already
    // finished.
    std::exception_ptr failure;
    try {
        auto writing = inputs.repository.assignAll(inputs.schoolId, choices);
        co_await writing;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!messenger)
        co_return;
    if (failure) {
        const widgets::UiTexts& now = widgets::uiTexts();
        widgets::showErrorMessage(messenger, now.tbNothingSaved(errors::FriendlyError::from(failure, now).oneLine()));
        co_return;
    }
    widgets::showTransientMessage(messenger, widgets::uiTexts().tbSavedForChoices(int(choices.size())));
}

} // namespace quillora::template_design
