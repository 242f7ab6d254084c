/*
 * Gives each test its own temporary root holding a config folder (the target of XDG_CONFIG_HOME)
 * and a scratch folder, and restores the current folder, the variable, the data paths and the
 * preferences afterwards. SetUp must run before work or scratch are used. TearDown deletes root
 * last, after started programs have ended.
 */
#include "app/app_fixture.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/data_file_paths.h"
#include "app/preferences.h"
#include "platform/win_programs.h"

void AppFolderTest::SetUp()
{
    // file dialogs move the current folder into the scratch folder
    oldCwd = std::filesystem::current_path().string();
    // mkdtemp rewrites the XXXXXX in place, so the template must be a writable array.
    char tmpl[] = "/tmp/morvex_app_XXXXXX";
    root = mkdtemp(tmpl);
    const char* old = std::getenv("XDG_CONFIG_HOME");
    // Kept so TearDown can unset the variable rather than leave it set empty.
    bHadXdg = old != nullptr;
    if (old) oldXdg = old;
    setenv("XDG_CONFIG_HOME", (root + "/config").c_str(), 1);
    scratch = root + "/scratch/";
    std::filesystem::create_directories(scratch);
    setUpDataFilePaths(MORVEX_SOURCE_DIR "/");
    // Copied only after the paths were rebuilt under the new XDG_CONFIG_HOME.
    work = szWorkDir;
    applyPreferenceDefaults();
}

void AppFolderTest::TearDown()
{
    std::error_code ecCwd;
    // The error_code overload keeps a failure here from throwing out of TearDown.
    std::filesystem::current_path(oldCwd, ecCwd);
    applyPreferenceDefaults();
    if (bHadXdg)
        setenv("XDG_CONFIG_HOME", oldXdg.c_str(), 1);
    else
        unsetenv("XDG_CONFIG_HOME");
    setUpDataFilePaths();
    // the outside programs a test started read their files from the scratch
    // folder: it goes once they have ended
    win::waitForStartedPrograms(10000);
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
}

// TearDown does not run in a death-test child that calls exit, so root is removed here first.
void AppFolderTest::exitDeathTestChild(int nCode)
{
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
    std::exit(nCode);
}

std::vector<std::string> AppFolderTest::readLines(const std::string& path)
{
    std::vector<std::string> lines;
    std::ifstream f(path);
    std::string l;
    while (std::getline(f, l)) lines.push_back(l);
    return lines;
}

void AppFolderTest::writeText(const std::string& path, const std::string& text)
{
    // Binary mode writes text byte for byte, matching readText.
    std::ofstream f(path, std::ios::binary);
    f << text;
}

std::string AppFolderTest::readText(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}
