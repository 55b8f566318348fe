/*
 * Unit tests for WebSocketSecurity: hex and HMAC helpers, random bytes, the challenge-response
 * handshake, signed and encrypted JSON envelopes, session removal, the process-wide instance, log
 * content and concurrent use. The client side is built directly on OpenSSL. Connect asks the
 * server for a challenge and answers with HMAC-SHA256 of it under the pre-shared key. It then
 * derives the session key as the raw HMAC of challenge plus response. Seal and Open use that key
 * for AES-256-GCM and for the HMAC over the hex text, so a handshake must come before any envelope
 * call. The fixture gives each test a fresh instance and its own log capture, and many tests
 * assert the exact log lines.
 */
#include "remote/websocket_security.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <functional>
#include <memory>
#include <optional>
#include <regex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "support/log_capture.h"

namespace vivozezaz {
namespace {

using namespace std::chrono_literals;
using spdlog::level::debug;
using spdlog::level::err;
using spdlog::level::info;
using spdlog::level::warn;
using test::LogCapture;

// Key for the fixture instance and every default handshake; the embedded control bytes make it
// binary data rather than printable text.
constexpr char kPsk[] = "test-psk-Zq7\x01\x02with-bytes";

// ---- The client side, written directly against OpenSSL so it does not share code with the server ----

std::string ToHex(const std::string& raw) {
    // Each byte becomes two lowercase digits, high nibble first: 0xab gives kDigits[10] = 'a',
    // then kDigits[11] = 'b'.
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    // Iterating as unsigned char keeps bytes above 0x7f from going negative, so c >> 4 stays
    // within 0..15.
    for (const unsigned char c : raw) {
        hex += kDigits[c >> 4];
        hex += kDigits[c & 0x0f];
    }
    return hex;
}

// Raw 32-byte SHA-256 HMAC; the length comes from OpenSSL, and the result may hold NUL bytes, so
// it is built with an explicit size.
std::string HmacRaw(const std::string& key, const std::string& message) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()),
         reinterpret_cast<const unsigned char*>(message.data()), message.size(), digest, &length);
    return std::string(reinterpret_cast<const char*>(digest), length);
}

// 64 lowercase hex digits, the form the server expects for challenge responses and envelope
// signatures.
std::string HmacHex(const std::string& key, const std::string& message) {
    return ToHex(HmacRaw(key, message));
}

std::string ToUpper(std::string text) {
    // The lambda takes unsigned char because std::toupper is undefined for negative char values.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
    return text;
}

// Replaces one hexadecimal digit with a different one.
std::string FlipDigit(std::string hex, std::size_t index) {
    // at() throws for an index past the end; '0' becomes '1' and any other digit becomes '0', so
    // the result always differs from the input.
    hex.at(index) = hex.at(index) == '0' ? '1' : '0';
    return hex;
}

// Frees the cipher context when the Cipher pointer goes out of scope, including on the early
// return in ClientDecrypt.
struct CipherDeleter {
    void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
};
using Cipher = std::unique_ptr<EVP_CIPHER_CTX, CipherDeleter>;

// AES-256-GCM with a random 12-byte IV: IV, ciphertext and 16-byte tag as raw bytes.
std::string ClientEncrypt(const std::string& key, const std::string& plaintext) {
    unsigned char iv[12];
    // A fresh random IV per call means equal plaintexts encrypt to different bytes.
    RAND_bytes(iv, sizeof(iv));
    Cipher context(EVP_CIPHER_CTX_new());
    EVP_EncryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr,
                       reinterpret_cast<const unsigned char*>(key.data()), iv);
    // GCM adds no padding, so update writes exactly plaintext.size() bytes and final writes none;
    // the extra 16 bytes are slack that the resize trims.
    std::string out(plaintext.size() + 16, '\0');
    int length = 0;
    EVP_EncryptUpdate(context.get(), reinterpret_cast<unsigned char*>(out.data()), &length,
                      reinterpret_cast<const unsigned char*>(plaintext.data()),
                      static_cast<int>(plaintext.size()));
    int finalLength = 0;
    EVP_EncryptFinal_ex(context.get(), reinterpret_cast<unsigned char*>(out.data()) + length, &finalLength);
    out.resize(static_cast<std::size_t>(length + finalLength));
    unsigned char tag[16];
    // The tag can only be read after EncryptFinal; the result is IV, ciphertext, tag, so a 15-byte
    // plaintext gives 12 + 15 + 16 = 43 bytes.
    EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_GET_TAG, sizeof(tag), tag);
    return std::string(reinterpret_cast<const char*>(iv), sizeof(iv)) + out +
           std::string(reinterpret_cast<const char*>(tag), sizeof(tag));
}

