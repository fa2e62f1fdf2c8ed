/*
 * Makes accounts from the server's own side: one platform operator, or a whole demonstration
 * school with sign-ins for its people. Both paths go through accountFor, which yields an auth user
 * id, and that id is then written to auth_user_id of a person or student row. For the demo, the
 * generated tables are inserted first, demoAccounts then picks the people from the same in-memory
 * school, and each pick is turned into an account and linked to its row. That order matters,
 * because the linking is an UPDATE and needs the row to exist.
 */
#include "admin/administration.h"

#include "auth/auth_error.h"
#include "auth/auth_service.h"
#include "auth/contact_proof.h"
#include "catalog/catalog.h"
#include "crypto/encoding.h"
#include "data/demo/demo_school.h"
#include "db/database.h"
#include "policy/messaging_rules.h"
#include "policy/policy.h"
#include "server.h"

#include <QVariant>

#include <algorithm>
#include <map>
#include <set>
#include <stdexcept>

namespace quillora::backend {

namespace {

// Turns a generated cell into a value the store can bind. Booleans become 0 or 1, and types
// without a case of their own go in as text, so a QDate is stored in Qt's ISO form, such as
// 2025-09-01.
SqlValue sqlValue(const QVariant& value)
{
    // Checked before the type: an invalid variant would otherwise reach the default case and be
    // stored as an empty text instead of NULL.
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
    // 24 lower-case letters, 24 capitals and 8 digits make 56 characters. A random byte of 200
    // gives 200 % 56 = 32, which is 'J'.
    static const std::string alphabet = "abcdefghijkmnpqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789";
    std::string password;
    for (const unsigned char byte : randomBytes(16))
        password.push_back(alphabet[byte % alphabet.size()]);
    return password;
}

// Returns the id of the account for this address, making it if needed. When the address is taken,
// the account gets the new password but keeps its metadata, since the argument is used only on
// creation. Other auth errors pass through to the caller.
std::string accountFor(
    Backend& backend, const std::string& email, const std::string& password, const QJsonObject& metadata = {})
{
    try {
        return backend.auth().createConfirmedUser(email, password, metadata);
    } catch (const AuthError& error) {
        if (error.code() != "user_already_exists")
            throw;
        backend.auth().setPassword(email, password);
        // userByEmail trims and lower-cases the address itself, so the spelling used here need not
        // match the stored one.
        return backend.database().read(
            [&](Connection& connection) { return backend.auth().accounts().userByEmail(connection, email)->id; });
    }
}

// A demo account still to be made: what is shown, the row whose auth_user_id names it, and its place in the list.
struct PendingAccount {
    DemoAccount shown;
    // Joined into SQL text by initDemo, as a table name cannot be bound, so it must stay one of
    // these fixed names.
    const char* table = "person"; // or student
    std::string rowId;
    // Empty for staff; parents and pupils carry what portalMetadata builds.
    QJsonObject metadata;
    std::size_t rank = 0;
};

// Throws instead of returning null, so callers can hold the result as a reference. The reference
// points into the school and lives no longer than it.
const demo::GeneratedTable& tableOf(const demo::DemoSchool& school, QStringView name)
{
    const demo::GeneratedTable* table = school.table(name);
    if (!table)
        throw std::logic_error("the demo school has no table " + name.toString().toStdString());
    return *table;
}

// Cells are found by column name, as rows hold values by position only. An unknown column throws,
// because indexOf gives -1, which must not be used as an index.
QString cell(const demo::GeneratedTable& table, const QVariantList& row, const char* column)
{
    const qsizetype index = table.columns.indexOf(QLatin1String(column));
    if (index < 0)
        throw std::logic_error("the demo table " + table.name.toStdString() + " has no column " + column);
    return row[index].toString();
}

QJsonObject portalMetadata(const char* kind, const QString& fullName)
{
    return {{QStringLiteral("account_kind"), QLatin1String(kind)}, {QStringLiteral("full_name"), fullName}};
}

// Who gets an account: staff with a role and an e-mail (signing in by staff code), guardians with an e-mail
// (by e-mail or phone) and pupils with a school e-mail (by student code). Parents and pupils are left as their
// own sign-up leaves them: account kind parent or student, their children's or own rows reached through
// guardian_link and student.auth_user_id, no role in the school.
std::vector<PendingAccount> demoAccounts(const demo::DemoSchool& school)
{
    const auto& order = Policy::staffRoles();
    // A set of positions in staffRoles() drops repeated roles and keeps the rest sorted, so its
    // first element is the person's foremost role.
    std::map<QString, std::set<std::size_t>> ranksOf;
    const auto& roles = tableOf(school, u"role_assignment");
    for (const auto& row : roles.rows) {
        const auto found = std::find(order.begin(), order.end(), cell(roles, row, "role").toStdString());
        // Roles that staffRoles() does not list are passed over, and a person holding no other
        // role is not treated as staff below.
        if (found != order.end())
            ranksOf[cell(roles, row, "person_id")].insert(std::size_t(found - order.begin()));
    }
    std::map<QString, QString> staffCodes;
    const auto& employments = tableOf(school, u"staff_employment");
    // emplace keeps the first code met when a person has several employments.
    for (const auto& row : employments.rows)
        staffCodes.emplace(cell(employments, row, "person_id"), cell(employments, row, "staff_code"));
    std::set<QString> guardians;
    const auto& links = tableOf(school, u"guardian_link");
    for (const auto& row : links.rows)
        guardians.insert(cell(links, row, "guardian_person_id"));

    std::vector<PendingAccount> accounts;
    const auto& people = tableOf(school, u"person");
    for (const auto& row : people.rows) {
        const QString id = cell(people, row, "id");
        const std::string email = cell(people, row, "email").toStdString();
        if (email.empty())
            continue;
        // Tested before the guardian case, so a staff member who is also a guardian gets one
        // account, as staff.
        if (const auto ranks = ranksOf.find(id); ranks != ranksOf.end()) {
            std::string held;
            for (const std::size_t rank : ranks->second)
                held += (held.empty() ? "" : ",") + order[rank];
            // The lookup adds an empty entry for a person without an employment; the empty code is
            // then shown as "-".
            const std::string code = staffCodes[id].toStdString();
            accounts.push_back(
                {{email, {}, held, code.empty() ? "-" : code}, "person", id.toStdString(), {}, *ranks->second.begin()});
        } else if (guardians.count(id)) {
            // Ranks past the last staff role put parents after staff, and pupils one further. With
            // 5 staff roles, staff rank 0 to 4, parents 5 and pupils 6.
            accounts.push_back({{email, {}, "parent", cell(people, row, "phone").toStdString()}, "person",
                id.toStdString(), portalMetadata("parent", cell(people, row, "full_name")), order.size()});
        }
    }
    const auto& students = tableOf(school, u"student");
    for (const auto& row : students.rows) {
        const std::string email = cell(students, row, "school_email").toStdString();
        if (email.empty())
            continue;
        const QString name = cell(students, row, "first_name") + QLatin1Char(' ') + cell(students, row, "last_name");
        accounts.push_back({{email, {}, "student", cell(students, row, "student_code").toStdString()}, "student",
            cell(students, row, "id").toStdString(), portalMetadata("student", name), order.size() + 1});
    }
    return accounts;
}

} // namespace

// Can be repeated for the same address: the account gets the password again, the person row is
// reused and the platform_user row is updated. The account comes first because both the lookup and
// the new person row need its id.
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
    // A single school row is enough to refuse, before anything is generated or written.
    const bool empty = backend.database().read(
        [](Connection& connection) { return !connection.scalar("SELECT 1 FROM school LIMIT 1"); });
    if (!empty)
        return std::nullopt;
    demo::SchoolSize size;
    size.pupils = 400;
    size.classes = 12;
    size.subjects = 12;
    size.attendanceDays = 10;
    // The demonstration is set in the school year under way, so its calendar is current whenever it is made.
    size.today = QDate::currentDate();
    const demo::DemoSchool school = demo::generateSchool(size);

