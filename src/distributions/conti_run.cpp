// The continuous-distribution run and the list of Lamm solutions of its grid.
#include "distributions/conti_run.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

#include "analyses/analysis_globals.h"
#include "app/app_globals.h"
#include "app/xla_window.h"
#include "distributions/conti_globals.h"
#include "distributions/distribution_file.h"
#include "distributions/distribution_finish.h"
#include "distributions/distribution_result.h"
#include "distributions/hydrodynamics.h"
#include "distributions/lamm_solution_store.h"
#include "distributions/max_entropy.h"
#include "distributions/neq_builders.h"
#include "distributions/normal_equations.h"
#include "distributions/prior_probabilities.h"
#include "distributions/regularization.h"
#include "distributions/s_grid.h"
#include "fegrid/buffer_sedimentation.h"
#include "fegrid/global_grid.h"
#include "fegrid/inhomogeneous_solvent.h"
#include "fegrid/propagators.h"
#include "fitting/fit_globals.h"
#include "lamm/lamm_globals.h"
#include "lamm/lamm_ideal.h"
#include "models/model_evaluation.h"
#include "models/model_globals.h"
#include "numerics/error_stop.h"
#include "numerics/nrutil.h"
#include "numerics/physical_constants.h"
#include "platform/win.h"
#include "plot/cwinplot.h"
#include "plot/key_polling.h"
#include "plot/progress_line.h"
#include "plot/sounds.h"
#include "scandata/scan_data.h"
#include "scandata/noise_grid.h"
#include "tools/dls/dls_data.h"
#include "tools/dls/dls_kernels.h"
#include "tools/fluorescence/fluorescence_options.h"
#include "tools/fluorescence/nonlinear_detection.h"

// Runs the continuous-distribution computation from its checks to its finished distribution.
// RunContiSed wraps runContiSedSteps in an abandonable call. The steps check the settings, lay the
// grid, and fill s, D and vbar for each grid point through setGridPointSD, whose case is the first
// row of kGridRows that applies. They then solve the Lamm equation for the whole list at once
// through RunSVContiSedList or the nonideal list, build the normal equations, regularize and
// finish. The three 1-based pContiSim vectors are shared globals that live only during the point
// loop and the list solve, and dLammS and dLammD carry each point's values from setGridPointSD to
// the checks, the progress text and the vectors. Whatever the ending, RunContiSed then resets the
// solver switches to the automatic choices.
double* pContiSimS = nullptr;
double* pContiSimD = nullptr;
double* pContiSimVbar = nullptr;
// Set by computeMaxObservableS from the rotor speed of the first scan in time order, with omega =
// 2·pi·rpm/60; at 60000 rpm omega is about 6283 rad/s and its square about 3.95e7.
float fOmegaSquaredFirstScan = 0.0f;
// The largest s in Svedberg whose boundary can still be seen at the first scan,
// 1e13·ln(rMax/meniscus)/omega²t; with rMax 7.0 cm, meniscus 6.0 cm and omega²t 1e11 it is
// 1e13·0.1542/1e11 ≈ 15.4 S.
float fMaxObservableS = 0.0f;

namespace {

// ---------------------------------------------------------------- texts and boxes

win::HWND windowHandle(TXLAWindow* pWindow) { return pWindow ? pWindow->HWindow : nullptr; }

// Draws status text only once the window has been painted and a device context can be had, and
// releases that context right after drawing.
void runText(TXLAWindow* pWindow, int x, int y, const char* szText)
{
    if (!bWindowPainted || !pWindow) return;
    win::HDC dc = pWindow->GetDC();
    if (!dc) return;
    win::TextOut(dc, x, y, szText, static_cast<int>(std::strlen(szText)));
    pWindow->ReleaseDC(dc);
}

// With no window the handle is null, so the message box has no owner window.
void runBox(TXLAWindow* pWindow, const char* szText, const char* szTitle = "", unsigned nType = win::MB_OK)
{
    win::MessageBox(windowHandle(pWindow), szText, szTitle, nType);
}

void log(TXLAWindow* pWindow, const char* szText)
{
    if (pWindow) pWindow->DebugLog(szText);
}

// ---------------------------------------------------------------- the grid-point table

bool isLightScatteringModel() { return bModelDlsRh || bModelDlsRhTime || bModelDlsD; }

// The models of the table's last group: c(s) with one discrete species, the
// buffer signal, the non-ideal c(s) or an M(s) table.
bool lastGroupModel()
{
    return bModelCSOneDiscreteD || bBufferMismatch || bModelNonidealCS || bModelCSOneDiscreteM || bModelCSWithMsTable;
}

// One row of the grid-point table pairs a rule with its predicate; the predicate gets the grid
// index, and most rows ignore it and test only the model flags.
struct GridRow {
    EGridPointRule rule;
    bool (*applies)(int i);
};

// One named predicate per row; the first that applies wins.
const GridRow kGridRows[] = {
    {EGridPointRule::LightScattering, [](int) { return isLightScatteringModel(); }},
    {EGridPointRule::CMVbarM, [](int) { return bModelCMVbarM != 0; }},
    {EGridPointRule::CMPowerLaw, [](int) { return bModelCMPowerLaw != 0; }},
    {EGridPointRule::CMBuoyantInvariantD, [](int) { return bModelCMbInvariantD && !bModelElectrophoresisCV; }},
    {EGridPointRule::ElectrophoresisCV, [](int) { return bModelElectrophoresisCV != 0; }},
    {EGridPointRule::Lsgs, [](int) { return bModelLsgs != 0; }},
    {EGridPointRule::HybridCSLsgs, [](int) { return bModelHybridCSLsgs != 0; }},
    {EGridPointRule::LsgsOneDiscrete, [](int) { return bModelLsgsOneDiscrete != 0; }},
    {EGridPointRule::CSFf0, [](int) { return bModelCSFf0 || bModelCSFf0OneDiscrete; }},
    {EGridPointRule::CS, [](int) { return bModelCS != 0; }},
    {EGridPointRule::BimodalFf0, [](int) { return bModelCSBimodalFf0 || bModelCSBimodalFf0OneDiscrete; }},
    {EGridPointRule::Flotation, [](int) { return bModelCSFlotation != 0; }},
    {EGridPointRule::FixFf0FloatingVbar, [](int) { return bModelCSFixFf0FloatingVbar != 0; }},
    {EGridPointRule::ScalingLaw, [](int) { return bModelCSScalingLaw != 0; }},
    {EGridPointRule::FMScalingLaw, [](int) { return bModelFMScalingLaw != 0; }},
    {EGridPointRule::WormlikeChain, [](int) { return bModelCSWormlikeChain != 0; }},
    {EGridPointRule::ConformationalChange, [](int) { return bModelCSConformationalChange != 0; }},
    {EGridPointRule::InvariantD, [](int) { return !lastGroupModel() && bModelCSInvariantD; }},
    {EGridPointRule::LinearRods, [](int) { return !lastGroupModel() && bModelCSLinearRods; }},
    {EGridPointRule::CMOnMGrid, [](int) { return !lastGroupModel(); }},
    {EGridPointRule::BufferSignal, [](int i) { return i == 1 && bBufferMismatch; }},
    {EGridPointRule::NonidealMonomer, [](int i) { return i == 1 && bModelNonidealCS && !bNonidealDiscreteFirst; }},
    // The M(s)-table model keeps its discrete species in point 1 as well;
    // its D comes from the species' s and M like that of the other rows here.
    {EGridPointRule::DiscreteSpeciesByM,
     [](int i) {
         // Only point 1 takes the discrete species. For the other points of these models,
         // lastGroupModel() skips the earlier rows, so they fall through to MsTable or MassFromS.
         // Because BufferSignal comes first, the buffer takes point 1 when both the buffer
         // mismatch and the nonideal model are on.
         return i == 1 && (bModelCSOneDiscreteM || bModelCSWithMsTable || (bModelNonidealCS && bNonidealDiscreteFirst));
     }},
    {EGridPointRule::DiscreteSpeciesByD, [](int i) { return i == 1 && bModelCSOneDiscreteD; }},
    {EGridPointRule::MsTable, [](int) { return bModelCSWithMsTable != 0; }},
    {EGridPointRule::MassFromS, [](int) { return true; }},
};

// The discrete species: s and M of the discrete component, D by the Svedberg
// relation; s and M also go to the axes (into the two-dimensional arrays for
// the c(s,ff0) model).
struct PointValues {
    double s = 0.0;
    double D = 0.0;
    float M = 0.0f;
    // Whether M goes back into pDistAxisM; it stays false where no M is computed, as for light
    // scattering, step functions, electrophoresis and flotation.
    bool bWriteM = false;
};

// The discrete component's fixed s and M are taken as they are, and only D is derived from them at
// temperature T.
void discreteSpecies(PointValues& p, float T)
{
    p.s = fDiscreteCompS;
    p.M = fDiscreteCompM;
    p.D = DFromSM(fDiscreteCompS, fDiscreteCompM, T);
    p.bWriteM = true;
}

// D of mass M and s by the Svedberg relation.
double svedbergD(double s, float M, float T) { return DFromSM(static_cast<float>(s), M, T); }
// M of D and s by the Svedberg relation.
float svedbergM(double D, double s, float T) { return MFromSD(static_cast<float>(D), static_cast<float>(s), T); }

}  // namespace

