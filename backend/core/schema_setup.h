#pragma once

namespace quillora::backend {

class Catalog;
class Connection;

// Brings the server's file to the catalogue's layout (new tables, new columns, indexes) and creates the
// internal tables of auth and storage.
void setUpSchema(Connection& connection, const Catalog& catalog);

} // namespace quillora::backend