std::optional<std::string> ClientDecrypt(const std::string& key, const std::string& data) {
    // 28 is the 12-byte IV plus the 16-byte tag; exactly 28 bytes means an empty ciphertext.
    if (data.size() < 28) return std::nullopt;
    const auto* bytes = reinterpret_cast<const unsigned char*>(data.data());
    // The tag is the last 16 bytes; the IV is the first 12, passed as bytes to the init call.
    std::string tag = data.substr(data.size() - 16);
    Cipher context(EVP_CIPHER_CTX_new());
    EVP_DecryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr,
                       reinterpret_cast<const unsigned char*>(key.data()), bytes);
    std::string out(data.size(), '\0');
    int length = 0;
    // The ciphertext is whatever lies between IV and tag: data.size() - 28 bytes starting at
    // offset 12.
    EVP_DecryptUpdate(context.get(), reinterpret_cast<unsigned char*>(out.data()), &length, bytes + 12,
                      static_cast<int>(data.size() - 28));
    // The expected tag must be set before DecryptFinal, which returns 0 or less on a mismatch and
    // turns any tampering into nullopt.
    EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_TAG, 16, tag.data());
    int finalLength = 0;
    if (EVP_DecryptFinal_ex(context.get(), reinterpret_cast<unsigned char*>(out.data()) + length,
                            &finalLength) <= 0) {
        return std::nullopt;
    }
    out.resize(static_cast<std::size_t>(length + finalLength));
    return out;
}

// Plain concatenation with encrypted first and no whitespace, the exact form Open's regex demands;
// nothing is escaped, so both arguments must already be hex.
std::string Envelope(const std::string& encrypted, const std::string& signature) {
    return R"({"encrypted":")" + encrypted + R"(","signature":")" + signature + R"("})";
}

// What a browser holds after a handshake: the session key it derives on its own side.
struct Client {
    std::string challenge;
    std::string response;
    std::string sessionId;  // the server's id, which a real client never sees
    // Raw 32-byte HMAC output, used both as the AES-256 key and as the HMAC key for signatures.
    std::string key;

    // Hex of IV, ciphertext and tag, the value of an envelope's encrypted field.
    std::string EncryptToHex(const std::string& plaintext) const {
        return ToHex(ClientEncrypt(key, plaintext));
    }
    // The signature is computed over the hex text of the encrypted field, not over the raw bytes.
    std::string Seal(const std::string& plaintext) const {
        const std::string encrypted = EncryptToHex(plaintext);
        return Envelope(encrypted, HmacHex(key, encrypted));
    }
    // The plaintext of a server envelope, checking its exact form and signature.
    std::optional<std::string> Open(const std::string& envelope) const {
        // Requires fixed field order, no whitespace, lowercase hex only and exactly 64 signature
        // digits, so any deviation in server output fails.
        static const std::regex kForm(R"re(^\{"encrypted":"([0-9a-f]*)","signature":"([0-9a-f]{64})"\}$)re");
        std::smatch match;
        if (!std::regex_match(envelope, match, kForm)) return std::nullopt;
        // The signature is checked before any decoding or decryption is attempted.
        if (HmacHex(key, match[1].str()) != match[2].str()) return std::nullopt;
        const std::string encrypted = match[1].str();
        std::string raw;
        for (std::size_t i = 0; i < encrypted.size(); i += 2) {
            // Each pair of hex digits is parsed in base 16 into one byte.
            raw += static_cast<char>(std::stoi(encrypted.substr(i, 2), nullptr, 16));
        }
        return ClientDecrypt(key, raw);
    }
};

