// quillora-backend under load over loopback, on each store in the same run: the SQLite file, and PostgreSQL when
// a cluster is at hand (scripts/bench starts a throw-away one; QUILLORA_TEST_POSTGRES names it).
//  - 50 signed-in teachers of one school (500 pupils, 12 classes), each on its own keep-alive connection, send
//    2,000 requests each: 50% paged reads of the pupil list with an embedded class, 10% single-row reads, 30%
//    inserts of marks sent as the upload of local writes sends them (upserts by id), 10% updates of their own
//    marks. Afterwards every mark is counted and every updated score compared with its last write. Prints requests
//    per second and the median and 99th percentile latency of all requests, of reads and of writes; any failed
//    request or lost write fails the run.
//  - One school's bulk writes (updates of 20,000 of its pupils, by one and by four clients at once, each of its
//    own pupils and sent again as soon as it is answered) beside another school's inserts, one after the other: the
//    slowest of them beside the bulk writes against the slowest alone. On SQLite a write holds the single writer for at
//    most its budget, so the slowest insert beside them takes at most about one budget more.
// The last lines are the table rows scripts/bench --table prints.
#include "auth/auth_service.h"
#include "db/database.h"
#include "keys.h"
#include "server.h"
#include "support/bench_store.h"

#include <benchmark/benchmark.h>
#include <httplib.h>

#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>

using namespace quillora::backend;
namespace bench = quillora::bench;

