// The staff predicates as one outcome table: each caller (one role, several roles, none) against granting,
// administering, pay, editing a teacher's, a secretary's and their own record, removing, and opening the
// principal's record; and the role labels in both languages.
#include "features/auth/domain/staff_permissions.h"
#include "features/staff/domain/staff_role_label.h"
#include "l10n/bilingual_text.h"
#include "l10n/catalogues.h"

#include <QTest>

using namespace Qt::StringLiterals;
using namespace quillora;

namespace {

// The roles a principal may grant; principal and proprietor are not among them. The lists are
// compared element by element, so the order here is part of the expectation.
const QStringList nine = {u"teacher"_s, u"class_master"_s, u"hod"_s, u"vice_principal"_s, u"accountant"_s,
    u"secretary"_s, u"school_it"_s, u"discipline_master"_s, u"guidance_counselor"_s};

} // namespace

// The predicates take everything they need as arguments, so the cases share no state and need no
// setup between them.
class TestStaffPermissions : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void outcomes_data()
    {
        QTest::addColumn<QStringList>("roles");
        // Goes only to the granting and administering predicates; pay, edit, remove and view are
        // asked without it and cannot depend on it.
        QTest::addColumn<bool>("separate");
        QTest::addColumn<bool>("grant");
        QTest::addColumn<QStringList>("grantable");
        QTest::addColumn<bool>("administer");
        QTest::addColumn<bool>("pay");
        // Edit a teacher's record, a secretary's, one's own (a teacher's), remove, open the principal's record.
        QTest::addColumn<QString>("editTeacherSecretaryOwn");
        QTest::addColumn<bool>("remove");
        QTest::addColumn<bool>("viewPrincipal");

        // Gives every row the same typed arguments. The values must be streamed in the order and
        // with the types of the columns above, as Qt Test matches them by position.
        const auto row = [](const char* name, QStringList roles, bool separate, bool grant, QStringList grantable,
                             bool administer, bool pay, const char* edit, bool remove, bool view) {
            QTest::newRow(name) << roles << separate << grant << grantable << administer << pay
                                << QString::fromLatin1(edit) << remove << view;
        };
        row("principal", {u"principal"_s}, false, true, nine, true, true, "yyy", true, true);
        row("principal beside a separate proprietor", {u"principal"_s}, true, true, nine, true, true, "yyy", true,
            true);
        row("sole proprietor", {u"proprietor"_s}, false, true, nine, true, true, "yyy", true, true);
        // The flag turns a proprietor's rights around: canGrantRoles becomes false and the
        // grantable list shrinks from nine roles to principal alone, so the two answers must not
        // be derived from each other. Administering goes too, while pay, edit and remove stay.
        row("separate proprietor", {u"proprietor"_s}, true, false, {u"principal"_s}, false, true, "yyy", true, true);
        // "ynn" means the teacher's record may be edited, the secretary's may not, and neither may
        // the caller's own, although that one is a teacher's as well.
        row("vice-principal", {u"vice_principal"_s}, false, false, {}, true, true, "ynn", false, false);
        row("accountant", {u"accountant"_s}, false, false, {}, true, true, "yyy", true, true);
        row("school IT", {u"school_it"_s}, false, false, {}, true, false, "yyy", true, true);
        for (const char* role :
            {"secretary", "discipline_master", "guidance_counselor", "hod", "class_master", "teacher"})
            row(role, {QString::fromLatin1(role)}, false, false, {}, false, false, "nnn", false, true);
        // An empty role list gets the same answers as a plain teacher, including an open
        // principal's record: viewing is closed to the vice-principal in particular, not to
        // whoever lacks rights.
        row("signed out", {}, false, false, {}, false, false, "nnn", false, true);
        // Roles do not simply add up. The accountant alone has "yyy" and may remove, but the
        // vice-principal's limits win when both are held; in the next row the principal role lifts
        // them again.
        row("vice-principal and accountant", {u"vice_principal"_s, u"accountant"_s}, false, false, {}, true, true,
            "ynn", false, false);
        row("vice-principal and principal", {u"vice_principal"_s, u"principal"_s}, false, true, nine, true, true, "yyy",
            true, true);
        row("teacher and school IT", {u"teacher"_s, u"school_it"_s}, false, false, {}, true, false, "yyy", true, true);
    }
    void outcomes()
    {
        QFETCH(QStringList, roles);
        QFETCH(bool, separate);
        QFETCH(bool, grant);
        QFETCH(QStringList, grantable);
        QFETCH(bool, administer);
        QFETCH(bool, pay);
        QFETCH(QString, editTeacherSecretaryOwn);
        QFETCH(bool, remove);
        QFETCH(bool, viewPrincipal);

        QCOMPARE(auth::canGrantRoles(roles, separate), grant);
        QCOMPARE(auth::grantableRolesFor(roles, separate), grantable);
        // Holds for every row, so not even a principal or a proprietor can hand out the proprietor
        // role.
        QVERIFY(!auth::grantableRolesFor(roles, separate).contains(u"proprietor"_s));
        QCOMPARE(auth::canAdministerStaff(roles, separate), administer);
        QCOMPARE(auth::canSeeStaffPay(roles), pay);
        const std::optional<QString> me = u"me"_s;
        // The first letter is wrapped in a QString so that + joins text instead of adding
        // character codes. The third record is the caller's own because its id equals me; for a
        // vice-principal the letters come out as y, n, n.
        const QString edits = QString(auth::canEditStaffRecord(roles, u"t"_s, {u"teacher"_s}, me) ? u'y' : u'n')
            + (auth::canEditStaffRecord(roles, u"s"_s, {u"secretary"_s}, me) ? u'y' : u'n')
            + (auth::canEditStaffRecord(roles, u"me"_s, {u"teacher"_s}, me) ? u'y' : u'n');
        QCOMPARE(edits, editTeacherSecretaryOwn);
        QCOMPARE(auth::canDeleteStaffRecord(roles), remove);
        // The record holds teacher beside principal, so one principal role among several must be
        // enough to close it to a vice-principal.
        QCOMPARE(auth::canViewStaffRecord(roles, {u"teacher"_s, u"principal"_s}), viewPrincipal);
        // A record without a principal's role stays open to every caller in the table, even one
        // with no roles.
        QVERIFY(auth::canViewStaffRecord(roles, {u"secretary"_s}));
    }

    void viceLimitsFollowTheRecordsRoles()
    {
        const QStringList vice = {u"vice_principal"_s};
        // Each record also has the teacher role, which alone would be editable; one of these roles
        // beside it is enough to close the record.
        for (const char* role : {"accountant", "vice_principal", "principal", "proprietor", "secretary"})
            QVERIFY2(!auth::canEditStaffRecord(vice, u"x"_s, {u"teacher"_s, QString::fromLatin1(role)}, u"me"_s), role);
        for (const char* role : {"teacher", "hod", "class_master", "school_it", "discipline_master"})
            QVERIFY2(auth::canEditStaffRecord(vice, u"x"_s, {QString::fromLatin1(role)}, u"me"_s), role);
        // The own person not known yet: the record's roles alone decide.
        QVERIFY(auth::canEditStaffRecord(vice, u"me"_s, {u"teacher"_s}, std::nullopt));
        QVERIFY(!auth::canViewStaffRecord(vice, {u"proprietor"_s}));
    }

    void teachingRoles()
    {
        // One teaching role anywhere in the list suffices, so secretary with class_master counts,
        // while an empty list does not.
        QVERIFY(auth::anyTeaches({u"hod"_s}));
        QVERIFY(auth::anyTeaches({u"secretary"_s, u"class_master"_s}));
        QVERIFY(!auth::anyTeaches({u"vice_principal"_s, u"school_it"_s}));
        QVERIFY(!auth::anyTeaches({}));
    }

    void roleLabels_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("english");
        QTest::addColumn<QString>("french");
        QTest::newRow("teacher") << u"teacher"_s << u"Teacher"_s << u"Enseignant"_s;
        // An empty or unknown role falls back to the teacher label instead of an empty text or the
        // raw role name.
        QTest::newRow("empty") << QString() << u"Teacher"_s << u"Enseignant"_s;
        QTest::newRow("unknown") << u"janitor"_s << u"Teacher"_s << u"Enseignant"_s;
        QTest::newRow("principal") << u"principal"_s << u"Principal"_s << u"Principal"_s;
        QTest::newRow("vice-principal") << u"vice_principal"_s << u"Vice-principal"_s << u"Censeur"_s;
        QTest::newRow("guidance") << u"guidance_counselor"_s << u"Guidance counselor"_s
                                  << u"Conseiller d'orientation"_s;
        QTest::newRow("IT") << u"school_it"_s << u"School IT"_s << u"Informatique scolaire"_s;
    }
    void roleLabels()
    {
        QFETCH(QString, role);
        QFETCH(QString, english);
        QFETCH(QString, french);
        QCOMPARE(staff::staffRoleLabel(l10n::AppLocalizationsEn(), role), english);
        QCOMPARE(staff::staffRoleLabel(l10n::AppLocalizationsFr(), role), french);
        // The bilingual label must equal the two single-language labels joined by the shared
        // helper, so this checks the pairing and leaves the separator to joinBilingual.
        QCOMPARE(staff::staffRoleLabel(l10n::AppLocalizationsBilingual(), role), l10n::joinBilingual(english, french));
    }
};

// No widget is created here, so a QCoreApplication is enough and the test runs without a display.
QTEST_GUILESS_MAIN(TestStaffPermissions)
#include "test_staff_permissions.moc"
