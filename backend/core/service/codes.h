#pragma once

#include <cstddef>
#include <string>

namespace quillora::backend {

class Connection;

// Random text from an alphabet of capitals and digits without look-alikes (no I, O, 0 or 1).
std::string randomCode(std::size_t length);

// Codes the service hands out, each unique where it is stored:
// a school code "K7QDMX"; a staff code of that school "K7QDMX-STF-001"; a parent code "PAR-K7QDMX";
// an organisation code "ORG-K7QDMX".
std::string newSchoolCode(Connection& connection);
std::string newStaffCode(Connection& connection, const std::string& schoolId, const std::string& schoolCode);
std::string newParentCode(Connection& connection);
std::string newOrganizationCode(Connection& connection);

} // namespace quillora::backend
