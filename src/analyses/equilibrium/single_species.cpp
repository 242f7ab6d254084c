// Single-species sedimentation equilibrium: the kernels, the normal equations
// with TI and RI noise eliminated (RI noise alone where the scans cannot tell
// TI noise from the species), the model curves and the restarted simplex of
// the fit.
#include "analyses/equilibrium/single_species.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "analyses/analysis_globals.h"
#include "app/app_globals.h"
#include "app/xla_window.h"
#include "distributions/conti_globals.h"
#include "distributions/distribution_result.h"
#include "distributions/lamm_solution_store.h"
#include "distributions/nnls_normal_equations.h"
#include "distributions/normal_equations.h"
#include "distributions/regularization.h"
#include "distributions/solver_output.h"
#include "fitting/fit_globals.h"
#include "fitting/simplex.h"
#include "models/model_globals.h"
#include "numerics/interpolate_grid.h"
#include "numerics/nrutil.h"
#include "numerics/physical_constants.h"
#include "numerics/random.h"
#include "platform/win.h"
#include "plot/error_box.h"
#include "plot/key_polling.h"
#include "scandata/noise_grid.h"
#include "scandata/scan_data.h"

double dBuoyantMolarMass = 0.0;
double dEqReferenceRadius = 0.0;
double dEqRpm = 0.0;
double dEqTemperature = 0.0;
unsigned char bEquilibriumInFit = 0;

namespace {

// Start spread of the simplex vertices and the simplex's own tolerance.
constexpr float fVertexSpread = 0.05f;
constexpr float fSimplexTolerance = 0.005f;
constexpr float fFailedRmsd = 1e10f;

// With TI noise free the rmsd can be nearly flat in M, and the simplex stops
// anywhere its vertices' values lie within fSimplexTolerance of each other.
// The fit therefore places M itself: at the vertex of the parabola through
// the chi-square at M and fEqMassProbe (5 %) either side, taken again around
// each vertex until it moves by at most dEqVertexTolerance (relative); there,
// not where the simplex stopped, the rise of chi-square decides.
constexpr float fEqMassProbe = 0.05f;
constexpr double dEqVertexTolerance = 0.001;
constexpr int nEqVertexSteps = 20;

// Points of the fit window on the noise grid; 0 without a grid.
int windowPoints()
{
    if (!pNoiseGrid || nNoiseGridPoints < 1) return 0;
    return std::max(0, nNoiseGridLast - nNoiseGridFirst + 1);
}

// The kernel of scan i on the noise grid (the store's diagonal).
float* kernelOf(int i) { return pLammSolutions[i][i]; }

// Said by Run and once by Fit when the scans determine no TI noise.
void tellTINoiseLeftOut(TXLAWindow* pWindow)
{
    char sz[400];
    std::snprintf(sz, sizeof sz,
                  "the rotor speeds and temperatures of the scans differ too little (the exponents of their kernels "
                  "spread by %.2f %%, %.0f %% are needed): the time-invariant noise cannot be told from the species "
                  "and is left out (radial-invariant noise only)",
                  100.0 * equilibriumExponentSpread(), 100.0 * dEqTINoiseMinSpread);
    win::MessageBox(pWindow ? pWindow->HWindow : nullptr, sz, "ATTENTION", win::MB_OK);
}

// Said by Fit when the scans spread enough but the rmsd with TI noise is too
// flat in M around its least value to place M (dRise: the relative rise of
// the rmsd there, dNeeded: the rise the data need).
void tellMolarMassUndetermined(TXLAWindow* pWindow, double dRise, double dNeeded)
{
    char sz[400];
    std::snprintf(sz, sizeof sz,
                  "the molar mass is not determined with time-invariant noise (the rmsd changes by %.3f %% over "
                  "+-%.0f %% of M, %.3f %% are needed): the time-invariant noise cannot be told from the species "
                  "and is left out (radial-invariant noise only)",
                  100.0 * dRise, 100.0 * fEqMassProbe, 100.0 * dNeeded);
    win::MessageBox(pWindow ? pWindow->HWindow : nullptr, sz, "ATTENTION", win::MB_OK);
}

// The straight line through (r1, v1) and (r2, v2) at r.
float lineAt(float r, float r1, float v1, float r2, float v2)
{
    if (r2 == r1) return v1;
    return v1 + (r - r1) * (v2 - v1) / (r2 - r1);
}

}  // namespace

