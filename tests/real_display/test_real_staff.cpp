// "Add staff" in the real program, as the demonstration school's accountant and IT officer reach it: each is offered
// registration and import only with a role the server lets them give. The accountant may give none, so the menu
// offers only a member without a sign-in; the IT officer's registration form offers exactly the roles the server
// lets them write and no salary, and their import of a sheet with a salary column refuses the salaried rows on
// their rows: the server then holds whole every member the page says it imported.
#include "real_session.h"

#include "core/async/run_task.h"
#include "core/session/backend_client.h"
#include "core/session/table_query.h"
#include "core/widgets/adaptive_form.h"
#include "core/widgets/import_page_frame.h"
#include "core/widgets/interface_texts.h"
#include "core/widgets/mobile_list_tile.h"
#include "core/widgets/picker_field.h"
#include "data/spreadsheet/import_file_choice.h"
#include "features/home/domain/app_section.h"
#include "features/staff/presentation/staff_import_page.h"
#include "quillora_domain/staff/staff_roles.h"

#include "support/screenshots/screenshot.h"

#include <QAction>
#include <QJsonArray>
#include <QJsonObject>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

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
        // The IT officer sets no pay: the form offers no salary.
        QVERIFY(form->findChild<QWidget*>(u"addTeacherSalary"_s));
        QVERIFY(!m_session.visible<QWidget>(u"addTeacherSalary"_s));
        m_session.expectSameScreen(u"03-it-registration"_s);
    }

    // The IT officer fills the form with the keyboard, picks the subject a teacher must teach with the mouse and
    // creates the account in the real window alone: the server holds the new member as a teacher of their school.
    void theItOfficerRegistersATeacher()
    {
        QWidget* form = m_session.visible<QWidget>(u"addTeacherPage"_s);
        QVERIFY(form);
        m_session.typeInto(field(form, u"addTeacherName"_s), m_newName);
        m_session.typeInto(field(form, u"addTeacherPhone"_s), u"677 41 52 63"_s);
        // The subjects: "Add", the first subject of the list, then the list's own "Add selected".
        QWidget* subjects = form->findChild<QWidget*>(u"addTeacherSubjects"_s);
        QVERIFY(subjects);
        QWidget* add = nullptr;
        QVERIFY(RealSession::within(15s, [&] {
            add = subjects->findChild<QWidget*>(u"multiSelectAdd"_s);
            return add && add->isVisible() && add->isEnabled();
        }));
        m_session.scrollIntoSight(add);
        m_session.click(add);
        widgets::MobileListTile* first = nullptr;
        QVERIFY(RealSession::within(10s, [&] {
            for (auto* tile : m_session.reference()->findChildren<widgets::MobileListTile*>())
                if (tile->isVisible() && tile->property("pickerRow").toInt() == 0)
                    first = tile;
            return first != nullptr;
        }));
        m_session.expectSameScreen(u"04-it-subjects"_s);
        m_session.click(first);
        auto* chosen = m_session.visible<QPushButton>(u"pickerAddSelected"_s);
        QVERIFY(chosen);
        QTRY_COMPARE(chosen->text().right(3), u"(1)"_s);
        m_session.click(chosen);
        QVERIFY(RealSession::within(10s, [&] {
            auto* picked = m_session.visible<QWidget>(u"addTeacherSubjects"_s);
            return picked && picked->findChild<QWidget*>(u"multiSelectChip"_s);
        }));
        auto* create = m_session.visible<QPushButton>(u"addTeacherCreate"_s);
        QVERIFY(create);
        m_session.scrollIntoSight(create);
        m_session.expectSameScreen(u"05-it-filled"_s);
        const QImage filled = m_session.windowPicture();
        m_session.clickWindow(create);

        // The server holds one person of that name, with an employment and the teacher's role in the school.
        const auto client = m_session.newClient();
        async::runTask(client->auth().signInWithPassword(m_itOfficer.email, m_itOfficer.password));
        QJsonArray people;
        QVERIFY2(RealSession::within(30s,
                     [&] {
                         const session::TableQuery query
                             = client->from(u"person"_s).select(u"id"_s).eq(u"full_name"_s, m_newName);
                         people = async::runTask(query.rows());
                         return !people.isEmpty();
                     }),
            qPrintable(m_session.app().log().join(u'\n')));
        QCOMPARE(people.size(), 1);
        const QString personId = people.first().toObject().value(u"id"_s).toString();
        const session::TableQuery roles
            = client->from(u"role_assignment"_s).select(u"role"_s).eq(u"person_id"_s, personId);
        const QJsonArray given = async::runTask(roles.rows());
        QCOMPARE(given.size(), 1);
        QCOMPARE(given.first().toObject().value(u"role"_s).toString(), u"teacher"_s);
        const session::TableQuery employment
            = client->from(u"staff_employment"_s).select(u"staff_code"_s).eq(u"person_id"_s, personId);
        QCOMPARE(async::runTask(employment.rows()).size(), 1);
        // The window shows the new member's sign-up details over the form.
        QVERIFY(
            RealSession::within(15s, [&] { return RealSession::sameness(m_session.windowPicture(), filled) < 0.97; }));
        testing::keepScreenshot(m_session.windowPicture(), m_session.area(), u"06-it-registered"_s);
    }

    // The IT officer imports a sheet with a salary column: the salaried row is refused on its row with who sets
    // pay, the other is imported, and the server holds that member whole (role and employment), the refused one
    // not at all.
    void theItOfficerImportsASheetWithSalaries()
    {
        // The program closes its sign-up sheet, and the form with it, by the keyboard; the reference, which
        // registered nobody, leaves its form.
        QVERIFY2(m_session.keysGoTo(widgets::uiTexts().addStaffCreatedDialogTitle()), "the sign-up sheet took no keys");
        m_session.display().key(u"Escape"_s);
        auto* back = m_session.visible<QToolButton>(u"addTeacherBack"_s);
        QVERIFY(back);
        back->click();
        QVERIFY(RealSession::within(15s, [&] { return !m_session.visible<QWidget>(u"addTeacherPage"_s); }));
        QMenu* menu = openMenu(u"07-it"_s);
        QVERIFY(menu);
        QAction* import = menu->findChild<QAction*>(u"staffAddImport"_s);
        QVERIFY(import);
        const QPoint entry = menu->mapToGlobal(menu->actionGeometry(import).center());
        m_session.display().click(m_session.onScreen(m_session.reference(), entry));
        menu->hide();
        import->trigger();
        staff::StaffImportPage* page = nullptr;
        QVERIFY(RealSession::within(15s, [&] {
            page = m_session.visible<staff::StaffImportPage>(u"staffImportPage"_s);
            return page && page->referencesLoaded();
        }));
        m_session.expectSameScreen(u"08-it-import"_s);

        const QString subject = RealSession::referenceValue(u"SELECT name FROM subject ORDER BY name LIMIT 1"_s);
        QVERIFY(!subject.isEmpty());
        QTemporaryDir dir;
        QFile sheet(dir.filePath(u"staff.csv"_s));
        QVERIFY(sheet.open(QIODevice::WriteOnly));
        sheet.write((u"Full name,Role,Salary,Subjects\n"_s + m_paidName + u",teacher,90000,"_s + subject + u"\n"_s
            + m_importedName + u",class_master,,"_s + subject + u"\n"_s)
                        .toUtf8());
        sheet.close();
        // The program's own file dialog takes the path from the keyboard; the reference reads the same file.
        auto* frame = page->findChild<widgets::ImportPageFrame*>();
        m_session.clickWindow(frame->fileButton());
        QVERIFY2(m_session.keysGoTo(u"Open"_s), "the program's file dialog did not take the keys");
        m_session.display().type(sheet.fileName());
        m_session.display().key(u"Return"_s);
        page->showFile(spreadsheet::readChosenFile(sheet.fileName()));
        QCOMPARE(page->rows().size(), 2);
        QCOMPARE(page->rows().at(0).problem, staff::StaffImportProblem::salaryNotAllowed);
        QCOMPARE(page->rows().at(1).problem, staff::StaffImportProblem::none);
        m_session.expectSameScreen(u"09-it-import-preview"_s);

        const QImage preview = m_session.windowPicture();
        m_session.clickWindow(frame->importButton());
        QVERIFY(m_session.answered(preview, u"the import"_s, 30s));
        testing::keepScreenshot(m_session.windowPicture(), m_session.area(), u"10-it-imported"_s);

        const auto client = m_session.newClient();
        async::runTask(client->auth().signInWithPassword(m_itOfficer.email, m_itOfficer.password));
        const auto peopleNamed = [&](const QString& name) {
            const session::TableQuery query = client->from(u"person"_s).select(u"id"_s).eq(u"full_name"_s, name);
            return async::runTask(query.rows());
        };
        QJsonArray imported;
        QVERIFY2(RealSession::within(30s,
                     [&] {
                         imported = peopleNamed(m_importedName);
                         if (imported.size() != 1)
                             return false;
                         const session::TableQuery employment
                             = client->from(u"staff_employment"_s)
                                   .select(u"id"_s)
                                   .eq(u"person_id"_s, imported.first().toObject().value(u"id"_s).toString());
                         return async::runTask(employment.rows()).size() == 1;
                     }),
            qPrintable(m_session.app().log().join(u'\n')));
        const session::TableQuery roles
            = client->from(u"role_assignment"_s)
                  .select(u"role"_s)
                  .eq(u"person_id"_s, imported.first().toObject().value(u"id"_s).toString());
        const QJsonArray given = async::runTask(roles.rows());
        QCOMPARE(given.size(), 1);
        QCOMPARE(given.first().toObject().value(u"role"_s).toString(), u"class_master"_s);
        QCOMPARE(peopleNamed(m_paidName).size(), 0);
    }

private:
    // Signs `account` in, opens the staff section and the "Add staff" menu, in both; the reference's menu.
    QMenu* openAddMenu(const testing::DemoAccount& account, const QString& name)
    {
        if (!m_session.signInAs(account) || !m_session.open(home::AppSection::staff))
            return nullptr;
        return openMenu(name);
    }

    // The "Add staff" menu of the staff section shown, opened in both; the reference's menu.
    QMenu* openMenu(const QString& name)
    {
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

    // The text field named `name` of the form.
    static QLineEdit* field(QWidget* form, const QString& name)
    {
        auto* field = form->findChild<widgets::AdaptiveTextField*>(name);
        return field ? field->lineEdit() : nullptr;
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
    const QString m_newName = u"Nadia Tchoua"_s;
    const QString m_paidName = u"Bruno Atangana"_s;
    const QString m_importedName = u"Aline Ewondo"_s;
};

QTEST_MAIN(TestRealStaff)
#include "test_real_staff.moc"
