// CLammIdeal::Solve: the checks of the loaded settings, the run, the retries
// after a numerical failure, the closed form without diffusion and the signal
// transforms over whole scans.
#include <cmath>
#include <cstdio>
#include <string>

#include "lamm/lamm_ideal.h"
#include "models/model_globals.h"
#include "numerics/interpolate_grid.h"
#include "numerics/physical_constants.h"
#include "plot/error_box.h"
#include "plot/key_polling.h"
#include "scandata/scan_data.h"
#include "scandata/scan_header.h"

namespace {
int roundedClamped(float size, int lo, int hi)
{
    int n = (int)std::floor(size + 0.5f);
    if (n < lo) n = lo;
    if (n > hi) n = hi;
    return n;
}
}  // namespace

// Uses the global scan headers and file names, not a solver's own. It returns an empty string when
// either is missing or i lies outside 1..nScans, so a caller can test empty() and leave the name
// out.
std::string accelerationScanText(int i)
{
    if (!pScanHeaders || !ppScanFileName || i < 1 || i > nScans) return "";
    const ScanHeader& h = pScanHeaders[i];
    char sz[200];
    std::snprintf(sz, sizeof sz, ": %.9g rpm, %.9g s, omega^2 t %.5g", static_cast<double>(h.rpm), h.time, h.omega2t);
    return "first scan " + std::string(ppScanFileName[i]) + sz;
}

// Return codes: 4 for unsupported or unloaded settings, 6 for non-ideality settings, 7 for the
// Wiener conflict or a non-ideal value out of range, 5 for too slow an acceleration, 1 when no
// grid could be allocated, 2 for a discretisation error, 3 for an abort, 0 for success.
int CLammIdeal::Solve()
{
    // Clearing the stored opening line and the opened flag before DebugLog makes the log of this
    // solution start afresh.
    if (bDiagnostics) {  // a new log for this solution
        delete[] szLogOpeningLine;
        szLogOpeningLine = nullptr;
        bLogOpened = 0;
        DebugLog(nullptr);
    }
    // 1-9: every group of settings must be loaded
    if (bGeometryLinear || bGeometryExternalLoadingCell || bGeometryReserved || bElectrophoresis) {
        showErrorMessage("can't do special geometries in CLammIdeal", 0);
        return 4;
    }
    if (!bSedParamsOk) {
        showErrorMessage(bFitLimitInCell ? "invalid geometry or s, D parameters loaded in CLammIdeal"
                                         : "meniscus or bottom parameters in conflict with fitting limits in CLammIdeal",
                         0);
        // These detail messages follow the general one, so the user sees both.
        if (nGeometryError == 1) showErrorMessage("meniscus or bottom <= 0 loaded in CLammIdeal", 0);
        if (nGeometryError == 2) showErrorMessage("c0 < 0 loaded in CLammIdeal", 0);
        if (nGeometryError == 3) showErrorMessage("diffcoeff < 0 loaded in CLammIdeal", 0);
        return 4;
    }
    if (!bScanDataOk) {
        showErrorMessage("invalid output parameters loaded in CLammIdeal", 0);
        return 4;
    }
    if (!bModelSet) {
        showErrorMessage("model not set properly in CLammIdeal", 0);
        return 4;
    }
    if (!bSolverOptionsOk) {
        showErrorMessage("Lamm discretization parameters not loaded in CLammIdeal", 0);
        return 4;
    }
    if (!bSelfAssocSet) {
        showErrorMessage("self-association parameters not loaded properly in CLammIdeal", 0);
        return 4;
    }
    if (!bReactOk) {
        showErrorMessage("non-ideality parameters not loaded properly in CLammIdeal", 0);
        return 6;
    }
    if (bWienerIncompatible) {
        showErrorMessage("Wiener skewing correction incompatible with finite scan time resolution", 0);
        return 7;
    }
    if (bRampRotorSpeed && bCheckAcceleration && pScanHeaders && nScans > 0) {
        const double rate = SelectedHeader(1).accelRate;
        // Only a rate strictly between 0.0001 and 150 is refused; a zero or negligible rate skips
        // the check.
        if (rate > 0.0001 && rate < 150) {
            // On the loaded scans the first one, whose header gives the rate,
            // is named; simulated scans have no file.
            std::string text = "too slow rotor acceleration";
            // The scan is named only when this solver reads the global loaded headers; pScanList
            // maps position 1 to its row.
            const std::string scan =
                pScanHeaders == ::pScanHeaders ? accelerationScanText(pScanList ? pScanList[1] : 1) : "";
            if (!scan.empty()) text += " (" + scan + ")";
            showErrorMessage(text.c_str(), 0);
            bInterruptComputation = 1;
            return 5;
        }
    }

    // the run
    InitAcceleration();
    // The order matters. SetupGrid reads the engine flags that ChooseEngine sets.
    // DropDiffusionIfNegligible uses the grid spacing that SetupGrid fixes, and it may set dD to
    // 0, which sends the run to the closed-form branch below.
    ChooseEngine();
    LimitAccelerationStep();
    SetupGrid();
    DropDiffusionIfNegligible();
    if (!nGridAllocated) return 1;
    SetInitialConcentration();
    if (dD == 0) {
        // Refusals return 4 (a setting combination not supported): the output
        // rows are not touched, and a caller must not take them for a result.
        if (bUseReactingModel) {
            showErrorMessage(
                "D = 0 or s = 0 models are not implemented yet for concentration dependent sedimentation models", 0);
            return 4;
        }
        // With s = 0 and D = 0 nothing moves, so the initial profile is only interpolated onto
        // each scan's radii.
        if (dS == 0) {
            bNoSedimentation = 1;
            InterpolateAtScans();
        } else if (bInhomogeneousSolvent) {
            showErrorMessage("D = 0 or s = 0 models are not implemented yet for inhomogeneous solvent", 0);
            return 4;
        } else {
            SampleAtScansNoDiffusion();
        }
    } else {
        bNoSedimentation = 0;
        RunTimeStepping();
        ApplySignalTransforms();
        // The transforms have already been applied to the failed run's rows; each rerun writes the
        // rows again and reapplies them. A user abort (bAborted) is never retried.
        if ((nDiscretizationError || nAbort) && !bAborted) RetryAfterNumericalFailure();
    }
    ClearSnapshots();
    if (bWienerSkewing && nEquationNumber <= 1) {
        // The reported maximum is 1e6 over the largest curvature, or zero when no curvature was
        // recorded.
        fWienerSkewMax = dWienerMaxCurvature != 0 ? (float)(1e6 / dWienerMaxCurvature) : 0.0f;
        fWienerSkewMaxAt = (float)dWienerMaxCurvatureAt;
        nWienerSkewMaxScan = nWienerMaxCall;
    }
    // A discretisation error outranks an abort, which outranks a non-ideal value out of range.
    if (nDiscretizationError) return 2;
    if (nAbort) return 3;
    if (nNonidealOutOfRange) return 7;
    return 0;
}