double equilibriumExponential(double r, double dMb, double dRpm, double dTemperature, double r0)
{
    const double dPi = 3.14159265358979f;  // single precision, as the formula has it
    const double omega = 2.0 * dPi * dRpm / 60.0;
    return std::exp(dMb * omega * omega * (r * r - r0 * r0) / (2.0 * kGasConstant2006 * (dTemperature + kZeroCelsius)));
}

double equilibriumBuoyantMass(double dTemperature)
{
    if (bUseMolarMass) return static_cast<double>(pSpeciesMw[1]) * (1.0 - static_cast<double>(fVbarRho));
    // D is kept in units of 1e-7 cm^2/s
    const double dD = static_cast<double>(pSpeciesMw[1]) * 1e-7;
    if (!(dD > 0.0)) return 0.0;
    return static_cast<double>(pSpeciesS[1]) * 1e-13 * kGasConstant * (dTemperature + kZeroCelsius) / dD;
}

// Measured on two scans of 50000 g/mol with a TI profile and noise
// (docs/analyses.md): a fit with TI noise returned its start at spreads up to
// 7.5 %. Above, the fit's measure of chi-square at its least value decides.
double dEqTINoiseMinSpread = 0.10;

// Chosen on two scans of 146 and of 49 points over spreads of 10 to 40 % and
// noise of 0.001 to 0.004 (docs/analyses.md): above it M with TI noise lay
// within 2.7 % of the truth; above 25, up to 3.2 % off.
double dEqMassMinChiSquareRise = 36.0;

double equilibriumExponentSpread()
{
    double dLeast = 0.0, dMost = 0.0;
    for (int k = 1; k <= nScans; ++k) {
        const double dOmega = omegaOfRpm(pScanHeaders[k].rpm);
        double e = dOmega * dOmega;
        if (bUseMolarMass) e /= pScanHeaders[k].temperature + kZeroCelsius;
        if (k == 1 || e < dLeast) dLeast = e;
        if (k == 1 || e > dMost) dMost = e;
    }
    return dMost > 0.0 ? (dMost - dLeast) / dMost : 0.0;
}

bool equilibriumTINoiseDetermined()
{
    return equilibriumExponentSpread() >= dEqTINoiseMinSpread;
}

bool allocEquilibriumArrays()
{
    if (!allocLammSolutionStore(nScans, nScans, nNoiseGridPoints)) return false;
    if (!allocNormalArrays(nScans, nScans, nNoiseGridPoints)) {
        freeLammSolutionStore(nScans);
        return false;
    }
    return true;
}

void buildEquilibriumNE()
{
    const int N = nScans, f = nNoiseGridFirst, l = nNoiseGridLast, W = windowPoints(), G = nNoiseGridPoints;
    if (N < 1 || W < 1) return;
    // the solver works on one amplitude per scan, nothing folded in
    nNEQSize = N;
    bBufferMismatchInNEQ = 0;

    // means of the data per scan over the window, over everything, and per
    // grid point over the scans (the whole grid)
    double dGrand = 0.0;
    for (int s = 1; s <= N; ++s) {
        double d = 0.0;
        for (int p = f; p <= l; ++p) d += ppScanOnNoiseGrid[s][p];
        pNEMeanDataRI[s] = d / W;
        dGrand += d;
    }
    dGrand /= static_cast<double>(W) * N;
    fNEMeanData = dGrand;
    for (int p = 1; p <= G; ++p) {
        double d = 0.0;
        for (int s = 1; s <= N; ++s) d += ppScanOnNoiseGrid[s][p];
        pNEMeanDataTI[p] = d / N;
    }
    // the kernels centred over the window, the data centred over the window
    // and, with TI noise, over the scans as well
    const bool bTI = bFitTINoise != 0;
    std::vector<double> kc(static_cast<size_t>(N) * W), yc(static_cast<size_t>(N) * W), ybar(W, 0.0);
    for (int i = 1; i <= N; ++i) {
        const float* K = kernelOf(i);
        double d = 0.0;
        for (int p = f; p <= l; ++p) d += K[p];
        const double dMean = d / W;
        pNEMeanBasisRI[i][i] = dMean;
        double* k = &kc[static_cast<size_t>(i - 1) * W];
        double* y = &yc[static_cast<size_t>(i - 1) * W];
        for (int q = 0; q < W; ++q) {
            const int p = f + q;
            k[q] = K[p] - dMean;
            y[q] = ppScanOnNoiseGrid[i][p] - pNEMeanDataRI[i] + (bTI ? dGrand - pNEMeanDataTI[p] : 0.0);
            if (bTI) ybar[q] += y[q];
        }
    }
    for (double& d : ybar) d /= N;
    // With TI noise the kernel of amplitude i seen in scan s is
    // (delta_si - 1/N) Kc_i, so A_ij = (delta_ij - 1/N) sum_p Kc_i(p) Kc_j(p)
    // and b_i = sum_p Kc_i(p) (yc(i, p) - mean over s of yc(s, p)); without
    // it the kernel is delta_si Kc_i, A diagonal and the mean term 0.
    double dSumSquares = 0.0;
    for (int i = 1; i <= N; ++i) {
        const double* ki = &kc[static_cast<size_t>(i - 1) * W];
        const double* yi = &yc[static_cast<size_t>(i - 1) * W];
        double b = 0.0;
        for (int q = 0; q < W; ++q) {
            b += ki[q] * (yi[q] - ybar[q]);
            dSumSquares += yi[q] * yi[q];
        }
        pNERightSide[i] = b;
        for (int j = i; j <= N; ++j) {
            const double* kj = &kc[static_cast<size_t>(j - 1) * W];
            double g = 0.0;
            for (int q = 0; q < W; ++q) g += ki[q] * kj[q];
            const double a = ((i == j ? 1.0 : 0.0) - (bTI ? 1.0 / N : 0.0)) * g;
            pNEMatrix[i][j] = pNEMatrix[j][i] = a;
            pNEWork[i][j] = pNEWork[j][i] = a;
        }
    }
    dSumSquaredData = dSumSquares;
}

