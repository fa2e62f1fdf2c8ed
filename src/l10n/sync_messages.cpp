// The sync panel's and the sync banner's texts with a value.

#include "l10n/app_localizations.h"
#include "l10n/message_rendering.h"

namespace quillora::l10n {

using detail::JoinedTemplates;
using detail::PluralTemplates;

QString AppLocalizations::syncLastSynced(const MessageValue& time) const
{
    // The time is placed as already formatted text; the methods below have complete sentences of
    // their own for recent syncs.
    return render(JoinedTemplates(u"Last synced: {0}", u"Dernière synchronisation : {0}", {time}));
}

QString AppLocalizations::syncLastSyncedJustNow() const
{
    // A full sentence instead of "just now" passed to syncLastSynced, so that the time words are
    // translated together with the rest.
    return render(JoinedTemplates(u"Last synced: just now", u"Dernière synchronisation : à l'instant", {}));
}

QString AppLocalizations::syncLastSyncedMinutesAgo(int minutes) const
{
    // The minutes are shown as given and never turned into hours: 90 gives "90 minutes ago".
    // Whether minutes or hours suit the age has to be settled before the call.
    return render(
        PluralTemplates(minutes, {.one = u"Last synced: 1 minute ago", .other = u"Last synced: {0} minutes ago"},
            {.one = u"Dernière synchronisation : il y a 1 minute",
                .other = u"Dernière synchronisation : il y a {0} minutes"}));
}

QString AppLocalizations::syncLastSyncedHoursAgo(int hours) const
{
    // Expects whole hours, already worked out from the elapsed time: 1 gives "1 hour ago" and 3
    // gives "3 hours ago".
    return render(PluralTemplates(hours, {.one = u"Last synced: 1 hour ago", .other = u"Last synced: {0} hours ago"},
        {.one = u"Dernière synchronisation : il y a 1 heure",
            .other = u"Dernière synchronisation : il y a {0} heures"}));
}

QString AppLocalizations::syncWaitingToSend(int count) const
{
    // No noun follows the number, so the same words fit one item or many and no plural form is
    // needed.
    return render(JoinedTemplates(u"{0} waiting to send", u"{0} en attente d'envoi", {count}));
}

QString AppLocalizations::syncNotSaved(int count) const
{
    // In French the verb and the participle change along with the noun, so each form holds the
    // complete sentence.
    return render(PluralTemplates(count,
        {.one = u"1 thing could not be saved to the server.", .other = u"{0} things could not be saved to the server."},
        {.one = u"1 élément n'a pas pu être enregistré sur le serveur.",
            .other = u"{0} éléments n'ont pas pu être enregistrés sur le serveur."}));
}

} // namespace quillora::l10n
