// The distribution run on scans of one species made by the solver object:
// c(s), ls-g*(s) and c(M) find the species where it is, the c(s) area is the
// loading, and the buffer signal fitted beside it is the offset of the scans;
// the stops leave the result as it was and the finite-element
// switches as every exit leaves them; the grid-point table.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "analyses/analysis_globals.h"
#include "app/app_globals.h"
#include "distributions/conti_globals.h"
#include "distributions/conti_run.h"
#include "distributions/conti_run_fixture.h"
#include "distributions/distribution_file.h"
#include "distributions/distribution_result.h"
#include "distributions/hydrodynamics.h"
#include "distributions/lamm_solution_store.h"
#include "distributions/monte_carlo.h"
#include "distributions/peak_information.h"
#include "distributions/regularization.h"
#include "fitting/parameter_text.h"
#include "fegrid/buffer_sedimentation.h"
#include "fegrid/inhomogeneous_solvent.h"
#include "lamm/lamm_globals.h"
#include "models/lamm_settings.h"
#include "models/model_globals.h"
#include "plot/cwinplot.h"
#include "plot/key_polling.h"
#include "plot/screen_button.h"
#include "scandata/noise_grid.h"
#include "scandata/scan_data.h"

using namespace win;

namespace {

// The finite-element switches every exit of the run leaves.
void expectClaverieAfterRun()
{
    EXPECT_EQ(bClaverie, 1);
    EXPECT_EQ(bMovingHat, 0);
    EXPECT_EQ(bFixedTimestep, 0);
    EXPECT_EQ(bAutoFEAlgorithm, 1);
}

// Moving hat on, automatic choice off: what a run must not leave behind.
void setMovingHatSwitches()
{
    bMovingHat = 1;
    bClaverie = 0;
    bFixedTimestep = 1;
    bAutoFEAlgorithm = 0;
}

// Six scans of 120 points of one species of 5 S with noise 0.005: a c(s,f/f0)
// Run on them takes a moment.
SpeciesScans smallSpecies()
{
    SpeciesScans sp;
    sp.D = diffusionOf(5.0, 1.3);
    sp.noise = 0.005;
    sp.nScans = 6;
    sp.nPoints = 120;
    return sp;
}

// The f/f0 grid of c(s,f/f0) in its slots of the parameter vector.
void setFf0Grid(float fMin, float fMax, float fResolution)
{
    pParamValue[10] = fMin;
    pParamValue[6] = fMax;
    pParamValue[8] = fResolution;
}

float totalArea()
{
    float fArea = 0, fMean = 0, fTotal = 0;
    integrateDistribution(pDistAxisS[1], pDistAxisS[nResolution], &fArea, &fMean, &fTotal, nullptr, nullptr, nullptr);
    return fTotal;
}

}  // namespace

TEST_F(ContiRunTest, CsOfOneSpeciesPeaksAtItsSAndHoldsItsLoading)
{
    SpeciesScans sp;
    sp.D = diffusionOf(5.0, 1.3);
    LoadSpecies(sp);
    ChooseContinuous(&bModelCS, 0.0f, 10.0f, 100, 1.3f, 0.95f);
    headless::Script script;
    RunContiSed(window.get());
    EXPECT_EQ(script.pending(), 0u);
    ASSERT_EQ(nResolution, 100);
    const float ds = pDistAxisS[2] - pDistAxisS[1];
    EXPECT_NEAR(pDistAxisS[PeakIndex()], 5.0, ds);
    EXPECT_NEAR(totalArea(), 0.8, 0.008);
    EXPECT_EQ(bModelComputed, 1);
    // the one-dimensional stores go with the finishing step
    EXPECT_EQ(pLammSolutions, nullptr);
    expectClaverieAfterRun();

    // both regularizations: the derivative solution beside the entropy one
    bRegBothShown = 1;
    RunContiSed(window.get());
    float fDiff = 0, fSum2 = 0;
    for (int i = 1; i <= nResolution; i++) {
        fDiff += std::fabs(pDistValues[i] - pDistValues2[i]);
        fSum2 += pDistValues2[i];
    }
    EXPECT_GT(fSum2, 0.0f);
    EXPECT_GT(fDiff, 0.0f);
    EXPECT_NEAR(pDistAxisS[PeakIndex()], 5.0, ds);
}

// The buffer signal fitted beside c(s): a buffer component that does not
// sediment is a step of its amplitude over the whole cell, so on scans with
// an offset of 0.1 above the species the buffer signal reported is 0.1.
TEST_F(ContiRunTest, CsFindsAnOffsetOfTheScansAsTheFittedBufferSignal)
{
    SpeciesScans sp;
    sp.D = diffusionOf(5.0, 1.3);
    sp.baseline = 0.1;
    LoadSpecies(sp);
    ChooseContinuous(&bModelCS, 1.0f, 10.0f, 91, 1.3f, 0.95f);
    bBufferMismatch = 1;
    bBufferInterferenceNoted = 1;  // the note about absorbance data said before
    dBufferS = 0.0;
    dBufferSignal = 30.0;  // the start value of the settings is not the answer
    headless::Script script;
    RunContiSed(window.get());
    EXPECT_EQ(script.pending(), 0u);
    ASSERT_EQ(bModelComputed, 1);
    EXPECT_EQ(bFitBufferSignal, 1);  // without TI and RI noise it is fitted
    EXPECT_NEAR(dBufferSignal, 0.1, 0.001);
    EXPECT_NEAR(totalArea(), 0.8, 0.01);
}

