/*
 * Shows the language of a school's documents and, for those who may edit, sends a new choice to
 * the repository. The provider is the one source of the language shown: a choice is never stored
 * in the card, so the selector returns to the old language until the provider reports the new one.
 * A busy flag blocks a second choice while a write is running.
 */
#include "features/settings/presentation/school_language_card.h"

#include "core/async/run.h"
#include "core/errors/friendly_error.h"
#include "core/localization/language_providers.h"
#include "core/state/watch.h"
#include "core/widgets/document_language_selector.h"
#include "core/widgets/icon_view.h"
#include "core/widgets/interface_texts.h"
#include "core/widgets/kit.h"
#include "core/widgets/snack_bar.h"
#include "features/school/data/school_repository.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace quillora::settings {

SchoolLanguageCard::SchoolLanguageCard(QString schoolId, bool canEdit, QWidget* parent)
    : SettingsCard(&widgets::UiTexts::settingsSchoolLanguageLabel, u"translate"_s, parent)
    , m_schoolId(std::move(schoolId))
    , m_canEdit(canEdit)
{
    setObjectName(u"schoolLanguageCard"_s);
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    // Creates either the selector or the plain name, never both. The other pointer stays null, and
    // render tests both pointers to see which one it has to fill.
    if (m_canEdit) {
        m_selector = new widgets::DocumentLanguageSelector(
            m_language, [this](l10n::DocumentLanguage language) { choose(language); },
            {l10n::DocumentLanguage::en, l10n::DocumentLanguage::fr, l10n::DocumentLanguage::bilingual}, true, body);
        m_selector->setObjectName(u"schoolLanguageSelector"_s);
        column->addWidget(m_selector);
    } else {
        auto* line = new QHBoxLayout;
        line->addWidget(new widgets::IconView(u"school"_s, 18, theme::ColorRole::onSurfaceVariant, body));
        m_name = widgets::makeLabel({}, theme::TextStyle::bodyLarge, body);
        m_name->setObjectName(u"schoolLanguageName"_s);
        line->addWidget(m_name, 1);
        column->addLayout(line);
    }
    m_hint = widgets::makeLabel({}, theme::TextStyle::bodySmall, body);
    m_hint->setObjectName(u"schoolLanguageHint"_s);
    m_hint->setWordWrap(true);
    widgets::setTone(m_hint, widgets::Tone::muted);
    column->addWidget(m_hint);
    setBody(body);
    state::watch(this, l10n::schoolDocumentLanguageProvider(m_schoolId), [this](const l10n::DocumentLanguage& shown) {
        m_language = shown;
        render();
    });
}

// Derives the widgets from m_language and m_busy alone, so it can run at any time: on a new value
// from the provider and before and after a write.
void SchoolLanguageCard::render()
{
    const auto& texts = widgets::uiTexts();
    const bool bilingual = m_language == l10n::DocumentLanguage::bilingual;
    if (m_selector) {
        m_selector->setSelected(m_language);
        m_selector->setEnabled(!m_busy);
    }
    if (m_name)
        m_name->setText(bilingual ? texts.languageBilingualLong() : m_language.label(texts));
    m_hint->setText(bilingual ? texts.settingsSchoolLanguageBilingualHint() : texts.settingsSchoolLanguageHint());
}

void SchoolLanguageCard::choose(l10n::DocumentLanguage language)
{
    // Picking the language already shown causes no write. The task runs at once up to its first
    // wait, so m_busy is set before this method returns and a second choice stops here.
    if (m_busy || language == m_language)
        return;
    async::run(setSchoolLanguage(language), u"school language"_s);
}

QCoro::Task<> SchoolLanguageCard::setSchoolLanguage(l10n::DocumentLanguage language)
{
    const QPointer<SchoolLanguageCard> self(this);
    m_busy = true;
    render();
    // The exception is kept and not handled in the catch block, so that success and failure share
    // the steps below: test the card, show a message, release the selector.
    std::exception_ptr failure;
    try {
        const auto repository = state::scopeFor(this).read(school::schoolRepositoryProvider);
        const QString schoolId = m_schoolId;
        co_await repository->setDefaultLanguage(language, schoolId);
    } catch (...) {
        failure = std::current_exception();
    }
    // Covers both outcomes: once the card is gone, a failure is dropped without a message.
    if (!self)
        co_return;
    const auto& texts = widgets::uiTexts();
    widgets::showTransientMessage(this,
        failure ? texts.settingsSchoolLanguageFailed(
            errors::shownFailure(failure, texts, u"setting the school's language"_s))
                : texts.settingsSchoolLanguageSaved());
    // The selector shows the school's language again until the sync brings the changed row.
    m_busy = false;
    // Must follow the reset of m_busy, because render enables the selector from that flag.
    render();
}

} // namespace quillora::settings
