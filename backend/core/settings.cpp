/*
 * Builds the server's settings in layers: the defaults of the members, the settings file, the
 * environment, then the overrides given to `load`, each replacing what came before. The last three
 * go through one table of setters, which turns text into a value and throws std::invalid_argument
 * when it does not fit. The data directory is settled ahead of them all, because it says where the
 * file lies. An entry in the table is enough to make a setting known to the file, the environment
 * and the overrides at once.
 */
#include "settings.h"

#include <QStandardPaths>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <stdexcept>

namespace quillora::backend {

namespace {

std::string trimmed(const std::string& text)
{
    const auto first = text.find_first_not_of(" \t\r\n");
    // Blank text has no first character to keep, and `substr` would throw when given npos as its
    // start.
    if (first == std::string::npos)
        return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

std::int64_t parseInteger(const std::string& key, const std::string& value, std::int64_t minimum)
{
    std::size_t used = 0;
    std::int64_t number = 0;
    try {
        // `stoll` stops at the first character that is no digit and tells in `used` how far it
        // read. "80x" gives 80 with 2 of 3 characters used, so the test below refuses it.
        number = std::stoll(value, &used);
    } catch (const std::exception&) {
        // Text without a number and a number too large for 64 bits both throw; setting `used` to 0
        // sends them to the same message as the other bad values.
        used = 0;
    }
    if (used == 0 || used != value.size() || number < minimum)
        throw std::invalid_argument("setting " + key + ": \"" + value + "\" is not a valid number");
    return number;
}

bool parseBool(const std::string& key, const std::string& value)
{
    // Compared exactly as written, so "True" or "ON" is refused.
    if (value == "true" || value == "1" || value == "yes" || value == "on")
        return true;
    if (value == "false" || value == "0" || value == "no" || value == "off")
        return false;
    throw std::invalid_argument("setting " + key + ": \"" + value + "\" is not true or false");
}

using Setter = std::function<void(Settings&, const std::string& key, const std::string& value)>;

const std::map<std::string, Setter>& setters()
{
    // Built at the first call and shared from then on. The keys are the names used in the file and
    // the overrides, and the environment's names are derived from them. The setters are given the
    // key so that the parsers can name it in their messages.
    static const std::map<std::string, Setter> table = {
        {"data", [](Settings& s, const std::string&, const std::string& v) { s.dataDir = v; }},
        {"database", [](Settings& s, const std::string&, const std::string& v) { s.database = v; }},
        {"host", [](Settings& s, const std::string&, const std::string& v) { s.host = v; }},
        {"port",
            [](Settings& s, const std::string& k, const std::string& v) {
                s.port = int(parseInteger(k, v, 0));
                if (s.port > 65535)
                    throw std::invalid_argument("setting port: " + v + " is not a port");
            }},
        {"token_lifetime",
            [](Settings& s, const std::string& k, const std::string& v) {
                s.tokenLifetime = int(parseInteger(k, v, 1));
            }},
        {"storage_max_bytes",
            [](Settings& s, const std::string& k, const std::string& v) { s.storageMaxBytes = parseInteger(k, v, 1); }},
        {"json_max_bytes",
            [](Settings& s, const std::string& k, const std::string& v) { s.jsonMaxBytes = parseInteger(k, v, 1); }},
        {"max_rows",
            [](Settings& s, const std::string& k, const std::string& v) { s.maxRows = int(parseInteger(k, v, 1)); }},
        {"auto_confirm",
            [](Settings& s, const std::string& k, const std::string& v) { s.autoConfirm = parseBool(k, v); }},
        {"min_password_length",
            [](Settings& s, const std::string& k, const std::string& v) {
                s.minPasswordLength = int(parseInteger(k, v, 1));
            }},
        {"threads",
            [](Settings& s, const std::string& k, const std::string& v) { s.threads = int(parseInteger(k, v, 2)); }},
        {"head_timeout_ms",
            [](Settings& s, const std::string& k, const std::string& v) {
                s.headTimeoutMs = int(parseInteger(k, v, 100));
            }},
        {"connections_per_address",
            [](Settings& s, const std::string& k, const std::string& v) {
                s.connectionsPerAddress = int(parseInteger(k, v, 1));
            }},
        {"buffered_bytes",
            [](Settings& s, const std::string& k, const std::string& v) { s.bufferedBytes = parseInteger(k, v, 1); }},
        {"buffered_bytes_per_address",
            [](Settings& s, const std::string& k, const std::string& v) {
                s.bufferedBytesPerAddress = parseInteger(k, v, 1);
            }},
        {"mfa_challenge_lifetime",
            [](Settings& s, const std::string& k, const std::string& v) {
                s.mfaChallengeLifetime = int(parseInteger(k, v, 1));
            }},
        {"refresh_token_reuse_interval",
            [](Settings& s, const std::string& k, const std::string& v) {
                s.refreshTokenReuseInterval = int(parseInteger(k, v, 0));
            }},
        {"latest_version", [](Settings& s, const std::string&, const std::string& v) { s.latestVersion = v; }},
        {"minimum_supported_version",
            [](Settings& s, const std::string&, const std::string& v) { s.minimumSupportedVersion = v; }},
        {"download_url", [](Settings& s, const std::string&, const std::string& v) { s.downloadUrl = v; }},
        {"reset_code_lifetime",
            [](Settings& s, const std::string& k, const std::string& v) {
                s.resetCodeLifetime = int(parseInteger(k, v, 60));
            }},
        {"open_rate_window",
            [](Settings& s, const std::string& k, const std::string& v) {
                s.openRateWindow = int(parseInteger(k, v, 1));
            }},
        {"open_rate_per_address",
            [](Settings& s, const std::string& k, const std::string& v) {
                s.openRatePerAddress = int(parseInteger(k, v, 1));
            }},
        {"open_rate_per_identifier",
            [](Settings& s, const std::string& k, const std::string& v) {
                s.openRatePerIdentifier = int(parseInteger(k, v, 1));
            }},
        {"claim_rate_per_identifier",
            [](Settings& s, const std::string& k, const std::string& v) {
                s.claimRatePerIdentifier = int(parseInteger(k, v, 1));
            }},
        {"link_rate_per_school",
            [](Settings& s, const std::string& k, const std::string& v) {
                s.linkRatePerSchool = int(parseInteger(k, v, 1));
            }},
        {"link_rate_per_caller",
            [](Settings& s, const std::string& k, const std::string& v) {
                s.linkRatePerCaller = int(parseInteger(k, v, 1));
            }},
        {"statement_budget_ms",
            [](Settings& s, const std::string& k, const std::string& v) {
                // Zero is accepted here, as for write_budget_ms and refresh_token_reuse_interval;
                // the minimum handed to parseInteger decides this for each number.
                s.statementBudgetMs = int(parseInteger(k, v, 0));
            }},
        {"write_budget_ms",
            [](Settings& s, const std::string& k, const std::string& v) {
                s.writeBudgetMs = int(parseInteger(k, v, 0));
            }},
        {"mail_domain",
            [](Settings& s, const std::string& k, const std::string& v) {
                // It becomes part of every address handed out: letters, digits, hyphens and inner dots only.
                const bool plain = !v.empty() && v.front() != '.' && v.back() != '.'
                    && v.find("..") == std::string::npos && std::all_of(v.begin(), v.end(), [](char c) {
                           // The cast is needed because `isalnum` is undefined for a negative
                           // char, which a byte of a non-ASCII letter can be.
                           return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.';
                       });
                // "mail.example" passes; an empty text, ".example", "example." and "mail..example"
                // are refused, and the domain set before stays.
                if (!plain)
                    throw std::invalid_argument(k);
                s.mailDomain = v;
            }},
        {"password_ops_limit",
            [](Settings& s, const std::string& k, const std::string& v) {
                s.passwordCost.opsLimit = (unsigned long long)parseInteger(k, v, 1);
            }},
        {"password_mem_limit",
            [](Settings& s, const std::string& k, const std::string& v) {
                s.passwordCost.memLimit = std::size_t(parseInteger(k, v, 8192));
            }},
    };
    return table;
}

std::optional<std::string> environment(const std::string& key)
{
    std::string name = "QUILLORA_";
    // Only a to z are raised, whatever the locale, and the underscore stays: "max_rows" is read
    // from QUILLORA_MAX_ROWS.
    for (const char c : key)
        name.push_back(char(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c));
    // The one key whose variable does not follow from its name.
    if (key == "data")
        name = "QUILLORA_DATA_DIR";
    const char* value = std::getenv(name.c_str());
    // A variable set to empty text counts as not set, so it leaves the value of the earlier layers
    // in place.
    if (!value || !*value)
        return std::nullopt;
    return std::string(value);
}

} // namespace

std::string Settings::baseUrl() const
{
    // Put together at each call, so it follows a later change of host or port.
    return "http://" + host + ':' + std::to_string(port);
}

std::filesystem::path Settings::fileIn(const std::filesystem::path& dataDir)
{
    return dataDir / "backend.conf";
}

std::filesystem::path Settings::defaultDataDir()
{
    // GenericDataLocation is shared by the user's applications and has no application name in it,
    // so the folder added below keeps this data apart.
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return std::filesystem::path(base.toStdString()) / "quillora-backend";
}

bool Settings::apply(const std::string& key, const std::string& value)
{
    // An unknown key gives false and changes nothing, while a bad value throws from the setter;
    // `load` words the first case itself, differently for the file and for an override.
    const auto found = setters().find(key);
    if (found == setters().end())
        return false;
    found->second(*this, key, value);
    return true;
}

Settings Settings::load(const std::map<std::string, std::string>& overrides)
{
    Settings settings;
    // The first source found wins here, so the override is asked before the environment, the
    // reverse of the layers below, where the last one wins.
    if (const auto data = overrides.find("data"); data != overrides.end())
        settings.dataDir = data->second;
    else if (const auto fromEnvironment = environment("data"))
        settings.dataDir = *fromEnvironment;
    else
        settings.dataDir = defaultDataDir();

    // A file that cannot be opened yields no lines, so a missing one is no error and the defaults
    // stand.
    std::ifstream file(fileIn(settings.dataDir));
    std::string line;
    while (std::getline(file, line)) {
        line = trimmed(line);
        if (line.empty() || line.front() == '#')
            continue;
        // Split at the first '=', so a value may contain more of them: "download_url = x?a=b"
        // keeps "x?a=b".
        const auto equals = line.find('=');
        const std::string key = trimmed(line.substr(0, equals));
        // The test for npos must come first, as `equals + 1` would wrap to 0 and take the whole
        // line as the value. `data` is refused because the file was itself found through that
        // directory.
        if (equals == std::string::npos || key == "data" || !settings.apply(key, trimmed(line.substr(equals + 1))))
            throw std::invalid_argument("settings file: cannot read \"" + line + "\"");
    }
    // Goes through the table, not the environment, so a QUILLORA_ variable that matches no setting
    // is ignored, whereas an unknown key in the file or the overrides throws. `data` is passed
    // over because it was settled above.
    for (const auto& [key, setter] : setters()) {
        if (key == "data")
            continue;
        if (const auto value = environment(key))
            setter(settings, key, *value);
    }
    // Applied last, so an override wins: with port 8000 in the file, 9000 in the environment and
    // 9100 here, the result is 9100. An override of `data` only sets the same directory again.
    for (const auto& [key, value] : overrides) {
        if (!settings.apply(key, value))
            throw std::invalid_argument("unknown setting " + key);
    }
    return settings;
}

} // namespace quillora::backend
