// Rotor-speed profiles made from the loaded scans and from instrument method
// files, the checks the Lamm settings ask for, and the rotor-speed plot.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/app_globals.h"
#include "app/xla_window.h"
#include "models/model_globals.h"
#include "numerics/ccurve.h"
#include "numerics/cvector.h"
#include "numerics/nrutil.h"
#include "numerics/physical_constants.h"
#include "numerics/text_lines.h"
#include "platform/win.h"
#include "plot/cwinplot.h"
#include "plot/error_box.h"
#include "plot/number_entry.h"
#include "scandata/rotor_speed_profile.h"
#include "scandata/scan_data.h"
#include "scandata/scan_list.h"
#include "scandata/scan_messages.h"
#include "scandata/scan_paths.h"
#include "scandata/speed_analysis.h"

namespace {

// Steps collected one-based (index 0 unused), as SetSteps takes them.
struct StepList {
    std::vector<float> start{0.0f}, rpm{0.0f}, rate{0.0f};
    void Add(float s, float w, float r) {
        start.push_back(s);
        rpm.push_back(w);
        rate.push_back(r);
    }
    int Count() const { return static_cast<int>(start.size()) - 1; }
};

// Replaces the profile in force by these steps.
void installProfile(const StepList& steps) {
    delete pRotorSpeedProfile;
    pRotorSpeedProfile = new CRotorSpeedProfile;
    pRotorSpeedProfile->SetSteps(steps.Count(), steps.start.data(), steps.rpm.data(), steps.rate.data());
}

// "speedsteps.txt" where the program writes it for the loaded scans: in
// the side-file folder when one is set (the unattended run's results
// folder), else beside the data.
std::string writtenSpeedStepsPath() {
    return (!szSideFileFolder.empty() ? szSideFileFolder : loadedScanDirectory()) + "speedsteps.txt";
}

}  // namespace

bool createSpeedStepsFile(float fAcceleration, float fDeceleration) {
    if (nScans < 1 || !scansHaveVariableSpeed(nScans, pScanHeaders)) {
        bUsingSpeedSteps = 0;
        return false;
    }
    StepList steps;
    // Scans are walked in time order through pScanTimeOrder, so step 1 starts at time 0 at the
    // speed of the earliest scan and takes the acceleration as its rate.
    double w0 = pScanHeaders[pScanTimeOrder[1]].rpm;
    steps.Add(0.0f, static_cast<float>(w0), fAcceleration);
    for (int t = 2; t <= nScans; ++t) {
        const ScanHeader& h1 = pScanHeaders[pScanTimeOrder[t - 1]];
        const ScanHeader& h2 = pScanHeaders[pScanTimeOrder[t]];
        const double w = h2.rpm;
        // The comparison is exact, so any difference in speed, even under 10 rpm, starts a new
        // step, and equal speeds add none.
        if (w == w0) continue;
        // The rotor ran at w0 up to ts, ramped linearly to w over T and ran at
        // w up to the scan: ts is where the omega squared t between the two
        // scans comes out as recorded.
        const double r = w > w0 ? std::fabs(fAcceleration) : -std::fabs(fDeceleration);
        // Without a rate the ramp never ends: no step start, and no profile
        // of not-a-number steps written over the one beside the data.
        if (r == 0.0 || !std::isfinite(r)) {
            showErrorMessage("no speed steps created: the rotor acceleration and deceleration must not be 0", 0);
            return false;
        }
        // T is the length of the ramp; going from 3000 to 6000 rpm at a rate of 300 gives T = 10
        // s.
        const double T = std::fabs((w - w0) / r);
        const double t1 = h1.timeWritten;
        const double t2 = h2.timeWritten;
        // Set w0² (ts - t1) plus the ramp integral w0²T + w0 r T² + r²T³/3 plus w² (t2 - ts - T)
        // equal to the recorded omega2t difference, scaled by kOmega2ToRpm2, and solve for ts; the
        // divisor is zero only when w equals w0, which the skip above rules out.
        double ts = (w0 * w0 * t1 + kOmega2ToRpm2 * (h2.omega2t - h1.omega2t) - (t2 - T) * w * w -
                     (r * r * T * T * T / 3.0 + w0 * r * T * T + w0 * w0 * T)) /
                    (w0 * w0 - w * w);
        // The ramp starts at least 1 s after the first scan and ends at least 1 s before the
        // second. Because max is applied last, a gap too short for the ramp (t1 = 1000, t2 = 1020,
        // T = 30) gives ts = 1001, and the ramp then runs past the second scan.
        ts = std::min(ts, t2 - T - 1.0);
        ts = std::max(ts, t1 + 1.0);
        // The rate is stored as a magnitude, and decelerations are stored the same way.
        steps.Add(static_cast<float>(ts), static_cast<float>(w), static_cast<float>(std::fabs(r)));
        w0 = w;
    }
    // A count above 1 means at least one speed change was found; otherwise the profile, the file
    // and the flag all keep what they had.
    if (steps.Count() > 1) {
        installProfile(steps);
        const ScanPathParts p = splitScanPath(szScanExtra);
        // This file goes to the folder of szScanExtra, not to writtenSpeedStepsPath.
        const std::string path = p.drive + p.dir + "speedsteps" + ".txt";
        pRotorSpeedProfile->Save(path.c_str());
        bUsingSpeedSteps = pRotorSpeedProfile->bMultiStep;
    }
    return bUsingSpeedSteps != 0;
}

