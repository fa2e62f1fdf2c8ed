/*
 * Runs an HTTP server on one epoll thread that owns the connections, with a pool of threads that
 * run the handlers. Bytes pass from readFrom to advance, which cuts out one whole request;
 * dispatch queues a copy of it, work runs it against an in-memory stream, and finish takes the
 * result back on the event thread for flush to send. The two sides share only the two queues under
 * m_lock and some atomics, and an eventfd wakes the loop. A request may end in a wait instead of
 * an answer, and then runs again after a write or at its deadline. bind must come before serve.
 */
#include "http/front_end.h"

#include "db/write_caller.h"
#include "http/deferral.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>
#include <stdexcept>

namespace quillora::backend {

// httplib keeps process_request protected, so it can only be reached through a derived class such
// as this one.
bool RequestRouter::run(httplib::Stream& stream, bool& closeConnection)
{
    return process_request(stream, false, closeConnection, nullptr);
}

namespace {

// These ids travel in epoll's data.u64 and tell the two special descriptors from connections.
// Since m_nextId starts at 1, the first connection gets id 3, so neither reserved value is ever
// handed out.
constexpr std::uint64_t listenerId = 0;
constexpr std::uint64_t wakeId = 1;
constexpr std::uint64_t firstConnectionId = 2;
// The longest sleep in epoll_wait, and so roughly how late an expired deadline is noticed on an
// otherwise idle server.
constexpr auto tick = std::chrono::milliseconds(100);
// How long a stopping server lets running requests finish and their answers leave.
constexpr auto stopGrace = std::chrono::seconds(10);
// How long a connection closed after its answer is still read (and what comes thrown away), so that a client
// still sending a refused body reads the refusal instead of a reset.
constexpr auto linger = std::chrono::seconds(1);

// A whole request in memory, read by the HTTP library; its answer is kept for the event thread to send.
class BufferedStream final : public httplib::Stream {
public:
    // Keeps references, not copies: the strings passed in must outlive the stream. In work() they
    // belong to the task, the result and the front end, which all do.
    BufferedStream(const std::string& request, std::string& answer, const std::string& peer, int peerPort,
        const std::string& local, int localPort)
        : m_request(request)
        , m_answer(answer)
        , m_peer(peer)
        , m_peerPort(peerPort)
        , m_local(local)
        , m_localPort(localPort)
    {
    }

    bool is_readable() const override { return true; }
    bool is_writable() const override { return true; }
    // Returns 0 once the request is used up, which the library takes as end of stream. A 300-byte
    // request read through a 256-byte buffer gives 256, then 44, then 0.
    ssize_t read(char* ptr, size_t size) override
    {
        // m_at never passes the request's size, so the subtraction cannot wrap around.
        const std::size_t count = std::min(size, m_request.size() - m_at);
        std::memcpy(ptr, m_request.data() + m_at, count);
        m_at += count;
        return ssize_t(count);
    }
    ssize_t write(const char* ptr, size_t size) override
    {
        // Only appends to memory, so a slow client cannot hold up a request thread here; flush
        // does the real sending.
        m_answer.append(ptr, size);
        return ssize_t(size);
    }
    void get_remote_ip_and_port(std::string& ip, int& port) const override
    {
        ip = m_peer;
        port = m_peerPort;
    }
    void get_local_ip_and_port(std::string& ip, int& port) const override
    {
        ip = m_local;
        port = m_localPort;
    }
    // No socket: the library must not wait on one.
    socket_t socket() const override { return INVALID_SOCKET; }

private:
    const std::string& m_request;
    std::string& m_answer;
    const std::string& m_peer;
    int m_peerPort;
    const std::string& m_local;
    int m_localPort;
    std::size_t m_at = 0;
};

// Gives the numeric address and sets `port` in host byte order. A family other than AF_INET6 is
// read as IPv4. The text is also the key for the per-address counts, so it must come out the same
// for the same peer.
std::string addressText(const sockaddr_storage& address, int& port)
{
    char text[INET6_ADDRSTRLEN] = {};
    if (address.ss_family == AF_INET6) {
        const auto& v6 = reinterpret_cast<const sockaddr_in6&>(address);
        ::inet_ntop(AF_INET6, &v6.sin6_addr, text, sizeof text);
        port = ntohs(v6.sin6_port);
    } else {
        const auto& v4 = reinterpret_cast<const sockaddr_in&>(address);
        ::inet_ntop(AF_INET, &v4.sin_addr, text, sizeof text);
        port = ntohs(v4.sin_port);
    }
    return text;
}

const char* reason(int status)
{
    switch (status) {
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 413:
        return "Payload Too Large";
    case 431:
        return "Request Header Fields Too Large";
    case 503:
        return "Service Unavailable";
    default:
        return "Error";
    }
}

// `headers`: more header lines, each ending in CRLF.
std::string plainAnswer(int status, const std::string& body, const std::string& headers = {})
{
    // Content-Length counts bytes, as std::string::size does, so UTF-8 text in a body is measured
    // correctly.
    return "HTTP/1.1 " + std::to_string(status) + " " + reason(status)
        + "\r\nContent-Type: application/json; charset=utf-8\r\nContent-Length: " + std::to_string(body.size()) + "\r\n"
        + headers + "Connection: close\r\n\r\n" + body;
}

const char* const bufferFullAnswer = R"({"code":"53200","message":"The server holds too many request bodies at )"
                                     R"(once; try again in a moment","details":null,"hint":null})";