double equilibriumChiSquare()
{
    const int N = nScans;
    double chi2 = dSumSquaredData;
    for (int i = 1; i <= N; ++i) chi2 -= 2.0 * pNESolution[i] * pNERightSide[i];
    for (int i = 1; i <= N; ++i) {
        double d = 0.0;
        for (int j = 1; j <= N; ++j) d += pNEWork[i][j] * pNESolution[j];
        chi2 += pNESolution[i] * d;
    }
    // a perfect fit can come out a rounding error below 0
    return std::max(chi2, 0.0);
}

float equilibriumRmsd()
{
    const double dCount = static_cast<double>(windowPoints()) * nScans;
    return dCount > 0.0 ? static_cast<float>(std::sqrt(equilibriumChiSquare() / dCount)) : fFailedRmsd;
}

void buildEquilibriumModel()
{
    const int N = nScans, f = nNoiseGridFirst, l = nNoiseGridLast, G = nNoiseGridPoints;
    if (N < 1 || windowPoints() < 1) return;
    if (pParamValue) pParamValue[15] = 0.0f;
    fBaseline = 0.0f;
    for (int i = 1; i <= N; ++i)
        pRINoiseSaved[i] = static_cast<float>(pNEMeanDataRI[i] - pNESolution[i] * pNEMeanBasisRI[i][i]);
    for (int p = 1; p <= G; ++p) {
        double d = 0.0;
        for (int i = 1; i <= N; ++i) d += pNESolution[i] * (kernelOf(i)[p] - pNEMeanBasisRI[i][i]);
        pTINoiseSaved[p] = bFitTINoise ? static_cast<float>(pNEMeanDataTI[p] - fNEMeanData - d / N) : 0.0f;
    }
    // the two grid points on either side of the window, where there are
    // such, on the straight line of the two window points next to them
    const float* r = pNoiseGrid;
    float* ti = pTINoiseSaved;
    if (l > f) {
        for (int p = f - 1; p >= f - 2 && p >= 1; --p) ti[p] = lineAt(r[p], r[f], ti[f], r[f + 1], ti[f + 1]);
        for (int p = l + 1; p <= l + 2 && p <= G; ++p) ti[p] = lineAt(r[p], r[l - 1], ti[l - 1], r[l], ti[l]);
    } else {
        for (int p = f - 2; p <= l + 2; ++p)
            if (p >= 1 && p <= G && p != f) ti[p] = ti[f];
    }
    for (int t = 1; t <= N; ++t) {
        const int s = pScanTimeOrder[t];
        const int n = pScanPoints[s];
        std::fill(ppFit[s] + 1, ppFit[s] + n + 1, 0.0f);
        std::fill(ppModelPart[s] + 1, ppModelPart[s] + n + 1, 0.0f);
        interpolateOnGrid(n, ppRadius[s], ppFit[s], G, pNoiseGrid, pTINoiseSaved);
        interpolateOnGrid(n, ppRadius[s], ppModelPart[s], G, pNoiseGrid, kernelOf(s));
        const float c = static_cast<float>(pNESolution[s]);
        for (int k = 1; k <= n; ++k) ppFit[s][k] += pRINoiseSaved[s] + c * ppModelPart[s][k];
    }
}

