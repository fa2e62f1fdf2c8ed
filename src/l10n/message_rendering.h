#pragma once

// How the parametrised messages of the catalogue are written: each builds a rendering that knows its English
// and its French text, and the catalogue picks one of them, or the bilingual form.
//
// Templates here write the slot of value n as {n}; for counted messages {0} is the count.

#include "l10n/bilingual_text.h"

#include <QString>
#include <QStringView>
#include <QVariantList>

#include <utility>

namespace quillora::l10n::detail {

enum class Side { english, french };

class Rendering {
public:
    [[nodiscard]] virtual QString english() const = 0;
    [[nodiscard]] virtual QString french() const = 0;
    // Both texts joined; messages that merge their templates say so themselves.
    [[nodiscard]] virtual QString bilingual() const { return joinBilingual(english(), french()); }

protected:
    ~Rendering() = default;
};

// A readable template ({n} slots) in the slot form of `fillTemplate` and `mergeBilingual`.
[[nodiscard]] QString slotTemplate(QStringView readable);

// The same values in each language's template; the bilingual form joins the two filled texts.
class JoinedTemplates : public Rendering {
public:
    JoinedTemplates(QStringView english, QStringView french, QVariantList values);
    [[nodiscard]] QString english() const override;
    [[nodiscard]] QString french() const override;

protected:
    QString m_english;
    QString m_french;
    QVariantList m_values;
};

// The same values in each language's template; the bilingual form is `mergeBilingual` of the two templates.
class MergedTemplates final : public JoinedTemplates {
public:
    using JoinedTemplates::JoinedTemplates;
    [[nodiscard]] QString bilingual() const override;
};

// The forms of a counted message. `zero` may be left empty (no zero form).
struct PluralForms {
    QStringView zero;
    QStringView one;
    QStringView other;
};

// The form for `count`: the zero form for 0 when there is one, the one form for 1, and otherwise the other
// form, except that French uses its one form for 0 when that form shows the count ({0}) rather than
// spelling out "1".
[[nodiscard]] QStringView pluralForm(Side side, int count, const PluralForms& forms);

// A counted message: the form chosen in each language, filled with the count (value 0) and the other values;
// the bilingual form joins the two texts.
class PluralTemplates final : public JoinedTemplates {
public:
    PluralTemplates(int count, const PluralForms& english, const PluralForms& french, QVariantList moreValues = {});
};

// A message composed by a function of the language; the bilingual form joins the two texts.
template <typename Compose> class PerLanguage final : public Rendering {
public:
    explicit PerLanguage(Compose compose)
        : m_compose(std::move(compose))
    {
    }
    [[nodiscard]] QString english() const override { return m_compose(Side::english); }
    [[nodiscard]] QString french() const override { return m_compose(Side::french); }

private:
    Compose m_compose;
};

} // namespace quillora::l10n::detail
