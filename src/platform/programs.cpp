// Outside programs: the mapping of the system's command lines onto this
// machine, processes and waiting for them, documents, web pages and the help
// page. No Qt here.
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <thread>

#include "platform/services.h"

extern char** environ;

namespace win {

namespace {

// Holds the error of the last call made on this thread only, which GetLastError reads; every entry
// point below sets it before returning.
thread_local DWORD tLastError = ERROR_SUCCESS;

std::string lower(std::string s)
{
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Returns "" when the string is all blanks; otherwise drops spaces, tabs, CR and LF from both
// ends.
std::string trim(const std::string& s)
{
    size_t a = s.find_first_not_of(" \t\r\n");
    if (a == std::string::npos) return std::string();
    size_t b = s.find_last_not_of(" \t\r\n");
    return s.substr(a, b - a + 1);
}

// Takes the part after the last slash or backslash, so both kinds of path work: "C:\a\b.exe" and
// "/x/b.exe" both give "b.exe". With no separator the whole string comes back.
std::string baseName(const std::string& p)
{
    size_t s = p.find_last_of("/\\");
    return s == std::string::npos ? p : p.substr(s + 1);
}

// Returns the extension with its dot, lower-cased, from the last dot of the base name: "Run.BAT"
// gives ".bat", "a.tar.gz" gives ".gz", and a name without a dot gives "". A dot in a folder name
// is not seen, because only the base name is searched.
std::string extensionOf(const std::string& p)
{
    std::string b = baseName(p);
    size_t d = b.find_last_of('.');
    return d == std::string::npos ? std::string() : lower(b.substr(d));
}

// Splits a command line the way Windows programs split theirs: blanks
// separate, double quotes group, a backslash escapes a quote.
std::vector<std::string> splitCommandLine(const std::string& s)
{
    std::vector<std::string> out;
    size_t i = 0, n = s.size();
    while (true) {
        while (i < n && (s[i] == ' ' || s[i] == '\t')) i++;
        if (i >= n) break;
        std::string word;
        bool quoted = false;
        while (i < n && (quoted || (s[i] != ' ' && s[i] != '\t'))) {
            // Backslashes count only before a quote. 2n of them give n backslashes, and the quote
            // then groups; 2n+1 give n backslashes and a literal quote. So x\"y becomes the word
            // x"y, while \\server, with no quote after it, keeps both backslashes.
            if (s[i] == '\\') {
                size_t k = i;
                while (k < n && s[k] == '\\') k++;
                if (k < n && s[k] == '"') {
                    word.append((k - i) / 2, '\\');
                    if ((k - i) % 2) {
                        word += '"';
                        i = k + 1;
                    } else {
                        i = k;
                    }
                } else {
                    word.append(k - i, '\\');
                    i = k;
                }
            } else if (s[i] == '"') {
                // Quotes toggle grouping and are dropped, so "a b" c splits into a b and c, and
                // a"b c"d is the one word ab cd.
                quoted = !quoted;
                i++;
            } else {
                word += s[i++];
            }
        }
        // A word is pushed even when it is empty, so "" on its own yields an empty argument.
        out.push_back(word);
    }
    return out;
}

// The program word and the rest of the line as Windows takes them apart.
void splitProgram(const std::string& line, std::string* program, std::string* rest)
{
    std::string s = trim(line);
    size_t end;
    // A leading quote makes the program everything up to the next quote, blanks included:
    // "C:\Program Files\x.exe" -a gives C:\Program Files\x.exe and -a. With no closing quote, the
    // whole remainder is the program and the rest is empty.
    if (!s.empty() && s[0] == '"') {
        end = s.find('"', 1);
        *program = s.substr(1, end == std::string::npos ? std::string::npos : end - 1);
        end = end == std::string::npos ? s.size() : end + 1;
    } else {
        // Unquoted, the program ends at the first blank or tab; a line of one word leaves the rest
        // empty.
        end = s.find_first_of(" \t");
        if (end == std::string::npos) end = s.size();
        *program = s.substr(0, end);
    }
    *rest = trim(s.substr(std::min(end, s.size())));
}

bool looksLikeWindowsPath(const std::string& a)
{
    // True for any backslash, or for a drive letter followed by a colon and a slash of either
    // kind: C:/x and a\b qualify, while -x and /usr/bin do not.
    if (a.find('\\') != std::string::npos) return true;
    return a.size() >= 3 && std::isalpha(static_cast<unsigned char>(a[0])) && a[1] == ':' &&
           (a[2] == '\\' || a[2] == '/');
}

std::string inFolder(const std::string& path, const std::string& dir)
{
    // Empty and absolute paths, or an empty folder, pass through unchanged. Otherwise the folder
    // is put in front with exactly one slash between, so a.txt in /tmp or /tmp/ gives /tmp/a.txt.
    if (path.empty() || path[0] == '/' || dir.empty()) return path;
    return dir + (dir.back() == '/' ? "" : "/") + path;
}

bool isRegularFile(const std::string& p)
{
    struct stat sb;
    return stat(p.c_str(), &sb) == 0 && S_ISREG(sb.st_mode);
}

// A file this machine can run: executable, and no Windows program.
bool runnableHere(const std::string& p, std::string* why)
{
    if (!isRegularFile(p)) {
        *why = "not found";
        return false;
    }
    // A file shorter than two bytes cannot match MZ, because the bytes it does not fill stay zero;
    // it goes on to the execute check.
    char magic[2] = {0, 0};
    std::ifstream(p, std::ios::binary).read(magic, 2);
    // Windows executables start with the bytes MZ, so they are turned away even when their execute
    // bit is set.
    if (magic[0] == 'M' && magic[1] == 'Z') {
        *why = "a Windows program";
        return false;
    }
    if (access(p.c_str(), X_OK) != 0) {
        *why = "not executable";
        return false;
    }
    return true;
}

std::string currentFolder()
{
    char buf[4096];
    // Gives an empty string when the folder cannot be read or its name does not fit the buffer;
    // inFolder then leaves relative paths as they are.
    return getcwd(buf, sizeof buf) ? std::string(buf) : std::string();
}

// Where a program word of a command line lives here; "" with the reason
// when it does not.
std::string resolveProgram(const std::string& word, const std::string& dir, std::string* why)
{
    // The search order is: an entry in programs.ini for the base name, then a word with a folder
    // (mapped to this machine), then the word in dir, then each folder of PATH. A configured
    // program that cannot run ends the search with its reason, and the others are not tried.
    std::string configured = detail::configuredProgram(baseName(word));
    if (!configured.empty()) {
        if (runnableHere(configured, why)) return configured;
        *why = "configured as " + configured + ", " + *why;
        return std::string();
    }
    bool hasFolder = word.find_first_of("/\\") != std::string::npos || looksLikeWindowsPath(word);
    if (hasFolder) {
        // Windows paths go through mapPath first; a result that is still relative is taken in dir.
        std::string p = inFolder(mapPath(word.c_str()), dir);
        return runnableHere(p, why) ? p : std::string();
    }
    std::string p = inFolder(word, dir);
    if (runnableHere(p, why)) return p;
    // When PATH finds nothing, the reason from the dir attempt is the one reported, since each
    // PATH folder's reason goes to tmp.
    std::string firstWhy = *why;
    if (const char* path = std::getenv("PATH")) {
        std::stringstream ss(path);
        std::string folder;
        std::string tmp;
        while (std::getline(ss, folder, ':'))
            if (!folder.empty() && runnableHere(folder + "/" + word, &tmp)) return folder + "/" + word;
    }
    *why = firstWhy;
    return std::string();
}

std::string shellQuote(const std::string& s)
{
    // Wraps the text in single quotes, inside which sh expands nothing. Each single quote becomes
    // '\'' (close, escaped quote, reopen), so it's gives 'it'\''s'.
    std::string out = "'";
    for (char c : s) {
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    return out + "'";
}

// ------------------------------------------------------------ processes

struct Process {
    // The waiting thread writes done and exitCode under m, and signals cv when done turns true so
    // that WaitForSingleObject wakes.
    pid_t pid = 0;
    std::mutex m;
    std::condition_variable cv;
    bool done = false;
    int exitCode = 0;
};

// Guards the handle map only; a Process's own fields are guarded by its m.
std::mutex gProcessLock;
// Maps each handle given out by CreateProcess to its process. The map's shared_ptr keeps the
// Process alive until closeProcessHandle. The waiting thread holds its own copy, so erasing the
// entry of a running process does not free it under that thread.
std::map<HANDLE, std::shared_ptr<Process>>& processes()
{
    static std::map<HANDLE, std::shared_ptr<Process>> p;
    return p;
}

// Returns null for a handle never given out or already closed. The returned pointer stays usable
// after the lock is released.
std::shared_ptr<Process> processOf(HANDLE h)
{
    std::lock_guard<std::mutex> g(gProcessLock);
    auto it = processes().find(h);
    return it == processes().end() ? nullptr : it->second;
}

// Programs started and not yet ended, for waitForStartedPrograms.
std::mutex gRunningLock;
std::condition_variable gRunningChanged;
// Raised in spawn before its waiting thread starts, and lowered by that thread after waitpid
// returns, so it counts every spawned child, desktop openers included.
int gRunning = 0;

// Starts argv in dir; a thread of its own waits for the end, so no process
// is left behind unwaited.
std::shared_ptr<Process> spawn(const std::vector<std::string>& argv, const std::string& dir)
{
    // The pointers borrow argv's strings, which outlive the posix_spawn call; the list ends with
    // the null pointer that exec requires.
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    // The child changes into dir before it runs the program; without a folder it inherits this
    // process's folder.
    if (!dir.empty()) posix_spawn_file_actions_addchdir_np(&fa, dir.c_str());
    pid_t pid;
    // posix_spawn does not search PATH, so args[0] must already be a path, as resolveProgram and
    // argvOf give. The child gets this process's environment.
    int rc = posix_spawn(&pid, args[0], &fa, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    // A failure to start leaves gRunning untouched and starts no thread.
    if (rc != 0) return nullptr;
    auto p = std::make_shared<Process>();
    p->pid = pid;
    {
        std::lock_guard<std::mutex> g(gRunningLock);
        ++gRunning;
    }
    std::thread([p] {
        int status = 0;
        // Retries when a signal interrupts the wait.
        while (waitpid(p->pid, &status, 0) < 0 && errno == EINTR) {
        }
        {
            std::lock_guard<std::mutex> g(p->m);
            p->done = true;
            // A normal exit gives its status. Death by a signal gives 128 plus the signal number,
            // as shells report it, so SIGKILL (9) reads as 137.
            p->exitCode =
                WIFEXITED(status) ? WEXITSTATUS(status) : 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
            p->cv.notify_all();
        }
        // Lowered only after done is published, so when waitForStartedPrograms returns true every
        // exit code can be read.
        std::lock_guard<std::mutex> g(gRunningLock);
        --gRunning;
        gRunningChanged.notify_all();
    }).detach();
    return p;
}

std::vector<std::string> argvOf(const detail::LaunchPlan& plan, const std::string& dir)
{
    // A batch file is read whole, translated to an sh script, and run as sh -c script path; in sh,
    // the word after the script becomes $0.
    if (plan.kind == detail::LaunchPlan::Batch) {
        std::ifstream in(plan.program, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return {"/bin/sh", "-c", detail::translateBatch(text.str(), dir), plan.program};
    }
    // A program's argv is its resolved path followed by the planned arguments.
    std::vector<std::string> a{plan.program};
    a.insert(a.end(), plan.args.begin(), plan.args.end());
    return a;
}

// Runs a plan; the process of a program or batch, null for documents and
// failures (ok tells which).
std::shared_ptr<Process> run(detail::LaunchPlan& plan, const std::string& dir, bool* ok)
{
    *ok = false;
    // On failure the plan is turned into Missing with a reason, so the transcript written after
    // run tells why nothing started.
    switch (plan.kind) {
    case detail::LaunchPlan::Missing: return nullptr;
    // A document has no process, so ok alone tells the caller whether the desktop took it.
    case detail::LaunchPlan::Document:
        *ok = detail::backend().openDocument(plan.document);
        if (!*ok) {
            plan.kind = detail::LaunchPlan::Missing;
            plan.reason = "no desktop handler for " + plan.document;
        }
        return nullptr;
    default: {
        auto p = spawn(argvOf(plan, dir), dir);
        if (!p) {
            plan.kind = detail::LaunchPlan::Missing;
            plan.reason = "cannot start " + plan.program;
            return nullptr;
        }
        *ok = true;
        return p;
    }
    }
}

void transcribeStart(const std::string& api, const std::string& commandLine, const detail::LaunchPlan& plan)
{
    // Records the API, the command line as given, and the plan as describePlan words it. Callers
    // call this after run, so a failure inside run shows as missing.
    headless::transcribe("Start " + api + " " + headless::quote(commandLine) + " -> " + detail::describePlan(plan));
}

std::string findOnPath(const std::string& name)
{
    // Unlike resolveProgram, this takes any regular executable file found on PATH, with no MZ
    // check and no configured entry.
    if (const char* path = std::getenv("PATH")) {
        std::stringstream ss(path);
        std::string folder;
        while (std::getline(ss, folder, ':')) {
            std::string p = folder + "/" + name;
            if (!folder.empty() && isRegularFile(p) && access(p.c_str(), X_OK) == 0) return p;
        }
    }
    return std::string();
}

}  // namespace

namespace detail {

std::string configuredProgram(const std::string& name)
{
    // Rereads programs.ini in the working folder on every call, so edits take effect at once.
    // Lines have the form name = path; blank lines and lines starting with # or ; are skipped.
    // Names compare without case or surrounding blanks, and the first match wins, so notepad.exe =
    // /usr/local/bin/editor also answers for NOTEPAD.EXE. A missing file or name gives "".
    std::ifstream in(workingFolder() + "programs.ini");
    std::string line, want = lower(trim(name));
    while (std::getline(in, line)) {
        line = trim(line);
        if (line.empty() || line[0] == '#' || line[0] == ';') continue;
        size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        if (lower(trim(line.substr(0, eq))) == want) return trim(line.substr(eq + 1));
    }
    return std::string();
}

LaunchPlan planCommandLine(const std::string& commandLine, const std::string& dir)
{
    LaunchPlan plan;
    std::string word, rest;
    splitProgram(commandLine, &word, &rest);
    std::string base = lower(baseName(word));
    // Checked after the split, so an all-blank line also counts as empty.
    if (word.empty()) {
        plan.reason = "empty command line";
        return plan;
    }
    std::string why;
    // The text editor becomes a document to open on the desktop, unless programs.ini names a
    // program for it. The check uses the lower-cased base name, so C:\Windows\NOTEPAD.EXE
    // qualifies too.
    if ((base == "notepad.exe" || base == "notepad") && configuredProgram(base).empty()) {
        // The editor takes the rest of the line as the one file name.
        std::string file = rest;
        // Only one pair of outer quotes is removed, so a file name with blanks works quoted or
        // not.
        if (file.size() >= 2 && file.front() == '"' && file.back() == '"') file = file.substr(1, file.size() - 2);
        if (file.empty()) {
            plan.reason = "no file for the text editor";
            return plan;
        }
        plan.kind = LaunchPlan::Document;
        plan.document = inFolder(mapPath(file.c_str()), dir);
        return plan;
    }
    // The command interpreter itself is skipped. The command after its earliest /c or /k, found at
    // the start of its arguments or after a blank, is planned as a command line of its own: cmd /q
    // /c run.bat x plans run.bat x, and any switches before it are dropped along with the
    // interpreter.
    if ((base == "cmd.exe" || base == "cmd") && configuredProgram(base).empty()) {
        std::vector<std::string> words = splitCommandLine(rest);
        std::string lr = lower(rest);
        size_t at = std::string::npos;
        for (const char* sw : {"/k", "/c"}) {
            size_t p = lr.find(sw);
            if (p != std::string::npos && (p == 0 || lr[p - 1] == ' ') && p < at) at = p;
        }
        if (at == std::string::npos) {
            plan.reason = "no command for the command interpreter";
            return plan;
        }
        // The recursive call trims the blank that follows the switch.
        return planCommandLine(rest.substr(at + 2), dir);
    }
    std::string ext = extensionOf(word);
    // Batch files are only checked to exist; they need no execute bit, since argvOf runs them
    // through sh.
    if (ext == ".bat" || ext == ".cmd") {
        std::string p = inFolder(mapPath(word.c_str()), dir);
        if (!isRegularFile(p)) {
            plan.reason = "no batch file " + p;
            return plan;
        }
        plan.kind = LaunchPlan::Batch;
        plan.program = p;
        return plan;
    }
    std::string program = resolveProgram(word, dir, &why);
    if (program.empty()) {
        // The reason is prefixed with the word, giving for example tool.exe: a Windows program.
        plan.reason = word + ": " + why;
        return plan;
    }
    plan.kind = LaunchPlan::Program;
    plan.program = program;
    // Arguments that look like Windows paths are mapped to this machine. Others, including
    // switches such as /s, pass unchanged.
    for (const std::string& a : splitCommandLine(rest)) plan.args.push_back(looksLikeWindowsPath(a) ? mapPath(a.c_str()) : a);
    return plan;
}

std::string translateBatch(const std::string& batchText, const std::string& dir)
{
    // Turns batch text into an sh script, one line at a time. A leading @ is dropped, and :: and
    // rem lines vanish. echo becomes a printf of the rest (echo off and echo on vanish, and a bare
    // echo. prints an empty line). exit /b n becomes exit n, and cd maps its folder. Every other
    // line is planned as a command line against dir and written as a quoted program call.
    std::string out;
    std::stringstream in(batchText);
    std::string line;
    while (std::getline(in, line)) {
        std::string t = trim(line);
        if (!t.empty() && t[0] == '@') t = trim(t.substr(1));
        if (t.empty() || t.rfind("::", 0) == 0) continue;
        std::string first = lower(t.substr(0, t.find_first_of(" \t")));
        // Lower-casing keeps the word's length, so rest starts right after the command word.
        std::string rest = trim(t.substr(std::min(first.size(), t.size())));
        if (first == "rem") continue;
        if (first == "echo" || first == "echo.") {
            std::string lr = lower(rest);
            if (first == "echo" && (lr == "off" || lr == "on")) continue;
            // printf with %s prints the text as data, so no escape inside it is interpreted.
            out += "printf '%s\\n' " + shellQuote(rest) + "\n";
            continue;
        }
        // Pauses keep a console window open; there is none here.
        if (first == "pause" || first == "ping" || first == "timeout") continue;
        if (first == "exit") {
            std::vector<std::string> w = splitCommandLine(rest);
            if (!w.empty() && lower(w[0]) == "/b") w.erase(w.begin());
            // Only the first word after an optional /b is kept as the status: exit /b 3 gives exit
            // '3', and a bare exit gives exit.
            out += "exit" + (w.empty() ? std::string() : " " + shellQuote(w[0])) + "\n";
            continue;
        }
        if (first == "cd" || first == "chdir") {
            // The folder is mapped like any other path and made absolute against dir.
            out += "cd " + shellQuote(inFolder(mapPath(rest.c_str()), dir)) + "\n";
            continue;
        }
        // A program, with redirections taken off the end.
        std::string redirect;
        std::vector<std::string> words = splitCommandLine(t);
        std::string command;
        for (size_t i = 0; i < words.size(); i++) {
            std::string w = words[i];
            size_t gt = w.find('>');
            // A word counts as a redirection when it starts with >, or with 1> or 2>. A > later in
            // a word, as in a>b, stays part of the word.
            bool isRedirect = gt != std::string::npos && (gt == 0 || (gt == 1 && (w[0] == '1' || w[0] == '2')));
            if (!isRedirect) {
                // Words with blanks get their double quotes back, so planCommandLine splits them
                // the same way again.
                command += (command.empty() ? "" : " ") + (w.find(' ') != std::string::npos ? "\"" + w + "\"" : w);
                continue;
            }
            // The operator is the leading run of 1, 2 and > characters: for 2>&1 it is 2> with
            // target &1, and for >>log.txt it is >> with target log.txt.
            std::string op = w.substr(0, w.find_first_not_of("12>"));
            std::string target = w.substr(op.size());
            // A separated target, as in > out.txt, is taken from the next word, which is then
            // consumed.
            if (target.empty() && i + 1 < words.size()) target = words[++i];
            if (target == "&1")
                redirect += " " + op + "&1";
            else
                redirect += " " + op + shellQuote(lower(target) == "nul" ? std::string("/dev/null")
                                                                          : inFolder(mapPath(target.c_str()), dir));
        }
        // The line is planned while translating, so programs and nested batches are resolved now,
        // against dir, and not when the script runs.
        LaunchPlan p = planCommandLine(command, dir);
        if (p.kind == LaunchPlan::Program) {
            std::string cmd = shellQuote(p.program);
            for (const std::string& a : p.args) cmd += " " + shellQuote(a);
            out += cmd + redirect + "\n";
        } else if (p.kind == LaunchPlan::Batch) {
            // A nested batch is translated here as well and run in a child sh, so an exit inside
            // it ends only that shell.
            out += "sh -c " + shellQuote(translateBatch([&] {
                       std::ifstream f(p.program, std::ios::binary);
                       std::stringstream ss;
                       ss << f.rdbuf();
                       return ss.str();
                   }(), dir)) + redirect + "\n";
        } else {
            // As the command interpreter does: a message, and on to the next line.
            std::string what = p.kind == LaunchPlan::Document ? "cannot open " + p.document : p.reason;
            // Documents and missing programs produce a line on standard error, and the script goes
            // on to the next line.
            out += "printf '%s\\n' " + shellQuote(what) + " >&2\n";
        }
    }
    return out;
}

std::string describePlan(const LaunchPlan& plan)
{
    // Words a plan for the transcript. The final "?" is reached only for a kind outside the four.
    switch (plan.kind) {
    case LaunchPlan::Program: {
        std::string s = "program " + headless::quote(plan.program);
        for (const std::string& a : plan.args) s += " " + headless::quote(a);
        return s;
    }
    case LaunchPlan::Batch: return "batch " + headless::quote(plan.program);
    case LaunchPlan::Document: return "open " + headless::quote(plan.document);
    case LaunchPlan::Missing: return "missing " + headless::quote(plan.reason);
    }
    return "?";
}

bool openWithDesktop(const std::string& target)
{
    // Succeeds once xdg-open has started; whether it finds a handler for the target is not waited
    // for. The opener is counted in gRunning but gets no handle.
    std::string opener = findOnPath("xdg-open");
    if (opener.empty()) return false;
    return spawn({opener, target}, std::string()) != nullptr;
}

bool closeProcessHandle(HANDLE h)
{
    // Returns false for a handle not in the map, so a second close of the same handle fails.
    // Erasing the entry does not end the child.
    std::lock_guard<std::mutex> g(gProcessLock);
    return processes().erase(h) > 0;
}

bool Backend::openDocument(const std::string& target)
{
    return openWithDesktop(target);
}

}  // namespace detail

using detail::LaunchPlan;

DWORD GetLastError()
{
    return tLastError;
}

UINT WinExec(LPCSTR lpCmdLine, UINT)
{
    // Plans the line in the current folder, runs it, and drops any process, so the caller gets no
    // handle. 33 is above 31, which WinExec callers read as success; on failure the error code
    // itself comes back.
    std::string line = lpCmdLine ? lpCmdLine : "";
    std::string dir = currentFolder();
    LaunchPlan plan = detail::planCommandLine(line, dir);
    bool ok;
    run(plan, dir, &ok);
    transcribeStart("WinExec", line, plan);
    tLastError = ok ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
    return ok ? 33 : UINT(ERROR_FILE_NOT_FOUND);
}

BOOL CreateProcess(LPCSTR lpApplicationName, LPSTR lpCommandLine, void*, void*, BOOL, DWORD, void*,
                   LPCSTR lpCurrentDirectory, STARTUPINFO*, PROCESS_INFORMATION* lpProcessInformation)
{
    std::string line = lpCommandLine ? lpCommandLine : "";
    if (lpApplicationName && *lpApplicationName) {
        // The application named runs; the command line's first word is only
        // its name for the program.
        std::string word, rest;
        splitProgram(line, &word, &rest);
        line = std::string("\"") + lpApplicationName + "\"" + (rest.empty() ? "" : " " + rest);
    }
    // A given folder is mapped to this machine and used both to resolve the program and as the
    // child's folder.
    std::string dir = lpCurrentDirectory ? mapPath(lpCurrentDirectory) : currentFolder();
    LaunchPlan plan = detail::planCommandLine(line, dir);
    bool ok;
    std::shared_ptr<Process> p = run(plan, dir, &ok);
    // The transcript shows the caller's command line, not the rebuilt one, whenever one was given.
    transcribeStart("CreateProcess", lpCommandLine ? lpCommandLine : line, plan);
    if (!ok || !p) {
        if (ok && !p) {
            // A document was opened: there is no process to give back.
            tLastError = ERROR_SUCCESS;
            if (lpProcessInformation) *lpProcessInformation = PROCESS_INFORMATION{nullptr, nullptr, 0, 0};
            return TRUE;
        }
        tLastError = ERROR_FILE_NOT_FOUND;
        return FALSE;
    }
    // The handle is the Process's own address, which stays unique while the map entry lives.
    // processes() holds the reference that keeps it valid until closeProcessHandle.
    HANDLE h = p.get();
    {
        std::lock_guard<std::mutex> g(gProcessLock);
        processes()[h] = p;
    }
    // Gives back the process handle and the child's pid; the thread handle and thread id stay
    // empty.
    if (lpProcessInformation) *lpProcessInformation = PROCESS_INFORMATION{h, nullptr, DWORD(p->pid), 0};
    tLastError = ERROR_SUCCESS;
    return TRUE;
}

DWORD WaitForSingleObject(HANDLE hHandle, DWORD dwMilliseconds)
{
    // Only handles from CreateProcess can be waited on; anything else, a closed handle included,
    // gives WAIT_FAILED. The predicate covers a process that ended before the wait began and
    // spurious wakeups. A time of 0 just polls.
    std::shared_ptr<Process> p = processOf(hHandle);
    if (!p) return WAIT_FAILED;
    std::unique_lock<std::mutex> g(p->m);
    if (dwMilliseconds == INFINITE) {
        p->cv.wait(g, [&] { return p->done; });
        return WAIT_OBJECT_0;
    }
    return p->cv.wait_for(g, std::chrono::milliseconds(dwMilliseconds), [&] { return p->done; }) ? WAIT_OBJECT_0
                                                                                                  : WAIT_TIMEOUT;
}

BOOL GetExitCodeProcess(HANDLE hProcess, DWORD* lpExitCode)
{
    std::shared_ptr<Process> p = processOf(hProcess);
    if (!p || !lpExitCode) return FALSE;
    std::lock_guard<std::mutex> g(p->m);
    *lpExitCode = p->done ? DWORD(p->exitCode) : STILL_ACTIVE;
    return TRUE;
}

HINSTANCE ShellExecute(HWND, LPCSTR lpOperation, LPCSTR lpFile, LPCSTR lpParameters, LPCSTR lpDirectory, INT)
{
    std::string op = lpOperation ? lower(lpOperation) : "open";
    std::string file = lpFile ? lpFile : "";
    std::string params = lpParameters ? lpParameters : "";
    std::string dir = lpDirectory && *lpDirectory ? mapPath(lpDirectory) : currentFolder();
    std::string line = file + (params.empty() ? "" : " " + params);
    LaunchPlan plan;
    bool isUrl = file.find("://") != std::string::npos || lower(file).rfind("mailto:", 0) == 0;
    std::string ext = extensionOf(file);
    // A null operation means open, and explore is handled as open; print and any other operation
    // fail. URLs (anything with :// or starting with mailto:) go to the desktop unchanged. Program
    // and batch files are planned as a command line, with the file quoted and the parameters after
    // it. Anything else that exists, folders included, opens as a document; a missing file fails
    // as not found.
    if (op != "open" && op != "explore") {
        plan.reason = "operation " + op + " not offered";
    } else if (isUrl) {
        plan.kind = LaunchPlan::Document;
        plan.document = file;
    } else if (ext == ".exe" || ext == ".bat" || ext == ".cmd" || ext == ".com") {
        plan = detail::planCommandLine("\"" + file + "\"" + (params.empty() ? "" : " " + params), dir);
    } else {
        std::string p = inFolder(mapPath(file.c_str()), dir);
        struct stat sb;
        if (stat(p.c_str(), &sb) == 0) {
            plan.kind = LaunchPlan::Document;
            plan.document = p;
        } else {
            plan.reason = p + ": not found";
        }
    }
    bool ok;
    run(plan, dir, &ok);
    transcribeStart("ShellExecute", op + " " + line, plan);
    tLastError = ok ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
    // 42 is above 32, which ShellExecute callers read as success. The result is a number cast to a
    // handle, not a real instance.
    return reinterpret_cast<HINSTANCE>(uintptr_t(ok ? 42 : ERROR_FILE_NOT_FOUND));
}

std::string programFolder()
{
    char buf[4096];
    // Reads the running executable's path from Linux's /proc link and keeps it up to the last
    // slash, slash included; "./" when the link cannot be read. readlink writes no terminating
    // zero, so the string is built from the length n.
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return "./";
    std::string p(buf, size_t(n));
    return p.substr(0, p.find_last_of('/') + 1);
}

std::string configuredProgramPath(const char* program)
{
    // Returns the configured path for the base name of a program, or "" for a null or empty name.
    return program && *program ? detail::configuredProgram(baseName(program)) : std::string();
}

bool waitForStartedPrograms(DWORD ms)
{
    std::unique_lock<std::mutex> g(gRunningLock);
    // True once no spawned child is left running, false when ms pass first; a wait of zero only
    // checks.
    return gRunningChanged.wait_for(g, std::chrono::milliseconds(ms), [] { return gRunning == 0; });
}

std::string helpPageUrl(const char* anchor)
{
    // Beside the program (the build copies it there), or in the source tree
    // or an installation around it.
    std::string page;
    for (const char* rel : {"help.html", "docs/help.html", "../docs/help.html", "../share/morvex/help.html"}) {
        std::string p = programFolder() + rel;
        if (isRegularFile(p)) {
            char real[4096];
            // realpath removes the .. of the relative candidates so the URL names the file
            // directly; if it fails, the path as found is kept.
            page = realpath(p.c_str(), real) ? std::string(real) : p;
            break;
        }
    }
    if (page.empty()) return std::string();
    std::string url = "file://" + page;
    if (anchor && *anchor) url += std::string("#") + anchor;
    return url;
}

BOOL WinHelp(HWND, LPCSTR, UINT uCommand, uintptr_t dwData)
{
    std::string what;
    std::string anchor;
    // HELP_QUIT succeeds without doing anything. HELP_CONTEXT 12 opens the page at #context-12,
    // and every other command opens the page's top. The result is TRUE only when the desktop
    // accepted the page.
    switch (uCommand) {
    case HELP_QUIT: return TRUE;
    case HELP_CONTEXT:
        what = "HELP_CONTEXT " + std::to_string(dwData);
        anchor = "context-" + std::to_string(dwData);
        break;
    case HELP_CONTENTS: what = "HELP_CONTENTS"; break;
    case HELP_FINDER: what = "HELP_FINDER"; break;
    default: what = "command " + std::to_string(uCommand); break;
    }
    LaunchPlan plan;
    plan.document = helpPageUrl(anchor.c_str());
    if (plan.document.empty())
        plan.reason = "no help page beside " + programFolder();
    else
        plan.kind = LaunchPlan::Document;
    bool ok;
    // The dir is left empty because the URL is absolute and needs no folder.
    run(plan, std::string(), &ok);
    transcribeStart("WinHelp", what, plan);
    return ok ? TRUE : FALSE;
}

}  // namespace win