// Mirrors a browser's handshake. With a wrong psk, sessionId comes back empty while a key is still
// derived, just one the server never holds. The key is the HMAC of the challenge concatenated with
// the response hex, which CorrectAnswerOpensASession checks against the server's own key.
Client Connect(WebSocketSecurity& server, const std::string& psk = kPsk) {
    Client client;
    client.challenge = server.GenerateChallenge();
    client.response = HmacHex(psk, client.challenge);
    client.sessionId = server.VerifyChallengeResponse(client.challenge, client.response);
    client.key = HmacRaw(psk, client.challenge + client.response);
    return client;
}

// First 8 characters plus "...", the form server log lines use for challenges and session ids;
// "deadbeef..." in ChallengeIsAnsweredOnceAndOnlyIfIssued comes from this.
std::string Preview(const std::string& text) { return text.substr(0, 8) + "..."; }

// logs_ is declared before security_, so capture is constructed before the instance and destroyed
// after it.
class WebSocketSecurityTest : public ::testing::Test {
protected:
    LogCapture logs_;
    WebSocketSecurity security_{kPsk};
};

// ---- Free routines ----

TEST(HexEncoding, EncodesLowercaseAndRoundTrips) {
    const std::vector<std::pair<std::vector<uint8_t>, std::string>> rows = {
        {{}, ""},
        {{0x00}, "00"},
        {{0x0f, 0xf0, 0xab, 0xff, 0x10}, "0ff0abff10"},
    };
    // Each row is checked in both directions, including the empty case.
    for (const auto& [bytes, hex] : rows) {
        EXPECT_EQ(BytesToHex(bytes), hex);
        EXPECT_EQ(HexToBytes(hex), bytes);
    }
    const std::vector<uint8_t> all = [] {
        std::vector<uint8_t> v;
        for (int i = 0; i < 256; ++i) v.push_back(static_cast<uint8_t>(i));
        return v;
    }();
    // All 256 byte values survive encoding and decoding.
    EXPECT_EQ(HexToBytes(BytesToHex(all)), all);
}

TEST(HexEncoding, DecodesPairsLeniently) {
    const std::vector<std::pair<std::string, std::vector<uint8_t>>> rows = {
        {"ABcD", {0xab, 0xcd}},  // either case
        {"abc", {0xab, 0x0c}},   // odd last character read alone
        {"7", {0x07}},           //
        {"zz01", {0x00, 0x01}},  // pair not beginning with a digit gives 0
        {"g1", {0x00}},          //
        {"-1", {0x00}},          // no sign, so no wrap-around to 0xff
        {"1g2z", {0x01, 0x02}},  // a pair stops at its first non-digit
        {"0x", {0x00}},          //
    };
    // Streaming the input names the failing row; for "1g2z" the pairs are "1g" and "2z", each cut
    // at its non-digit, giving 0x01 and 0x02.
    for (const auto& [hex, bytes] : rows) EXPECT_EQ(HexToBytes(hex), bytes) << hex;
}

TEST(HmacSha256, MatchesPublishedAndIndependentResults) {
    // RFC 4231 test case 2, and the well-known HMAC of empty key and message.
    EXPECT_EQ(ComputeHmacSha256("Jefe", "what do ya want for nothing?"),
              "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843");
    EXPECT_EQ(ComputeHmacSha256("", ""), "b613679a0814d9ec772f95d778c35fc5ff1697c493715653c6c712144292c5ad");
    // Embedded NULs and high bytes count as data; long keys are hashed first.
    const std::string binaryKey("k\0\xff\x80y", 5);
    const std::string binaryMessage("\0m\0\xfe", 4);
    // From here on, results are compared with the independent OpenSSL helper rather than fixed
    // strings.
    EXPECT_EQ(ComputeHmacSha256(binaryKey, binaryMessage), HmacHex(binaryKey, binaryMessage));
    // 200 bytes is more than SHA-256's 64-byte block.
    const std::string longKey(200, 'k');
    EXPECT_EQ(ComputeHmacSha256(longKey, "message"), HmacHex(longKey, "message"));
}

TEST(RandomBytes, GivesTheRequestedCountOfFreshBytes) {
    EXPECT_TRUE(GenerateRandomBytes(0).empty());
    EXPECT_EQ(GenerateRandomBytes(12).size(), 12u);
    // Two 32-byte draws colliding is vanishingly unlikely, so equality would mean the bytes are
    // not fresh.
    EXPECT_NE(GenerateRandomBytes(32), GenerateRandomBytes(32));
}

