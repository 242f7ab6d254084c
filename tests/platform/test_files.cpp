// File times, paths and the working folder.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/win.h"
#include "platform/temp_folder.h"

using namespace win;

namespace {

// Two times are equal only when both 32-bit halves of the 100 ns count match.
bool sameTime(const FILETIME& a, const FILETIME& b)
{
    return a.dwLowDateTime == b.dwLowDateTime && a.dwHighDateTime == b.dwHighDateTime;
}

}  // namespace

TEST(FileTimes, SurviveARewrite)
{
    // TempFolder's destructor removes the folder and every file written into it when the test
    // ends.
    const TempFolder folder("morvex_files");
    std::string p = folder.path + "/scan.ra1";
    std::ofstream(p) << "first\n";
    // 1 March 2001 12:00:00.1234567 UTC and one hour later.
    FILETIME access = fileTimeFromUnix(983448000, 123456700);
    // The write time is 3600 s after the access time; the access time's 123456700 ns is 1234567
    // ticks of 100 ns, which checks that the sub-second part is kept at full FILETIME resolution.
    FILETIME write = fileTimeFromUnix(983451600, 0);
    // The null creation time leaves that time as it is, so only the access and write times are
    // set.
    HANDLE h = CreateFileA(p.c_str(), GENERIC_ALL, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                           nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    ASSERT_TRUE(SetFileTime(h, nullptr, &access, &write));
    CloseHandle(h);

    FILETIME c1, a1, w1;
    h = CreateFile(p.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_TRUE(GetFileTime(h, &c1, &a1, &w1));
    CloseHandle(h);
    // The times are read back through a fresh handle, so they must have been stored on the file
    // itself.
    EXPECT_TRUE(sameTime(a1, access));
    EXPECT_TRUE(sameTime(w1, write));

    // Rewriting moves the times on; putting back the recorded ones restores them.
    std::ofstream(p) << "second, longer\n";
    FILETIME a2, w2;
    h = CreateFile(p.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    // A null pointer skips the creation time when reading as well.
    GetFileTime(h, nullptr, &a2, &w2);
    CloseHandle(h);
    EXPECT_FALSE(sameTime(w2, write));
    h = CreateFile(p.c_str(), GENERIC_ALL, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    // The times just read (c1, a1, w1) are written back, which undoes the rewrite's change.
    ASSERT_TRUE(SetFileTime(h, &c1, &a1, &w1));
    CloseHandle(h);
    FILETIME c3, a3, w3;
    h = CreateFile(p.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_TRUE(GetFileTime(h, &c3, &a3, &w3));
    CloseHandle(h);
    EXPECT_TRUE(sameTime(a3, access));
    EXPECT_TRUE(sameTime(w3, write));

    // FILETIME counts 100 ns from 1601: 1970 is 116444736000000000.
    FILETIME epoch = fileTimeFromUnix(0, 0);
    // The high half is shifted up 32 bits and joined with the low half; 11644473600 s between 1601
    // and 1970, times 10^7 ticks per second, gives the expected count.
    EXPECT_EQ((uint64_t(epoch.dwHighDateTime) << 32) | epoch.dwLowDateTime, 116444736000000000ULL);

    // A copy keeps the write time; fail-if-exists keeps the target.
    std::string q = p + ".copy";
    // FALSE lets the copy replace an existing target.
    ASSERT_TRUE(CopyFileA(p.c_str(), q.c_str(), FALSE));
    FILETIME wc;
    h = CreateFile(q.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    GetFileTime(h, nullptr, nullptr, &wc);
    CloseHandle(h);
    // The source's write time is again the recorded one after the restore above, so the copy must
    // carry it over.
    EXPECT_TRUE(sameTime(wc, write));
    // With fail-if-exists TRUE, the copy made just before makes this call fail.
    EXPECT_FALSE(CopyFile(p.c_str(), q.c_str(), TRUE));
    // A copy onto the file itself, under any spelling, fails and keeps its content.
    std::string self = p.substr(0, p.find_last_of('/')) + "/./scan.ra1";
    // The "/./" spelling names the same file, so it must be recognised as the source and not be
    // truncated.
    EXPECT_FALSE(CopyFile(p.c_str(), self.c_str(), FALSE));
    std::string content;
    std::getline(std::ifstream(p), content);
    EXPECT_EQ(content, "second, longer");
    // OPEN_EXISTING on a path that does not exist yields the invalid handle.
    EXPECT_EQ(CreateFile((p + ".none").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr),
              INVALID_HANDLE_VALUE);
}

TEST(Paths, SplittingJoiningAndTheWorkingFolder)
{
    char drive[_MAX_DRIVE], dir[_MAX_DIR], fname[_MAX_FNAME], ext[_MAX_EXT];
    struct Case {
        const char* path;
        const char *drive, *dir, *fname, *ext;
    } cases[] = {
        {"c:\\data\\run1\\scan.ra1", "c:", "\\data\\run1\\", "scan", ".ra1"},
        {"/home/u/x.ip1", "", "/home/u/", "x", ".ip1"},
        {"D:relative.txt", "D:", "", "relative", ".txt"},
        {"c:\\sounds\\error.wav", "c:", "\\sounds\\", "error", ".wav"},
        {"dir.v2\\noext", "", "dir.v2\\", "noext", ""},
        {"mixed/dir\\a.b.c", "", "mixed/dir\\", "a.b", ".c"},
        {".hidden", "", "", "", ".hidden"},
        {"", "", "", "", ""},
    };
    // SCOPED_TRACE tags every failure inside the loop with the path being split.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // Both '/' and '\\' end the folder part, only the last dot starts the extension, and a
        // leading dot with no name makes the whole ".hidden" the extension.
        _splitpath(c.path, drive, dir, fname, ext);
        EXPECT_STREQ(drive, c.drive);
        EXPECT_STREQ(dir, c.dir);
        EXPECT_STREQ(fname, c.fname);
        EXPECT_STREQ(ext, c.ext);
    }
    char path[_MAX_PATH];
    // The separator in front of the name is added only when the folder lacks one; it follows the
    // folder's own style, '\\' here and '/' for "/home/u/data". The ':' after a bare drive and the
    // '.' before a bare extension are also added; null parts are skipped.
    _makepath(path, "c:", "\\sounds\\", "error3", ".wav");
    EXPECT_STREQ(path, "c:\\sounds\\error3.wav");
    _makepath(path, "c", "\\data", "tcorr_scan", "ra1");
    EXPECT_STREQ(path, "c:\\data\\tcorr_scan.ra1");
    _makepath(path, "", "/home/u/data", "fit", ".dat");
    EXPECT_STREQ(path, "/home/u/data/fit.dat");
    _makepath(path, nullptr, nullptr, "name", nullptr);
    EXPECT_STREQ(path, "name");

    // The fixed Windows folders are the working folder under XDG_CONFIG_HOME.
    const TempFolder folder("morvex_files");
    std::string xdg = folder.path;
    const char* old = std::getenv("XDG_CONFIG_HOME");
    // The value is copied because setenv may overwrite the storage that getenv's pointer refers
    // to.
    std::string saved = old ? old : "";
    // The trailing slash is given on purpose: the expected working folder below has a single
    // slash.
    setenv("XDG_CONFIG_HOME", (xdg + "/").c_str(), 1);
    std::string work = xdg + "/morvex/";
    EXPECT_EQ(workingFolder(), work);
    struct stat sb;
    // The working folder must exist after workingFolder() has been asked for it.
    EXPECT_EQ(stat(work.c_str(), &sb), 0);
    // "c:\\temp" and "C:/TEMP" map to the working folder regardless of case, as do paths under
    // "c:\\morvex\\temp", whose backslashes become slashes. "c:\\temporary" only shares a prefix,
    // so it just loses its drive, like any other drive-letter path.
    EXPECT_EQ(mapPath("c:\\temp\\MTdebug_t1.txt"), work + "MTdebug_t1.txt");
    EXPECT_EQ(mapPath("C:/TEMP/debug_t0.txt"), work + "debug_t0.txt");
    EXPECT_EQ(mapPath("c:\\morvex\\temp\\x\\y.txt"), work + "x/y.txt");
    EXPECT_EQ(mapPath("c:\\temporary\\a"), "/temporary/a");
    EXPECT_EQ(mapPath("d:\\data\\run\\x.ra1"), "/data/run/x.ra1");
    EXPECT_EQ(mapPath("/home/u/x.ip1"), "/home/u/x.ip1");
    // fopenMapped applies the same mapping before opening, so the file appears in the working
    // folder.
    FILE* f = fopenMapped("c:\\temp\\Morvexdebug_t0.txt", "w");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    EXPECT_EQ(GetFileAttributes((work + "Morvexdebug_t0.txt").c_str()), FILE_ATTRIBUTE_NORMAL);
    // The mapped "c:\\temp" is the working folder, hence a folder.
    EXPECT_EQ(GetFileAttributes("c:\\temp"), FILE_ATTRIBUTE_DIRECTORY);
    HFILE hf = _lopen("c:\\temp\\Morvexdebug_t0.txt", OF_READ);
    EXPECT_NE(hf, HFILE_ERROR);
    _lclose(hf);
    EXPECT_EQ(_lopen("c:\\temp", OF_READ), HFILE_ERROR);  // a folder is no file
    // The caller's XDG_CONFIG_HOME is restored, or removed when it was unset, so later tests see
    // the environment as it was.
    if (old)
        setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
    else
        unsetenv("XDG_CONFIG_HOME");

    // Global blocks start zero-filled and stay where they are.
    HGLOBAL g = GlobalAlloc(GMEM_ZEROINIT, 1000 * sizeof(double));
    auto* d = static_cast<double*>(GlobalLock(g));
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d[0], 0.0);
    EXPECT_EQ(d[999], 0.0);
    // A second lock returns the same address, so the block does not move while it is held.
    EXPECT_EQ(GlobalLock(g), d);
    EXPECT_EQ(GlobalSize(g), 1000 * sizeof(double));
    // GlobalFree returns null when it succeeds.
    EXPECT_EQ(GlobalFree(g), nullptr);
}
