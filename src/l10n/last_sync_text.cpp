#include "l10n/last_sync_text.h"

#include "l10n/catalogues.h"
#include "l10n/message_rendering.h"

#include <QDateTime>

namespace quillora::l10n {

namespace {

using detail::JoinedTemplates;
using detail::PluralTemplates;
using detail::Rendering;

// The rendering in the catalogue's language, as the catalogue itself would pick it.
QString inLanguageOf(const AppLocalizations& texts, const Rendering& rendering)
{
    if (dynamic_cast<const AppLocalizationsBilingual*>(&texts))
        return rendering.bilingual();
    return dynamic_cast<const AppLocalizationsFr*>(&texts) ? rendering.french() : rendering.english();
}

} // namespace

QString lastSyncedText(const AppLocalizations& texts, const QDateTime& at, const QDateTime& now)
{
    const qint64 seconds = at.secsTo(now);
    if (seconds < 60)
        return inLanguageOf(
            texts, JoinedTemplates(u"Last synced: just now", u"Dernière synchronisation : à l'instant", {}));
    if (seconds < 60 * 60) {
        return inLanguageOf(texts,
            PluralTemplates(int(seconds / 60),
                {.one = u"Last synced: 1 minute ago", .other = u"Last synced: {0} minutes ago"},
                {.one = u"Dernière synchronisation : il y a 1 minute",
                    .other = u"Dernière synchronisation : il y a {0} minutes"}));
    }
    if (seconds < 24 * 60 * 60) {
        return inLanguageOf(texts,
            PluralTemplates(int(seconds / 3600),
                {.one = u"Last synced: 1 hour ago", .other = u"Last synced: {0} hours ago"},
                {.one = u"Dernière synchronisation : il y a 1 heure",
                    .other = u"Dernière synchronisation : il y a {0} heures"}));
    }
    return texts.syncLastSynced(at.toLocalTime().toString(u"yyyy-MM-dd HH:mm"));
}

} // namespace quillora::l10n