namespace {

// QUILLORA_LOAD_CLIENTS and QUILLORA_LOAD_REQUESTS change the sizes for a quick look.
int sizeFromEnvironment(const char* name, int fallback)
{
    // A variable that is unset, empty, not a number, zero or negative gives the fallback, since
    // atoi returns 0 for text it can't read. "200" gives 200, while "abc" and "-5" both give the
    // fallback.
    const char* value = std::getenv(name);
    return value && std::atoi(value) > 0 ? std::atoi(value) : fallback;
}

// Read while the program's globals are set up, before main, so the environment must be in place
// when the process starts. It sets the number of accounts seeded, connections opened and server
// threads together.
const int clientCount = sizeFromEnvironment("QUILLORA_LOAD_CLIENTS", 50);
const int requestsPerClient = sizeFromEnvironment("QUILLORA_LOAD_REQUESTS", 2000);
// Shared by seed and runClient: the ids st0 to st499 and the page offsets are drawn from this
// number, so a request always names a pupil that was seeded.
constexpr int pupils = 500;

// What one client thread measured. Each thread fills a result of its own, so nothing here needs a
// lock, and mixedLoad merges them after the join. Every timed request is in latenciesMs and in
// exactly one of the read and write lists, whether it succeeded or not.
struct ClientResult {
    std::vector<double> latenciesMs;
    std::vector<double> readLatenciesMs;
    std::vector<double> writeLatenciesMs;
    int errors = 0;
    // Inserts answered with 201. The run compares their sum with the rows found in the mark table.
    int inserted = 0;
    std::map<std::string, int> lastScore; // mark id → the score its last update wrote
    std::string firstError;
};

// Used when the accounts are made and again at sign-in, so both sides must build the address from
// the same client index.
std::string teacherEmail(int client)
{
    return "teacher" + std::to_string(client) + "@load.test";
}

// An account of `email` holding `role` in `school`, as the person `person`.
void addMember(Backend& backend, const std::string& email, const std::string& person, const std::string& school,
    const std::string& role)
{
    // The account comes first because its id goes into the person row. That row and its role then
    // go in through one write call.
    const std::string uid = backend.auth().createConfirmedUser(email, "load-password");
    backend.database().write([&](Connection& connection) {
        // ?1 is used twice, so the person's id also serves as the full name.
        connection.prepare("INSERT INTO person (id, auth_user_id, full_name) VALUES (?1, ?2, ?1)")
            .bindAll({person, uid})
            .run();
        connection
            .prepare(
                "INSERT INTO role_assignment (id, school_id, person_id, role, is_active) VALUES (?1, ?2, ?3, ?4, 1)")
            .bindAll({"r-" + person, school, person, role})
            .run();
    });
}

// Fills an empty store for mixedLoad. The ids are fixed and runClient relies on them: school S,
// pupils st0 to st499 and assessment as.
void seed(Backend& backend)
{
    backend.database().write([](Connection& connection) {
        connection.exec("INSERT INTO school (id, name) VALUES ('S', 'Load School')");
        for (int c = 0; c < 12; ++c)
            connection.prepare("INSERT INTO sub_class (id, school_id, name) VALUES (?1, 'S', ?2)")
                .bindAll({"c" + std::to_string(c), "Class " + std::to_string(c)})
                .run();
        // Pupils are dealt round the classes by p % 12, so pupil 13 is in c1. 500 is 41 * 12 + 8,
        // which leaves 42 pupils in each of c0 to c7 and 41 in each of c8 to c11.
        for (int p = 0; p < pupils; ++p)
            connection
                .prepare("INSERT INTO student (id, school_id, first_name, last_name, current_sub_class_id, status) "
                         "VALUES (?1, 'S', ?2, 'Pupil', ?3, 'enrolled')")
                .bindAll({"st" + std::to_string(p), "Name" + std::to_string(p), "c" + std::to_string(p % 12)})
                .run();
        // The marks' sheet: a test of a subject every teacher teaches, in no one class.
        connection.exec("INSERT INTO subject (id, school_id, name) VALUES ('sub', 'S', 'Maths');"
                        "INSERT INTO subject_offering (id, school_id, subject_id) VALUES ('o', 'S', 'sub');"
                        "INSERT INTO assessment (id, school_id, subject_offering_id, kind, max_score) VALUES "
                        "('as', 'S', 'o', 'test', 20)");
    });
    for (int client = 0; client < clientCount; ++client) {
        const std::string person = "p" + std::to_string(client);
        addMember(backend, teacherEmail(client), person, "S", "teacher");
        // Ties the teacher to the subject behind assessment as, which every mark of the load is
        // written against. It follows addMember because the row names the person made there.
        backend.database().write([&person](Connection& connection) {
            connection
                .prepare("INSERT INTO teacher_subject (id, school_id, person_id, subject_id) VALUES (?1, 'S', ?2, "
                         "'sub')")
                .bindAll({"ts-" + person, person})
                .run();
        });
    }
}

// Returns the access token, or an empty string when the sign-in was refused or never answered.
// runClient takes the empty string as a client whose requests all failed, so nothing is thrown
// from the client's thread.
std::string signIn(httplib::Client& client, const httplib::Headers& key, int index)
{
    const auto reply = client.Post("/auth/v1/token?grant_type=password", key,
        R"({"email":")" + teacherEmail(index) + R"(","password":"load-password"})", "application/json");
    if (!reply || reply->status != 200) {
        // The temporary strings behind both c_str() calls live until the end of the whole call, so
        // the pointers are still valid while fprintf reads them.
        std::fprintf(stderr, "sign-in of client %d failed: %s\n", index,
            reply ? (std::to_string(reply->status) + " " + reply->body).c_str()
                  : httplib::to_string(reply.error()).c_str());
        return {};
    }
    // 16 is the length of the searched text, so start is the first character of the token and the
    // next quote ends it. In {"access_token":"abc"} the text is found at 1, start is 17, the
    // closing quote is at 20, and substr(17, 3) gives abc.
    const auto start = reply->body.find("\"access_token\":\"") + 16;
    return reply->body.substr(start, reply->body.find('"', start) - start);
}

// Sends one client's requests strictly one after the other, each after the answer to the last. At
// most clientCount requests are therefore under way at once, and a slower server is also asked
// less often.
ClientResult runClient(httplib::Client& client, int index, const std::string& token, const std::string& publicKey)
{
    ClientResult result;
    if (token.empty()) {
        // Counts the whole share of this client as failed, so a missing sign-in fails the run
        // instead of passing as a lighter load. The latency lists stay empty.
        result.errors = requestsPerClient;
        result.firstError = "sign-in failed";
        return result;
    }
    httplib::Headers headers {{"apikey", publicKey}, {"Authorization", "Bearer " + token}};
    // A fixed seed for each client: 1 for client 0, 7920 for client 1, 15839 for client 2. Clients
    // differ from each other, yet a client repeats its draws from run to run as long as the same
    // inserts succeed.
    std::mt19937 random(unsigned(index) * 7919u + 1u);
    // Ids of this client's acknowledged marks. Updates draw only from here, so they never aim at
    // another client's mark or at one whose insert failed.
    std::vector<std::string> mine;
    result.latenciesMs.reserve(requestsPerClient);
    for (int i = 0; i < requestsPerClient; ++i) {
        // The draw picks the request: 0 to 4 a page of pupils, 5 a single pupil, 6 or 7 an insert,
        // 8 or 9 an update.
        const int kind = int(random() % 10);
        // Starts out as a failed result, because httplib::Result has to be built with something
        // before a branch assigns the real answer.
        httplib::Result reply {nullptr, httplib::Error::Unknown};
        std::string updatedId;
        bool writing = false;
        int updatedScore = 0;
        // The clock also covers building the URL and body and the client's own reading of the
        // answer.
        const auto started = std::chrono::steady_clock::now();
        // An update drawn before this client has any mark becomes a page read, since there is
        // nothing to pick and random() % 0 is undefined.
        if (kind < 5 || (kind >= 8 && mine.empty())) {
            // 500 / 20 gives 25 pages, so the offset is a multiple of 20 from 0 to 480 and each
            // page is full.
            const std::string offset = std::to_string((random() % (pupils / 20)) * 20);
            reply = client.Get(("/rest/v1/student?select=id,first_name,sub_class:current_sub_class_id(name)"
                                "&school_id=eq.S&order=last_name,id&limit=20&offset="
                                   + offset)
                                   .c_str(),
                headers);
        } else if (kind == 5) {
            // A copy, so the Accept header that asks for one object instead of an array doesn't
            // stay on the later requests.
            httplib::Headers single = headers;
            single.emplace("Accept", "application/vnd.pgrst.object+json");
            reply = client.Get(
                ("/rest/v1/student?select=id,first_name&id=eq.st" + std::to_string(random() % pupils)).c_str(), single);
        } else if (kind < 8) {
            writing = true;
            // Client index and turn make the id unique, such as m-3-17. No upsert of the run meets
            // an existing row, so each acknowledged one must add exactly one row to the count.
            const std::string id = "m-" + std::to_string(index) + "-" + std::to_string(i);
            httplib::Headers upsert = headers;
            // This preference is what makes the POST an upsert by id instead of a plain insert.
            upsert.emplace("Prefer", "resolution=merge-duplicates");
            reply = client.Post("/rest/v1/mark", upsert,
                R"({"id":")" + id + R"(","school_id":"S","assessment_id":"as","student_id":"st)"
                    + std::to_string(random() % pupils) + R"(","score":10,"remark":"client )" + std::to_string(index)
                    + R"(","version":0})",
                "application/json");
            if (reply && reply->status == 201) {
                mine.push_back(id);
                ++result.inserted;
            }
        } else {
            writing = true;
            updatedId = mine[random() % mine.size()];
            // 0 to 20, the range that the seeded assessment's max_score of 20 allows.
            updatedScore = int(random() % 21);
            reply = client.Patch(("/rest/v1/mark?id=eq." + updatedId).c_str(), headers,
                R"({"score":)" + std::to_string(updatedScore) + "}", "application/json");
        }
        const auto elapsed = std::chrono::steady_clock::now() - started;
        const double ms = std::chrono::duration<double, std::milli>(elapsed).count();
        result.latenciesMs.push_back(ms);
        (writing ? result.writeLatenciesMs : result.readLatenciesMs).push_back(ms);
        // No answer and any status from 300 up count as failed. Only the first message is kept,
        // which is enough to name a cause without gathering thousands of repeats.
        if (!reply || reply->status >= 300) {
            if (result.firstError.empty())
                result.firstError = reply ? std::to_string(reply->status) + " " + reply->body
                                          : "transport: " + httplib::to_string(reply.error());
            ++result.errors;
        } else if (!updatedId.empty()) {
            // Recorded only once the server has acknowledged the update. The client sends one
            // request at a time, so the last score noted for an id is also the last one written.
            result.lastScore[updatedId] = updatedScore;
        }
    }
    return result;
}