// The closing CRLF is required: plainAnswer puts its Connection header directly after this text.
const char* const bufferFullHeaders = "Retry-After: 5\r\n";

} // namespace

// Belongs to the event thread alone. Request threads never see it: they get copies in a Task and
// answer with a Done that names the id.
struct FrontEnd::Connection {
    // A kept-alive connection goes head, body, running, writing and back to head. Waiting lies
    // between two runs of the same request, and draining follows the last answer. A refusal jumps
    // from head or body straight to writing.
    enum class State { head, body, running, waiting, writing, draining };

    std::uint64_t id = 0;
    int fd = -1;
    std::string address;
    int port = 0;
    State state = State::head;
    // The mask last given to epoll, which lets watch() skip calls that would change nothing.
    std::uint32_t events = 0;
    bool watched = true;
    std::string input; // read, not yet handed over
    std::string request; // the request being run (kept while it waits, to run it again)
    std::string output;
    // How much of `output` has been sent; flush resumes from here after a full socket buffer.
    std::size_t written = 0;
    RequestHead head;
    std::size_t bodyLimit = 0;
    Clock::time_point phaseStart; // when the present head, body or answer began
    std::size_t phaseBytes = 0; // body bytes read or answer bytes sent in that phase
    std::size_t reserved = 0; // request bytes counted against the buffer limits
    Clock::time_point firstRun;
    Clock::time_point waitUntil;
    bool closeAfterAnswer = false;
    // Set when the connection should go but its request is still running; finish() then discards
    // the result and closes.
    bool peerGone = false;
};

struct FrontEnd::Task {
    std::uint64_t id;
    std::string request;
    std::string address;
    int port;
    Clock::time_point since;
    // False on a last run, when the request has to be answered now instead of waiting again.
    bool mayWait;
    // The value of m_writes when the run was queued; it comes back in Done so that finish() can
    // tell whether a write happened meanwhile.
    std::uint64_t writes;
    std::string caller; // whose turn its writes take: its token, or its address without one
};

struct FrontEnd::Done {
    // An id and not a pointer, so the result can be looked up afresh on the event thread.
    std::uint64_t id;
    std::string answer;
    bool close;
    // Set when the run ended in a wait: the answer is then ignored and the request kept until this
    // time or the next write.
    std::optional<Clock::time_point> waitUntil;
    std::uint64_t writes;
};

FrontEnd::FrontEnd(RequestRouter& router, FrontEndLimits limits, Screen screen)
    : m_router(router)
    , m_limits(limits)
    , m_screen(std::move(screen))
{
    m_epoll = ::epoll_create1(EPOLL_CLOEXEC);
    // Non-blocking, so the event thread cannot get stuck reading it. Several wakes before a read
    // add up in one counter and cost a single pass.
    m_wake = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (m_epoll < 0 || m_wake < 0)
        throw std::runtime_error(std::string("cannot set up the event loop: ") + std::strerror(errno));
    epoll_event event {};
    event.events = EPOLLIN;
    event.data.u64 = wakeId;
    ::epoll_ctl(m_epoll, EPOLL_CTL_ADD, m_wake, &event);
}

