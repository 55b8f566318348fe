// Secure envelopes of one established session: any text handed to the opener is rejected or opened
// without crashing; any plaintext sealed by a client with the session key opens to itself; whatever the
// server seals, a client opens to the same plaintext and the server opens again.

#include <spdlog/spdlog.h>

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "remote/websocket_security.h"
#include "support/client_crypto.h"

namespace {

namespace client = vivozezaz::test;
using vivozezaz::WebSocketSecurity;

constexpr const char* kPsk = "fuzz-pre-shared-key";

// One session, established once through the real handshake, whose key the harness derives the way a
// browser does.
struct Session {
    WebSocketSecurity security{kPsk};
    std::string id;
    std::string key;

    Session() {
        const std::string challenge = security.GenerateChallenge();
        const std::string response = client::ChallengeAnswer(kPsk, challenge);
        id = security.VerifyChallengeResponse(challenge, response);
        key = client::DeriveSessionKey(kPsk, challenge, response);
        if (id.empty()) throw std::runtime_error("the fuzz session could not be established");
    }
};

Session& TheSession() {
    static Session session;
    return session;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
    spdlog::set_level(spdlog::level::off);
    TheSession();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    Session& session = TheSession();
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);

    switch (data[0] % 4) {
        case 0:
            // The raw secure-message text, for the session and for an unknown one.
            session.security.ParseSecureMessage(session.id, text);
            session.security.ParseSecureMessage("0123456789abcdef0123456789abcdef", text);
            break;
        case 1:
            // A correctly signed encrypted part: the signature holds, so decoding and decryption are reached.
            session.security.ParseSecureMessage(session.id, client::SignedEnvelope(session.key, text));
            break;
        case 2: {
            // A client's envelope around the text opens to the text.
            const std::string opened =
                session.security.ParseSecureMessage(session.id, client::SealEnvelope(session.key, text));
            FUZZ_CHECK(opened == text, "a client's envelope did not open to its plaintext");
            break;
        }
        default: {
            // The server's envelope around the text opens, for the client and for the server, to the text.
            const std::string envelope = session.security.CreateSecureMessage(session.id, text);
            FUZZ_CHECK(client::OpenEnvelope(session.key, envelope) == text,
                       "a client could not open the server's envelope to its plaintext");
            FUZZ_CHECK(session.security.ParseSecureMessage(session.id, envelope) == text,
                       "the server could not open its own envelope to its plaintext");
            const std::vector<std::uint8_t> bytes(text.begin(), text.end());
            FUZZ_CHECK(vivozezaz::HexToBytes(vivozezaz::BytesToHex(bytes)) == bytes,
                       "hexadecimal text does not decode to the bytes it encodes");
            break;
        }
    }
    return 0;
}
