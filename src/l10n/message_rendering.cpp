/*
 * Turns readable templates into slotted ones and renders them with their values in one language or
 * in both. The constructors do the conversion, and plural messages first choose one form per
 * language from the count.
 */
#include "l10n/message_rendering.h"

namespace quillora::l10n::detail {

QString slotTemplate(QStringView readable)
{
    QString slotted;
    slotted.reserve(readable.size());
    for (qsizetype i = 0; i < readable.size(); ++i) {
        if (readable[i] == u'{') {
            qsizetype j = i + 1;
            // QChar::isDigit() also accepts digits of other scripts, so the bound keeps slot
            // numbers to ASCII.
            while (j < readable.size() && readable[j].isDigit() && readable[j].unicode() < 0x80)
                ++j;
            // Needs at least one digit and the closing brace. "Room {0}" gets a slot, while "{}",
            // "{name}" and an unclosed "{1" are copied as they stand.
            if (j > i + 1 && j < readable.size() && readable[j] == u'}') {
                slotted += QChar(u'\0');
                slotted += readable.sliced(i + 1, j - i - 1);
                slotted += QChar(u'\0');
                i = j;
                continue;
            }
        }
        slotted += readable[i];
    }
    return slotted;
}

JoinedTemplates::JoinedTemplates(QStringView english, QStringView french, QVariantList values)
    : m_english(slotTemplate(english))
    , m_french(slotTemplate(french))
    , m_values(std::move(values))
{
}

QString JoinedTemplates::english() const
{
    return fillTemplate(m_english, m_values);
}

QString JoinedTemplates::french() const
{
    return fillTemplate(m_french, m_values);
}

QString MergedTemplates::bilingual() const
{
    return mergeBilingual(m_english, m_french, m_values);
}

QStringView pluralForm(Side side, int count, const PluralForms& forms)
{
    if (count == 0 && !forms.zero.isEmpty())
        return forms.zero;
    if (count == 1)
        return forms.one;
    // French uses the singular for 0, but only a form with the slot can show it: a form that
    // spells out "1" would state the wrong number.
    if (side == Side::french && count == 0 && forms.one.contains(u"{0}"))
        return forms.one;
    return forms.other;
}

namespace {

// Puts the count at index 0, so {0} is the count in every plural form and further values start at
// {1}.
QVariantList countFirst(int count, QVariantList moreValues)
{
    moreValues.prepend(count);
    return moreValues;
}

} // namespace

PluralTemplates::PluralTemplates(
    int count, const PluralForms& english, const PluralForms& french, QVariantList moreValues)
    : JoinedTemplates(pluralForm(Side::english, count, english), pluralForm(Side::french, count, french),
        countFirst(count, std::move(moreValues)))
{
}

} // namespace quillora::l10n::detail
