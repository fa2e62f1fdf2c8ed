// The enrolment form in a window: what it refuses (a date that is no day, a date in another form, no date, an
// e-mail without a dotted domain) and that it then writes nothing; the origin pickers for a school in Cameroon
// and text fields elsewhere; an enrolment without a guardian contact; and an edit, which saves and never calls
// the parent-linking service.
#include "students_fixture.h"

#include "core/product/product_service_client.h"
#include "core/session/backend_client.h"
#include "core/session/backend_client_provider.h"
#include "core/theme/quillora_theme.h"
#include "core/widgets/adaptive_form.h"
#include "core/widgets/app_sheet.h"
#include "core/widgets/picker_field.h"
#include "core/widgets/snack_bar.h"
#include "domain/geo/origin_regions.h"
#include "features/students/presentation/add_student_page.h"
#include "support/event_loop.h"
#include "support/legibility/legibility.h"
#include "support/screenshots/screenshot.h"

#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using namespace quillora;
using namespace quillora::students;
using namespace students_test;

namespace {

// Counts the calls; answers one linked account.
class CountingService final : public product::ProductServiceClient {
public:
    // Records the path before answering, so a call counts whatever the page does with the reply.
    // The body and the last argument are ignored.
    QCoro::Task<QJsonValue> post(QString path, std::optional<QJsonObject>, std::optional<QString>) override
    {
        paths << path;
        co_return QJsonObject {{u"linked"_s, 1}};
    }
    QCoro::Task<QJsonValue> get(QString path, std::optional<QString>) override
    {
        paths << path;
        co_return QJsonObject {};
    }
    // Paths of posts and gets alike, in call order, so an empty list proves that neither was made.
    QStringList paths;
};

// Null when the page has no such field. The cases use the result unchecked, so a renamed field
// crashes them, while type() reports it by name.
widgets::AdaptiveTextField* field(QWidget* page, const QString& name)
{
    return page->findChild<widgets::AdaptiveTextField*>(name);
}

// Replaces the text by real key events, so the field reacts as it does to a user. Clearing first
// matters in an edit, where the field is already filled; an empty `text` just leaves it empty. A
// failed check here returns from this helper only, and the calling case runs on.
void type(QWidget* page, const QString& name, const QString& text)
{
    widgets::AdaptiveTextField* target = field(page, name);
    QVERIFY2(target, qPrintable(name));
    target->lineEdit()->clear();
    QTest::keyClicks(target->lineEdit(), text);
}

} // namespace

class TestAddStudentPage : public QObject {
    Q_OBJECT

    std::unique_ptr<testing::LocalDatabaseFixture> m_database;
    // Shared with the provider override made in open(), so a case can read the paths of the very
    // object the page was given.
    std::shared_ptr<CountingService> m_service;
    // The parent of m_scope, so it is replaced or dropped only after m_scope is gone.
    std::unique_ptr<state::ProviderScope> m_base;
    std::unique_ptr<state::ProviderScope> m_scope;
    std::unique_ptr<QWidget> m_window;
    QStackedWidget* m_stack = nullptr;
    // Turns null by itself when the page is deleted, which is how a case sees that the form has
    // closed.
    QPointer<AddStudentPage> m_page;
    // The argument of the last finished signal: a page that closes without saving leaves it false.
    bool m_finished = false;