bool checkSpeedStepsForLammParams() {
    // With no scans, or while multi-speed sets load automatically, the current flag is returned
    // and no file is read.
    if (nScans < 1 || bAutoLoadMultiSpeed) return bUsingSpeedSteps != 0;
    // the profile the program wrote for these scans, else the one beside them
    std::string path = writtenSpeedStepsPath();
    if (szSideFileFolder.empty() || !fileExists(path.c_str())) path = loadedScanDirectory() + "speedsteps" + ".txt";
    delete pRotorSpeedProfile;
    pRotorSpeedProfile = new CRotorSpeedProfile;
    // LoadAndCheck reads the file and compares it with the headers; on failure the user is told
    // which scan and step disagree, and no profile stays in force.
    if (!pRotorSpeedProfile->LoadAndCheck(path.c_str(), nScans, pScanHeaders)) {
        tellSpeedProfileMismatch(*pRotorSpeedProfile);
        delete pRotorSpeedProfile;
        pRotorSpeedProfile = nullptr;
        bUsingSpeedSteps = 0;
    } else if (pRotorSpeedProfile->bMultiStep) {
        bUsingSpeedSteps = 1;
        restoreRecordedScanTimes();
    }
    return bUsingSpeedSteps != 0;
}

void createTwoStepSpeedSteps(float t2, float w1, const ScanHeader* pHeader, float fRate) {
    StepList steps;
    // Both steps use the same rate: the run starts at w1 at time 0 and changes to the header's
    // speed at t2.
    steps.Add(0.0f, w1, fRate);
    steps.Add(t2, pHeader->rpm, fRate);
    installProfile(steps);
    pRotorSpeedProfile->Save(writtenSpeedStepsPath().c_str());
    if (pRotorSpeedProfile->bMultiStep) {
        bUsingSpeedSteps = 1;
        restoreRecordedScanTimes();
    }
}

// Gives the start of one ramp from w0 to the scan's speed w at rate a, chosen so the scan's
// omega2t comes out as recorded. The model is: the rotor accelerates from rest at a to w0, holds
// w0, ramps at a to w, then holds w until the scan's write time t.
float speedStepStartTime(float w0, float a, const ScanHeader* pHeader) {
    const double w = pHeader->rpm;
    const double t = pHeader->timeWritten;
    const double omega = kRpmToOmega * w;
    const double dw2 = w * w - static_cast<double>(w0) * w0;
    // omega2t/omega² is the time the rotor would need at w alone to reach the recorded omega2t, so
    // t minus it is the time lost to running slower; the terms in a take out the shares of the
    // ramp from rest and the ramp from w0 to w.
    return static_cast<float>((t - pHeader->omega2t / (omega * omega)) * w * w / dw2 + w0 / a -
                              2.0 * w * w * w / (3.0 * a * dw2));
}