// ---- Handshake ----

TEST_F(WebSocketSecurityTest, CorrectAnswerOpensASession) {
    // 64 digits encode 32 bytes of challenge; 32 digits encode a 16-byte session id.
    const std::regex lowerHex64("^[0-9a-f]{64}$"), lowerHex32("^[0-9a-f]{32}$");
    const Client client = Connect(security_);

    EXPECT_TRUE(std::regex_match(client.challenge, lowerHex64)) << client.challenge;
    EXPECT_TRUE(std::regex_match(client.sessionId, lowerHex32)) << client.sessionId;
    // The server's key equals the one the client derived on its own, so both sides compute the
    // same HMAC of challenge plus response.
    EXPECT_EQ(security_.GetSessionKeyForSigning(client.sessionId), client.key);
    // A successful handshake logs exactly these two lines, each with only a preview of the value.
    EXPECT_EQ(logs_.Lines(), (std::vector<test::LogLine>{
                                 {debug, "Challenge generated: " + Preview(client.challenge)},
                                 {info, "Challenge-response handshake successful, session established: " +
                                            Preview(client.sessionId)},
                             }));

    // A second handshake gets a distinct challenge, id and key.
    const Client other = Connect(security_);
    EXPECT_NE(other.challenge, client.challenge);
    EXPECT_NE(other.sessionId, client.sessionId);
    EXPECT_NE(security_.GetSessionKeyForSigning(other.sessionId), client.key);
}

TEST_F(WebSocketSecurityTest, WrongAnswerFailsAndUsesUpTheChallenge) {
    // Each row below is a near miss of this correct answer; the upper-case row shows the hex
    // comparison is case-sensitive.
    const auto right = [](const std::string& challenge) { return HmacHex(kPsk, challenge); };
    const std::vector<std::pair<const char*, std::function<std::string(const std::string&)>>> answers = {
        {"upper case", [&](const std::string& c) { return ToUpper(right(c)); }},
        {"other key", [](const std::string& c) { return HmacHex("another-key", c); }},
        {"truncated", [&](const std::string& c) { return right(c).substr(0, 63); }},
        {"extra digit", [&](const std::string& c) { return right(c) + "0"; }},
        {"empty", [](const std::string&) { return std::string(); }},
    };
    for (const auto& [name, answer] : answers) {
        SCOPED_TRACE(name);
        // Clearing per row makes Contains see only this row's lines.
        logs_.Clear();
        const std::string challenge = security_.GenerateChallenge();
        EXPECT_EQ(security_.VerifyChallengeResponse(challenge, answer(challenge)), "");
        EXPECT_TRUE(logs_.Contains(warn, "Challenge response verification failed"));
        // The correct answer sent after a failed one finds no challenge: one failed attempt
        // consumes it.
        EXPECT_EQ(security_.VerifyChallengeResponse(challenge, right(challenge)), "");
        EXPECT_TRUE(logs_.Contains(warn, "Challenge not found: " + Preview(challenge)));
    }
}

TEST_F(WebSocketSecurityTest, ChallengeIsAnsweredOnceAndOnlyIfIssued) {
    const Client client = Connect(security_);
    ASSERT_FALSE(client.sessionId.empty());
    // Replaying an answer that already succeeded fails because the challenge was removed on
    // success.
    EXPECT_EQ(security_.VerifyChallengeResponse(client.challenge, client.response), "");
    EXPECT_TRUE(logs_.Contains(warn, "Challenge not found: " + Preview(client.challenge)));

    // Only the first 8 digits change, so the log preview is predictable; the answer is the correct
    // HMAC for it, so only being unissued causes the failure.
    const std::string unknown = "deadbeef" + client.challenge.substr(8);
    EXPECT_EQ(security_.VerifyChallengeResponse(unknown, HmacHex(kPsk, unknown)), "");
    EXPECT_TRUE(logs_.Contains(warn, "Challenge not found: deadbeef..."));

    // Challenges belong to the instance that issued them.
    WebSocketSecurity elsewhere{kPsk};
    const std::string foreign = elsewhere.GenerateChallenge();
    // The challenge is unknown to this instance even though the key is the same.
    EXPECT_EQ(security_.VerifyChallengeResponse(foreign, HmacHex(kPsk, foreign)), "");
}

