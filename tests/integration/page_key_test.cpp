// Which pages carry the pre-shared key: only pages served to this machine while the built-in default key
// is in force, so that the browser the editor opens connects at once. A key the user set is never put
// into a page, and a browser elsewhere on the network always types the key.

#include <gtest/gtest.h>
#include <ifaddrs.h>
#include <netinet/in.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/address.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http.hpp>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "remote/remote_web_server.h"
#include "support/running_program.h"
#include "support/temp_dir.h"
#include "support/wait_until.h"

namespace vivozezaz {
namespace {

using namespace std::chrono_literals;
namespace http = boost::beast::http;
namespace net = boost::asio;

// The value of the page's key attribute, or nothing when the page has no such attribute.
std::optional<std::string> PageKey(const std::string& page) {
    const std::string attribute = "data-page-key=\"";
    const std::size_t at = page.find(attribute);
    if (at == std::string::npos) return std::nullopt;
    const std::size_t start = at + attribute.size();
    return page.substr(start, page.find('"', start) - start);
}

// GET / from `server` at `port`, connecting from whichever local address routes there.
std::string FetchPage(const std::string& server, unsigned short port) {
    net::io_context ioc;
    net::ip::tcp::socket socket(ioc);
    socket.connect(net::ip::tcp::endpoint(net::ip::make_address(server), port));
    http::request<http::string_body> request(http::verb::get, "/", 11);
    request.set(http::field::host, server + ":" + std::to_string(port));
    http::write(socket, request);
    boost::beast::flat_buffer buffer;
    http::response<http::string_body> response;
    http::read(socket, buffer, response);
    EXPECT_EQ(response.result_int(), 200u);
    return response.body();
}

// An IPv4 address of this machine that is not loopback, for a connection whose peer is not loopback.
std::optional<std::string> NonLoopbackAddress() {
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0) return std::nullopt;
    std::optional<std::string> found;
    for (ifaddrs* entry = list; entry != nullptr && !found; entry = entry->ifa_next) {
        if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_INET) continue;
        const auto* address = reinterpret_cast<const sockaddr_in*>(entry->ifa_addr);
        const net::ip::address_v4 v4(ntohl(address->sin_addr.s_addr));
        if (!v4.is_loopback()) found = v4.to_string();
    }
    ::freeifaddrs(list);
    return found;
}

TEST(LoopbackPeer, OnlyThisMachinesLoopbackAddressesCount) {
    const struct {
        const char* address;
        bool loopback;
    } cases[] = {
        {"127.0.0.1", true},
        {"127.255.255.254", true},
        {"127.1.2.3", true},
        {"::1", true},
        {"::ffff:127.0.0.1", true},
        {"::ffff:127.8.9.10", true},
        {"128.0.0.1", false},
        {"126.255.255.255", false},
        {"0.0.0.0", false},
        {"192.168.1.20", false},
        {"10.0.0.1", false},
        {"::", false},
        {"::2", false},
        {"::ffff:192.168.1.20", false},
        {"::127.0.0.1", false},  // IPv4-compatible, not mapped: not this machine's loopback
        {"fe80::1", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsLoopbackPeer(net::ip::make_address(c.address)), c.loopback) << c.address;
    }
}

// A server listening on every interface, so that it can be reached through a non-loopback address too.
class PageKeyServerTest : public ::testing::Test {
protected:
    void Start(const std::string& localKey) {
        server_ = std::make_shared<RemoteWebServer>(ioc_, net::ip::make_address("0.0.0.0"), 0, nullptr);
        server_->setLocalPageKey(localKey);
        thread_ = std::thread([server = server_] { server->Run(); });
    }
    void TearDown() override {
        server_->Stop();
        thread_.join();
        EXPECT_EQ(server_->activeConnections(), 0);
    }
    unsigned short port() const { return server_->port(); }

    net::io_context ioc_;
    std::shared_ptr<RemoteWebServer> server_;
    std::thread thread_;
};

TEST_F(PageKeyServerTest, LoopbackPeerGetsTheLocalKeyEscapedForItsAttribute) {
    Start("a\"b<c>&'d");
    const std::string page = FetchPage("127.0.0.1", port());
    EXPECT_EQ(PageKey(page), "a&quot;b&lt;c&gt;&amp;&#39;d");
    EXPECT_EQ(page.find("__PAGE_KEY__"), std::string::npos);
    EXPECT_EQ(page.find("__WS_PORT__"), std::string::npos);
    // The page's other parts are unchanged by the key.
    EXPECT_EQ(page.size() - PageKey(page)->size(), server_->LoadHtmlPage().size());
}

TEST_F(PageKeyServerTest, PeerElsewhereOnTheNetworkGetsNoKey) {
    Start("vivozezaz-default-key");
    const std::optional<std::string> address = NonLoopbackAddress();
    if (!address) GTEST_SKIP() << "this machine has no non-loopback IPv4 address";
    const std::string page = FetchPage(*address, port());
    EXPECT_EQ(PageKey(page), "");
    EXPECT_EQ(page.find("vivozezaz-default-key"), std::string::npos);
    EXPECT_EQ(PageKey(FetchPage("127.0.0.1", port())), "vivozezaz-default-key");
}

TEST_F(PageKeyServerTest, WithoutALocalKeyNoPageHasOne) {
    Start("");
    EXPECT_EQ(PageKey(FetchPage("127.0.0.1", port())), "");
    EXPECT_EQ(PageKey(server_->LoadHtmlPage()), "");
}

// ---- The real program: which key it hands to its server ----

// The page the real program serves to this machine, with the given environment.
std::string ProgramPage(const std::map<std::string, std::string>& extraEnv, test::TempDir& dir) {
    const unsigned short port = test::FreePort();
    std::map<std::string, std::string> env = {
        {"SDL_VIDEODRIVER", "offscreen"}, {"DISPLAY", ""}, {"LOCALAPPDATA", dir.path().string()}};
    env.insert(extraEnv.begin(), extraEnv.end());
    test::RunningProgram program({VIVOZEZAZ_QDACONFIG, "-r", "-p", std::to_string(port)}, env,
                                 dir / "out.log");
    std::string page;
    EXPECT_TRUE(test::WaitUntil(
        [&] {
            try {
                page = FetchPage("127.0.0.1", port);
                return true;
            } catch (const std::exception&) {
                return false;
            }
        },
        20s))
        << program.Output();
    return page;
}

TEST(QdaconfigPageKey, BuiltInKeyIsFilledInForThisMachine) {
    test::TempDir dir;
    // An empty value removes the variable, so the built-in key is in force.
    const std::string page = ProgramPage({{"VIVOZEZAZ_PSK", ""}}, dir);
    EXPECT_EQ(PageKey(page), VIVOZEZAZ_DEFAULT_PSK);
}

TEST(QdaconfigPageKey, KeyFromTheEnvironmentNeverReachesAPage) {
    test::TempDir dir;
    const std::string page = ProgramPage({{"VIVOZEZAZ_PSK", "user-Chosen-Key-42"}}, dir);
    EXPECT_EQ(PageKey(page), "");
    EXPECT_EQ(page.find("user-Chosen-Key-42"), std::string::npos);
    EXPECT_EQ(page.find(VIVOZEZAZ_DEFAULT_PSK), std::string::npos);
}

}  // namespace
}  // namespace vivozezaz
