#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <chrono>
#include <memory>

namespace quillora::testing {

// Makes `process`, once started, end when the test's process ends, however it ends: a test that dies leaves no X
// server or program behind for ctest to wait on.
void endWithTheTest(QProcess& process);

// One demonstration account as `quillora-backend --init-demo` prints it: roles, sign-in code, e-mail, password.
struct DemoAccount {
    QString roles;
    QString code;
    QString email;
    QString password;
};

// quillora-backend as its own process, on a data folder of its own filled with the demonstration school.
class BackendProcess {
public:
    BackendProcess();
    ~BackendProcess();

    // Fills the empty store with the demonstration school (a copy of the one this build of the server seeded
    // today); the accounts it printed.
    QList<DemoAccount> initDemo();
    bool start();
    void stop();
    bool isRunning() const;

    QString url() const;
    QString publicKey() const;

private:
    QStringList dataArguments() const;
    // Copies the seeded folder into this one; what the seeding printed, or empty when it failed.
    QString seedDemo();

    QTemporaryDir m_data;
    int m_port = 0;
    std::unique_ptr<QProcess> m_process;
};

// The real program, build/bin/quillora, on an X display with an empty home folder of its own; its debug log
// is collected line by line.
class ApplicationProcess {
public:
    ApplicationProcess(const QString& display, const BackendProcess& backend);
    ~ApplicationProcess();

    bool start();
    // Ends the program as closing its window would (its home folder, and so its local database, stays).
    void stop();
    bool isRunning() const;
    // The program's home folder.
    QString homePath() const { return m_home.path(); }
    // Waits until the debug log holds a line containing `text`.
    bool waitForLog(const QString& text, std::chrono::milliseconds timeout);
    bool logged(const QString& text) const;
    // The first line of the log containing `text`, or empty.
    QString logLine(const QString& text) const;
    QStringList log() const { return m_lines; }
    // Where the program's prints go instead of a printer (QUILLORA_PRINT_CAPTURE_DIR), as "<title>.pdf".
    QString printFolder() const;

private:
    void readLog();

    QTemporaryDir m_home;
    QProcessEnvironment m_environment;
    std::unique_ptr<QProcess> m_process;
    QStringList m_lines;
    QByteArray m_partial;
    bool m_stopping = false;
};

} // namespace quillora::testing
