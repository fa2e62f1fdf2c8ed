/*
 * Builds short English or French sentences for the staff screens. Each function passes both
 * wordings to pick, which chooses by the catalogue's locale name, and then fills in the values it
 * was given. Nothing is stored, so a text already shown has to be asked for again after a language
 * change.
 */
#include "features/staff/presentation/staff_record_texts.h"

#include "l10n/app_localizations.h"

using namespace Qt::StringLiterals;

namespace quillora::staff::record_texts {

namespace {

// Both wordings must carry the same placeholders, because the callers fill them in after the
// choice is made.
QString pick(const l10n::AppLocalizations& texts, const QString& english, const QString& french)
{
    // The match is exact: "fr" gives French, while any other name, even a regional one such as
    // "fr_CA", gives English.
    return texts.localeName() == u"fr" ? french : english;
}

} // namespace

QString removeTitle(const l10n::AppLocalizations& texts, const QString& name)
{
    return pick(texts, u"Remove %1?"_s, u"Retirer %1 ?"_s).arg(name);
}

QString removedSnack(const l10n::AppLocalizations& texts, const QString& name)
{
    return pick(texts, u"%1 was removed from the school."_s, u"%1 a été retiré de l'établissement."_s).arg(name);
}

QString restoredSnack(const l10n::AppLocalizations& texts, const QString& name)
{
    return pick(texts, u"%1 is back on the staff."_s, u"%1 fait de nouveau partie du personnel."_s).arg(name);
}

QString lessonsAWeek(const l10n::AppLocalizations& texts, int periods)
{
    return pick(texts, u"%1 lessons a week on the timetable"_s, u"%1 cours par semaine à l'emploi du temps"_s)
        .arg(periods);
}

QString editTitle(const l10n::AppLocalizations& texts, const QString& name)
{
    return pick(texts, u"Edit %1"_s, u"Modifier %1"_s).arg(name);
}

QString subjectsChosen(const l10n::AppLocalizations& texts, int count)
{
    return pick(texts, u"%1 chosen"_s, u"%1 sélectionnées"_s).arg(count);
}

QString editFailed(const l10n::AppLocalizations& texts, const QString& error)
{
    return pick(texts, u"The changes could not all be saved: %1"_s,
        u"Les modifications n'ont pas toutes été enregistrées : %1"_s)
        .arg(error);
}

QString actionFailed(const l10n::AppLocalizations& texts, const QString& error)
{
    return pick(texts, u"That did not work: %1"_s, u"L'opération a échoué : %1"_s).arg(error);
}

QString payTitle(const l10n::AppLocalizations& texts, const QString& name)
{
    return pick(texts, u"Pay %1"_s, u"Payer %1"_s).arg(name);
}

QString amountLine(const l10n::AppLocalizations& texts, const QString& amount)
{
    return pick(texts, u"Amount %1"_s, u"Montant %1"_s).arg(amount);
}

QString statusRejected(const l10n::AppLocalizations& texts)
{
    return pick(texts, u"Rejected"_s, u"Rejeté"_s);
}

QString stepRefused(const l10n::AppLocalizations& texts, const QString& name, const QString& status)
{
    // Passing both values in one arg call replaces %1 and %2 in a single pass. With two chained
    // calls, a name that itself contained "%2" would have the status written into it.
    return pick(texts, u"The payment to %1 was changed on another device (now: %2), so your change was not saved."_s,
        u"Le paiement de %1 a été modifié sur un autre appareil (désormais : %2) ; votre modification n'a pas été "
        "enregistrée."_s)
        .arg(name, status);
}

} // namespace quillora::staff::record_texts
