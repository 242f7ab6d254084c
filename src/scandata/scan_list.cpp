// List files and the pending file list.
#include "scandata/scan_list.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/xla_window.h"
#include "distributions/conti_globals.h"
#include "platform/win.h"
#include "plot/error_box.h"
#include "scandata/scan_data.h"
#include "scandata/scan_loading.h"
#include "scandata/scan_messages.h"
#include "scandata/scan_paths.h"

namespace {

// Size of every pending-path buffer, terminator included: a path is stored only when its length
// plus one is at most 260, so 259 characters is the longest.
constexpr size_t nPathBuffer = 260;

// Replaces the pending list with a one-based table. Slot 0 stays null and slots 1..n each hold a
// 260-character buffer with one path. An empty vector leaves the table null and the count 0.
void setPendingList(const std::vector<std::string>& paths) {
    freeScanFileList();
    if (paths.empty()) return;
    // One slot more than there are paths because the table is one-based; the trailing () sets
    // every slot to null.
    ppPendingFileName = new char*[paths.size() + 1]();
    for (size_t i = 0; i < paths.size(); ++i) {
        ppPendingFileName[i + 1] = new char[nPathBuffer];
        copyToBuffer(ppPendingFileName[i + 1], nPathBuffer, paths[i]);
    }
    nPendingFiles = static_cast<int>(paths.size());
}

// Case-blind prefix test, so "NEWFORMAT n=2" matches "newformat n=". Each character is cast to
// unsigned char first because std::tolower is undefined for negative values.
bool startsWithNoCase(const std::string& text, const char* szPrefix) {
    size_t n = std::strlen(szPrefix);
    if (text.size() < n) return false;
    for (size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) !=
            std::tolower(static_cast<unsigned char>(szPrefix[i])))
            return false;
    return true;
}

}  // namespace

// Deletes slots 1..nPendingFiles and then the table, so the count must match the slots that were
// allocated. A null table only resets the pointer and the count, so a second call changes nothing
// more.
void freeScanFileList() {
    if (ppPendingFileName) {
        for (int i = 1; i <= nPendingFiles; ++i) delete[] ppPendingFileName[i];
        delete[] ppPendingFileName;
    }
    ppPendingFileName = nullptr;
    nPendingFiles = 0;
}

std::string loadedScanDirectory() {
    // The list path is the directory itself: split it as if a file lay in it.
    std::string listDir = withoutTrailingSeparator(szListFilePath);
    // Appending the dummy name "tmp" makes splitScanPath read the whole list path as the directory
    // part.
    ScanPathParts parts = splitScanPath(listDir + pathSeparatorOf(listDir) + "tmp");
    return parts.drive + parts.dir;
}

// Paths of the loaded scans in time order (pScanTimeOrder[t] is the slot of rank t), skipping slot
// nExclude. A value such as 0, which is no slot, keeps every scan.
std::vector<std::string> loadedScanPaths(int nExclude) {
    const std::string dir = loadedScanDirectory();
    std::vector<std::string> paths;
    for (int t = 1; t <= nScans; ++t) {
        int i = pScanTimeOrder[t];
        if (i == nExclude) continue;
        paths.push_back(dir + ppScanFileName[i]);
    }
    return paths;
}

// The pending list becomes the loaded set in time order, without slot nExclude.
void buildScanFileList(int nExclude) {
    freeScanFileList();
    const std::vector<std::string> paths = loadedScanPaths(nExclude);
    setPendingList(paths);
}

// Writes "list" or "list_corr", with the first pending file's extension, into that file's
// directory. Nothing is written unless the pending list is non-empty and exactly as long as the
// loaded set.
void writeScanListFile(unsigned char bCorrected) {
    if (nPendingFiles != nScans || nPendingFiles < 1) return;
    ScanPathParts first = splitScanPath(ppPendingFileName[1]);
    // For example, a first pending file "C:\d\s1.ra1" gives "C:\d\list.ra1" when bCorrected is 0.
    std::string listPath = first.drive + first.dir + (bCorrected ? "list_corr" : "list") + first.ext;
    std::string dirText = withoutTrailingSeparator(first.drive + first.dir);
    FILE* f = win::fopenMapped(listPath.c_str(), "w");
    if (!f) {
        // On a failed open the errno text is shown and no list file is written.
        std::string msg = "\n\a" + couldNotOpenText(listPath, errno);
        showErrorMessage(msg.c_str(), 0);
        return;
    }
    std::fprintf(f, "newformat n=1\n%s\n", dirText.c_str());
    for (int i = 1; i <= nPendingFiles; ++i) {
        ScanPathParts p = splitScanPath(ppPendingFileName[i]);
        std::fprintf(f, "%s\n", (p.name + p.ext).c_str());
    }
    std::fclose(f);
}

