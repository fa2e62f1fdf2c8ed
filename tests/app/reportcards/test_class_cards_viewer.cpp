// The class cards viewer over a seeded class: pages drawn once and shown again in another language without a
// new build; the choice of cards ("1-3", "0, 99", by code) and the printed PDF in name order; bilingual PDFs;
// pupils held for fees left out; bulk steps by status (10 eligible of 30), a release whose storage fails for all
// or some cards; the panel width held between 260 and 600 and kept; the layout at 899 and 900; the screen legible
// in both languages, wide and narrow, light and dark.
#include "recorded_drawing.h"
#include "report_class_fixture.h"

#include "support/event_loop.h"
#include "support/fake_printing.h"
#include "support/legibility/legibility.h"
#include "support/local_database_fixture.h"
#include "support/pdf_text.h"

#include "core/async/run.h"
#include "core/async/run_task.h"
#include "core/platform/engine_access.h"
#include "core/print/pdf_theme.h"
#include "core/state/provider_scope.h"
#include "core/theme/quillora_theme.h"
#include "core/widgets/adaptive_form.h"
#include "core/widgets/file_saver.h"
#include "core/widgets/interface_texts.h"
#include "core/widgets/one_line_label.h"
#include "core/widgets/snack_bar.h"
#include "engine/engine_messenger.h"
#include "features/auth/presentation/auth_providers.h"
#include "features/auth/presentation/current_person.h"
#include "features/finance/presentation/held_results_providers.h"
#include "features/reportcards/data/class_cards.h"
#include "features/reportcards/data/panel_width_store.h"
#include "features/reportcards/data/report_card_files.h"
#include "features/reportcards/data/report_image_source.h"
#include "features/reportcards/presentation/canvas/canvas_block_view.h"
#include "features/reportcards/presentation/class_cards_viewer.h"
#include "features/reportcards/presentation/report_providers.h"
#include "l10n/catalogues.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <stdexcept>

using namespace Qt::StringLiterals;
using namespace quillora;
using namespace quillora::reportcards;
using reportcards::testing::ReportClassFixture;

namespace {

// Card storage that refuses the pupils it is told to, or everything while it is down.
class TestStorage : public CardFileStorage {
public:
    // As a coroutine, this hands its exception to whoever awaits the upload, just as an
    // unreachable store would. A refused upload leaves no entry in stored.
    QCoro::Task<> upload(QString path, QByteArray) const override
    {
        // Paths read school/pupil/file, so for "s1/p01/t1-term.pdf" section 1, counted from zero,
        // is "p01". The refused list therefore holds plain pupil ids.
        const QString pupil = path.section(u'/', 1, 1);
        if (down || refused.contains(pupil))
            throw std::runtime_error("storage unreachable");
        stored.append(path);
        co_return;
    }
    QCoro::Task<QByteArray> download(QString) const override { co_return {}; }
    bool down = false;
    QStringList refused;
    // Mutable because upload() is const in the interface, yet has to note what it accepted.
    mutable QStringList stored;
};

// Searches the descendants of every top-level widget, since the print choice need not sit under
// m_window. Hidden widgets of the same name are passed over. It returns null when nothing visible
// matches, so callers can poll it until the control appears.
template <typename T> T* findAnywhere(const QString& name)
{
    for (QWidget* top : QApplication::topLevelWidgets()) {
        for (T* found : top->findChildren<T*>(name)) {
            if (found->isVisible())
                return found;
        }
    }
    return nullptr;
}

} // namespace