void applyEquilibriumResult()
{
    buildEquilibriumModel();
    freeLammSolutionStore(nScans);
    freeNormalArrays(nScans);
    // the scans' amplitudes were the solver's variables; the distribution's
    // length is that of its vectors again (none after the change of model)
    nResolution = allocatedDistributionPoints();
    bModelComputed = 1;
    updateResidualsPlot(0);
}

void runEquilibriumSingleSpecies(TXLAWindow* pWindow)
{
    if (nScans < 1) return;
    if (fMeniscus == 0.0f || fBottom == 0.0f) {
        win::MessageBox(pWindow ? pWindow->HWindow : nullptr, "set Meniscus and Bottom first", "", win::MB_OK);
        return;
    }
    fSGridResolution = static_cast<float>(nScans);
    nResolution = nScans;
    if (fFitLeftLim == 0.0f) {
        fFitLeftLim = fMeniscus;
        updateLeftFitLimit();
    }
    if (fFitRightLim == 0.0f) {
        fFitRightLim = fBottom;
        updateRightFitLimit();
    }
    if (!bEquilibriumInFit) {
        if (!allocEquilibriumArrays()) return;
        paramVectorToGlobals();
    }
    if (!pLammSolutions || !pNEWork) return;

    // one kernel per scan at its own speed and temperature, over the window
    // and one grid point beyond it on each side
    dEqReferenceRadius = fMeniscus + (fBottom - fMeniscus) / 2.0;
    const int nFirst = nNoiseGridFirst > 1 ? nNoiseGridFirst - 1 : nNoiseGridFirst;
    const int nLast = nNoiseGridLast < nNoiseGridPoints ? nNoiseGridLast + 1 : nNoiseGridLast;
    bool bKernelsFinite = true;
    for (int i = 1; i <= nScans; ++i) {
        dEqRpm = pScanHeaders[i].rpm;
        dEqTemperature = pScanHeaders[i].temperature;
        dBuoyantMolarMass = equilibriumBuoyantMass(dEqTemperature);
        float* K = kernelOf(i);
        for (int p = std::max(nFirst, 1); p <= nLast; ++p) {
            K[p] = static_cast<float>(
                equilibriumExponential(pNoiseGrid[p], dBuoyantMolarMass, dEqRpm, dEqTemperature, dEqReferenceRadius));
            if (!std::isfinite(K[p])) bKernelsFinite = false;
        }
    }
    bEquilibriumDiscrete = 1;
    // inside a fit the fit has decided (it may have left TI noise out)
    if (!bEquilibriumInFit) bFitTINoise = equilibriumTINoiseDetermined() ? 1 : 0;
    if (!bFitTINoise && !bEquilibriumInFit) tellTINoiseLeftOut(pWindow);
    // A mass far too large for the speeds takes the kernel beyond the float
    // range towards the bottom; its centred values are then not numbers.
    // The evaluation fails like a failed solve (the fit's simplex turns away).
    if (!bKernelsFinite && !bEquilibriumInFit)
        showErrorMessage("the buoyant molar mass is too large for the rotor speeds: the model exceeds the "
                         "floating-point range",
                         0);

    bool bSolved = bKernelsFinite && windowPoints() >= 1;
    if (bSolved) {
        buildEquilibriumNE();
        bSolved = nnlsNormalEquations();
    }
    if (!bSolved) {
        for (int i = 1; i <= nScans; ++i) pNESolution[i] = 0.0;
        fRmsd = fFailedRmsd;
        return;
    }
    dChiSquare = equilibriumChiSquare();
    fRmsd = equilibriumRmsd();
    if (!bEquilibriumInFit) applyEquilibriumResult();
}

// ---------------------------------------------------------------- the fit

