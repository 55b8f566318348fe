// The remote API's message path: complete incoming texts go through parsing, the authentication gate,
// envelope opening and dispatch against the real shared editing state, with replies captured in memory
// instead of a socket.
//
// Input: the first byte picks the session the texts arrive on (0: one that never authenticated, 1: an
// authenticated one, fed the texts as they are, 2: the same session, each text sealed in a valid envelope
// as its plaintext, so that every command is reached). The rest holds one or more texts separated by NUL
// bytes. Each input starts from an empty layout, an empty recent-file list and an empty working folder.
//
// File actions stay inside a temporary folder: HOME, XDG_CONFIG_HOME and the working directory point
// there, and commands that name a path outside it (absolute, or climbing with "..") are not fed.

#include <spdlog/spdlog.h>
#include <stdlib.h>
#include <unistd.h>
#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "config/preferences.h"
#include "config/qda_config_state.h"
#include "fuzz_check.h"
#include "remote/json_fields.h"
#include "remote/session_channel.h"
#include "remote/websocket_api_handler.h"
#include "remote/websocket_security.h"
#include "support/client_crypto.h"

namespace {

namespace client = vivozezaz::test;
namespace fs = std::filesystem;
namespace json = boost::json;
using vivozezaz::VIVOzezazState;
using vivozezaz::WebSocketApiHandler;

constexpr const char* kPsk = "fuzz-pre-shared-key";
constexpr std::size_t kMaxTextsPerInput = 8;

// Keeps every message the handler writes to one session.
class CapturingChannel : public vivozezaz::SessionChannel {
public:
    bool WriteText(const std::string& text, std::string& /*error*/) override {
        messages.push_back(text);
        return true;
    }
    void ShutDown() override {}

    std::vector<std::string> messages;
};

json::object ParseObject(const std::string& text) {
    json::value value = json::parse(text);
    if (!value.is_object()) throw std::runtime_error("not a JSON object: " + text);
    return std::move(value.get_object());
}

struct Harness {
    fs::path root;
    fs::path work;
    fs::path home;
    std::unique_ptr<WebSocketApiHandler> handler;
    std::shared_ptr<CapturingChannel> stranger = std::make_shared<CapturingChannel>();
    std::shared_ptr<CapturingChannel> member = std::make_shared<CapturingChannel>();
    std::string memberKey;

