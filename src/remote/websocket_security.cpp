/*
 * Implements the pre-shared-key security of the WebSocket API: challenge and response, per-session
 * keys, and encrypted, signed message envelopes. A challenge from GenerateChallenge waits in a
 * timed table until VerifyChallengeResponse consumes it. If the answer equals HMAC-SHA256(psk,
 * challenge), it derives a session key and files it under a new random session id.
 * CreateSecureMessage and ParseSecureMessage then wrap and unwrap text for that id as AES-256-GCM
 * output in hexadecimal, signed by an HMAC over that hex text with the same session key. Two
 * mutexes guard the challenge table and the session table; each lookup copies what it needs out so
 * that no cryptography runs under a lock.
 */
#include "remote/websocket_security.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <array>
#include <climits>
#include <stdexcept>
#include <utility>

namespace vivozezaz {

namespace {

// 32 random bytes give a 64-character hex challenge; 16 bytes give a 32-character hex session id.
constexpr std::size_t kChallengeBytes = 32;
constexpr std::size_t kSessionIdBytes = 16;
// AES-256 needs a 32-byte key, which is exactly the length of a raw HMAC-SHA256 digest, so a
// derived session key fits with no trimming.
constexpr std::size_t kKeySize = 32;
constexpr std::size_t kIvSize = 12;
constexpr std::size_t kTagSize = 16;
constexpr std::size_t kPreviewLength = 8;

// Searched for as plain text in incoming envelopes; sizeof counts the closing null, so the value
// search starts sizeof minus one characters past the match.
constexpr char kEncryptedKey[] = "\"encrypted\":";
constexpr char kSignatureKey[] = "\"signature\":";

// Lets a unique_ptr free the OpenSSL context on every path, including the exceptions thrown while
// encrypting or decrypting.
struct CipherContextDeleter {
    void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
};
using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, CipherContextDeleter>;

const unsigned char* Bytes(const std::string& text) {
    return reinterpret_cast<const unsigned char*>(text.data());
}

// Identifiers are logged only by their first few characters.
std::string Preview(const std::string& text) { return text.substr(0, kPreviewLength) + "..."; }

// Same result as a == b, but the time taken does not depend on where the texts first differ, so an
// attacker cannot learn a correct answer or signature one character at a time.
bool ConstantTimeEquals(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    return CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

// The 32 raw bytes of HMAC-SHA256, or nothing if OpenSSL fails.
std::optional<std::string> HmacSha256Raw(const std::string& key, const std::string& message) {
    // HMAC takes the key length as int, so a longer key is refused rather than truncated by the
    // cast.
    if (key.size() > static_cast<std::size_t>(INT_MAX)) return std::nullopt;
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int digestLength = 0;
    if (HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()), Bytes(message), message.size(),
             digest.data(), &digestLength) == nullptr) {
        return std::nullopt;
    }
    // digestLength is set by HMAC, 32 for SHA-256, so the returned string holds only the digest
    // bytes, not the whole EVP_MAX_MD_SIZE buffer.
    return std::string(reinterpret_cast<const char*>(digest.data()), digestLength);
}

// Accepts either case, so signatures and ciphertext written in upper-case hex decode the same as
// the lower case BytesToHex produces.
int HexDigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The IV, ciphertext and tag of AES-256-GCM over the plaintext, with a fresh random IV.
std::vector<uint8_t> EncryptWithKey(const std::string& key, const std::string& plaintext) {
    // A fresh IV for each message; reusing an IV with the same GCM key would expose the
    // plaintexts. A failure here throws out of the function before any context is created.
    const std::vector<uint8_t> iv = GenerateRandomBytes(kIvSize);

    CipherContext context(EVP_CIPHER_CTX_new());
    if (!context) throw std::runtime_error("Failed to create cipher context");
    // The key length is checked before the key pointer is handed to OpenSSL, which would read 32
    // bytes from it whatever its size.
    if (key.size() != kKeySize ||
        EVP_EncryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
        EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(kIvSize), nullptr) != 1 ||
        EVP_EncryptInit_ex(context.get(), nullptr, nullptr, Bytes(key), iv.data()) != 1) {
        throw std::runtime_error("Encryption initialization failed");
    }