int packEquilibriumVertex(int n, float* pVertex)
{
    if (!pParamFloat || pParamFloat[1] != 1) return 0;
    if (!pVertex && n < 1) return 1;
    pParamValue[1] = pSpeciesMw[1];
    if (pVertex) pVertex[1] = pSpeciesMw[1];
    return 1;
}

void unpackEquilibriumVertex(const float* pVertex)
{
    if (!pParamFloat || pParamFloat[1] != 1 || !pVertex) return;
    pParamValue[1] = pSpeciesMw[1] = pVertex[1];
}

float equilibriumObjective(float* pVertex, TXLAWindow* pWindow)
{
    if (keyPressed()) {
        bStopFit = 1;
        return fFailedRmsd;
    }
    ++nStepSimCount;
    unpackEquilibriumVertex(pVertex);
    dChiSquare = 1e10;
    // the run's rmsd, or that of a failed evaluation where it computes none
    fRmsd = fFailedRmsd;
    bEquilibriumInFit = 1;
    runEquilibriumSingleSpecies(pWindow);
    bEquilibriumInFit = 0;
    if (bInterruptComputation) {
        bInterruptComputation = 0;
        bStopFit = 1;
    }
    return fRmsd;
}

void formatEquilibriumFitStep(char szLines[3][120])
{
    std::snprintf(szLines[0], 120, "s%d, step #%d        ", nFitSteps, nStepSimCount);
    std::snprintf(szLines[1], 120, "sosq=%e             ", fRmsd);
    double dMb = 0.0;
    if (pParamValue) {
        if (bUseMolarMass)
            dMb = (1.0 - fVbarRho) * pParamValue[1];
        else if (pParamValue[1] != 0.0f)
            // D in units of 1e-7 cm^2/s
            dMb = 1e-13 * pParamValue[5] * (dEqTemperature + kZeroCelsius) * kGasConstantSI * 1e7 / (pParamValue[1] * 1e-7);
    }
    std::snprintf(szLines[2], 120, "buoyant molar mass = %.0f        ", dMb);
}

void showEquilibriumFitStep(TXLAWindow*)
{
    static const char szBlank[] = "                                                            ";
    char szLines[3][120];
    formatEquilibriumFitStep(szLines);
    for (int k = 0; k < 3; ++k) solverProgressText(10, 70 + 20 * k, szBlank);
    for (int k = 0; k < 3; ++k) solverProgressText(10, 70 + 20 * k, szLines[k]);
}

