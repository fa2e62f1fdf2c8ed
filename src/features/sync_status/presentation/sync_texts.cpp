/*
 * Builds short sync messages around a time or a count, writing the English and French wordings
 * side by side. The type of the catalogue passed in then decides which wording is returned, or
 * whether both are joined.
 */
#include "features/sync_status/presentation/sync_texts.h"

#include "l10n/bilingual_text.h"
#include "l10n/catalogues.h"

using namespace Qt::StringLiterals;

namespace quillora::sync_status {

namespace {

// The language is read from the catalogue's dynamic type; a catalogue that is neither French nor
// bilingual gets the English text.
QString inLanguageOf(const l10n::AppLocalizations& texts, const QString& english, const QString& french)
{
    if (dynamic_cast<const l10n::AppLocalizationsFr*>(&texts))
        return french;
    if (dynamic_cast<const l10n::AppLocalizationsBilingual*>(&texts))
        return l10n::joinBilingual(english, french);
    return english;
}

} // namespace

QString lastSyncedText(const l10n::AppLocalizations& texts, const QDateTime& at)
{
    const QString time = at.toLocalTime().toString(u"yyyy-MM-dd HH:mm:ss.zzz"_s);
    return inLanguageOf(texts, u"Last synced: "_s + time, u"Dernière synchronisation : "_s + time);
}

QString waitingToSendText(const l10n::AppLocalizations& texts, int count)
{
    const QString n = QString::number(count);
    return inLanguageOf(texts, n + u" waiting to send"_s, n + u" en attente d'envoi"_s);
}

QString notSavedText(const l10n::AppLocalizations& texts, int count)
{
    const QString n = QString::number(count);
    // Only a count of exactly 1 takes the singular; 0 goes on to the plural, as in "0 things".
    if (count == 1)
        return inLanguageOf(texts, u"1 thing could not be saved to the server."_s,
            u"1 élément n'a pas pu être enregistré sur le serveur."_s);
    return inLanguageOf(texts, n + u" things could not be saved to the server."_s,
        n + u" éléments n'ont pas pu être enregistrés sur le serveur."_s);
}

} // namespace quillora::sync_status
