// "Add staff" in the real program, as the demonstration school's accountant and IT officer reach it: each is offered
// registration and import only with a role the server lets them give. The accountant may give none, so the menu
// offers only a member without a sign-in; the IT officer's registration form offers exactly the roles the server
// lets them write.
#include "real_session.h"

#include "core/widgets/picker_field.h"
#include "features/home/domain/app_section.h"
#include "quillora_domain/staff/staff_roles.h"

#include <QAction>
#include <QMenu>
#include <QPushButton>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using namespace quillora;
using quillora::testing::RealSession;

class TestRealStaff : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(m_session.start(), "the server, the reference or the program did not start");
        const QStringList heads {u"principal"_s, u"proprietor"_s, u"vice_principal"_s};
        m_accountant = m_session.account(u"accountant"_s, heads + QStringList {u"school_it"_s});
        m_itOfficer = m_session.account(u"school_it"_s, heads + QStringList {u"accountant"_s});
        QVERIFY(!m_accountant.email.isEmpty() && !m_itOfficer.email.isEmpty());
    }

    // Registration and import give roles: the accountant may give none, and is not offered them.
    void theAccountantIsOfferedNoRegistration()
    {
        QVERIFY(domain::staff::roleRowsWritableBy(m_accountant.roles.split(u',')).isEmpty());
        QMenu* menu = openAddMenu(m_accountant, u"01-accountant"_s);
        QVERIFY(menu);
        QCOMPARE(entries(menu), QStringList {u"staffAddSupport"_s});
        closeMenu(menu);
        QVERIFY(m_session.signOut());
    }

    // The IT officer opens the registration form from the menu; its role choices are the roles the server lets
    // them write.
    void theItOfficerIsOfferedOnlyTheRolesTheyMayGive()
    {
        QMenu* menu = openAddMenu(m_itOfficer, u"02-it"_s);
        QVERIFY(menu);
        QCOMPARE(entries(menu), (QStringList {u"staffAddWithLogin"_s, u"staffAddSupport"_s, u"staffAddImport"_s}));
        QAction* withLogin = menu->findChild<QAction*>(u"staffAddWithLogin"_s);
        QVERIFY(withLogin);
        const QPoint entry = menu->mapToGlobal(menu->actionGeometry(withLogin).center());
        m_session.display().click(m_session.onScreen(m_session.reference(), entry));
        menu->hide();
        withLogin->trigger();
        QWidget* form = nullptr;
        QVERIFY(RealSession::within(15s, [&] { return (form = m_session.visible<QWidget>(u"addTeacherPage"_s)); }));
        auto* role = form->findChild<widgets::PickerField<QString>*>(u"addTeacherRole"_s);
        QVERIFY(role);
        QStringList offered;
        for (const auto& option : role->options())
            offered << option.value;
        const QStringList writable = domain::staff::roleRowsWritableBy(m_itOfficer.roles.split(u','));
        QVERIFY(!offered.isEmpty());
        for (const QString& code : offered)
            QVERIFY2(writable.contains(code), qPrintable(code));
        QCOMPARE(offered, domain::staff::rolesAnItOfficerGives());
        m_session.expectSameScreen(u"03-it-registration"_s);
    }

private:
    // Signs `account` in, opens the staff section and the "Add staff" menu, in both; the reference's menu.
    QMenu* openAddMenu(const testing::DemoAccount& account, const QString& name)
    {
        if (!m_session.signIn(account.code.isEmpty() ? account.email : account.code, account.password)
            || !m_session.waitForSync(90s) || !m_session.open(home::AppSection::staff))
            return nullptr;
        QPushButton* add = nullptr;
        if (!RealSession::within(20s, [&] { return (add = m_session.visible<QPushButton>(u"staffAddButton"_s)); }))
            return nullptr;
        m_session.expectSameScreen(name + u"-staff"_s);
        QMenu* menu = add->menu();
        if (!menu)
            return nullptr;
        m_session.clickWindow(add);
        menu->popup(add->mapToGlobal(add->rect().bottomLeft() + QPoint(0, 1)));
        m_session.expectSameScreen(name + u"-add-menu"_s);
        return menu;
    }

    // The menu's entries, by name.
    static QStringList entries(const QMenu* menu)
    {
        QStringList names;
        for (const QAction* action : menu->actions())
            if (action->isVisible() && !action->isSeparator())
                names << action->objectName();
        return names;
    }

    void closeMenu(QMenu* menu)
    {
        m_session.display().key(u"Escape"_s);
        menu->hide();
        QVERIFY(RealSession::within(10s,
            [&] { return RealSession::sameness(m_session.windowPicture(), m_session.referencePicture()) > 0.97; }));
    }

    RealSession m_session {u"real-staff"_s};
    testing::DemoAccount m_accountant;
    testing::DemoAccount m_itOfficer;
};

QTEST_MAIN(TestRealStaff)
#include "test_real_staff.moc"