namespace {

// The vertex of the lowest value, the lower index on ties.
int bestVertex(const float* y, int nVertices)
{
    int b = 1;
    for (int v = 2; v <= nVertices; ++v)
        if (y[v] < y[b]) b = v;
    return b;
}

// The vertex v spread around the vertex b.
void spreadVertex(float** p, int v, int b, int n)
{
    for (int j = 1; j <= n; ++j)
        p[v][j] = p[b][j] + static_cast<float>(gaussianRandom(fVertexSpread * p[b][j]));
}

// The restarted simplex from the parameter now in the parameter vector, the
// start simplices drawn from a fixed seed (a fit repeats): amoeba, then
// restarts around the best vertex until its value and parameters change by
// at most fTolerance (relative), or a key stops it. The best parameter is
// left in pSaved[1..n] and unpacked; returns the best vertex.
int restartedSimplex(TXLAWindow* pWindow, int n, float** p, float* y, float* pSaved)
{
    const int nVertices = n + 1;
    int nCount = 0;
    seedRandomNumbers(1);
    packEquilibriumVertex(n, p[1]);
    for (int v = 2; v <= nVertices; ++v) spreadVertex(p, v, 1, n);
    for (int v = nVertices; v >= 1; --v) y[v] = equilibriumObjective(p[v], pWindow);
    amoeba(pWindow, p, y, n, fSimplexTolerance, equilibriumObjective, &nCount);
    nSimCount += nCount;
    int b = bestVertex(y, nVertices);
    unpackEquilibriumVertex(p[b]);
    for (int j = 1; j <= n; ++j) pSaved[j] = p[b][j];
    float fPrevious = y[b];

    while (!bStopFit) {
        showEquilibriumFitStep(pWindow);
        for (int v = 1; v <= nVertices; ++v)
            if (v != b) spreadVertex(p, v, b, n);
        for (int v = 1; v <= nVertices; ++v)
            if (v != b) y[v] = equilibriumObjective(p[v], pWindow);
        amoeba(pWindow, p, y, n, fSimplexTolerance, equilibriumObjective, &nCount);
        nSimCount += nCount;
        b = bestVertex(y, nVertices);
        unpackEquilibriumVertex(p[b]);
        // relative change of the best value, sound for a perfect fit (0)
        bool bConverged = std::fabs(y[b] - fPrevious) <= fTolerance * fPrevious;
        for (int j = 1; j <= n; ++j) {
            const float fChange = pSaved[j] != 0.0f ? (p[b][j] - pSaved[j]) / pSaved[j] : p[b][j];
            if (std::fabs(fChange) > fTolerance) bConverged = false;
        }
        for (int j = 1; j <= n; ++j) pSaved[j] = p[b][j];
        fPrevious = y[b];
        if (bConverged) break;
    }
    return b;
}

// The chi-square of the model at the molar mass; false when the evaluation
// fails or a key stops the fit.
bool chiSquareAt(float fMass, double* pChiSquare, TXLAWindow* pWindow)
{
    float pProbe[2] = {0.0f, fMass};
    const float f = equilibriumObjective(pProbe, pWindow);
    if (bStopFit || !(f < fFailedRmsd)) return false;
    *pChiSquare = dChiSquare;
    return true;
}

// The chi-square at fEqMassProbe below M, at M and above.
struct MassBracket {
    float fMass = 0.0f;
    double dBelow = 0.0, dAt = 0.0, dAbove = 0.0;
};

bool measureBracket(float fMass, MassBracket* pBracket, TXLAWindow* pWindow)
{
    pBracket->fMass = fMass;
    return chiSquareAt(fMass * (1.0f - fEqMassProbe), &pBracket->dBelow, pWindow) &&
           chiSquareAt(fMass, &pBracket->dAt, pWindow) &&
           chiSquareAt(fMass * (1.0f + fEqMassProbe), &pBracket->dAbove, pWindow);
}

// The move from the bracket's centre to the vertex of the parabola through
// its three values, relative to M and at most twice the probe; false where
// they are not convex (flat, or exact data at every M: no vertex).
bool vertexShift(const MassBracket& b, double* pShift)
{
    const double dCurve = b.dBelow + b.dAbove - 2.0 * b.dAt;
    if (!(dCurve > 0.0)) return false;
    *pShift = std::clamp(fEqMassProbe * (b.dBelow - b.dAbove) / (2.0 * dCurve), -2.0 * fEqMassProbe,
                         2.0 * fEqMassProbe);
    return true;
}

// From the simplex's solution to the vertex of the parabola through the
// bracket, and again around each vertex while the move to the next vertex
// shrinks, until it is at most dEqVertexTolerance (at most nEqVertexSteps
// brackets): the bracket of the last centre reached. It ends where the
// values are not convex or an evaluation fails, too. False when a key stops
// the fit or the first bracket fails.
bool bracketAtVertex(float fSolution, MassBracket* pBest, TXLAWindow* pWindow)
{
    if (!measureBracket(fSolution, pBest, pWindow)) return false;
    double dShift = 0.0;
    if (!vertexShift(*pBest, &dShift)) return true;
    for (int nStep = 1; nStep < nEqVertexSteps && std::fabs(dShift) > dEqVertexTolerance; ++nStep) {
        MassBracket next;
        if (!measureBracket(static_cast<float>(pBest->fMass * (1.0 + dShift)), &next, pWindow)) return !bStopFit;
        double dNext = 0.0;
        if (!vertexShift(next, &dNext) || !(std::fabs(dNext) < std::fabs(dShift))) break;
        *pBest = next;
        dShift = dNext;
    }
    return true;
}

// The values of the fit window: per scan its data points inside the window
// on the noise grid (at most one per grid point, since the fit sees the data
// there), less what the fit takes from them: one TI value per radius (those
// of the scan with the most), an amplitude and an offset per scan, and M.
double equilibriumDegreesOfFreedom()
{
    const int W = windowPoints();
    if (W < 1) return 1.0;
    const float fFirst = pNoiseGrid[nNoiseGridFirst], fLast = pNoiseGrid[nNoiseGridLast];
    int nAll = 0, nMost = 0;
    for (int s = 1; s <= nScans; ++s) {
        int n = 0;
        for (int k = 1; k <= pScanPoints[s]; ++k)
            if (ppRadius[s][k] >= fFirst && ppRadius[s][k] <= fLast) ++n;
        n = std::min(n, W);
        nAll += n;
        nMost = std::max(nMost, n);
    }
    return std::max(1.0, static_cast<double>(nAll - nMost - 2 * nScans - 1));
}

// The change of chi-square over +-fEqMassProbe of M around the bracket's
// centre in units of the noise, sigma^2 = chi-square / degrees of freedom:
// (0.05 M / standard error of M)^2 where chi-square is a parabola in M.
// Nothing where it does not rise (flat, or exact data at every M); without
// bound where only the centre fits exactly.
double chiSquareRise(const MassBracket& b)
{
    const double dSides = 0.5 * (b.dBelow + b.dAbove);
    if (!(dSides > b.dAt)) return 0.0;
    if (!(b.dAt > 0.0)) return HUGE_VAL;
    return equilibriumDegreesOfFreedom() * (dSides - b.dAt) / b.dAt;
}

}  // namespace

