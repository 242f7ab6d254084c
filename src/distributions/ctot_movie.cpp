// The ctot(r, t) movie of the non-ideal c(s) and its ".ctot" files.
#include "distributions/ctot_movie.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "distributions/conti_globals.h"
#include "numerics/nrutil.h"
#include "numerics/text_lines.h"
#include "platform/win.h"
#include "plot/error_box.h"
#include "scandata/scan_data.h"

// The one movie shared by the program; createCtotMovie makes it on first use and
// forgetMeanFieldCtotData deletes it and nulls this pointer again.
CCtotMovie* pCtotMovie = nullptr;
unsigned char bShowCtotOverlay = 0;

CCtotMovie::CCtotMovie() = default;

CCtotMovie::~CCtotMovie()
{
    // Clear releases the three arrays, but not szPath, because the path has to survive Clear for
    // Write and SaveAs; the destructor deletes it here.
    Clear();
    delete[] szPath;
}

// The arrays are freed with the current nFrames and nPoints, so those counts must still be the
// ones the arrays were allocated with. Afterwards the movie is empty: counts are 0, fScale is 1
// and both flags are cleared, while szPath is kept.
void CCtotMovie::Clear()
{
    if (pRadii) free_vector(pRadii, 1, nPoints);
    if (pTimes) free_vector(pTimes, 1, nFrames);
    if (ppCtot) free_matrix(ppCtot, 1, nFrames, 1, nPoints);
    pRadii = nullptr;
    pTimes = nullptr;
    ppCtot = nullptr;
    nFrames = nPoints = 0;
    fMeniscus = fBottom = 0.0f;
    fScale = 1.0f;
    fRotorSpeed = 0.0f;
    bLoaded = 0;
    bSaved = 0;
}

void CCtotMovie::Set(int n, int m, const float* pRadiiIn, const double* pTimesIn, float* const* ppFrames,
                     float meniscus, float bottom, float signalPerMgMl, float rpm)
{
    // An earlier movie is released first, so when validation below fails the movie stays empty
    // rather than keeping old data.
    if (bLoaded) Clear();
    // Checks are written as !(x > 0) so that NaN values are rejected along with zero and negative
    // ones.
    if (n <= 0 || m <= 0 || !pRadiiIn || !pTimesIn || !ppFrames || !(meniscus > 0) || !(bottom > 0) ||
        !(signalPerMgMl > 0))
        return;
    fMeniscus = meniscus;
    fBottom = bottom;
    fRotorSpeed = rpm;
    fScale = 1.0f;
    nFrames = n;
    // The caller's radii and frames hold m points plus two more at indices m+1 and m+2. All m+2
    // are stored, and CopyTo reports nPoints-2 back. For example, m = 100 stores 102 radii per
    // frame.
    nPoints = m + 2;
    pTimes = vector(1, nFrames);
    pRadii = vector(1, nPoints);
    ppCtot = matrix(1, nFrames, 1, nPoints);
    // Times arrive as double and are narrowed to float for storage.
    for (int i = 1; i <= nFrames; i++) pTimes[i] = static_cast<float>(pTimesIn[i]);
    for (int j = 1; j <= nPoints; j++) pRadii[j] = pRadiiIn[j];
    // Values are divided by the signal per mg/ml, so a frame value of 1.5 with a signal of 3.0 is
    // stored as 0.5 (fScale is 1 here).
    for (int i = 1; i <= nFrames; i++)
        for (int j = 1; j <= nPoints; j++) ppCtot[i][j] = ppFrames[i][j] * (fScale / signalPerMgMl);
    bLoaded = 1;
}