namespace {

// One row of an instrument method: six lines.
struct MethodRow {
    float fSpeed = 0.0f;
    float fRate = 0.0f;
    double dDuration = 0.0;  // s
    // A row whose duration line starts with hold keeps a duration of 0.
    bool bHold = false;
    int nScans = 0;
};

// At most 100 rows; "hold" ends the method with its row.
std::vector<MethodRow> readMethodRows(FILE* f) {
    std::vector<MethodRow> rows;
    std::string l[6];
    // Reading stops at 100 rows, at a hold row, at a row with fewer than five lines, or after a
    // row that ended the file short of its sixth line.
    while (rows.size() < 100) {
        int nRead = 0;
        while (nRead < 6 && readTextLine(f, l[nRead])) ++nRead;
        const bool bComplete = nRead == 6;
        // The last row may lack the line break of its sixth line.
        if (nRead < 5) break;
        MethodRow row;
        // atof gives 0 for a line that is not a number, so a bad speed or rate becomes a 0 entry,
        // not an error.
        row.fSpeed = static_cast<float>(std::atof(l[0].c_str()));
        row.fRate = static_cast<float>(std::atof(l[1].c_str()));
        const char* d = l[2].c_str();
        while (*d == ' ' || *d == '\t') ++d;
        if (std::strncmp(d, "hold", 4) == 0) {
            row.bHold = true;
        } else {
            int h = 0, m = 0;
            // A duration is h:m, so 1:30 gives 5400 s; a line sscanf cannot read leaves both 0,
            // and seconds are never read.
            std::sscanf(d, "%d:%d", &h, &m);
            row.dDuration = h * 3600.0 + m * 60.0;
        }
        row.nScans = std::atoi(l[4].c_str());
        rows.push_back(row);
        if (row.bHold || !bComplete) break;
        for (std::string& line : l) line.clear();
    }
    return rows;
}

}  // namespace

bool createSpeedStepsFromEqu(CRotorSpeedProfile* pProfile, const char* szMethodPath) {
    FILE* f = win::fopenMapped(szMethodPath, "r");
    if (!f) {
        std::string msg = "\n\a" + couldNotOpenText(szMethodPath, errno);
        showErrorMessage(msg.c_str(), 0);
        return false;
    }
    const std::vector<MethodRow> rows = readMethodRows(f);
    std::fclose(f);
    if (rows.empty()) return false;

    StepList steps;
    // dRunning tracks the time at which the next speed change begins.
    steps.Add(0.0f, rows[0].fSpeed, rows[0].fRate);
    double dRunning = rows[0].dDuration;
    float fCycle = 0.0f;
    // The cycle time is asked for only when row 2 changes speed and row 1 has scans; otherwise
    // fCycle stays 0, and the scan counts of later rows add no time either.
    if (rows.size() > 1 && rows[1].fSpeed != rows[0].fSpeed && rows[0].nScans > 0) {
        if (!inputFloat(&fCycle, 90.0f, true, "scan cycle time (sec)", "CREATE SPEEDSTEPS from EQU")) return false;
        dRunning += rows[0].nScans * fCycle;
    }
    for (size_t j = 1; j < rows.size(); ++j) {
        const MethodRow& row = rows[j];
        // A row at the previous row's speed adds its duration and makes no step.
        if (row.fSpeed == rows[j - 1].fSpeed) {
            dRunning += row.dDuration;
            continue;
        }
        steps.Add(static_cast<float>(dRunning), row.fSpeed, row.fRate);
        // A step's own scans are taken off its duration, and the next row's scans are added when
        // that row changes speed. With a 90 s cycle, rows of (3000 rpm, 1:00, 10 scans), (6000
        // rpm, 0:30, 5 scans) and (9000 rpm, 4 scans) give step 2 at 3600 + 900 = 4500 s and step
        // 3 at 4500 + 1800 - 450 + 360 = 6210 s.
        dRunning += row.dDuration - row.nScans * fCycle;
        if (j + 1 < rows.size() && rows[j + 1].fSpeed != row.fSpeed) dRunning += rows[j + 1].nScans * fCycle;
    }
    // The profile receives the steps even when there is only one.
    pProfile->SetSteps(steps.Count(), steps.start.data(), steps.rpm.data(), steps.rate.data());
    return steps.Count() > 0;
}

