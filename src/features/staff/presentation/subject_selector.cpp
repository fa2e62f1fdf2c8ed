/*
 * Shows subjects as tick boxes with a count and, for longer lists, a search field. Typing stores
 * the text in m_query and rebuilds the list from m_subjects; ticking a box goes through toggle(),
 * which offers the owner a changed copy of the set. The selection takes effect here only when the
 * owner calls setSelected(), which updates the count and the boxes in place without a rebuild.
 * With no subjects the constructor stops after the empty message, so the count, search and list
 * pointers stay null.
 */
#include "features/staff/presentation/subject_selector.h"

#include "core/theme/quillora_theme.h"
#include "core/widgets/interface_texts.h"
#include "core/widgets/kit.h"
#include "core/widgets/retire_widget.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace quillora::staff {

// Level names are joined before searching, so a query may run across two neighbours: levels "Form
// 1" and "Form 2" become "form 1 form 2", which "1 form" matches. Only the ends of the query are
// trimmed; blanks inside it must match as typed.
bool subjectMatches(const SubjectChoice& subject, const QString& search)
{
    const QString query = search.trimmed().toLower();
    return query.isEmpty() || subject.name.toLower().contains(query)
        || subject.levels.join(u' ').toLower().contains(query);
}

SubjectSelector::SubjectSelector(QList<SubjectChoice> subjects, QSet<QString> selected,
    std::function<void(QSet<QString>)> onChanged, QWidget* parent)
    : QWidget(parent)
    , m_subjects(std::move(subjects))
    , m_selected(std::move(selected))
    , m_onChanged(std::move(onChanged))
{
    setObjectName(u"subjectSelector"_s);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    if (m_subjects.isEmpty()) {
        auto* empty = widgets::makeLabel(&widgets::UiTexts::addStaffSubjectsEmpty, theme::TextStyle::bodyMedium, this);
        empty->setObjectName(u"subjectSelectorEmpty"_s);
        empty->setWordWrap(true);
        widgets::setTone(empty, widgets::Tone::muted);
        column->addWidget(empty);
        return;
    }
    auto* header = new QHBoxLayout;
    header->addWidget(widgets::makeLabel(&widgets::UiTexts::addStaffSubjectsLabel, theme::TextStyle::labelLarge, this));
    m_count = widgets::makeLabel({}, theme::TextStyle::bodySmall, this);
    m_count->setObjectName(u"subjectSelectorCount"_s);
    widgets::setTone(m_count, widgets::Tone::primary);
    header->addWidget(m_count);
    header->addStretch(1);
    column->addLayout(header);
    // Eight subjects give no search field and nine do; without it searchField() returns null and
    // m_query stays empty, which lists every subject.
    if (m_subjects.size() > 8) {
        m_search = new QLineEdit(this);
        m_search->setObjectName(u"subjectSearch"_s);
        widgets::bindPlaceholder(m_search, &widgets::UiTexts::staffSubjectsSearchHint);
        m_search->setClearButtonEnabled(true);
        connect(m_search, &QLineEdit::textChanged, this, [this](const QString& text) {
            m_query = text;
            renderList();
        });
        column->addWidget(m_search);
    }
    // The holder must exist before renderList() runs, as each new list is added to it.
    m_listHolder = new QVBoxLayout;
    m_listHolder->setContentsMargins(0, 0, 0, 0);
    column->addLayout(m_listHolder);
    renderCount();
    renderList();
}

void SubjectSelector::setSelected(QSet<QString> selected)
{
    m_selected = std::move(selected);
    renderCount();
    if (!m_list)
        return;
    for (auto* tick : m_list->findChildren<QCheckBox*>(u"subjectTick"_s)) {
        // Without the blocker, setChecked() would emit toggled, and the owner would be told of a
        // change it had just made itself. Rows hidden by the search need no update, because
        // renderList() reads m_selected when it creates them again.
        const QSignalBlocker quiet(tick);
        tick->setChecked(m_selected.contains(tick->property("subjectId").toString()));
    }
}