void fitEquilibriumSingleSpecies(TXLAWindow* pWindow)
{
    const unsigned char bRepaint = bRepaintAfterCalc;
    bRepaintAfterCalc = 0;
    auto finish = [&]() {
        bRepaintAfterCalc = bRepaint;
        if (pWindow) pWindow->InvalidateUnlessBatch();
        showEquilibriumFitStep(pWindow);
    };
    if (!pWindow || nScans < 1) {
        bRepaintAfterCalc = bRepaint;
        return;
    }
    if (fMeniscus == 0.0f || fBottom == 0.0f) {
        // the run says so once, rather than at every evaluation of the fit
        runEquilibriumSingleSpecies(pWindow);
        bRepaintAfterCalc = bRepaint;
        return;
    }
    if (!allocEquilibriumArrays()) {
        bRepaintAfterCalc = bRepaint;
        return;
    }
    // the evaluations of the fit keep what is decided here
    bFitTINoise = equilibriumTINoiseDetermined() ? 1 : 0;
    if (!bFitTINoise) tellTINoiseLeftOut(pWindow);
    nStepSimCount = nSimCount = 0;
    nFitSteps = 1;
    showEquilibriumFitStep(pWindow);

    const int n = packEquilibriumVertex(0, nullptr);
    if (n == 0) {
        // nothing to fit: the model of the current parameters, without a simplex
        paramVectorToGlobals();
        bEquilibriumInFit = 1;
        runEquilibriumSingleSpecies(pWindow);
        bEquilibriumInFit = 0;
        applyEquilibriumResult();
        finish();
        return;
    }

    const int nVertices = n + 1;
    float** p = matrix(1, nVertices, 1, n);
    float* y = vector(1, nVertices);
    float* pSaved = vector(1, n);
    float* pStart = vector(1, n);
    packEquilibriumVertex(n, pStart);
    bStopFit = 0;
    int b = restartedSimplex(pWindow, n, p, y, pSaved);
    // With TI noise the scans may still leave M free: the simplex then stopped
    // anywhere near its start. M is taken at the vertex of the chi-square,
    // where the data place it; data that do not are fitted again from the
    // start, without TI noise.
    if (bFitTINoise && !bStopFit && y[b] < fFailedRmsd) {
        MassBracket vertex;
        if (bracketAtVertex(p[b][1], &vertex, pWindow)) {
            const double dRise = chiSquareRise(vertex);
            if (dRise >= dEqMassMinChiSquareRise) {
                p[b][1] = pSaved[1] = vertex.fMass;
            } else {
                // in the box as rises of the rmsd, relative to its value at the vertex
                const double dFree = equilibriumDegreesOfFreedom();
                tellMolarMassUndetermined(pWindow, std::sqrt(1.0 + dRise / dFree) - 1.0,
                                          std::sqrt(1.0 + dEqMassMinChiSquareRise / dFree) - 1.0);
                bFitTINoise = 0;
                unpackEquilibriumVertex(pStart);
                b = restartedSimplex(pWindow, n, p, y, pSaved);
            }
        }
    }
    if (bStopFit) {
        bStopFit = 0;
        allocEquilibriumArrays();
    }
    equilibriumObjective(p[b], pWindow);
    unpackEquilibriumVertex(pSaved);
    applyEquilibriumResult();
    free_matrix(p, 1, nVertices, 1, n);
    free_vector(y, 1, nVertices);
    free_vector(pSaved, 1, n);
    free_vector(pStart, 1, n);
    finish();
}
