#pragma once

#include "core/localization/document_language.h"

#include <QList>
#include <QWidget>

#include <functional>

class QButtonGroup;

namespace quillora::widgets {

// The segmented choice of a document language: one segment per language given, "English" and "Français" in
// every interface language and the catalogue's "Bilingual" with a translate icon. Choosing another segment
// reports it while enabled. It fills the width on windows narrower than 600.
class DocumentLanguageSelector : public QWidget {
    Q_OBJECT
public:
    DocumentLanguageSelector(l10n::DocumentLanguage selected, std::function<void(l10n::DocumentLanguage)> onChanged,
        QList<l10n::DocumentLanguage> languages, bool enabled = true, QWidget* parent = nullptr);

    [[nodiscard]] l10n::DocumentLanguage selected() const { return m_selected; }
    void setSelected(l10n::DocumentLanguage language);

private:
    QButtonGroup* m_group;
    QList<l10n::DocumentLanguage> m_languages;
    l10n::DocumentLanguage m_selected;
    std::function<void(l10n::DocumentLanguage)> m_onChanged;
};

} // namespace quillora::widgets
