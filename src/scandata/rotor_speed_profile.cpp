// Rotor-speed profiles: reading, repair and the check of scans against them.
#include "scandata/rotor_speed_profile.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "numerics/nrutil.h"
#include "platform/win.h"
#include "plot/error_box.h"
#include "scandata/scan_messages.h"
#include "scandata/scan_paths.h"

namespace {

// Shows text in the error box, starting on a fresh line after a bell character ("\n\a").
void attention(const std::string& text) {
    std::string msg = "\n\a" + text;
    showErrorMessage(msg.c_str(), 0);
}

}  // namespace

// Starts with no steps, no polyline and mode 2, and names "speedsteps.txt" so that Reload has a
// file before any Load or Save.
CRotorSpeedProfile::CRotorSpeedProfile()
    : fileName(nullptr), message(), curveTime(nullptr), curveRpm(nullptr), curveSize(0),
      bMultiStep(0), nSteps(0), stepStart(nullptr), stepRpm(nullptr), stepRate(nullptr), mode(2), nFailedScan(0),
      nFailedStep(0) {
    SetFileName("speedsteps.txt");
}

// The path whole, whatever its length: a cut path names another file.
void CRotorSpeedProfile::SetFileName(const char* szPath) {
    // A null path becomes an empty name. The new buffer is filled before the old one is deleted,
    // so a szPath that points into fileName itself is still read from live memory.
    const std::string path = szPath ? szPath : "";
    char* p = new char[path.size() + 1];
    std::memcpy(p, path.c_str(), path.size() + 1);
    delete[] fileName;
    fileName = p;
}

CRotorSpeedProfile::~CRotorSpeedProfile() {
    FreeSteps();
    FreeCurve();
    delete[] fileName;
}

// Clearing curveSize to 0 makes GetRpmCurve and its siblings rebuild the polyline the next time
// they are asked.
void CRotorSpeedProfile::FreeCurve() {
    free_vector(curveTime, 1, curveSize);
    free_vector(curveRpm, 1, curveSize);
    curveTime = curveRpm = nullptr;
    curveSize = 0;
}

void CRotorSpeedProfile::FreeSteps() {
    // The polyline belongs to the steps it was built from.
    FreeCurve();
    free_vector(stepStart, 1, nSteps);
    free_vector(stepRpm, 1, nSteps);
    free_vector(stepRate, 1, nSteps);
    stepStart = stepRpm = stepRate = nullptr;
    nSteps = 0;
}

// Ramp duration of step k: from rest for step 1, else from the previous speed.
float CRotorSpeedProfile::RampTime(int k) const {
    // fabs gives a positive time for a slowdown too: 3000 to 40000 rpm at 200 rpm/s lasts 185 s.
    // Load rejects zero rates, so the division has a divisor.
    float fFrom = k > 1 ? stepRpm[k - 1] : 0.0f;
    return std::fabs((stepRpm[k] - fFrom) / stepRate[k]);
}

bool CRotorSpeedProfile::Save(const char* szPath) {
    // fileName takes the new path even when the write then fails.
    SetFileName(szPath);
    // a new file renamed into place: a link or FIFO of the name is replaced
    if (!win::writeStreamReplacing(szPath, [&](FILE* f) {
            for (int k = 1; k <= nSteps; ++k) std::fprintf(f, "%f\t%f\t%f\n", stepStart[k], stepRpm[k], stepRate[k]);
        })) {
        attention(couldNotOpenText(szPath, errno));
        return false;
    }
    return true;
}

bool CRotorSpeedProfile::Load(const char* szPath) {
    FreeSteps();
    SetFileName(szPath);
    FILE* f = win::fopenMapped(szPath, "r");
    if (!f) {
        attention(couldNotOpenText(szPath, errno));
        return false;
    }
    // One step per text line; a line break at the very end starts no line.
    int nLines = 0;
    // A line is counted at each character that follows a line break (or starts the file): "a\nb\n"
    // and "a\nb" both count 2, and an empty file counts 0 and is raised to 1.
    int nPrev = '\n';
    for (int c; (c = std::fgetc(f)) != EOF; nPrev = c)
        if (nPrev == '\n') ++nLines;
    // a folder of the name opens, but reads nothing
    if (std::ferror(f)) {
        const int nErr = errno;
        std::fclose(f);
        attention(couldNotOpenText(szPath, nErr));
        return false;
    }
    if (nLines < 1) nLines = 1;
    std::rewind(f);
    stepStart = vector(1, nLines);
    stepRpm = vector(1, nLines);
    stepRate = vector(1, nLines);
    nSteps = nLines;
    char line[100];
    int k = 0;
    while (k < nLines && std::fgets(line, sizeof(line), f)) {
        float a, b, c;
        // Reading stops at the first line without three numbers.
        if (std::sscanf(line, "%f %f %f", &a, &b, &c) != 3) break;
        ++k;
        stepStart[k] = a;
        stepRpm[k] = b;
        stepRate[k] = c;
    }
    std::fclose(f);
    // One zero rate rejects the whole profile: the steps are freed and bMultiStep is cleared.
    for (int j = 1; j <= nSteps; ++j)
        if (stepRate[j] == 0.0f) {
            FreeSteps();
            attention(std::string("Attention: bad speedstep data in ") + szPath);
            bMultiStep = 0;
            return false;
        }
    FixFile(true);
    // A single-step profile stays loaded but returns false.
    bMultiStep = nSteps > 1;
    return bMultiStep;
}