// The caller's arrays are replaced. They must be null or have been allocated 1-based with
// *pnFrames times and *pnPoints+2 radii, because they are freed with those counts before new ones
// are made.
bool CCtotMovie::CopyTo(int* pnFrames, int* pnPoints, float** ppRadiiOut, double** ppTimesOut, float*** pppFramesOut,
                        float* pfMeniscus, float fReferenceMeniscus, float* pfBottom, double dSignalPerMgMl)
{
    if (!bLoaded || !pnFrames || !pnPoints || !ppRadiiOut || !ppTimesOut || !pppFramesOut || !pfMeniscus || !pfBottom)
        return false;
    // what the caller's arrays hold goes first
    if (*ppRadiiOut) free_vector(*ppRadiiOut, 1, *pnPoints + 2);
    if (*ppTimesOut) free_dvector(*ppTimesOut, 1, *pnFrames);
    if (*pppFramesOut) free_matrix(*pppFramesOut, 1, *pnFrames, 1, *pnPoints + 2);
    *pnFrames = nFrames;
    *pnPoints = nPoints - 2;
    // Fresh arrays are allocated for the caller; times are widened back to double.
    double* t = dvector(1, nFrames);
    float* r = vector(1, nPoints);
    float** c = matrix(1, nFrames, 1, nPoints);
    for (int i = 1; i <= nFrames; i++) t[i] = pTimes[i];
    // The radii are moved so that the movie's meniscus lands on the reference. A reference of 0,
    // or one within 1e-5 of fMeniscus, leaves them as stored. For example, movie meniscus 6.00 and
    // reference 6.05 add 0.05 to every radius.
    const bool bShift = fReferenceMeniscus != 0.0f && std::fabs(fReferenceMeniscus - fMeniscus) >= 1e-5f;
    for (int j = 1; j <= nPoints; j++) r[j] = bShift ? pRadii[j] + (fReferenceMeniscus - fMeniscus) : pRadii[j];
    // This undoes the scaling done by Set and Read: a stored 0.5 with fScale 1 and dSignalPerMgMl
    // 3 gives 1.5.
    for (int i = 1; i <= nFrames; i++)
        for (int j = 1; j <= nPoints; j++)
            c[i][j] = static_cast<float>(ppCtot[i][j] * dSignalPerMgMl / fScale);
    *ppTimesOut = t;
    *ppRadiiOut = r;
    *pppFramesOut = c;
    // Meniscus and bottom are reported only without a reference meniscus; otherwise the caller's
    // values are left unchanged.
    if (fReferenceMeniscus == 0.0f) {
        *pfMeniscus = fMeniscus;
        *pfBottom = fBottom;
    }
    return true;
}

// The movie is usable only when scan nLastScan was taken at the movie's rotor speed and no later
// than its last frame. Otherwise an error is shown, and a second message tells which scans to
// reload.
bool CCtotMovie::CoversScans(const ScanHeader* pHeaders, int nLastScan)
{
    if (!bLoaded || !pHeaders || nFrames < 1) return false;
    // This is an exact float comparison of the two speeds.
    if (pHeaders[nLastScan].rpm != fRotorSpeed) {
        showErrorMessage("use external mean field: wrong rotor speed", 0);
        return false;
    }
    // The last frame's time is taken as the end of the movie.
    const double dLastFrame = pTimes[nFrames];
    if (pHeaders[nLastScan].time <= dLastFrame) return true;
    showErrorMessage("use external mean field: does not cover experimental time", 0);
    // the last scan that the movie still covers
    int nPos = 0;
    // Scans are walked in time order through pScanTimeOrder; nPos becomes the first position whose
    // scan is later than the movie.
    for (int i = 1; i <= nScans; i++)
        if (pScanHeaders[pScanTimeOrder[i]].time > dLastFrame) {
            nPos = i;
            break;
        }
    char sz[400];
    // With nPos 0 or 1 there is no earlier scan to name, so the message gives the movie's end time
    // instead.
    if (nPos > 1) {
        const int k = pScanTimeOrder[nPos - 1];
        std::snprintf(sz, sizeof sz, "please reload scans not exceeding %s",
                      ppScanFileName && ppScanFileName[k] ? ppScanFileName[k] : "");
    } else {
        // even the first scan is later than the movie: no scan can be named
        std::snprintf(sz, sizeof sz, "please reload scans not later than %.0f s", dLastFrame);
    }
    showErrorMessage(sz, 0);
    return false;
}

namespace {

// n numbers of one line into v[1..n]; false when the line holds fewer or one
// of them is not finite. What follows them on the line is skipped.
bool readNumbers(std::FILE* f, int n, float* v)
{
    std::string line;
    if (!readTextLine(f, line)) return false;
    const char* p = line.c_str();
    for (int i = 1; i <= n; i++) {
        double d = 0;
        // The 3.4e38 bound keeps each value inside float range, so the cast below cannot overflow
        // to infinity.
        if (!readNumber(p, d) || !std::isfinite(d) || std::fabs(d) > 3.4e38) return false;
        v[i] = static_cast<float>(d);
    }
    return true;
}

// Returns -1 when seeking fails. The rewind puts reading back at the start for the header line.
long fileSize(std::FILE* f)
{
    if (std::fseek(f, 0, SEEK_END) != 0) return -1;
    const long n = std::ftell(f);
    std::rewind(f);
    return n;
}

// The path whole, whatever its length: a cut path names another file.
void setPath(char*& szPath, const char* szFile)
{
    // A null name becomes an empty path, which fopen then fails to open.
    const std::string path = szFile ? szFile : "";
    char* p = new char[path.size() + 1];
    std::memcpy(p, path.c_str(), path.size() + 1);
    // The new copy is made before the old buffer is freed, so szFile may point into szPath itself.
    delete[] szPath;
    szPath = p;
}

}  // namespace