// Takes the value at position fraction * size, held to the last index: the median of 4 values is
// the third smallest, and p99 of 100,000 is the one at index 99,000. nth_element places just that
// value without a full sort, and reorders the caller's vector doing so. The list must not be
// empty.
double percentile(std::vector<double>& values, double fraction)
{
    const std::size_t index = std::min(values.size() - 1, std::size_t(fraction * double(values.size())));
    std::nth_element(values.begin(), values.begin() + std::ptrdiff_t(index), values.end());
    return values[index];
}

// The figures of each store, printed side by side at the end.
std::map<std::string, std::map<bool, double>> figures;
// The rows for scripts/bench --table: figure, now, reference, ratio, goal.
std::vector<std::string> tableLines;

// Two decimals, for the figures in both tables.
std::string number(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", value);
    return text;
}

// One tab-separated row, kept until main prints it so that the rows stay together at the end.
// snprintf cuts a row longer than the buffer instead of writing past it.
void tableLine(const std::string& figure, double now, const std::string& reference, double ratio, const char* goal)
{
    char line[512];
    std::snprintf(
        line, sizeof line, "TABLE\t%s\t%.2f\t%s\t%.2f\t%s", figure.c_str(), now, reference.c_str(), ratio, goal);
    tableLines.emplace_back(line);
}