    // Shows the page over a blank one in a stack and waits until its data has loaded. Returns null
    // when the window is not exposed or the loads are not done in 10 s, so each case checks the
    // result before using it.
    AddStudentPage* open(AddStudentPage::Fields fields, int width = 1200)
    {
        // The old window goes first, since it is attached to the scope, and the scope goes before
        // its base is replaced below.
        m_window.reset();
        m_scope.reset();
        auto base = scopeFor({u"principal"_s});
        std::vector<state::Override> overrides;
        overrides.push_back(
            session::backendClientProvider.overrideWithValue(std::shared_ptr<session::BackendClient>()));
        // The pointer is converted to the interface type that the provider holds; ownership stays
        // shared with m_service.
        overrides.push_back(product::productServiceClientProvider.overrideWithValue(
            std::shared_ptr<product::ProductServiceClient>(m_service)));
        m_base = std::move(base);
        // Adds the two service overrides on top of the school, roles and person that scopeFor()
        // set in the base.
        m_scope = std::make_unique<state::ProviderScope>(*m_base, std::move(overrides));
        m_window = shownWindow(*m_scope, width);
        auto* column = new QVBoxLayout(m_window.get());
        column->setContentsMargins(0, 0, 0, 0);
        m_stack = new QStackedWidget(m_window.get());
        column->addWidget(m_stack);
        m_stack->addWidget(new QWidget);
        m_page = new AddStudentPage(std::move(fields), m_stack);
        // The test object lives through all cases, so a true left by an earlier one would end the
        // next wait for it at once.
        m_finished = false;
        connect(m_page, &AddStudentPage::finished, this, [this](bool saved) { m_finished = saved; });
        m_stack->addWidget(m_page);
        m_stack->setCurrentWidget(m_page);
        m_window->show();
        if (!QTest::qWaitForWindowExposed(m_window.get()))
            return nullptr;
        // An edit has one load more than an enrolment. The wait below compares for equality, so a
        // load added to the page has to be counted here too.
        const int loads = m_page->isEditing() ? 3 : 2;
        if (!QTest::qWaitFor([this, loads] { return m_page && m_page->loadsDone() == loads; }, 10000))
            return nullptr;
        return m_page;
    }

    // For the wide layout only: at a width of 500 this button is hidden and the one in the sticky
    // bar takes its place.
    void pressSave()
    {
        auto* save = m_page->findChild<QPushButton*>(u"addStudentSave"_s);
        QVERIFY(save && save->isVisible() && save->isEnabled());
        QTest::mouseClick(save, Qt::LeftButton);
    }

private Q_SLOTS:
    // Runs once, before the first page is built: the regions are then read from the test assets.
    void initTestCase()
    {
        theme::applyTheme(theme::ThemeMode::light);
        domain::OriginRegions::setAssetPathForTesting(
            QStringLiteral(QUILLORA_TEST_ASSETS) + u"/data/cm_regions.json"_s);
    }

    // Runs before every case and every data row, so each starts with an empty student table and no
    // recorded calls. Class 1B is inserted before 1A, so a form that just took the first row
    // inserted would choose c2, not c1. The blanks around the country are deliberate: the pickers
    // must appear in spite of them.
    void init()
    {
        m_database = std::make_unique<testing::LocalDatabaseFixture>();
        m_service = std::make_shared<CountingService>();
        seed({u"INSERT INTO school (id, name, school_code, country) VALUES ('S', 'Lycée', 'LYB001', ' Cameroun ')"_s,
            u"INSERT INTO level (id, school_id, name, order_index) VALUES ('L1', 'S', 'Form 1', 1)"_s,
            u"INSERT INTO sub_class (id, school_id, level_id, name) VALUES ('c2', 'S', 'L1', '1B'), "
            "('c1', 'S', 'L1', '1A')"_s});
    }
    // Takes things down from user to used: the window with its page, the inner scope, its base,
    // and last the database they read.
    void cleanup()
    {
        m_window.reset();
        m_scope.reset();
        m_base.reset();
        m_database.reset();
    }

    // Each row has one fault only, and an empty expected error means that the field must stay
    // unmarked.
    void theFormRefuses_data()
    {
        QTest::addColumn<QString>("dateOfBirth");
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("dateError");
        QTest::addColumn<QString>("emailError");
        const QString format = u"Use YYYY-MM-DD"_s;
        // The right form but no real day, so checking the pattern of digits alone would let it
        // through.
        QTest::newRow("no such day") << u"2010-02-31"_s << QString() << format << QString();
        QTest::newRow("short month and day") << u"2010-2-3"_s << QString() << format << QString();
        QTest::newRow("day first") << u"10/02/2010"_s << QString() << format << QString();
        QTest::newRow("no date") << QString() << QString()
                                 << u"A date of birth is required - they cannot claim their account without it."_s
                                 << QString();
        // The date is valid here, so the e-mail alone must stop the save.
        QTest::newRow("e-mail without a dotted domain")
            << u"2010-02-03"_s << u"a@b"_s << QString() << u"Enter a valid email"_s;
    }
    void theFormRefuses()
    {
        QFETCH(QString, dateOfBirth);
        QFETCH(QString, email);
        QFETCH(QString, dateError);
        QFETCH(QString, emailError);
        // The last value is the pupil's id: none means a new enrolment, and the editing case
        // passes 'st1'.
        AddStudentPage* page = open({u"S"_s, std::nullopt, std::nullopt});
        QVERIFY(page);
        type(page, u"firstName"_s, u"Ada"_s);
        type(page, u"lastName"_s, u"Ngono"_s);
        type(page, u"dateOfBirth"_s, dateOfBirth);
        type(page, u"guardianEmail"_s, email);
        // Nothing is said while typing.
        QCOMPARE(field(page, u"dateOfBirth"_s)->errorText(), QString());
        pressSave();
        // Only this check waits. In the e-mail row it expects an empty text and passes at once, so
        // the e-mail error must already be set when the click returns.
        QTRY_COMPARE(field(page, u"dateOfBirth"_s)->errorText(), dateError);
        QCOMPARE(field(page, u"guardianEmail"_s)->errorText(), emailError);
        QCOMPARE(field(page, u"firstName"_s)->errorText(), QString());
        // Gives a write or a sheet started by mistake the time to show up; without it the checks
        // below could pass too early.
        quillora::testing::settle();
        QCOMPARE(m_database->value(u"SELECT count(*) FROM student"_s), u"0"_s);
        QVERIFY(!m_window->findChild<widgets::AppSheet*>());
        QVERIFY(m_service->paths.isEmpty());
    }

