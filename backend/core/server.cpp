#include "server.h"

#include "auth/auth_service.h"
#include "auth/live_sessions.h"
#include "catalog/catalog.h"
#include "db/database.h"
#include "db/statement_budget.h"
#include "enrolment/current_enrolment.h"
#include "http/gateway.h"
#include "http/http_util.h"
#include "keys.h"
#include "policy/policy.h"
#include "rest/rest_service.h"
#include "rpc/rpc_registry.h"
#include "schema_setup.h"
#include "service/product_service.h"
#include "storage/storage_service.h"
#include "sync/op_log.h"
#include "sync/sync_service.h"

#include <httplib.h>

#include <sys/socket.h>

#include <algorithm>
#include <chrono>
#include <iostream>
#include <stdexcept>

namespace quillora::backend {

struct Backend::Services {
    explicit Services(Backend& backend)
        : sessions(*backend.m_database)
        , gateway(*backend.m_keys, sessions)
        , rest(*backend.m_database, Catalog::standard(), *backend.m_policy, *backend.m_procedures, gateway,
              backend.m_settings)
        , auth(*backend.m_database, *backend.m_keys, gateway, backend.m_settings)
        , storage(*backend.m_database, *backend.m_policy, *backend.m_keys, gateway, backend.m_settings)
        , opLog(std::make_shared<OpLog>(*backend.m_database, Catalog::standard(), *backend.m_policy))
        , sync(*backend.m_database, *backend.m_policy, gateway, opLog)
        , product(*backend.m_database, auth, *backend.m_keys, gateway, backend.m_settings)
    {
        backend.m_database->addObserver(opLog);
    }

    LiveSessions sessions;
    Gateway gateway;
    RestService rest;
    AuthService auth;
    StorageService storage;
    std::shared_ptr<OpLog> opLog;
    SyncService sync;
    ProductService product;
};

namespace {

// The HTTP library listens with a queue of 5 pending connections; a burst of clients connecting at once then
// loses some of them. After binding, the queue is widened to the system's maximum.
class WideServer : public httplib::Server {
public:
    void widenBacklog() { ::listen(svr_sock_, SOMAXCONN); }
};

// Requests no service answers, bodies over the transport's limit and unexpected failures still get JSON.
void installFallbacks(httplib::Server& server)
{
    server.set_error_handler(httplib::Server::HandlerWithResponse([](const httplib::Request&,
                                                                      httplib::Response& response) {
        if (!response.body.empty() || response.status == 204 || response.status == 304)
            return httplib::Server::HandlerResponse::Unhandled;
        if (response.status == 416)
            sendJson(response, 416,
                R"({"code":"PGRST103","message":"Requested range not satisfiable","details":"Page with the limit and offset parameters.","hint":null})");
        else if (response.status == 413)
            sendJson(
                response, 413, R"({"code":"54000","message":"Request body too large","details":null,"hint":null})");
        else if (response.status == 404)
            sendJson(response, 404, R"({"code":"404","message":"Not found","details":null,"hint":null})");
        else
            sendJson(response, response.status,
                R"({"code":")" + std::to_string(response.status)
                    + R"(","message":"The request could not be served","details":null,"hint":null})");
        return httplib::Server::HandlerResponse::Handled;
    }));
    server.set_exception_handler([](const httplib::Request& request, httplib::Response& response,
                                     std::exception_ptr error) {
        std::string what = "unknown error";
        try {
            if (error)
                std::rethrow_exception(error);
        } catch (const std::exception& exception) {
            what = exception.what();
        } catch (...) {
        }
        std::cerr << "quillora-backend: " << request.method << ' ' << request.path << " failed: " << what << std::endl;
        sendJson(response, 500, R"({"code":"XX000","message":"internal server error","details":null,"hint":null})");
    });
}

} // namespace

Backend::Backend(Settings settings)
    : m_settings(std::move(settings))
{
    statement_budget::setLimit(std::chrono::milliseconds(m_settings.statementBudgetMs));
    m_keys = std::make_unique<Keys>(Keys::loadOrCreate(m_settings.dataDir));
    m_database = std::make_unique<Database>(m_settings.dataDir / "backend.sqlite3");
    m_database->write([](Connection& connection) { setUpSchema(connection, Catalog::standard()); });
    m_policy = std::make_unique<Policy>(Catalog::standard());
    m_procedures = std::make_unique<RpcRegistry>();
    registerStandardProcedures(*m_procedures);
    registerAdmissionProcedures(*m_procedures);
    registerRestoreProcedures(*m_procedures);
    m_http = std::make_unique<WideServer>();
    m_services = std::make_unique<Services>(*this);
    m_database->write([](Connection& connection) { runDataMigrations(connection); });

    const int threads = m_settings.threads;
    m_http->new_task_queue = [threads] { return new httplib::ThreadPool(std::size_t(threads)); };
    m_http->set_payload_max_length(
        std::size_t(std::max(m_settings.storageMaxBytes, m_settings.jsonMaxBytes)) + (1u << 20));
    m_http->set_keep_alive_max_count(100000);
    // Address reuse lets a restart bind at once; port sharing is left off, so a second server on the same port
    // fails to start instead of splitting the requests with the first.
    m_http->set_socket_options([](int socket) {
        const int on = 1;
        ::setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    });
    m_http->set_tcp_nodelay(true); // small answers on kept-alive connections must not wait for delayed ACKs
    installFallbacks(*m_http);
    m_services->rest.mount(*m_http);
    m_services->auth.mount(*m_http);
    m_services->storage.mount(*m_http);
    m_services->sync.mount(*m_http);
    m_services->product.mount(*m_http);
}

Backend::~Backend()
{
    stop();
    if (m_thread.joinable())
        m_thread.join();
}

const Catalog& Backend::catalog() const
{
    return Catalog::standard();
}

AuthService& Backend::auth()
{
    return m_services->auth;
}

void Backend::bind()
{
    if (m_bound)
        return;
    if (m_settings.port == 0) {
        const int port = m_http->bind_to_any_port(m_settings.host);
        if (port <= 0)
            throw std::runtime_error("cannot listen on " + m_settings.host);
        m_settings.port = port;
    } else if (!m_http->bind_to_port(m_settings.host, m_settings.port)) {
        throw std::runtime_error("cannot listen on " + m_settings.baseUrl() + " (is another server running?)");
    }
    static_cast<WideServer&>(*m_http).widenBacklog();
    m_bound = true;
}

void Backend::serve()
{
    bind();
    m_http->listen_after_bind();
}

void Backend::start()
{
    bind();
    m_thread = std::thread([this] { m_http->listen_after_bind(); });
    while (!m_http->is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void Backend::stop()
{
    if (m_http)
        m_http->stop();
}

} // namespace quillora::backend