TEST_F(ContiRunTest, LsgsOfASharpBoundaryAndCmFindTheSpecies)
{
    SpeciesScans sharp;
    sharp.D = 0.0;
    LoadSpecies(sharp);
    ChooseContinuous(&bModelLsgs, 1.0f, 20.0f, 100, 1.3f, 0.683f);
    bModelCS = 1;  // as the ls-g*(s) command leaves it
    bRegSecondDerivative = 1;
    bRegMaxEnt = 0;
    RunContiSed(window.get());
    ASSERT_EQ(nResolution, 100);
    EXPECT_NEAR(pDistAxisS[PeakIndex()], 5.0, pDistAxisS[2] - pDistAxisS[1]);

    bModelLsgs = bModelCS = 0;
    bRegSecondDerivative = 0;
    bRegMaxEnt = 1;
    SpeciesScans sp;
    sp.D = diffusionOf(5.0, 1.3);
    const float M = CalculateMff02(5.0f, 1.3f);
    LoadSpecies(sp);
    ChooseContinuous(nullptr, 20000.0f, 400000.0f, 100, 1.3f, 0.95f);
    ASSERT_FALSE(isSTypeModel());
    RunContiSed(window.get());
    const int k = PeakIndex();
    ASSERT_GT(k, 1);
    ASSERT_LT(k, nResolution);
    const float fStep = std::max(pDistAxisM[k + 1] - pDistAxisM[k], pDistAxisM[k] - pDistAxisM[k - 1]);
    EXPECT_NEAR(pDistAxisM[k], M, fStep);
}

TEST_F(ContiRunTest, StopsLeaveTheResultAndTheSwitchesAsTheySay)
{
    headless::Script script;
    // no scans: nothing at all
    setMovingHatSwitches();
    RunContiSed(window.get());
    EXPECT_TRUE(script.lines().empty());
    EXPECT_EQ(pDistValues, nullptr);
    expectClaverieAfterRun();

    SpeciesScans sp;
    sp.D = diffusionOf(5.0, 1.3);
    LoadSpecies(sp);
    ChooseContinuous(&bModelCS, 0.0f, 10.0f, 50, 1.3f, 0.95f);

    // no meniscus: one message, no grid
    fMeniscus = 0.0f;
    setMovingHatSwitches();
    script.expectMessageBox("", IDOK);
    RunContiSed(window.get());
    EXPECT_EQ(script.pending(), 0u);
    EXPECT_EQ(transcriptShows(script, "set Meniscus and Bottom first"), true);
    int nBoxes = 0;
    for (const std::string& l : script.lines()) nBoxes += l.rfind("MessageBox", 0) == 0;
    EXPECT_EQ(nBoxes, 1);
    EXPECT_EQ(pDistValues, nullptr);
    expectClaverieAfterRun();
    fMeniscus = 6.0f;

    // a grid point beyond the largest observable s: its message, no Lamm list
    pParamValue[nSpecies + 1] = 500.0f;
    setMovingHatSwitches();
    script.expectMessageBox("", IDOK);
    RunContiSed(window.get());
    EXPECT_EQ(script.pending(), 0u);
    EXPECT_TRUE(transcriptShows(script, "is exceeding maximum observable s-values"));
    EXPECT_GT(fMaxObservableS, 10.0f);
    EXPECT_LT(fMaxObservableS, 500.0f);
    EXPECT_EQ(bModelComputed, 0);
    expectClaverieAfterRun();
    pParamValue[nSpecies + 1] = 10.0f;

    // a key while the Lamm equations are solved: the store goes, no distribution
    bRealtimeError = 0;
    setMovingHatSwitches();
    script.pressKey('X');
    RunContiSed(window.get());
    EXPECT_EQ(bRealtimeError, 1);
    EXPECT_EQ(pLammSolutions, nullptr);
    ASSERT_NE(pDistValues, nullptr);
    for (int i = 1; i <= nResolution; i++) ASSERT_EQ(pDistValues[i], 0.0f) << i;
    expectClaverieAfterRun();
    bInterruptComputation = 0;
    bRealtimeError = 0;
}