// The settings hold only the path of `dir` and QTemporaryDir deletes its directory when destroyed,
// so callers declare the store and the directory before the Backend, which then goes first.
Settings serverSettings(const bench::BenchStore& store, const QTemporaryDir& dir)
{
    Settings settings;
    settings.dataDir = dir.path().toStdString();
    settings.database = store.database();
    // Port 0 lets the system choose a free port, so clients must ask backend.port() after start().
    settings.port = 0;
    return settings;
}

// Declared ahead because the wrappers below name these functions as template arguments before
// their bodies appear.
void mixedLoad(benchmark::State& state);
void bulkWritesBesideInserts(benchmark::State& state);

// A store that refuses the server's SQL ends the figure with its message instead of the run.
template <void (*Measure)(benchmark::State&)> void reported(benchmark::State& state)
{
    // An exception that left the benchmark function would end the whole program, and with it the
    // figures of the other store and the closing tables.
    try {
        Measure(state);
    } catch (const std::exception& error) {
        state.SkipWithError(error.what());
    }
}

void BM_MixedLoad(benchmark::State& state)
{
    reported<mixedLoad>(state);
}

void BM_BulkWritesBesideInserts(benchmark::State& state)
{
    reported<bulkWritesBesideInserts>(state);
}

void mixedLoad(benchmark::State& state)
{
    const bool postgresql = state.range(0) == 1;
    // A skip and not a failure: the SQLite figures still print, and the PostgreSQL column shows
    // "-".
    if (postgresql && !bench::clusterAtHand()) {
        state.SkipWithError("no PostgreSQL cluster (scripts/bench starts one)");
        return;
    }
    const bench::BenchStore store(postgresql);
    QTemporaryDir dir;
    Settings settings = serverSettings(store, dir);
    // Grows with the clients: 64 for the default 50.
    settings.threads = clientCount + 14;
    Backend backend(settings);
    // Seeded before the server starts, so no request can meet a half-filled school.
    seed(backend);
    backend.start();

    for (auto _ : state) {
        // Every client signs in and holds its connection open before the clock starts.
        std::vector<std::unique_ptr<httplib::Client>> connections;
        // Sized up front so that each thread writes to an element of its own. Growing the vector
        // from the threads would need a lock.
        std::vector<std::string> tokens(static_cast<std::size_t>(clientCount));
        std::vector<std::thread> clients;
        for (int c = 0; c < clientCount; ++c) {
            auto client = std::make_unique<httplib::Client>("127.0.0.1", backend.port());
            client->set_keep_alive(true);
            client->set_tcp_nodelay(true);
            client->set_read_timeout(30, 0);
            connections.push_back(std::move(client));
        }
        // c is captured by value because the loop changes it while the threads run. The rest is
        // captured by reference, which holds because the threads are joined before those variables
        // go.
        for (int c = 0; c < clientCount; ++c)
            clients.emplace_back([&, c] {
                tokens[std::size_t(c)]
                    = signIn(*connections[std::size_t(c)], {{"apikey", backend.keys().publicKey()}}, c);
            });
        for (auto& thread : clients)
            thread.join();
        clients.clear();

        std::vector<ClientResult> results(static_cast<std::size_t>(clientCount));
        // From here to the last join: the slowest client sets the time, and the requests per
        // second are those of all clients together.
        const auto started = std::chrono::steady_clock::now();
        for (int c = 0; c < clientCount; ++c)
            clients.emplace_back([&, c] {
                results[std::size_t(c)]
                    = runClient(*connections[std::size_t(c)], c, tokens[std::size_t(c)], backend.keys().publicKey());
            });
        for (auto& thread : clients)
            thread.join();
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        // The benchmark uses manual time, so sign-in, merging and the checks against the store
        // stay out of the reported time.
        state.SetIterationTime(seconds);

        std::vector<double> latencies;
        std::vector<double> readLatencies;
        std::vector<double> writeLatencies;
        int errors = 0;
        int inserted = 0;
        std::string firstError;
        std::map<std::string, int> lastScores;
        for (auto& result : results) {
            // The samples are pooled before the percentiles are taken, since an average of each
            // client's p99 would not be the p99 of all requests.
            latencies.insert(latencies.end(), result.latenciesMs.begin(), result.latenciesMs.end());
            readLatencies.insert(readLatencies.end(), result.readLatenciesMs.begin(), result.readLatenciesMs.end());
            writeLatencies.insert(writeLatencies.end(), result.writeLatenciesMs.begin(), result.writeLatenciesMs.end());
            errors += result.errors;
            inserted += result.inserted;
            // map::insert keeps an existing entry, but no two clients share a key because the mark
            // ids carry the client index. Nothing is dropped.
            lastScores.insert(result.lastScore.begin(), result.lastScore.end());
            if (firstError.empty())
                firstError = result.firstError;
        }
        // No lost write: every acknowledged insert is there, every acknowledged update holds its value.
        const auto [stored, lost] = backend.database().read([&](Connection& connection) {
            const auto count = connection.scalar("SELECT count(*) FROM mark");
            int wrong = 0;
            for (const auto& [id, score] : lastScores) {
                const auto value = connection.scalar("SELECT score FROM mark WHERE id = ?1", {id});
                // A mark that is missing counts as wrong. The test for a value comes first, so the
                // score is read only when there is one.
                wrong += !value || std::get<double>(*value) != double(score);
            }
            return std::pair<std::int64_t, int>(std::get<std::int64_t>(*count), wrong);
        });
        // The requests really timed: 100,000 at the default sizes, fewer if a client had no token.
        const double requests = double(latencies.size());
        const double median = percentile(latencies, 0.5);
        const double p99 = percentile(latencies, 0.99);
        const double readMedian = percentile(readLatencies, 0.5);
        const double readP99 = percentile(readLatencies, 0.99);
        const double writeMedian = percentile(writeLatencies, 0.5);
        const double writeP99 = percentile(writeLatencies, 0.99);
        state.counters["requests_per_s"] = requests / seconds;
        state.counters["median_ms"] = median;
        state.counters["p99_ms"] = p99;
        state.counters["write_median_ratio"] = writeMedian / median;
        state.counters["errors"] = errors;
        // Missing inserts plus wrong updates: 100 acknowledged, 98 stored and 1 wrong score give
        // 3. A missing mark that had also been updated counts in both parts.
        state.counters["lost_writes"] = double(inserted - stored + lost);
        std::printf("backend load on %s: %d clients x %d requests = %.0f requests in %.2f s\n",
            bench::storeName(postgresql), clientCount, requestsPerClient, requests, seconds);
        std::printf("  %.0f requests/s, median %.2f ms, p99 %.2f ms\n", requests / seconds, median, p99);
        std::printf("  reads: median %.2f ms, p99 %.2f ms; writes: median %.2f ms, p99 %.2f ms; writes' median / "
                    "overall median %.2f\n",
            readMedian, readP99, writeMedian, writeP99, writeMedian / median);
        std::printf("  errors %d, marks written %d, marks stored %lld, updates checked %zu, lost %lld\n", errors,
            inserted, (long long)stored, lastScores.size(), (long long)(inserted - stored + lost));
        if (!firstError.empty())
            std::printf("  first error: %s\n", firstError.substr(0, 300).c_str());
        auto& mine = figures;
        mine["50 clients: requests per second"][postgresql] = requests / seconds;
        mine["50 clients: all requests, median ms"][postgresql] = median;
        mine["50 clients: all requests, p99 ms"][postgresql] = p99;
        mine["50 clients: reads, median ms"][postgresql] = readMedian;
        mine["50 clients: reads, p99 ms"][postgresql] = readP99;
        mine["50 clients: writes, median ms"][postgresql] = writeMedian;
        mine["50 clients: writes, p99 ms"][postgresql] = writeP99;
        mine["50 clients: writes' median / overall median"][postgresql] = writeMedian / median;
        if (postgresql)
            tableLine("50 clients on PostgreSQL: writes' median (ms)", writeMedian, "overall median " + number(median),
                writeMedian / median, "<= 3");
        // inserted != stored works both ways: it also catches a row that was stored though its
        // insert was not answered with 201.
        if (errors > 0 || inserted != stored || lost > 0)
            state.SkipWithError("requests failed or writes were lost");
    }
}