    const Catalog& catalog = backend.catalog();
    backend.database().write([&](Connection& connection) {
        for (const auto& table : school.tables) {
            // Table and column names go into the SQL text, so each must be known to the catalog
            // first. A mismatch between generator and schema throws here with the name at fault.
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
                // Placeholders are numbered from 1 while the loop counts from 0: three columns
                // give ?1, ?2, ?3, in the order in which each row holds its values.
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
        messaging_rules::keepEveryDefaultGroup(connection);
    });

    std::vector<PendingAccount> pending = demoAccounts(school);
    // Staff by their first role in the school's order, then the parents, then the pupils.
    std::stable_sort(pending.begin(), pending.end(),
        [](const PendingAccount& a, const PendingAccount& b) { return a.rank < b.rank; });
    std::vector<DemoAccount> accounts;
    for (auto& account : pending) {
        // Set on the shown account before accountFor is called, so the returned list carries the
        // very password the account was given.
        account.shown.password = generatedPassword();
        const std::string uid = accountFor(backend, account.shown.email, account.shown.password, account.metadata);
        // Runs after accountFor, which supplies the uid. Linking the row and recording the address
        // as proven share one write.
        backend.database().write([&](Connection& connection) {
            connection.prepare(std::string("UPDATE ") + account.table + " SET auth_user_id = ?1 WHERE id = ?2")
                .bindAll({uid, account.rowId})
                .run();
            // The demo's people hold the addresses the demo gives them, as if each had answered a mailed link.
            recordProvenEmail(connection, uid);
        });
        accounts.push_back(std::move(account.shown));
    }
    return accounts;
}

} // namespace quillora::backend