// serve() must have returned by now, because the connections are closed here without a lock. The
// workers are joined before m_wake is closed, since they write to it after each task.
FrontEnd::~FrontEnd()
{
    stop();
    {
        // Set under the lock, so that a worker between testing its condition and falling asleep
        // cannot miss the notification.
        std::lock_guard lock(m_lock);
        m_workersEnd = true;
    }
    m_queued.notify_all();
    for (auto& worker : m_workers)
        worker.join();
    for (const auto& [id, connection] : m_connections)
        ::close(connection->fd);
    if (m_listener >= 0)
        ::close(m_listener);
    ::close(m_wake);
    ::close(m_epoll);
}

// Tries the resolved addresses in order and keeps the first that can be bound and listened on, so
// a host name with several addresses is served on one of them.
int FrontEnd::bind(const std::string& host, int port)
{
    addrinfo hints {};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0 || !found)
        throw std::runtime_error("cannot listen on " + host + ": unknown address");
    std::string failure;
    for (addrinfo* candidate = found; candidate; candidate = candidate->ai_next) {
        const int fd = ::socket(candidate->ai_family, candidate->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (fd < 0)
            continue;
        // Address reuse lets a restart bind at once; port sharing is left off, so a second server on the same
        // port fails to start instead of splitting the requests with the first.
        const int on = 1;
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        if (::bind(fd, candidate->ai_addr, candidate->ai_addrlen) == 0 && ::listen(fd, SOMAXCONN) == 0) {
            m_listener = fd;
            break;
        }
        // Taken before the socket is closed, as closing may overwrite errno.
        failure = std::strerror(errno);
        ::close(fd);
    }
    ::freeaddrinfo(found);
    if (m_listener < 0)
        throw std::runtime_error(
            "cannot listen on " + host + ":" + std::to_string(port) + " (" + failure + "; is another server running?)");
    sockaddr_storage local {};
    socklen_t length = sizeof local;
    ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&local), &length);
    // Reads back what the system really bound, which is how port 0 becomes the chosen port.
    // Workers read both values without a lock, which works because serve() starts the threads
    // afterwards.
    m_localAddress = addressText(local, m_localPort);
    epoll_event event {};
    event.events = EPOLLIN;
    event.data.u64 = listenerId;
    ::epoll_ctl(m_epoll, EPOLL_CTL_ADD, m_listener, &event);
    return m_localPort;
}

