#pragma once

#include "core/localization/document_language.h"
#include "features/settings/presentation/settings_card.h"

#include <qcoro/qcorotask.h>

class QLabel;

namespace quillora::widgets {
class DocumentLanguageSelector;
}

namespace quillora::settings {

// "School language": the language the school issues its documents in. With the edit flag it offers English,
// French and bilingual and sends a change straight to the school's record on the server (the card shows the new
// language once the sync brings the row back); without, it only names the language.
class SchoolLanguageCard : public SettingsCard {
    Q_OBJECT
public:
    SchoolLanguageCard(QString schoolId, bool canEdit, QWidget* parent = nullptr);

    bool busy() const { return m_busy; }
    // The language shown now.
    l10n::DocumentLanguage language() const { return m_language; }
    widgets::DocumentLanguageSelector* selector() const { return m_selector; }

private:
    void render();
    void choose(l10n::DocumentLanguage language);
    QCoro::Task<> setSchoolLanguage(l10n::DocumentLanguage language);

    QString m_schoolId;
    bool m_canEdit;
    bool m_busy = false;
    l10n::DocumentLanguage m_language;
    widgets::DocumentLanguageSelector* m_selector = nullptr;
    QLabel* m_name = nullptr;
    QLabel* m_hint = nullptr;
};

} // namespace quillora::settings
