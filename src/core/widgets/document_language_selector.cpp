/*
 * Shows the languages as a row of checkable buttons in one exclusive group, where a button's id is
 * its index in m_languages. A click runs from that id back to the language, stores it in
 * m_selected and then calls the handler. setSelected moves the check from code and leaves the
 * handler uncalled, since the handler hangs on the group's click signal.
 */
#include "core/widgets/document_language_selector.h"

#include "core/adaptive/screen_shape.h"
#include "core/adaptive/window_size_watch.h"
#include "core/theme/icon.h"
#include "core/widgets/interface_texts.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QPushButton>

using namespace Qt::StringLiterals;

namespace quillora::widgets {

DocumentLanguageSelector::DocumentLanguageSelector(l10n::DocumentLanguage selected,
    std::function<void(l10n::DocumentLanguage)> onChanged, QList<l10n::DocumentLanguage> languages, bool enabled,
    QWidget* parent)
    : QWidget(parent)
    , m_group(new QButtonGroup(this))
    , m_languages(std::move(languages))
    , m_selected(selected)
    , m_onChanged(std::move(onChanged))
{
    setObjectName(u"documentLanguageSelector"_s);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    for (qsizetype i = 0; i < m_languages.size(); ++i) {
        const l10n::DocumentLanguage language = m_languages[i];
        auto* segment = new QPushButton(language.label(uiTexts()), this);
        segment->setObjectName(u"documentLanguage_"_s + language.code());
        segment->setCheckable(true);
        segment->setEnabled(enabled);
        // The first place is tested before the last: three languages give first, middle, last, two
        // give first, last, and a single one gives first.
        segment->setProperty("segment", i == 0 ? u"first"_s : i + 1 == m_languages.size() ? u"last"_s : u"middle"_s);
        if (language == l10n::DocumentLanguage::bilingual) {
            segment->setIcon(theme::Icon::icon(u"translate"_s, theme::ColorRole::onSurfaceVariant));
            segment->setIconSize(QSize(16, 16));
        }
        segment->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        m_group->addButton(segment, int(i));
        row->addWidget(segment);
    }
    m_group->setExclusive(true);
    setSelected(selected);
    connect(m_group, &QButtonGroup::idClicked, this, [this](int id) {
        const l10n::DocumentLanguage chosen = m_languages.value(id);
        // The group also signals a click on the segment that is already checked, so an unchanged
        // choice is dropped here.
        if (chosen == m_selected)
            return;
        // Stored before the handler runs, so selected() called from inside it gives the new
        // language.
        m_selected = chosen;
        if (m_onChanged)
            m_onChanged(chosen);
    });
    new adaptive::WindowSizeWatch(this, [this](QSize window) {
        setSizePolicy(adaptive::isNarrowWidth(window.width()) ? QSizePolicy::Expanding : QSizePolicy::Maximum,
            QSizePolicy::Fixed);
    });
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
}

void DocumentLanguageSelector::setSelected(l10n::DocumentLanguage language)
{
    m_selected = language;
    // A language outside the list gives index -1, which no button has as its id: m_selected then
    // holds it while the checked segment stays as it was.
    const qsizetype index = m_languages.indexOf(language);
    if (QAbstractButton* button = m_group->button(int(index)))
        button->setChecked(true);
}

} // namespace quillora::widgets