// After a run failed numerically: without truncation, then with the other
// engine, then on the dynamic grid with the negative-meniscus fix. Each retry
// that changes the engine or the truncation says so in the solver log, with
// the failure that led to it.
void CLammIdeal::RetryAfterNumericalFailure()
{
    // A rerun repeats the acceleration set-up, the initial profile, the time loop and the
    // transforms. It does not call ChooseEngine or SetupGrid, so each stage must size the grid and
    // set the engine flags itself before calling it.
    auto rerun = [this] {
        InitAcceleration();
        LimitAccelerationStep();
        SetInitialConcentration();
        RunTimeStepping();
        ApplySignalTransforms();
    };
    // A run the user aborted does not count as failed, so no further stage starts after an abort.
    auto failed = [this] { return (nDiscretizationError || nAbort) && !bAborted; };
    auto log = [this](const char* what) {
        if (!bDiagnostics) return;
        char line[300];
        std::snprintf(line, sizeof line, "\nretry %s after %s at t = %.4g s (%d steps, %d points)", what,
                      nDiscretizationError ? "a discretisation error" : "a failed step", dTime, nStepCount,
                      nGridPoints);
        DebugLog(line);
    };
    if (bUseReactingModel) {
        log("on the dynamic grid with the negative-meniscus correction");
        bRetryMarker = bRetryNegativeFix = 1;
        ResizeGrid(roundedClamped(fDynGridSizeEngine2, nDynGridLowerLimit, nDynGridUpperLimit));
        rerun();
        bRetryMarker = bRetryNegativeFix = 0;
        return;
    }
    // The truncation flag is restored at the end on every non-reacting path; the reacting path
    // returns before touching it.
    const unsigned char savedTruncate = bTruncateGrid;
    if (bTruncateGrid) log("without grid truncation");
    bTruncateGrid = 0;
    rerun();
    // The moving-grid stage runs only from the static engine and never with a speed profile or an
    // inhomogeneous solvent, which ChooseEngine also keeps on the static grid. Afterwards the
    // flags return to the static engine whether or not the run succeeded.
    if (failed() && bEngineStaticGrid && !bSpeedProfile && !bInhomogeneousSolvent) {
        log("on the moving grid (engine 1)");
        bEngineStaticGrid = 0;
        bEngineMovingGrid = 1;
        ResizeGrid(roundedClamped(fDynGridSizeEngine1, nDynGridLowerLimit, nDynGridUpperLimit));
        rerun();
        bEngineMovingGrid = 0;
        bEngineStaticGrid = 1;
    }
    if (failed()) {
        log("on the static grid (engine 2) of the dynamic size with the negative-meniscus correction");
        bRetryMarker = bRetryNegativeFix = 1;
        bEngineMovingGrid = 0;
        bEngineStaticGrid = 1;
        const int size = (int)std::floor(fDynGridSizeEngine2 + 0.5f);
        // The two-zone layout around the radius SetupGrid stored is used only with spacing
        // optimisation on, a steep gradient and no band forming. Otherwise the grid takes the
        // clamped dynamic size.
        if (bOptimizeGridSpacing && IsSteepGradient(dS, dD) && !bBandForming && size >= 2) {
            nGridPoints = size;
            OptimizeGridSize(fTwoZoneRadius);
        } else {
            ResizeGrid(roundedClamped(fDynGridSizeEngine2, nDynGridLowerLimit, nDynGridUpperLimit));
        }
        RefineGridZones(!bSteepGradient);
        rerun();
        bRetryMarker = bRetryNegativeFix = 0;
    }
    bTruncateGrid = savedTruncate;
    if (bDiagnostics) DebugLog(failed() ? "\nthe retries failed as well" : "\nthe retry succeeded");
}

