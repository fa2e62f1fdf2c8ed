/*
 * Puts the server together and runs its life from opening the store to closing it. The constructor
 * opens folder, keys and database, brings the schema up to date, builds the services, mounts them
 * on one router and sets the front end before it. The head of a request goes through admit(),
 * which can refuse it before its body is read. The router's fallbacks turn unanswered requests and
 * escaped exceptions into JSON. Writes, from this server or another process on the same database,
 * notify the front end so that waiting requests look again.
 */
#include "server.h"

#include "auth/auth_service.h"
#include "auth/live_sessions.h"
#include "catalog/catalog.h"
#include "data_folder_lock.h"
#include "db/database.h"
#include "db/open_database.h"
#include "db/statement_budget.h"
#include "enrolment/current_enrolment.h"
#include "http/front_end.h"
#include "http/gateway.h"
#include "http/http_util.h"
#include "keys.h"
#include "policy/messaging_rules.h"
#include "policy/policy.h"
#include "rest/rest_service.h"
#include "rpc/rpc_registry.h"
#include "schema_setup.h"
#include "service/online_payments.h"
#include "service/product_service.h"
#include "storage/storage_service.h"
#include "store_identity.h"
#include "sync/op_log.h"
#include "sync/sync_service.h"

#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <iostream>
#include <stdexcept>

