#pragma once

#include "http/caller.h"

#include <httplib.h>

#include <filesystem>
#include <string>
#include <vector>

namespace quillora::backend {

class Database;
class Gateway;
class Keys;
class Policy;
struct Settings;

// /storage/v1: the buckets as folders under the data folder, object metadata in the database, uploads with
// upsert and cache control, downloads, signed addresses (HMAC-signed tokens with an expiry), removal and
// listing. Object names are checked against escaping their bucket; objects are limited in size by the settings.
class StorageService {
public:
    StorageService(
        Database& database, const Policy& policy, const Keys& keys, const Gateway& gateway, const Settings& settings);

    void mount(httplib::Server& server);

    static const std::vector<std::string>& buckets();

private:
    struct Target;

    void upload(const httplib::Request& request, httplib::Response& response, bool alwaysUpsert);
    void download(const httplib::Request& request, httplib::Response& response);
    void sign(const httplib::Request& request, httplib::Response& response);
    void signMany(const httplib::Request& request, httplib::Response& response);
    void fetchSigned(const httplib::Request& request, httplib::Response& response);
    void removeOne(const httplib::Request& request, httplib::Response& response);
    void removeMany(const httplib::Request& request, httplib::Response& response);
    void list(const httplib::Request& request, httplib::Response& response);

    Caller requireCaller(const httplib::Request& request) const;
    Target target(const httplib::Request& request) const;
    std::filesystem::path fileOf(const std::string& bucket, const std::string& path) const;
    std::string signedUrl(const std::string& bucket, const std::string& path, std::int64_t expiresIn) const;
    void sendObject(const std::string& bucket, const std::string& path, httplib::Response& response) const;

    Database& m_database;
    const Policy& m_policy;
    const Gateway& m_gateway;
    const Settings& m_settings;
    std::string m_signingKey;
    std::filesystem::path m_root;
};

} // namespace quillora::backend
