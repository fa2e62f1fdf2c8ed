/*
 * Turns one group of deleted rows into the texts and the icon name shown for it. BinEntry does
 * this once, in its constructor: the main row gives the title and the icon, the group's time and
 * deleter give the subtitle, and the counts per table give the details. The results are plain
 * strings in the language of the catalogue passed in, so a language change needs new entries.
 */
#include "features/recycle_bin/presentation/bin_entry.h"

#include "l10n/app_localizations.h"
#include "l10n/message_rendering.h"

#include <QLocale>

using namespace Qt::StringLiterals;

namespace quillora::recycle_bin {

namespace {

// Table names are matched exactly. A table with no case here, such as "sequence", gets the general
// icon at the end even though binKindLabel has its own label for it.
QString iconOf(const QString& table)
{
    if (table == u"student")
        return u"person_outline"_s;
    if (table == u"sub_class" || table == u"level")
        return u"class"_s;
    if (table == u"subject" || table == u"subject_group")
        return u"menu_book"_s;
    if (table == u"department")
        return u"account_tree"_s;
    if (table == u"assessment" || table == u"mark")
        return u"grading"_s;
    if (table == u"fee_structure")
        return u"payments"_s;
    if (table == u"library_material")
        return u"local_library"_s;
    if (table == u"timetable_slot")
        return u"calendar_view_week"_s;
    return u"description"_s;
}

// Converts to local time before taking the date, because the day can change: 23:30 UTC on 4 March
// 2024 is, one hour east, "Mar 5, 2024 00:30" in English and "5 mars 2024 00:30" in French. A
// locale name other than "fr" gets the English form.
QString deletionTime(const QDateTime& at, const l10n::AppLocalizations& texts)
{
    const QLocale locale(texts.localeName() == u"fr" ? QLocale::French : QLocale::English);
    const QDateTime local = at.toLocalTime();
    const QString date
        = locale.toString(local.date(), locale.language() == QLocale::French ? u"d MMM yyyy"_s : u"MMM d, yyyy"_s);
    return date + u' ' + local.toString(u"HH:mm"_s);
}

} // namespace

QString binKindLabel(const l10n::AppLocalizations& texts, const QString& table)
{
    if (table == u"student")
        return texts.binKindStudent();
    if (table == u"sub_class")
        return texts.binKindClass();
    if (table == u"level")
        return texts.binKindLevel();
    if (table == u"subject")
        return texts.binKindSubject();
    if (table == u"department")
        return texts.binKindDepartment();
    if (table == u"assessment")
        return texts.binKindAssessment();
    if (table == u"mark")
        return texts.binKindMark();
    if (table == u"sequence" || table == u"sequence_window")
        return texts.binKindSequence();
    if (table == u"subject_group" || table == u"subject_group_subject" || table == u"subject_group_level")
        return texts.binKindSubjectGroup();
    if (table == u"fee_structure" || table == u"fee_target")
        return texts.binKindFee();
    if (table == u"report_card_template" || table == u"report_card_template_assignment")
        return texts.binKindTemplate();
    if (table == u"library_material")
        return texts.binKindLibrary();
    if (table == u"timetable_slot")
        return texts.binKindTimetable();
    if (table == u"subject_offering" || table == u"teacher_subject")
        return texts.binKindTeaching();
    if (table == u"staff_employment" || table == u"role_assignment")
        return texts.binKindStaff();
    return texts.binKindOther();
}

BinEntry::BinEntry(DeletedGroup deleted, const l10n::AppLocalizations& texts, const QMap<QString, QString>& names)
    : group(std::move(deleted))
{
    const DeletedRow& main = group.main();
    title = binKindLabel(texts, main.tableName);
    if (const auto label = main.label())
        title = texts.labelledText(title, *label);
    const QString when = deletionTime(group.deletedAt(), texts);
    // Rows share a group only when their deleter is the same, so the first row speaks for the
    // whole group. The group must hold at least one row. An unknown deleter, or an id without a
    // name in the map, leads to the subtitle without a name.
    const std::optional<QString>& by = group.rows.first().deletedBy;
    const QString name = by ? names.value(*by) : QString();
    subtitle = !name.isEmpty() ? texts.binDeletedBy(name, when) : texts.binDeletedOn(when);
    // A pupil deleted with two marks gives two details, the pupil's kind with 1 and then the
    // mark's kind with 2.
    for (const auto& [table, count] : group.counts())
        details.append(binKindLabel(texts, table) + u" × "_s + QString::number(count));
    icon = iconOf(main.tableName);
}

} // namespace quillora::recycle_bin
