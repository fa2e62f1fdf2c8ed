// 50 signed-in teachers of one school (500 pupils, 12 classes), each on its own keep-alive connection, send
// 2,000 requests each over loopback: 50% paged reads of the pupil list with an embedded class, 10% single-row
// reads, 30% inserts of marks sent as the upload of local writes sends them (upserts by id), 10% updates of
// their own marks. Afterwards every mark is counted and every updated score compared with its last write.
// Prints requests per second and the median and 99th percentile latency; any failed request or lost write
// fails the run.
#include "auth/auth_service.h"
#include "db/database.h"
#include "keys.h"
#include "server.h"

#include <benchmark/benchmark.h>
#include <httplib.h>

#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <thread>

using namespace quillora::backend;

namespace {

// QUILLORA_LOAD_CLIENTS and QUILLORA_LOAD_REQUESTS change the sizes for a quick look.
int sizeFromEnvironment(const char* name, int fallback)
{
    const char* value = std::getenv(name);
    return value && std::atoi(value) > 0 ? std::atoi(value) : fallback;
}

const int clientCount = sizeFromEnvironment("QUILLORA_LOAD_CLIENTS", 50);
const int requestsPerClient = sizeFromEnvironment("QUILLORA_LOAD_REQUESTS", 2000);
constexpr int pupils = 500;

struct ClientResult {
    std::vector<double> latenciesMs;
    std::vector<double> writeLatenciesMs;
    int errors = 0;
    int inserted = 0;
    std::map<std::string, int> lastScore; // mark id → the score its last update wrote
    std::string firstError;
};

std::string teacherEmail(int client)
{
    return "teacher" + std::to_string(client) + "@load.test";
}

void seed(Backend& backend)
{
    backend.database().write([](Connection& connection) {
        connection.exec("INSERT INTO school (id, name) VALUES ('S', 'Load School')");
        for (int c = 0; c < 12; ++c)
            connection.prepare("INSERT INTO sub_class (id, school_id, name) VALUES (?1, 'S', ?2)")
                .bindAll({"c" + std::to_string(c), "Class " + std::to_string(c)})
                .run();
        for (int p = 0; p < pupils; ++p)
            connection
                .prepare("INSERT INTO student (id, school_id, first_name, last_name, current_sub_class_id, status) "
                         "VALUES (?1, 'S', ?2, 'Pupil', ?3, 'enrolled')")
                .bindAll({"st" + std::to_string(p), "Name" + std::to_string(p), "c" + std::to_string(p % 12)})
                .run();
    });
    for (int client = 0; client < clientCount; ++client) {
        const std::string uid = backend.auth().createConfirmedUser(teacherEmail(client), "load-password");
        backend.database().write([&](Connection& connection) {
            const std::string person = "p" + std::to_string(client);
            connection.prepare("INSERT INTO person (id, auth_user_id, full_name) VALUES (?1, ?2, ?3)")
                .bindAll({person, uid, "Teacher " + std::to_string(client)})
                .run();
            connection
                .prepare("INSERT INTO role_assignment (id, school_id, person_id, role, is_active) VALUES (?1, 'S', ?2, "
                         "'teacher', 1)")
                .bindAll({"r" + std::to_string(client), person})
                .run();
        });
    }
}

std::string signIn(httplib::Client& client, const httplib::Headers& key, int index)
{
    const auto reply = client.Post("/auth/v1/token?grant_type=password", key,
        R"({"email":")" + teacherEmail(index) + R"(","password":"load-password"})", "application/json");
    if (!reply || reply->status != 200) {
        std::fprintf(stderr, "sign-in of client %d failed: %s\n", index,
            reply ? (std::to_string(reply->status) + " " + reply->body).c_str()
                  : httplib::to_string(reply.error()).c_str());
        return {};
    }
    const auto start = reply->body.find("\"access_token\":\"") + 16;
    return reply->body.substr(start, reply->body.find('"', start) - start);
}

ClientResult runClient(httplib::Client& client, int index, const std::string& token, const std::string& publicKey)
{
    ClientResult result;
    if (token.empty()) {
        result.errors = requestsPerClient;
        result.firstError = "sign-in failed";
        return result;
    }
    httplib::Headers headers {{"apikey", publicKey}, {"Authorization", "Bearer " + token}};
    std::mt19937 random(unsigned(index) * 7919u + 1u);
    std::vector<std::string> mine;
    result.latenciesMs.reserve(requestsPerClient);
    for (int i = 0; i < requestsPerClient; ++i) {
        const int kind = int(random() % 10);
        httplib::Result reply {nullptr, httplib::Error::Unknown};
        std::string updatedId;
        bool writing = false;
        int updatedScore = 0;
        const auto started = std::chrono::steady_clock::now();
        if (kind < 5 || (kind >= 8 && mine.empty())) {
            const std::string offset = std::to_string((random() % (pupils / 20)) * 20);
            reply = client.Get(("/rest/v1/student?select=id,first_name,sub_class:current_sub_class_id(name)"
                                "&school_id=eq.S&order=last_name,id&limit=20&offset="
                                   + offset)
                                   .c_str(),
                headers);
        } else if (kind == 5) {
            httplib::Headers single = headers;
            single.emplace("Accept", "application/vnd.pgrst.object+json");
            reply = client.Get(
                ("/rest/v1/student?select=id,first_name&id=eq.st" + std::to_string(random() % pupils)).c_str(), single);
        } else if (kind < 8) {
            writing = true;
            const std::string id = "m-" + std::to_string(index) + "-" + std::to_string(i);
            httplib::Headers upsert = headers;
            upsert.emplace("Prefer", "resolution=merge-duplicates");
            reply = client.Post("/rest/v1/mark", upsert,
                R"({"id":")" + id + R"(","school_id":"S","student_id":"st)" + std::to_string(random() % pupils)
                    + R"(","score":10,"remark":"client )" + std::to_string(index) + R"(","version":0})",
                "application/json");
            if (reply && reply->status == 201) {
                mine.push_back(id);
                ++result.inserted;
            }
        } else {
            writing = true;
            updatedId = mine[random() % mine.size()];
            updatedScore = int(random() % 21);
            reply = client.Patch(("/rest/v1/mark?id=eq." + updatedId).c_str(), headers,
                R"({"score":)" + std::to_string(updatedScore) + "}", "application/json");
        }
        const auto elapsed = std::chrono::steady_clock::now() - started;
        const double ms = std::chrono::duration<double, std::milli>(elapsed).count();
        result.latenciesMs.push_back(ms);
        if (writing)
            result.writeLatenciesMs.push_back(ms);
        if (!reply || reply->status >= 300) {
            if (result.firstError.empty())
                result.firstError = reply ? std::to_string(reply->status) + " " + reply->body
                                          : "transport: " + httplib::to_string(reply.error());
            ++result.errors;
        } else if (!updatedId.empty()) {
            result.lastScore[updatedId] = updatedScore;
        }
    }
    return result;
}

