#pragma once

#include <QString>
#include <QVariant>
#include <QVariantList>

namespace quillora::l10n {

// Joins the English and the French text of one message for a bilingual document: the text alone when the two
// are equal, "English / French" when both are at most 60 UTF-16 units long, and otherwise the two texts on
// two lines, English first.
[[nodiscard]] QString joinBilingual(const QString& english, const QString& french);

// Fills an English and a French template with the same values and joins the results. A template holds slots
// (U+0000, decimal digits, U+0000) that take the value of that index. A pair of the label-and-value kind (each
// template a short label ending with the one slot 0) gives the joined label and the value once:
// "School code / Code de l'établissement: X12". Throws std::out_of_range for a slot without a value.
[[nodiscard]] QString mergeBilingual(
    const QString& englishTemplate, const QString& frenchTemplate, const QVariantList& values);

// Replaces every slot of a template by the text form of its value. Throws std::out_of_range for a slot
// without a value.
[[nodiscard]] QString fillTemplate(const QString& messageTemplate, const QVariantList& values);

// The text form of a message value: its ordinary text, "null" for no value.
[[nodiscard]] QString valueText(const QVariant& value);

// The slot that stands for value `index` in a template.
[[nodiscard]] QString templateSlot(int index);

} // namespace quillora::l10n
