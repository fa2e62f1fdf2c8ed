/*
 * Statements here are thin handles: each call passes its handle on to the connection that opened
 * it, whose virtual methods do the store's work. The order is bind, then step, then read columns,
 * which belong to the row just stepped to. The connection must outlive its statements, since a
 * statement's destructor hands the handle back through it.
 */
#include "db/database.h"

namespace quillora::backend {

std::optional<std::string> sqlText(const SqlValue& value)
{
    if (const auto* text = std::get_if<std::string>(&value))
        return *text;
    if (const auto* integer = std::get_if<std::int64_t>(&value))
        return std::to_string(*integer);
    if (const auto* real = std::get_if<double>(&value))
        return std::to_string(*real);
    return std::nullopt;
}

WriteOverBudget::WriteOverBudget(std::chrono::milliseconds budget, std::int64_t rowsChanged, std::int64_t rowsThatFit)
    : SqlError(SqlFault::interrupted, 0,
        "the write held the writer past its budget of " + std::to_string(budget.count()) + " ms")
    , m_budget(budget)
    , m_rowsChanged(rowsChanged)
    , m_rowsThatFit(rowsThatFit)
{
}

Statement::Statement(Statement&& other) noexcept
    : m_connection(other.m_connection)
    , m_handle(other.m_handle)
{
    // The moved-from statement must keep no handle, or both destructors would give the same one
    // back.
    other.m_handle = nullptr;
}

Statement::~Statement()
{
    if (m_handle)
        m_connection->giveBack(m_handle);
}

Statement& Statement::bind(int index, const SqlValue& value)
{
    m_connection->bindValue(m_handle, index, value);
    return *this;
}

Statement& Statement::bindAll(const std::vector<SqlValue>& values)
{
    // A statement may use only the first of a shared list of numbered values.
    const std::size_t used = std::size_t(m_connection->parameterCount(m_handle));
    // Parameters count from 1 and the vector from 0: values[0] goes to ?1. With three values and
    // two parameters the third is left out.
    for (std::size_t i = 0; i < values.size() && i < used; ++i)
        bind(int(i + 1), values[i]);
    return *this;
}

bool Statement::step()
{
    return m_connection->stepRow(m_handle);
}

void Statement::run()
{
    while (step()) { }
}

int Statement::columnCount() const
{
    return m_connection->columnCount(m_handle);
}

bool Statement::isNull(int column) const
{
    return m_connection->columnIsNull(m_handle, column);
}

std::int64_t Statement::integer(int column) const
{
    return m_connection->columnInteger(m_handle, column);
}

double Statement::real(int column) const
{
    return m_connection->columnReal(m_handle, column);
}

std::string Statement::text(int column) const
{
    return m_connection->columnText(m_handle, column);
}

SqlValue Statement::value(int column) const
{
    return m_connection->columnValue(m_handle, column);
}

std::optional<SqlValue> Connection::scalar(const std::string& sql, const std::vector<SqlValue>& values)
{
    Statement statement = prepare(sql);
    statement.bindAll(values);
    // No row gives nullopt, but a row whose first column is NULL gives a SqlValue, so callers can
    // tell the two apart.
    if (!statement.step())
        return std::nullopt;
    return statement.value(0);
}

} // namespace quillora::backend
