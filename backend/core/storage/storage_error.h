#pragma once

#include <httplib.h>

#include <stdexcept>
#include <string>

namespace quillora::backend {

// A refusal of the storage service: the real status goes in the body, the HTTP status is 400 (500 stays 500).
class StorageError : public std::runtime_error {
public:
    StorageError(int status, std::string code, std::string error, const std::string& message);

    void send(httplib::Response& response) const;

private:
    int m_status;
    std::string m_code;
    std::string m_error;
};

namespace storage_error {
StorageError notFound(); // NoSuchKey
StorageError noSuchBucket(); // NoSuchBucket
StorageError denied(); // AccessDenied, as the row-level rules refuse
StorageError duplicate(); // an object already there where one is written without upsert
} // namespace storage_error

} // namespace quillora::backend