// School A has 20,000 pupils; school B's principal inserts pupils one after the other. B's inserts are timed alone
// and then while A's principal updates every pupil of A without pause.
constexpr int bigSchoolPupils = 20000;
// Inserts in each timed round. Both rounds have the same number, so their slowest values are drawn
// from equally many samples.
constexpr int otherInserts = 60;

// School A's pupils in `groups` groups of 20,000 (their class), one for each bulk writer.
void seedTwoSchools(Backend& backend, std::string& bulkToken, std::string& otherToken, int groups = 1)
{
    backend.database().write([groups](Connection& connection) {
        connection.exec("INSERT INTO school (id, name) VALUES ('A', 'Big School'), ('B', 'Other School')");
        for (int p = 0; p < bigSchoolPupils * groups; ++p)
            connection
                .prepare("INSERT INTO student (id, school_id, first_name, last_name, status, current_sub_class_id) "
                         "VALUES (?1, 'A', ?2, 'Pupil', 'enrolled', ?3)")
                .bindAll({"a" + std::to_string(p), "Name" + std::to_string(p), "g" + std::to_string(p % groups)})
                .run();
    });
    httplib::Client client("127.0.0.1", backend.port());
    for (const char* actor : {"A", "B"}) {
        const std::string email = std::string("principal.") + actor + "@load.test";
        addMember(backend, email, std::string("pp") + actor, actor, "principal");
        const auto reply = client.Post("/auth/v1/token?grant_type=password", {{"apikey", backend.keys().publicKey()}},
            R"({"email":")" + email + R"(","password":"load-password"})", "application/json");
        const std::string body = reply ? reply->body : std::string();
        const auto start = body.find("\"access_token\":\"") + 16;
        (std::string(actor) == "A" ? bulkToken : otherToken) = body.substr(start, body.find('"', start) - start);
    }
}

