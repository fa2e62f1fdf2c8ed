/*
 * Checks the rules that turn roles and an account kind into sections, sidebar rows, bar entries,
 * titles and operator tabs, without making a widget. Functions ending in _data fill a table, and
 * the test of the same name runs once for each row. The expected lists are written out in full, so
 * a change to a role's sections has to be made here too. Roles and kinds are plain texts, and
 * several rows exist to show what an unknown or missing one gives.
 */
#include "features/home/domain/platform_section.h"
#include "features/home/domain/role_sections.h"
#include "l10n/catalogues.h"

#include <QTest>

using namespace Qt::StringLiterals;
using namespace quillora::home;
using S = AppSection;
using Sections = QList<AppSection>;
using Kind = std::optional<QString>;

// Lets a test column hold an optional text, which QFETCH reads back by its type. The macro has to
// stand outside any namespace.
Q_DECLARE_METATYPE(Kind)

namespace {

// Comparing identifiers instead of enum values makes a failed QCOMPARE print which section
// differs.
QStringList names(const Sections& sections)
{
    QStringList out;
    for (AppSection section : sections)
        out.append(identifier(section));
    return out;
}

// Rows as text: "# Heading" for a heading, the identifier for a section.
QStringList rowTexts(const QList<SidebarRow>& rows)
{
    QStringList out;
    // The section is read only when the heading is empty, and it must be set then: a row with
    // neither could not be dereferenced.
    for (const SidebarRow& row : rows)
        out.append(row.heading ? u"# "_s + *row.heading : identifier(*row.section));
    return out;
}

} // namespace

class AppSectionsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void sectionTable()
    {
        // A fixed count, to be changed with the enumeration; the loops below take in a new section
        // by themselves.
        QCOMPARE(allSections().size(), 36);
        QCOMPARE(identifier(S::teachingAssignments), u"teachingAssignments"_s);
        QCOMPARE(sectionFromIdentifier(u"reportCards"), std::optional(S::reportCards));
        // The lookup minds the case: a capital R finds nothing.
        QCOMPARE(sectionFromIdentifier(u"ReportCards"), std::nullopt);
        // The way there and back also proves the identifiers distinct: if two sections shared one,
        // the lookup could return only one of them and the other would fail here.
        for (AppSection section : allSections())
            QCOMPARE(sectionFromIdentifier(identifier(section)), std::optional(section));
        // Every section but the dashboard and the profile is in exactly one group.
        for (AppSection section : allSections()) {
            // Summed over all groups, so a section that was forgotten (0) fails as well as one
            // listed twice (2).
            int groups = 0;
            for (const NavGroup& group : navGroups())
                groups += int(group.members.count(section));
            QCOMPARE(groups, section == S::dashboard || section == S::profile ? 0 : 1);
        }
        const auto english = quillora::l10n::l10nFor();
        // Labels do not follow from the identifiers: grades reads "Mark sheet" and finance reads
        // "Fees".
        QCOMPARE(localizedLabel(S::grades, *english), u"Mark sheet"_s);
        QCOMPARE(localizedLabel(S::reportTemplates, *english), u"Report card templates"_s);
        QCOMPARE(localizedLabel(S::finance, *english), u"Fees"_s);
    }

    void orderedSectionsByRoles_data()
    {
        QTest::addColumn<QStringList>("roles");
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<Sections>("ordered");
        // What the mobile bar picks from the ordered list. Messages is passed over: in the first
        // row it stands second, yet the bar takes the library after it.
        QTest::addColumn<Sections>("bar");
        QTest::newRow("no roles, staff") << QStringList() << Kind(u"staff"_s)
                                         << Sections {S::dashboard, S::messages, S::library, S::scholarships,
                                                S::profile}
                                         << Sections {S::dashboard, S::library};
        QTest::newRow("no roles, school")
            << QStringList() << Kind(u"school"_s)
            << Sections {S::dashboard, S::messages, S::library, S::scholarships, S::profile}
            << Sections {S::dashboard, S::library};
        QTest::newRow("no roles, organization")
            << QStringList() << Kind(u"organization"_s)
            << Sections {S::dashboard, S::orgPrograms, S::messages, S::library, S::scholarships, S::profile}
            << Sections {S::dashboard, S::orgPrograms};
        QTest::newRow("no roles, student")
            << QStringList() << Kind(u"student"_s)
            << Sections {S::dashboard, S::myRecord, S::messages, S::library, S::scholarships, S::profile}
            << Sections {S::dashboard, S::myRecord};
        // Shared by the next three rows: a parent, a missing kind and an unknown kind all end in
        // the family's sections when there are no roles.
        const Sections family {
            S::dashboard, S::myChildren, S::myFees, S::messages, S::library, S::scholarships, S::profile};
        QTest::newRow("no roles, parent")
            << QStringList() << Kind(u"parent"_s) << family << Sections {S::dashboard, S::myChildren};
        QTest::newRow("no roles, no kind")
            << QStringList() << Kind() << family << Sections {S::dashboard, S::myChildren};
        // The capital S keeps this from matching "staff", so it counts as unknown and gets the
        // family list.
        QTest::newRow("no roles, unknown kind")
            << QStringList() << Kind(u"Staff"_s) << family << Sections {S::dashboard, S::myChildren};
        // Sections that both roles give appear once in the merged list.
        QTest::newRow("teacher and class master")
            << QStringList {u"teacher"_s, u"class_master"_s} << Kind(u"staff"_s)
            << Sections {S::dashboard, S::attendance, S::grades, S::reportCards, S::students, S::classes, S::subjects,
                   S::lessonNotes, S::timetable, S::academiaSubclass, S::academiaSubjects, S::messages,
                   S::communication, S::library, S::scholarships, S::profile}
            << Sections {S::dashboard, S::attendance};
        QTest::newRow("proprietor") << QStringList {u"proprietor"_s} << Kind(u"school"_s)
                                    << Sections {S::dashboard, S::finance, S::payroll, S::staff, S::messages,
                                           S::scholarships, S::schoolProfile, S::profile}
                                    << Sections {S::dashboard, S::finance};
        // A role in a school replaces the family list instead of adding to it: communication comes
        // in and myFees is gone.
        QTest::newRow("parent member of a school") << QStringList {u"parent"_s} << Kind(u"parent"_s)
                                                   << Sections {S::dashboard, S::myChildren, S::messages,
                                                          S::communication, S::library, S::scholarships, S::profile}
                                                   << Sections {S::dashboard, S::myChildren};
        // The role list is not empty, so the family list for a missing kind does not apply; what
        // is left are the four sections that need no particular role.
        QTest::newRow("platform role adds nothing") << QStringList {u"super_admin"_s} << Kind()
                                                    << Sections {S::dashboard, S::messages, S::scholarships, S::profile}
                                                    << Sections {S::dashboard, S::scholarships};
    }
    void orderedSectionsByRoles()
    {
        QFETCH(QStringList, roles);
        QFETCH(Kind, kind);
        QFETCH(Sections, ordered);
        QFETCH(Sections, bar);
        QCOMPARE(names(orderedSections(roles, kind)), names(ordered));
        // The allowed list holds the same sections in display order.
        Sections sorted = ordered;
        // Sorts by the enumerators' values, which ties the order of declaration in AppSection to
        // the order of display.
        std::sort(sorted.begin(), sorted.end());
        QCOMPARE(names(allowedSections(roles, kind)), names(sorted));
        // The bar is made from the ordered list, not the allowed one, because its choice depends
        // on which sections come first.
        QCOMPARE(names(mobileBarSections(orderedSections(roles, kind))), names(bar));
    }

    void principalSeesTwentyEightSectionsAndTheCommonFour()
    {
        const Sections ordered = orderedSections({u"principal"_s}, u"school"_s);
        // The 28 sections and the common four of the test's name: 28 + 4 = 32. Other tests of the
        // shell count on the same 32.
        QCOMPARE(ordered.size(), 32);
        QCOMPARE(ordered.mid(0, 4), (Sections {S::dashboard, S::students, S::reportCards, S::finance}));
        // The lead role goes by rank and not by place in the list: teacher comes first here, yet
        // hod leads. Parent and student alone give no lead role.
        QCOMPARE(leadRole({u"teacher"_s, u"hod"_s, u"parent"_s}), std::optional(u"hod"_s));
        QCOMPARE(leadRole({u"parent"_s, u"student"_s}), std::nullopt);
    }

    void teacherSidebarRows()
    {
        const auto english = quillora::l10n::l10nFor();
        const QStringList rows = rowTexts(sidebarRows(allowedSections({u"teacher"_s}, u"staff"_s), *english));
        // Dashboard and profile belong to no group, so the one stands before the first heading and
        // the other closes the list without a heading of its own.
        QCOMPARE(rows,
            (QStringList {u"dashboard"_s, u"# Daily work"_s, u"attendance"_s, u"grades"_s, u"lessonNotes"_s,
                u"timetable"_s, u"# People"_s, u"students"_s, u"classes"_s, u"# Results"_s, u"academiaSubjects"_s,
                u"# Messages and resources"_s, u"messages"_s, u"communication"_s, u"library"_s, u"scholarships"_s,
                u"# School setup"_s, u"subjects"_s, u"profile"_s}));
    }

    void roleTitles_data()
    {
        QTest::addColumn<QStringList>("roles");
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QString>("english");
        QTest::addColumn<QString>("french");
        // Parent is listed first but cannot lead, so the title comes from teacher.
        QTest::newRow("parent with teacher")
            << QStringList {u"parent"_s, u"teacher"_s} << Kind() << u"Teacher"_s << u"Enseignant"_s;
        QTest::newRow("parent only") << QStringList {u"parent"_s} << Kind() << u"Parent or guardian"_s
                                     << u"Parent ou tuteur"_s;
        QTest::newRow("none") << QStringList() << Kind() << u"Member"_s << u"Membre"_s;
        // With no lead role among the roles, the account kind is asked before the parent role is.
        QTest::newRow("student kind wins over parent role")
            << QStringList {u"parent"_s} << Kind(u"student"_s) << u"Student"_s << u"Élève"_s;
        QTest::newRow("organization") << QStringList() << Kind(u"organization"_s) << u"Organization"_s
                                      << u"Organisation"_s;
        QTest::newRow("lead role over kind")
            << QStringList {u"teacher"_s, u"principal"_s} << Kind(u"student"_s) << u"Principal"_s << u"Principal"_s;
        // The staff kind has no title of its own and gives the same general one as no kind at all.
        QTest::newRow("staff kind, no roles") << QStringList() << Kind(u"staff"_s) << u"Member"_s << u"Membre"_s;
    }
    void roleTitles()
    {
        QFETCH(QStringList, roles);
        QFETCH(Kind, kind);
        QFETCH(QString, english);
        QFETCH(QString, french);
        QCOMPARE(roleTitle(*quillora::l10n::l10nFor(), roles, kind), english);
        QCOMPARE(roleTitle(*quillora::l10n::lookupAppLocalizations(QLocale(QLocale::French)), roles, kind), french);
    }

    void operatorTabs()
    {
        using P = PlatformSection;
        // These are the tabs that the narrow operator console shows in its bottom bar between Menu
        // and Profile.
        QCOMPARE(platformTabsFor(u"super_admin"_s), (QList<P> {P::overview, P::schools, P::verify}));
        QCOMPARE(platformTabsFor(u"platform_admin"_s), (QList<P> {P::overview, P::verify, P::organizations}));
        QCOMPARE(platformTabsFor(u"monitor"_s), (QList<P> {P::overview, P::schools, P::audit}));
        QCOMPARE(platformTabsFor(u"auditor"_s), platformTabsFor(u"monitor"_s));
        QCOMPARE(platformLabel(P::finance), u"Transactions"_s);
    }

    void portalOnlyAndBadges()
    {
        // No roles at all count as portal only; a single role beyond parent and student, such as
        // teacher, ends it.
        QVERIFY(isPortalOnly({}));
        QVERIFY(isPortalOnly({u"parent"_s, u"student"_s}));
        QVERIFY(!isPortalOnly({u"parent"_s, u"teacher"_s}));
        // Zero and negative counts give an empty text, so there is nothing to draw. 99 is the last
        // number shown as it is; from 100 on the text stays "99+".
        QCOMPARE(countBadgeText(0), QString());
        QCOMPARE(countBadgeText(-3), QString());
        QCOMPARE(countBadgeText(7), u"7"_s);
        QCOMPARE(countBadgeText(99), u"99"_s);
        QCOMPARE(countBadgeText(100), u"99+"_s);
    }
};

// Runs on a QCoreApplication, without a display. A test that makes a widget cannot be added here.
QTEST_GUILESS_MAIN(AppSectionsTest)
#include "test_app_sections.moc"