// ---------------------------------------------------------------- rows of the output

namespace {
// One output row: v holds the values, r the radii and n the point count, all counting from 1. A
// null v means the row is skipped.
struct Row {
    float* v;
    const float* r;
    int n;
};
}  // namespace

// The position is mapped through pScanList when present; for example pScanList[2] = 5 gives row 5.
// The radii come from the scan's own set or from the common set, and v is left null when anything
// needed is missing.
static Row outputRow(CLammIdeal* p, int position)
{
    const int row = p->pScanList ? p->pScanList[position] : position;
    Row x{nullptr, nullptr, 0};
    if (!p->ppOutput || !p->ppOutput[row]) return x;
    x.v = p->ppOutput[row];
    if (p->bPerScanRadii) {
        if (!p->ppScanRadii || !p->pScanPoints) return Row{nullptr, nullptr, 0};
        x.r = p->ppScanRadii[row];
        x.n = p->pScanPoints[row];
    } else {
        x.r = p->pCommonRadii;
        x.n = p->nCommonRadii;
    }
    if (!x.r) x.v = nullptr;
    return x;
}

// Each row is multiplied by the radial slope, for example by 1 + 0.5 × 0.02 = 1.01 at 0.5 cm from
// the meniscus, and then by the time factors. The bottom-zone correction and the radial
// convolution follow, in that order.
void CLammIdeal::ApplySignalTransforms()
{
    if (bRadialSlope || bTimeSignal || bBottomZone || bRadialConvolution) {
        for (int k = 1; k <= nScans; k++) {
            Row x = outputRow(this, k);
            if (!x.v) continue;
            // drift and bleaching go with the time since the start of the rotor
            const bool factors =
                bTimeSignal && SetSignalFactorsForScans(dTimeOffset + SelectedHeader(k).timeWritten, x.n, x.r);
            for (int i = 1; i <= x.n; i++) {
                double v = x.v[i];
                if (bRadialSlope) v *= 1 + (x.r[i] - dMeniscus) * dRadialSlopeMinus1;
                if (factors) v *= pSignalFactors[i];
                x.v[i] = (float)v;
            }
            if (bBottomZone) BottomZoneRow(x.v, x.r, x.n);
            if (bRadialConvolution) ConvolveRow(x.v, x.r, x.n, dMeniscus, dBottom);
        }
    }
    // After an early end that is not steady state, the rows from nNextScanIndex to the last scan
    // hold no computed profile and are set to zero.
    if (bEndedEarly && !bSteadyState) {
        for (int k = nNextScanIndex; k >= 1 && k <= nScans; k++) {
            Row x = outputRow(this, k);
            for (int i = 1; x.v && i <= x.n; i++) x.v[i] = 0;
        }
    }
}

// Applies only with a speed profile. It finds the first scan whose diffusion-free boundary has
// passed the fit limit. D is dropped when the first scan has already passed it, or when the spread
// sqrt(D t) at the last scan before that does not exceed 10 grid spacings (3 when floating). For
// example, a 1.2 cm cell with 1000 points has a spacing of 0.0012, so 10 spacings are 0.012, and D
// = 1e-7 with t = 1000 gives 0.01, so D is dropped.
bool CLammIdeal::DropDiffusionIfNegligible()
{
    if (dD == 0 || !bSpeedProfile || !pScanHeaders || nScans < 1) return false;
    int first = nScans + 1;  // first scan whose boundary has passed the fit limit
    for (int k = 1; k <= nScans; k++) {
        const double x = dS * 1e-13 * SelectedHeader(k).omega2t;
        // x is s × 1e-13 × omega²t, with s in the units of 1e-13 s that the code scales by.
        const bool passed = dS > 0 ? dMeniscus * std::exp(x) >= fFitOuter : dBottom * std::exp(x) <= fFitInner;
        if (dS != 0 && passed) {
            first = k;
            break;
        }
    }
    const int last = first - 1;
    if (last < 1) {
        dD = 0;
        return true;
    }
    const double t = SelectedHeader(last).time;
    const double spacing = (dBottom - dMeniscus) / (nGridPoints > 1 ? nGridPoints - 1 : 1);
    // The negated comparison also drops D when the spread is not a number.
    if (!(std::sqrt(dD * t) > (dS < 0 ? 3 : 10) * spacing)) {
        dD = 0;
        return true;
    }
    return false;
}