TEST_F(WebSocketSecurityTest, ExpiredChallengeFailsEvenWithTheRightAnswer) {
    // 40 ms of sleep against a 20 ms lifetime leaves margin for scheduler delay.
    security_.setChallengeLifetimeForTesting(20ms);
    const std::string challenge = security_.GenerateChallenge();
    std::this_thread::sleep_for(40ms);

    for (int attempt = 0; attempt < 2; ++attempt) {  // the entry stays, and keeps failing as expired
        logs_.Clear();
        EXPECT_EQ(security_.VerifyChallengeResponse(challenge, HmacHex(kPsk, challenge)), "");
        // The age is logged in whole seconds, so 40 ms shows as 0.
        EXPECT_EQ(logs_.Lines(), (std::vector<test::LogLine>{{warn, "Challenge expired (age: 0 seconds)"}}));
    }
}

TEST_F(WebSocketSecurityTest, IssuingAChallengePurgesExpiredOnes) {
    // Issued under the default lifetime, then left to age 30 ms.
    const std::string stale = security_.GenerateChallenge();
    std::this_thread::sleep_for(30ms);
    // Lowering the lifetime to 10 ms makes the 30 ms-old entry expired at the moment the next
    // challenge is issued, which triggers the purge.
    security_.setChallengeLifetimeForTesting(10ms);
    const std::string fresh = security_.GenerateChallenge();  // stale is older than 10 ms here
    // The default lifetime is restored before verifying, so a failure can only come from the
    // purge, not from expiry.
    security_.setChallengeLifetimeForTesting(WebSocketSecurity::kChallengeLifetime);

    // Under the full lifetime the stale challenge would still be valid; it was dropped instead.
    EXPECT_EQ(security_.VerifyChallengeResponse(stale, HmacHex(kPsk, stale)), "");
    EXPECT_TRUE(logs_.Contains(warn, "Challenge not found: " + Preview(stale)));
    // The fresh challenge still succeeds, so the purge removed only expired entries.
    EXPECT_FALSE(security_.VerifyChallengeResponse(fresh, HmacHex(kPsk, fresh)).empty());
}

// ---- Envelopes ----

TEST_F(WebSocketSecurityTest, ClientAndServerUnderstandEachOther) {
    const Client client = Connect(security_);
    ASSERT_FALSE(client.sessionId.empty());
    const std::string message = R"({"type":"geometry","id":2,"left":-1920,"top":0})";

    // Client to server: sealed with the client's own code, opened by the server.
    EXPECT_EQ(security_.ParseSecureMessage(client.sessionId, client.Seal(message)), message);

    const std::string envelope = security_.CreateSecureMessage(client.sessionId, message);
    // Server to client: the server's envelope must match the client's strict regex and signature
    // check.
    EXPECT_EQ(client.Open(envelope), message) << envelope;

    // Each message gets a new IV, so equal plaintexts never give equal envelopes.
    const std::string again = security_.CreateSecureMessage(client.sessionId, message);
    // The prefix is 14 characters, plus 24 IV digits, making 38.
    EXPECT_NE(again.substr(0, 38), envelope.substr(0, 38));  // {"encrypted":" and the IV's 24 digits
    EXPECT_EQ(client.Open(again), message);
}

TEST_F(WebSocketSecurityTest, RawEncryptionIsIvCiphertextTag) {
    const Client client = Connect(security_);
    ASSERT_FALSE(client.sessionId.empty());
    // Empty, short, 11 bytes with a NUL and a two-byte UTF-8 character, and 5000 bytes; the length
    // argument keeps the NUL.
    const std::vector<std::string> plaintexts = {"", "{}", std::string("nul\0byte \xc3\xa9", 11),
                                                 std::string(5000, 'x')};
    for (const std::string& plaintext : plaintexts) {
        const std::vector<uint8_t> data = security_.EncryptMessage(client.sessionId, plaintext);
        // Exact layout size, for example 5000 + 28 = 5028 bytes.
        EXPECT_EQ(data.size(), 12 + plaintext.size() + 16);
        // Each direction is checked against the independent client code.
        EXPECT_EQ(ClientDecrypt(client.key, std::string(data.begin(), data.end())), plaintext);

        const std::string sealed = ClientEncrypt(client.key, plaintext);
        EXPECT_EQ(
            security_.DecryptMessage(client.sessionId, std::vector<uint8_t>(sealed.begin(), sealed.end())),
            plaintext);
    }
}

