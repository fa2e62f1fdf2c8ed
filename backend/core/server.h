#pragma once

#include "settings.h"

#include <cstdint>
#include <memory>
#include <thread>

namespace httplib {
class Server;
}

namespace quillora::backend {

struct Admission;
class FrontEnd;
class RequestRouter;
struct RequestHead;

class AuthService;
class Catalog;
class DataFolderLock;
class Database;
class Keys;
class OnlinePayments;
class Policy;
class RpcRegistry;

// The whole stand-in: its data folder, its database and the HTTP services under one address.
class Backend {
public:
    explicit Backend(Settings settings);
    ~Backend();
    Backend(const Backend&) = delete;
    Backend& operator=(const Backend&) = delete;

    // Binds the address (port 0 picks a free one); throws std::runtime_error when it cannot.
    void bind();
    // Serves until stop(); bind() first.
    void serve();
    // bind() and serve() on a thread of its own.
    void start();
    // Stops serving; open requests finish first (waiting pulls answer at once). Safe from any thread, also more
    // than once.
    void stop();

    int port() const { return m_settings.port; }
    std::string baseUrl() const { return m_settings.baseUrl(); }
    const Settings& settings() const { return m_settings; }
    const Keys& keys() const { return *m_keys; }
    Database& database() { return *m_database; }
    const Catalog& catalog() const;
    const Policy& policy() const { return *m_policy; }
    RpcRegistry& procedures() { return *m_procedures; }
    AuthService& auth();
    // The stand-in payment gateway, whose schedule and schools tests set.
    OnlinePayments& payments();
    httplib::Server& http();
    // How many times a request (a long-polled pull) has begun to wait for news, so far.
    std::uint64_t waitsBegun() const;

private:
    struct Services;

    // Whether a request's head lets its body be read, and how much of it.
    Admission admit(const RequestHead& head) const;

    Settings m_settings;
    std::unique_ptr<DataFolderLock> m_folderLock;
    std::unique_ptr<Keys> m_keys;
    std::unique_ptr<Database> m_database;
    std::unique_ptr<Policy> m_policy;
    std::unique_ptr<RpcRegistry> m_procedures;
    std::unique_ptr<RequestRouter> m_http; // the handlers; the front end feeds them whole requests
    std::unique_ptr<Services> m_services;
    std::unique_ptr<FrontEnd> m_front;
    std::thread m_thread;
    bool m_bound = false;
};

} // namespace quillora::backend
