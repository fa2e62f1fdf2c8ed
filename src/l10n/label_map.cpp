/*
 * Finds the key behind a text already in English or French and gives that message in another
 * catalogue. The label map is built first, with one entry per message key; the index then asks
 * each entry for its English and its French text and maps both back to the key. translateLabel()
 * looks a label up there and reads the key from the target. Both tables are built at first use and
 * do not change afterwards.
 */
#include "l10n/label_map.h"

#include "l10n/catalogues.h"
#include "l10n/message_table.h"

#include <QHash>

namespace quillora::l10n {

namespace {

// Text to key: the first key in map order to bring a text keeps it.
class LabelIndex {
public:
    LabelIndex()
    {
        const AppLocalizationLabelMap& labels = appLocalizationLabels();
        const AppLocalizationsEn english;
        const AppLocalizationsFr french;
        // Room for two texts per key; shared and blank texts leave some of it unused.
        m_keys.reserve(labels.size() * 2);
        for (const AppLocalizationLabel& entry : labels) {
            record(entry(english), entry.message());
            record(entry(french), entry.message());
        }
    }

    // The pointer leads into the hash, so it holds only while nothing is inserted; the index is
    // complete once constructed.
    [[nodiscard]] const MessageKey* find(const QString& label) const
    {
        const auto it = m_keys.constFind(label);
        return it == m_keys.cend() ? nullptr : &it.value();
    }

private:
    void record(const QString& text, MessageKey key)
    {
        // insert() would replace an earlier key, so the contains() test is what lets the first one
        // win. Blank texts are left out so that a blank label does not turn into some message.
        if (!text.trimmed().isEmpty() && !m_keys.contains(text))
            m_keys.insert(text, key);
    }

    QHash<QString, MessageKey> m_keys;
};

const LabelIndex& labelIndex()
{
    static const LabelIndex index;
    return index;
}

} // namespace

AppLocalizationLabel::AppLocalizationLabel(QString key, MessageKey message)
    : m_key(std::move(key))
    , m_message(message)
{
}

QString AppLocalizationLabel::operator()(const AppLocalizations& l10n) const
{
    return l10n.text(m_message);
}

AppLocalizationLabelMap::AppLocalizationLabelMap()
{
    m_entries.reserve(messageKeyCount);
    m_positions.reserve(messageKeyCount);
    for (int i = 0; i < messageKeyCount; ++i) {
        // Relies on the keys being numbered from 0 without gaps, so that position i holds the
        // entry of MessageKey(i).
        const auto message = MessageKey(i);
        m_entries.emplace_back(QString(detail::keyName(message)), message);
        m_positions.insert(m_entries.back().key(), i);
    }
}

const AppLocalizationLabel* AppLocalizationLabelMap::find(QStringView key) const
{
    const auto it = m_positions.constFind(key.toString());
    return it == m_positions.cend() ? nullptr : &m_entries[std::size_t(it.value())];
}

const AppLocalizationLabelMap& appLocalizationLabels()
{
    static const AppLocalizationLabelMap labels;
    return labels;
}

QString translateLabel(const QString& label, const AppLocalizations& target)
{
    if (const MessageKey* key = labelIndex().find(label))
        return target.text(*key);
    return label;
}

} // namespace quillora::l10n