// Reads a list file into lines (lines[0] is the directory) and collects names from the non-blank
// lines after it. *pnStep is always set. Returns false only when the file cannot be opened.
bool readListFileLines(const char* szPath, int* pnStep, std::vector<std::string>* pLines,
                       std::vector<std::string>* pNames) {
    FILE* f = win::fopenMapped(szPath, "r");
    if (!f) return false;
    std::string text;
    char buf[4096];
    size_t got;
    while ((got = std::fread(buf, 1, sizeof(buf), f)) > 0) text.append(buf, got);
    std::fclose(f);
    // The text is handled as strings: an embedded NUL ends it.
    text.resize(std::strlen(text.c_str()));

    // Only files that begin with this header carry a step; all others are read with step 1.
    const bool bHeader = startsWithNoCase(text, "newformat n=");
    if (bHeader) {
        size_t eol = text.find('\n');
        // The digits start at column 12, just after the 12 characters of "newformat n=". At most 4
        // characters are taken, up to the line end: "newformat n=3\r\n" gives "3\r", and atoi
        // turns that into 3.
        std::string step = text.substr(12, std::min<size_t>(4, (eol == std::string::npos ? text.size() : eol) - 12));
        *pnStep = std::atoi(step.c_str());
        // A step that atoi cannot read comes back as 0, and 0 or a negative step becomes 1.
        if (*pnStep < 1) *pnStep = 1;
        // The header line is dropped, so the directory becomes the first line, as in the old
        // format.
        text = eol == std::string::npos ? std::string() : text.substr(eol + 1);
    } else {
        // Older lists spelled the dot of the names as "_".
        *pnStep = 1;
        // Every underscore in the text becomes a dot, those in the directory line included:
        // "s1_ra1" reads as "s1.ra1".
        for (char& c : text)
            if (c == '_') c = '.';
    }

    // A "%" starts a comment; one in the very first character is the
    // directory's own. A comment line of its own goes with its line break; a
    // comment after a name ends that name (with the blanks before it), which
    // keeps its own line.
    for (size_t pos = text.find('%', 1); pos != std::string::npos; pos = text.find('%', pos)) {
        // A comment with no line break after it runs to the end of the text.
        const size_t eol = text.find('\n', pos);
        // pos is at least 1 here, because the search starts at 1 and restarts at start, which is
        // at least 1.
        const bool bOwnLine = text[pos - 1] == '\n';
        size_t start = pos;
        if (!bOwnLine)
            while (start > 0 && (text[start - 1] == ' ' || text[start - 1] == '\t')) --start;
        const size_t end = eol == std::string::npos ? text.size() : (bOwnLine ? eol + 1 : eol);
        text.erase(start, end - start);
        // The search resumes at the erase point because the text after it has moved left. For
        // example, "a.ra1  % x\n%c\nb.ra1" becomes "a.ra1\nb.ra1".
        pos = start;
    }

    std::vector<std::string>& lines = *pLines;
    lines.clear();
    size_t start = 0;
    // The <= lets a text that ends in a line break yield one last empty line; the blank test below
    // drops it again.
    while (start <= text.size()) {
        size_t eol = text.find('\n', start);
        std::string line = text.substr(start, eol == std::string::npos ? std::string::npos : eol - start);
        // Removes the carriage return that CRLF files leave at the end of each line.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
        if (eol == std::string::npos) break;
        start = eol + 1;
    }

    // Names in file order; blank lines name nothing.
    pNames->clear();
    // k starts at 1 so that the directory line is never taken as a name.
    for (size_t k = 1; k < lines.size(); ++k) {
        const std::string& s = lines[k];
        // Lines of only spaces and tabs are skipped. Other names are kept exactly as written.
        if (s.find_first_not_of(" \t") == std::string::npos) continue;
        pNames->push_back(s);
    }
    return true;
}