    // GCM is a stream mode: the ciphertext is as long as the plaintext. One block of slack keeps the
    // buffer large enough whatever the cipher reports.
    std::vector<uint8_t> ciphertext(plaintext.size() + EVP_MAX_BLOCK_LENGTH);
    int updateLength = 0;
    if (plaintext.size() > static_cast<std::size_t>(INT_MAX) ||
        EVP_EncryptUpdate(context.get(), ciphertext.data(), &updateLength, Bytes(plaintext),
                          static_cast<int>(plaintext.size())) != 1) {
        throw std::runtime_error("Encryption failed");
    }
    int finalLength = 0;
    if (EVP_EncryptFinal_ex(context.get(), ciphertext.data() + updateLength, &finalLength) != 1) {
        throw std::runtime_error("Encryption finalization failed");
    }
    // Cuts the slack back off: for 100 plaintext bytes updateLength is 100 and finalLength 0,
    // leaving 100 bytes.
    ciphertext.resize(static_cast<std::size_t>(updateLength) + static_cast<std::size_t>(finalLength));

    std::array<uint8_t, kTagSize> tag{};
    if (EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_GET_TAG, static_cast<int>(kTagSize), tag.data()) !=
        1) {
        throw std::runtime_error("Failed to get authentication tag");
    }

    // Layout is IV (12) then ciphertext then tag (16); a 100-byte plaintext yields 128 bytes, 256
    // hex characters once encoded. DecryptWithKey reads the same layout.
    std::vector<uint8_t> result;
    result.reserve(iv.size() + ciphertext.size() + tag.size());
    result.insert(result.end(), iv.begin(), iv.end());
    result.insert(result.end(), ciphertext.begin(), ciphertext.end());
    result.insert(result.end(), tag.begin(), tag.end());
    return result;
}

// The plaintext of IV, ciphertext and tag; the caller has checked that data holds at least IV and tag.
std::string DecryptWithKey(const std::string& key, const std::vector<uint8_t>& data) {
    const uint8_t* iv = data.data();
    const uint8_t* ciphertext = data.data() + kIvSize;
    // For a 128-byte input this is 128 - 12 - 16 = 100 ciphertext bytes; callers must guarantee at
    // least 28 bytes or the subtraction wraps.
    const std::size_t ciphertextSize = data.size() - kIvSize - kTagSize;
    std::array<uint8_t, kTagSize> tag{};
    std::copy(data.end() - static_cast<std::ptrdiff_t>(kTagSize), data.end(), tag.begin());

    CipherContext context(EVP_CIPHER_CTX_new());
    if (!context) throw std::runtime_error("Failed to create cipher context");
    if (key.size() != kKeySize ||
        EVP_DecryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
        EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(kIvSize), nullptr) != 1 ||
        EVP_DecryptInit_ex(context.get(), nullptr, nullptr, Bytes(key), iv) != 1) {
        throw std::runtime_error("Decryption initialization failed");
    }
    // GCM needs the expected tag before finalisation, where it is compared against the one
    // computed over the ciphertext.
    if (EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_TAG, static_cast<int>(kTagSize), tag.data()) !=
        1) {
        throw std::runtime_error("Failed to set authentication tag");
    }

    std::vector<uint8_t> plaintext(ciphertextSize + EVP_MAX_BLOCK_LENGTH);
    int updateLength = 0;
    if (ciphertextSize > static_cast<std::size_t>(INT_MAX) ||
        EVP_DecryptUpdate(context.get(), plaintext.data(), &updateLength, ciphertext,
                          static_cast<int>(ciphertextSize)) != 1) {
        throw std::runtime_error("Decryption failed");
    }
    int finalLength = 0;
    // A wrong key, altered ciphertext or altered tag shows up only here; the plaintext already
    // written by the update step is dropped with the thrown exception.
    if (EVP_DecryptFinal_ex(context.get(), plaintext.data() + updateLength, &finalLength) <= 0) {
        throw std::runtime_error("Authentication tag verification failed");
    }
    return std::string(reinterpret_cast<const char*>(plaintext.data()),
                       static_cast<std::size_t>(updateLength) + static_cast<std::size_t>(finalLength));
}

