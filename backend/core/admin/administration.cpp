#include "admin/administration.h"

#include "auth/auth_error.h"
#include "auth/auth_service.h"
#include "catalog/catalog.h"
#include "crypto/encoding.h"
#include "data/demo/demo_school.h"
#include "db/database.h"
#include "server.h"

#include <QVariant>

#include <map>
#include <stdexcept>

namespace quillora::backend {

namespace {

SqlValue sqlValue(const QVariant& value)
{
    if (value.isNull())
        return std::monostate {};
    switch (value.typeId()) {
    case QMetaType::Bool:
        return std::int64_t(value.toBool() ? 1 : 0);
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return std::int64_t(value.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float:
        return value.toDouble();
    default:
        return value.toString().toStdString();
    }
}

// A password of 16 characters from an alphabet without look-alikes.
std::string generatedPassword()
{
    static const std::string alphabet = "abcdefghijkmnpqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789";
    std::string password;
    for (const unsigned char byte : randomBytes(16))
        password.push_back(alphabet[byte % alphabet.size()]);
    return password;
}

std::string accountFor(Backend& backend, const std::string& email, const std::string& password)
{
    try {
        return backend.auth().createConfirmedUser(email, password);
    } catch (const AuthError& error) {
        if (error.code() != "user_already_exists")
            throw;
        backend.auth().setPassword(email, password);
        return backend.database().read(
            [&](Connection& connection) { return backend.auth().accounts().userByEmail(connection, email)->id; });
    }
}

} // namespace

std::string createOperator(Backend& backend, const std::string& email, const std::string& password)
{
    const std::string uid = accountFor(backend, email, password);
    backend.database().write([&](Connection& connection) {
        auto person = connection.scalar("SELECT id FROM person WHERE auth_user_id = ?1", {uid});
        std::string personId = person ? std::get<std::string>(*person) : randomUuid();
        if (!person) {
            connection.prepare("INSERT INTO person (id, auth_user_id, full_name, email) VALUES (?1, ?2, ?3, ?4)")
                .bindAll({personId, uid, email.substr(0, email.find('@')), email})
                .run();
        }
        connection
            .prepare(
                "INSERT INTO platform_user (person_id, role) VALUES (?1, 'super_admin') ON CONFLICT (person_id) DO "
                "UPDATE SET role = 'super_admin'")
            .bind(1, personId)
            .run();
    });
    return "operator " + email + " (super_admin) is ready";
}

std::optional<std::vector<DemoAccount>> initDemo(Backend& backend)
{
    const bool empty = backend.database().read(
        [](Connection& connection) { return !connection.scalar("SELECT 1 FROM school LIMIT 1"); });
    if (!empty)
        return std::nullopt;
    demo::SchoolSize size;
    size.pupils = 400;
    size.classes = 12;
    size.subjects = 12;
    size.attendanceDays = 10;
    const demo::DemoSchool school = demo::generateSchool(size);

    const Catalog& catalog = backend.catalog();
    backend.database().write([&](Connection& connection) {
        for (const auto& table : school.tables) {
            const TableDef* def = catalog.table(table.name.toStdString());
            if (!def)
                throw std::logic_error(
                    "the demo school has a table the backend does not know: " + table.name.toStdString());
            std::string columns;
            std::string placeholders;
            for (int i = 0; i < table.columns.size(); ++i) {
                const std::string column = table.columns[i].toStdString();
                if (!def->column(column))
                    throw std::logic_error("unknown demo column " + def->name + "." + column);
                columns += (i ? ", " : "") + quoted(column);
                placeholders += (i ? ", ?" : "?") + std::to_string(i + 1);
            }
            const std::string sql
                = "INSERT INTO " + quoted(def->name) + " (" + columns + ") VALUES (" + placeholders + ")";
            for (const auto& row : table.rows) {
                std::vector<SqlValue> values;
                for (const auto& value : row)
                    values.push_back(sqlValue(value));
                connection.prepare(sql).bindAll(values).run();
            }
        }
    });

    std::vector<DemoAccount> accounts;
    const demo::GeneratedTable* people = school.table(u"person");
    const demo::GeneratedTable* roles = school.table(u"role_assignment");
    std::map<QString, QString> roleOf;
    if (roles) {
        const int person = int(roles->columns.indexOf(QStringLiteral("person_id")));
        const int role = int(roles->columns.indexOf(QStringLiteral("role")));
        for (const auto& row : roles->rows)
            roleOf.emplace(row[person].toString(), row[role].toString());
    }
    if (people) {
        const int email = int(people->columns.indexOf(QStringLiteral("email")));
        for (const auto& row : people->rows) {
            const QString personId = row[0].toString();
            if (email < 0 || row[email].toString().isEmpty() || !roleOf.count(personId))
                continue;
            DemoAccount account {
                row[email].toString().toStdString(), generatedPassword(), roleOf[personId].toStdString()};
            const std::string uid = accountFor(backend, account.email, account.password);
            backend.database().write([&](Connection& connection) {
                connection.prepare("UPDATE person SET auth_user_id = ?1 WHERE id = ?2")
                    .bindAll({uid, personId.toStdString()})
                    .run();
            });
            accounts.push_back(std::move(account));
        }
    }
    return accounts;
}

} // namespace quillora::backend
