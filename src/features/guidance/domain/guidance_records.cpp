/*
 * Plain lookups and text helpers for the guidance records, with no database or widgets behind
 * them. The page uses them to decide what a user sees and to sum up a caseload, the tiles to draw
 * a pupil's avatar.
 */
#include "features/guidance/domain/guidance_records.h"

#include <QRegularExpression>
#include <QSet>

using namespace Qt::StringLiterals;

namespace quillora::guidance {

const QStringList& wellbeingCategories()
{
    static const QStringList codes {u"academic"_s, u"behavioral"_s, u"social"_s, u"health"_s, u"family"_s, u"other"_s};
    return codes;
}

QString wellbeingCategoryLabel(const QString& code)
{
    // Paired with wellbeingCategories() by position, so a code added or moved there needs the same
    // change here: "social" is at index 2 in both lists and gives "Social".
    static const QStringList labels {u"Academic"_s, u"Behavioral"_s, u"Social"_s, u"Health"_s, u"Family"_s, u"Other"_s};
    const qsizetype index = wellbeingCategories().indexOf(code);
    return index < 0 ? code : labels[index];
}

QString dayOf(const QString& timestamp)
{
    const qsizetype cut = timestamp.indexOf(u'T');
    return cut < 0 ? timestamp : timestamp.left(cut);
}

QString initialsOf(const QString& name)
{
    static const QRegularExpression blanks(u"\\s+"_s);
    const QStringList parts = name.trimmed().split(blanks, Qt::SkipEmptyParts);
    if (parts.isEmpty())
        return {};
    // "one two six" gives "OS"; a single word gives a single letter.
    QString letters = parts.first().left(1);
    if (parts.size() > 1)
        letters += parts.last().left(1);
    return letters.toUpper();
}

int caseloadClassCount(const QList<CaseStudent>& caseload)
{
    QSet<QString> classes;
    for (const CaseStudent& pupil : caseload)
        classes.insert(pupil.className);
    return int(classes.size());
}

GuidanceRights GuidanceRights::of(const QStringList& roles)
{
    GuidanceRights rights;
    // One of these roles is enough, and both rights can hold at once.
    for (const QString& role : {u"principal"_s, u"vice_principal"_s, u"proprietor"_s, u"school_it"_s})
        rights.leadership = rights.leadership || roles.contains(role);
    rights.counselor = roles.contains(u"guidance_counselor"_s);
    return rights;
}

} // namespace quillora::guidance