// The text between the first double quote at or after `from` and the next double quote, or to the end
// of the text when the closing quote is missing. Empty when there is no opening quote.
std::string QuotedValueAfter(const std::string& text, std::size_t from) {
    const std::size_t open = text.find('"', from);
    if (open == std::string::npos) return {};
    const std::size_t close = text.find('"', open + 1);
    return text.substr(open + 1, close == std::string::npos ? std::string::npos : close - open - 1);
}

}  // namespace

std::unique_ptr<WebSocketSecurity> WebSocketSecurity::instance_;
std::mutex WebSocketSecurity::instance_mutex_;

// Creates the single instance on first use; the mutex keeps two threads calling first from
// building two.
WebSocketSecurity& WebSocketSecurity::GetInstance() {
    std::lock_guard<std::mutex> lock(instance_mutex_);
    if (!instance_) instance_ = std::make_unique<WebSocketSecurity>();
    return *instance_;
}

// Replaces the pre-shared key used for every later challenge check and session-key derivation.
void WebSocketSecurity::Initialize(const std::string& psk) {
    GetInstance().psk_ = psk;
    spdlog::info("WebSocket security initialized with pre-shared key");
}

WebSocketSecurity::WebSocketSecurity(std::string psk) : psk_(std::move(psk)) {}

void WebSocketSecurity::setChallengeLifetimeForTesting(std::chrono::milliseconds lifetime) {
    std::lock_guard<std::mutex> lock(challengeTableMutex_);
    challengeLifetime_ = lifetime;
}

// The challenge is recorded with its creation time; expired entries are purged on each new
// challenge, so the table does not grow with unanswered ones.
std::string WebSocketSecurity::GenerateChallenge() {
    std::string challenge = BytesToHex(GenerateRandomBytes(kChallengeBytes));
    {
        std::lock_guard<std::mutex> lock(challengeTableMutex_);
        const auto now = std::chrono::steady_clock::now();
        PurgeExpiredChallenges(now);
        pendingChallenges_[challenge] = now;
    }
    spdlog::debug("Challenge generated: {}", Preview(challenge));
    return challenge;
}

// Called with the challenge lock held. Expired challenges can never succeed, so dropping them changes
// no outcome except that a late answer is reported as unknown rather than expired.
void WebSocketSecurity::PurgeExpiredChallenges(std::chrono::steady_clock::time_point now) {
    // With a 31-second lifetime, a challenge aged exactly 31 seconds counts as expired, matching
    // the >= test in VerifyChallengeResponse.
    std::erase_if(pendingChallenges_,
                  [&](const auto& entry) { return now - entry.second >= challengeLifetime_; });
}

