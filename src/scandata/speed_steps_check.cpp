// The check of the loaded scans against the speed profile beside the data.
#include <cmath>
#include <cstdio>
#include <string>

#include "app/app_globals.h"
#include "app/xla_window.h"
#include "models/model_globals.h"
#include "plot/number_entry.h"
#include "scandata/rotor_speed_profile.h"
#include "scandata/scan_data.h"
#include "scandata/scan_messages.h"
#include "scandata/speed_analysis.h"

namespace {

// "<name> (<rpm> rpm, <time> s)" of loaded scan i; with bMore also its cell
// and wavelength.
std::string scanValues(int i, bool bMore) {
    // i indexes pScanHeaders and ppScanFileName directly, in load order, not through
    // pScanTimeOrder.
    const ScanHeader& h = pScanHeaders[i];
    char sz[200];
    if (bMore)
        std::snprintf(sz, sizeof sz, " (cell %d, %.9g rpm, %.9g s, %.9g nm)", static_cast<int>(h.cell),
                      static_cast<double>(h.rpm), static_cast<double>(h.time), static_cast<double>(h.wavelength));
    else
        std::snprintf(sz, sizeof sz, " (%.9g rpm, %.9g s)", static_cast<double>(h.rpm), static_cast<double>(h.time));
    return ppScanFileName[i] + std::string(sz);
}

}  // namespace

void tellSpeedProfileMismatch(const CRotorSpeedProfile& profile) {
    std::string text = "oops - speedsteps.txt rotor speed profile inconsistent with data";
    const int i = profile.nFailedScan, k = profile.nFailedStep;
    // The step is described only when the profile named both a scan and a step that are in range.
    if (i >= 1 && i <= nScans && k >= 1 && k <= profile.nSteps) {
        // Step 1 ramps from rest, so its ramp starts at 0 rpm; a step from 3000 to 6000 rpm at
        // rate 300 gives a 10 s ramp.
        const float fFrom = k > 1 ? profile.stepRpm[k - 1] : 0.0f;
        const float fRamp = std::fabs((profile.stepRpm[k] - fFrom) / profile.stepRate[k]);
        char sz[200];
        std::snprintf(sz, sizeof sz, " against step %d (%.9g rpm from %g s, after a ramp of %g s)", k,
                      static_cast<double>(profile.stepRpm[k]), static_cast<double>(profile.stepStart[k]),
                      static_cast<double>(fRamp));
        text += ": " + scanValues(i, false) + sz;
    } else {
        // No step was read, and the speeds differ: the first scan off the
        // speed that most scans share is named.
        auto sameSpeed = [](int a, int b) { return std::fabs(pScanHeaders[a].rpm - pScanHeaders[b].rpm) < 10.0f; };
        // Each scan counts the scans within 10 rpm of it, itself included. The first scan with the
        // highest count is the reference, because only a strictly larger count replaces it.
        int nCommon = 1, nShare = 0;
        for (int a = 1; a <= nScans; ++a) {
            int n = 0;
            for (int b = 1; b <= nScans; ++b) n += sameSpeed(a, b);
            if (n > nShare) {
                nShare = n;
                nCommon = a;
            }
        }
        // Only the first scan in load order that is 10 rpm or more off the reference is named;
        // when there is none, the message carries no detail.
        for (int j = 1; j <= nScans; ++j)
            if (!sameSpeed(j, nCommon)) {
                text += ": " + scanValues(j, false) + " differs in speed from " + std::to_string(nShare) + " of the " +
                        std::to_string(nScans) + " scans, such as " + scanValues(nCommon, false) +
                        ", and no speed step was read";
                break;
            }
    }
    scanNoticeBox(text.c_str(), "LOAD ERROR");
}

void TXLAWindow::CheckSpeedSteps(const char* szDrive, const char* szDir) {
    if (bAutoLoadMultiSpeed) return;
    const std::string path = std::string(szDrive) + szDir + "speedsteps.txt";
    bApproachToEqPattern = 0;
    bSpeedChangesInScans = 0;
    int nPatternScan = 0;
    bool bVariable =
        analyseScanSpeeds(nScans, pScanHeaders, &bApproachToEqPattern, &bSpeedChangesInScans, &nPatternScan);
    bool bFile = fileExists(path.c_str());
    // Without a file no profile holds for these scans; the one of an earlier
    // set must not follow them.
    if (!bFile && (!bVariable || bApproachToEqPattern)) {
        delete pRotorSpeedProfile;
        pRotorSpeedProfile = nullptr;
        bUsingSpeedSteps = 0;
    }
    // A single-speed set with no file needs nothing more.
    if (!bVariable && !bFile) return;
    if (bApproachToEqPattern && !bFile) {
        std::string text = "detecting approach to equilibrium data without speedsteps file - please only sort, don't fit";
        // nPatternScan is 0 when no scan showed the pattern, and then only the general warning is
        // given.
        if (nPatternScan >= 1) text += ": " + scanValues(nPatternScan, true) + " against " + scanValues(1, true);
        scanNoticeBox(text.c_str(), "LOAD ERROR");
        return;
    }
    // Here either the file exists or the speeds vary without the approach pattern; in both cases a
    // new profile is loaded from the path and checked, and the flag follows whether it has several
    // steps.
    delete pRotorSpeedProfile;
    pRotorSpeedProfile = new CRotorSpeedProfile;
    pRotorSpeedProfile->Load(path.c_str());
    if (!pRotorSpeedProfile->CheckScans(nScans, pScanHeaders)) tellSpeedProfileMismatch(*pRotorSpeedProfile);
    bUsingSpeedSteps = pRotorSpeedProfile->bMultiStep;
    switchOffTimesFromW2t(this);
}
