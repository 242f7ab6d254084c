#include "app/run_program.h"

#include <fcntl.h>
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "app/data_file_paths.h"

namespace {

std::string programPath() { return std::string(runningProgramDir()) + "morvex"; }

// What the program reads beside itself (data_file_paths.h) that the build
// puts there, the program last: a copy that holds it is whole.
const char* const kBesideTheProgram[] = {"help.html", "sounds", "morvex"};

// The copy of the program the other user runs, in the folder "<xdg>-program"
// beside xdg (which that user reaches): the checkout may lie in a folder only
// this user can reach, a home folder of mode 0700. Made once, for every user
// to read and run; the sanitized build's list of leaks not counted
// (LSAN_OPTIONS "suppressions") is copied beside it and the options name the
// copy. The folder ending with "/", or "" when it cannot be made.
std::string otherUsersProgramDir(const std::string& xdg, std::string* pLsanOptions)
{
    namespace fs = std::filesystem;
    std::string dir = xdg;
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    dir += "-program/";
    std::error_code ec;
    if (!fs::exists(dir + "morvex", ec)) {
        fs::create_directories(dir, ec);
        for (const char* name : kBesideTheProgram) {
            const std::string from = std::string(runningProgramDir()) + name;
            if (fs::exists(from, ec)) fs::copy(from, dir + name, fs::copy_options::recursive, ec);
            if (ec) return "";
        }
    }
    const char* sz = std::getenv("LSAN_OPTIONS");
    *pLsanOptions = sz ? sz : "";
    const std::string key = "suppressions=";
    const size_t at = pLsanOptions->find(key);
    if (at != std::string::npos && (at == 0 || (*pLsanOptions)[at - 1] == ':')) {
        const size_t from = at + key.size(), end = std::min(pLsanOptions->find(':', from), pLsanOptions->size());
        fs::copy_file(pLsanOptions->substr(from, end - from), dir + "lsan.supp", fs::copy_options::overwrite_existing,
                      ec);
        if (ec) return "";
        pLsanOptions->replace(from, end - from, dir + "lsan.supp");
    }
    // whatever this user's umask
    fs::permissions(dir, fs::perms(0755), ec);
    for (const auto& e : fs::recursive_directory_iterator(dir, ec)) {
        const bool bRun = e.is_directory() || (e.status().permissions() & fs::perms::owner_exec) != fs::perms::none;
        fs::permissions(e.path(), fs::perms(bRun ? 0755 : 0644), ec);
    }
    return dir;
}

int readProcess(FILE* p, std::string* pOutput)
{
    char buf[512];
    while (std::fgets(buf, sizeof buf, p)) *pOutput += buf;
    const int status = pclose(p);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

int runProgram(const std::string& args, std::string* pOutput, const std::string& env)
{
    std::string command = (env.empty() ? "" : "env " + env + " ") + "'" + programPath() + "' " + args + " 2>&1";
    FILE* p = popen(command.c_str(), "r");
    return p ? readProcess(p, pOutput) : -1;
}

int runProgramWithin(int nSeconds, const std::string& args, std::string* pOutput)
{
    std::string command =
        "timeout -k 5 " + std::to_string(nSeconds) + " '" + programPath() + "' " + args + " 2>&1";
    FILE* p = popen(command.c_str(), "r");
    return p ? readProcess(p, pOutput) : -1;
}

bool otherUserIsReal() { return ::geteuid() == 0; }

int runProgramAsOtherUser(const std::string& args, const std::string& xdg, std::string* pOutput)
{
    if (!otherUserIsReal()) return runProgram(args, pOutput, "XDG_CONFIG_HOME='" + xdg + "'");
    std::string lsanOptions;
    const std::string dir = otherUsersProgramDir(xdg, &lsanOptions);
    if (dir.empty()) return -1;
    const std::string command = "'" + dir + "morvex' " + args;
    int fds[2];
    if (::pipe(fds) != 0) return -1;
    const pid_t pid = ::fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        ::dup2(fds[1], 1);
        ::dup2(fds[1], 2);
        ::close(fds[0]);
        ::close(fds[1]);
        const uid_t nobody = 65534;
        ::setgroups(0, nullptr);  // where the groups cannot be dropped (a user namespace) they stay
        if (::setgid(nobody) != 0 || ::setuid(nobody) != 0) {
            std::fputs("cannot become the user nobody\n", stderr);
            ::_exit(126);
        }
        ::setenv("XDG_CONFIG_HOME", xdg.c_str(), 1);
        if (!lsanOptions.empty()) ::setenv("LSAN_OPTIONS", lsanOptions.c_str(), 1);
        ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(fds[1]);
    FILE* f = ::fdopen(fds[0], "r");
    char buf[512];
    while (f && std::fgets(buf, sizeof buf, f)) *pOutput += buf;
    if (f) std::fclose(f);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::map<std::string, std::string> folderState(const std::string& folder)
{
    std::map<std::string, std::string> state;
    for (const auto& e : std::filesystem::recursive_directory_iterator(folder)) {
        const auto t = std::filesystem::last_write_time(e.path()).time_since_epoch().count();
        std::string content;
        if (e.is_regular_file()) {
            std::ifstream f(e.path(), std::ios::binary);
            content.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
        }
        state[e.path().string()] = std::to_string(t) + ":" + content;
    }
    return state;
}
