/*
 * Builds the console's messages that carry a value, in French when the interface's locale name is
 * exactly "fr" and in English otherwise. The public functions hand both templates and the value to
 * consoleText(), which picks and fills one at the time of the call, so a text already built keeps
 * its language.
 */
#include "features/console/presentation/console_texts.h"

#include "core/widgets/interface_texts.h"

using namespace Qt::StringLiterals;

namespace quillora::console {

namespace {

QString consoleText(const QString& english, const QString& french, const QString& value)
{
    return (widgets::uiTexts().localeName() == u"fr" ? french : english).arg(value);
}

} // namespace

QString couldNotLoadText(const QString& error)
{
    return consoleText(u"Could not load: %1"_s, u"Chargement impossible : %1"_s, error);
}

QString rowLimitText(int rows)
{
    // The number is written without group separators: 20000 reads "20000".
    return consoleText(u"Only the first %1 rows are shown: the list stops there."_s,
        u"Seules les %1 premières lignes sont affichées : la liste s'arrête là."_s, QString::number(rows));
}

QString deleteTitleText(const QString& name)
{
    return consoleText(u"Delete %1 for good?"_s, u"Supprimer définitivement %1 ?"_s, name);
}

QString deletedText(const QString& name)
{
    return consoleText(u"%1 was deleted."_s, u"%1 a été supprimé."_s, name);
}

QString notDeletedText(const QString& error)
{
    return consoleText(u"Not deleted: %1"_s, u"Non supprimé : %1"_s, error);
}

} // namespace quillora::console