    // One name is three blanks and the other is never touched. Both must give the same error, so
    // blanks count as no name.
    void emptyNamesAreRequired()
    {
        AddStudentPage* page = open({u"S"_s, std::nullopt, std::nullopt});
        QVERIFY(page);
        type(page, u"firstName"_s, u"   "_s);
        type(page, u"dateOfBirth"_s, u"2010-02-03"_s);
        pressSave();
        QTRY_COMPARE(field(page, u"firstName"_s)->errorText(), u"Required"_s);
        QCOMPARE(field(page, u"lastName"_s)->errorText(), u"Required"_s);
    }

    void originPickersByCountry_data()
    {
        QTest::addColumn<QString>("country");
        QTest::addColumn<bool>("pickers");
        QTest::newRow("Cameroun, with blanks") << u" Cameroun "_s << true;
        QTest::newRow("CMR") << u"CMR"_s << true;
        QTest::newRow("empty") << QString() << false;
        QTest::newRow("another country") << u"Gabon"_s << false;
    }
    void originPickersByCountry()
    {
        QFETCH(QString, country);
        QFETCH(bool, pickers);
        // Must come before open(), because the page reads the school while it loads. The "empty"
        // row stores an empty string, not NULL.
        m_database->execute(u"UPDATE school SET country = '"_s + country + u"'"_s);
        AddStudentPage* page = open({u"S"_s, std::nullopt, std::nullopt});
        QVERIFY(page);
        auto* region = page->findChild<widgets::PickerField<QString>*>(u"regionPicker"_s);
        // A picker that was never built and one that is hidden both count as absent. The text
        // fields, by contrast, must exist in every row and only change visibility.
        QCOMPARE(region != nullptr && region->isVisible(), pickers);
        QCOMPARE(field(page, u"regionText"_s)->isVisible(), !pickers);
        QCOMPARE(field(page, u"divisionText"_s)->isVisible(), !pickers);
        if (pickers) {
            QCOMPARE(region->options().size(), 10);
            auto* division = page->findChild<widgets::PickerField<QString>*>(u"divisionPicker"_s);
            // No region is chosen yet, so there are no divisions to offer and the picker stays
            // disabled.
            QVERIFY(division && !division->isEnabled());
        }
    }

