/*
 * Tests how LoadStartupConfig picks its source. In controller mode it reads only QDA_config.xml
 * beside the display app; otherwise it tries the first recent file and then the minimal.xml
 * template. A successful file load sets the config path and clears the dirty flag, while the
 * template leaves the path empty and marks the state dirty. Preferences is a singleton, so the
 * suite points its folder at a temporary one once, and each test rewrites the recent list it
 * needs.
 */
#include "app/startup_config.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "config/preferences.h"
#include "config/qda_config_state.h"
#include "controller/qda_controller.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"

namespace vivozezaz {
namespace {

using spdlog::level::info;
using spdlog::level::warn;

// A one-screen layout; its left value 7 is what the loaded spec reports as x().
const char* kLayout = "<screen><index>4</index><left>7</left></screen>\n";

// The preferences singleton reads its folder once, so the whole test program points it at one
// temporary folder before the first use; each test then sets the recent list it needs.
class StartupConfigTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Being static, the folder lasts for the whole test program. setenv with 1 overwrites any
        // existing value.
        static test::TempDir prefsDir;
        ::setenv("LOCALAPPDATA", prefsDir.path().c_str(), 1);
    }
    void SetRecent(const std::vector<std::string>& files) {
        Preferences& prefs = Preferences::GetInstance();
        // Dropping the limit to 0 and back to 5 empties the list. Entries are then put in reverse
        // order so that the first one given is the first entry the loader tries, as the tests
        // below rely on.
        prefs.setMaxRecentFiles(0);
        prefs.setMaxRecentFiles(5);
        for (auto it = files.rbegin(); it != files.rend(); ++it) prefs.putRecentFile(*it);
    }

    test::TempDir dir_;
    VIVOzezazState state_{{}, {}};
    QDAController controller_;
    test::LogCapture log_;
};

TEST_F(StartupConfigTest, ControllerModeReadsOnlyTheDisplayAppFolder) {
    const std::string program = (dir_ / "qda").string();
    test::WriteFileBytes(program, "#!/bin/sh\n");
    ::chmod(program.c_str(), 0755);
    // The script must be executable so that SetExecutablePath accepts it and puts state_ into
    // controller mode.
    ASSERT_TRUE(controller_.SetExecutablePath(program, state_));
    test::WriteFileBytes(dir_ / "recent.xml", kLayout);
    SetRecent({(dir_ / "recent.xml").string()});

    const std::string expected = (dir_ / "QDA_config.xml").string();
    // A loadable recent file exists but is ignored in controller mode. With the config missing,
    // the call logs a warning and leaves the specs empty.
    EXPECT_FALSE(LoadStartupConfig(state_, controller_));
    EXPECT_TRUE(log_.Contains(warn, "QDA config file not found: " + expected));
    EXPECT_TRUE(state_.config().windowSpecs().empty());

    test::WriteFileBytes(expected, "<screen>");
    EXPECT_FALSE(LoadStartupConfig(state_, controller_));
    EXPECT_TRUE(log_.Contains(warn, "Failed to load QDA config file: " + expected));

    test::WriteFileBytes(expected, kLayout);
    // Dirty is set beforehand so the test can show that a successful load clears it.
    state_.setDirty(true);
    EXPECT_TRUE(LoadStartupConfig(state_, controller_));
    EXPECT_TRUE(log_.Contains(info, "Controller mode: Loading config from QDA directory: " + expected));
    EXPECT_EQ(state_.configPath(), expected);
    EXPECT_FALSE(state_.dirty());
    ASSERT_EQ(state_.config().windowSpecs().size(), 1u);
    EXPECT_EQ(state_.config().windowSpecs()[0].x(), 7);
}

TEST_F(StartupConfigTest, MostRecentFileThenTemplate) {
    const std::string good = (dir_ / "good.xml").string();
    const std::string gone = (dir_ / "gone.xml").string();
    test::WriteFileBytes(good, kLayout);

    SetRecent({good, gone});
    EXPECT_TRUE(LoadStartupConfig(state_, controller_));
    EXPECT_EQ(state_.configPath(), good);
    EXPECT_FALSE(state_.dirty());
    EXPECT_TRUE(log_.Contains(info, "Attempting to load recent file: " + good));

    // A missing first entry falls back to the template; the second entry is not tried.
    log_.Clear();
    SetRecent({gone, good});
    EXPECT_TRUE(LoadStartupConfig(state_, controller_));
    EXPECT_EQ(log_.Texts(), (std::vector<std::string>{
                                "Attempting to load recent file: " + gone,
                                "Exception occurred while loading config file: " + gone +
                                    ": Unable to open XML file: " + gone,
                                "Failed to load recent file: " + gone,
                                "Attempting to load template: minimal.xml",
                            }));
    EXPECT_EQ(state_.configPath(), "");
    EXPECT_TRUE(state_.dirty());
    ASSERT_EQ(state_.config().windowSpecs().size(), 1u);
    // 120 is the template's window x, unlike the recent file's 7.
    EXPECT_EQ(state_.config().windowSpecs()[0].x(), 120);

    // With no recent files the template is loaded directly, and it marks the state dirty again.
    SetRecent({});
    state_.setDirty(false);
    EXPECT_TRUE(LoadStartupConfig(state_, controller_));
    EXPECT_TRUE(state_.dirty());
    EXPECT_EQ(state_.config().udpPort(), 9099);
}

}  // namespace
}  // namespace vivozezaz