// Walks the rows in order and returns the first that applies; the last row always applies, so the
// loop returns before the fallback below.
EGridPointRule gridPointRule(int i)
{
    for (const GridRow& r : kGridRows)
        if (r.applies(i)) return r.rule;
    return EGridPointRule::MassFromS;
}

// Computes s and D, and M where the model has one, for grid point i at temperature T (Celsius). It
// leaves them in dLammS and dLammD and, for one-dimensional models, writes s and M back to the
// axes. It returns false only when the c(s,ff0) rule meets D = 0, after showing a message.
bool setGridPointSD(TXLAWindow* pWindow, int i, float T)
{
    const bool b2D = isTwoDimensionalModel();
    PointValues p;
    // Two-dimensional models do not read the one-dimensional axes, so zeros are used in their
    // place.
    const float fGridM = b2D ? 0.0f : pDistAxisM[i];
    const double sGrid = b2D ? 0.0 : pDistAxisS[i];
    switch (gridPointRule(i)) {
    case EGridPointRule::LightScattering:
        p.s = sGrid;
        // For light scattering the M axis holds log10 of D, so an axis value of -6.5 gives D =
        // 10^-6.5 ≈ 3.16e-7.
        p.D = std::pow(10.0, static_cast<double>(pDistAxisM[i]));
        break;
    case EGridPointRule::CMVbarM:
        p.M = fGridM;
        // VBAR and fVbarRho are globals, so each point changes them for everything that runs after
        // it.
        VBAR = VbarFromMass(p.M);
        fVbarRho = fBufferDensity * VBAR;
        p.D = CalculateDFromM(p.M, T);
        p.s = SFromMD(p.M, static_cast<float>(p.D), T);
        p.bWriteM = true;
        break;
    case EGridPointRule::CMPowerLaw:
        p.M = fGridM;
        p.s = SFromM(p.M);
        p.D = svedbergD(p.s, p.M, T);
        p.bWriteM = true;
        break;
    case EGridPointRule::CMBuoyantInvariantD:
        p.M = fGridM;
        // fFrictionalRatio is used here as a D in units of 1e-7 cm²/s. s then follows from s =
        // M·D/(R·T) with T in Kelvin, and the factor 1e13 turns the result into Svedberg.
        p.D = fFrictionalRatio * 1e-7;
        p.s = p.M * p.D * 1e13 / ((T + kZeroCelsius) * kGasConstant);
        p.bWriteM = true;
        break;
    case EGridPointRule::ElectrophoresisCV:
        p.s = sGrid;
        p.D = fCVConstantD * 1e-7;
        break;
    case EGridPointRule::Lsgs:
        p.s = sGrid;
        p.D = 0.0;
        break;
    case EGridPointRule::HybridCSLsgs:
        // Point 1 holds the discrete species when requested. Other points at or below
        // dHybridSwitchS get a c(s) mass and D, and points above it get D = 0, which makes them
        // step functions.
        if (i == 1 && bHybridWithDiscrete) {
            discreteSpecies(p, T);
        } else {
            p.s = sGrid;
            if (p.s <= dHybridSwitchS) {
                p.M = CalculateM(static_cast<float>(p.s));
                p.D = CalculateDFromM(p.M, T);
                p.bWriteM = true;
            } else {
                p.D = 0.0;
            }
        }
        break;
    case EGridPointRule::LsgsOneDiscrete:
        if (i == 1) {
            discreteSpecies(p, T);
        } else {
            p.s = sGrid;
            p.D = 0.0;
        }
        break;
    case EGridPointRule::CSFf0: {
        const bool bDiscrete = i == 1 && bModelCSFf0OneDiscrete;
        if (bDiscrete) {
            // The discrete component is written into slot 1 of the two-dimensional arrays before
            // they are read, so the axes show it too.
            pCsFf0S[1] = fDiscreteCompS;
            pCsFf0M[1] = fDiscreteCompM;
        }
        p.s = pCsFf0S[i];
        p.M = pCsFf0M[i];
        // A zero M gives D = 0, which the check below turns into an error message and a false
        // return.
        p.D = p.M == 0.0f ? 0.0 : svedbergD(p.s, p.M, T);
        pCsFf0D[i] = static_cast<float>(p.D);
        // The hydrodynamic radius from D is stored scaled by 1e9 alongside D in the
        // two-dimensional arrays.
        pCsFf0Rh[i] = DFromStokesRadius2(static_cast<float>(p.D), T) * 1e9f;
        if (bDiscrete)
            pCsFf0Ratio[1] =
                CalculateFrictionalRatio(p.M, static_cast<float>(p.s), VBAR, fBufferDensity, RELVISCOSITY);
        if (p.D == 0.0) {
            char sz[100];
            std::snprintf(sz, sizeof sz, "error: D = 0 encountered species #%d", i);
            runBox(pWindow, sz);
            return false;
        }
        break;
    }
    case EGridPointRule::CS:
        p.s = sGrid;
        p.M = CalculateM(static_cast<float>(p.s));
        p.D = CalculateDFromM(p.M, T);
        p.bWriteM = true;
        break;
    case EGridPointRule::BimodalFf0:
        if (i == 1 && bModelCSBimodalFf0OneDiscrete) {
            discreteSpecies(p, T);
            break;
        }
        p.s = sGrid;
        // Outside the range fBimodalSMin to fBimodalSMax the ordinary frictional ratio gives M and
        // D; inside it, the second ratio fBimodalFf0Second does.
        if (p.s < fBimodalSMin || p.s > fBimodalSMax) {
            p.M = CalculateM(static_cast<float>(p.s));
            p.D = CalculateDFromM(p.M, T);
        } else {
            p.M = CalculateMff02(static_cast<float>(p.s), fBimodalFf0Second);
            p.D = CalculateDFromMff0(p.M, T, fBimodalFf0Second);
        }
        p.bWriteM = true;
        break;
    case EGridPointRule::Flotation:
        p.s = sGrid;
        p.D = diffusionOfGridPoint(static_cast<float>(p.s));
        break;
    case EGridPointRule::FixFf0FloatingVbar:
        p.s = sGrid;
        p.M = CalculateM(static_cast<float>(p.s));
        p.D = svedbergD(p.s, p.M, T);
        p.bWriteM = true;
        break;
    case EGridPointRule::ScalingLaw:
        p.s = sGrid;
        p.M = MFromSPowerLaw(static_cast<float>(p.s));
        p.D = svedbergD(p.s, p.M, T);
        p.bWriteM = true;
        break;
    case EGridPointRule::FMScalingLaw:
        p.M = fGridM;
        p.s = sFromMPowerLaw(p.M);
        p.D = bFMScalingNoDiffusion ? 0.0 : svedbergD(p.s, p.M, T);
        p.bWriteM = true;
        break;
    case EGridPointRule::WormlikeChain:
        p.s = sGrid;
        p.M = wormChainMFromS(static_cast<float>(p.s));
        p.D = svedbergD(p.s, p.M, T);
        p.bWriteM = true;
        break;
    case EGridPointRule::ConformationalChange:
        p.s = sGrid;
        // Inside the range fConfChangeSMin to fConfChangeSMax the mass is held at fConfChangeM;
        // outside it, M comes from the usual relation, and in both cases D comes from the Svedberg
        // relation.
        p.M = (p.s >= fConfChangeSMin && p.s <= fConfChangeSMax) ? fConfChangeM : CalculateM(static_cast<float>(p.s));
        p.D = svedbergD(p.s, p.M, T);
        p.bWriteM = true;
        break;
    case EGridPointRule::InvariantD:
        p.s = sGrid;
        // fCSInvariantD is in units of 1e-7 cm²/s: a value of 6 gives D = 6e-7 for every point,
        // and M follows from s and that D.
        p.D = fCSInvariantD * 1e-7;
        p.M = svedbergM(p.D, p.s, T);
        p.bWriteM = true;
        break;
    case EGridPointRule::LinearRods:
        p.s = sGrid;
        p.M = CalculateMofSforLinearRod(static_cast<float>(p.s), fLinearRodParam);
        p.D = svedbergD(p.s, p.M, T);
        p.bWriteM = true;
        break;
    case EGridPointRule::CMOnMGrid:
        p.M = fGridM;
        p.D = CalculateDFromM(p.M, T);
        p.s = SFromMD(p.M, static_cast<float>(p.D), T);
        p.bWriteM = true;
        break;
    case EGridPointRule::BufferSignal:
        p.s = dBufferS;
        p.D = dBufferD * 1e-7;
        p.M = svedbergM(p.D, p.s, T);
        p.bWriteM = true;
        break;
    case EGridPointRule::NonidealMonomer:
        p.s = sGrid;
        p.M = CalculateM(static_cast<float>(p.s));
        p.D = CalculateDFromM(p.M, T);
        // The monomer's s and D are kept in the fSAMonomer globals that the nonideal model reads.
        fSAMonomerS = static_cast<float>(p.s);
        fSAMonomerMorD = static_cast<float>(p.D);
        p.bWriteM = true;
        break;
    case EGridPointRule::DiscreteSpeciesByM:
        discreteSpecies(p, T);
        break;
    case EGridPointRule::DiscreteSpeciesByD:
        p.s = fDiscreteCompS;
        p.D = fDiscreteCompD * 1e-7;
        p.M = svedbergM(p.D, p.s, T);
        p.bWriteM = true;
        break;
    case EGridPointRule::MsTable:
        p.s = sGrid;
        p.M = mOfSInterpolate(static_cast<float>(p.s));
        p.D = svedbergD(p.s, p.M, T);
        p.bWriteM = true;
        break;
    case EGridPointRule::MassFromS:
        p.s = sGrid;
        p.M = CalculateM(static_cast<float>(p.s));
        p.D = CalculateDFromM(p.M, T);
        // In the nonideal model the other points also write their s and D to the same globals, so
        // after the loop those globals hold the values of the last point that passed here.
        if (bModelNonidealCS) {
            fSAMonomerS = static_cast<float>(p.s);
            fSAMonomerMorD = static_cast<float>(p.D);
        }
        p.bWriteM = true;
        break;
    }
    // The caller reads these two values for the observable-s check, the progress text and the
    // simulation vectors.
    dLammS = p.s;
    dLammD = p.D;
    // Two-dimensional models keep their values in the pCsFf0 arrays and leave the axes untouched.
    if (b2D) return true;
    pDistAxisS[i] = static_cast<float>(p.s);
    if (p.bWriteM) pDistAxisM[i] = p.M;
    return true;
}