TEST_F(WebSocketSecurityTest, AcceptsEitherFieldOrderAndSpaceAfterColons) {
    const Client client = Connect(security_);
    ASSERT_FALSE(client.sessionId.empty());
    // Signature first; whitespace including a newline and a tab around values and braces; extra
    // fields before and after. Each must parse to its own plaintext.
    const std::vector<std::function<std::string(const std::string&, const std::string&)>> layouts = {
        [](const std::string& e, const std::string& s) {
            return R"({"signature":")" + s + R"(","encrypted":")" + e + R"("})";
        },
        [](const std::string& e, const std::string& s) {
            return "{ \"encrypted\": \"" + e + "\",\n  \"signature\":\t\"" + s + "\" }";
        },
        [](const std::string& e, const std::string& s) {
            return R"({"type":"x","encrypted":")" + e + R"(","signature":")" + s + R"(","extra":1})";
        },
    };
    for (std::size_t i = 0; i < layouts.size(); ++i) {
        const std::string plaintext = "message " + std::to_string(i);
        const std::string encrypted = client.EncryptToHex(plaintext);
        EXPECT_EQ(security_.ParseSecureMessage(client.sessionId,
                                               layouts[i](encrypted, HmacHex(client.key, encrypted))),
                  plaintext)
            << "layout " << i;
    }
}

