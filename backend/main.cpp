// quillora-backend: the local stand-in for the hosted backend (auth, table REST, remote procedures, storage).
#include "admin/administration.h"
#include "admin/store_copy.h"
#include "data_folder_lock.h"
#include "db/open_database.h"
#include "keys.h"
#include "server.h"
#include "settings.h"

#include <QCoreApplication>

#include <algorithm>
#include <csignal>
#include <iomanip>
#include <iostream>
#include <map>
#include <pthread.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

using namespace quillora::backend;

namespace {

// A raw string, so its line breaks and indents are printed as they stand: to standard output for
// --help, to standard error after a bad option. Nothing ties it to the option loop in main; an
// option added there has to be described here by hand.
const char* const usage = R"(Usage: quillora-backend [options]
  --data DIR               data folder (also QUILLORA_DATA_DIR; default: a per-user folder)
  --port PORT              port on 127.0.0.1 (also QUILLORA_PORT; default 54321)
  --database URL           keep the data in PostgreSQL (postgresql://…; also QUILLORA_DATABASE; default: SQLite
                           in the data folder)
  --copy-to URL            copy the data folder's SQLite store into an empty PostgreSQL database (postgresql://…),
                           then compare the rows of every table on both sides; exit code 0 when they agree
  --print-public-key       print the public client key of the data folder and exit
  --create-operator EMAIL  create a platform operator (role super_admin); the password is read from standard input
  --init-demo              fill an empty store with a verified demo school and print its passwords once
  --help                   show this text
Further settings come from DIR/backend.conf (key = value) and QUILLORA_<KEY> variables:
  token_lifetime, storage_max_bytes, json_max_bytes, max_rows, auto_confirm, min_password_length, threads,
  head_timeout_ms, connections_per_address,
  mfa_challenge_lifetime, refresh_token_reuse_interval, password_ops_limit, password_mem_limit,
  latest_version, minimum_supported_version, download_url (answered by GET /app/version),
  reset_code_lifetime, open_rate_window, open_rate_per_address, open_rate_per_identifier
)";

// Reads one line from standard input, which may be typed or piped. Only a terminal gets the prompt
// and has its echo turned off; piped input is read silently. When the input ends before any text,
// the result is an empty string, which the caller has to deal with.
std::string readPassword()
{
    const bool terminal = ::isatty(STDIN_FILENO);
    termios saved {};
    if (terminal) {
        // The prompt goes to standard error, so standard output carries only the command's result
        // and can be redirected.
        std::cerr << "Password: " << std::flush;
        ::tcgetattr(STDIN_FILENO, &saved);
        // Echo is cleared in a copy, keeping the settings read above unchanged for putting the
        // terminal back after the line is read.
        termios hidden = saved;
        hidden.c_lflag &= ~tcflag_t(ECHO);
        ::tcsetattr(STDIN_FILENO, TCSANOW, &hidden);
    }
    std::string password;
    std::getline(std::cin, password);
    if (terminal) {
        ::tcsetattr(STDIN_FILENO, TCSANOW, &saved);
        // The Enter key was not echoed either, so without this the next output would continue on
        // the prompt's line.
        std::cerr << std::endl;
    }
    // getline drops only the '\n': a piped line "abc\r\n" arrives as "abc\r", and the '\r' would
    // otherwise become part of the password.
    if (!password.empty() && password.back() == '\r')
        password.pop_back();
    return password;
}

// Copies the folder's SQLite store while no server uses it and prints how both stores compare.
int copyStoreTo(const Settings& settings, const std::string& target)
{
    if (!isPostgresUrl(target)) {
        std::cerr << "quillora-backend: --copy-to takes a PostgreSQL address (postgresql://…)" << std::endl;
        return 2;
    }
    // Held until the function returns, so it covers both the copying and the comparison. It is
    // taken outside the try: an exception from it goes to main's handler.
    const DataFolderLock lock(settings.dataDir, FolderUse::storeInside);
    try {
        const StoreComparison comparison = copyStore(sqliteStoreIn(settings.dataDir), target);
        std::cout << "Copied " << sqliteStoreIn(settings.dataDir).string() << " into " << shownAddress(target) << ":\n"
                  << comparison.report() << std::flush;
        // A finished copy whose rows differ still exits with 1, so a script can rely on the code
        // without reading the report.
        return comparison.agrees() ? 0 : 1;
    } catch (const CopyRefused& refusal) {
        std::cerr << "quillora-backend: " << refusal.what() << std::endl;
        return 1;
    }
}

} // namespace

