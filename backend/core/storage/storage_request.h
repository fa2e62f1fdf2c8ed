#pragma once

#include <httplib.h>

#include <QJsonObject>

#include <cstdint>
#include <string>

namespace quillora::backend {

// The JSON object of a storage request's body (EntityTooLarge over `limit`, InvalidRequest when not an object).
QJsonObject storageJsonBody(const httplib::Request& request, std::int64_t limit);

// An object name with each segment percent-encoded, for the addresses the service hands out.
std::string encodeSegments(const std::string& path);

// Content-Disposition for a download that asked for one (`?download` or `?download=<file name>`); empty
// otherwise. The name defaults to the object's last segment.
std::string downloadDisposition(const httplib::Request& request, const std::string& path);

} // namespace quillora::backend