// Milliseconds of each of school B's inserts, one after the other.
std::vector<double> otherSchoolInserts(httplib::Client& client, const httplib::Headers& headers, int& next)
{
    std::vector<double> times;
    for (int i = 0; i < otherInserts; ++i) {
        const auto started = std::chrono::steady_clock::now();
        const auto reply = client.Post("/rest/v1/student", headers,
            R"({"school_id":"B","first_name":"Pupil","last_name":")" + std::to_string(++next) + R"("})",
            "application/json");
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count());
        if (!reply || reply->status != 201)
            throw std::runtime_error("school B's insert failed: "
                + (reply ? std::to_string(reply->status) + " " + reply->body : httplib::to_string(reply.error())));
    }
    return times;
}

double total(const std::vector<double>& values)
{
    double sum = 0;
    for (const double value : values)
        sum += value;
    return sum;
}

double worst(const std::vector<double>& values)
{
    // max_element of an empty range returns its end, which must not be dereferenced.
    return values.empty() ? 0 : *std::max_element(values.begin(), values.end());
}

// School A's writes of 20,000 pupils each (a group of its own for each writer), each sent again as soon as it is
// answered, by `writers` clients at once, until `stop`: done, or refused for running past the store's budget for
// one write (57014), are both answers.
class BulkWriters {
public:
    // Returns only when every writer thread is running. Port, key and token are copied into the
    // threads, since they go on after the constructor has returned.
    BulkWriters(int port, const std::string& key, const std::string& token, int writers)
    {
        for (int writer = 0; writer < writers; ++writer)
            m_threads.emplace_back([this, port, key, token, writer] { run(port, key, token, writer); });
        // The bulk writes are at work before B's inserts start, and run until they end.
        while (m_started < writers)
            std::this_thread::yield();
        // A thread counts itself as started before it sends anything, so this pause gives the
        // first writes time to reach the server.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // Matters when an insert throws while the writers run: destroying a std::thread that is still
    // joinable would terminate the program.
    ~BulkWriters() { finish(); }
    void finish()
    {
        // The flag is looked at only between requests, so the joins wait for the writes under way
        // to be answered. A second call finds nothing joinable and does nothing, which lets the
        // destructor follow an explicit finish().
        m_stop = true;
        for (auto& thread : m_threads) {
            if (thread.joinable())
                thread.join();
        }
    }
    // The counts and messages are read without the lock, so read them after finish(), when no
    // writer is left to change them.
    int done() const { return m_done; }
    // Rows changed per second by the writes that went through, each over its own time.
    double rowsPerSecond() const { return m_doneSeconds > 0 ? double(m_done) * bigSchoolPupils / m_doneSeconds : 0; }
    int refused() const { return m_refused; }
    const std::string& failure() const { return m_failure; }
    const std::string& refusal() const { return m_refusal; }

private:
    void run(int port, const std::string& key, const std::string& token, int writer)
    {
        httplib::Client client("127.0.0.1", port);
        // A write of 20,000 rows can take long, and a client timeout would be counted as a
        // failure.
        client.set_read_timeout(300, 0);
        const httplib::Headers headers {{"apikey", key}, {"Authorization", "Bearer " + token}};
        ++m_started;
        for (int round = 0; !m_stop; ++round) {
            const auto sent = std::chrono::steady_clock::now();
            // The filter keeps each writer to its own class, so writers never update the same
            // pupils. Writer and round go into the name, such as "Changed 2-7", so every write
            // really changes its rows.
            const auto reply = client.Patch(
                ("/rest/v1/student?school_id=eq.A&current_sub_class_id=eq.g" + std::to_string(writer)).c_str(), headers,
                R"({"last_name":"Changed )" + std::to_string(writer) + "-" + std::to_string(round) + R"("})",
                "application/json");
            // Taken only once the answer is in, so writers wait for each other just while
            // counting, not while their writes run.
            std::lock_guard lock(m_lock);
            if (reply && reply->status < 300) {
                ++m_done;
                // Times are added up across writers: four writes of 20,000 rows at 2 s each give
                // 80,000 / 8 = 10,000 rows/s, the rate of one write and not of the four together.
                // Refused writes add no time.
                m_doneSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - sent).count();
            } else if (reply && reply->body.find("\"57014\"") != std::string::npos) {
                ++m_refused;
                if (m_refusal.empty())
                    m_refusal = reply->body.substr(0, 300);
            } else {
                // Any other answer ends this writer, while the others go on. The message makes the
                // benchmark report an error once the inserts are done.
                m_failure = reply ? std::to_string(reply->status) + " " + reply->body.substr(0, 200)
                                  : httplib::to_string(reply.error());
                return;
            }
        }
    }

