#pragma once

#include <vector>

namespace quillora::backend {

// The backend's own tables (not on the device) and the backend-only columns of synced tables, in the compact
// form "name name:type ...": text unless ":integer", ":real", ":boolean" or ":json" follows a name.
struct BackendTableDecl {
    const char* name;
    const char* columns;
    std::vector<std::vector<const char*>> uniqueKeys;
};

struct ExtraColumnDecl {
    const char* table;
    const char* columns;
};

const std::vector<BackendTableDecl>& backendTableDecls();
const std::vector<ExtraColumnDecl>& extraColumnDecls();

} // namespace quillora::backend
