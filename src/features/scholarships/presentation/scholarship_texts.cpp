/*
 * Builds the short texts that carry a value, such as an error, a title or a date. Every function
 * passes an English and a French pattern with the value to inInterfaceLanguage, which fills in
 * both and lets the interface catalogue pick one. The result is a plain string in the language of
 * that moment, so a caller has to ask again after a change of language.
 */
#include "features/scholarships/presentation/scholarship_texts.h"

#include "core/widgets/interface_texts.h"

using namespace Qt::StringLiterals;

namespace quillora::scholarships {

namespace {

// The English or the French form, with `value` in the place of "%1", as the interface catalogue chooses.
QString inInterfaceLanguage(const QString& english, const QString& french, const QString& value)
{
    // Each pattern has a single "%1" and is filled by a single arg call, so a "%1" inside the
    // value itself stays as it is. With "12 May", "Deadline: %1" becomes "Deadline: 12 May".
    return widgets::uiTexts().tbBuiltinName(english.arg(value), french.arg(value));
}

} // namespace

QString saveFailedText(const QString& error)
{
    return inInterfaceLanguage(u"Could not save: %1"_s, u"Enregistrement impossible : %1"_s, error);
}

QString deadlineChosenText(const QString& date)
{
    return inInterfaceLanguage(u"Deadline: %1"_s, u"Date limite : %1"_s, date);
}

QString recommendForText(const QString& title)
{
    return inInterfaceLanguage(u"Recommend for \"%1\""_s, u"Recommander pour « %1 »"_s, title);
}

QString applicationsOfText(const QString& title)
{
    return inInterfaceLanguage(u"Applications: %1"_s, u"Candidatures : %1"_s, title);
}

QString byProviderText(const QString& name)
{
    return inInterfaceLanguage(u"by %1"_s, u"par %1"_s, name);
}

QString minAverageText(const QString& average)
{
    return inInterfaceLanguage(u"Min avg %1"_s, u"Moyenne min. %1"_s, average);
}

QString awardCountText(const QString& slots)
{
    return inInterfaceLanguage(u"%1 award(s)"_s, u"%1 bourse(s)"_s, slots);
}

QString deadlineOnText(const QString& date)
{
    return inInterfaceLanguage(u"Deadline %1"_s, u"Date limite %1"_s, date);
}

QString averageOutOfTwentyText(const QString& average)
{
    return inInterfaceLanguage(u"Average %1 / 20"_s, u"Moyenne %1 / 20"_s, average);
}

QString stepFailedText(const QString& error)
{
    return inInterfaceLanguage(u"Not done: %1"_s, u"Non effectué : %1"_s, error);
}

} // namespace quillora::scholarships
