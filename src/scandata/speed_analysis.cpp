// Analysis of the scans' rotor speeds.
#include "scandata/speed_analysis.h"

#include <cmath>
#include <vector>

// Reads headers 1 to n (index 0 unused) and decides from their rotor speeds, times, cells and
// wavelengths whether the speed varies, whether it only rises with time and whether an approach
// pattern occurs. scansHaveVariableSpeed is the gate that analyseScanSpeeds checks first; the
// flags come back through the pointers, along with the first scan that flagged approach.
bool scansHaveVariableSpeed(int n, const ScanHeader* pHeaders) {
    for (int i = 2; i <= n; ++i)
        if (std::fabs(pHeaders[i].rpm - pHeaders[1].rpm) >= 10.0f) return true;
    return false;
}

bool analyseScanSpeeds(int n, const ScanHeader* pHeaders, unsigned char* pbApproach,
                       unsigned char* pbChanges, int* pnPatternScan) {
    int nPatternScan = 0;
    // Sets the approach flag; only the first scan index passed is kept as the pattern scan.
    auto approach = [&](int i) {
        *pbApproach = 1;
        if (nPatternScan == 0) nPatternScan = i;
    };
    if (pnPatternScan) *pnPatternScan = 0;
    if (!scansHaveVariableSpeed(n, pHeaders)) {
        *pbApproach = 0;
        *pbChanges = 0;
        return false;
    }
    *pbChanges = 1;
    *pbApproach = 0;
    std::vector<float> speeds{pHeaders[1].rpm};
    for (int i = 1; i <= n; ++i) {
        const ScanHeader& h = pHeaders[i];
        // A scan slower than any earlier-timed scan clears pbChanges: 40000 rpm at time 100 and
        // then 30000 rpm at time 200.
        for (int k = 1; k <= n; ++k)
            if (h.rpm < pHeaders[k].rpm && h.time > pHeaders[k].time) *pbChanges = 0;
        // Only scans past time 36000 are checked, and only against the distinct speeds of scans 1
        // to i-1.
        if (h.time > 36000.0)
            for (float w : speeds)
                if (h.rpm < w) approach(i);
        // by value: the header is packed, its fields are not aligned
        const float fRpm = h.rpm;
        bool bKnown = false;
        for (float w : speeds)
            if (w == fRpm) bKnown = true;
        if (!bKnown) speeds.push_back(fRpm);
    }
    if (speeds.size() < 2) *pbChanges = 0;
    // A different cell, or a wavelength 10 or more away from scan 1's, also flags approach.
    for (int i = 2; i <= n; ++i)
        if (pHeaders[i].cell != pHeaders[1].cell ||
            std::fabs(pHeaders[i].wavelength - pHeaders[1].wavelength) >= 10.0f)
            approach(i);
    if (pnPatternScan) *pnPatternScan = nPatternScan;
    return true;
}
