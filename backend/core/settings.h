#pragma once

#include "crypto/password.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

namespace quillora::backend {

// Everything the server can be told. Read, each later source overriding the earlier ones, from the defaults
// below, the file `backend.conf` in the data folder (lines `key = value`, `#` comments), the environment
// (`QUILLORA_` and the key in upper case, e.g. QUILLORA_TOKEN_LIFETIME) and the command line.
struct Settings {
    std::filesystem::path dataDir;
    // The store: empty for the SQLite file in the data folder, which then serves this server alone; or a
    // PostgreSQL database as postgresql://…, whose servers may share one data folder (its keys and stored files)
    // with each other but not with a server keeping its SQLite store there (see DataFolderLock).
    std::string database;
    std::string host = "127.0.0.1";
    int port = 54321; // 0 picks a free port
    int tokenLifetime = 3600; // seconds an access token lives
    std::int64_t storageMaxBytes = 50ll * 1024 * 1024; // largest stored object
    std::int64_t jsonMaxBytes = 4ll * 1024 * 1024; // largest JSON request body
    int maxRows = 1000; // rows a read answers at most
    bool autoConfirm = true; // sign-up signs the user in at once
    int minPasswordLength = 6;
    int threads = 64; // request threads; only whole requests reach them
    // Milliseconds a connection has for a whole request head (from its opening or its last answer).
    int headTimeoutMs = 10000;
    int connectionsPerAddress = 64; // open connections of one client address
    // Request bytes held in memory at once (bodies admitted and not yet answered), over all clients and per client
    // address; a body past either is refused before it is read.
    std::int64_t bufferedBytes = 512ll * 1024 * 1024;
    std::int64_t bufferedBytesPerAddress = 128ll * 1024 * 1024;
    int mfaChallengeLifetime = 300;
    // Seconds after a refresh during which its refresh token, sent again (a retry after a lost answer, two
    // processes sharing a session), answers with the session it was rotated into instead of ending the session.
    int refreshTokenReuseInterval = 10;
    PasswordCost passwordCost;

    // What GET /app/version announces; empty values are answered as null.
    std::string latestVersion;
    std::string minimumSupportedVersion;
    std::string downloadUrl;

    int resetCodeLifetime = 86400; // seconds a reset code issued by a school stays valid
    // The calls open without a token (resolving a login, redeeming a reset code) are limited per client
    // address and per identifier, each to so many calls in a sliding window of `openRateWindow` seconds.
    int openRateWindow = 600;
    int openRatePerAddress = 60;
    int openRatePerIdentifier = 10;
    // Claiming a staff or pupil record proves who one is by a phone or a date of birth, which are easy to try in
    // turn: so few tries per code are allowed in the same window.
    int claimRatePerIdentifier = 5;
    // A school's office links parents by a contact it typed: so many tries per school and per caller in the
    // same window, so that a school cannot sweep addresses or phones for accounts.
    int linkRatePerSchool = 60;
    int linkRatePerCaller = 30;
    // Milliseconds one SQL statement may work before it is stopped with 57014 (0: no limit).
    int statementBudgetMs = 3000;
    // Milliseconds one caller's bulk write (100 rows or more) may hold the single writer of the SQLite store, all
    // its statements together, before it is refused with 57014 naming the rows that fit (0: no limit). Another
    // caller's write waits at most about this long behind it.
    int writeBudgetMs = 100;

    // The mail domain of staff and pupil accounts: "<name>.<role>@<school short name>.<mailDomain>".
    std::string mailDomain = "example.org";

    // The address the server answers on, as clients reach it.
    std::string baseUrl() const;

    // The settings file inside a data folder.
    static std::filesystem::path fileIn(const std::filesystem::path& dataDir);
    // The per-user data folder used when neither --data nor QUILLORA_DATA_DIR names one.
    static std::filesystem::path defaultDataDir();

    // Reads the file of `dataDir` (when it exists) and the environment over the defaults, then applies
    // `overrides` (keys as in the file; "data" and "port" come from the command line). Throws
    // std::invalid_argument naming the key of a value that does not parse.
    static Settings load(const std::map<std::string, std::string>& overrides = {});

    // Applies one `key = value` setting; false for an unknown key.
    bool apply(const std::string& key, const std::string& value);
};

} // namespace quillora::backend