namespace quillora::backend {

// The services hold on to one another, and C++ builds members in the order they are declared,
// whatever the initialiser list says. So sessions stands before gateway, gateway before the
// services that take it, auth before product and opLog before sync. Moving a declaration would
// hand a service something not yet built.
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
        , payments(*backend.m_database, *backend.m_policy, gateway, *backend.m_keys, backend.m_settings)
    {
        // The schema was set up before this point, so its statements do not pass the observer,
        // while the data migrations that follow in the constructor are written with it in place.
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
    OnlinePayments payments;
};

namespace {

// A multipart upload's boundaries and part headers around the stored object.
constexpr std::size_t uploadFraming = 1u << 20;

// The query parameter `apikey` of a request target, percent-decoded.
std::string apikeyParameter(const std::string& target)
{
    const std::size_t query = target.find('?');
    if (query == std::string::npos)
        return {};
    // The library's own parser splits and decodes the pairs, so "/rest/v1/x?a=1&apikey=k%2D1"
    // gives "k-1". A target without a query or without the parameter gives an empty text.
    httplib::Params params;
    httplib::detail::parse_query_text(target.substr(query + 1), params);
    const auto found = params.find("apikey");
    return found == params.end() ? std::string() : found->second;
}

// Requests no service answers, bodies over the transport's limit and unexpected failures still get JSON.
void installFallbacks(httplib::Server& server)
{
    server.set_error_handler(httplib::Server::HandlerWithResponse([](const httplib::Request&,
                                                                      httplib::Response& response) {
        // A body means a service has already written its own error, which must reach the caller
        // unchanged. 204 and 304 may not carry a body at all.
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
    // Catches what a handler lets escape. The exception is thrown again inside the function
    // because its type decides the answer: a full disk gives 503, everything else 500.
    server.set_exception_handler([](const httplib::Request& request, httplib::Response& response,
                                     std::exception_ptr error) {
        std::string what = "unknown error";
        try {
            if (error)
                std::rethrow_exception(error);
        } catch (const SqlError& exception) {
            // A full disk stops every route alike (a sign-in writes its session too): the caller may try again.
            if (exception.fault() == SqlFault::full) {
                sendJson(response, 503,
                    R"({"code":"53100","message":"could not extend file: no space left on device","details":null,"hint":null})");
                return;
            }
            what = exception.what();
        } catch (const std::exception& exception) {
            what = exception.what();
        } catch (...) {
        }
        // The real cause goes to the error stream only; the caller gets a fixed text, so table
        // names or paths in a message do not leave the server.
        std::cerr << "quillora-backend: " << request.method << ' ' << request.path << " failed: " << what << std::endl;
        sendJson(response, 500, R"({"code":"XX000","message":"internal server error","details":null,"hint":null})");
    });
}

} // namespace

// The order of these steps matters: each one uses what the earlier ones made, and the Services
// constructor dereferences database, keys, policy and procedures, so all four must exist by then.
Backend::Backend(Settings settings)
    : m_settings(std::move(settings))
{
    // Taken before the keys and the database are touched. With a PostgreSQL address the store lies
    // outside the folder, and the lock is told so.
    m_folderLock = std::make_unique<DataFolderLock>(
        m_settings.dataDir, isPostgresUrl(m_settings.database) ? FolderUse::storeElsewhere : FolderUse::storeInside);
    statement_budget::setLimit(std::chrono::milliseconds(m_settings.statementBudgetMs));
    statement_budget::setWriteLimit(std::chrono::milliseconds(m_settings.writeBudgetMs));
    m_keys = std::make_unique<Keys>(Keys::loadOrCreate(m_settings.dataDir));
    m_database = openDatabase(m_settings.database, m_settings.dataDir);
    claimDataFolder(*m_database, m_settings.dataDir);
    m_database->write([](Connection& connection) { setUpSchema(connection, Catalog::standard()); });
    m_policy = std::make_unique<Policy>(Catalog::standard());
    m_procedures = std::make_unique<RpcRegistry>();
    registerStandardProcedures(*m_procedures);
    registerAdmissionProcedures(*m_procedures);
    registerRestoreProcedures(*m_procedures);
    registerScholarshipProcedures(*m_procedures);
    registerMessagingProcedures(*m_procedures);
    m_http = std::make_unique<RequestRouter>();
    m_services = std::make_unique<Services>(*this);
    m_database->write([](Connection& connection) { runDataMigrations(connection); });
    // Every school and class has its default groups, whichever way it was made (a store copied in, an older store).
    m_database->write([](Connection& connection) { messaging_rules::keepEveryDefaultGroup(connection); });

    // One limit for the whole router, so it has to fit the largest body of any route: with 50 MiB
    // for storage and 10 MiB for JSON it is 51 MiB, the last one for the framing. admit() sets the
    // tighter limit of each request.
    m_http->set_payload_max_length(
        std::size_t(std::max(m_settings.storageMaxBytes, m_settings.jsonMaxBytes)) + uploadFraming);
    installFallbacks(*m_http);
    m_services->rest.mount(*m_http);
    m_services->auth.mount(*m_http);
    m_services->storage.mount(*m_http);
    m_services->sync.mount(*m_http);
    m_services->product.mount(*m_http);
    m_services->payments.mount(*m_http);
    // The front end is made further down, so the callback checks for it: a commit before then has
    // nobody to wake.
    m_services->opLog->onCommitted([this] {
        if (m_front)
            m_front->notifyWrite();
    });

    FrontEndLimits limits;
    limits.headTimeout = std::chrono::milliseconds(m_settings.headTimeoutMs);
    limits.connectionsPerAddress = m_settings.connectionsPerAddress;
    limits.bufferedBytes = std::size_t(m_settings.bufferedBytes);
    limits.bufferedBytesPerAddress = std::size_t(m_settings.bufferedBytesPerAddress);
    limits.threads = m_settings.threads;
    // Made after the services, because admit() asks the gateway among them. The callback
    // registered next can therefore use m_front without a check.
    m_front = std::make_unique<FrontEnd>(*m_http, limits, [this](const RequestHead& head) { return admit(head); });
    // Waiting pulls look again after another server's writes on the same database too.
    m_database->onOtherProcessWrites([this] { m_front->notifyWrite(); });
}

// Decides from the head alone. An empty refusal lets the request through, and bodyLimit then says
// how much body may be read.
Admission Backend::admit(const RequestHead& head) const
{
    Admission admission;
    // Without a '?' find() gives npos and substr() keeps the whole target.
    const std::string path = head.target.substr(0, head.target.find('?'));
    const std::string storageObjects = "/storage/v1/object/";
    const std::string signedUpload = storageObjects + "upload/sign/";
    const bool upload = (head.method == "POST" || head.method == "PUT") && path.rfind(storageObjects, 0) == 0;
    admission.bodyLimit = std::size_t(upload ? m_settings.storageMaxBytes + uploadFraming : m_settings.jsonMaxBytes);
    if (!head.hasBody())
        return admission;
    // A chunked body declares no length, so it cannot be refused here; for it only bodyLimit
    // counts.
    if (!head.chunked && head.contentLength > admission.bodyLimit) {
        admission.refusal = {413, R"({"code":"54000","message":"Request body too large","details":null,"hint":null})"};
        return admission;
    }
    // The services behind the public key refuse a body without it: so it is refused before it is read. A signed
    // upload carries its own token instead.
    const bool keyed = path.rfind("/rest/", 0) == 0 || path.rfind("/auth/v1/", 0) == 0
        || (path.rfind("/storage/v1/", 0) == 0 && !(head.method == "PUT" && path.rfind(signedUpload, 0) == 0));
    // The gateway's check takes a whole request, so a small one is built with nothing but the key.
    // The query parameter is used only when the header is empty.
    if (keyed) {
        httplib::Request request;
        request.headers.emplace("apikey", head.apikey);
        if (head.apikey.empty())
            request.params.emplace("apikey", apikeyParameter(head.target));
        httplib::Response response;
        // The gateway writes its refusal into the response, and status and body are carried over,
        // so the caller sees the same answer as from the service itself.
        if (m_services->gateway.refuseWithoutKey(request, response))
            admission.refusal = {response.status, response.body};
    }
    return admission;
}

// The callback from other processes goes first, so that it cannot reach a front end being taken
// down. The thread is joined before the log stops, as requests still finishing may write. The
// members then go in reverse order of declaration: front end, services, router, and the database
// after them.
Backend::~Backend()
{
    m_database->onOtherProcessWrites({});
    stop();
    if (m_thread.joinable())
        m_thread.join();
    m_services->opLog->stop();
}

const Catalog& Backend::catalog() const
{
    return Catalog::standard();
}

httplib::Server& Backend::http()
{
    return *m_http;
}

std::uint64_t Backend::waitsBegun() const
{
    return m_front ? m_front->waitsBegun() : 0;
}

OnlinePayments& Backend::payments()
{
    return m_services->payments;
}

AuthService& Backend::auth()
{
    return m_services->auth;
}

// A second call does nothing, so serve() and start() can both call it. The port really bound
// replaces the one in the settings, which is how port() gives a usable number after asking for 0.
void Backend::bind()
{
    if (m_bound)
        return;
    m_settings.port = m_front->bind(m_settings.host, m_settings.port);
    m_bound = true;
}

void Backend::serve()
{
    bind();
    m_front->serve();
}

// Binding happens on the caller's thread, so a failure is thrown to the caller and not lost in the
// new thread. The function returns once the front end reports that it is running.
void Backend::start()
{
    bind();
    m_thread = std::thread([this] { m_front->serve(); });
    while (!m_front->running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void Backend::stop()
{
    if (m_front)
        m_front->stop();
}

} // namespace quillora::backend