bool convertEquMethodToSpeedSteps(const char* szMethodPath, const char* szOutputPath) {
    // The profile is local, so the one in force is left alone; the result is whatever Save
    // returns.
    CRotorSpeedProfile profile;
    if (!createSpeedStepsFromEqu(&profile, szMethodPath)) return false;
    return profile.Save(szOutputPath);
}

bool exportSpeedStepsMethodRows(const char* szProfilePath, const char* szMethodPath, float fScanTime,
                                int nScansPerRow, int nScansLastStep, int nMaxScans, int bReimport) {
    CRotorSpeedProfile profile;
    // Load's own result is not checked; a profile with no steps afterwards counts as the failure.
    profile.Load(szProfilePath);
    if (profile.nSteps < 1) return false;
    return profile.WriteMethodRows(szMethodPath, fScanTime, nScansPerRow, nScansLastStep, nMaxScans, bReimport);
}

void TXLAWindow::CmShowRotorSpeedPlot() {
    CRotorSpeedProfile* p = pRotorSpeedProfile;
    const int nCurve = p ? p->GetRpmCurveSize() : 0;
    if (nCurve < 1 && nScans < 1) return;
    // The profile's polyline and the scans' speeds, each as a copy, so the
    // plot outlives a replaced profile.
    releaseResultArrays();
    // The arrays get at least one slot, so the vector calls get a valid range even with no curve
    // or no scans.
    nAuxArrayLength = std::max(std::max(nCurve, nScans), 1);
    pAuxArray1 = vector(1, nAuxArrayLength);
    pAuxArray2 = vector(1, nAuxArrayLength);
    pAuxArray3 = vector(1, nAuxArrayLength);
    pAuxArray4 = vector(1, nAuxArrayLength);
    // The vectors attach to these arrays, so the plot draws from pAuxArray1 to 4 and not from the
    // profile.
    for (int j = 1; j <= nCurve; ++j) {
        pAuxArray1[j] = p->curveTime[j];
        pAuxArray2[j] = p->curveRpm[j];
    }
    for (int t = 1; t <= nScans; ++t) {
        const ScanHeader& h = pScanHeaders[pScanTimeOrder[t]];
        // Scans are plotted at h.time, whereas the steps were built from timeWritten.
        pAuxArray3[t] = static_cast<float>(h.time);
        pAuxArray4[t] = h.rpm;
    }
    pAuxPlot = new CWINPlot;
    pAuxPlot->SetPlotRect(nPlotTop, nPlotLeft, nResidPlotBottom, nPlotRight);
    auto addCurve = [](float* pX, float* pY, int n, CVector*& vx, CVector*& vy, CCurve*& curve, win::COLORREF cr,
                       int nStyle, const char* szName) {
        vx = new CVector;
        vx->Attach(pX, static_cast<unsigned>(n), 1);
        vy = new CVector;
        vy->Attach(pY, static_cast<unsigned>(n), 1);
        curve = new CCurve(vx, vy);
        pAuxPlot->AddCurve(curve);
        // The curve just added is the last one, so its index is nCurves - 1.
        const int k = pAuxPlot->nCurves - 1;
        pAuxPlot->SetCurveColor(k, cr);
        pAuxPlot->SetCurveStyle(k, nStyle);
        pAuxPlot->SetCurveName(k, szName);
    };
    // The profile is drawn in blue with style -1 and the scans in red with style 1; either is left
    // out when it has no points.
    if (nCurve > 0)
        addCurve(pAuxArray1, pAuxArray2, nCurve, pAuxVector1, pAuxVector2, pAuxCurve1, win::RGB(0, 0, 255), -1,
                 "rotor speed profile");
    if (nScans > 0)
        addCurve(pAuxArray3, pAuxArray4, nScans, pAuxVector3, pAuxVector4, pAuxCurve2, win::RGB(255, 0, 0), 1, "scans");
    pAuxPlot->SetXLabel("time [sec]");
    pAuxPlot->SetYLabel("rotor speed [rpm]");
    pAuxPlot->Rescale();
    pAuxPlot->Draw();
    bAuxPlotShown = 1;
    InvalidateUnlessBatch();
}