TEST_F(WebSocketSecurityTest, RejectsTamperedOrMalformedEnvelopes) {
    const Client client = Connect(security_);
    ASSERT_FALSE(client.sessionId.empty());
    const std::string e = client.EncryptToHex(R"({"type":"ping"})");  // 12 + 15 + 16 bytes
    const auto sign = [&](const std::string& text) { return HmacHex(client.key, text); };
    // 27 bytes is one short of IV plus tag; 28 bytes passes the length check with an empty
    // ciphertext, so the tag check is what rejects it.
    const std::string tooShort = ToHex(std::string(27, 'x'));
    const std::string bareIvAndTag = ToHex(std::string(28, 'x'));

    struct Row {
        const char* name;
        std::string envelope;
        std::string reason;
    };
    // The hex of e is 86 digits: IV 0-23, ciphertext 24-53, tag 54-85, so digit 30 is in the
    // ciphertext. Unsigned edits stop at the signature check; re-signed edits reach GCM and fail
    // the tag. A space before the colon is not found as a field.
    const std::vector<Row> rows = {
        {"digit flipped", Envelope(FlipDigit(e, 30), sign(e)), "Signature verification failed"},
        {"other key", Envelope(e, HmacHex(std::string(32, 'k'), e)), "Signature verification failed"},
        {"upper-case signature", Envelope(e, ToUpper(sign(e))), "Signature verification failed"},
        {"short signature", Envelope(e, sign(e).substr(0, 63)), "Signature verification failed"},
        {"re-signed, IV flipped", Envelope(FlipDigit(e, 0), sign(FlipDigit(e, 0))),
         "Authentication tag verification failed"},
        {"re-signed, ciphertext flipped", Envelope(FlipDigit(e, 30), sign(FlipDigit(e, 30))),
         "Authentication tag verification failed"},
        {"re-signed, tag flipped", Envelope(FlipDigit(e, e.size() - 1), sign(FlipDigit(e, e.size() - 1))),
         "Authentication tag verification failed"},
        {"27 bytes", Envelope(tooShort, sign(tooShort)), "Encrypted message too short"},
        {"28 bytes", Envelope(bareIvAndTag, sign(bareIvAndTag)), "Authentication tag verification failed"},
        {"no signature", R"({"encrypted":")" + e + R"("})", "Missing encrypted or signature field"},
        {"no encrypted", R"({"signature":")" + sign(e) + R"("})", "Missing encrypted or signature field"},
        {"space before colon", R"({"encrypted" :")" + e + R"(","signature":")" + sign(e) + R"("})",
         "Missing encrypted or signature field"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        logs_.Clear();
        EXPECT_EQ(security_.ParseSecureMessage(client.sessionId, row.envelope), "");
        EXPECT_TRUE(logs_.Contains(warn, "Failed to parse secure message: " + row.reason));
    }
    // The untampered envelope still parses, so the failures above come from the edits alone.
    EXPECT_EQ(security_.ParseSecureMessage(client.sessionId, Envelope(e, sign(e))), R"({"type":"ping"})");
}

TEST_F(WebSocketSecurityTest, EnvelopeOfOneSessionIsRejectedByAnother) {
    const Client a = Connect(security_), b = Connect(security_);
    // a's envelope is signed with a's key and fails under b's.
    EXPECT_EQ(security_.ParseSecureMessage(b.sessionId, a.Seal("for a")), "");
    EXPECT_TRUE(logs_.Contains(warn, "Failed to parse secure message: Signature verification failed"));
    // The server signs with a's key, so b's signature check yields nullopt.
    EXPECT_EQ(b.Open(security_.CreateSecureMessage(a.sessionId, "for a")), std::nullopt);
}

TEST_F(WebSocketSecurityTest, UnknownSessionIsRefusedEverywhere) {
    const Client client = Connect(security_);
    const std::string unknown(32, 'a');
    // Demands a runtime_error with this exact message; no exception is a failure, and any other
    // exception type escapes and fails the test.
    const auto expectThrows = [](const auto& call, const std::string& what) {
        try {
            call();
            ADD_FAILURE() << "no exception";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()), what);
        }
    };

    expectThrows([&] { security_.CreateSecureMessage(unknown, "x"); }, "Session not found");
    expectThrows([&] { security_.EncryptMessage(unknown, "x"); }, "Session not found");
    // Both encrypt paths log the same error line, hence a count of 2.
    EXPECT_EQ(logs_.Count("Cannot encrypt: session not found"), 2u);
    EXPECT_TRUE(logs_.Contains(err, "Cannot encrypt: session not found"));
    expectThrows([&] { security_.DecryptMessage(unknown, std::vector<uint8_t>(40)); }, "Session not found");
    EXPECT_TRUE(logs_.Contains(err, "Cannot decrypt: session not found"));

    logs_.Clear();
    // The key lookup logs a single warning and nothing else.
    EXPECT_EQ(security_.GetSessionKeyForSigning(unknown), "");
    EXPECT_EQ(logs_.Lines(),
              (std::vector<test::LogLine>{{warn, "Cannot get session key: session not found"}}));

    logs_.Clear();
    // Sealed with the client's real key, which does not match an unknown session's signing key.
    EXPECT_EQ(security_.ParseSecureMessage(unknown, client.Seal("x")), "");
    EXPECT_TRUE(logs_.Contains(warn, "Failed to parse secure message: Signature verification failed"));

    // An unknown session has the empty signing key: an envelope signed with it passes the signature check
    // but still cannot be decrypted.
    const std::string e = client.EncryptToHex("x");
    logs_.Clear();
    EXPECT_EQ(security_.ParseSecureMessage(unknown, Envelope(e, HmacHex("", e))), "");
    EXPECT_TRUE(logs_.Contains(warn, "Failed to parse secure message: Session not found"));
}

TEST_F(WebSocketSecurityTest, RemovedSessionBehavesAsNeverIssued) {
    const Client gone = Connect(security_), kept = Connect(security_);
    // Sealed while the session still exists, so only the removal can make it fail.
    const std::string envelope = gone.Seal("late");
    security_.RemoveSession(gone.sessionId);
    // Removing an id that was never issued does not throw.
    security_.RemoveSession("no-such-session");

    EXPECT_THROW(security_.CreateSecureMessage(gone.sessionId, "x"), std::runtime_error);
    EXPECT_TRUE(logs_.Contains(err, "Cannot encrypt: session not found"));
    EXPECT_EQ(security_.ParseSecureMessage(gone.sessionId, envelope), "");
    EXPECT_EQ(security_.GetSessionKeyForSigning(gone.sessionId), "");

    // The other session is unaffected by the removal.
    EXPECT_EQ(security_.ParseSecureMessage(kept.sessionId, kept.Seal("still here")), "still here");
}