// Reads the options, then runs a single mode and exits: print the key, copy the store, create an
// operator, fill the demo, or else serve. With several given, the first in that order wins:
// --create-operator together with --init-demo only creates the operator. Exit code 2 means a wrong
// command line, 1 a failure.
int main(int argc, char** argv)
{
    QCoreApplication::setApplicationName(QStringLiteral("quillora-backend"));
    std::map<std::string, std::string> overrides;
    bool printKey = false;
    bool demo = false;
    std::string operatorEmail;
    std::string copyTarget;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        // An option that needs a value but comes last matches no branch below and ends as "unknown
        // or incomplete".
        const bool hasValue = i + 1 < argc;
        // The name without its two dashes is the settings key: "--port 8080" stores "8080" under
        // "port". A repeated option keeps its last value.
        if ((argument == "--data" || argument == "--port" || argument == "--database") && hasValue)
            overrides[argument.substr(2)] = argv[++i];
        else if (argument == "--create-operator" && hasValue)
            operatorEmail = argv[++i];
        else if (argument == "--copy-to" && hasValue)
            copyTarget = argv[++i];
        else if (argument == "--print-public-key")
            printKey = true;
        else if (argument == "--init-demo")
            demo = true;
        else if (argument == "--help" || argument == "-h") {
            std::cout << usage;
            return 0;
        } else {
            std::cerr << "quillora-backend: unknown or incomplete option " << argument << "\n" << usage;
            return 2;
        }
    }
    try {
        const Settings settings = Settings::load(overrides);
        if (printKey) {
            std::cout << Keys::loadOrCreate(settings.dataDir).publicKey() << std::endl;
            return 0;
        }
        if (!copyTarget.empty())
            return copyStoreTo(settings, copyTarget);
        // Signals are taken by one thread that stops the server, so requests in flight can finish.
        sigset_t signals;
        sigemptyset(&signals);
        sigaddset(&signals, SIGINT);
        sigaddset(&signals, SIGTERM);
        // Must come before the backend and any thread it starts: new threads inherit the mask, and
        // one left without it could receive the signal and end the process at once by the default
        // action.
        pthread_sigmask(SIG_BLOCK, &signals, nullptr);

        Backend backend(settings);
        if (!operatorEmail.empty()) {
            const std::string password = readPassword();
            std::cout << createOperator(backend, operatorEmail, password) << std::endl;
            return 0;
        }
        if (demo) {
            const auto accounts = initDemo(backend);
            if (!accounts) {
                std::cout << "The store already holds a school; nothing was added." << std::endl;
                return 0;
            }
            // Column widths come from a first pass over the accounts: with roles of 7 and 11
            // characters the width is 11, and the shorter is padded by 4. setw holds for one
            // output only, so it is repeated for each column.
            std::size_t roleWidth = 0;
            std::size_t codeWidth = 0;
            for (const auto& account : *accounts) {
                roleWidth = std::max(roleWidth, account.role.size());
                codeWidth = std::max(codeWidth, account.code.size());
            }
            std::cout << "Demo school created. Sign in with the code, the e-mail or a parent's phone; the passwords "
                         "are shown only now:\n";
            for (const auto& account : *accounts)
                std::cout << "  " << std::left << std::setw(int(roleWidth)) << account.role << "  "
                          << std::setw(int(codeWidth)) << account.code << "  " << account.email << "  "
                          << account.password << "\n";
            std::cout << std::flush;
            return 0;
        }
        backend.bind();
        // Detached, since serve may also return without a signal and joining would then wait
        // forever. The signal set is captured by value, the backend by reference.
        std::thread([&backend, signals] {
            int received = 0;
            sigwait(&signals, &received);
            std::cerr << "quillora-backend: stopping" << std::endl;
            backend.stop();
        }).detach();
        std::cerr << "quillora-backend: listening on " << backend.baseUrl() << " (data: " << settings.dataDir.string()
                  << ")" << std::endl;
        // Holds the main thread while serving; the signal thread's stop is what lets it return,
        // after which the backend is destroyed on leaving the block.
        backend.serve();
        return 0;
    } catch (const std::exception& error) {
        std::cerr << "quillora-backend: " << error.what() << std::endl;
        return 1;
    }
}
