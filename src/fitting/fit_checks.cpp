// The goodness of fit of the current model and the check of the fit limits
// before a fit.
#include <cmath>

#include "app/app_globals.h"
#include "app/xla_window.h"
#include "fitting/fit_globals.h"
#include "models/model_globals.h"
#include "platform/win.h"
#include "plot/sounds.h"
#include "scandata/noise_grid.h"
#include "scandata/scan_data.h"

// The rmsd stored by the last calcRmsd that got past its pointer checks; it stays unchanged when
// calcRmsd returns early.
float fRmsd = 0.0f;
float fNumFitPoints = 0.0f;

// Gives positions in time order, not scan numbers. The time window takes precedence over the
// initial-data case, and both ends are then clamped to 1..nScans: with nScans = 5, a window of
// 0..9 gives 1..5, and bUseInitialData alone gives 2..5. A window above nScans can leave first >
// last, which makes every loop over the range empty.
void fitScanRange(int* pnFirst, int* pnLast)
{
    int nFirst = 1, nLast = nScans;
    if (bSMWindowFit) {
        nFirst = nSMFirstScan;
        nLast = nSMLastScan;
    } else if (bUseInitialData) {
        nFirst = 2;
    }
    if (nFirst < 1) nFirst = 1;
    if (nLast > nScans) nLast = nScans;
    *pnFirst = nFirst;
    *pnLast = nLast;
}

float calcRmsd()
{
    // Without scans or any of these arrays, 0 is returned and fRmsd and fNumFitPoints keep their
    // previous values.
    if (nScans < 1 || !pScanPoints || !pFitFirstIndex || !pFitLastIndex || !pScanTimeOrder || !ppSignal || !ppFit)
        return 0.0f;
    int nFirst = 1, nLast = nScans;
    fitScanRange(&nFirst, &nLast);
    // The squares are summed in double and the points counted in an integer:
    // a float sum drifts by percents over ten million points, and a float
    // count stops at 2^24.
    double dSum = 0.0;
    long long nCount = 0;
    for (int pos = nFirst; pos <= nLast; pos++) {
        const int k = pScanTimeOrder[pos];
        const float* y = ppSignal[k];
        const float* f = ppFit[k];
        if (!y || !f) continue;
        // A scan's fit range is cut to 1..pScanPoints[k], so indices below 1 or past the scan's
        // last point are never read.
        const int i0 = pFitFirstIndex[k] < 1 ? 1 : pFitFirstIndex[k];
        for (int i = i0; i <= pFitLastIndex[k] && i <= pScanPoints[k]; i++) {
            const float d = y[i] - f[i];
            dSum += static_cast<double>(d) * d;
            nCount++;
        }
    }
    // With no point counted, the rmsd is stored as 0 and the count as 0.
    fRmsd = nCount > 0 ? static_cast<float>(std::sqrt(dSum / static_cast<double>(nCount))) : 0.0f;
    fNumFitPoints = static_cast<float>(nCount);
    return fRmsd;
}

bool refuseEmptyFitRange(TXLAWindow* pWindow)
{
    if (nScans < 1 || !pScanPoints || !pFitFirstIndex || !pFitLastIndex || !pScanTimeOrder) return false;
    // A limit of 0 means it is not set, so nothing is refused.
    if (fFitLeftLim == 0.0f || fFitRightLim == 0.0f) return false;
    int nFirst = 1, nLast = nScans;
    fitScanRange(&nFirst, &nLast);
    for (int pos = nFirst; pos <= nLast; pos++) {
        const int k = pScanTimeOrder[pos];
        const int i0 = pFitFirstIndex[k] < 1 ? 1 : pFitFirstIndex[k];
        // A scan takes part when at least one point lies in its clamped range; one such scan is
        // enough to accept the limits.
        const int i1 = pFitLastIndex[k] < pScanPoints[k] ? pFitLastIndex[k] : pScanPoints[k];
        if (i1 >= i0) return false;
    }
    playErrorSound();
    win::MessageBox(pWindow ? pWindow->HWindow : nullptr, "no data points between the fit limits", "ERROR",
                    win::MB_OK);
    return true;
}

bool refuseWithoutModel(TXLAWindow* pWindow)
{
    if (bModelComputed) return false;
    playErrorSound();
    win::MessageBox(pWindow ? pWindow->HWindow : nullptr, "no model is computed: Run or Fit first", "ERROR",
                    win::MB_OK);
    return true;
}

unsigned char checkFitLimits(TXLAWindow* pWindow)
{
    win::HWND hwnd = pWindow ? pWindow->HWindow : nullptr;
    if (nScans < 1 || !pDataPlot || !pFitFirstIndex || !pFitLastIndex) {
        playErrorSound();
        win::MessageBox(hwnd, "load data first", "ERROR", win::MB_OK);
        return 0;
    }
    // DLS data have no meniscus or bottom, so for them these checks and the limit corrections
    // below are skipped.
    if (!bDLSData && (fMeniscus == 0.0f || fBottom == 0.0f)) {
        playErrorSound();
        win::MessageBox(hwnd, "set meniscus and bottom first", "ERROR", win::MB_OK);
        return 0;
    }
    // A limit of 0 or one left of the meniscus is moved to the meniscus and the change reported;
    // both corrections come before the empty-range test below.
    if (!bDLSData && (fFitLeftLim == 0.0f || fFitLeftLim < fMeniscus)) {
        fFitLeftLim = fMeniscus;
        win::MessageBox(hwnd, "setting left fit limit to meniscus", "", win::MB_OK);
        updateLeftFitLimit();
    }
    if (!bDLSData && (fFitRightLim > fBottom || fFitRightLim == 0.0f)) {
        fFitRightLim = fBottom;
        win::MessageBox(hwnd, "setting right fit limit to bottom", "", win::MB_OK);
        updateRightFitLimit();
    }
    // Returns 0 when no scan has a point between the corrected limits; refuseEmptyFitRange has
    // already shown the error box.
    return refuseEmptyFitRange(pWindow) ? 0 : 1;
}