// A Lamm solution of the list that fails ends the run without a distribution
// or a model. Grid sizes of one point (which the Lamm settings no longer
// take; set here directly) in an inhomogeneous solvent without the optimized
// spacing keep every retry on that grid: the tridiagonal matrix stays
// singular. The run went on to a distribution of what the solvers had left
// and an rmsd of it.
TEST_F(ContiRunTest, ASolverThatFailsEndsTheRunWithoutAModel)
{
    SpeciesScans sp;
    sp.D = diffusionOf(5.0, 1.3);
    LoadSpecies(sp);
    ChooseContinuous(&bModelCS, 0.0f, 10.0f, 50, 1.3f, 0.95f);
    RunContiSed(window.get());
    ASSERT_EQ(bModelComputed, 1);
    bInhomogeneousSolvent = 1;
    bCompressibleSolvent = 1;
    bSedimentingCosolute = 0;
    nDefaultGridSize = nDynGridLowerLimit = nDynGridUpperLimit = 1;
    bOptimizeGridSpacing = 0;
    // one box of the tridiagonal solver per attempt of each worker's first
    // solution, then one per worker that failed
    headless::setPolicy(headless::Policy::DefaultAnswers);
    headless::Script script;
    RunContiSed(window.get());
    EXPECT_TRUE(transcriptShows(script, "MessageBox \"Error\" \"Error 1 in tridag\""));
    EXPECT_TRUE(transcriptShows(script, "MessageBox \"ERROR in simulation\" \"singular tridiagonal matrix!\""));
    EXPECT_FALSE(transcriptShows(script, "DISCRETIZATION"));
    EXPECT_EQ(bModelComputed, 0);
    // no distribution: the grid is laid out anew and holds nothing
    ASSERT_NE(pDistValues, nullptr);
    for (int i = 1; i <= nResolution; i++) EXPECT_EQ(pDistValues[i], 0.0f) << i;
    expectClaverieAfterRun();
}

TEST_F(ContiRunTest, ModelsWhoseSolutionsAreNotInThisVersionAreRefused)
{
    SpeciesScans sp;
    sp.D = diffusionOf(5.0, 1.3);
    LoadSpecies(sp);
    headless::Script script;
    struct Case {
        unsigned char* pbFlag;
        const char* szText;
    } cases[] = {{&bModelElectrophoresisCV, "the electrophoresis c(v) model is not in this version"}};
    for (const Case& c : cases) {
        ChooseContinuous(&bModelCS, 0.0f, 10.0f, 50, 1.3f, 0.95f);
        *c.pbFlag = 1;
        setMovingHatSwitches();
        script.expectMessageBox("NOT AVAILABLE", IDOK);
        RunContiSed(window.get());
        EXPECT_EQ(script.pending(), 0u);
        EXPECT_TRUE(transcriptShows(script, c.szText)) << c.szText;
        EXPECT_EQ(pDistValues, nullptr);
        expectClaverieAfterRun();
        *c.pbFlag = 0;
    }
}

TEST_F(ContiRunTest, GridPointTable)
{
    allocDistributionVectors(3);
    for (int i = 1; i <= 3; i++) pDistAxisS[i] = static_cast<float>(i);
    fDiscreteCompS = 4.0f;
    fDiscreteCompM = 60000.0f;
    fDiscreteCompD = 5.0f;
    // The M(s)-table model's discrete species in point 1 gets its own D by
    // the Svedberg relation, not the D of the point simulated before.
    bModelContinuous = bModelCSWithMsTable = 1;
    EXPECT_EQ(gridPointRule(1), EGridPointRule::DiscreteSpeciesByM);
    EXPECT_EQ(gridPointRule(2), EGridPointRule::MsTable);
    dLammD = 123.0;
    ASSERT_TRUE(setGridPointSD(window.get(), 1, 20.0f));
    EXPECT_FLOAT_EQ(static_cast<float>(dLammS), 4.0f);
    EXPECT_FLOAT_EQ(static_cast<float>(dLammD), DFromSM(4.0f, 60000.0f, 20.0f));
    EXPECT_EQ(pDistAxisM[1], 60000.0f);
    bModelCSWithMsTable = 0;

    // the discrete species by D; the M of the others from s
    bModelCSOneDiscreteD = 1;
    ASSERT_TRUE(setGridPointSD(window.get(), 1, 20.0f));
    EXPECT_FLOAT_EQ(static_cast<float>(dLammD), 5e-7f);
    EXPECT_FLOAT_EQ(pDistAxisM[1], MFromSD(5e-7f, 4.0f, 20.0f));
    EXPECT_EQ(gridPointRule(2), EGridPointRule::MassFromS);
    bModelCSOneDiscreteD = 0;

    // c(s,ff0) with a discrete species: point 1 is the species of 4 S and
    // 60 kDa with its own frictional ratio, f = M (1 - vbar rho) / (N_A s)
    // over 6 pi eta R0 of the anhydrous sphere (vbar 0.73, density 1, water
    // at 20 C), about 1.375; the grid points keep theirs
    bModelCSFf0OneDiscrete = 1;
    allocCsFf0Arrays(6, 2);
    for (int j = 1; j <= 6; j++) {
        pCsFf0S[j] = pDistAxisS[(j - 1) % 3 + 1];
        pCsFf0Ratio[j] = j <= 3 ? 1.2f : 1.6f;
    }
    ASSERT_TRUE(setGridPointSD(window.get(), 1, 20.0f));
    const double NA = 6.02214e23, vbar = 0.73, M = 60000.0;
    const double f = M * (1.0 - vbar) / (NA * 4e-13);
    const double f0 = 6.0 * M_PI * 0.01002 * std::cbrt(3.0 * M * vbar / (4.0 * M_PI * NA));
    EXPECT_EQ(pCsFf0S[1], 4.0f);
    EXPECT_EQ(pCsFf0M[1], 60000.0f);
    EXPECT_NEAR(pCsFf0Ratio[1], f / f0, 1e-4 * f / f0);
    for (int j = 2; j <= 6; j++) EXPECT_EQ(pCsFf0Ratio[j], j <= 3 ? 1.2f : 1.6f) << j;
    bModelCSFf0OneDiscrete = 0;
    freeCsFf0Arrays();

    // first matching row: ls-g*(s) before c(s), electrophoresis c(v) before
    // the buoyant c(M), the c(M) on its M grid for none of the s flags
    bModelLsgs = bModelCS = 1;
    EXPECT_EQ(gridPointRule(2), EGridPointRule::Lsgs);
    bModelLsgs = bModelCS = 0;
    bModelCMbInvariantD = bModelElectrophoresisCV = 1;
    EXPECT_EQ(gridPointRule(2), EGridPointRule::ElectrophoresisCV);
    bModelElectrophoresisCV = 0;
    EXPECT_EQ(gridPointRule(2), EGridPointRule::CMBuoyantInvariantD);
    bModelCMbInvariantD = 0;
    EXPECT_EQ(gridPointRule(2), EGridPointRule::CMOnMGrid);
}

