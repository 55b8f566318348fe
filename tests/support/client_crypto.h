#pragma once

// The browser's side of the remote-control cryptography, written directly against OpenSSL so that the
// tests never check the server with its own code: the challenge answer, the session key, and the
// AES-256-GCM envelopes signed with HMAC-SHA256 over their hexadecimal text.

#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace vivozezaz::test {

inline constexpr std::size_t kGcmIvSize = 12;
inline constexpr std::size_t kGcmTagSize = 16;

inline std::string ToHex(std::string_view raw) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(raw.size() * 2);
    for (const unsigned char c : raw) {
        hex += kDigits[c >> 4];
        hex += kDigits[c & 0x0f];
    }
    return hex;
}

// Strict decoding of lowercase or uppercase pairs; throws on anything else.
inline std::string FromHex(std::string_view hex) {
    if (hex.size() % 2 != 0) throw std::runtime_error("odd hexadecimal length");
    const auto digit = [](char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        throw std::runtime_error("not a hexadecimal digit");
    };
    std::string raw;
    raw.reserve(hex.size() / 2);
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        raw += static_cast<char>(digit(hex[i]) * 16 + digit(hex[i + 1]));
    }
    return raw;
}

// The 32 raw bytes of HMAC-SHA256.
inline std::string HmacSha256(std::string_view key, std::string_view message) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()),
             reinterpret_cast<const unsigned char*>(message.data()), message.size(), digest,
             &length) == nullptr) {
        throw std::runtime_error("HMAC failed");
    }
    return std::string(reinterpret_cast<const char*>(digest), length);
}

inline std::string HmacSha256Hex(std::string_view key, std::string_view message) {
    return ToHex(HmacSha256(key, message));
}

// What a client answers to a challenge.
inline std::string ChallengeAnswer(const std::string& psk, const std::string& challenge) {
    return HmacSha256Hex(psk, challenge);
}

// The key both ends derive once the answer is accepted.
inline std::string DeriveSessionKey(const std::string& psk, const std::string& challenge,
                                    const std::string& response) {
    return HmacSha256(psk, challenge + response);
}

namespace detail {
struct CipherFree {
    void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
};
using Cipher = std::unique_ptr<EVP_CIPHER_CTX, CipherFree>;

inline const unsigned char* Bytes(std::string_view text) {
    return reinterpret_cast<const unsigned char*>(text.data());
}
inline unsigned char* Bytes(std::string& text) { return reinterpret_cast<unsigned char*>(text.data()); }
}  // namespace detail

// IV (12 random bytes), ciphertext and 16-byte tag, as raw bytes.
inline std::string AesGcmSeal(const std::string& key, std::string_view plaintext) {
    std::string iv(kGcmIvSize, '\0');
    detail::Cipher context(EVP_CIPHER_CTX_new());
    std::string ciphertext(plaintext.size(), '\0');
    std::string tag(kGcmTagSize, '\0');
    int length = 0;
    int finalLength = 0;
    if (key.size() != 32 || RAND_bytes(detail::Bytes(iv), static_cast<int>(iv.size())) != 1 || !context ||
        EVP_EncryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, detail::Bytes(key),
                           detail::Bytes(std::string_view(iv))) != 1 ||
        EVP_EncryptUpdate(context.get(), detail::Bytes(ciphertext), &length, detail::Bytes(plaintext),
                          static_cast<int>(plaintext.size())) != 1 ||
        EVP_EncryptFinal_ex(context.get(), detail::Bytes(ciphertext) + length, &finalLength) != 1 ||
        EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_GET_TAG, static_cast<int>(kGcmTagSize),
                            detail::Bytes(tag)) != 1) {
        throw std::runtime_error("client encryption failed");
    }
    return iv + ciphertext + tag;
}

