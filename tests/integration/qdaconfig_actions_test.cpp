// File and quit actions sent by a browser to the real qdaconfig program: a save in controller mode
// restarts the display program, and quitting from the page ends an interactive editor cleanly.

#include <gtest/gtest.h>

#include <signal.h>

#include <boost/beast/http.hpp>
#include <boost/json/parse.hpp>

#include "fixtures/fixture_programs.h"
#include "support/running_program.h"
#include "support/temp_dir.h"
#include "support/ws_test_client.h"

namespace vivozezaz {
namespace {

using namespace std::chrono_literals;
using test::RunningProgram;
using test::WsTestClient;

constexpr char kPsk[] = "actions-test-key";

class QdaconfigActions : public ::testing::Test {
protected:
    std::unique_ptr<RunningProgram> Start(std::vector<std::string> args) {
        args.insert(args.begin(), {VIVOZEZAZ_QDACONFIG, "-r", "-p", std::to_string(port_)});
        auto program = std::make_unique<RunningProgram>(
            args,
            std::map<std::string, std::string>{{"SDL_VIDEODRIVER", "offscreen"},
                                               {"DISPLAY", ""},
                                               {"LOCALAPPDATA", dir_.path().string()},
                                               {"VIVOZEZAZ_PSK", kPsk}},
            dir_ / "out.log");
        EXPECT_TRUE(program->WaitForOutput("Remote server listening on")) << program->Output();
        return program;
    }

    // Authenticates and returns the client once the start-up messages are in.
    std::unique_ptr<WsTestClient> Connect() {
        auto client = std::make_unique<WsTestClient>(port_);
        client->Authenticate(kPsk);
        return client;
    }

    test::TempDir dir_;
    unsigned short port_ = test::FreePort();
};

TEST_F(QdaconfigActions, SaveInControllerModeRestartsTheDisplayProgram) {
    const auto appDir = dir_ / "qda";
    test::CopyFixtureProgram("child_runs_until_stopped", appDir / "display");
    auto program = Start({"-e", (appDir / "display").string()});
    ASSERT_TRUE(test::WaitUntil([&] { return test::ReadStarts(appDir).size() == 1; }));

    auto client = Connect();
    const std::string target = (appDir / "QDA_config.xml").string();
    client->SendEncrypted(R"({"type":"action","action":"saveAs","path":")" + target + R"("})");
    ASSERT_TRUE(program->WaitForOutput("QDA process restarted successfully - raising window for 5 seconds"))
        << program->Output();
    EXPECT_TRUE(program->OutputContains("Config file saved - restarting QDA process in controller mode"));
    ASSERT_TRUE(test::WaitUntil([&] { return test::ReadStarts(appDir).size() == 2; }));
    EXPECT_TRUE(std::filesystem::exists(target));
    const int first = test::ReadStarts(appDir)[0].pid;
    EXPECT_TRUE(test::WaitUntil([&] { return ::kill(first, 0) != 0; }));  // the old one was stopped

    // Quitting from the page in controller mode ends the sessions but not the program.
    client->SendEncrypted(R"({"type":"action","action":"quitNow"})");
    bool sawQuit = false;
    for (int i = 0; i < 10 && !sawQuit; ++i) {
        const auto text = client->Read();
        if (!text) break;
        sawQuit = client->OpenEncrypted(*text) == R"({"type":"quit","showReconnect":true})";
    }
    EXPECT_TRUE(sawQuit);
    EXPECT_TRUE(client->WaitForEnd(test::kReplyTimeout));
    EXPECT_FALSE(program->WaitForExit(1s).has_value());
    auto again = Connect();
    EXPECT_TRUE(again->PingPong());

    program->Signal(SIGINT);
    EXPECT_EQ(program->WaitForExit(30s), 0) << program->Output();
}

TEST_F(QdaconfigActions, QuitFromThePageEndsAnInteractiveEditor) {
    auto program = Start({});
    auto client = Connect();
    auto other = Connect();
    client->SendEncrypted(R"({"type":"action","action":"quitNow"})");
    EXPECT_EQ(program->WaitForExit(20s), 0) << program->Output();
    EXPECT_TRUE(program->OutputContains("Action requested: quitNow (controller mode: false)"));
    // The other browser was told the editor is gone, without an offer to reconnect.
    bool sawQuit = false;
    for (int i = 0; i < 10 && !sawQuit; ++i) {
        const auto text = other->Read();
        if (!text) break;
        sawQuit = other->OpenEncrypted(*text) == R"({"type":"quit","showReconnect":false})";
    }
    EXPECT_TRUE(sawQuit);
}

}  // namespace
}  // namespace vivozezaz