TEST_F(ContiRunTest, ADistributionFromAFileIsEvaluatedOnTheScansRadii)
{
    // synthetic data: a distribution read from a file evaluated at the
    // scans' own radii, where the store then holds scan 1's points
    SpeciesScans sp;
    sp.D = diffusionOf(5.0, 1.3);
    sp.nPoints = 150;
    LoadSpecies(sp);
    ChooseContinuous(&bModelCS, 0.0f, 10.0f, 21, 1.3f, 0.95f);
    paramVectorToGlobals();
    const std::string path = Folder("dist") + "/one.dat";
    {
        std::FILE* f = std::fopen(path.c_str(), "w");
        for (int i = 0; i <= 20; i++) std::fprintf(f, "%f %f\n", 0.5 * i, i == 10 ? 0.8 : 0.0);
        std::fclose(f);
    }
    ASSERT_EQ(loadDistributionFromFile(path.c_str()), 1);
    ASSERT_EQ(nLammSolutionStorePoints, pScanPoints[1]);
    ASSERT_LT(nLammSolutionStorePoints, nNoiseGridPoints);
    bUseScanRadii = 1;
    RunContiSed(window.get());
    bUseScanRadii = 0;
    EXPECT_EQ(pLammSolutions, nullptr);
    // the model of the amplitude 0.8 at 5 S is the data they were made from
    double dMax = 0;
    for (int k = 1; k <= nScans; k++)
        for (int p = 1; p <= pScanPoints[k]; p++)
            if (ppRadius[k][p] > 6.02f) dMax = std::max(dMax, std::fabs(double(ppFit[k][p]) - ppSignal[k][p]));
    EXPECT_LT(dMax, 0.01);
    expectClaverieAfterRun();
}

TEST_F(ContiRunTest, CmOfEquilibriumScansPeaksAtTheMolarMass)
{
    // the equilibrium profiles of 50 kDa at 10000 rpm, loading 0.5
    SpeciesScans sp;
    sp.D = diffusionOf(5.0, 1.3);
    sp.nScans = 4;
    LoadSpecies(sp);
    const double M = 50000.0, Mb = (1.0 - 0.73) * M, m2 = 36.0, b2 = 7.2 * 7.2;
    for (int k = 1; k <= nScans; k++) {
        pScanHeaders[k].rpm = 10000.0f;
        const double w = 2.0 * M_PI * 10000.0 / 60.0;
        const double a = Mb * w * w / (2.0 * 8.31451e7 * (pScanHeaders[k].temperature + 273.15));
        const double x = a * (b2 - m2);
        for (int p = 1; p <= pScanPoints[k]; p++) {
            const double r2 = double(ppRadius[k][p]) * ppRadius[k][p];
            ppSignal[k][p] = ppRadius[k][p] < 6.0f ? 0.0f : float(0.5 * (-x / std::expm1(-x)) * std::exp(a * (r2 - b2)));
        }
    }
    setupNoiseRadialGrid();
    bEquilibriumDataMode = 1;
    ChooseContinuous(nullptr, 10000.0f, 200000.0f, 60, 1.3f, 0.95f);
    headless::Script script;
    RunContiSed(window.get());
    EXPECT_TRUE(script.lines().empty());
    ASSERT_EQ(nResolution, 60);
    const int k = PeakIndex();
    ASSERT_GT(k, 1);
    ASSERT_LT(k, nResolution);
    EXPECT_NEAR(pDistAxisM[k], M, std::max(pDistAxisM[k + 1] - pDistAxisM[k], pDistAxisM[k] - pDistAxisM[k - 1]));
    // The progress line of the last grid point stays in the window: its M,
    // then the D and s that Svedberg's equation joins to it at 20 C.
    ASSERT_EQ(pDistAxisM[60], 200000.0f);
    EXPECT_NEAR(dLammS * 1e-13 * 8.31451e7 * 293.15 / (dLammD * (1.0 - 0.73)), 200000.0, 200.0);
    const win::RECT band = {0, 28, 700, 46};
    const std::vector<win::COLORREF> shown = PixelsOf(band);
    char sz[200];
    std::snprintf(sz, sizeof sz, "solving Lamm equation for M = 200000 Da (D=%1.3e cm^2/sec, s=%.3fS), n=60    ", dLammD,
                  dLammS);
    WhiteOut(band);
    TextAt(10, 30, sz);
    EXPECT_TRUE(PixelsOf(band) == shown) << sz;
    expectClaverieAfterRun();
    bEquilibriumDataMode = 0;
}

