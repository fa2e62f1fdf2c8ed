#pragma once

#include <QList>
#include <QString>

#include <QCoro/QCoroTask>

#include <exception>
#include <functional>
#include <optional>

namespace quillora::widgets {

// What an import page holds between its steps: the rows of the file read, the file's name, the message shown
// and whether an Import press is writing. The page words the messages; the session keeps them in step.
template <class Row> class ImportSession {
public:
    const QList<Row>& rows() const { return m_rows; }
    Row& row(int index) { return m_rows[index]; }
    const std::optional<QString>& fileName() const { return m_fileName; }
    const std::optional<QString>& message() const { return m_message; }
    bool isBusy() const { return m_busy; }

    // A file that could not be read: its message, the rows before it kept.
    void refuse(QString message) { m_message = std::move(message); }

    // A file read into rows, with what its reading says (nothing when it gave rows to look at).
    void read(QString fileName, QList<Row> rows, std::optional<QString> message)
    {
        m_fileName = std::move(fileName);
        m_rows = std::move(rows);
        m_message = std::move(message);
    }

    // Starts an Import press: the positions of the rows to write, those ready and not written yet; none while a
    // press is writing already.
    QList<int> start()
    {
        QList<int> pending;
        if (m_busy)
            return pending;
        for (qsizetype i = 0; i < m_rows.size(); ++i) {
            if (m_rows.at(i).ready())
                pending << int(i);
        }
        m_busy = !pending.isEmpty();
        return pending;
    }

    // Ends the press: after a failure its message, worded with the rows written before it, and the preview kept
    // so that a second press writes only the rest; otherwise the count written and an empty page.
    void finish(int written, const std::optional<QString>& failure, const std::function<QString(int, QString)>& partial,
        const std::function<QString(int)>& done)
    {
        m_busy = false;
        if (failure) {
            m_message = partial(written, *failure);
            return;
        }
        m_message = done(written);
        m_rows.clear();
        m_fileName.reset();
    }

private:
    QList<Row> m_rows;
    std::optional<QString> m_fileName;
    std::optional<QString> m_message;
    bool m_busy = false;
};

// How a run of writes ended: how many rows were written, and what stopped it, if anything did.
struct ImportRun {
    int written = 0;
    std::exception_ptr failure;
};

// Writes the rows at `pending` one after the other through `write`, which gets the row's position and a copy
// the run keeps (the run goes on when the page closes), stopping at the first failure; `written` hears of each
// row written.
template <class Row>
QCoro::Task<ImportRun> writeImportRows(QList<Row> rows, QList<int> pending,
    std::function<QCoro::Task<>(int index, Row& row)> write, std::function<void(int index)> written)
{
    ImportRun run;
    for (const int index : pending) {
        try {
            QCoro::Task<> step = write(index, rows[index]);
            co_await std::move(step);
        } catch (...) {
            run.failure = std::current_exception();
            break;
        }
        ++run.written;
        written(index);
    }
    co_return run;
}

} // namespace quillora::widgets