// Returns the new session id on success and an empty string on any failure: unknown, expired or
// wrong answer, or a failure creating the session.
std::string WebSocketSecurity::VerifyChallengeResponse(const std::string& challenge,
                                                       const std::string& response) {
    // The time is taken before the lock so that waiting for the lock does not age the challenge.
    const auto now = std::chrono::steady_clock::now();
    {
        std::lock_guard<std::mutex> lock(challengeTableMutex_);
        const auto entry = pendingChallenges_.find(challenge);
        if (entry == pendingChallenges_.end()) {
            spdlog::warn("Challenge not found: {}", Preview(challenge));
            return {};
        }
        const auto age = now - entry->second;
        if (age >= challengeLifetime_) {
            spdlog::warn("Challenge expired (age: {} seconds)",
                         std::chrono::duration_cast<std::chrono::seconds>(age).count());
            return {};
        }
        // A challenge gets one answer, right or wrong.
        pendingChallenges_.erase(entry);
    }

    // The check happens after the challenge has been removed, so a wrong answer still uses up the
    // challenge and a second guess at it finds nothing.
    const std::string expected = ComputeHmacSha256(psk_, challenge);
    // ComputeHmacSha256 signals failure with an empty result; rejecting that case stops an empty
    // response from matching an empty expected value.
    if (expected.empty() || !ConstantTimeEquals(expected, response)) {
        spdlog::warn("Challenge response verification failed");
        return {};
    }

    std::string sessionId;
    try {
        sessionId = BytesToHex(GenerateRandomBytes(kSessionIdBytes));
        // The session key is HMAC-SHA256(psk, challenge followed by response) in raw form, 32
        // bytes, so both ends derive it without it ever being sent.
        std::optional<std::string> sessionKey = HmacSha256Raw(psk_, challenge + response);
        if (!sessionKey) throw std::runtime_error("Failed to derive session key");
        std::lock_guard<std::mutex> lock(sessionTableMutex_);
        // A session id collision would overwrite the earlier entry; with 16 random bytes this is
        // not guarded against.
        sessionTable_[sessionId] = SessionInfo{std::move(*sessionKey)};
    } catch (const std::exception& e) {
        spdlog::error("Failed to create session: {}", e.what());
        return {};
    }
    spdlog::info("Challenge-response handshake successful, session established: {}", Preview(sessionId));
    return sessionId;
}

// The key is copied out so that encryption and decryption run without the table lock: sessions do not
// wait for each other's cryptography.
std::optional<std::string> WebSocketSecurity::FindSessionKey(const std::string& sessionId) {
    std::lock_guard<std::mutex> lock(sessionTableMutex_);
    const auto session = sessionTable_.find(sessionId);
    if (session == sessionTable_.end()) return std::nullopt;
    return session->second.sessionKey;
}

// Throws when the session is unknown or encryption or signing fails; never returns a partial
// envelope.
std::string WebSocketSecurity::CreateSecureMessage(const std::string& sessionId,
                                                   const std::string& plaintext) {
    // One key lookup serves both encryption and signing, so the two always use the same key.
    const std::optional<std::string> key = FindSessionKey(sessionId);
    if (!key) {
        spdlog::error("Cannot encrypt: session not found");
        throw std::runtime_error("Session not found");
    }
    const std::string encrypted = BytesToHex(EncryptWithKey(*key, plaintext));
    const std::string signature = ComputeHmacSha256(*key, encrypted);
    if (signature.empty()) throw std::runtime_error("Failed to sign message");
    // Both values are hex digits only, so they need no JSON escaping. The signature is HMAC-SHA256
    // over the hex ciphertext with the session key, 64 hex characters.
    return "{\"encrypted\":\"" + encrypted + "\",\"signature\":\"" + signature + "\"}";
}

// Returns the decrypted text, or an empty string with a warning for any failure, including an
// unknown session, since every exception is caught here.
std::string WebSocketSecurity::ParseSecureMessage(const std::string& sessionId,
                                                  const std::string& secureMessageText) {
    const auto fail = [](const std::string& reason) {
        spdlog::warn("Failed to parse secure message: {}", reason);
        return std::string();
    };
    try {
        // A plain search rather than a JSON parse: the keys may come in either order, with white space
        // after the colon.
        const std::size_t encryptedKey = secureMessageText.find(kEncryptedKey);
        const std::size_t signatureKey = secureMessageText.find(kSignatureKey);
        if (encryptedKey == std::string::npos || signatureKey == std::string::npos) {
            return fail("Missing encrypted or signature field");
        }
        // The value starts at the first quote after the key, so white space after the colon is
        // skipped; its end is the next quote, which hex text never contains.
        const std::string encrypted =
            QuotedValueAfter(secureMessageText, encryptedKey + sizeof(kEncryptedKey) - 1);
        const std::string signature =
            QuotedValueAfter(secureMessageText, signatureKey + sizeof(kSignatureKey) - 1);

        // The signature covers the hexadecimal text itself, so it is checked before anything is decoded.
        const std::string expected = ComputeHmacSha256(GetSessionKeyForSigning(sessionId), encrypted);
        if (expected.empty() || !ConstantTimeEquals(expected, signature)) {
            return fail("Signature verification failed");
        }
        // Decryption is reached only for a verified signature, and the GCM tag then checks the
        // bytes a second time.
        return DecryptMessage(sessionId, HexToBytes(encrypted));
    } catch (const std::exception& e) {
        return fail(e.what());
    }
}