    std::atomic<bool> m_stop = false;
    std::atomic<int> m_started = 0;
    std::mutex m_lock;
    int m_done = 0;
    double m_doneSeconds = 0;
    int m_refused = 0;
    std::string m_failure;
    std::string m_refusal;
    std::vector<std::thread> m_threads;
};

// On PostgreSQL the op log takes in the rows the writes noted after they committed: how fast it takes in what the
// bulk writes left (until a write checkpoint answers), against how fast the bulk writes changed them.
void reportTakeIn(
    Backend& backend, httplib::Client& client, const httplib::Headers& headers, const BulkWriters& bulk, int writers)
{
    // Counted before the clock starts and after the bulk writers have finished, so it is the
    // backlog they left at that moment.
    const auto noted = backend.database().read([](Connection& connection) {
        return std::get<std::int64_t>(*connection.scalar("SELECT count(*) FROM qs_noted"));
    });
    const auto started = std::chrono::steady_clock::now();
    for (;;) {
        const auto reply = client.Get("/sync/v1/write-checkpoint?client_id=bench", headers);
        if (reply && reply->status == 200)
            break;
        // 503 means asking again at once. Any other status, or no answer, ends the figure with an
        // error, since waiting on would never finish.
        if (!reply || reply->status != 503)
            throw std::runtime_error(
                "the write checkpoint failed: " + (reply ? reply->body : httplib::to_string(reply.error())));
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    const double takenPerSecond = double(noted) / seconds;
    const double writtenPerSecond = bulk.rowsPerSecond();
    std::printf("  the op log took in the %lld rows left noted in %.2f s: %.0f rows/s; the bulk writes changed "
                "%.0f rows/s: ratio %.2f\n",
        (long long)noted, seconds, takenPerSecond, writtenPerSecond, takenPerSecond / writtenPerSecond);
    // The benchmark is registered with 1 and 4 writers only. Another number needs its own word
    // here and in bulkWritesBesideInserts, or it would be printed as "four".
    const std::string count = writers == 1 ? "one" : "four";
    figures["bulk writes by " + count + ": op log take-in, rows/s"][true] = takenPerSecond;
    // With nothing left noted the rate is 0 and says nothing about speed, so no row is given.
    if (noted > 0)
        tableLine(
            "PostgreSQL: op log take-in after " + count + " bulk writer" + (writers == 1 ? "" : "s") + " (rows/s)",
            takenPerSecond, "bulk writes " + number(writtenPerSecond) + " rows/s", takenPerSecond / writtenPerSecond,
            ">= 1");
}

void bulkWritesBesideInserts(benchmark::State& state)
{
    const bool postgresql = state.range(0) == 1;
    const int writers = int(state.range(1));
    if (postgresql && !bench::clusterAtHand()) {
        state.SkipWithError("no PostgreSQL cluster (scripts/bench starts one)");
        return;
    }
    const bench::BenchStore store(postgresql);
    QTemporaryDir dir;
    // The server's own budgets, as it runs in a school.
    const Settings settings = serverSettings(store, dir);
    Backend backend(settings);
    backend.start();
    std::string bulkToken;
    std::string otherToken;
    seedTwoSchools(backend, bulkToken, otherToken, writers);
    const std::string key = backend.keys().publicKey();
    httplib::Client other("127.0.0.1", backend.port());
    other.set_keep_alive(true);
    other.set_tcp_nodelay(true);
    // An insert may have to wait behind a bulk write, and that wait is what is measured, so the
    // client must not give up early.
    other.set_read_timeout(120, 0);
    const httplib::Headers otherHeaders {{"apikey", key}, {"Authorization", "Bearer " + otherToken}};
    int next = 0;
    for (auto _ : state) {
        otherSchoolInserts(other, otherHeaders, next); // connections and statements warmed up
        const std::vector<double> alone = otherSchoolInserts(other, otherHeaders, next);
        BulkWriters bulk(backend.port(), key, bulkToken, writers);
        const std::vector<double> beside = otherSchoolInserts(other, otherHeaders, next);
        // The writers must have ended before their counts are read, and before the backlog is
        // counted in reportTakeIn.
        bulk.finish();
        if (postgresql)
            reportTakeIn(backend, other, {{"apikey", key}, {"Authorization", "Bearer " + bulkToken}}, bulk, writers);
        // The inserts are timed in milliseconds, while the benchmark takes seconds.
        state.SetIterationTime(total(beside) / 1000);
        // The slowest insert is compared, not the sum: 12 ms alone and 30 ms beside the writes
        // give a ratio of 2.5 and 18 ms more.
        const double ratio = worst(beside) / worst(alone);
        const double more = worst(beside) - worst(alone);
        std::printf("%s, %d bulk write%s of %d pupils at once (%d done, %d refused at the write budget): school B's "
                    "%d inserts, the slowest %.1f ms alone, %.1f ms beside them (%.1f ms more): ratio %.2f; in all "
                    "%.1f ms alone, %.1f ms beside\n",
            bench::storeName(postgresql), writers, writers == 1 ? "" : "s", bigSchoolPupils, bulk.done(),
            bulk.refused(), otherInserts, worst(alone), worst(beside), more, ratio, total(alone), total(beside));
        if (!bulk.refusal().empty())
            std::printf("  a refused bulk write was answered: %s\n", bulk.refusal().c_str());
        state.counters["ratio"] = ratio;
        const std::string count = writers == 1 ? "one" : "four";
        const std::string named = "bulk writes by " + count + ": ";
        figures[named + "another school's slowest insert alone, ms"][postgresql] = worst(alone);
        figures[named + "the same beside them, ms"][postgresql] = worst(beside);
        figures[named + "beside / alone"][postgresql] = ratio;
        const std::string figure = std::string(bench::storeName(postgresql))
            + ": another school's slowest insert beside " + count + " 20,000-row write" + (writers == 1 ? "" : "s")
            + " (ms)";
        // The goals differ in kind: a ratio on PostgreSQL, a fixed allowance of one write budget
        // on SQLite, where the extra milliseconds are shown within the goal. Both are only
        // printed; missing one does not fail the benchmark.
        if (postgresql) {
            tableLine(figure, worst(beside), "alone " + number(worst(alone)), ratio, "<= 2");
        } else {
            const std::string goal
                = "<= alone + " + std::to_string(settings.writeBudgetMs) + " ms (" + number(more) + " ms more)";
            tableLine(figure, worst(beside), "alone " + number(worst(alone)), ratio, goal.c_str());
        }
        // A failed write comes first, as it may also be why none was answered. With no write done
        // or refused, the inserts had no measured load beside them.
        if (!bulk.failure().empty())
            state.SkipWithError(("a bulk write failed: " + bulk.failure()).c_str());
        else if (bulk.done() + bulk.refused() == 0)
            state.SkipWithError("no bulk write was answered while the inserts ran");
    }
}

} // namespace