void FrontEnd::serve()
{
    if (m_listener < 0)
        throw std::runtime_error("the server was not bound to an address");
    // Starts only the threads that are still lacking, counting from those already in the pool.
    for (int i = int(m_workers.size()); i < m_limits.threads; ++i)
        m_workers.emplace_back([this] { work(); });
    m_running = true;
    std::optional<Clock::time_point> stopBy;
    std::vector<epoll_event> events(256);
    for (;;) {
        // Runs once, on the first pass that sees the stop flag. New connections end here, waiting
        // requests get a last run, and connections that have not delivered a whole request are
        // closed.
        if (m_stopping && !stopBy) {
            stopBy = Clock::now() + stopGrace;
            ::epoll_ctl(m_epoll, EPOLL_CTL_DEL, m_listener, nullptr);
            ::close(m_listener);
            m_listener = -1;
            // Ids are collected first because close() erases from the map being walked; dispatch()
            // leaves the map alone and can be called inside the loop.
            std::vector<std::uint64_t> idle;
            for (auto& [id, connection] : m_connections) {
                if (connection->state == Connection::State::waiting)
                    dispatch(*connection, false);
                else if (connection->state == Connection::State::head || connection->state == Connection::State::body)
                    idle.push_back(id);
            }
            for (const std::uint64_t id : idle)
                close(id);
        }
        // Only running and writing connections hold up the stop, and for no longer than stopGrace.
        // A draining one has had its whole answer already.
        if (stopBy) {
            bool busy = false;
            for (const auto& [id, connection] : m_connections)
                busy = busy || connection->state == Connection::State::running
                    || connection->state == Connection::State::writing;
            if (!busy || Clock::now() >= *stopBy)
                break;
        }
        const int count = ::epoll_wait(m_epoll, events.data(), int(events.size()), int(tick.count()));
        for (int i = 0; i < count; ++i) {
            const std::uint64_t id = events[i].data.u64;
            if (id == listenerId) {
                acceptAll();
                continue;
            }
            if (id == wakeId) {
                std::uint64_t value = 0;
                // Resets the counter, and must come before the queue is taken: a worker that adds
                // a result after the swap then leaves a fresh wake behind instead of having it
                // swallowed.
                [[maybe_unused]] const auto ignored = ::read(m_wake, &value, sizeof value);
                std::deque<Done> done;
                {
                    std::lock_guard lock(m_lock);
                    // Swapping keeps the lock short and lets finish() run without it. finish() may
                    // call dispatch(), which takes the same non-recursive mutex and would
                    // otherwise deadlock.
                    done.swap(m_done);
                }
                for (auto& one : done)
                    finish(std::move(one));
                // Read once, so a write that arrives during the loop below still differs from
                // m_writesSeen at the next wake. Three writes before one wake cause one new run,
                // not three.
                const std::uint64_t writes = m_writes;
                if (writes != m_writesSeen) {
                    m_writesSeen = writes;
                    for (auto& [key, connection] : m_connections)
                        if (connection->state == Connection::State::waiting)
                            dispatch(*connection, true);
                }
                continue;
            }
            // An earlier event of this batch may have closed the connection. Ids are not reused
            // the way descriptors are, so a stale event finds nothing here instead of hitting a
            // newer connection.
            const auto found = m_connections.find(id);
            if (found == m_connections.end())
                continue;
            Connection& connection = *found->second;
            const std::uint32_t flags = events[i].events;
            if (flags & (EPOLLIN | EPOLLRDHUP | EPOLLHUP | EPOLLERR))
                readFrom(connection);
            // Looked up again because readFrom() may have destroyed the connection, which leaves
            // the reference dangling.
            if (m_connections.count(id) && (flags & EPOLLOUT))
                flush(connection);
        }
        checkDeadlines();
    }
    m_running = false;
    // Requests still running after the grace period are only marked by close(); their sockets stay
    // open until the destructor has joined the workers.
    std::vector<std::uint64_t> left;
    for (const auto& [id, connection] : m_connections)
        left.push_back(id);
    for (const std::uint64_t id : left)
        close(id);
}

void FrontEnd::stop()
{
    // The flag goes up before the wake, so the pass that the wake causes is sure to see it.
    m_stopping = true;
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto ignored = ::write(m_wake, &one, sizeof one);
}

void FrontEnd::notifyWrite()
{
    // Counted before the wake, so the loop finds the new number when it compares it with
    // m_writesSeen.
    ++m_writes;
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto ignored = ::write(m_wake, &one, sizeof one);
}

void FrontEnd::acceptAll()
{
    for (;;) {
        sockaddr_storage peer {};
        socklen_t length = sizeof peer;
        const int fd = ::accept4(m_listener, reinterpret_cast<sockaddr*>(&peer), &length, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0)
            return; // EAGAIN, or out of descriptors: the rest wait in the queue
        auto connection = std::make_unique<Connection>();
        connection->fd = fd;
        connection->address = addressText(peer, connection->port);
        // The reference stays valid while other addresses come and go, as std::map does not move
        // its elements.
        int& open = m_perAddress[connection->address];
        if (open >= m_limits.connectionsPerAddress) {
            const std::string answer = plainAnswer(503,
                R"({"code":"53300","message":"Too many connections from this address","details":null,"hint":null})");
            // One attempt without waiting: the socket is new and its send buffer empty, and a
            // failure here changes nothing, as the connection is closed either way.
            [[maybe_unused]] const auto ignored = ::send(fd, answer.data(), answer.size(), MSG_NOSIGNAL);
            ::close(fd);
            continue;
        }
        ++open;
        // Turns off Nagle's algorithm, so the last small piece of an answer is not held back for
        // an acknowledgement.
        const int on = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        connection->id = m_nextId++ + firstConnectionId;
        connection->phaseStart = Clock::now();
        epoll_event event {};
        event.events = EPOLLIN | EPOLLRDHUP;
        event.data.u64 = connection->id;
        connection->events = event.events;
        ::epoll_ctl(m_epoll, EPOLL_CTL_ADD, fd, &event);
        m_connections.emplace(connection->id, std::move(connection));
    }
}