bool CRotorSpeedProfile::FixFile(bool bFix) {
    if (nSteps < 2) return true;
    bool bValid = true;
    // A moved start is checked as the next pair's start, so one pass repairs a chain of overlaps.
    // For example, step 1 (0 s, 3000 rpm, 300 rpm/s) ramps for 10 s, so a step 2 at 5 s moves to
    // 10 s.
    for (int k = 1; k < nSteps; ++k) {
        float fRamp = RampTime(k);
        if (stepStart[k + 1] - stepStart[k] < fRamp) {
            bValid = false;
            if (bFix) stepStart[k + 1] = stepStart[k] + fRamp;
        }
    }
    if (!bFix || bValid) return bValid;
    // The name is copied first because Save below sets fileName to the "_fixed" path, which later
    // Reload calls then read.
    std::string asRead = fileName;
    if (!FixFile(false)) {
        showErrorMessage(("ERROR: rotor speed profile " + asRead + " could not be fixed").c_str(), 0);
        return false;
    }
    std::string fixedName = asRead + "_fixed";
    Save(fixedName.c_str());
    showErrorMessage(("ERROR: rotor speed profile " + asRead + " fixed in " + fixedName).c_str(), 0);
    return true;
}

bool CRotorSpeedProfile::CheckScans(int n, const ScanHeader* pHeaders) {
    nFailedScan = nFailedStep = 0;
    if (nSteps < 1) return false;
    // pHeaders is one-based. fail records the scan and the step before returning false.
    auto fail = [this](int i, int k) {
        nFailedScan = i;
        nFailedStep = k;
        return false;
    };
    for (int i = 1; i <= n; ++i) {
        const double t = pHeaders[i].time;
        const float w = pHeaders[i].rpm;
        if (nSteps == 1) {
            // With one step, each scan must lie strictly after the end of its ramp.
            if (!(t > stepStart[1] + RampTime(1))) return fail(i, 1);
            continue;
        }
        int k;
        // Step k holds the scan when its time is in (stepStart[k], stepStart[k+1]]. Times after
        // the last start belong to the last step.
        if (t > stepStart[nSteps])
            k = nSteps;
        else {
            k = 0;
            for (int j = 1; j < nSteps; ++j)
                if (stepStart[j] < t && t <= stepStart[j + 1]) k = j;
            if (k == 0) continue;  // before the first step starts
        }
        // The first and last steps need the scan at least 1 s after the ramp ends; a middle step
        // lets it fall up to 1 s before. With a ramp ending at 285 s, t = 284.5 passes in a middle
        // step.
        bool bTooEarly = k == 1 ? t < stepStart[1] + RampTime(1) + 1.0
                       : k < nSteps ? t + 1.0 < stepStart[k] + RampTime(k)
                                    : t < stepStart[k] + RampTime(k) + 1.0;
        if (bTooEarly) {
            std::snprintf(message, sizeof(message), "inconsistent file %d (t = %f, om = %f) with speed step %d", i,
                          t, static_cast<double>(w), k);
            showErrorMessage(message, 0);
            return fail(i, k);
        }
        // A speed 10 rpm or more off the step's speed also fails, but without a message box.
        if (std::fabs(w - stepRpm[k]) >= 10.0f) return fail(i, k);
    }
    return true;
}

bool CRotorSpeedProfile::SetSteps(int n, const float* pStart, const float* pRpm, const float* pRate) {
    // The polyline is freed too. n of 0 or less leaves the profile empty and not multi-step.
    FreeSteps();
    if (n > 0) {
        stepStart = vector(1, n);
        stepRpm = vector(1, n);
        stepRate = vector(1, n);
        for (int k = 1; k <= n; ++k) {
            stepStart[k] = pStart[k];
            stepRpm[k] = pRpm[k];
            stepRate[k] = pRate[k];
        }
        nSteps = n;
    }
    bMultiStep = nSteps > 1;
    return bMultiStep;
}