// Grid settings the parameter dialog would refuse, as a parameter file or the
// stored settings bring them: the Run says why and that nothing is computed,
// and leaves no model and no distribution, so the window does not show the
// fits, the parameter text or the distribution of the Run before as this
// one's. Such a Run ended silently with the earlier fits still marked as its
// model; c(s,f/f0) computed on a reversed f/f0 range as it stood.
TEST_F(ContiRunTest, ARunOnAGridThatCannotBeLaidSaysSoAndLeavesNoModel)
{
    SpeciesScans sp;
    sp.D = diffusionOf(5.0, 1.3);
    LoadSpecies(sp);
    struct Case {
        unsigned char* pbModel;
        float fResolution, fMin, fMax;
        float fFf0Min, fFf0Max, fFf0Resolution;  // of c(s,f/f0)
        const char* szText;
    } cases[] = {
        {&bModelCS, 0.0f, 0.0f, 10.0f, 0, 0, 0, "the grid needs a resolution of at least 1 (not 0): nothing is computed"},
        {&bModelCS, -5.0f, 0.0f, 10.0f, 0, 0, 0,
         "the grid needs a resolution of at least 1 (not -5): nothing is computed"},
        {&bModelCS, 50.0f, 20.0f, 15.0f, 0, 0, 0,
         "the grid needs its lower limit below its upper limit (not 20 to 15): nothing is computed"},
        {&bModelCSFf0, 8.0f, 2.0f, 7.0f, 2.0f, 1.5f, 3.0f,
         "the f/f0 grid needs its lower limit below its upper limit (not 2 to 1.5): nothing is computed"},
        {&bModelCSFf0, 8.0f, 2.0f, 7.0f, 1.2f, 1.8f, 0.0f,
         "the f/f0 grid needs a resolution of at least 2 (not 0): nothing is computed"},
        {&bModelCSFf0, 8.0f, 2.0f, 7.0f, 1.2f, 1.8f, -3.0f,
         "the f/f0 grid needs a resolution of at least 2 (not -3): nothing is computed"}};
    for (const Case& c : cases) {
        bModelCS = bModelCSFf0 = 0;
        ChooseContinuous(c.pbModel, 2.0f, 7.0f, 8, 1.3f, 0.95f);
        if (bModelCSFf0) setFf0Grid(1.2f, 1.8f, 3.0f);
        window->CmRun();
        headless::processMessages();
        ASSERT_EQ(bModelComputed, 1);
        ASSERT_EQ(pDataPlot->nCurves, 2 * nScans);  // scans and fits
        ChooseContinuous(c.pbModel, c.fMin, c.fMax, static_cast<int>(c.fResolution), 1.3f, 0.95f);
        if (bModelCSFf0) setFf0Grid(c.fFf0Min, c.fFf0Max, c.fFf0Resolution);
        headless::Script script;
        script.expectMessageBox("ERROR", IDOK);
        window->CmRun();
        headless::processMessages();
        EXPECT_EQ(script.pending(), 0u) << c.szText;
        EXPECT_TRUE(transcriptShows(script, c.szText)) << c.szText;
        EXPECT_EQ(bModelComputed, 0) << c.szText;  // no parameter text either
        EXPECT_EQ(pDataPlot->nCurves, nScans) << c.szText;
        EXPECT_EQ(nResolution, 0) << c.szText;
        EXPECT_EQ(pDistValues, nullptr) << c.szText;
        expectClaverieAfterRun();
    }
}