void FrontEnd::watch(Connection& connection, std::uint32_t events)
{
    if (connection.events == events)
        return;
    epoll_event event {};
    event.events = events;
    event.data.u64 = connection.id;
    ::epoll_ctl(m_epoll, EPOLL_CTL_MOD, connection.fd, &event);
    connection.events = events;
}

// May destroy the connection, directly or through advance(), so a caller must look it up again
// before using it.
void FrontEnd::readFrom(Connection& connection)
{
    // What arrives after the last answer is thrown away. The end of the stream or a real error
    // closes the connection; an empty socket leaves it to the linger deadline.
    if (connection.state == Connection::State::draining) {
        char buffer[65536];
        ssize_t count = 0;
        while ((count = ::recv(connection.fd, buffer, sizeof buffer, 0)) > 0) { }
        if (count == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR))
            close(connection.id);
        return;
    }
    const bool reading = connection.state == Connection::State::head || connection.state == Connection::State::body;
    // A fast sender is read no further than the present request (and a following head) before it is looked at:
    // the rest waits in the socket.
    std::size_t enough = m_limits.headLimit + 1;
    // In the body state the bound grows by the request's own size. With the default head limit, a
    // 200-byte head and a 1000-byte body, reading stops once 66737 bytes are held, though the last
    // recv may overshoot that by nearly 64 KiB.
    if (connection.state == Connection::State::body)
        enough += connection.head.size
            + (connection.head.chunked ? connection.bodyLimit + 64 * 1024 : connection.head.contentLength);
    bool ended = false;
    char buffer[65536];
    // Outside head and body the loop goes on until the socket is empty, because it is there to
    // find out whether the peer has left.
    while (!reading || connection.input.size() < enough) {
        const ssize_t count = ::recv(connection.fd, buffer, sizeof buffer, 0);
        if (count > 0) {
            if (!reading) {
                // Sent ahead of the answer: kept for later, within the head's size.
                if (connection.input.size() + std::size_t(count) > m_limits.headLimit) {
                    ended = true;
                    break;
                }
            }
            connection.input.append(buffer, std::size_t(count));
            if (connection.state == Connection::State::body)
                connection.phaseBytes += std::size_t(count);
            continue;
        }
        if (count == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR))
            ended = true;
        if (count < 0 && errno == EINTR)
            continue;
        break;
    }
    if (ended) {
        if (connection.state == Connection::State::running) {
            // The answer has nobody to go to; the request still finishes on its thread.
            connection.peerGone = true;
            ::epoll_ctl(m_epoll, EPOLL_CTL_DEL, connection.fd, nullptr);
            connection.events = 0;
        } else {
            close(connection.id);
        }
        return;
    }
    // In other states the bytes just stay in `input`; flush() calls advance() for them once the
    // answer is out.
    if (reading)
        advance(connection);
}