// Expected layout: one line of frames, points, meniscus, bottom, scale and rotor speed; one line
// of times; one line of radii; then one line per frame. On any failure the partial arrays are
// released and only the path is kept.
bool CCtotMovie::Read(const char* szFile)
{
    if (bLoaded) Clear();
    setPath(szPath, szFile);
    bSaved = 0;
    std::FILE* f = std::fopen(szPath, "r");
    if (!f) {
        std::printf("\n\aAttention: could not open %s", szPath);
        return false;
    }
    const long nSize = fileSize(f);
    bool bOk = false;
    // This is used 1-based like the nrutil vectors: head[1..6] are filled and head[0] stays
    // unused.
    float head[7] = {};
    if (readNumbers(f, 6, head)) {
        // the counts must be whole numbers the file can hold: every value takes
        // two characters at least (a digit and a separator)
        const double dFrames = head[1], dPoints = head[2];
        // Each count must be a whole number and fit the file. For example, 10 frames of 100 points
        // need at least 2*(1000+10+100) = 2220 bytes, so a 2000-byte file is rejected before
        // anything is allocated.
        const bool bCounts = dFrames >= 1 && dPoints >= 1 && dFrames == std::floor(dFrames) &&
                             dPoints == std::floor(dPoints) && nSize > 0 &&
                             2.0 * (dFrames * dPoints + dFrames + dPoints) <= static_cast<double>(nSize);
        // meniscus, bottom and scale positive, as a computed field's must be
        if (bCounts && head[3] > 0 && head[4] > 0 && head[5] > 0) {
            nFrames = static_cast<int>(dFrames);
            nPoints = static_cast<int>(dPoints);
            fMeniscus = head[3];
            fBottom = head[4];
            fScale = head[5];
            fRotorSpeed = head[6];
            pTimes = vector(1, nFrames);
            pRadii = vector(1, nPoints);
            ppCtot = matrix(1, nFrames, 1, nPoints);
            bOk = readNumbers(f, nFrames, pTimes) && readNumbers(f, nPoints, pRadii);
            // Reading stops at the first line that is short or holds a bad value.
            for (int i = 1; bOk && i <= nFrames; i++) bOk = readNumbers(f, nPoints, ppCtot[i]);
            // times and radii run upwards (the field is interpolated in both)
            for (int i = 2; bOk && i <= nFrames; i++) bOk = pTimes[i] >= pTimes[i - 1];
            for (int j = 2; bOk && j <= nPoints; j++) bOk = pRadii[j] >= pRadii[j - 1];
        }
    }
    std::fclose(f);
    if (!bOk) {
        Clear();
        return false;
    }
    bLoaded = 1;
    // The movie in memory matches its file, so it counts as saved.
    bSaved = 1;
    return true;
}

bool CCtotMovie::Write()
{
    if (!bLoaded || !szPath || !szPath[0]) return false;
    // the computed field, unless frozen, is what the file keeps
    if (!bMeanFieldFrozen && pContiNonid && pContiNonid->bMeanFieldFramesBuilt && pContiNonid->bMeanFieldDefined &&
        pContiNonid->bMeanFieldReady)
        pContiNonid->StoreInCtotMovie();
    // bLoaded is checked again after the store, so an empty movie is never written.
    if (!bLoaded) return false;
    // The header matches what Read expects on its first line. nPoints is the stored count, so a
    // movie made by Set reads back with the same m+2 points.
    std::string sz = std::to_string(nFrames) + " " + std::to_string(nPoints);
    for (float v : {fMeniscus, fBottom, fScale, fRotorSpeed}) {
        sz += ' ';
        appendFixed(sz, v);
    }
    sz += '\n';
    // Each value is followed by a space and each row ends with a newline; readNumbers skips the
    // trailing space.
    auto row = [&sz](const float* v, int n) {
        for (int j = 1; j <= n; j++) {
            appendFixed(sz, v[j]);
            sz += ' ';
        }
        sz += '\n';
    };
    row(pTimes, nFrames);
    row(pRadii, nPoints);
    for (int i = 1; i <= nFrames; i++) row(ppCtot[i], nPoints);
    // a new file renamed into place: a link or FIFO of the name is replaced
    if (!win::writeStreamReplacing(szPath, [&sz](std::FILE* f) { writeText(f, sz); })) {
        // When writing fails, bSaved keeps its previous value.
        std::printf("\n\aAttention: could not open %s", szPath);
        return false;
    }
    bSaved = 1;
    return true;
}

bool CCtotMovie::SaveAs(const char* szFile)
{
    if (!bLoaded) return false;
    // The new path is kept even if Write then fails.
    setPath(szPath, szFile);
    return Write();
}

bool createCtotMovie()
{
    // Later calls keep the existing movie and its data; the result is always true.
    if (!pCtotMovie) pCtotMovie = new CCtotMovie;
    return true;
}

void forgetMeanFieldCtotData()
{
    delete pCtotMovie;
    pCtotMovie = nullptr;
}
