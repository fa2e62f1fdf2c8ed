/*
 * Tests how the interface language and a school's document language follow from the user's choice,
 * the school's setting and the device locale. The tests put their own stores, sources and locale
 * reader into a ProviderScope, push a change and read the providers again. For the interface an
 * explicit choice comes first, then a school setting of a single language, then the device.
 * Documents take the school's setting alone and fall back to English. The last test runs the same
 * providers over a database file instead of the fakes.
 */
#include "core/async/run_task.h"
#include "core/localization/language_preference_store.h"
#include "core/localization/language_providers.h"
#include "core/localization/school_language_source.h"
#include "core/localization/user_language_controller.h"
#include "core/session/active_school.h"
#include "core/state/provider_scope.h"
#include "core/state/stream.h"
#include "data/local/local_school_language_source.h"
#include "data/local/power_sync_db.h"
#include "language_test_support.h"

#include <QHash>
#include <QTemporaryDir>
#include <QTest>

#include <QCoro/QCoroTask>

#include <functional>
#include <stdexcept>

using namespace Qt::StringLiterals;
using namespace quillora::l10n;
namespace state = quillora::state;

namespace {

// A store whose writes fail, to see what the controller does after it has changed its state.
class FailingStore final : public LanguagePreferenceStore {
public:
    // Differs from the French chosen in the test, so a state that went back to the stored value
    // would show.
    Language read() const override { return AppLanguage::en; }
    QCoro::Task<> write(Language) override
    {
        // The co_return below is never reached, but it makes this function a coroutine. The
        // exception is therefore kept in the task and comes out when the task is awaited; without
        // it the call itself would throw.
        throw std::runtime_error("disk full");
        co_return;
    }
};

// What a task threw when run to its end, if anything.
std::exception_ptr failureOf(QCoro::Task<> task)
{
    // The exception is handed back as a value so that a test can check for it with QVERIFY; a null
    // pointer means the task ran to its end.
    try {
        quillora::async::runTask(std::move(task));
    } catch (...) {
        return std::current_exception();
    }
    return nullptr;
}

// A store that calls `onWrite` when a choice is written.
class ObservedStore final : public LanguagePreferenceStore {
public:
    explicit ObservedStore(std::function<void()> onWrite)
        : m_onWrite(std::move(onWrite))
    {
    }
    Language read() const override { return automatic; }
    QCoro::Task<> write(Language) override
    {
        // Runs inside the write, while the controller's set() is still under way, so the callback
        // sees the state as it is at that moment.
        m_onWrite();
        co_return;
    }

private:
    std::function<void()> m_onWrite;
};

// The schools of the local database: one setting stream fed by hand, and rows for single readings.
class FakeSchoolSource final : public SchoolLanguageSource {
public:
    explicit FakeSchoolSource(bool ready)
        : m_ready(ready)
    {
    }
    bool isReady() const override { return m_ready; }
    // The school id is ignored: whichever school is watched gets the same stream, so one source
    // serves one school per test.
    state::Stream<QVariant> watchDefaultLanguage(QString) const override { return changes.stream(); }
    // An id without an entry gives an invalid QVariant, which stands for a missing row.
    QCoro::Task<QVariant> readDefaultLanguage(QString schoolId) const override { co_return rows.value(schoolId); }

    state::StreamController<QVariant> changes;
    QHash<QString, QVariant> rows;

private:
    bool m_ready;
};

} // namespace

class LanguageProvidersTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void interfaceLanguageFollowsChoiceSchoolAndDevice()
    {
        const auto store = std::make_shared<InMemoryLanguagePreferenceStore>();
        const auto school = std::make_shared<FakeSchoolSource>(true);
        // The reader below captures this variable by reference, so assigning to it changes what
        // the next reading of the device gives.
        QLocale device(QLocale::German);
        state::ProviderScope scope {{languagePreferenceStoreProvider.overrideWithValue(store),
            deviceLocaleReaderProvider.overrideWithValue([&device] { return device; }),
            quillora::session::activeSchoolIdProvider.overrideWithValue(u"school-1"_s),
            schoolLanguageSourceProvider.overrideWithValue(school)}};
        // Held until the end of the test, so the locale stays listened to while settings are
        // pushed through the stream.
        const auto subscription = scope.listen(uiLocaleProvider, [](const QLocale&) {});

        QCOMPARE(scope.read(uiLanguageProvider), AppLanguage::en); // German device, no setting yet
        device = QLocale(QLocale::French);
        // Changing the local variable notifies nobody; the language has to be invalidated to be
        // worked out again from the new device.
        scope.invalidate(uiLanguageProvider);
        QCOMPARE(scope.read(uiLanguageProvider), AppLanguage::fr);

        device = QLocale(QLocale::English);
        school->changes.add(u"fr"_s);
        QCOMPARE(scope.read(uiLanguageProvider), AppLanguage::fr); // the school's setting, whatever the device
        QCOMPARE(scope.read(uiLocaleProvider).language(), QLocale::French);

        // English is chosen against the school's French, so the result can only come from the
        // user's choice.
        QCoro::waitFor(userLanguageProvider.notifier(scope).set(AppLanguage::en));
        QCOMPARE(scope.read(uiLanguageProvider), AppLanguage::en);
        QCOMPARE(store->read(), Language(AppLanguage::en));

        // Going back to automatic removes the choice, and the school's French, still the latest
        // setting, counts again.
        QCoro::waitFor(userLanguageProvider.notifier(scope).set(automatic));
        QCOMPARE(scope.read(uiLanguageProvider), AppLanguage::fr);
        QCOMPARE(store->read(), automatic);

        device = QLocale(QLocale::French, QLocale::Canada);
        school->changes.add(u"bilingual"_s);
        QCOMPARE(scope.read(uiLanguageProvider), AppLanguage::fr); // a bilingual school follows the device
        // With an English device, French can only come from the school, and the English after the
        // error shows that the school's last good value is not kept.
        device = QLocale(QLocale::English);
        school->changes.add(u"fr"_s);
        QCOMPARE(scope.read(uiLanguageProvider), AppLanguage::fr);
        school->changes.addError(std::make_exception_ptr(std::runtime_error("query failed")));
        QCOMPARE(scope.read(uiLanguageProvider), AppLanguage::en); // a failing setting reads as none
    }

    void choiceIsStoredAfterEveryoneSeesIt()
    {
        std::optional<AppLanguage> seenWhileWriting;
        // The store has to exist before the scope that takes it, yet its callback reads that
        // scope. The pointer closes the circle and must be set before the first write.
        state::ProviderScope* scopeSeen = nullptr;
        const auto store
            = std::make_shared<ObservedStore>([&] { seenWhileWriting = scopeSeen->read(uiLanguageProvider); });
        state::ProviderScope scope {{languagePreferenceStoreProvider.overrideWithValue(store)}};
        scopeSeen = &scope;
        QCoro::waitFor(userLanguageProvider.notifier(scope).set(AppLanguage::fr));
        // Were nothing written, the optional would still be empty and the comparison would fail
        // too.
        QCOMPARE(seenWhileWriting, Language(AppLanguage::fr));
    }

    void failingWriteKeepsTheChoice()
    {
        state::ProviderScope scope {{languagePreferenceStoreProvider.overrideWithValue(
            std::shared_ptr<LanguagePreferenceStore>(std::make_shared<FailingStore>()))}};
        QCOMPARE(scope.read(userLanguageProvider), Language(AppLanguage::en));
        // The failure must reach the caller of set(), while the state keeps French although the
        // store still answers English. The choice is not rolled back.
        QVERIFY(failureOf(userLanguageProvider.notifier(scope).set(AppLanguage::fr)));
        QCOMPARE(scope.read(userLanguageProvider), Language(AppLanguage::fr));
    }

    void documentLanguageOfASchool()
    {
        const auto school = std::make_shared<FakeSchoolSource>(true);
        state::ProviderScope scope {{schoolLanguageSourceProvider.overrideWithValue(school)}};
        const auto documents = schoolDocumentLanguageProvider(u"school-1"_s);
        const auto subscription = scope.listen(documents, [](const DocumentLanguage&) {});

        QCOMPARE(scope.read(documents), DocumentLanguage::en); // until the first result
        school->changes.add(u"bilingual"_s);
        // Documents have a bilingual value of their own, whereas the interface treats a bilingual
        // school as a reason to follow the device.
        QCOMPARE(scope.read(documents), DocumentLanguage::bilingual);
        QCOMPARE(scope.read(documents).issuable().size(), 3);
        school->changes.addError(std::make_exception_ptr(std::runtime_error("query failed")));
        QCOMPARE(scope.read(documents), DocumentLanguage::en);
        school->changes.add(QVariant()); // the row is gone
        QCOMPARE(scope.read(documents), DocumentLanguage::en);

        // A scope with nothing overridden has no school database behind it. Both providers must
        // still answer at once, with English documents and an automatic language.
        state::ProviderScope unopened;
        QCOMPARE(unopened.read(schoolDocumentLanguageProvider(u"school-1"_s)), DocumentLanguage::en);
        QCOMPARE(unopened.read(schoolLanguageProvider(u"school-1"_s)).value(), automatic);
    }

    void readingTheDocumentLanguageOnce_data()
    {
        QTest::addColumn<bool>("ready");
        QTest::addColumn<QVariant>("row");
        QTest::addColumn<DocumentLanguage>("language");

        // The row holds French, so an English result shows that it is not consulted before the
        // database is ready.
        QTest::newRow("database not ready") << false << QVariant(u"fr"_s) << DocumentLanguage(DocumentLanguage::en);
        QTest::newRow("no row") << true << QVariant() << DocumentLanguage(DocumentLanguage::en);
        // A QVariant made from a type alone is valid but null. It therefore passes the isValid()
        // test and is inserted, unlike the row above, which leaves the school without an entry.
        QTest::newRow("NULL") << true << QVariant(QMetaType::fromType<QString>())
                              << DocumentLanguage(DocumentLanguage::en);
        // The capital letter and the trailing blank must not keep the stored text from being
        // recognised.
        QTest::newRow("bilingual") << true << QVariant(u"Bilingual "_s)
                                   << DocumentLanguage(DocumentLanguage::bilingual);
    }

    void readingTheDocumentLanguageOnce()
    {
        QFETCH(bool, ready);
        QFETCH(QVariant, row);
        const auto school = std::make_shared<FakeSchoolSource>(ready);
        if (row.isValid())
            school->rows.insert(u"school-1"_s, row);
        QTEST(QCoro::waitFor(readSchoolDocumentLanguage(school, u"school-1"_s)), "language");
    }

    void settingInTheLocalDatabase()
    {
        // Declared first and so destroyed last, after the database and all that uses it have gone.
        QTemporaryDir dir;
        quillora::local::DatabaseHandle database;
        quillora::local::ReadyFlag ready;
        // The source is made over an empty handle and an unset flag. Opening the database later
        // has to reach it through these two, without a new source.
        const auto source = std::make_shared<const LocalSchoolLanguageSource>(database, ready);
        QCOMPARE(QCoro::waitFor(readSchoolDocumentLanguage(source, u"school-1"_s)), DocumentLanguage::en);

        database.assign(std::make_shared<quillora::local::Database>(dir.filePath(u"quillora.db"_s)));
        QCoro::waitFor(database->waitForReady());
        // Set only once the database has reported ready, as the flag is what lets the source start
        // querying.
        ready.set();
        QCoro::waitFor(database->execute(
            u"INSERT INTO school (id, default_language) VALUES (?, ?)"_s, {u"school-1"_s, u"Bilingual "_s}));
        QCOMPARE(QCoro::waitFor(readSchoolDocumentLanguage(source, u"school-1"_s)), DocumentLanguage::bilingual);
        QCOMPARE(QCoro::waitFor(readSchoolDocumentLanguage(source, u"school-2"_s)), DocumentLanguage::en);

        state::ProviderScope scope {{schoolLanguageSourceProvider.overrideWithValue(source),
            quillora::session::activeSchoolIdProvider.overrideWithValue(u"school-1"_s),
            deviceLocaleReaderProvider.overrideWithValue([] { return QLocale(QLocale::English); })}};
        const auto documents = schoolDocumentLanguageProvider(u"school-1"_s);
        const auto watchDocuments = scope.listen(documents, [](const DocumentLanguage&) {});
        const auto watchInterface = scope.listen(uiLanguageProvider, [](const AppLanguage&) {});
        // Watched results arrive through the event loop, so the value is polled for. The interface
        // needs no wait on the next line: with an English device it is English both before and
        // after the bilingual setting arrives.
        QTRY_COMPARE(scope.read(documents), DocumentLanguage::bilingual);
        QCOMPARE(scope.read(uiLanguageProvider), AppLanguage::en);

        // Written straight to the table, with no provider told, so both languages can only change
        // because the watched query notices the update.
        QCoro::waitFor(database->execute(u"UPDATE school SET default_language = 'fr' WHERE id = 'school-1'"_s));
        QTRY_COMPARE(scope.read(uiLanguageProvider), AppLanguage::fr);
        QTRY_COMPARE(scope.read(documents), DocumentLanguage::fr);

        QCoro::waitFor(database->execute(u"UPDATE school SET default_language = NULL WHERE id = 'school-1'"_s));
        QTRY_COMPARE(scope.read(documents), DocumentLanguage::en);
        QCOMPARE(scope.read(uiLanguageProvider), AppLanguage::en);
    }
};

QTEST_GUILESS_MAIN(LanguageProvidersTest)
#include "test_language_providers.moc"