namespace {

// ---------------------------------------------------------------- checks

bool isLsgsModel() { return bModelLsgs || bModelLsgsOneDiscrete || bModelHybridCSLsgs; }

// The largest s observable at the first scan: its boundary has reached the
// outer end of the noise grid.
void computeMaxObservableS()
{
    // Index 1 of pScanTimeOrder is the earliest scan, which is the one whose boundary has moved
    // least and so sets the tightest limit.
    const ScanHeader& h = pScanHeaders[pScanTimeOrder[1]];
    const float fOmega = 2.0f * static_cast<float>(M_PI) * h.rpm / 60.0f;
    fOmegaSquaredFirstScan = fOmega * fOmega;
    // The outer radius is the last point of the 1-based noise grid, or the cell bottom when there
    // is no grid.
    const float rMax = nNoiseGridPoints > 0 && pNoiseGrid ? pNoiseGrid[nNoiseGridPoints] : fBottom;
    // The limit uses the scan header's omega²t, which includes the real run history; the squared
    // speed computed above is only stored.
    fMaxObservableS = static_cast<float>(1e13 * std::log(rMax / fMeniscus) / h.omega2t);
}

// The s limit applies only to sedimentation-velocity Lamm solutions that are regularized on the
// noise grid. Step functions, light scattering, electrophoresis, equilibrium data, trial runs
// without regularization and runs on the scan radii are exempt.
bool checkMaxObservableS() { return !(isLsgsModel() || bDLSData || bModelElectrophoresisCV || bEquilibriumDataMode || bSkipRegularization || bUseScanRadii); }

// The order of the tests matters, because a model can set several of the flags. The caller
// recognises the step-function and M-first formats by their prefixes so that it can pass the
// arguments in the order each format expects.
const char* progressFormat(int i)
{
    if (isLsgsModel() && dLammD == 0.0) return "stepfunctions for s = %.3fS ";
    if (bModelElectrophoresisCV) return "simulating for v = %.3f (D=%1.3e cm^2/sec)    ";
    if (bDLSData) return "simulating for D = %.3e cm^2/sec (log10(rh/cm) = %1.3e)    ";
    if (bModelCSFlotation) return "solving Lamm equation for s = %.3f S (D=%1.3e cm^2/sec, Mb=%.0f), n=%d    ";
    if (i == 1 && ((bModelHybridCSLsgs && bHybridWithDiscrete) || bModelLsgsOneDiscrete))
        return "solving Lamm equation for s = %.3f S (D=%1.3e cm^2/sec, M=%.0f)    ";
    if (bModelHybridCSLsgs || isSTypeModel())
        return "solving Lamm equation for s = %.3f S (D=%1.3e cm^2/sec, M=%.0f), n=%d    ";
    return "solving Lamm equation for M = %.0f Da (D=%1.3e cm^2/sec, s=%.3fS), n=%d    ";
}

void showPointProgress(TXLAWindow* pWindow, int i, int nGrid)
{
    if (bFitRunning) return;
    // The per-point line is shown only for DLS, electrophoresis, equilibrium and nonideal runs,
    // and never during a fit.
    if (!(bDLSData || bModelElectrophoresisCV || bEquilibriumDataMode || bModelNonidealCS)) return;
    char sz[200];
    const char* f = progressFormat(i);
    const float M = isTwoDimensionalModel() ? pCsFf0M[i] : pDistAxisM[i];
    // 13 is the length of "stepfunctions" and 27 the length of "solving Lamm equation for M", so
    // each comparison matches exactly the format that starts with that text.
    if (std::strncmp(f, "stepfunctions", 13) == 0)
        std::snprintf(sz, sizeof sz, f, dLammS);
    else if (bModelElectrophoresisCV)
        std::snprintf(sz, sizeof sz, f, dLammS, dLammD);
    else if (bDLSData)
        std::snprintf(sz, sizeof sz, f, dLammD, static_cast<double>(pDistAxisS[i]));
    else if (std::strncmp(f, "solving Lamm equation for M", 27) == 0)
        std::snprintf(sz, sizeof sz, f, static_cast<double>(M), dLammD, dLammS, nGrid);
    else
        std::snprintf(sz, sizeof sz, f, dLammS, dLammD, static_cast<double>(M), nGrid);
    runText(pWindow, 10, 30, sz);
}

// The allocation of the per-run grid vectors.
void allocGridVectors(int nGrid)
{
    // The vectors are 1-based, indexed 1..nGrid, and must be freed with the same bounds.
    pContiSimS = dvector(1, nGrid);
    pContiSimD = dvector(1, nGrid);
    pContiSimVbar = dvector(1, nGrid);
}

void freeGridVectors(int nGrid)
{
    if (pContiSimS) free_dvector(pContiSimS, 1, nGrid);
    if (pContiSimD) free_dvector(pContiSimD, 1, nGrid);
    if (pContiSimVbar) free_dvector(pContiSimVbar, 1, nGrid);
    // Clearing the pointers makes a second call a no-op, so every exit path can free the vectors
    // without tracking whether another path already did.
    pContiSimS = pContiSimD = pContiSimVbar = nullptr;
}

// The end of a run that a key stopped while the Lamm solutions were computed:
// nothing is computed, and the fits of an earlier run are not this one's.
void endInterruptedRun(TXLAWindow* pWindow, int nGrid)
{
    // Marks the run as failed in real time. Unless this is a trial run without regularization, it
    // clears the computed flag, repaints and frees the Lamm solution store, because partial
    // solutions are not a result.
    bRealtimeError = 1;
    if (!bSkipRegularization) {
        bModelComputed = 0;
        if (bRepaintAfterCalc && pWindow) pWindow->InvalidateUnlessBatch();
        freeLammSolutionStore(nGrid);
    }
}

// The evaluation of the distribution read from a file on the scans' radii.
void evaluatePresentDistribution(TXLAWindow* pWindow, int nGrid)
{
    // The amplitudes read from the file become the solution, and the second and maximum-entropy
    // distributions are zeroed so that no stale values are shown with it.
    for (int i = 1; i <= nGrid; i++) {
        pNESolution[i] = pDistValues[i];
        pDistValues2[i] = 0.0f;
        pNESolutionMaxEnt[i] = 0.0;
    }
    // The store holds scan 1's radii, so no scan can use more points than scan 1 has; each fit
    // value is the sum over grid points of amplitude times that point's Lamm solution at the same
    // scan and radius.
    const int nStorePoints = pScanPoints[1];
    for (int pos = 1; pos <= nScans; pos++) {
        const int k = pScanTimeOrder[pos];
        const int n = std::min(pScanPoints[k], nStorePoints);
        for (int p = 1; p <= n; p++) {
            double v = 0.0;
            for (int i = 1; i <= nGrid; i++) v += pNESolution[i] * pLammSolutions[i][k][p];
            ppFit[k][p] = static_cast<float>(v);
        }
    }
    // The amplitudes are converted to a density before the store and the normal-equation arrays
    // are released, and the plot is redrawn afterwards.
    convertAmplitudesToDensity();
    freeLammSolutionStore(nGrid);
    freeNormalArrays(nGrid);
    if (pDistPlot) {
        pDistPlot->Rescale();
        pDistPlot->Draw();
    }
    refreshNonlinearDetectionCopies();
    (void)pWindow;
}

// The regularization of a one-dimensional model; the buffer signal of fixed
// amplitude in point 1 is taken out of the equations and put back.
void regularizeOneDimensional(TXLAWindow* pWindow)
{
    const int n = nResolution;
    nNEQSize = n;
    double dPrior1 = 0.0;
    // The prior probabilities are shifted down by one to drop the buffer point; with n = 100,
    // entries 2..100 move to 1..99 and the equations shrink to 99 unknowns.
    if (bBufferMismatchInNEQ && pPriorProbability) {
        dPrior1 = pPriorProbability[1];
        for (int i = 1; i <= n - 1; i++) pPriorProbability[i] = pPriorProbability[i + 1];
        nNEQSize = n - 1;
    }
    // Logs only when the regularization is visible: a normal run, a final fit evaluation or a
    // Monte Carlo run.
    const bool bLog = !bSkipRegularization || bFinalFitEvaluation || bMonteCarloRun;
    if (bLog) log(pWindow, "\nStarting Regularization");
    // When both are shown, the ordinary regularization runs first and its solution is copied into
    // the maximum-entropy array; the maximum-entropy step is skipped if a key was pressed.
    if (bRegBothShown) {
        regularizeDistribution();
        for (int i = 1; i <= nNEQSize; i++) pNESolutionMaxEnt[i] = pNESolution[i];
        if (!bInterruptComputation) regularizeMaxEntropy();
    } else if (bRegMaxEnt) {
        regularizeMaxEntropy();
    } else {
        regularizeDistribution();
    }
    if (bLog) log(pWindow, " --> DONE");
    if (bBufferMismatchInNEQ) {
        // The loop walks downward so that no value is overwritten before it is moved; with n =
        // 100, solutions 1..99 move to 2..100 and point 1 gets the fixed buffer amplitude back.
        for (int i = n; i >= 2; i--) {
            pNESolution[i] = pNESolution[i - 1];
            if (bRegBothShown) pNESolutionMaxEnt[i] = pNESolutionMaxEnt[i - 1];
        }
        pNESolution[1] = dNEFixedFirstAmplitude;
        if (pPriorProbability) {
            for (int i = n; i >= 2; i--) pPriorProbability[i] = pPriorProbability[i - 1];
            pPriorProbability[1] = dPrior1;
        }
    }
}

// Which way the body of the run ended.
enum class ERunEnd { Stopped, StoppedAfterDetection, Finished };

// Runs the numbered steps of one computation. Every return before the detection transform (step 7)
// is Stopped and every later stop is StoppedAfterDetection. The run is Finished only after
// finishContiSed.
ERunEnd runContiSedSteps(TXLAWindow* pWindow)
{
    // 1.
    log(pWindow, "\nEntering RunContiSed");
    bMsTableRun = 0;
    bDiscretizationError = 0;
    // 2.
    if (bTimesFromW2t && bModelNonidealCS) {
        runBox(pWindow, "nonideal c(s) not implemented for wwt times (switch Lamm Eq settings and reload data)");
        return ERunEnd::Stopped;
    }
    // 3.
    if (bModelCSWithMsTable) {
        // Marks an M(s)-table run; a distribution that was shown converted to c(M) is redrawn, and
        // the conversion flag is cleared.
        bMsTableRun = 1;
        if (bDistConvertedToCM) updateDistributionPlot();
        bDistConvertedToCM = 0;
    }
    // 4.
    if (bDLSData) {
        bInterruptComputation = 0;
        // The DLS models need the field autocorrelation g(1). If the data hold g(2), every scan is
        // converted only after the user agrees, and declining stops the run.
        if (pDlsHeaders && nScans > 0 && !pDlsHeaders[1].fieldAcf) {
            if (win::MessageBox(windowHandle(pWindow), "DLS data for this model must be field autocorrelation g(1) - transform?",
                                "ERROR", win::MB_YESNO) != win::IDYES)
                return ERunEnd::Stopped;
            for (int k = 1; k <= nScans; k++) convertDlsG2ToG1(pScanPoints[k], ppSignal[k], &pDlsHeaders[k]);
            setPlotAxisLabels();
            if (pWindow) pWindow->Invalidate(true);
        }
    }
    // 5.
    if (!bMovingHat) {
        // The moving-hat option is turned on and Claverie off for this run when the moving hat is
        // not already set; RunContiSed resets both after any exit.
        bMovingHat = 1;
        bClaverie = 0;
    }
    // 6.
    if (nScans < 1) return ERunEnd::Stopped;
    if (bElectrophoresisData && !(bModelElectrophoresisCV || bModelLsgv)) {
        runBox(pWindow, "not implemented for electrophoresis data");
        return ERunEnd::Stopped;
    }
    // The step-function models only warn about equilibrium data; the run goes on.
    if (bEquilibriumDataMode && (bModelLsgs || bModelHybridCSLsgs || bModelLsgsOneDiscrete))
        runBox(pWindow, "not implemented for sed eq data", "", win::MB_OK | win::MB_ICONEXCLAMATION);
    if (fMeniscus == 0.0f || fBottom == 0.0f) {
        runBox(pWindow, "set Meniscus and Bottom first");
        return ERunEnd::Stopped;
    }
    // a compressibility taken while other data (or none) were loaded
    if (!compressibleSolventDensityUsable(pWindow)) {
        bModelComputed = 0;
        return ERunEnd::Stopped;
    }
    // Models whose Lamm solutions come from parts not in this version.
    if (bModelElectrophoresisCV) {
        runBox(pWindow, "the electrophoresis c(v) model is not in this version", "NOT AVAILABLE");
        return ERunEnd::Stopped;
    }
    // 7.
    applyNonlinearDetection(fFloNonlinCoeff, fDetectionBaseline, true);
    // 8.
    if (fFitLeftLim == 0.0f) {
        fFitLeftLim = fMeniscus;
        updateLeftFitLimit();
    }
    if (fFitRightLim == 0.0f) {
        fFitRightLim = fBottom;
        updateRightFitLimit();
    }
    // 9.
    if (!bSkipRegularization) paramVectorToGlobals();
    // 10.
    if (!bFitRunning) runText(pWindow, 10, 30, "allocating memory space...    ");
    // 11.
    const bool b2D = isTwoDimensionalModel();
    if (!bDLSData && !bUseScanRadii && !bModelElectrophoresisCV) computeMaxObservableS();
    // 12.
    if (!bSkipRegularization && !bUseScanRadii) {
        // A two-dimensional model lays a new grid only when its kernels are due; otherwise only
        // the prior probabilities are renewed on the existing grid.
        if (b2D) checkContiKernelsDue();
        if (!b2D || bContiKernelsDue) {
            // The grid laid anew releases the distribution of an earlier
            // run: no model is computed until this one finishes, so that a
            // stop on the way (a key, a point beyond the observable s, a
            // solver that fails) leaves its grid of zeros as no result, and
            // the fits and the parameter text of the earlier run are not
            // shown as this run's. A grid that cannot be laid (refused
            // settings, a grid file without values, a declined limit
            // warning, no memory) has said why.
            const bool bLaid = setupSGrid() != 0;
            bModelComputed = 0;
            if (!bLaid) return ERunEnd::StoppedAfterDetection;
        } else {
            setupPriorProbabilities();
        }
    } else if (bSkipRegularization) {
        bContiKernelsDue = 1;
    }
    // Without a solution store or a normal matrix there is nothing to compute into.
    if (!pLammSolutions || !pNEMatrix) return ERunEnd::StoppedAfterDetection;
    // 13.
    if (!bDLSData) {
        // Allocation is tried once; after it succeeds, the arrays are resized to the current grid
        // size, and if they are still missing the run stops.
        if (!bGridArraysAllocated) allocRadialGridArrays();
        if (bGridArraysAllocated) resizeRadialGrid(nGridPoints);
        if (!bGridArraysAllocated) return ERunEnd::StoppedAfterDetection;
    }
    // 14.
    const int nGrid = b2D ? nCsGridTotal : nResolution;
    allocGridVectors(nGrid);
    bDistributionTransformed = 0;
    bDistTransformedToRh = 0;
    bool bDiscretizationShown = false, bSimulationShown = false;
    // 15. - 20.
    const bool bKernels = !b2D || bContiKernelsDue;
    if (bKernels) {
        // The temperature is in Celsius. DLS data convert it from Kelvin, and sedimentation data
        // take the temperature of the last scan by index.
        const float T = bDLSData ? fTemperatureK - kZeroCelsiusF : pScanHeaders[nScans].temperature;
        for (int i = 1; i <= nGrid; i++) {
            // The current point number is set before its values are computed, so that the code run
            // for this point knows which point it is.
            nLammSolutionSet = i;
            if (!setGridPointSD(pWindow, i, T)) {
                freeGridVectors(nGrid);
                return ERunEnd::StoppedAfterDetection;
            }
            // A point beyond the observable limit stops the run; for example, 16 S against a limit
            // of 15.4 S names the first scan's file, speed, time and omega²t.
            if (checkMaxObservableS() && dLammS > fMaxObservableS) {
                // the first scan in time order sets the limit: named with its values
                const int nFirst = pScanTimeOrder[1];
                char sz[800];
                std::snprintf(sz, sizeof sz,
                              "sedimentation coefficient #%d (%.3fS) is exceeding maximum observable s-values "
                              "(%.3fS)\nfor given rotor speed, time of first scan, and outer data limit\nload earlier "
                              "scans or reduce maximal size of species\n(first scan %.300s: %.9g rpm, %.9g s, "
                              "omega^2 t %.5g)",
                              i, dLammS, static_cast<double>(fMaxObservableS), ppScanFileName[nFirst],
                              static_cast<double>(pScanHeaders[nFirst].rpm), pScanHeaders[nFirst].time,
                              pScanHeaders[nFirst].omega2t);
                runBox(pWindow, sz);
                freeGridVectors(nGrid);
                return ERunEnd::StoppedAfterDetection;
            }
            pContiSimS[i] = dLammS;
            pContiSimD[i] = dLammD;
            // Only the c(M) model with mass-dependent vbar gets a vbar for each point; all others
            // share the global VBAR.
            pContiSimVbar[i] = bModelCMVbarM ? VbarFromMass(b2D ? pCsFf0M[i] : pDistAxisM[i]) : VBAR;
            showPointProgress(pWindow, i, nGrid);
            // DLS kernels and equilibrium exponentials are computed point by point here, the
            // latter with the buoyant mass (1 − rho·vbar)·M. Sedimentation points only record s
            // and D here, because their Lamm solutions come from one list solve after the loop.
            if (bDLSData) {
                dDlsKernelAmplitude = 1.0;
                const bool bOk = bModelDlsRhTime ? calcDlsKernels() : calcDlsModelAcf();
                if (!bOk) {
                    // the kernel has said why; every further point would say it again
                    freeGridVectors(nGrid);
                    return ERunEnd::StoppedAfterDetection;
                }
            } else if (bEquilibriumDataMode) {
                equilibriumExponentialPerScan((1.0 - fBufferDensity * VBAR) * (b2D ? pCsFf0M[i] : pDistAxisM[i]),
                                              1.0);
            } else {
                bInterruptComputation = 0;
            }
            if (bInterruptComputation) {
                endInterruptedRun(pWindow, nGrid);
                bInterruptComputation = 0;
                freeGridVectors(nGrid);
                return ERunEnd::StoppedAfterDetection;
            }
            // The error flags can be set by several points, but each message is shown at most once
            // per run.
            if (bDiscretizationError && !bDiscretizationShown) {
                playErrorSound();
                runBox(pWindow, "discretization error", "ERROR in simulation");
                bDiscretizationShown = true;
            }
            if (bSimulationError && !bSimulationShown) {
                playErrorSound();
                runBox(pWindow, "singular tridiagonal matrix!", "ERROR in simulation");
                bSimulationShown = true;
            }
        }
        // 21.
        if (!bDLSData && !bModelElectrophoresisCV && !bEquilibriumDataMode) {
            bInterruptComputation = 0;
            // All points are solved in one call, with the nonideal model using its own list
            // solver; both read the three vectors filled above.
            const bool bSolved = !bModelNonidealCS
                                     ? RunSVContiSedList(pWindow, nGrid, pContiSimS, pContiSimD, pContiSimVbar)
                                     : RunNonidcofsSedList(pWindow, nGrid, pContiSimS, pContiSimD, pContiSimVbar);
            if (!bSolved) {
                // refused or failed (and said why): no solutions, no distribution,
                // and the fits of an earlier run belong to none
                freeGridVectors(nGrid);
                bModelComputed = 0;
                return ERunEnd::StoppedAfterDetection;
            }
            if (bInterruptComputation) {
                endInterruptedRun(pWindow, nGrid);
                freeGridVectors(nGrid);
                return ERunEnd::StoppedAfterDetection;
            }
        }
    }
    // 22.
    log(pWindow, "\n RunContiSed loop and sims done");
    // The vectors are needed only by the list solver, so they are freed before the normal
    // equations are built.
    freeGridVectors(nGrid);
    log(pWindow, "\n RunContiSed loop and sims done");
    // 23.
    if (bKernels) {
        if (!bFitRunning) {
            log(pWindow, "\n RunContiSed normal equations output start");
            runText(pWindow, 10, 50, "calculating normal equations (hit any key to interrupt)...");
            log(pWindow, "-end.");
        }
        // A distribution read from a file is evaluated on the scan radii instead of being
        // regularized, and the run ends without finishing.
        if (!b2D && bUseScanRadii) {
            evaluatePresentDistribution(pWindow, nGrid);
            return ERunEnd::StoppedAfterDetection;
        }
        buildNormalEquations(pWindow, 1);
        if (bModelNonidealCS) updateMeanFieldParameter();
    }
    // 24.
    if (!bFitRunning) runText(pWindow, 10, 70, "calculating distribution, adjusting variance ratio  ");
    win::HDC dc = pWindow ? pWindow->GetDC() : nullptr;
    // The progress line is owned by the lambda. Its null check makes a second call do nothing, so
    // the explicit release at step 27 and the scope guard can both call it.
    CProgressLine* pProgress = new CProgressLine;
    auto releaseProgress = [&] {
        if (!pProgress) return;
        if (dc) pWindow->ReleaseDC(dc);
        if (pWindow) pProgress->Hide(pWindow);
        delete pProgress;
        pProgress = nullptr;
    };
    // at step 27, or on the way out when the regularization abandons the run
    CScopeExit releaseOnAbandon(releaseProgress);
    pProgress->SetColorOrange();
    // beside the label "calculating normal equations" when the window's
    // context can place it, else below it
    if (pWindow) pProgress->Show(pWindow, 10, dc ? 65 : 100);
    // 25. A key in the normal equations, or in the regularization (whose
    // searches end at once on it), leaves the flag set for the caller.
    if (!bInterruptComputation) {
        if (!b2D) {
            regularizeOneDimensional(pWindow);
        } else {
            // the penalty of the two-dimensional grid runs over its slices of
            // nResolution s points each
            nNEQSize = nResolution;
            regularizeDistribution();
        }
    }
    // The interrupt flag is not cleared here; it stays set for the caller to see.
    const bool bInterrupted = bInterruptComputation != 0;
    if (bInterrupted) {
        bRealtimeError = 1;
        playOkSound();
        win::MessageBox(nullptr, "user interrupt", "ERROR", win::MB_OK);
    }
    // 26.
    if (bBufferMismatch && !bInterrupted) dBufferSignal = pNESolution[1];
    // 27.
    log(pWindow, "\n RunContiSed cleanup start");
    releaseProgress();
    // Trial runs without regularization stop here: the solution is left for the fit and is not
    // finished as a distribution.
    if (bSkipRegularization) return ERunEnd::StoppedAfterDetection;
    // a stopped run has no distribution of its own to finish: no model
    if (bInterrupted) {
        bModelComputed = 0;
        return ERunEnd::StoppedAfterDetection;
    }
    finishContiSed(pWindow);
    return ERunEnd::Finished;
}

}  // namespace

