/*
 * Hashes and checks passwords with libsodium, letting at most four computations run at once across
 * the process. Both functions take a GatePass, which waits for a free place and gives it back on
 * leaving the scope.
 */
#include "crypto/password.h"

#include "crypto/encoding.h"

#include <sodium.h>

#include <condition_variable>
#include <mutex>
#include <stdexcept>

namespace quillora::backend {

namespace {

// Bounds the number of hashes in flight (each takes memLimit bytes).
class HashGate {
public:
    void enter()
    {
        std::unique_lock lock(m_mutex);
        m_free.wait(lock, [this] { return m_running < maxRunning; });
        ++m_running;
    }
    void leave()
    {
        {
            std::lock_guard lock(m_mutex);
            --m_running;
        }
        // One place was freed, so waking one waiter is enough; the lock is released first so that
        // it can proceed at once.
        m_free.notify_one();
    }

private:
    // At the default cost of 19 MiB, four hashes hold about 76 MiB.
    static constexpr int maxRunning = 4;
    std::mutex m_mutex;
    std::condition_variable m_free;
    int m_running = 0;
};

HashGate& gate()
{
    static HashGate instance;
    return instance;
}

// The destructor frees the place even when hashPassword() throws; a lost place would shrink the
// limit for good.
struct GatePass {
    GatePass() { gate().enter(); }
    ~GatePass() { gate().leave(); }
    GatePass(const GatePass&) = delete;
    GatePass& operator=(const GatePass&) = delete;
};

} // namespace

std::string hashPassword(std::string_view password, const PasswordCost& cost)
{
    randomBytes(0); // initialises libsodium
    char out[crypto_pwhash_STRBYTES];
    GatePass pass;
    if (crypto_pwhash_str_alg(
            out, password.data(), password.size(), cost.opsLimit, cost.memLimit, crypto_pwhash_ALG_ARGON2ID13)
        != 0)
        throw std::runtime_error("password hashing ran out of memory");
    return out;
}

bool verifyPassword(std::string_view hash, std::string_view password)
{
    randomBytes(0);
    // libsodium expects a NUL-terminated hash, which a string_view does not promise. The costs are
    // read from the hash itself.
    const std::string terminated(hash);
    GatePass pass;
    return crypto_pwhash_str_verify(terminated.c_str(), password.data(), password.size()) == 0;
}

} // namespace quillora::backend