// Starts from m_selected, which stays as it was, so the owner has to answer with setSelected()
// before the next tick. With {a} selected, ticking b offers {a, b}; if that is not given back,
// ticking c offers {a, c}.
void SubjectSelector::toggle(const QString& id, bool ticked)
{
    QSet<QString> next = m_selected;
    if (ticked)
        next.insert(id);
    else
        next.remove(id);
    if (m_onChanged)
        m_onChanged(std::move(next));
}

void SubjectSelector::renderCount()
{
    if (!m_count)
        return;
    // Counts listed subjects, not the size of the set: with subjects a, b, c and {a, b, x}
    // selected the count is 2. The unknown id x still stays in the sets that toggle() offers.
    int chosen = 0;
    for (const SubjectChoice& subject : m_subjects)
        chosen += m_selected.contains(subject.id) ? 1 : 0;
    m_count->setText(chosen > 0 ? widgets::uiTexts().staffSubjectsChosen(chosen) : QString());
    m_count->setVisible(chosen > 0);
}

// Replaces the whole list, so scrolling starts again at the top. Both outcomes, the message and
// the scroll area, are stored in m_list so that the next call can retire them.
void SubjectSelector::renderList()
{
    widgets::retireWidget(m_list);
    QList<SubjectChoice> listed;
    for (const SubjectChoice& subject : m_subjects) {
        if (subjectMatches(subject, m_query))
            listed << subject;
    }
    if (listed.isEmpty()) {
        auto* none = widgets::makeLabel(&widgets::UiTexts::staffSubjectsNoMatch, theme::TextStyle::bodyMedium, this);
        none->setObjectName(u"subjectSelectorNoMatch"_s);
        widgets::setTone(none, widgets::Tone::muted);
        m_list = none;
        m_listHolder->addWidget(none);
        return;
    }
    auto* area = new QScrollArea(this);
    area->setObjectName(u"subjectSelectorList"_s);
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    auto* rows = new QWidget(area);
    auto* column = new QVBoxLayout(rows);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    for (qsizetype i = 0; i < listed.size(); ++i) {
        const SubjectChoice& subject = listed[i];
        if (i > 0)
            column->addWidget(widgets::makeDivider(rows));
        auto* row = new QWidget(rows);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(4, 6, 4, 6);
        auto* tick = new QCheckBox(subject.name, row);
        tick->setObjectName(u"subjectTick"_s);
        tick->setProperty("subjectId", subject.id);
        // Set before the signal is connected, so that the starting state is not reported as a
        // tick.
        tick->setChecked(m_selected.contains(subject.id));
        // The handler needs its own copy of the id, since the listed subjects are gone once this
        // method returns.
        const QString id = subject.id;
        connect(tick, &QCheckBox::toggled, this, [this, id](bool on) { toggle(id, on); });
        line->addWidget(tick);
        if (!subject.levels.isEmpty()) {
            auto* levels = widgets::makeLabel(subject.levels.join(u" · "_s), theme::TextStyle::bodySmall, row);
            levels->setObjectName(u"subjectLevels"_s);
            widgets::setTone(levels, widgets::Tone::muted);
            levels->setMinimumWidth(0);
            // Ignoring the label's width hint keeps long level names from widening the row and
            // forcing sideways scrolling; the label takes whatever the tick box leaves.
            levels->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
            line->addWidget(levels, 1);
        } else {
            line->addStretch(1);
        }
        column->addWidget(row);
    }
    column->addStretch(1);
    area->setWidget(rows);
    area->setMaximumHeight(260);
    // A short list asks for just its own height and a long one is held at 260: rows 90 high give a
    // minimum of 90, rows 400 high give 260, equal to the maximum, and scroll. The hint is
    // meaningful only once the rows are in place.
    area->setMinimumHeight(std::min(260, rows->sizeHint().height()));
    m_list = area;
    m_listHolder->addWidget(area);
}

} // namespace quillora::staff
