#pragma once

#include "http/request_head.h"

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace quillora::backend {

// The HTTP library's routing, fed with whole requests the front end has read.
class RequestRouter : public httplib::Server {
public:
    // Parses the request in `stream`, runs its handler and writes the answer back; false when it could not.
    bool run(httplib::Stream& stream, bool& closeConnection);
};

// What the front end lets one client do.
struct FrontEndLimits {
    std::chrono::milliseconds headTimeout {10000}; // for a whole request head, from the connection's last answer
    int connectionsPerAddress = 64;
    std::size_t headLimit = 64 * 1024;
    // After the head's time, a body or an answer may take this much longer per byte, and no more.
    std::size_t slowestBytesPerSecond = 16 * 1024;
    // Request bytes held in memory at once, from the moment a body is admitted until its answer is ready: over
    // all connections, and over the connections of one address. A body that would pass either is refused (503)
    // before it is read.
    std::size_t bufferedBytes = 512ull * 1024 * 1024;
    std::size_t bufferedBytesPerAddress = 128ull * 1024 * 1024;
    int threads = 64; // request threads: only whole requests reach them
};

// The answer to a head: a refusal sent without reading the body, or the largest body the route takes.
struct Admission {
    std::optional<std::pair<int, std::string>> refusal; // status and JSON body
    std::size_t bodyLimit = 0;
};

// Accepts the connections and reads each request, head and body, on one event thread, without a thread per
// connection: a client that trickles its head or its body, or holds many connections, costs only its sockets.
// Whole requests go to a pool of request threads; a request that waits for news (deferral.h) gives its thread
// back. Heads past their deadline and connections past an address's cap are closed.
class FrontEnd {
public:
    using Screen = std::function<Admission(const RequestHead&)>;

    FrontEnd(RequestRouter& router, FrontEndLimits limits, Screen screen);
    ~FrontEnd();
    FrontEnd(const FrontEnd&) = delete;
    FrontEnd& operator=(const FrontEnd&) = delete;

    // Listens on host:port (0: a free port) and answers the port; throws std::runtime_error when it cannot.
    int bind(const std::string& host, int port);
    // Serves until stop(): waiting requests are answered and running ones finish first.
    void serve();
    void stop();
    bool running() const { return m_running; }

    // A write has committed: waiting requests run again. Safe from any thread.
    void notifyWrite();
    // How many times a request has handed its thread back to wait for news, so far. Safe from any thread.
    std::uint64_t waitsBegun() const { return m_waitsBegun; }

private:
    struct Connection;
    struct Task;
    struct Done;
    using Clock = std::chrono::steady_clock;

    void acceptAll();
    void readFrom(Connection& connection);
    void advance(Connection& connection);
    void dispatch(Connection& connection, bool mayWait);
    void finish(Done done);
    void flush(Connection& connection);
    void watch(Connection& connection, std::uint32_t events);
    void refuse(Connection& connection, int status, const std::string& body, const std::string& headers = {});
    bool reserve(Connection& connection, std::size_t bytes);
    void release(Connection& connection);
    void close(std::uint64_t id);
    void checkDeadlines();
    void work();
    Clock::time_point deadlineFor(const Connection& connection) const;

    RequestRouter& m_router;
    const FrontEndLimits m_limits;
    const Screen m_screen;
    int m_listener = -1;
    int m_epoll = -1;
    int m_wake = -1;
    std::string m_localAddress;
    int m_localPort = 0;
    std::atomic<bool> m_running {false};
    std::atomic<bool> m_stopping {false};
    std::atomic<std::uint64_t> m_writes {0};
    std::atomic<std::uint64_t> m_waitsBegun {0};
    std::uint64_t m_writesSeen = 0;
    std::uint64_t m_nextId = 1;
    std::map<std::uint64_t, std::unique_ptr<Connection>> m_connections;
    std::map<std::string, int> m_perAddress;
    std::size_t m_buffered = 0;
    std::map<std::string, std::size_t> m_bufferedPerAddress;

    std::mutex m_lock;
    std::condition_variable m_queued;
    std::deque<Task> m_tasks;
    std::deque<Done> m_done;
    bool m_workersEnd = false;
    std::vector<std::thread> m_workers;
};

} // namespace quillora::backend