// Takes the buffered input as far as it goes: head to body to a queued request, or to a refusal.
// It returns quietly when bytes are missing and is called again after the next read. Like
// readFrom(), it may destroy the connection.
void FrontEnd::advance(Connection& connection)
{
    if (connection.state == Connection::State::head) {
        if (connection.input.empty())
            return;
        const HeadReading reading = readRequestHead(connection.input, m_limits.headLimit);
        switch (reading.status) {
        case HeadStatus::incomplete:
            return;
        case HeadStatus::tooLarge:
            refuse(connection, 431,
                R"({"code":"431","message":"Request header fields too large","details":null,"hint":null})");
            return;
        case HeadStatus::malformed:
            refuse(connection, 400, R"({"code":"400","message":"Malformed request","details":null,"hint":null})");
            return;
        case HeadStatus::complete:
            break;
        }
        // Asked as soon as the head is whole, so a refusal costs no memory for the body.
        const Admission admission = m_screen(reading.head);
        if (admission.refusal) {
            refuse(connection, admission.refusal->first, admission.refusal->second);
            return;
        }
        connection.head = reading.head;
        connection.bodyLimit = admission.bodyLimit;
        if (connection.head.expectsContinue) {
            // Saved before `input` is overwritten. The rewritten head can have another length, so
            // head.size has to follow it, or the body would be cut at the wrong place.
            const std::string rest = connection.input.substr(connection.head.size);
            connection.input = withoutExpect(std::string_view(connection.input).substr(0, connection.head.size));
            connection.head.size = connection.input.size();
            connection.input += rest;
            // Body bytes that are already here show that the client did not wait for permission.
            if (connection.head.hasBody() && rest.empty()) {
                static const std::string goOn = "HTTP/1.1 100 Continue\r\n\r\n";
                [[maybe_unused]] const auto ignored = ::send(connection.fd, goOn.data(), goOn.size(), MSG_NOSIGNAL);
            }
        }
        // A known length is reserved in full in advance: a 200-byte head with a 1000-byte body
        // takes 1200 bytes at once. A chunked body has no known length and is reserved below as it
        // grows.
        if (!connection.head.chunked && !reserve(connection, connection.head.size + connection.head.contentLength)) {
            refuse(connection, 503, bufferFullAnswer, bufferFullHeaders);
            return;
        }
        connection.state = Connection::State::body;
        connection.phaseStart = Clock::now();
        // Body bytes that came along with the head count towards the time allowance too.
        connection.phaseBytes = connection.input.size() - connection.head.size;
    }
    std::size_t end = 0;
    if (connection.head.chunked) {
        bool malformed = false;
        const auto found = chunkedBodyEnd(connection.input, connection.head.size, malformed);
        if (malformed) {
            refuse(connection, 400, R"({"code":"400","message":"Malformed chunked body","details":null,"hint":null})");
            return;
        }
        if (!found) {
            // Compares raw bytes, chunk size lines included, hence the extra 64 KiB. With a body
            // limit of 1 MiB, an unfinished body is refused beyond 1114112 bytes.
            if (connection.input.size() - connection.head.size > connection.bodyLimit + 64 * 1024)
                refuse(connection, 413,
                    R"({"code":"54000","message":"Request body too large","details":null,"hint":null})");
            else if (!reserve(connection, connection.input.size()))
                refuse(connection, 503, bufferFullAnswer, bufferFullHeaders);
            return;
        }
        if (!reserve(connection, *found)) {
            refuse(connection, 503, bufferFullAnswer, bufferFullHeaders);
            return;
        }
        end = *found;
    } else {
        end = connection.head.size + connection.head.contentLength;
        if (connection.input.size() < end)
            return;
    }
    // Whatever follows the request stays in `input` as the start of the next one. With a 200-byte
    // head, a 100-byte body and 350 bytes read, 300 are run and 50 stay.
    connection.request = connection.input.substr(0, end);
    connection.input.erase(0, end);
    // Set once per request and kept over later runs, so the time passed on as `since` does not
    // start anew with each of them.
    connection.firstRun = Clock::now();
    dispatch(connection, true);
}

void FrontEnd::dispatch(Connection& connection, bool mayWait)
{
    connection.state = Connection::State::running;
    // epoll is level-triggered here: with EPOLLIN still set, a following request left in the
    // socket would wake the loop continuously during the run.
    watch(connection, EPOLLRDHUP);
    {
        std::lock_guard lock(m_lock);
        // The request is copied, not moved, because a request that waits is run again from the
        // connection's own copy.
        m_tasks.push_back({connection.id, connection.request, connection.address, connection.port, connection.firstRun,
            mayWait && !m_stopping, m_writes.load(),
            connection.head.authorization.empty() ? connection.address : connection.head.authorization});
    }
    m_queued.notify_one();
}