    Harness() {
        // A memory-backed folder where there is one: saves sync to disk, which would dominate the run.
        std::error_code ec;
        const fs::path parent =
            fs::is_directory("/dev/shm", ec) ? fs::path("/dev/shm") : fs::temp_directory_path();
        std::string pattern = (parent / "vivozezaz-fuzz-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        root = pattern;
        work = root / "work";
        home = root / "home";
        fs::create_directories(work);
        fs::create_directories(home);
        // The preferences file goes to the first of these that is set; only the temporary one is.
        ::unsetenv("LOCALAPPDATA");
        ::unsetenv("APPDATA");
        ::unsetenv("USERPROFILE");
        ::setenv("HOME", home.c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (home / ".config").c_str(), 1);
        fs::current_path(work);

        vivozezaz::WebSocketSecurity::Initialize(kPsk);
        vivozezaz::Preferences::GetInstance().setMaxRecentFiles(5);
        VIVOzezazState::GetInstance();
        handler = std::make_unique<WebSocketApiHandler>(8080);
        handler->OnSessionOpened(stranger.get(), stranger);
        handler->OnSessionOpened(member.get(), member);
        Authenticate();
    }

    ~Harness() {
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    Harness(const Harness&) = delete;
    Harness& operator=(const Harness&) = delete;

    // Answers the member session's challenge the way a browser does.
    void Authenticate() {
        const std::string challenge =
            vivozezaz::GetJsonString(ParseObject(member->messages.at(0)), "challenge");
        const std::string response = client::ChallengeAnswer(kPsk, challenge);
        json::object answer{{"type", "challengeResponse"}, {"challenge", challenge}, {"response", response}};
        handler->HandleIncomingText(member.get(), json::serialize(answer));
        if (!handler->IsSessionAuthenticated(member.get())) throw std::runtime_error("authentication failed");
        memberKey = client::DeriveSessionKey(kPsk, challenge, response);
    }

    void Reset() {
        for (const fs::path& folder : {work, home}) {
            for (const auto& entry : fs::directory_iterator(folder)) fs::remove_all(entry.path());
        }
        vivozezaz::Preferences::GetInstance().LoadPreferences();
        VIVOzezazState& state = VIVOzezazState::GetInstance();
        {
            std::unique_lock lock(state.mutex());
            state.config() = vivozezaz::VIVOzezaz();
            state.setConfigPath("");
            state.setDirty(false);
            state.setSelectedIndex(-1);
        }
        state.requestQuit(false);
        stranger->messages.clear();
        member->messages.clear();
    }

    // What reaches a session that never authenticated is its challenge and answers to its own
    // challenge responses, all plain; an authenticated session receives only envelopes sealed with its
    // key around JSON objects that name their type.
    void CheckReplies() const {
        for (const std::string& text : stranger->messages) {
            const std::string type = vivozezaz::GetJsonString(ParseObject(text), "type");
            FUZZ_CHECK(type == "challenge" || type == "authAck",
                       "an unauthenticated session received more than the handshake");
        }
        for (const std::string& text : member->messages) {
            const json::object outer = ParseObject(text);
            FUZZ_CHECK(vivozezaz::GetJsonString(outer, "type") == "encrypted",
                       "an authenticated session received a plain message");
            const std::string inner =
                client::OpenEnvelope(memberKey, vivozezaz::GetJsonString(outer, "envelope"));
            FUZZ_CHECK(!vivozezaz::GetJsonString(ParseObject(inner), "type").empty(),
                       "a message without a type was sent");
        }
    }
};

Harness& TheHarness() {
    static Harness harness;
    return harness;
}

// Whether a path stays inside the working folder: relative, and never climbing out. The file system
// sees the text only up to its first NUL byte.
bool StaysInside(const std::string& text) {
    const fs::path path(std::string(text.c_str()));
    if (!path.is_relative() || path.has_root_name() || path.has_root_directory()) return false;
    for (const fs::path& part : path) {
        if (part == "..") return false;
    }
    return true;
}

// Commands that would read or write a file outside the temporary folder are not fed.
bool SafeToFeed(const std::string& plaintext) {
    boost::system::error_code ec;
    const json::value value = json::parse(plaintext, ec);
    if (ec || !value.is_object()) return true;
    const json::object& message = value.get_object();
    if (vivozezaz::GetJsonString(message, "type") != "action") return true;
    return StaysInside(vivozezaz::GetJsonString(message, "path"));
}

std::vector<std::string> SplitTexts(std::string_view bytes) {
    std::vector<std::string> texts;
    while (texts.size() < kMaxTextsPerInput) {
        const std::size_t end = bytes.find('\0');
        texts.emplace_back(bytes.substr(0, end));
        if (end == std::string_view::npos) break;
        bytes.remove_prefix(end + 1);
    }
    return texts;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
    spdlog::set_level(spdlog::level::off);
    TheHarness();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    Harness& harness = TheHarness();
    harness.Reset();
    const int mode = data[0] % 3;
    const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);

    for (const std::string& text : SplitTexts(bytes)) {
        switch (mode) {
            case 0:
                harness.handler->HandleIncomingText(harness.stranger.get(), text);
                break;
            case 1:
                harness.handler->HandleIncomingText(harness.member.get(), text);
                break;
            default:
                if (!SafeToFeed(text)) continue;
                harness.handler->HandleIncomingText(
                    harness.member.get(),
                    client::EncryptedMessageText(client::SealEnvelope(harness.memberKey, text)));
                break;
        }
    }
    harness.CheckReplies();
    FUZZ_CHECK(StaysInside(VIVOzezazState::GetInstance().configPath()),
               "the layout path left the temporary folder");
    return 0;
}