// The same settings brought to a Fit, with a parameter floating and with
// none: the box, and no model, fits, parameter text or distribution of the
// Run before; Copy Fit Parameters and Save Fit Data then say there is no
// model instead of copying or writing the earlier rmsd and fits. Such a Fit
// left the earlier model marked as computed, text and all (with nothing
// floating, silently; so did c(s,f/f0) on an f/f0 grid that cannot be laid).
TEST_F(ContiRunTest, AFitOnAGridThatCannotBeLaidLeavesNoModelToShowCopyOrSave)
{
    SpeciesScans sp;
    sp.D = diffusionOf(5.0, 1.3);
    LoadSpecies(sp);
    const char* szRefusal = "the grid needs its lower limit below its upper limit (not 20 to 15): nothing is computed";
    for (int nFloated : {1, 0}) {
        ChooseContinuous(&bModelCS, 0.0f, 10.0f, 50, 1.3f, 0.95f);
        window->CmRun();
        headless::processMessages();
        ASSERT_EQ(bModelComputed, 1);
        ASSERT_EQ(pDataPlot->nCurves, 2 * nScans);
        // as a reloaded analysis brings them, with the frictional ratio floating or not
        ChooseContinuous(&bModelCS, 20.0f, 15.0f, 50, 1.3f, 0.95f);
        pParamFloat[11] = nFloated;
        paramVectorToGlobals();
        szModelParamLines[2][0] = '\0';
        headless::Script script;
        script.expectMessageBox(szRefusal, IDOK);
        window->CmFit();
        headless::processMessages();
        EXPECT_EQ(script.pending(), 0u) << nFloated;
        EXPECT_EQ(bModelComputed, 0) << nFloated;
        EXPECT_STREQ(szModelParamLines[2], "") << nFloated;
        EXPECT_EQ(pDataPlot->nCurves, nScans) << nFloated;
        EXPECT_EQ(nResolution, 0) << nFloated;
        EXPECT_EQ(pDistPlot, nullptr) << nFloated;
    }
    // c(s,f/f0), where nothing floats, on an f/f0 grid of 2 to 1.5 (no box,
    // the model before kept)
    bModelCS = 0;
    ChooseContinuous(&bModelCSFf0, 2.0f, 7.0f, 8, 1.3f, 0.95f);
    setFf0Grid(1.2f, 1.8f, 3.0f);
    window->CmRun();
    ASSERT_EQ(bModelComputed, 1);
    setFf0Grid(2.0f, 1.5f, 3.0f);
    paramVectorToGlobals();
    {
        headless::Script script;
        script.expectMessageBox(
            "the f/f0 grid needs its lower limit below its upper limit (not 2 to 1.5): nothing is computed", IDOK);
        window->CmFit();
        headless::processMessages();
        EXPECT_EQ(script.pending(), 0u);
        EXPECT_EQ(bModelComputed, 0);
        EXPECT_EQ(pDataPlot->nCurves, nScans);
        EXPECT_EQ(pDistPlot, nullptr);
    }
    headless::Script script;
    script.expectMessageBox("no model is computed: Run or Fit first", IDOK)
        .expectMessageBox("no model is computed: Run or Fit first", IDOK);
    window->CmCopyFitParameters();
    window->CmSaveFitData();
    EXPECT_EQ(script.pending(), 0u);
    EXPECT_FALSE(transcriptShows(script, "Clipboard"));
}

// Other computations that compute nothing leave no model either, nor a
// distribution of other data: Monte-Carlo on the grid of 20 to 15 S, and one
// whose reference a key stops (its end showed a distribution of zeros with
// fits of zero as the model); a Fit whose every run is refused (non-ideal
// c(s) with times from w2t); Generate, whose scans replace those of the
// distribution. Each left the fits of the Run before marked as computed, or
// its distribution in the band.
TEST_F(ContiRunTest, OtherComputationsOfNothingLeaveNoModel)
{
    SpeciesScans sp;
    sp.D = diffusionOf(5.0, 1.3);
    LoadSpecies(sp);
    auto runCs = [&] {
        ChooseContinuous(&bModelCS, 0.0f, 10.0f, 50, 1.3f, 0.95f);
        window->CmRun();
        headless::processMessages();
        ASSERT_EQ(bModelComputed, 1);
        ASSERT_NE(paintDistributionPlot(), nullptr);
    };
    const std::string mc = Folder("mc") + "/mc.dat";
    for (const bool bKey : {false, true}) {
        ASSERT_NO_FATAL_FAILURE(runCs());
        headless::Script script;
        if (bKey) {
            script.pressKey(VK_SPACE);
        } else {
            ChooseContinuous(&bModelCS, 20.0f, 15.0f, 50, 1.3f, 0.95f);
            paramVectorToGlobals();
            script.expectMessageBox("(not 20 to 15): nothing is computed", IDOK);
        }
        runMonteCarloDistributions(window.get(), 3, 0.68f, mc.c_str(), 0);
        endMonteCarlo(window.get());
        EXPECT_EQ(script.pending(), 0u) << bKey;
        EXPECT_EQ(bModelComputed, 0) << bKey;
    }

    ASSERT_NO_FATAL_FAILURE(runCs());
    bModelCS = 0;
    bModelNonidealCS = bTimesFromW2t = 1;
    pParamFloat[11] = 1;
    paramVectorToGlobals();
    {
        headless::Script script;
        for (int i = 0; i < 2; i++) script.expectMessageBox("nonideal c(s) not implemented for wwt times", IDOK);
        window->CmFit();
        headless::processMessages();
        EXPECT_EQ(script.pending(), 0u);
    }
    EXPECT_EQ(bModelComputed, 0);
    EXPECT_EQ(pDataPlot->nCurves, nScans);
    bModelNonidealCS = bTimesFromW2t = 0;

    ASSERT_NO_FATAL_FAILURE(runCs());
    bModelContinuous = bModelCS = 0;
    bModelDiscreteSpecies = 1;
    for (int k = 1; k <= 4; k++) pSpeciesIncluded[k] = k == 1;
    const std::string made = Folder("made") + "/0000x.RA0";
    window->GenerateSyntheticData(0, 0.002f, 50000.0f, -1.0f, 0.0f, 300.0f, 0.0f, 3, made.c_str());
    ASSERT_EQ(nScans, 3);
    EXPECT_EQ(paintDistributionPlot(), nullptr);
    EXPECT_EQ(nResolution, 0);
}

