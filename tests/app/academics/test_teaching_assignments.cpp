// Who teaches what: the store's candidates, offerings and coverage on a real local database, a save of several
// changes in one transaction, and the page driven in a window: the warning, the fill chip, the save, and the
// page legible wide and narrow, in both languages and both themes.
#include "local_school.h"

#include "core/async/run_task.h"
#include "core/state/provider_scope.h"
#include "core/theme/quillora_theme.h"
#include "core/widgets/chip.h"
#include "core/widgets/picker_field.h"
#include "core/widgets/snack_bar.h"
#include "features/academics/data/teaching_assignment_repository.h"
#include "features/academics/presentation/teaching_assignment_page.h"
#include "features/auth/presentation/current_person.h"
#include "support/legibility/legibility.h"
#include "support/motion_rest.h"
#include "support/screenshots/screenshot.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using namespace quillora;
using academics::TeachingAssignmentRepository;

// Seeds a fresh school database for each test, then checks it from two sides: directly through the
// repository, and through the page as a user would click it. Repository calls go through runTask,
// which hands back their result for comparison; writes are judged by the rows left in the database
// and by the queued count. The page tests open their window with show(), which binds the page to
// school S, and wait for loads and saves to finish before they look. The expected numbers come
// from the rows seeded in init, so one changed seed row can shift several tests.
class TestTeachingAssignments : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { theme::applyTheme(theme::ThemeMode::light); }

    // Runs before each test and each data row, so the writes of one do not carry over to the next.
    // The gaps are all in Maths: 1A, 2A and Annex have no teacher, while 1B has Ann. The odd rows
    // matter to the expectations: Annex has no level, the class 'gone' has no sub_class row, Luc
    // still holds Physics in Annex though his role is inactive, and Bob's own Maths row belongs to
    // school T.
    void init()
    {
        m_school = std::make_unique<academics_test::LocalSchool>();
        // Ten class subjects of existing classes, seven with a teacher; Maths is also offered in a class that
        // was deleted.
        m_school->seed({
            u"INSERT INTO level (id, school_id, name, order_index) VALUES ('L1', 'S', 'Form 1', 1), "
            "('L2', 'S', 'Form 2', 2)"_s,
            u"INSERT INTO sub_class (id, school_id, level_id, name) VALUES ('c1a', 'S', 'L1', '1A'), "
            "('c1b', 'S', 'L1', '1B'), ('c2a', 'S', 'L2', '2A'), ('cx', 'S', NULL, 'Annex')"_s,
            u"INSERT INTO subject (id, school_id, name) VALUES ('maths', 'S', 'Maths'), ('phys', 'S', 'Physics'), "
            "('chem', 'S', 'Chemistry')"_s,
            u"INSERT INTO subject_offering (id, school_id, subject_id, sub_class_id, teacher_person_id) VALUES "
            "('m1a', 'S', 'maths', 'c1a', NULL), ('m1b', 'S', 'maths', 'c1b', 'P-ann'), "
            "('m2a', 'S', 'maths', 'c2a', NULL), ('mx', 'S', 'maths', 'cx', NULL), "
            "('mgone', 'S', 'maths', 'gone', NULL), "
            "('p1a', 'S', 'phys', 'c1a', 'P-bob'), ('p1b', 'S', 'phys', 'c1b', 'P-bob'), "
            "('p2a', 'S', 'phys', 'c2a', 'P-bob'), ('px', 'S', 'phys', 'cx', 'P-left'), "
            "('k1a', 'S', 'chem', 'c1a', 'P-ann'), ('k1b', 'S', 'chem', 'c1b', 'P-ann')"_s,
            u"INSERT INTO person (id, full_name) VALUES ('P-ann', 'Ann Abena'), ('P-bob', 'Bob Etoa'), "
            "('P-vp', 'Victor Ndi'), ('P-own', 'Olga Owner'), ('P-left', 'Luc Left'), ('P-far', 'Far Away'), "
            "('P-pr', 'Ada Mbarga')"_s,
            u"INSERT INTO role_assignment (id, school_id, person_id, role, is_active) VALUES "
            "('r1', 'S', 'P-ann', 'teacher', 1), ('r2', 'S', 'P-bob', 'teacher', 1), "
            "('r3', 'S', 'P-bob', 'class_master', 1), ('r4', 'S', 'P-vp', 'vice_principal', 1), "
            "('r5', 'S', 'P-own', 'proprietor', 1), ('r6', 'S', 'P-own', 'school_it', 1), "
            "('r7', 'S', 'P-left', 'teacher', 0), ('r8', 'T', 'P-far', 'teacher', 1), "
            "('r9', 'S', 'P-pr', 'principal', 1)"_s,
            u"INSERT INTO teacher_subject (id, school_id, person_id, subject_id) VALUES "
            "('ts1', 'S', 'P-ann', 'maths'), ('ts2', 'T', 'P-bob', 'maths')"_s,
        });
    }
    // Runs after a failed test too. The window goes first because its page uses the scope and the
    // database; the scope and the school follow once nothing on screen depends on them.
    void cleanup()
    {
        m_window.reset();
        m_scope.reset();
        m_school.reset();
    }

    // The star marks a candidate who already teaches the subject. Ann leads for that reason
    // although Ada comes before her by name; the other three follow alphabetically. Bob holds two
    // active roles, teacher and class master, and still gives one entry.
    void candidatesTeachersFirstOnceEach()
    {
        QStringList seen;
        for (const academics::AssignableTeacher& teacher :
            async::runTask(m_repository.candidatesFor(u"S"_s, u"maths"_s)))
            seen << teacher.name + (teacher.teaches ? u"*"_s : QString());
        // Proprietor and IT officer only: no candidate; an inactive role or another school's neither; Bob's
        // Maths in another school does not count.
        QCOMPARE(seen, (QStringList {u"Ann Abena*"_s, u"Ada Mbarga"_s, u"Bob Etoa"_s, u"Victor Ndi"_s}));
    }

    // Each entry reads level/class=teacher, with a dash for no teacher. Annex has no level, so its
    // level name is empty and it sorts before Form 1. The offering 'mgone' is left out, which
    // leaves four of the five Maths rows.
    void offeringsOfExistingClassesByLevel()
    {
        QStringList seen;
        for (const academics::OfferingAssignment& offering :
            async::runTask(m_repository.offeringsOf(u"S"_s, u"maths"_s)))
            seen << offering.levelName + u"/"_s + offering.className + u"="_s
                    + offering.teacherPersonId.value_or(u"-"_s);
        QCOMPARE(seen, (QStringList {u"/Annex=-"_s, u"Form 1/1A=-"_s, u"Form 1/1B=P-ann"_s, u"Form 2/2A=-"_s}));
    }

    // The first number is the offerings with a teacher, the second all that count. Maths gives 1
    // of 4, Physics 4 of 4 and Chemistry 2 of 2, so 7 of 10; 'mgone' is in neither number. Luc's
    // Physics class counts as taught despite his inactive role.
    void coverageCountsOfferingsOfExistingClasses()
    {
        QCOMPARE(async::runTask(m_repository.coverage(u"S"_s)), (academics::TeachingCoverage {7, 10}));
        // A school without offerings gives zeros rather than an error.
        QCOMPARE(async::runTask(m_repository.coverage(u"none"_s)), (academics::TeachingCoverage {0, 0}));
    }

    void assignWritesOneTransactionAndOneNewTeacherRow()
    {
        // Victor gets two classes but needs a single teacher_subject row, and the entry for 1B
        // repeats the teacher already stored.
        const academics::TeacherChanges changes {{u"m1a"_s, u"P-vp"_s}, {u"m2a"_s, u"P-vp"_s}, {u"m1b"_s, u"P-ann"_s}};
        async::runTask(m_repository.assign(changes, u"S"_s, u"maths"_s));
        // Two teachers changed (Ann was already 1B's, so nothing to upload there) and Victor's new row.
        QCOMPARE(m_school->queued(), u"3/1"_s);
        QCOMPARE(m_school->value(u"SELECT group_concat(person_id, ',') FROM (SELECT person_id FROM teacher_subject "
                                 "WHERE school_id = 'S' AND subject_id = 'maths' ORDER BY person_id)"_s),
            u"P-ann,P-vp"_s);
        // With no changes the call queues nothing and opens no further transaction in the queue:
        // the count stays where the first save left it.
        async::runTask(m_repository.assign({}, u"S"_s, u"maths"_s));
        QCOMPARE(m_school->queued(), u"3/1"_s);
    }

    // A failing update leaves nothing written.
    void failedAssignWritesNothing()
    {
        // The trigger lets the update of 'm1a' through and aborts the one of 'm2a', so the save
        // fails partway and not as a whole from the start.
        m_school->seed({u"CREATE TRIGGER refuse BEFORE UPDATE ON subject_offering WHEN NEW.id = 'm2a' "
                        "BEGIN SELECT RAISE(ABORT, 'injected'); END"_s});
        const academics::TeacherChanges changes {{u"m1a"_s, u"P-vp"_s}, {u"m2a"_s, u"P-vp"_s}};
        QVERIFY_THROWS_EXCEPTION(std::exception, async::runTask(m_repository.assign(changes, u"S"_s, u"maths"_s)));
        // Neither the queue nor the offerings may show a trace: 'm1a' has to lose Victor again
        // even if its update ran before the failing one.
        QCOMPARE(m_school->queued(), u"0/0"_s);
        QCOMPARE(m_school->value(u"SELECT COUNT(*) FROM subject_offering WHERE teacher_person_id = 'P-vp'"_s), u"0"_s);
    }

    // Follows one whole visit: the page before a subject is picked, Maths with its gaps, the chip
    // that fills them, and the state after saving. Later steps depend on the earlier ones, since
    // the pending changes build up in the page.
    void pageFillsEveryEmptyClassAndSaves()
    {
        academics::TeachingAssignmentPage* page = show(900);
        QVERIFY(page);

        auto* warning = page->findChild<QWidget*>(u"assignWarning"_s);
        QVERIFY(warning->isVisible());
        // The warning covers the whole school, not one subject, so it is there before a subject is
        // picked: 10 offerings less 7 taught leaves 3.
        QCOMPARE(page->findChild<QLabel*>(u"assignWarningText"_s)->text(),
            u"3 of 10 class subjects have no teacher. Until they do, those teachers see no classes and cannot take "
            "a register."_s);
        QCOMPARE(page->findChild<QLabel*>(u"assignMessage"_s)->text(),
            u"Choose a subject to see the classes that offer it."_s);
        auto* subject = page->findChild<widgets::PickerField<QString>*>(u"assignSubject"_s);
        QCOMPARE(subject->options().size(), 3);

        async::runTask(page->pickSubject(u"maths"_s));
        QCOMPARE(subject->shownText(), u"Maths"_s);
        QStringList titles;
        QStringList teachers;
        for (QLabel* title : page->findChildren<QLabel*>(u"assignCardTitle"_s))
            titles << title->text();
        for (auto* field : page->findChildren<widgets::PickerField<QString>*>(u"assignTeacher"_s))
            teachers << field->shownText();
        QCOMPARE(titles, (QStringList {u"Annex"_s, u"Form 1 · 1A"_s, u"Form 1 · 1B"_s, u"Form 2 · 2A"_s}));
        // The fields come in the order of the cards, so only the third, 1B, shows a name; the
        // others are empty.
        QCOMPARE(teachers, (QStringList {QString(), QString(), u"Ann Abena"_s, QString()}));
        auto* save = page->findChild<QPushButton*>(u"assignSave"_s);
        QCOMPARE(save->text(), u"Save 0"_s);
        QVERIFY(!save->isEnabled());

        const QList<widgets::Chip*> chips = page->findChildren<widgets::Chip*>(u"assignFillChip"_s);
        // Of the four candidates only Ann already teaches Maths, hence a single chip.
        QCOMPARE(chips.size(), 1);
        QCOMPARE(chips.front()->label(), u"Ann Abena"_s);
        QTest::mouseClick(chips.front(), Qt::LeftButton);
        // Deletions put off with deleteLater normally wait for the event loop. Delivering them
        // here keeps the lookups below from finding widgets that are already on their way out, and
        // the save button is looked up again for the same reason.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Three and not four: 1B already has Ann, so filling the empty classes leaves it out of
        // the changes.
        QCOMPARE(page->pendingChanges().size(), 3);
        save = page->findChild<QPushButton*>(u"assignSave"_s);
        QCOMPARE(save->text(), u"Save 3"_s);
        QVERIFY(save->isEnabled());
        // All four cards count as assigned before anything is saved, so the status follows the
        // pending choice and not only the stored teacher.
        for (QWidget* status : page->findChildren<QWidget*>(u"assignStatus"_s))
            QVERIFY(status->property("assigned").toBool());

        QTest::mouseClick(save, Qt::LeftButton);
        // The save runs on after the click returns, so both the message and the end of saving are
        // polled for before the database is read.
        QTRY_COMPARE(widgets::transientMessageIn(page), u"Assignments saved."_s);
        QTRY_VERIFY(!page->isSaving());
        // Three updates, and no new teacher row: Ann already teaches Maths.
        QCOMPARE(m_school->queued(), u"3/1"_s);
        QVERIFY(page->pendingChanges().isEmpty());
        // Coverage is now 10 of 10. The pointer from the start of the test is still used here, so
        // the warning widget has to outlive the redraws.
        QVERIFY(!warning->isVisible());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(page->findChild<QPushButton*>(u"assignSave"_s)->text(), u"Save 0"_s);
    }

    // The warning, the subject picker and Maths' four classes with their teachers and the fill chip.
    void screenshots_data() { testing::addPageScreenshotRows(); }
    // Runs once per row. The row supplies the width and the language, and its tag names the stored
    // picture.
    void screenshots()
    {
        QFETCH(int, width);
        QFETCH(bool, french);
        // The theme and the language are set up before show(), so the page is built with them;
        // both last until the end of the row.
        const testing::RowTheme theme;
        const testing::ShownLanguage language(french);
        academics::TeachingAssignmentPage* page = show(width);
        QVERIFY(page);
        async::runTask(page->pickSubject(u"maths"_s));
        QTRY_COMPARE(page->findChildren<QLabel*>(u"assignCardTitle"_s).size(), 4);
        // A picture taken while something still moves would differ from run to run.
        QVERIFY(testing::cameToRest(m_window.get()));
        const QImage image = testing::grabWidget(m_window.get());
        // A blank or unpainted window has very few colours, so this catches a picture that shows
        // no page.
        QVERIFY(testing::distinctColours(image) > 8);
        QVERIFY(!testing::keepScreenshot(image, u"teaching_assignments"_s, QString::fromLatin1(QTest::currentDataTag()))
                     .isEmpty());
        QUILLORA_VERIFY_LEGIBLE(m_window.get(), u"teaching assignments"_s);
    }