void CRotorSpeedProfile::CopyFrom(const CRotorSpeedProfile& other) {
    // This is needed because SetSteps frees this object's arrays before it copies, which would
    // destroy the source.
    if (&other == this) return;
    SetSteps(other.nSteps, other.stepStart, other.stepRpm, other.stepRate);
    bMultiStep = other.bMultiStep;
    mode = other.mode;
    SetFileName(other.fileName);
}

float CRotorSpeedProfile::GetFinalRpm() const { return nSteps > 0 ? stepRpm[nSteps] : 0.0f; }

bool CRotorSpeedProfile::LoadAndCheck(const char* szPath, int n, const ScanHeader* pHeaders) {
    // Load's result is ignored. A profile that fails to load has no steps, so CheckScans returns
    // false.
    Load(szPath);
    return CheckScans(n, pHeaders);
}

bool CRotorSpeedProfile::Reload() {
    // The copy is needed because Load replaces fileName and then still uses its path argument.
    std::string path = fileName;
    return Load(path.c_str());
}

void CRotorSpeedProfile::BuildRpmCurve() {
    FreeCurve();
    if (nSteps < 1) return;
    // There are two points per step plus the final one. Two steps (3000 rpm at 300 rpm/s, then
    // 40000 rpm at 200 rpm/s from 100 s) give (0,0), (10,3000), (100,3000), (285,40000) and
    // (885,40000).
    curveSize = 2 * nSteps + 1;
    curveTime = vector(1, curveSize);
    curveRpm = vector(1, curveSize);
    curveTime[1] = 0.0f;
    curveRpm[1] = 0.0f;
    // The first ramp is drawn from time 0, whatever stepStart[1] says.
    curveTime[2] = stepRpm[1] / stepRate[1];
    curveRpm[2] = stepRpm[1];
    int j = 2;
    for (int k = 2; k <= nSteps; ++k) {
        ++j;
        curveTime[j] = stepStart[k];
        curveRpm[j] = stepRpm[k - 1];
        ++j;
        curveTime[j] = stepStart[k] + RampTime(k);
        curveRpm[j] = stepRpm[k];
    }
    curveTime[curveSize] = curveTime[curveSize - 1] + 600.0f;
    curveRpm[curveSize] = stepRpm[nSteps];
}

float* CRotorSpeedProfile::GetRpmCurve() {
    // With no steps, each call rebuilds nothing and returns null.
    if (curveSize == 0) BuildRpmCurve();
    return curveTime;
}

float* CRotorSpeedProfile::GetRpmCurveRpm() {
    if (curveSize == 0) BuildRpmCurve();
    return curveRpm;
}

int CRotorSpeedProfile::GetRpmCurveSize() {
    if (curveSize == 0) BuildRpmCurve();
    return curveSize;
}

void CRotorSpeedProfile::RescaleSpeeds(float a, float b, const char* szPath) {
    for (int k = 1; k <= nSteps; ++k) {
        const float w = stepRpm[k];
        // Results are whole rpm. The polyline is freed because it holds the old speeds, and Save
        // makes szPath the profile's file name.
        stepRpm[k] = std::floor(w * std::sqrt(a / (a - 1e-6f * b * w * w)));
    }
    FreeCurve();
    Save(szPath);
}

namespace {

// A duration in whole hours and minutes (seconds dropped).
void hoursMinutes(double dSeconds, int* pnHours, int* pnMinutes) {
    // Durations of 0 or less give 0:00. 5430 s makes 90 minutes, that is 1 h 30 min.
    long nMinutes = dSeconds > 0.0 ? static_cast<long>(std::floor(dSeconds / 60.0)) : 0;
    *pnHours = static_cast<int>(nMinutes / 60);
    *pnMinutes = static_cast<int>(nMinutes % 60);
}

}  // namespace