double percentile(std::vector<double>& values, double fraction)
{
    const std::size_t index = std::min(values.size() - 1, std::size_t(fraction * double(values.size())));
    std::nth_element(values.begin(), values.begin() + std::ptrdiff_t(index), values.end());
    return values[index];
}

void BM_MixedLoad(benchmark::State& state)
{
    QTemporaryDir dir;
    Settings settings;
    settings.dataDir = dir.path().toStdString();
    settings.port = 0;
    settings.threads = clientCount + 14;
    Backend backend(settings);
    seed(backend);
    backend.start();

    for (auto _ : state) {
        // Every client signs in and holds its connection open before the clock starts.
        std::vector<std::unique_ptr<httplib::Client>> connections;
        std::vector<std::string> tokens(static_cast<std::size_t>(clientCount));
        std::vector<std::thread> clients;
        for (int c = 0; c < clientCount; ++c) {
            auto client = std::make_unique<httplib::Client>("127.0.0.1", backend.port());
            client->set_keep_alive(true);
            client->set_tcp_nodelay(true);
            client->set_read_timeout(30, 0);
            connections.push_back(std::move(client));
        }
        for (int c = 0; c < clientCount; ++c)
            clients.emplace_back([&, c] {
                tokens[std::size_t(c)]
                    = signIn(*connections[std::size_t(c)], {{"apikey", backend.keys().publicKey()}}, c);
            });
        for (auto& thread : clients)
            thread.join();
        clients.clear();

        std::vector<ClientResult> results(static_cast<std::size_t>(clientCount));
        const auto started = std::chrono::steady_clock::now();
        for (int c = 0; c < clientCount; ++c)
            clients.emplace_back([&, c] {
                results[std::size_t(c)]
                    = runClient(*connections[std::size_t(c)], c, tokens[std::size_t(c)], backend.keys().publicKey());
            });
        for (auto& thread : clients)
            thread.join();
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        state.SetIterationTime(seconds);

        std::vector<double> latencies;
        std::vector<double> writeLatencies;
        int errors = 0;
        int inserted = 0;
        std::string firstError;
        std::map<std::string, int> lastScores;
        for (auto& result : results) {
            latencies.insert(latencies.end(), result.latenciesMs.begin(), result.latenciesMs.end());
            writeLatencies.insert(writeLatencies.end(), result.writeLatenciesMs.begin(), result.writeLatenciesMs.end());
            errors += result.errors;
            inserted += result.inserted;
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
                wrong += !value || std::get<double>(*value) != double(score);
            }
            return std::pair<std::int64_t, int>(std::get<std::int64_t>(*count), wrong);
        });
        const double requests = double(latencies.size());
        const double median = percentile(latencies, 0.5);
        const double p99 = percentile(latencies, 0.99);
        state.counters["requests_per_s"] = requests / seconds;
        state.counters["median_ms"] = median;
        state.counters["p99_ms"] = p99;
        state.counters["errors"] = errors;
        state.counters["lost_writes"] = double(inserted - stored + lost);
        std::printf("backend load: %d clients x %d requests = %.0f requests in %.2f s\n", clientCount,
            requestsPerClient, requests, seconds);
        std::printf("  %.0f requests/s, median %.2f ms, p99 %.2f ms\n", requests / seconds, median, p99);
        if (!writeLatencies.empty()) {
            const double writeMedian = percentile(writeLatencies, 0.5);
            const double writeP99 = percentile(writeLatencies, 0.99);
            std::printf("  writes alone: median %.2f ms, p99 %.2f ms; writes' median / overall median %.2f\n",
                writeMedian, writeP99, writeMedian / median);
            state.counters["write_median_ratio"] = writeMedian / median;
            state.counters["write_p99_ms"] = writeP99;
        }
        std::printf("  errors %d, marks written %d, marks stored %lld, updates checked %zu, lost %lld\n", errors,
            inserted, (long long)stored, lastScores.size(), (long long)(inserted - stored + lost));
        if (!firstError.empty())
            std::printf("  first error: %s\n", firstError.substr(0, 300).c_str());
        if (errors > 0 || inserted != stored || lost > 0)
            state.SkipWithError("requests failed or writes were lost");
    }
}

} // namespace

BENCHMARK(BM_MixedLoad)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK_MAIN();