    // No guardian contact: no call; the first class by name is chosen; the sheet shows; Done closes the page.
    void anEnrolmentWithoutContact()
    {
        // 500 is narrow enough for the layout with the sticky bar, which the checks below rely on.
        AddStudentPage* page = open({u"S"_s, std::nullopt, std::nullopt}, 500);
        QVERIFY(page);
        QCOMPARE(page->subClassId(), std::optional(u"c1"_s));
        type(page, u"firstName"_s, u"ada"_s);
        type(page, u"lastName"_s, u" Ngono "_s);
        type(page, u"dateOfBirth"_s, u" 2012-03-04 "_s);
        auto* sticky = page->findChild<QWidget*>(u"addStudentSticky"_s);
        QVERIFY(sticky && sticky->isVisible());
        QVERIFY(!page->findChild<QPushButton*>(u"addStudentSave"_s)->isVisible());
        // Takes the first button found in the bar, whatever its name, so a second button put there
        // could be clicked instead.
        QTest::mouseClick(sticky->findChild<QPushButton*>(), Qt::LeftButton);
        widgets::AppSheet* sheet = nullptr;
        QTRY_VERIFY((sheet = m_window->findChild<widgets::AppSheet*>()) != nullptr);
        // Read without waiting, so the row must be written before the sheet opens. The blanks
        // round " Ngono " and the date are gone, "ada" keeps its small letter, and F is stored
        // though no gender was picked. In SQL one NULL part would make the whole text NULL, so
        // this also proves that all six columns are set.
        QCOMPARE(m_database->value(u"SELECT first_name || '|' || last_name || '|' || date_of_birth || '|' || "
                                   "current_sub_class_id || '|' || status || '|' || gender FROM student"_s),
            u"ada|Ngono|2012-03-04|c1|enrolled|F"_s);
        QVERIFY(m_service->paths.isEmpty());
        QTest::mouseClick(m_window->findChild<QPushButton*>(u"credentialsDone"_s), Qt::LeftButton);
        QTRY_VERIFY(m_finished);
        // The page may be deleted a little after it reports the save, hence a second wait.
        QTRY_VERIFY(!m_page);
    }

    // The new pupil's form, legible at both widths, in both languages and both themes.
    void theFormIsLegible_data() { testing::addPageScreenshotRows(); }
    void theFormIsLegible()
    {
        QFETCH(int, width);
        QFETCH(bool, french);
        // The theme and language objects must exist before the page is built and live until the
        // picture is checked.
        const testing::RowTheme theme;
        const testing::ShownLanguage shown(french);
        AddStudentPage* page = open({u"S"_s, std::nullopt, std::nullopt}, width);
        QVERIFY(page);
        testing::settle();
        testing::keepScreenshot(testing::grabWidget(m_window.get()), u"students"_s,
            u"add-"_s + QString::fromLatin1(QTest::currentDataTag()));
        QUILLORA_VERIFY_LEGIBLE(m_window.get(), u"add student page"_s);
    }

    // An edit keeps the stored class and origin, saves, says so and closes; it never connects parents.
    void editingSavesWithoutTheService()
    {
        // The gender is empty and no class has the id 'gone', so the form has to cope with both.
        // Both guardian contacts are filled in, so the lack of a service call cannot be put down
        // to a missing contact.
        m_database->execute(u"INSERT INTO student (id, school_id, first_name, last_name, gender, status, "
                            "current_sub_class_id, date_of_birth, guardian_email, guardian_phone, region_of_origin, "
                            "division_of_origin) VALUES ('st1', 'S', 'Ada', 'Ngono', '', 'enrolled', 'gone', "
                            "'2012-03-04', 'grace@example.cm', '677 000 111', 'Littoral', 'Wouri')"_s);
        AddStudentPage* page = open({u"S"_s, std::nullopt, std::optional(u"st1"_s)});
        QVERIFY(page);
        QCOMPARE(page->pageTitle(), u"Edit student"_s);
        QCOMPARE(field(page, u"guardianEmail"_s)->text(), u"grace@example.cm"_s);
        QCOMPARE(page->findChild<widgets::PickerField<QString>*>(u"genderPicker"_s)->shownText(), u"Female"_s);
        // The unknown class shows as blank, yet the save below must still write 'gone' back
        // instead of clearing it or choosing another class.
        QCOMPARE(page->findChild<widgets::PickerField<QString>*>(u"classPicker"_s)->shownText(), QString());
        type(page, u"firstName"_s, u"Adela"_s);
        pressSave();
        QTRY_VERIFY(m_finished);
        QCOMPARE(widgets::transientMessageIn(m_window.get()), u"Saved"_s);
        // Only the first name was typed, but the gender changes too: the empty value was shown as
        // Female and is saved as F.
        QCOMPARE(m_database->value(u"SELECT first_name || '|' || gender || '|' || current_sub_class_id || '|' || "
                                   "region_of_origin || '|' || division_of_origin FROM student"_s),
            u"Adela|F|gone|Littoral|Wouri"_s);
        QVERIFY(!m_window->findChild<widgets::AppSheet*>());
        QVERIFY(m_service->paths.isEmpty());
    }
};

QTEST_MAIN(TestAddStudentPage)
#include "test_add_student_page.moc"