bool CRotorSpeedProfile::WriteMethodRows(const char* szMethodPath, float fScanTime, int nScansPerRow,
                                         int nScansLastStep, int nMaxScans, int bReimport) {
    // Each written step makes two rows, so 49 steps make at most 98 and padding always fills the
    // file to exactly 100.
    if (nSteps >= 50) {
        scanNoticeBox("too many speed steps", "CALCULATE MINIMUM TIME TO EQ");
        return false;
    }
    if (nSteps < 1) return false;
    const ScanPathParts parts = splitScanPath(szMethodPath);
    const std::string rowsPath = parts.drive + parts.dir + "MethodRows.txt";
    FILE* fm = win::fopenMapped(szMethodPath, "w");
    if (!fm) {
        attention(couldNotOpenText(szMethodPath, errno));
        return false;
    }
    FILE* fr = win::fopenMapped(rowsPath.c_str(), "w");
    if (!fr) {
        const int nErr = errno;
        std::fclose(fm);
        attention(couldNotOpenText(rowsPath, nErr));
        return false;
    }

    // Trailing steps at the speed before them change nothing.
    int L = nSteps;
    while (L > 1 && stepRpm[L] == stepRpm[L - 1]) --L;
    // A scan takes whole minutes, at least one.
    const int nScanMinutes = std::max(1, static_cast<int>(std::ceil(fScanTime / 60.0f)));

    int nRows = 0;
    auto methodRow = [&](int nSpeed, int nRate, bool bHold, int h, int m, int nScans) {
        ++nRows;
        // A row is six lines: speed, rate, duration or "hold", scans per row, scans, "NO".
        std::fprintf(fm, "%d\n%d\n", nSpeed, nRate);
        if (bHold)
            std::fprintf(fm, "hold\n");
        else
            std::fprintf(fm, "%d:%02d\n", h, m);
        std::fprintf(fm, "%d\n%d\n", nScansPerRow, nScans);
        // The 100th row's "NO" ends the file without a line break.
        std::fprintf(fm, nRows < 100 ? "NO\n" : "NO");
    };

    // A step must start after the last step written: a step left out for
    // repeating the speed before it does not count, so the next change of
    // speed at its very start is still written.
    int nWritten = 0;
    for (int s = 1; s <= L; ++s) {
        // A step is skipped when it starts no later than the last step written or repeats the
        // previous speed.
        if (s > 1 && (stepStart[s] <= stepStart[nWritten] || stepRpm[s] == stepRpm[s - 1])) continue;
        nWritten = s;
        const int nSpeed = static_cast<int>(std::floor(stepRpm[s]));
        const int nRate = static_cast<int>(std::floor(stepRate[s]));
        // Ramp row: half as long again as the ramp itself.
        const float fFrom = s > 1 ? stepRpm[s - 1] : 0.0f;
        int h, m;
        // The ramp row is cut to whole minutes. A 185 s ramp times 1.5 is 277.5 s, so 0:04 and T =
        // 240 s.
        hoursMinutes(1.5 * std::fabs(stepRpm[s] - fFrom) / stepRate[s], &h, &m);
        const double T = h * 3600.0 + m * 60.0;
        // Steps at this speed after it are left out: the speed holds until the
        // next change (step L always changes it).
        int next = s + 1;
        while (next < L && stepRpm[next] == stepRpm[next - 1]) ++next;
        int nScans;
        if (s < L) {
            // The scans fit in the time left after the ramp row, each taking its whole minutes
            // plus 30 %. For example, 3600 s to the next change with 1-minute scans gives
            // floor(3360 / 78) = 43, clamped to 0..nMaxScans.
            double dScans = std::floor((stepStart[next] - stepStart[s] - T) / (nScanMinutes * 1.3 * 60.0));
            nScans = static_cast<int>(std::clamp(dScans, 0.0, static_cast<double>(std::max(nMaxScans, 0))));
        } else {
            nScans = nScansLastStep;
        }
        methodRow(nSpeed, nRate, false, h, m, nScans);
        std::fprintf(fr, "%d\t%d\t%d:%02d\t%d\t%d\n", nSpeed, nRate, h, m, nScansPerRow, nScans);
        // Hold row: the rest of the step, or to the end of the run.
        if (s < L) {
            // The hold row covers the rest of the step until the next change of speed. The last
            // step instead holds without end.
            hoursMinutes(stepStart[next] - stepStart[s] - T, &h, &m);
            methodRow(nSpeed, nRate, false, h, m, 0);
            std::fprintf(fr, "%d\t%d\t%d:%02d\t%d\t0\n", nSpeed, nRate, h, m, nScansPerRow);
        } else {
            methodRow(nSpeed, nRate, true, 0, 0, 0);
            std::fprintf(fr, "%d\t%d\thold\t%d\t0\n", nSpeed, nRate, nScansPerRow);
        }
    }
    while (nRows < 100) methodRow(0, 400, false, 0, 0, 0);
    std::fclose(fm);
    std::fclose(fr);

    if (bReimport) {
        const std::string speedPath = parts.drive + parts.dir + "speedsteps.txt";
        // This writes "speedsteps.txt" beside the method file and leaves this object's steps
        // unchanged.
        convertEquMethodToSpeedSteps(szMethodPath, speedPath.c_str());
    }
    return true;
}