// A grid the memory cannot hold is refused with its message, which names the
// grid and the memory it would need, before anything is laid (a million
// points lost their store without a word under an address limit; a billion
// were promised their vectors and the program killed); a key stops a Run in
// its Lamm list or in its regularization, a point beyond the observable s
// after its grid is laid. Nothing is computed, the fits of the Run before are
// not shown as this one's, and the band shows no distribution to integrate:
// the grid of zeros laid for the Run (or the c(s,f/f0) of the Run before)
// was shown with its integrate button, and integrating it put zeros on the
// clipboard; the Run before stayed the model after the point beyond s. A
// key in the list left the earlier fits marked as the model; the search of
// alpha did not look at the keys (maximum entropy only at a fall-back, hours
// of steps away on a fine grid). More grid points than the fit window has
// data leave the F test of the regularization no degrees of freedom, which
// abandons the Run: that left the earlier fits as the model, the window busy
// (the mouse ignored) and the moving grid chosen for the next models.
TEST_F(ContiRunTest, AGridTooLargeOrAKeyLeavesNoModel)
{
    pMainWindow = window.get();  // whose band has the integrate button
    LoadSpecies(smallSpecies());
    auto run = [&](headless::Script& script) {
        window->CmRun();
        headless::processMessages();
        EXPECT_EQ(script.pending(), 0u);
        EXPECT_EQ(bInterruptComputation.load(), 1);
        EXPECT_EQ(bModelComputed, 0);
        EXPECT_EQ(pDataPlot->nCurves, nScans);
        bInterruptComputation = 0;
    };
    // in the search of alpha: the second Run of c(s,f/f0) on the same grid
    // solves no Lamm equations and builds no normal equations, so the search
    // sees the key first
    ChooseContinuous(&bModelCSFf0, 2.0f, 7.0f, 8, 1.3f, 0.95f);
    setFf0Grid(1.2f, 1.8f, 3.0f);
    window->CmRun();
    ASSERT_EQ(bModelComputed, 1);
    {
        headless::Script script;
        script.pressKey('X').expectMessageBox("ERROR", IDOK);
        run(script);
        EXPECT_TRUE(transcriptShows(script, "user interrupt"));
        EXPECT_EQ(paintDistributionPlot(), nullptr);  // nor the distribution before
    }
    // a million points of c(s): 8 GB of Lamm solutions, 29 TiB of equations
    bModelCSFf0 = 0;
    ChooseContinuous(&bModelCS, 0.0f, 10.0f, 50, 1.3f, 0.95f);
    window->CmRun();
    ASSERT_EQ(bModelComputed, 1);
    auto refusedRun = [&](const char* szBox) {
        headless::Script script;
        script.expectMessageBox(szBox, IDOK);
        window->CmRun();
        headless::processMessages();
        EXPECT_EQ(script.pending(), 0u) << szBox;
        EXPECT_EQ(bModelComputed, 0) << szBox;
        EXPECT_EQ(pDataPlot->nCurves, nScans) << szBox;
        EXPECT_EQ(window->bRunning, 0) << szBox;
    };
    ChooseContinuous(&bModelCS, 0.0f, 10.0f, 1000000, 1.3f, 0.95f);
    refusedRun("the grid of 1000000 points would need 29838 GiB of memory for its arrays: take a smaller resolution");
    EXPECT_EQ(nResolution, 0);
    EXPECT_EQ(pDistValues, nullptr);
    // 200 points on a window of about 30 points of the common radii, 180 in
    // the six scans
    ChooseContinuous(&bModelCS, 0.0f, 10.0f, 50, 1.3f, 0.95f);
    window->CmRun();
    ASSERT_EQ(bModelComputed, 1);
    const float fLeftKept = fFitLeftLim, fRightKept = fFitRightLim;
    fFitLeftLim = 6.90f;
    fFitRightLim = 6.93f;
    updateLeftFitLimit();
    updateRightFitLimit();
    ASSERT_LT((nNoiseGridLast - nNoiseGridFirst + 1) * nScans, 200);
    ChooseContinuous(&bModelCS, 0.0f, 10.0f, 200, 1.3f, 0.95f);
    refusedRun("degrees of freedom below 1 in fStatCriticalRatio");
    EXPECT_EQ(bClaverie, 1);
    EXPECT_EQ(bMovingHat, 0);
    fFitLeftLim = fLeftKept;
    fFitRightLim = fRightKept;
    updateLeftFitLimit();
    updateRightFitLimit();
    // a point beyond the largest observable s, after a Run
    ChooseContinuous(&bModelCS, 0.0f, 10.0f, 50, 1.3f, 0.95f);
    window->CmRun();
    ASSERT_EQ(bModelComputed, 1);
    ChooseContinuous(&bModelCS, 0.0f, 500.0f, 50, 1.3f, 0.95f);
    refusedRun("is exceeding maximum observable s-values");
    EXPECT_EQ(paintDistributionPlot(), nullptr);
    // in the Lamm list of c(s)
    ChooseContinuous(&bModelCS, 0.0f, 10.0f, 50, 1.3f, 0.95f);
    window->CmRun();
    ASSERT_EQ(bModelComputed, 1);
    headless::Script script;
    script.pressKey('X');
    run(script);
    EXPECT_FALSE(transcriptShows(script, "MessageBox"));
    // its grid of zeros is no distribution: none in the band, no integrate
    // button to click, and integrating says so and copies nothing
    EXPECT_EQ(paintDistributionPlot(), nullptr);
    ASSERT_NE(window->pIntegrateButton, nullptr);
    const CScreenButton* b = window->pIntegrateButton;
    script.mouse(WM_LBUTTONDOWN, (b->nLeft + b->nRight) / 2, (b->nTop + b->nBottom) / 2);
    headless::processMessages();
    EXPECT_EQ(bRangeSelectActive, 0);
    script.expectMessageBox("no model is computed: Run or Fit first", IDOK)
        .expectMessageBox("no model is computed: Run or Fit first", IDOK);
    window->CmIntegrateDistribution();
    window->IntegrateSelectedRange(0.0f, 10.0f, 0.0f, 1e30f);
    EXPECT_EQ(script.pending(), 0u);
    EXPECT_FALSE(transcriptShows(script, "Clipboard"));
}