// Argument 0 is SQLite and 1 PostgreSQL. One iteration is a full load, and a second would send the
// same mark ids again and upset the count of stored rows.
BENCHMARK(BM_MixedLoad)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("postgresql")
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);
// The product gives four runs: each store with one writer and with four.
BENCHMARK(BM_BulkWritesBesideInserts)
    ->ArgsProduct({{0, 1}, {1, 4}})
    ->ArgNames({"postgresql", "writers"})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// Written out instead of using the library's own main, because the two tables can be printed only
// after all benchmarks have run.
int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("\n%-56s %14s %14s %12s\n", "figure", "SQLite", "PostgreSQL", "PG / SQLite");
    // A figure a store did not give (no cluster, or a refusal reported above) shows as "-".
    const auto shown = [](const std::map<bool, double>& values, bool postgresql) {
        // find instead of [], which would add a zero for a store that gave no figure and isn't
        // allowed on a const map.
        const auto found = values.find(postgresql);
        return found == values.end() ? std::string("-") : number(found->second);
    };
    for (const auto& [name, values] : figures) {
        // The ratio needs a figure from both stores and a SQLite value other than 0 to divide by.
        // 4.00 on SQLite and 6.00 on PostgreSQL print 1.50.
        const bool both = values.count(false) && values.count(true) && values.at(false) != 0;
        std::printf("%-56s %14s %14s %12s\n", name.c_str(), shown(values, false).c_str(), shown(values, true).c_str(),
            both ? number(values.at(true) / values.at(false)).c_str() : "-");
    }
    for (const auto& line : tableLines)
        std::printf("%s\n", line.c_str());
    return 0;
}
