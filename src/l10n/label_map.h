#pragma once

#include "l10n/app_localization_messages.h"

#include <QHash>
#include <QString>
#include <QStringView>

#include <vector>

namespace quillora::l10n {

class AppLocalizations;

// One entry of the label map: a plain message key and the text it gives in a catalogue (English, French, or
// both joined, by the catalogue's kind).
class AppLocalizationLabel {
public:
    AppLocalizationLabel(QString key, MessageKey message);

    [[nodiscard]] const QString& key() const { return m_key; }
    [[nodiscard]] MessageKey message() const { return m_message; }
    [[nodiscard]] QString operator()(const AppLocalizations& l10n) const;

private:
    QString m_key;
    MessageKey m_message;
};

// Every plain message key with its entry, in the order of the message table. That order decides which key a
// text shared by several keys belongs to. Read-only.
class AppLocalizationLabelMap {
public:
    using const_iterator = std::vector<AppLocalizationLabel>::const_iterator;

    [[nodiscard]] qsizetype size() const { return qsizetype(m_entries.size()); }
    [[nodiscard]] const_iterator begin() const { return m_entries.begin(); }
    [[nodiscard]] const_iterator end() const { return m_entries.end(); }
    // The entry of a key, or null when there is no such key.
    [[nodiscard]] const AppLocalizationLabel* find(QStringView key) const;

private:
    friend const AppLocalizationLabelMap& appLocalizationLabels();
    AppLocalizationLabelMap();

    std::vector<AppLocalizationLabel> m_entries;
    QHash<QString, int> m_positions;
};

// The label map, built once, at first use.
[[nodiscard]] const AppLocalizationLabelMap& appLocalizationLabels();

// The label in the target catalogue's language when it is exactly (case and spaces included) the English or the
// French text of a plain message, and the label unchanged otherwise. A text several keys carry belongs to the
// first of them in map order, its English text before its French one.
[[nodiscard]] QString translateLabel(const QString& label, const AppLocalizations& target);

} // namespace quillora::l10n
