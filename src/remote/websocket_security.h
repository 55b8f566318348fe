#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace vivozezaz {

// Session security of the remote-control WebSocket API.
//
// A client proves it knows the pre-shared key (PSK) by answering a random challenge with
// HMAC-SHA256(psk, challenge). A correct answer opens a session whose 32-byte key is
// HMAC-SHA256(psk, challenge + response); every later message in either direction is encrypted with
// AES-256-GCM under that key and signed with HMAC-SHA256 over the hexadecimal ciphertext text.
//
// All operations may be called from any thread. The session table and the challenge table each have
// their own mutex and no operation holds both at once. The PSK is set once at start-up, before the
// server accepts connections, and is only read afterwards.
class WebSocketSecurity {
public:
    struct SessionInfo {
        std::string sessionKey;  // 32 raw bytes: the AES-256 key and the signing key
    };

    // How long an issued challenge can be answered.
    static constexpr std::chrono::seconds kChallengeLifetime{31};

    // The process's one instance, created with an empty PSK on first use.
    static WebSocketSecurity& GetInstance();
    // Creates the instance if needed and sets its PSK.
    static void Initialize(const std::string& psk);

    // The program uses GetInstance(); tests make their own instances with their own PSK and tables.
    explicit WebSocketSecurity(std::string psk = {});
    WebSocketSecurity(const WebSocketSecurity&) = delete;
    WebSocketSecurity& operator=(const WebSocketSecurity&) = delete;

    // Shortens or lengthens the time a challenge can be answered; expiry and purging both use it.
    void setChallengeLifetimeForTesting(std::chrono::milliseconds lifetime);

    // A new challenge: 32 random bytes as 64 lowercase hexadecimal characters.
    std::string GenerateChallenge();
    // The new session id (32 hexadecimal characters), or an empty string when the challenge is unknown,
    // expired or answered wrongly. Each challenge can be answered once.
    std::string VerifyChallengeResponse(const std::string& challenge, const std::string& response);

    // The envelope text {"encrypted":"E","signature":"S"} for the session. Throws std::runtime_error.
    std::string CreateSecureMessage(const std::string& sessionId, const std::string& plaintext);
    // The plaintext inside an envelope, or an empty string when it cannot be verified or decrypted.
    std::string ParseSecureMessage(const std::string& sessionId, const std::string& secureMessageText);

    // IV (12 bytes), ciphertext and tag (16 bytes). Throws std::runtime_error.
    std::vector<uint8_t> EncryptMessage(const std::string& sessionId, const std::string& plaintext);
    // The plaintext of IV, ciphertext and tag. Throws std::runtime_error.
    std::string DecryptMessage(const std::string& sessionId, const std::vector<uint8_t>& data);
    // The session's raw key, or an empty string when there is no such session.
    std::string GetSessionKeyForSigning(const std::string& sessionId);

    // Forgets a session's key once its connection has closed; the id then behaves as never issued.
    void RemoveSession(const std::string& sessionId);

private:
    std::optional<std::string> FindSessionKey(const std::string& sessionId);
    void PurgeExpiredChallenges(std::chrono::steady_clock::time_point now);

    static std::unique_ptr<WebSocketSecurity> instance_;
    static std::mutex instance_mutex_;

    std::string psk_;
    std::mutex sessionTableMutex_;
    std::unordered_map<std::string, SessionInfo> sessionTable_;
    std::mutex challengeTableMutex_;
    std::unordered_map<std::string, std::chrono::steady_clock::time_point> pendingChallenges_;
    std::chrono::steady_clock::duration challengeLifetime_ =
        kChallengeLifetime;  // guarded by the challenge lock
};

// Each byte as two lowercase hexadecimal digits.
std::string BytesToHex(const std::vector<uint8_t>& bytes);
// Reads the text two characters at a time; a pair gives the value of its leading hexadecimal digits
// (0 when it does not begin with one), and an odd last character is read alone.
std::vector<uint8_t> HexToBytes(const std::string& hex);
// Lowercase hexadecimal HMAC-SHA256 over the raw bytes of key and message; empty if OpenSSL fails.
std::string ComputeHmacSha256(const std::string& key, const std::string& message);
// n bytes from OpenSSL's random generator. Throws std::runtime_error if the generator fails.
std::vector<uint8_t> GenerateRandomBytes(size_t n);

}  // namespace vivozezaz
