/*
 * Shows a school's exam levels, rebuilding the whole list from each value of the watched provider.
 * A press on minus or plus writes a number through the repository and changes no widget itself, so
 * the new number appears when the provider delivers the levels again. The write is started without
 * waiting for it, and the data flows one way: provider, render, rows, repository.
 */
#include "features/settings/presentation/school_exam_classes_card.h"

#include "core/async/run.h"
#include "core/state/watch.h"
#include "core/widgets/interface_texts.h"
#include "core/widgets/kit.h"
#include "features/academics/data/academics_repository.h"
#include "features/settings/presentation/live_list_body.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace quillora::settings {

namespace {

// Stands in for a level without a stored minimum. It is only shown and counted from until a press
// stores a number, so the first plus on such a level stores 5 and the first minus 3.
constexpr int kDefaultMinPasses = 4;

// "Min passes", minus, the number and plus; each press stores the number shown, one lower or higher.
QWidget* minPassesControl(const QString& schoolId, const LevelLine& level, QWidget* owner)
{
    const int passes = level.minPasses.value_or(kDefaultMinPasses);
    auto* control = new QWidget;
    control->setObjectName(u"minPasses"_s);
    auto* row = new QHBoxLayout(control);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    row->addWidget(widgets::makeLabel(&widgets::UiTexts::settingsMinPasses, theme::TextStyle::bodyMedium, control));
    // Keeps copies of both ids, because level refers to an element of the provider's list, which
    // may be replaced before a click comes. The repository is looked up at the press, through the
    // card's scope.
    const auto store = [owner, schoolId, levelId = level.id](int value) {
        const auto repository = state::scopeFor(owner).read(academics::academicsRepositoryProvider);
        async::run(repository->setExamConfig(levelId, value, schoolId), u"exam class"_s);
    };
    auto* minus = widgets::makeButton({}, widgets::ButtonVariant::text, control);
    minus->setObjectName(u"minPassesMinus"_s);
    minus->setIcon(theme::Icon::icon(u"remove"_s, theme::ColorRole::primary));
    // The floor is 1: at 2 minus still works and stores 1, and the row rebuilt with 1 has it
    // disabled. Plus has no upper limit here.
    minus->setEnabled(passes >= 2);
    // The number is fixed when the row is built, so a press sends an absolute value and not a
    // step: from 4 it sends 3, however often it is pressed before the rebuild.
    QObject::connect(minus, &QPushButton::clicked, control, [store, passes] { store(passes - 1); });
    row->addWidget(minus);
    auto* number = widgets::makeLabel(QString::number(passes), theme::TextStyle::titleSmall, control);
    number->setObjectName(u"minPassesValue"_s);
    widgets::setBold(number);
    row->addWidget(number);
    auto* plus = widgets::makeButton({}, widgets::ButtonVariant::text, control);
    plus->setObjectName(u"minPassesPlus"_s);
    plus->setIcon(theme::Icon::icon(u"add"_s, theme::ColorRole::primary));
    QObject::connect(plus, &QPushButton::clicked, control, [store, passes] { store(passes + 1); });
    row->addWidget(plus);
    return control;
}

} // namespace

SchoolExamClassesCard::SchoolExamClassesCard(QString schoolId, QWidget* parent)
    : SettingsCard(&widgets::UiTexts::settingsExamClassesTitle, u"military_tech"_s, parent)
    , m_schoolId(std::move(schoolId))
    , m_list(new LiveListBody)
{
    setObjectName(u"schoolExamClassesCard"_s);
    setBody(m_list);
    // Comes after setBody so that render finds the list in place when the first value arrives.
    state::watch(this, schoolLevelsProvider(m_schoolId),
        [this](const state::AsyncValue<QList<LevelLine>>& levels) { render(levels); });
}

void SchoolExamClassesCard::render(const state::AsyncValue<QList<LevelLine>>& levels)
{
    if (levels.hasError()) {
        m_list->showError(levels.errorMessage());
        return;
    }
    // A loading state counts as having no rows, whatever value it may still hold; an error has
    // already been handled above.
    const QList<LevelLine>* rows = levels.isLoading() ? nullptr : levels.valueOrNull();
    if (!rows) {
        m_list->showLoading();
        return;
    }
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    for (const LevelLine& level : *rows) {
        if (!level.isExamClass)
            continue;
        auto* line = new QWidget(content);
        line->setObjectName(u"examClassRow"_s);
        line->setProperty("levelId", level.id);
        auto* row = new QHBoxLayout(line);
        row->setContentsMargins(0, 0, 0, 0);
        auto* lines = new QVBoxLayout;
        lines->setSpacing(0);
        auto* name = widgets::makeLabel(level.name, theme::TextStyle::bodyLarge, line);
        name->setObjectName(u"examClassName"_s);
        lines->addWidget(name);
        auto* subtitle
            = widgets::makeLabel(&widgets::UiTexts::settingsPaperCountPass, theme::TextStyle::bodySmall, line);
        widgets::setTone(subtitle, widgets::Tone::muted);
        lines->addWidget(subtitle);
        row->addLayout(lines, 1);
        row->addWidget(minPassesControl(m_schoolId, level, this));
        column->addWidget(line);
    }
    // Counts the rows built and not the levels received, since a school with six levels may have
    // no exam class among them and then needs the message too.
    if (column->count() == 0) {
        auto* empty
            = widgets::makeLabel(&widgets::UiTexts::settingsNoExamClasses, theme::TextStyle::bodyMedium, content);
        empty->setObjectName(u"schoolExamClassesEmpty"_s);
        widgets::setTone(empty, widgets::Tone::muted);
        column->addWidget(empty);
    }
    m_list->showContent(content);
}

} // namespace quillora::settings