// ---------------------------------------------------------------- no diffusion

// The profile without diffusion at one scan: a step boundary at m exp(x) (b exp(x)
// when floating) with the plateau c0 exp(-2x), x = omega^2 s t.
void CLammIdeal::CLLammNoDiffvec(float c0, double t, double rpm, double omega2t, const float* r, float* out, int n)
{
    // k is omega² s. With a ramp or a profile, x comes from the header's omega²t; otherwise it is
    // the final speed times t. For example, x = 0.1 with m = 6 and c0 = 1 puts the boundary at
    // 6.63 with a plateau of exp(-0.2) = 0.819.
    if (!r || !out || n < 1) return;
    const double w = rpm * kRpmToOmega;
    const double k = (bRampRotorSpeed || bSpeedProfile) ? dS * 1e-13 * w * w
                                                         : std::pow(dFinalRpm * kRpmToOmega, 2) * dS * 1e-13;
    const double x0 = (bRampRotorSpeed || bSpeedProfile) ? dS * 1e-13 * omega2t : k * t;
    const double m = dMeniscus, b = dBottom, edge0 = m + fLamellaWidth;
    const bool sweep = bSimTimeResolution && fScanVelocity > 0;
    // fScanVelocity is per minute, so 2.43 becomes 0.0405 per second.
    const double v = fScanVelocity / 60.0;  // cm/s
    auto boundaryAt = [&](double x, double& rb, double& re, double& plateau) {
        if (dS > 0) {
            rb = x <= 2 ? m * std::exp(x) : 10.0;
        } else {
            rb = x >= -2 ? b * std::exp(x) : 3.0;
        }
        plateau = (dS > 0 ? x <= 2 : x >= -2) ? c0 * std::exp(-2 * x) : 0.0;
        re = edge0 * std::exp(x);
    };
    double rb, re, plateau;
    boundaryAt(x0, rb, re, plateau);
    if (sweep) {  // the boundary and edge where the sweep meets them
        // The boundary is placed once more, at the later x the sweep has reached by the first
        // estimate of the boundary; this correction is not iterated.
        boundaryAt(x0 + k * (rb - m) / v, rb, re, plateau);
    }
    for (int i = 1; i <= n; i++) {
        double c = plateau;
        if (sweep) {
            // The scan reaches r[i] (r[i] - m)/v after the start, so x at that point grows by k
            // times that delay.
            const double x = x0 + k * (r[i] - m) / v;
            c = (dS > 0 ? x <= 2 : x >= -2) ? c0 * std::exp(-2 * x) : 0.0;
        }
        bool inside;
        if (bBandForming && !bBandFlag)
            inside = r[i] >= rb && r[i] <= re;
        else if (bBandForming)
            inside = r[i] >= rb && r[i] >= re;
        else
            inside = dS > 0 ? r[i] >= rb : r[i] <= rb;
        out[i] = inside ? (float)c : 0.0f;
    }
    if (bSimRadialResolution) RadialResolutionSmoothing(out, r, n, fConvolutionRange);
}

void CLammIdeal::SampleAtScansNoDiffusion()
{
    for (int k = 1; k <= nScans; k++) {
        Row x = outputRow(this, k);
        if (!x.v) continue;
        const ScanHeader& h = SelectedHeader(k);
        CLLammNoDiffvec((float)dLoading, dTimeOffset + ScanTime(k), h.rpm, h.omega2t, x.r, x.v, x.n);
    }
    // Setting the next index past the last scan means ApplySignalTransforms zeroes no rows here.
    nNextScanIndex = nScans + 1;
    ApplySignalTransforms();
}

void CLammIdeal::InterpolateAtScans()
{
    for (int k = 1; k <= nScans; k++) {
        Row x = outputRow(this, k);
        // With s = 0 and D = 0 the grid profile from SetInitialConcentration is the result at
        // every scan.
        if (x.v) interpolateOnGridFD(x.n, x.r, x.v, nGridPoints, pRadius, pConc);
    }
    nNextScanIndex = nScans + 1;
    ApplySignalTransforms();
}