private:
    // The page of school S in a window `width` wide, loaded.
    academics::TeachingAssignmentPage* show(int width)
    {
        // Stands in for a signed-in person's choice of school; the scope is attached to the window
        // before the page is created inside it.
        m_scope = std::make_unique<state::ProviderScope>(
            std::vector<state::Override> {auth::activeSchoolIdProvider.overrideWithValue(std::optional(u"S"_s))});
        m_window = std::make_unique<QWidget>();
        m_scope->attach(m_window.get());
        m_window->resize(width, 900);
        auto* layout = new QVBoxLayout(m_window.get());
        auto* page = new academics::TeachingAssignmentPage(m_window.get());
        layout->addWidget(page);
        m_window->show();
        // Null means the window was not exposed or loading did not end in time. QVERIFY returns
        // without a value and so cannot be used here; the callers check the pointer instead.
        if (!QTest::qWaitForWindowExposed(m_window.get()) || !QTest::qWaitFor([page] { return !page->isLoading(); }))
            return nullptr;
        return page;
    }

    std::unique_ptr<academics_test::LocalSchool> m_school;
    // Created once with the test object, before the first LocalSchool exists, and used again with
    // each new one.
    TeachingAssignmentRepository m_repository;
    std::unique_ptr<state::ProviderScope> m_scope;
    std::unique_ptr<QWidget> m_window;
};

QTEST_MAIN(TestTeachingAssignments)
#include "test_teaching_assignments.moc"
