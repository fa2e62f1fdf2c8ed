#pragma once

// What the printed sign-up sheets of pupils and staff share in their tests: a fixed clock, printing caught
// in memory, the school S in a fresh local database, and reading the PDF back as text.
#include "../widgets/kit_fixture.h"
#include "students_fixture.h"

#include "core/platform/engine_access.h"
#include "core/print/pdf_theme.h"
#include "core/print/school_letterhead.h"
#include "engine/engine_messenger.h"
#include "support/fake_clock.h"
#include "support/fake_printing.h"
#include "support/pdf_text.h"

#include <QTest>

#include <memory>

namespace students_test {

// The letterhead of the Lycée de Bonabéri in Douala.
inline q::print::SchoolLetterhead bonaberiLetterhead()
{
    q::print::LetterheadSource source;
    source.name = u"Lycée de Bonabéri"_s;
    source.schoolCode = u"LYB001"_s;
    source.city = u"Douala"_s;
    return q::print::SchoolLetterhead::from(source, std::nullopt);
}

// The task's value once it is done (at most 30 s), or T() when it is not.
template <class T> T awaited(QCoro::Task<T> task)
{
    auto state = kit_test::start(std::move(task));
    if (!QTest::qWaitFor([&state] { return state->done; }, 30000))
        return {};
    return state->value.value_or(T());
}

// A PDF's text as pdftotext reads it, on one line.
inline QString flowingText(const QByteArray& pdf)
{
    return q::testing::poppler(u"pdftotext"_s, pdf).simplified();
}

// Held by the test class beside QObject: call setUpPrinting() once, openSchool() before each case and
// closeSchool() after it.
class SignUpSheetFixture {
protected:
    void setUpPrinting()
    {
        kit_test::setUpTheme();
        q::print::setPdfAssetsFolder(QStringLiteral(QUILLORA_TEST_ASSETS));
        m_clockOverride = std::make_unique<q::async::ClockOverride>(m_clock);
        m_prints = q::testing::installFakePrinting(m_messenger);
        m_messenger.startDelivering();
        q::platform::setMessengerForTesting(&m_messenger);
    }
    void openSchool()
    {
        m_database = std::make_unique<q::testing::LocalDatabaseFixture>();
        seed({u"INSERT INTO school (id, name, school_code, default_language) VALUES ('S', 'Lycée de Bonabéri', "
              "'LYB001', 'en')"_s});
    }
    void closeSchool()
    {
        m_window.reset();
        m_scope.reset();
        m_database.reset();
        m_prints->prints.clear();
        m_prints->failure.clear();
    }

    q::async::FakeClock m_clock {QDateTime(QDate(2026, 9, 7), QTime(10, 15)).toUTC()};
    std::unique_ptr<q::async::ClockOverride> m_clockOverride;
    q::engine::EngineMessenger m_messenger;
    std::shared_ptr<q::testing::KeptPrints> m_prints;
    std::unique_ptr<q::testing::LocalDatabaseFixture> m_database;
    std::unique_ptr<q::state::ProviderScope> m_scope;
    std::unique_ptr<QWidget> m_window;
};

} // namespace students_test