// Runs the steps inside an abandonable call. A run that is abandoned counts as a stop after the
// detection transform and leaves no computed model. The detection scale and the solver switches
// are restored afterwards, whatever the ending.
void RunContiSed(TXLAWindow* pWindow)
{
    ERunEnd end = ERunEnd::StoppedAfterDetection;
    // A computation the data make impossible (more grid points than the F
    // test of the regularization has degrees of freedom, a singular matrix)
    // is abandoned with its message; it computed nothing, and the clean-up
    // below runs as after any stop.
    if (!runAbandonable([&] { end = runContiSedSteps(pWindow); })) {
        bModelComputed = 0;
        end = ERunEnd::StoppedAfterDetection;
    }
    // A stop after the detection transform shows the scale the user chose
    // again; the finishing step has done so already, and a fit's trial runs
    // keep the transformed values.
    if (end == ERunEnd::StoppedAfterDetection && !bSkipRegularization)
        applyNonlinearDetection(fFloNonlinCoeff, fDetectionBaseline, bShowTransformedData != 0);
    // 28. Every exit, also a stop, leaves Claverie with the automatic choice.
    bClaverie = 1;
    bFixedTimestep = 0;
    bMovingHat = 0;
    bAutoFEAlgorithm = 1;
    // The mean-field iteration ends only after a finished nonideal run that fits time-invariant or
    // radial-invariant noise.
    if (end == ERunEnd::Finished && bModelNonidealCS && (bFitTINoise || bFitRINoise)) endMeanFieldIteration();
    log(pWindow, " --> cleanup done.");
}