// Each test seeds a database, builds a viewer over it with show() and then works on the viewer
// through its buttons or methods. The messenger, the storage, the kept prints and the saved files
// belong to the test object and outlive a single test, which is why cleanup() empties them.
class TestClassCardsViewer : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Done once for the whole run: the fake printer is tied to this messenger, and the application
    // is then pointed at the same messenger, so a printed PDF ends up in m_prints.
    void initTestCase()
    {
        theme::applyTheme(theme::ThemeMode::light);
        print::setPdfAssetsFolder(QStringLiteral(QUILLORA_TEST_ASSETS));
        m_prints = quillora::testing::installFakePrinting(m_messenger);
        m_messenger.startDelivering();
        platform::setMessengerForTesting(&m_messenger);
    }

    // Six pupils are the default. A test that needs another number calls seed() again, which
    // replaces this database.
    void init() { seed(6); }
    void cleanup()
    {
        // The window owns the viewer, so the plain pointer is dropped before the window deletes
        // it. The scope goes after the widgets attached to it, and the database last.
        m_viewer = nullptr;
        m_window.reset();
        m_scope.reset();
        m_database.reset();
        m_prints->prints.clear();
        m_held.clear();
        m_storage.down = false;
        m_storage.refused.clear();
        m_storage.stored.clear();
        m_saved.clear();
        // The cache is not tied to a database, so cards drawn for one test could otherwise be
        // served to the next, whose class and pupils have the same ids.
        clearClassCardsCache();
        // Texts and theme are application-wide. They are put back here rather than at the end of
        // legible(), so that a failure halfway through that test cannot leak French or dark into
        // another.
        widgets::setUiTexts(l10n::lookupAppLocalizations(QLocale(QLocale::English)));
        theme::applyTheme(theme::ThemeMode::light);
    }

    void drawsOncePerClassAndRedrawsNothingForALanguage()
    {
        show({u"principal"_s});
        QTRY_COMPARE(m_viewer->documents().size(), 6);
        QVERIFY(!m_viewer->isDrawing());
        QTRY_COMPARE(pages(), 6);
        QCOMPARE(statusText(), u"6 cards, one per page"_s);
        // Read once the pages are up, so the first build is already counted and one caused by a
        // change of language would show as a difference.
        const int builds = classCardsBuilds();
        // The viewer opens in English, so starting with French and ending with English makes each
        // of the three steps a real change.
        for (const l10n::DocumentLanguage language :
            {l10n::DocumentLanguage::fr, l10n::DocumentLanguage::bilingual, l10n::DocumentLanguage::en}) {
            m_viewer->setLanguage(language);
            QTRY_COMPARE(pages(), 6);
        }
        QCOMPARE(classCardsBuilds(), builds);
        // The title names the class and the card type; the list is by position with the averages.
        QCOMPARE(m_viewer->findChild<widgets::OneLineLabel*>(u"viewerTitle"_s)->text(), u"Form 1A: Term cards"_s);
        const QList<ReportRow> rows = m_viewer->printableRows();
        // The comparison is strict, so pupils who share a position may follow each other in either
        // order.
        QVERIFY(std::is_sorted(rows.cbegin(), rows.cend(),
            [](const ReportRow& a, const ReportRow& b) { return a.position < b.position; }));
        QVERIFY(m_viewer->findChild<QWidget*>(u"viewer-row-"_s + rows.first().studentId));
    }

    // The language chosen on the switch is the language of the pages on the screen, as of the printed cards:
    // "Bilingual" shows both languages on every page.
    void thePagesShowTheChosenLanguage_data()
    {
        QTest::addColumn<QString>("segment");
        QTest::addColumn<bool>("english");
        QTest::addColumn<bool>("french");
        QTest::newRow("English") << u"en"_s << true << false;
        QTest::newRow("French") << u"fr"_s << false << true;
        QTest::newRow("Bilingual") << u"bilingual"_s << true << true;
    }
    void thePagesShowTheChosenLanguage()
    {
        QFETCH(QString, segment);
        QFETCH(bool, english);
        QFETCH(bool, french);
        show({u"principal"_s});
        QTRY_COMPARE(pages(), 6);
        // show() already opens the viewer in English, so only the other two rows need a click on
        // the switch.
        if (segment != u"en") {
            auto* button = m_viewer->findChild<QPushButton*>(u"documentLanguage_"_s + segment);
            QVERIFY(button && button->isVisible());
            QTest::mouseClick(button, Qt::LeftButton);
        }
        // The first page on screen, read as it is drawn: which languages it speaks.
        const auto spoken = [this] {
            // Replays the drawing of each block into a recorder and collects its text. The loop
            // stops after the first visible page, so the answer is about that one page and not a
            // mixture of several.
            QString shown;
            for (QWidget* page : m_viewer->findChildren<QWidget*>(u"viewerPage"_s)) {
                if (!page->isVisible())
                    continue;
                for (const auto* block : page->findChildren<canvas::BlockView*>())
                    shown += reportcards::testing::record(block->drawing(), block->unitsWide()).allText() + u'\n';
                break;
            }
            return std::pair(shown.contains(u"School year"_s), shown.contains(u"Année scolaire"_s));
        };
        // Polled, because the pages may be redrawn some time after the click. Both halves of the
        // pair count: English must show "School year" and also lack "Année scolaire", while
        // bilingual needs the two together.
        QTRY_COMPARE(spoken(), std::pair(english, french));
    }

    // The numbers typed refer to the list, which is ordered by position, but the pages come out by
    // last name. The test picks by the first order and checks by the second.
    void printsTheChosenCardsInNameOrder()
    {
        show({u"principal"_s});
        QTRY_COMPARE(m_viewer->documents().size(), 6);
        choose(false, 3, u"1-3"_s);
        QTRY_COMPARE(m_prints->prints.size(), 1);
        QCOMPARE(m_prints->prints.first().name, u"Term cards.pdf"_s);
        // One text per PDF page, and one card per page, so three chosen cards give three entries.
        const QStringList texts = quillora::testing::pdfPages(m_prints->prints.first().pdf);
        QCOMPARE(texts.size(), 3);
        // Cards 1 to 3 of the list (by position), printed by last name.
        QList<std::pair<QString, QString>> chosen; // last name, first name
        const QList<ReportRow> rows = m_viewer->printableRows();
        for (int i = 0; i < 3; ++i) {
            // Names are read from the database, so the expected order is worked out independently
            // of the viewer's own sorting.
            const QString id = rows[i].studentId;
            chosen.append({m_database->value(u"SELECT last_name FROM student WHERE id = '%1'"_s.arg(id)),
                m_database->value(u"SELECT first_name FROM student WHERE id = '%1'"_s.arg(id))});
        }
        // Pairs compare by last name first, and by first name only when the last names are equal.
        std::sort(chosen.begin(), chosen.end());
        for (int i = 0; i < 3; ++i)
            QVERIFY2(texts[i].contains(chosen[i].first, Qt::CaseInsensitive), qPrintable(texts[i].left(400)));
    }

    void choicesThatMatchNothing_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("text");
        // The class has six cards, numbered 1 to 6, so 0 falls just below the range and 99 far
        // above it.
        QTest::newRow("numbers outside the class") << 3 << u"0, 99"_s;
        // Mode 2 types into the codes field and mode 3 into the numbers field, as choose() maps
        // them.
        QTest::newRow("unknown codes") << 2 << u"STU-9999"_s;
    }
    void choicesThatMatchNothing()
    {
        QFETCH(int, mode);
        QFETCH(QString, text);
        show({u"principal"_s});
        QTRY_COMPARE(m_viewer->documents().size(), 6);
        choose(false, mode, text);
        // The message is waited for first. By then the choice has been handled, so the empty print
        // list that follows means that nothing was sent, not that it was checked too early.
        QTRY_COMPARE(widgets::transientMessageIn(m_window.get()), u"No card matches that choice."_s);
        QVERIFY(m_prints->prints.isEmpty());
    }

    void savesTheTickedCardsBilingual()
    {
        // SQLite counts characters from 1, so substr(id, 2) drops the leading letter: "p01"
        // becomes "STU-0001".
        m_database->execute(u"UPDATE student SET student_code = 'STU-00' || substr(id, 2) "_s);
        show({u"principal"_s});
        QTRY_COMPARE(m_viewer->documents().size(), 6);
        const QList<ReportRow> rows = m_viewer->printableRows();
        // Two of the six are ticked, the lower one in the list first, and the file must then have
        // exactly two pages.
        m_viewer->setTicked(rows[4].studentId, true);
        m_viewer->setTicked(rows[1].studentId, true);
        m_viewer->setLanguage(l10n::DocumentLanguage::bilingual);
        // Mode -1 presses the button without touching the options. Two pages instead of six then
        // show that the choice opened on the ticked pupils. Sharing sends the PDF to the file
        // saver, so it arrives in m_saved and not in m_prints.
        choose(true, -1, {}); // opens on the ticked pupils
        QTRY_COMPARE(m_saved.size(), 1);
        QCOMPARE(m_saved.first().first, u"Term cards.pdf"_s);
        const QStringList texts = quillora::testing::pdfPages(m_saved.first().second);
        QCOMPARE(texts.size(), 2);
        QVERIFY2(texts.first().contains(u"School year"_s) && texts.first().contains(u"Année scolaire"_s),
            qPrintable(texts.first().left(600)));
    }

    void pupilsHeldForFeesAreLeftOut()
    {
        // Set before show(), because the override reads m_held when the provider is computed.
        m_held = {ReportClassFixture::pupilId(2)};
        show({u"principal"_s});
        QTRY_COMPARE(m_viewer->documents().size(), 5);
        QVERIFY(!m_viewer->findChild<QWidget*>(u"viewer-row-"_s + ReportClassFixture::pupilId(2)));
        for (const ReportCardDocument& document : m_viewer->documents())
            QVERIFY(document.student.id != ReportClassFixture::pupilId(2));
    }

    void everyPupilHeld()
    {
        // The bound matches the six pupils seeded by init(). With fewer held, some cards would
        // remain.
        for (int p = 0; p < 6; ++p)
            m_held.insert(ReportClassFixture::pupilId(p));
        show({u"principal"_s});
        // Waits on the status text, because a wait for an empty list of documents could succeed
        // before loading has finished.
        QTRY_COMPARE(statusText(), u"0 cards, one per page"_s);
        QCOMPARE(pages(), 0);
        QVERIFY(!m_viewer->findChild<QPushButton*>(u"viewer-print"_s)->isEnabled());
        QVERIFY(!m_viewer->findChild<QPushButton*>(u"viewer-download"_s)->isEnabled());
    }

    void bulkStepMovesTheEligibleCards()
    {
        // Replaces the six pupils from init(), so the counts below are all out of 30.
        seed(30);
        for (int p = 0; p < 30; ++p) {
            // Pupils 0 to 4 are issued, 5 to 9 vp_signed, 10 to 19 signed and 20 to 29 released.
            // The principal can sign the first two groups, which makes 10 eligible cards.
            const QString status = p < 5 ? u"issued"_s : p < 10 ? u"vp_signed"_s : p < 20 ? u"signed"_s : u"released"_s;
            storeStatus(ReportClassFixture::pupilId(p), status);
        }
        show({u"principal"_s});
        QTRY_COMPARE(m_viewer->statuses().size(), 30);
        auto* sign = m_viewer->findChild<QPushButton*>(u"bulk-sign_principal"_s);
        QVERIFY(sign && sign->isEnabled());
        QVERIFY(!m_viewer->findChild<QPushButton*>(u"bulk-issue"_s)->isEnabled()); // no draft
        // The spy is attached before the click, so the signal is caught however quickly the step
        // ends.
        QSignalSpy finished(m_viewer, &ClassCardsViewer::bulkFinished);
        QTest::mouseClick(sign, Qt::LeftButton);
        QTRY_COMPARE(finished.size(), 1);
        QCOMPARE(widgets::transientMessageIn(m_window.get()), u"10 cards updated."_s);
        // The ten eligible cards join the ten already signed, so 0 to 19 read signed. The released
        // ones must not be pulled back.
        for (int p = 0; p < 30; ++p)
            QCOMPARE(storedStatus(ReportClassFixture::pupilId(p)), p < 20 ? u"signed"_s : u"released"_s);
        // P9 is the person show() signs in. A count of 10 and not 20 shows that the cards signed
        // earlier were not signed over again.
        QCOMPARE(m_database->value(u"SELECT count(*) FROM report_card WHERE principal_signed_by = 'P9'"_s), u"10"_s);
        // With no issued or vp_signed card left, the step has nothing to work on. The button
        // follows once the new statuses have been taken in, hence the polling.
        QTRY_VERIFY(!m_viewer->findChild<QPushButton*>(u"bulk-sign_principal"_s)->isEnabled());
    }

    void releaseStoresEachCardFirst_data()
    {
        QTest::addColumn<bool>("down");
        QTest::addColumn<int>("refused");
        QTest::addColumn<QString>("message");
        QTest::newRow("storage down") << true << 0
                                      << u"5 card(s) could not be stored for families (are you online?). They stay "
                                         "signed; release them again when connected."_s;
        // When some cards fail, the message counts the failures only: 2 are reported although 3 of
        // the 5 were released.
        QTest::newRow("two refused") << false << 2
                                     << u"2 card(s) could not be stored for families (are you online?). They stay "
                                        "signed; release them again when connected."_s;
        QTest::newRow("all stored") << false << 0 << u"5 cards updated."_s;
    }
    void releaseStoresEachCardFirst()
    {
        QFETCH(bool, down);
        QFETCH(int, refused);
        QFETCH(QString, message);
        seed(5);
        for (int p = 0; p < 5; ++p)
            storeStatus(ReportClassFixture::pupilId(p), u"signed"_s);
        m_storage.down = down;
        // Refuses the pupils with the lowest numbers, so in the "two refused" row 0 and 1 fail and
        // 2 to 4 go through.
        for (int p = 0; p < refused; ++p)
            m_storage.refused << ReportClassFixture::pupilId(p);
        show({u"proprietor"_s});
        QTRY_COMPARE(m_viewer->statuses().size(), 5);
        QSignalSpy finished(m_viewer, &ClassCardsViewer::bulkFinished);
        QTest::mouseClick(m_viewer->findChild<QPushButton*>(u"bulk-release"_s), Qt::LeftButton);
        // Each of the five cards is made into a PDF and stored before the step ends, so the wait
        // is longer than the default of QTRY.
        QTRY_VERIFY_WITH_TIMEOUT(finished.size() == 1, 20000);
        QCOMPARE(widgets::transientMessageIn(m_window.get()), message);
        int released = 0;
        for (int p = 0; p < 5; ++p) {
            const QString status = storedStatus(ReportClassFixture::pupilId(p));
            released += status == u"released";
            // With two refused, pupil 1 gives 1 >= 2, which is false, so the card stays signed.
            // Pupil 2 gives true and is released. While storage is down, no card is released.
            QCOMPARE(status == u"released", !down && p >= refused);
            // A path is recorded exactly when the card is released. A path on a signed card would
            // point to a file that was never stored.
            QCOMPARE(storedColumn(ReportClassFixture::pupilId(p), u"pdf_path"_s).isEmpty(), status != u"released");
        }
        QCOMPARE(released, down ? 0 : 5 - refused);
    }

    void stepsFollowTheCardType()
    {
        // A sequence card has no signing step even for a vice principal, who gets a note in its
        // place. Applying a signature is still offered.
        show({u"vice_principal"_s}, 1200, ReportPeriod::sequence);
        QTRY_VERIFY(m_viewer->findChild<QWidget*>(u"viewerTermOnly"_s));
        QVERIFY(!m_viewer->findChild<QPushButton*>(u"bulk-sign_vp"_s));
        QVERIFY(m_viewer->findChild<QWidget*>(u"viewer-apply-signature"_s));
        // On a term card a class master may issue, but has no signatures section at all.
        show({u"class_master"_s});
        QTRY_VERIFY(m_viewer->findChild<QPushButton*>(u"bulk-issue"_s));
        QVERIFY(!m_viewer->findChild<QWidget*>(u"viewerSignatures"_s));
    }

    // The level and class pickers offer the classes the member's roles reach: a class master's own class once
    // their person has loaded (nothing while it loads), every class to the principal.
    void thePickersOfferTheClassesTheRolesReach()
    {
        m_database->execute(u"INSERT INTO level (id, school_id, name, order_index) VALUES ('L2','s1','Form 2',2)"_s);
        m_database->execute(
            u"INSERT INTO sub_class (id, school_id, level_id, name) VALUES ('c2','s1','L2','Form 2A')"_s);
        // The person starts as loading. As m_latePerson is set, show() makes the current person
        // follow this provider instead of the fixed P9.
        m_latePerson.emplace(state::value(state::AsyncValue<std::optional<QString>>::loading(), state::keepAlive));
        show({u"class_master"_s});
        // Lets the pending work run out first. The empty list is then what the viewer settles on
        // while it waits, not merely its state before any work was done.
        quillora::testing::settle();
        QCOMPARE(m_viewer->offeredClassIds(), QStringList());
        // The value is set in the scope of the viewer now on screen, so that same viewer has to
        // react without being rebuilt. In the seeded class, m1 is the class master of c1.
        m_latePerson->set(*m_scope, state::AsyncValue<std::optional<QString>>::data(u"m1"_s));
        QTRY_COMPARE(m_viewer->offeredClassIds(), QStringList {u"c1"_s});
        // Cleared before the next show(), so that the principal is signed in as the fixed person
        // again.
        m_latePerson.reset();
        show({u"principal"_s});
        QTRY_COMPARE(m_viewer->offeredClassIds(), (QStringList {u"c1"_s, u"c2"_s}));
    }

    void panelWidthIsHeldAndKept()
    {
        show({u"principal"_s});
        QTRY_VERIFY(m_viewer->findChild<QWidget*>(u"panel-resize"_s));
        QCOMPARE(m_viewer->panelWidth(), 340.0);
        // A negative drag widens the panel: 340 + 1000 would be 1340, which is held at 600.
        m_viewer->dragPanel(-1000);
        QCOMPARE(m_viewer->panelWidth(), 600.0);
        // The drag counts from the held width and not from the 1340 asked for: 600 - 330 = 270.
        // The next drag would reach -730 and is held at 260.
        m_viewer->dragPanel(330);
        QCOMPARE(m_viewer->panelWidth(), 270.0);
        m_viewer->dragPanel(1000);
        QCOMPARE(m_viewer->panelWidth(), 260.0);
        QCOMPARE(m_viewer->findChild<QWidget*>(u"viewerPanel"_s)->width(), 260);
        m_viewer->endPanelDrag();
        // The width is looked for in the store after the drag has ended. A missing value counts as
        // 0, which no held width can be, so it fails the comparison.
        QTRY_COMPARE(m_widths->stored().value_or(0), 260.0);
        // A new viewer over the same store must open at 260 and not at the 340 the first one
        // started with.
        show({u"principal"_s});
        QTRY_COMPARE(m_viewer->panelWidth(), 260.0);
    }

    void layoutFollowsTheWidth_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("wide");
        // The two widths lie on either side of the switch: 900 itself is already wide. Only the
        // wide layout has a handle to resize the panel.
        QTest::newRow("899") << 899 << false;
        QTest::newRow("900") << 900 << true;
    }
    void layoutFollowsTheWidth()
    {
        QFETCH(int, width);
        QFETCH(bool, wide);
        show({u"principal"_s}, width);
        QTRY_COMPARE(m_viewer->documents().size(), 6);
        QCOMPARE(m_viewer->isWide(), wide);
        QCOMPARE(m_viewer->findChild<QWidget*>(u"panel-resize"_s) != nullptr, wide);
    }

    void legible_data()
    {
        QTest::addColumn<bool>("french");
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("dark");
        // Two languages, two widths and two themes give eight rows. 1280 falls in the wide layout
        // and 600 in the narrow one.
        for (const bool french : {false, true})
            for (const int width : {1280, 600})
                for (const bool dark : {false, true})
                    QTest::addRow("%s %d %s", french ? "fr" : "en", width, dark ? "dark" : "light")
                        << french << width << dark;
    }
    void legible()
    {
        QFETCH(bool, french);
        QFETCH(int, width);
        QFETCH(bool, dark);
        // Texts and theme are set before show(), so the viewer is built with them from the start.
        widgets::setUiTexts(l10n::lookupAppLocalizations(QLocale(french ? QLocale::French : QLocale::English)));
        theme::applyTheme(dark ? theme::ThemeMode::dark : theme::ThemeMode::light);
        const quillora::testing::RowTheme rows;
        m_database->execute(u"UPDATE student SET student_code = 'STU-00' || substr(id, 2) "_s);
        show({u"principal"_s, u"vice_principal"_s}, width);
        QTRY_COMPARE(m_viewer->documents().size(), 6);
        // The statuses are awaited as well as the cards, so the screen is examined with the
        // workflow steps in their loaded state.
        QTRY_COMPARE(m_viewer->statuses().size(), 6);
        QUILLORA_VERIFY_LEGIBLE(m_window.get(), u"class cards viewer"_s);
    }