void FrontEnd::work()
{
    for (;;) {
        Task task;
        {
            std::unique_lock lock(m_lock);
            // A worker leaves only when the queue is empty, so tasks queued before the end are
            // still run.
            m_queued.wait(lock, [this] { return m_workersEnd || !m_tasks.empty(); });
            if (m_tasks.empty())
                return;
            task = std::move(m_tasks.front());
            m_tasks.pop_front();
        }
        // Starts with `close` true, so a run that throws ends the connection; only a normal return
        // can clear it.
        Done done {task.id, {}, true, std::nullopt, task.writes};
        // Declared outside the try block, so that its waitUntil can still be read after the scope
        // has ended.
        deferral::Turn turn {task.since, task.mayWait, std::nullopt};
        try {
            deferral::TurnScope scope(turn);
            const write_caller::Scope caller(task.caller);
            BufferedStream stream(task.request, done.answer, task.address, task.port, m_localAddress, m_localPort);
            bool closeConnection = false;
            const bool answered = m_router.run(stream, closeConnection);
            done.close = !answered || closeConnection;
        } catch (const std::exception& error) {
            std::cerr << "quillora-backend: a request failed: " << error.what() << std::endl;
            done.answer.clear();
        }
        done.waitUntil = turn.waitUntil;
        {
            std::lock_guard lock(m_lock);
            m_done.push_back(std::move(done));
        }
        const std::uint64_t one = 1;
        [[maybe_unused]] const auto ignored = ::write(m_wake, &one, sizeof one);
    }
}

void FrontEnd::finish(Done done)
{
    const auto found = m_connections.find(done.id);
    if (found == m_connections.end())
        return;
    Connection& connection = *found->second;
    // close() only marks a running connection, so the state has to change first for it to be
    // really removed.
    if (connection.peerGone) {
        connection.state = Connection::State::writing;
        close(connection.id);
        return;
    }
    if (done.waitUntil) {
        // Closes the gap between a run and its wait. If the run was queued at write 7 and write 8
        // came while it was running, the wake for 8 passed this connection over, so it runs again
        // at once instead of sleeping through the news.
        if (m_writes != done.writes && !m_stopping) {
            dispatch(connection, true);
            return;
        }
        connection.state = Connection::State::waiting;
        connection.waitUntil = *done.waitUntil;
        watch(connection, EPOLLRDHUP);
        ++m_waitsBegun;
        // The stop pass in serve() dispatches waiting requests only once; one that begins to wait
        // later gets its last run from here.
        if (m_stopping)
            dispatch(connection, false);
        return;
    }
    connection.request.clear();
    // The reservation covers the request, not the answer, and is held through waits up to this
    // point.
    release(connection);
    connection.output = std::move(done.answer);
    connection.written = 0;
    // An empty answer gives the client nothing to read, so the connection cannot go on to another
    // request.
    connection.closeAfterAnswer = done.close || connection.output.empty();
    connection.state = Connection::State::writing;
    connection.phaseStart = Clock::now();
    connection.phaseBytes = 0;
    flush(connection);
}

// Sends until done or until the socket is full, then lets EPOLLOUT resume it. It may close the
// connection, or start its next request through advance().
void FrontEnd::flush(Connection& connection)
{
    if (connection.state != Connection::State::writing)
        return;
    while (connection.written < connection.output.size()) {
        // MSG_NOSIGNAL turns a vanished peer into an error return instead of a SIGPIPE, which
        // would end the process by default.
        const ssize_t count = ::send(connection.fd, connection.output.data() + connection.written,
            connection.output.size() - connection.written, MSG_NOSIGNAL);
        if (count > 0) {
            connection.written += std::size_t(count);
            connection.phaseBytes += std::size_t(count);
            continue;
        }
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            watch(connection, EPOLLOUT | EPOLLRDHUP);
            return;
        }
        close(connection.id);
        return;
    }
    // Only the sending side is shut, so the client sees the end of the answer while its remaining
    // bytes are still taken in.
    if (connection.closeAfterAnswer || m_stopping) {
        ::shutdown(connection.fd, SHUT_WR);
        connection.state = Connection::State::draining;
        connection.phaseStart = Clock::now();
        watch(connection, EPOLLIN | EPOLLRDHUP);
        return;
    }
    connection.output.clear();
    connection.written = 0;
    connection.state = Connection::State::head;
    connection.phaseStart = Clock::now();
    connection.phaseBytes = 0;
    watch(connection, EPOLLIN | EPOLLRDHUP);
    // A following request may already be in `input`. epoll reports only what is still in the
    // socket, so without this call it would lie there until more bytes came.
    advance(connection);
}