// ---------------------------------------------------------------- the Lamm list

void setContiListSolverHead(CLammIdeal* L, TXLAWindow* pWindow, double s, double D, int nGridSize, float* pRadii,
                            int nRadii)
{
    // The head sets s, D, cell geometry, fit limits, scan data with the output radii and the many
    // solver options, all read from globals at the time of the call.
    L->SetSedimentationParams(s, D, fMeniscus, fBottom, 1.0, fFitLeftLim, fFitRightLim);
    if (!bCheckRotorAcceleration) L->SkipAccelerationCheck();
    L->SetScanData(windowHandle(pWindow), pDataPlot, pScanHeaders, pLammSolutions[1], pRadii, nRadii, nullptr, nullptr,
                   false, pScanTimeOrder, nScans, 1, bFitRunning != 0, bSkipRegularization != 0,
                   bSimTimeResolution != 0, fScanVelocity, bSimRadialResolution != 0, fConvolutionRange,
                   bAbsorbanceData != 0);
    L->SetSolverOptions(nDynGridLowerLimit, nDynGridUpperLimit, fPointsPerSigma, 0, dBackDiffusionLevel,
                        bShutOffBackDiffusion, bOptimizeGridSpacing, bAutoDynamicGridSize, 1.0f, bRampRotorSpeed,
                        bFixedTimestep, bHeteroAssocRun, dMaxRelativeChange, dSGrid, bAutoSGrid,
                        bSimulateBeyondLastScan, bAutoFEAlgorithm, dMaxDcOverCWork, dMaxDcOverCLow, dMaxDcOverCHigh,
                        dMaxDcOverC, nGridSize, nGridPointsAllocated, bMovingHat, bClaverie, 1e-4f,
                        dTruncateLevel, bTruncateGrid, dLammDefaultC, dLammDefaultB, fAutoAlgorithmNormS,
                        fAutoAlgorithmNormSOptimized);
}