// c(s,f/f0) is regularized over its own grid of s points in each f/f0 slice:
// its penalty took the size of the one-dimensional Run before (none in a
// fresh program, so the confidence level did nothing; 50 points after a c(s)
// Run of 50, written past the matrix of 8 x 3 variables).
TEST_F(ContiRunTest, TheTwoDimensionalGridIsRegularizedOverItsOwnPoints)
{
    LoadSpecies(smallSpecies());
    ChooseContinuous(&bModelCS, 0.0f, 10.0f, 50, 1.3f, 0.95f);
    window->CmRun();
    ASSERT_EQ(bModelComputed, 1);
    bModelCS = 0;
    double dChiSquareAt[2] = {0.0, 0.0};
    for (int k : {0, 1}) {
        ChooseContinuous(&bModelCSFf0, 2.0f, 7.0f, 8, 1.3f, k == 0 ? 0.68f : 0.99f);
        setFf0Grid(1.2f, 1.8f, 3.0f);
        window->CmRun();
        headless::processMessages();
        ASSERT_EQ(bModelComputed, 1);
        EXPECT_GT(dChiSquare, dChiSquareUnreg) << k;
        dChiSquareAt[k] = dChiSquare;
    }
    // a higher confidence level allows the fit more chi-square for the smoothness
    EXPECT_GT(dChiSquareAt[1], dChiSquareAt[0]);
    bModelCSFf0 = 0;
}

// The weighted third derivative on a grid of five points: its penalty rows
// are those of a longer block, the chi-square ratio has a maximum short of
// the target of P = 3, and the search for alpha walked to and fro between
// its two sides for ever. It now ends with the distribution.
TEST_F(ContiRunTest, TheSearchForAlphaEndsWhereItsTargetCannotBeReached)
{
    SpeciesScans sp;
    sp.D = diffusionOf(5.0, 1.3);
    sp.noise = 0.005;
    LoadSpecies(sp);
    ChooseContinuous(&bModelCS, 2.2f, 7.7f, 5, 1.3f, 3.0f);
    bRegMaxEnt = 0;
    bRegWeightedThirdDerivative = 1;
    headless::setPolicy(headless::Policy::DefaultAnswers);  // "P > 1 => interpreting P value as chi-square ratio"
    RunContiSed(window.get());
    headless::setPolicy(headless::Policy::FailOnUnexpected);
    EXPECT_EQ(bModelComputed, 1);
    ASSERT_EQ(nResolution, 5);
    for (int i = 1; i <= nResolution; i++) EXPECT_TRUE(std::isfinite(pDistValues[i])) << i;
}