// ---- Process-wide instance, key handling, threads ----

TEST(WebSocketSecuritySingleton, InitializeSetsTheKeyOfTheSharedInstance) {
    // Not a fixture test, so it creates its own capture.
    LogCapture logs;
    WebSocketSecurity& shared = WebSocketSecurity::GetInstance();
    // Each call returns the same object.
    EXPECT_EQ(&WebSocketSecurity::GetInstance(), &shared);

    // An empty key is a valid key.
    WebSocketSecurity::Initialize("");
    EXPECT_TRUE(logs.Contains(info, "WebSocket security initialized with pre-shared key"));
    const Client client = Connect(shared, "");
    ASSERT_FALSE(client.sessionId.empty());
    EXPECT_EQ(shared.ParseSecureMessage(client.sessionId, client.Seal("hello")), "hello");
    // Removing the session keeps it from lingering in the shared instance for later tests in the
    // process.
    shared.RemoveSession(client.sessionId);

    WebSocketSecurity::Initialize("replaced");
    // After re-initializing, answers made with the old empty key fail and the new key works.
    EXPECT_TRUE(Connect(shared, "").sessionId.empty());
    EXPECT_FALSE(Connect(shared, "replaced").sessionId.empty());
}

TEST_F(WebSocketSecurityTest, NeverLogsTheKeyOrSessionSecrets) {
    // Exercises success, a wrong key, an unknown challenge answered with the PSK itself, a bad
    // signature, an unknown session and re-initialization, then checks that no captured line
    // contains any secret as a substring.
    const Client good = Connect(security_);
    Connect(security_, "wrong");
    security_.VerifyChallengeResponse("unknown", kPsk);
    security_.ParseSecureMessage(good.sessionId, Envelope(good.EncryptToHex("x"), "bad"));
    security_.ParseSecureMessage("unknown", good.Seal("x"));
    WebSocketSecurity::Initialize(kPsk);
    WebSocketSecurity::Initialize("");

    // The key is checked both raw and as hex, since either form could appear in a log.
    const std::vector<std::string> secrets = {kPsk, good.key, ToHex(good.key), good.sessionId, good.response};
    ASSERT_FALSE(logs_.Lines().empty());
    for (const std::string& line : logs_.Texts()) {
        for (const std::string& secret : secrets) EXPECT_EQ(line.find(secret), std::string::npos) << line;
    }
}

TEST_F(WebSocketSecurityTest, ConcurrentHandshakesAndMessagesStayCorrect) {
    constexpr int kThreads = 8;
    constexpr int kMessages = 50;
    std::atomic<int> failures{0};
    // Each thread writes only its own slot, and the vector is read only after every join.
    std::vector<std::string> sessionIds(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            const Client client = Connect(security_);
            sessionIds[t] = client.sessionId;
            if (client.sessionId.empty()) ++failures;
            for (int i = 0; i < kMessages; ++i) {
                const std::string text = std::to_string(t) + ":" + std::to_string(i);
                if (security_.ParseSecureMessage(client.sessionId, client.Seal(text)) != text) ++failures;
                if (client.Open(security_.CreateSecureMessage(client.sessionId, text)) != text) ++failures;
                // i = 0, 10, 20, 30, 40, so each thread leaves 5 unanswered challenges, 40 in all,
                // mixed with live handshakes.
                if (i % 10 == 0)
                    security_.GenerateChallenge();  // unanswered challenges, as from dropped clients
            }
            security_.RemoveSession(client.sessionId);
        });
    }
    for (std::thread& thread : threads) thread.join();

    EXPECT_EQ(failures.load(), 0);
    // Eight distinct ids show no two concurrent handshakes shared a session.
    EXPECT_EQ(std::set<std::string>(sessionIds.begin(), sessionIds.end()).size(),
              static_cast<std::size_t>(kThreads));
    // Each thread removed its session before exiting, so no key remains.
    for (const std::string& id : sessionIds) EXPECT_EQ(security_.GetSessionKeyForSigning(id), "");
}

}  // namespace
}  // namespace vivozezaz
