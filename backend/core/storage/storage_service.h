#pragma once

#include "http/caller.h"

#include <httplib.h>

#include <QJsonObject>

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
// upsert and cache control, downloads, signed addresses (HMAC-signed tokens with an expiry) for downloads and
// uploads, moves and copies, object information, removal, listing and the bucket reads. Object names are checked
// against escaping their bucket; objects are limited in size by the settings. Every route asks the policy.
class StorageService {
public:
    StorageService(
        Database& database, const Policy& policy, const Keys& keys, const Gateway& gateway, const Settings& settings);

    void mount(httplib::Server& server);

    static const std::vector<std::string>& buckets();

private:
    // Removes the uploads a stopped server left half written.
    void sweepUploadLeftovers() const;
    // An object a request names: its bucket and its bucket-relative path.
    struct Target {
        std::string bucket;
        std::string path;
    };

    void upload(const httplib::Request& request, httplib::Response& response, bool alwaysUpsert);
    void download(const httplib::Request& request, httplib::Response& response);
    void sign(const httplib::Request& request, httplib::Response& response);
    void signMany(const httplib::Request& request, httplib::Response& response);
    void fetchSigned(const httplib::Request& request, httplib::Response& response);
    void removeOne(const httplib::Request& request, httplib::Response& response);
    void removeMany(const httplib::Request& request, httplib::Response& response);
    void list(const httplib::Request& request, httplib::Response& response);
    // object_transfers.cpp
    void move(const httplib::Request& request, httplib::Response& response);
    void copy(const httplib::Request& request, httplib::Response& response);
    void info(const httplib::Request& request, httplib::Response& response);
    // signed_uploads.cpp
    void signUpload(const httplib::Request& request, httplib::Response& response);
    void uploadSigned(const httplib::Request& request, httplib::Response& response);
    // bucket_reads.cpp
    void listBuckets(const httplib::Request& request, httplib::Response& response);
    void getBucket(const httplib::Request& request, httplib::Response& response);
    void refuseBucketChange(const httplib::Request& request, httplib::Response& response);
    QJsonObject bucketJson(const std::string& name) const;

    Caller requireCaller(const httplib::Request& request) const;
    Target target(const httplib::Request& request) const;
    Target checkedTarget(const std::string& bucket, const std::string& path) const;
    std::filesystem::path fileOf(const std::string& bucket, const std::string& path) const;
    std::string signedUrl(const std::string& bucket, const std::string& path, std::int64_t expiresIn) const;
    // The claims of the request's `token`, signed with `key` for this object (InvalidJWT, InvalidSignature).
    QJsonObject signedClaims(const httplib::Request& request, const std::string& key, const Target& where) const;
    void sendObject(const std::string& bucket, const std::string& path, httplib::Response& response,
        const std::string& disposition = {}) const;
    // Stores the request's content (raw or one multipart file) at `where` for `writer`, under the writer's
    // rights; Duplicate when an object is there and `upsert` is false. The object's id.
    std::string store(const httplib::Request& request, const Target& where, const Caller& writer, bool upsert);
    // The transfer of move and copy: the source under read (and, for a move, delete) rights, the destination
    // under insert rights, both checked in the transaction that makes the change.
    enum class Transfer { move, copy };
    QJsonObject transfer(const httplib::Request& request, Transfer kind);

    Database& m_database;
    const Policy& m_policy;
    const Gateway& m_gateway;
    const Settings& m_settings;
    std::string m_signingKey;
    std::string m_uploadSigningKey;
    std::filesystem::path m_root;
};

} // namespace quillora::backend