// The raw IV, ciphertext and tag, unencoded and unsigned, in the layout CreateSecureMessage puts
// into hex.
std::vector<uint8_t> WebSocketSecurity::EncryptMessage(const std::string& sessionId,
                                                       const std::string& plaintext) {
    const std::optional<std::string> key = FindSessionKey(sessionId);
    if (!key) {
        spdlog::error("Cannot encrypt: session not found");
        throw std::runtime_error("Session not found");
    }
    return EncryptWithKey(*key, plaintext);
}

std::string WebSocketSecurity::DecryptMessage(const std::string& sessionId,
                                              const std::vector<uint8_t>& data) {
    const std::optional<std::string> key = FindSessionKey(sessionId);
    if (!key) {
        spdlog::error("Cannot decrypt: session not found");
        throw std::runtime_error("Session not found");
    }
    // 28 bytes is the least a valid message can be: an IV and a tag around an empty ciphertext.
    if (data.size() < kIvSize + kTagSize) throw std::runtime_error("Encrypted message too short");
    return DecryptWithKey(*key, data);
}

// Returns an empty string, after a warning, when the session is unknown, instead of throwing.
std::string WebSocketSecurity::GetSessionKeyForSigning(const std::string& sessionId) {
    std::optional<std::string> key = FindSessionKey(sessionId);
    if (!key) {
        spdlog::warn("Cannot get session key: session not found");
        return {};
    }
    return std::move(*key);
}

// Erasing an unknown id does nothing; after removal every encrypt or decrypt call for that id
// fails as session not found.
void WebSocketSecurity::RemoveSession(const std::string& sessionId) {
    std::lock_guard<std::mutex> lock(sessionTableMutex_);
    sessionTable_.erase(sessionId);
}

// Lower-case, high nibble first: the byte 0xa3 becomes "a3", so the text is always twice as long
// as the input.
std::string BytesToHex(const std::vector<uint8_t>& bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(bytes.size() * 2);
    for (const uint8_t byte : bytes) {
        hex.push_back(kDigits[byte >> 4]);
        hex.push_back(kDigits[byte & 0x0f]);
    }
    return hex;
}

// Each pair of hex digits becomes one byte: "a3ff" becomes the bytes 0xa3 and 0xff.
std::vector<uint8_t> HexToBytes(const std::string& hex) {
    std::vector<uint8_t> bytes;
    bytes.reserve((hex.size() + 1) / 2);
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        const int high = HexDigitValue(hex[i]);
        if (high < 0) {
            bytes.push_back(0);
            continue;
        }
        const int low = i + 1 < hex.size() ? HexDigitValue(hex[i + 1]) : -1;
        bytes.push_back(static_cast<uint8_t>(low < 0 ? high : high * 16 + low));
    }
    return bytes;
}

// Hex of the raw digest, 64 characters for SHA-256, or an empty string when OpenSSL fails.
std::string ComputeHmacSha256(const std::string& key, const std::string& message) {
    const std::optional<std::string> digest = HmacSha256Raw(key, message);
    if (!digest) return {};
    return BytesToHex(std::vector<uint8_t>(digest->begin(), digest->end()));
}

// Draws from OpenSSL's generator, which takes an int count, hence the INT_MAX guard; failure
// throws rather than returning unfilled bytes.
std::vector<uint8_t> GenerateRandomBytes(size_t n) {
    std::vector<uint8_t> bytes(n);
    if (n > static_cast<std::size_t>(INT_MAX) || RAND_bytes(bytes.data(), static_cast<int>(n)) != 1) {
        spdlog::error("Failed to generate random bytes");
        throw std::runtime_error("Failed to generate random bytes");
    }
    return bytes;
}

}  // namespace vivozezaz
