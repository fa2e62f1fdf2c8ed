// The two owners of the staff-role rule side by side: the role editor's offer (auth's grantableRolesFor) and
// the rows the server lets a caller write (quillora_domain's roleRowsWritableBy, which quillora-backend applies
// to every write). The server's rule is the wider one on purpose, and the editor never offers a role the server
// would refuse.
#include "features/auth/domain/staff_permissions.h"
#include "quillora_domain/staff/staff_roles.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {

const QStringList nine {u"teacher"_s, u"class_master"_s, u"hod"_s, u"vice_principal"_s, u"accountant"_s, u"secretary"_s,
    u"school_it"_s, u"discipline_master"_s, u"guidance_counselor"_s};

} // namespace

class TestStaffRoleRules : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each row says why the two differ where they do.
    void editorAndServer_data()
    {
        QTest::addColumn<QStringList>("caller");
        QTest::addColumn<bool>("separateProprietor");
        QTest::addColumn<QStringList>("editorOffers");
        QTest::addColumn<QStringList>("serverWrites");
        const QStringList heads {u"principal"_s, u"proprietor"_s};
        // The head roles are never picked in the editor: a school's principal and proprietor come with the school
        // and its hand-overs, which write those rows through the server too.
        QTest::newRow("proprietor alone") << QStringList {u"proprietor"_s} << false << nine << heads + nine;
        QTest::newRow("principal") << QStringList {u"principal"_s} << false << nine
                                   << QStringList {u"principal"_s} + nine;
        // Beside a separate proprietor, a proprietor's editor only appoints the principal; the server does not
        // know who else is proprietor and keeps the proprietor's full rank.
        QTest::newRow("proprietor beside another")
            << QStringList {u"proprietor"_s} << true << QStringList {u"principal"_s} << heads + nine;
        // A vice-principal has no role editor, but adds and imports staff: those role rows are the server's to
        // accept, within the roles a vice-principal may manage.
        QTest::newRow("vice-principal") << QStringList {u"vice_principal"_s} << false << QStringList {}
                                        << QStringList {u"teacher"_s, u"class_master"_s, u"hod"_s, u"school_it"_s,
                                               u"discipline_master"_s, u"guidance_counselor"_s};
        QTest::newRow("vice-principal and principal") << QStringList {u"vice_principal"_s, u"principal"_s} << false
                                                      << nine << QStringList {u"principal"_s} + nine;
        QTest::newRow("teacher") << QStringList {u"teacher"_s} << false << QStringList {} << QStringList {};
        QTest::newRow("accountant") << QStringList {u"accountant"_s} << false << QStringList {} << QStringList {};
        QTest::newRow("parent") << QStringList {u"parent"_s} << false << QStringList {} << QStringList {};
    }
    void editorAndServer()
    {
        QFETCH(QStringList, caller);
        QFETCH(bool, separateProprietor);
        QFETCH(QStringList, editorOffers);
        QFETCH(QStringList, serverWrites);
        const QStringList offered = quillora::auth::grantableRolesFor(caller, separateProprietor);
        const QStringList writable = quillora::domain::staff::roleRowsWritableBy(caller);
        QCOMPARE(offered, editorOffers);
        QCOMPARE(writable, serverWrites);
        for (const QString& role : offered)
            QVERIFY2(
                writable.contains(role), qPrintable(u"the editor offers %1, which the server refuses"_s.arg(role)));
    }
};

QTEST_MAIN(TestStaffRoleRules)
#include "test_staff_role_rules.moc"