// Turns a list file into the pending list and sets nLoadEveryNth from its header. Returns 0 when
// the file cannot be read, has no directory, holds a line too long, or holds too many names. The
// last two cases refuse the list without filling the pending list.
int readScanListFile(TXLAWindow* pWindow, const char* szPath) {
    std::vector<std::string> lines, names;
    if (!readListFileLines(szPath, &nLoadEveryNth, &lines, &names)) return 0;
    if (lines.empty() || lines[0].empty()) return 0;
    const std::string dir = lines[0];

    // Every path must fit the 260-character buffers of the set.
    std::string dirWithSep = withTrailingSeparator(dir);
    // Every line is checked, blank ones too. The directory is checked on its own; each other line
    // is checked as directory plus separator plus name, plus one for the terminator. A
    // 251-character directory with its separator and a 9-character name need 261, which is more
    // than 260, so the list is refused.
    for (size_t k = 0; k < lines.size(); ++k) {
        size_t nNeeded = k == 0 ? lines[k].size() : dirWithSep.size() + lines[k].size();
        if (nNeeded + 1 > nPathBuffer) {
            char msg[400];
            std::snprintf(msg, sizeof(msg), "%.260s\nholds a line too long for a file path - list not loaded",
                          szPath);
            scanErrorBox(msg, "LOAD ERROR");
            return 0;
        }
    }

    copyToBuffer(szListFilePath, sizeof(szListFilePath), dir);
    // From here on a failure leaves no set loaded: the old scans and pContiNonid are released
    // before the names are counted.
    if (nScans > 0) {
        delete pContiNonid;
        pContiNonid = nullptr;
        releaseScanSet();
    }

    std::vector<std::string> taken;
    // Keeps the names at zero-based positions 0, n, 2n, ...; with step 3, seven names give
    // positions 0, 3 and 6.
    for (size_t k = 0; k < names.size(); ++k)
        if (k % static_cast<size_t>(nLoadEveryNth) == 0) taken.push_back(names[k]);
    if (taken.size() > static_cast<size_t>(nMaxScans)) {
        if (pWindow) pWindow->InvalidateUnlessBatch();  // the set before is gone
        scanErrorBox("too many scans selected", "LOAD ERROR");
        return 0;
    }

    // The "tmp" name again makes splitScanPath return the drive and the directory of the list's
    // first line.
    ScanPathParts parts = splitScanPath(dirWithSep + "tmp");
    std::vector<std::string> paths;
    for (const std::string& name : taken) paths.push_back(parts.drive + parts.dir + name);
    setPendingList(paths);
    return 1;
}

// Replaces the last character of each pending path with the digit nCell, so with cell 2 "s1.ra1"
// becomes "s1.ra2". Cells outside 0..8 change nothing. A path is skipped when splitScanPath gives
// it an extension shorter than two characters.
void setCellInFileList(int nCell) {
    if (nCell < 0 || nCell > 8) return;
    for (int i = 1; i <= nPendingFiles; ++i) {
        ScanPathParts p = splitScanPath(ppPendingFileName[i]);
        if (p.ext.size() < 2) continue;
        size_t n = std::strlen(ppPendingFileName[i]);
        ppPendingFileName[i][n - 1] = static_cast<char>('0' + nCell);
    }
}

// Replaces the last directory component of each pending path with the decimal n, keeping the
// separator the path already uses. With n = 4, "C:\run\3\s1.ra1" becomes "C:\run\4\s1.ra1". A
// directory with no separator left after trimming becomes just "4" plus the separator.
void setDirNumberInFileList(int n) {
    for (int i = 1; i <= nPendingFiles; ++i) {
        ScanPathParts p = splitScanPath(ppPendingFileName[i]);
        std::string dir = withoutTrailingSeparator(p.dir);
        char sep = pathSeparatorOf(p.drive + p.dir);
        size_t cut = dir.find_last_of("\\/");
        std::string parent = cut == std::string::npos ? std::string() : dir.substr(0, cut + 1);
        std::string path = p.drive + parent + std::to_string(n) + sep + p.name + p.ext;
        // A path that would not fit its buffer stays as it was.
        if (path.size() + 1 <= nPathBuffer) copyToBuffer(ppPendingFileName[i], nPathBuffer, path);
    }
}

// Moves every pending path into szDir on its own drive, keeping its name and extension.
void setDirInFileList(const char* szDir) {
    for (int i = 1; i <= nPendingFiles; ++i) {
        ScanPathParts p = splitScanPath(ppPendingFileName[i]);
        std::string path = p.drive + withTrailingSeparator(szDir) + p.name + p.ext;
        // A path that would not fit its buffer stays as it was.
        if (path.size() + 1 <= nPathBuffer) copyToBuffer(ppPendingFileName[i], nPathBuffer, path);
    }
}

// True when every pending path opens for reading; it stops at the first that does not. An empty
// list gives true.
bool filesInListExist() {
    for (int i = 1; i <= nPendingFiles; ++i) {
        win::HFILE h = win::_lopen(ppPendingFileName[i], win::OF_READ);
        if (h == win::HFILE_ERROR) return false;
        win::_lclose(h);
    }
    return true;
}