private:
    void seed(int pupils)
    {
        // The old fixture is released first. Assigning the new one directly would construct it
        // while the old one still existed.
        m_database.reset();
        m_database = std::make_unique<quillora::testing::LocalDatabaseFixture>();
        ReportClassFixture::seed(*m_database, pupils);
        m_database->execute(u"UPDATE term SET is_current = 1 WHERE id = 't1'"_s);
        clearClassCardsCache();
    }

    // Builds a fresh window and viewer, and may be called several times in one test. The database,
    // m_held and m_widths are left alone, so whatever a test stored there carries over to the next
    // viewer.
    void show(QStringList roles, int width = 1280, ReportPeriod period = ReportPeriod::term)
    {
        m_viewer = nullptr;
        m_window.reset();
        m_scope.reset();
        std::vector<state::Override> overrides;
        overrides.push_back(auth::activeSchoolIdProvider.overrideWithValue(std::optional<QString>(u"s1"_s)));
        overrides.push_back(auth::activeRolesProvider.overrideWithValue(roles));
        if (m_latePerson) {
            // The provider is copied into the lambda, so the override does not depend on
            // m_latePerson, which a test may reset while the scope is still in use.
            const auto slot = *m_latePerson;
            overrides.push_back(
                auth::currentPersonIdProvider.overrideWith([slot](state::Ref& ref) { return ref.watch(slot); }));
        } else {
            overrides.push_back(auth::currentPersonIdProvider.overrideWithValue(
                state::AsyncValue<std::optional<QString>>::data(std::optional<QString>(u"P9"_s))));
        }
        // The set is read at the moment the provider is computed. Changing m_held later has no
        // effect on an answer already given.
        overrides.push_back(
            finance::heldStudentIdsProvider.overrideWith([this](state::Ref&, const QString&) { return m_held; }));
        overrides.push_back(reportImagesProvider.overrideWithValue(m_images));
        overrides.push_back(reportCardFilesProvider.overrideWithValue(m_files));
        overrides.push_back(panelWidthStoreProvider.overrideWithValue(std::shared_ptr<PanelWidthStore>(m_widths)));
        // Keeps the name and bytes in m_saved and reports success, so no file dialog opens and
        // nothing is written to disk.
        overrides.push_back(widgets::fileSaverProvider.overrideWithValue(
            widgets::FileSaver([this](QWidget*, const QString& name, const QByteArray& bytes) {
                m_saved.append({name, bytes});
                return true;
            })));
        m_scope = std::make_unique<state::ProviderScope>(std::move(overrides));
        m_window = std::make_unique<QWidget>();
        // Attached before the viewer is created under this window, so the viewer can reach the
        // overridden providers from its construction on.
        m_scope->attach(m_window.get());
        m_window->resize(width, 860);
        auto* layout = new QVBoxLayout(m_window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        // Only a sequence card names a sequence. For the other periods the id stays empty.
        m_viewer = new ClassCardsViewer(
            {u"s1"_s, u"t1"_s, u"c1"_s, u"Form 1A"_s, period,
                period == ReportPeriod::sequence ? std::optional<QString>(u"q1"_s) : std::nullopt, roles,
                l10n::DocumentLanguage::en},
            m_window.get());
        layout->addWidget(m_viewer);
        m_window->show();
        // Mouse clicks and the isVisible() lookups in the tests need a window that is really on
        // screen.
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }

    // Runs the output, chooses the mode (-1: the one it opens on) with its text, and continues.
    void choose(bool share, int mode, const QString& text)
    {
        // Started without waiting for it, because output() cannot finish until the choice is
        // confirmed further down in this same function. The guarded pointer covers a viewer
        // deleted before the task begins.
        async::run([viewer = QPointer<ClassCardsViewer>(m_viewer), share]() -> QCoro::Task<> {
            if (viewer)
                co_await viewer->output(share);
        });
        QPushButton* go = nullptr;
        // The lookup is repeated on every poll, so go is filled as soon as the button becomes
        // visible.
        QTRY_VERIFY((go = findAnywhere<QPushButton>(u"print-go"_s)) != nullptr);
        if (mode >= 0) {
            auto* option = findAnywhere<QRadioButton>(u"print-mode-"_s + QString::number(mode));
            QVERIFY(option && option->isEnabled());
            // A radio button reacts on its indicator and label only. In a stretched one the centre
            // may be empty space, so the click is aimed near the left edge.
            QTest::mouseClick(option, Qt::LeftButton, {}, QPoint(8, option->height() / 2));
            if (mode >= 2) {
                widgets::AdaptiveTextField* field = nullptr;
                // The field belongs to the option just chosen and may appear only after the click,
                // so it is polled for.
                QTRY_VERIFY((field = findAnywhere<widgets::AdaptiveTextField>(
                                 mode == 2 ? u"print-codes"_s : u"print-numbers"_s))
                    != nullptr);
                QTest::keyClicks(field->lineEdit(), text);
            }
        }
        QTest::mouseClick(go, Qt::LeftButton);
    }

    // Counts the pages that are not hidden within the viewer, whether or not the window itself is
    // on screen. Each true adds 1.
    int pages() const
    {
        int shown = 0;
        for (QWidget* page : m_viewer->findChildren<QWidget*>(u"viewerPage"_s))
            shown += page->isVisibleTo(m_viewer);
        return shown;
    }

    QString statusText() const
    {
        // A label that is not there yet gives an empty text, which lets a polling comparison try
        // again instead of following a null pointer.
        const auto* label = m_viewer->findChild<QLabel*>(u"viewerStatusText"_s);
        return label ? label->text() : QString();
    }

    void storeStatus(const QString& studentId, const QString& status) const
    {
        reportcards::testing::ReportClassFixture::storeStatus(*m_database, studentId, status);
    }
    QString storedColumn(const QString& studentId, const QString& column) const
    {
        return reportcards::testing::ReportClassFixture::storedColumn(*m_database, studentId, column);
    }
    QString storedStatus(const QString& studentId) const { return storedColumn(studentId, u"status"_s); }

    engine::EngineMessenger m_messenger;
    std::shared_ptr<quillora::testing::KeptPrints> m_prints;
    std::unique_ptr<quillora::testing::LocalDatabaseFixture> m_database;
    std::unique_ptr<state::ProviderScope> m_scope;
    std::optional<state::ValueProvider<state::AsyncValue<std::optional<QString>>>> m_latePerson;
    std::unique_ptr<QWidget> m_window;
    // Owned by m_window. Null whenever no window is up.
    ClassCardsViewer* m_viewer = nullptr;
    QSet<QString> m_held;
    // Has to stay above m_files, which is built from it: members are initialised in the order they
    // are declared. The same goes for m_images. Tests change down and refused after m_files
    // exists, and its uploads follow the change.
    TestStorage m_storage;
    std::shared_ptr<const ReportImageSource> m_images = std::make_shared<reportcards::testing::NoImages>();
    std::shared_ptr<const ReportCardFiles> m_files = std::make_shared<ReportCardFiles>(m_storage, *m_images);
    // Shared by successive viewers, which is how a width kept by one is found by the next.
    std::shared_ptr<InMemoryPanelWidthStore> m_widths = std::make_shared<InMemoryPanelWidthStore>();
    QList<std::pair<QString, QByteArray>> m_saved;
};

QTEST_MAIN(TestClassCardsViewer)
#include "test_class_cards_viewer.moc"