void setContiListSolverTail(CLammIdeal* L)
{
    // The tail adds optional features, each only when its switch is on: band forming, start-time
    // offset, speed steps, inhomogeneous solvent, scan timing and the fluorescence detection
    // effects.
    if (bModelZone) L->SetBandForming(true, fZoneLamellaWidth, bInvertBand != 0);
    // the solver takes the temperature in degrees Celsius
    L->SetSolventAndParticle(fTemperatureK - kZeroCelsius, VBAR, fBufferDensity, RELVISCOSITY);
    if (bSedimentationTimeOffset) L->SetStartTime(fStartTime);
    if (bUsingSpeedSteps) L->CheckRotorSpeeds(pRotorSpeedProfile);
    if (bInhomogeneousSolvent) {
        setSolverInhomogeneousSolvent(L);
        // The cosolute gradient is applied only on top of an inhomogeneous solvent.
        if (bCosoluteGradient) setSolverCosoluteSolvent(L);
    }
    // The time offset uses scan 1's first radius and applies only to absorbance data with time
    // resolution, a positive scan velocity and loaded radii.
    if (bAbsorbanceData && bSimTimeResolution && fScanVelocity > 0.0f && ppRadius && ppRadius[1])
        L->SetTimeOffsetFromMeniscus(ppRadius[1][1]);
    if (bFloRadialMagnification) L->SetRadialSignalSlope(true, fFloRadialMagFactor);
    if (bFloMagnificationDrift)
        L->SetSignalTimeDrift(true, bFloDrift != 0, fFloDrift, bFloBleaching != 0, fFloKBleach, fFloAlim);
    if (bFloExcitationCone) L->SetBottomZone(true, fFloExcitationCone);
    if (bFloConvolution) L->SetRadialConvolution(true, fFloConvolution, fConvolutionDistFactor);
}