void FrontEnd::refuse(Connection& connection, int status, const std::string& body, const std::string& headers)
{
    release(connection);
    // The unread rest of a refused request has no usable boundary, so nothing after it could be
    // parsed; the connection ends after this answer.
    connection.input.clear();
    connection.output = plainAnswer(status, body, headers);
    connection.written = 0;
    connection.closeAfterAnswer = true;
    connection.state = Connection::State::writing;
    connection.phaseStart = Clock::now();
    connection.phaseBytes = 0;
    flush(connection);
}

// Does nothing for an unknown id. Within the class this name hides the system call, which is why
// descriptors are closed with a leading `::`.
void FrontEnd::close(std::uint64_t id)
{
    const auto found = m_connections.find(id);
    if (found == m_connections.end())
        return;
    Connection& connection = *found->second;
    if (connection.state == Connection::State::running) {
        // Its request still runs: the connection goes once its answer is back.
        connection.peerGone = true;
        return;
    }
    ::epoll_ctl(m_epoll, EPOLL_CTL_DEL, connection.fd, nullptr);
    ::close(connection.fd);
    release(connection);
    const auto count = m_perAddress.find(connection.address);
    if (count != m_perAddress.end() && --count->second <= 0)
        m_perAddress.erase(count);
    m_connections.erase(found);
}

// `bytes` is the wanted total, not an addition: a chunked body at 4096 bytes that grows to 10000
// adds 5904. On failure nothing changes, and what was held before stays held.
bool FrontEnd::reserve(Connection& connection, std::size_t bytes)
{
    if (bytes <= connection.reserved)
        return true;
    const std::size_t more = bytes - connection.reserved;
    std::size_t& byAddress = m_bufferedPerAddress[connection.address];
    if (m_buffered + more > m_limits.bufferedBytes || byAddress + more > m_limits.bufferedBytesPerAddress) {
        // The lookup above creates an entry at zero; it is removed again so that refused addresses
        // do not pile up in the map.
        if (byAddress == 0)
            m_bufferedPerAddress.erase(connection.address);
        return false;
    }
    m_buffered += more;
    byAddress += more;
    connection.reserved = bytes;
    return true;
}

// Can be called repeatedly: the reservation is zeroed, so close() after finish() or refuse() does
// not subtract it twice.
void FrontEnd::release(Connection& connection)
{
    if (connection.reserved == 0)
        return;
    m_buffered -= connection.reserved;
    const auto byAddress = m_bufferedPerAddress.find(connection.address);
    if (byAddress != m_bufferedPerAddress.end() && (byAddress->second -= connection.reserved) == 0)
        m_bufferedPerAddress.erase(byAddress);
    connection.reserved = 0;
}

FrontEnd::Clock::time_point FrontEnd::deadlineFor(const Connection& connection) const
{
    switch (connection.state) {
    case Connection::State::head:
        return connection.phaseStart + m_limits.headTimeout;
    case Connection::State::body:
    case Connection::State::writing:
        // Bytes moved buy time. With the defaults, 1 MiB adds 1048576 * 1000 / 16384 = 64000 ms to
        // the 10 s, so the deadline is 74 s after the phase began. The max() guards against
        // dividing by zero.
        return connection.phaseStart + m_limits.headTimeout
            + std::chrono::milliseconds(
                connection.phaseBytes * 1000 / std::max<std::size_t>(1, m_limits.slowestBytesPerSecond));
    case Connection::State::waiting:
        return connection.waitUntil;
    case Connection::State::draining:
        return connection.phaseStart + linger;
    case Connection::State::running:
        break;
    }
    // A running request has no deadline here, as its thread cannot be interrupted.
    return Clock::time_point::max();
}

void FrontEnd::checkDeadlines()
{
    const auto now = Clock::now();
    std::vector<std::uint64_t> late;
    for (auto& [id, connection] : m_connections) {
        if (deadlineFor(*connection) > now)
            continue;
        // A wait that runs out is not an error: the request runs once more, without leave to wait,
        // to produce its answer.
        if (connection->state == Connection::State::waiting)
            dispatch(*connection, false);
        else
            late.push_back(id);
    }
    for (const std::uint64_t id : late)
        close(id);
}

} // namespace quillora::backend