// The plaintext of IV | ciphertext | tag, or nothing when the tag does not verify.
inline std::optional<std::string> AesGcmOpen(const std::string& key, std::string_view data) {
    if (key.size() != 32 || data.size() < kGcmIvSize + kGcmTagSize) return std::nullopt;
    const std::string_view ciphertext = data.substr(kGcmIvSize, data.size() - kGcmIvSize - kGcmTagSize);
    std::string tag(data.substr(data.size() - kGcmTagSize));
    std::string plaintext(ciphertext.size(), '\0');
    detail::Cipher context(EVP_CIPHER_CTX_new());
    int length = 0;
    int finalLength = 0;
    if (!context ||
        EVP_DecryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, detail::Bytes(key),
                           detail::Bytes(data)) != 1 ||
        EVP_DecryptUpdate(context.get(), detail::Bytes(plaintext), &length, detail::Bytes(ciphertext),
                          static_cast<int>(ciphertext.size())) != 1 ||
        EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_TAG, static_cast<int>(kGcmTagSize),
                            detail::Bytes(tag)) != 1 ||
        EVP_DecryptFinal_ex(context.get(), detail::Bytes(plaintext) + length, &finalLength) <= 0) {
        return std::nullopt;
    }
    plaintext.resize(static_cast<std::size_t>(length + finalLength));
    return plaintext;
}

// The secure-message text for a hexadecimal payload E, signed with `key`.
inline std::string SignedEnvelope(const std::string& key, const std::string& encryptedHex) {
    return R"({"encrypted":")" + encryptedHex + R"(","signature":")" + HmacSha256Hex(key, encryptedHex) +
           R"("})";
}

inline std::string SealEnvelope(const std::string& key, std::string_view plaintext) {
    return SignedEnvelope(key, ToHex(AesGcmSeal(key, plaintext)));
}

// True for a non-empty run of lowercase hexadecimal digits.
inline bool IsLowercaseHex(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
    });
}

// The plaintext of a server envelope after checking its exact form, its signature and its tag; throws
// with the reason otherwise. The form is checked by hand in one pass: state messages of large layouts
// make envelopes of megabytes, far too long for a backtracking regular expression.
inline std::string OpenEnvelope(const std::string& key, const std::string& envelope) {
    constexpr std::string_view kHead = R"({"encrypted":")";
    constexpr std::string_view kMiddle = R"(","signature":")";
    constexpr std::string_view kTail = R"("})";
    constexpr std::size_t kSignatureDigits = 64;
    const std::string_view text(envelope);
    const bool framed = text.starts_with(kHead) && text.ends_with(kTail) &&
                        text.size() > kHead.size() + kMiddle.size() + kSignatureDigits + kTail.size();
    // The encrypted part is hexadecimal, so the first separator found is the one that ends it.
    const std::size_t middle = framed ? text.find(kMiddle, kHead.size()) : std::string_view::npos;
    if (middle == std::string_view::npos) throw std::runtime_error("malformed envelope: " + envelope);
    const std::string_view encrypted = text.substr(kHead.size(), middle - kHead.size());
    const std::size_t signatureStart = middle + kMiddle.size();
    const std::string_view signature =
        text.substr(signatureStart, text.size() - kTail.size() - std::min(signatureStart, text.size()));
    if (signatureStart > text.size() - kTail.size() || !IsLowercaseHex(encrypted) ||
        signature.size() != kSignatureDigits || !IsLowercaseHex(signature)) {
        throw std::runtime_error("malformed envelope: " + envelope);
    }
    if (HmacSha256Hex(key, encrypted) != signature) throw std::runtime_error("bad envelope signature");
    std::optional<std::string> plaintext = AesGcmOpen(key, FromHex(encrypted));
    if (!plaintext) throw std::runtime_error("bad envelope tag");
    return *plaintext;
}

// The outer message that carries an envelope; the envelope's quotes are the only characters to escape.
inline std::string EncryptedMessageText(const std::string& envelope) {
    std::string escaped;
    for (const char c : envelope) {
        if (c == '"' || c == '\\') escaped += '\\';
        escaped += c;
    }
    return R"({"type":"encrypted","envelope":")" + escaped + R"("})";
}

}  // namespace vivozezaz::test