bool RunSVContiSedList(TXLAWindow* pWindow, int nGrid, double* pS, double* pD, double* pVbar)
{
    log(pWindow, "\nEnter RunSVContiSedList");
    bDiscretizationError = 0;
    bSimulationError = 0;
    // While a distribution from a file is evaluated the store holds scan 1's
    // radii, not the noise grid.
    float* pRadii = bUseScanRadii ? ppRadius[1] : pNoiseGrid;
    // On scan radii, the count is clipped to the points the store can hold.
    const int nRadii = bUseScanRadii ? std::min(pScanPoints[1], nLammSolutionStorePoints) : nNoiseGridPoints;
    auto L = std::make_unique<CLammIdeal>();
    L->SetNonReactingModel();
    // The head gets the last point's dLammS and dLammD; the list call below supplies each point's
    // own s, D and vbar from the vectors.
    setContiListSolverHead(L.get(), pWindow, dLammS, dLammD, nDefaultGridSize, pRadii, nRadii);
    setContiListSolverTail(L.get());
    // Fills pLammSolutions for all nGrid points at the given radii, and its result code tells
    // success or the kind of failure.
    const int nResult = L->CLRunMTList(nGrid, pS, pD, pVbar, pLammSolutions, pRadii, nRadii, nullptr, nullptr);
    log(pWindow, " --> done with sims");
    L.reset();
    log(pWindow, " --> pLammSolutions deleted");
    // The window reports the result code, and the function returns false only when that code
    // counts as a failure.
    if (pWindow) pWindow->ReportSimulationError(nResult);
    if (isSimulationFailure(nResult)) {
        log(pWindow, " --> OUT (failed)");
        return false;
    }
    // With a buffer mismatch, set 1 is made current, given unit amplitude when the buffer signal
    // is fitted, and filled with the simulated buffer signal.
    if (bBufferMismatch) {
        nLammSolutionSet = 1;
        if (bFitBufferSignal) dBufferSignal = 1.0;
        if (pWindow) pWindow->SimulateBufferSignal();
    }
    log(pWindow, " --> OUT");
    return true;
}
