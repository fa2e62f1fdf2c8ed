// The dashboard's counts on the demonstration school (2,000 pupils, 60 classes, 15 subjects), shown in a 1280 by
// 860 window on the platform of QT_QPA_PLATFORM (offscreen when unset):
//  - from sign-in (the password accepted, the memberships resolved) to the paint of the last count tile with its
//    final value, for the principal (the school's counts) and a teacher (their own scope, read once);
//  - against the same statements run bare on a SQLite connection of their own on the same file: the four school
//    counts, and for the teacher the teaching scope's counts as well.
// Each figure is quoted as a ratio to its reference, measured in the same run.
#include "support/loaded_demo.h"

#include "core/session/backend_client.h"
#include "core/session/backend_client_provider.h"
#include "core/session/session_store.h"
#include "core/state/provider_scope.h"
#include "core/theme/fonts.h"
#include "core/theme/quillora_theme.h"
#include "data/repositories/teaching_scope.h"
#include "features/auth/presentation/auth_providers.h"
#include "features/auth/presentation/current_person.h"
#include "features/dashboard/presentation/count_row.h"
#include "features/dashboard/presentation/dashboard_page.h"
#include "features/school/data/school_repository.h"
#include "features/sync_status/data/sync_status_source.h"
#include "support/fake_auth_repository.h"

#include <QApplication>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using namespace quillora;

namespace {

std::map<std::string, double> figures;

bench::LoadedDemo& loaded()
{
    static bench::LoadedDemo instance;
    return instance;
}

// The person id of the demonstration school's first teacher who holds no leading role.
QString teacherPerson()
{
    QString id;
    loaded().bare([&](sqlite3* connection) {
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(connection,
            "SELECT person_id FROM role_assignment WHERE role = 'teacher' AND person_id NOT IN (SELECT person_id FROM "
            "role_assignment WHERE role IN ('principal', 'vice_principal', 'proprietor', 'school_it')) LIMIT 1",
            -1, &statement, nullptr);
        if (sqlite3_step(statement) == SQLITE_ROW)
            id = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
        sqlite3_finalize(statement);
    });
    return id;
}

// Notes the paint of a count tile's value once every tile has its final value.
class LastTilePaint : public QObject {
public:
    LastTilePaint() { qApp->installEventFilter(this); }
    dashboard::DashboardPage* page = nullptr;
    bool painted = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && !painted && page && page->countRow() && page->countRow()->settled()
            && watched->objectName() == u"statTileValue"_s)
            painted = true;
        return false;
    }
};

double signInToCounts(const QStringList& roles, const QString& personId)
{
    auto auth = std::make_shared<auth::testing::FakeAuthRepository>();
    auth->memberships = {{loaded().schoolId, u"Demo"_s, u"DEMO"_s, roles}};
    auth->metadata = {{u"account_kind"_s, u"staff"_s}};
    auto client
        = std::make_shared<session::BackendClient>(session::BackendConfig {QUrl(u"http://127.0.0.1:9"_s), u"key"_s},
            std::make_shared<session::InMemorySessionStore>());
    std::vector<state::Override> overrides;
    overrides.push_back(auth::authRepositoryProvider.overrideWithValue(auth));
    overrides.push_back(session::backendClientProvider.overrideWithValue(client));
    overrides.push_back(sync_status::syncStatusSourceProvider.overrideWithValue(
        std::shared_ptr<sync_status::SyncStatusSource>(std::make_shared<sync_status::ManualSyncStatusSource>())));
    overrides.push_back(auth::currentPersonIdProvider.overrideWithValue(
        state::AsyncValue<std::optional<QString>>::data(std::optional(personId))));
    overrides.push_back(
        school::schoolRepositoryProvider.overrideWithValue(std::make_shared<const school::SchoolRepository>(nullptr)));
    state::ProviderScope scope(std::move(overrides));
    QWidget window;
    scope.attach(&window);
    window.resize(1280, 860);
    auto* column = new QVBoxLayout(&window);
    auto* page = new dashboard::DashboardPage([](home::AppSection) {}, {}, &window);
    column->addWidget(page);
    window.show();
    QCoreApplication::processEvents();
    LastTilePaint watch;
    watch.page = page;
    QElapsedTimer timer;
    timer.start();
    auto signingIn = auth::authControllerProvider.notifier(scope).signIn(u"bench@demo.test"_s, u"pass"_s);
    async::runTask(std::move(signingIn));
    while (!watch.painted)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return double(timer.nsecsElapsed()) / 1e6;
}

const char* kCounts = "SELECT (SELECT COUNT(*) FROM student WHERE school_id = ?1), (SELECT COUNT(DISTINCT person_id) "
                      "FROM role_assignment WHERE school_id = ?1 AND is_active = 1), (SELECT COUNT(*) FROM sub_class "
                      "WHERE school_id = ?1), (SELECT COUNT(*) FROM subject WHERE school_id = ?1)";

void run(benchmark::State& state, const QStringList& roles, bool teacher)
{
    const QString person = teacher ? teacherPerson() : u"P-none"_s;
    double shown = 0;
    double bare = 0;
    for (auto _ : state) {
        const double ms = signInToCounts(roles, person);
        shown += ms;
        state.SetIterationTime(ms / 1e3);
        bare += loaded().bare([&](sqlite3* connection) {
            bench::stepAll(connection, kCounts, {loaded().schoolId.toUtf8()});
            if (teacher) {
                const repositories::TeachingScope scope;
                benchmark::DoNotOptimize(async::runTask(scope.myCounts(person, loaded().schoolId)));
            }
        });
    }
    const double n = double(state.iterations());
    const std::string who = teacher ? "teacher" : "principal";
    figures["sign-in to last count tile painted / bare counts (time ratio), " + who] = shown / bare;
    figures["  " + who + ": sign-in to last tile painted (ms)"] = shown / n;
    figures["  " + who + ": bare counts (ms)"] = bare / n;
}

void PrincipalCounts(benchmark::State& state)
{
    run(state, {u"principal"_s}, false);
}
void TeacherCounts(benchmark::State& state)
{
    run(state, {u"teacher"_s}, true);
}
BENCHMARK(PrincipalCounts)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(TeacherCounts)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    theme::loadFonts(QStringLiteral(QUILLORA_BENCH_ASSETS));
    theme::applyTheme(theme::ThemeMode::light);
    return bench::runBenchmarks(
        argc, argv,
        [] {
            std::printf(
                "demonstration school: %s, the dashboard's counts from sign-in\n", qPrintable(loaded().schoolId));
        },
        figures);
}
