// Monte-Carlo statistics of distributions (see monte_carlo.h).
#include "distributions/monte_carlo.h"

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "app/app_globals.h"
#include "app/xla_window.h"
#include "distributions/conti_globals.h"
#include "distributions/conti_run.h"
#include "distributions/distribution_file.h"
#include "distributions/distribution_finish.h"
#include "distributions/distribution_result.h"
#include "distributions/lamm_solution_store.h"
#include "distributions/max_entropy.h"
#include "distributions/neq_builders.h"
#include "distributions/neq_rows.h"
#include "distributions/normal_equations.h"
#include "distributions/regularization.h"
#include "distributions/s_grid.h"
#include "fitting/fit_globals.h"
#include "models/model_globals.h"
#include "numerics/ccurve.h"
#include "numerics/cvector.h"
#include "numerics/interpolate_grid.h"
#include "numerics/random.h"
#include "numerics/sorting_interpolation.h"
#include "platform/win.h"
#include "plot/cwinplot.h"
#include "plot/key_polling.h"
#include "scandata/noise_grid.h"
#include "scandata/scan_data.h"
#include "scandata/scan_paths.h"

// The number of iteration rows in use. allocMonteCarloArrays sets it to the requested count, and
// finishMonteCarloRun lowers it to the number of iterations completed, so the statistics never
// read rows that an interrupted run left unfilled.
int nMCIterations = 0;
int nMCIteration = 0;
float fMCRmsd = 0.0f;
// These are 1-based rows 1..nMC, one per iteration. Each row holds nCsGridTotal values for the
// two-dimensional models and nResolution values otherwise. Row 1 first receives the reference
// solution, and iteration 1 then overwrites it.
float** ppMCDistributions = nullptr;
float** ppMCMarginals = nullptr;
// This array points into pRowBlock, just after the last row, so it is freed together with the
// rows.
float* pMCMean = nullptr;
float* pMCLowerLimit = nullptr;
float* pMCUpperLimit = nullptr;
// The reference fit of each scan, without noise. Every iteration adds fresh Gaussian noise to
// these copies to make its synthetic data.
float** ppMCScanCopies = nullptr;
char szMCFileName[260] = "";
unsigned char bMCWeightAvgS = 0;
// These vectors are attached to pMCUpperLimit and pMCLowerLimit and are deleted by
// clearMonteCarloPlots.
CVector* pMCUpperVector = nullptr;
CVector* pMCLowerVector = nullptr;
CCurve* pMCUpperCurve = nullptr;
CCurve* pMCLowerCurve = nullptr;
// Set only when both limit curves went into pDistPlot. Without it, clearMonteCarloPlots would try
// to remove curves that were never added.
unsigned char bMCCurvesAdded = 0;
MCWeightAvgResults mcWeightAvgResults;

namespace {

// The blocks behind the rows and vectors, and their sizes.
float* pRowBlock = nullptr;      // (nMC + 1) x (nRow + 1) rows, then the mean
// This block is allocated only for two-dimensional models. Its rows hold the marginal over f/f0
// for each iteration.
float* pMarginalBlock = nullptr;  // (nMC + 1) x (nResolution + 1)
float* pLimitBlock = nullptr;     // lower, then upper limit
// Row 0 of every block is allocated so that rows can be indexed from 1, but it is never filled.
int nRowsAllocated = 0;           // nMC + 1
int nRowLength = 0;               // n of the rows
// plotMonteCarloLimits and monteCarloWeightAvgS compare nResolution against this value and return
// if the grid has changed since allocation.
int nLimitLength = 0;             // nResolution of the mean and limits
// The scans the copies were made for.
int nCopyScans = 0;
// The plot the limit curves were put into.
CWINPlot* pCurvesPlot = nullptr;

constexpr const char* szTitle = "Monte Carlo for Distributions";

template <class T>
void deleteAndNull(T*& p)
{
    delete p;
    p = nullptr;
}

// Draws nothing until the window has been painted, and releases the device context it took.
void mcText(TXLAWindow* pWindow, int x, int y, const char* szText)
{
    if (!bWindowPainted || !pWindow) return;
    win::HDC dc = pWindow->GetDC();
    if (!dc) return;
    win::TextOut(dc, x, y, szText, static_cast<int>(std::strlen(szText)));
    pWindow->ReleaseDC(dc);
}

// Drive and directory of the run's file name, and a file there.
std::string mcFilePath(const char* szName)
{
    // Only the drive and directory of the run's file name are kept. The given name replaces the
    // file part, so the name "mean" becomes mean.dat in that directory.
    const ScanPathParts p = splitScanPath(szMCFileName);
    return p.drive + p.dir + szName + ".dat";
}

// Iteration k is saved as k.dat, for example 12.dat, beside the run's file.
std::string iterationFilePath(int k)
{
    char sz[32];
    std::snprintf(sz, sizeof sz, "%d", k);
    return mcFilePath(sz);
}

// The distribution of the iteration in progress into its file: the curve of
// the one-dimensional models, the six columns of the two-dimensional ones.
void saveIterationFile()
{
    // The file is written once for each iteration that completes, and also for the reference when
    // the run begins.
    const std::string path = iterationFilePath(nMCIteration);
    if (isTwoDimensionalModel())
        saveDistributionFile(path.c_str());
    else if (pDistCurve)
        pDistCurve->SaveColumnsExp(path.c_str());
}

// pDistValues := the marginal of the two-dimensional values over f/f0.
void marginalIntoDistValues()
{
    // pCsFf0Values is laid out with the s index running fastest, in layers of n values for each
    // f/f0 step. With n = 50, grid point j = 3 sums entries 3, 53, 103 and so on. The nCsGridTotal
    // bound stops the sum at a layer that would run past the grid.
    const int n = nResolution;
    for (int j = 1; j <= n; j++) {
        float v = 0.0f;
        for (int p = 1; static_cast<float>(p) <= fFf0Resolution && (p - 1) * n + j <= nCsGridTotal; p++)
            v += pCsFf0Values[(p - 1) * n + j];
        pDistValues[j] = v;
    }
}

// The solution into the result (as densities) and into row k.
void storeSolution(int k)
{
    // One-dimensional models store the amplitudes after convertAmplitudesToDensity, so each row
    // holds what the distribution plot shows.
    if (!isTwoDimensionalModel()) {
        for (int i = 1; i <= nResolution; i++) pDistValues[i] = static_cast<float>(pNESolution[i]);
        convertAmplitudesToDensity();
        std::memcpy(ppMCDistributions[k] + 1, pDistValues + 1, sizeof(float) * static_cast<size_t>(nResolution));
        return;
    }
    // Two-dimensional models keep the full grid in row k and its marginal over f/f0 in marginal
    // row k. rowValue reads the marginal row for the limits.
    for (int j = 1; j <= nCsGridTotal; j++) pCsFf0Values[j] = static_cast<float>(pNESolution[j]);
    marginalIntoDistValues();
    convertAmplitudesToDensity();
    std::memcpy(ppMCDistributions[k] + 1, pCsFf0Values + 1, sizeof(float) * static_cast<size_t>(nCsGridTotal));
    std::memcpy(ppMCMarginals[k] + 1, pDistValues + 1, sizeof(float) * static_cast<size_t>(nResolution));
}

// The values of grid point j in rows 1..nMC (the marginal rows of the
// two-dimensional models).
float rowValue(int k, int j)
{
    // k runs over 1..nMC and j over 1..nResolution.
    return isTwoDimensionalModel() ? ppMCMarginals[k][j] : ppMCDistributions[k][j];
}

// The synthetic data of every scan onto the noise grid. A resampled grid
// (absorbance data, and every kind whose scans were resampled) takes them by
// interpolation; the shared grid of equal scans takes each synthetic vector
// as the scan's row, as it takes the scan's signal.
void synthesizeOntoNoiseGrid()
{
    // The noisy data are written into ppModelPart[k], which serves as the buffer for the scan.
    // When the grid is not owned, ppScanOnNoiseGrid[k] is simply pointed at that buffer, so the
    // next iteration's noise shows through it without any copy.
    for (int k = 1; k <= nScans; k++) {
        const int n = pScanPoints[k];
        const float* pCopy = ppMCScanCopies[k];
        float* y = ppModelPart[k];
        for (int p = 1; p <= n; p++) y[p] = static_cast<float>(pCopy[p] + gaussianRandom(fMCRmsd));
        if (bScanOnNoiseGridOwned) {
            float* row = ppScanOnNoiseGrid[k];
            // The row is cleared first because interpolateOnGrid may leave grid points outside the
            // scan's radii untouched.
            for (int j = 1; j <= nNoiseGridPoints; j++) row[j] = 0.0f;
            interpolateOnGrid(nNoiseGridPoints, pNoiseGrid, row, n, ppRadius[k], y);
        } else {
            ppScanOnNoiseGrid[k] = y;
        }
    }
}

// The regularization of one iteration at the restored confidence level.
void regularizeIteration()
{
    // Maximum entropy is used only for one-dimensional models. Two-dimensional models always go
    // through regularizeDistribution, even when maximum entropy is selected.
    if (!isTwoDimensionalModel() && (bRegMaxEnt || bRegBothShown))
        regularizeMaxEntropy();
    else
        regularizeDistribution();
}

// ---------------------------------------------------------------- right sides

// The build in progress of the workers.
const CNERowJob* pMCJob = nullptr;
// These globals are set by threadedRightSides before any worker starts and are reset after all of
// them finish. MCMultiContiNEQThread::Run reads them.
int nMCWorkers = 1;
// One slot per worker, indexed 1..N. It is null for the RI model, which computes y'y afterwards.
double* pMCPartialSums = nullptr;

// The RI model gets y'y from riSumSquaredData after the rows are built, not by accumulating it
// block by block.
bool hasPartialSums(const CNERowJob& job) { return job.model != ENoiseModel::RI; }

// Prepare: the means of the synthetic data (the Lamm solutions' means are
// the reference's), y'y cleared.
void prepareRightSides(const CNERowJob& job)
{
    // Cleared here because only the block that starts at row 1 adds into this sum.
    dSumSquaredData = 0.0;
    computeNEDataMeans(job);
}

// Finish: y'y of the radial-invariant model from the centred data.
void finishRightSides(const CNERowJob& job)
{
    if (job.model == ENoiseModel::RI) dSumSquaredData = riSumSquaredData(job);
}

// Rows first, first + step, ... in blocks; y'y with the block of row 1.
template <class Stop>
void rightSidesOfRows(const CNERowJob& job, int nFirst, int nStep, double* pdSumSquares, Stop&& stop)
{
    CNERowScratch scratch(job);
    int rows[nNERowBlock];
    // Each pass collects up to nNERowBlock rows spaced nStep apart. The next pass starts nStep ×
    // nNERowBlock rows later, so a worker visits exactly its own rows. Only the pass starting at
    // row 1 receives the sum pointer, so y'y is accumulated once.
    for (int i1 = nFirst; i1 <= job.n; i1 += nStep * nNERowBlock) {
        int nRows = 0;
        for (int i = i1; i <= job.n && nRows < nNERowBlock; i += nStep) rows[nRows++] = i;
        accumulateRightSides(job, rows, nRows, scratch, (i1 == 1 && hasPartialSums(job)) ? pdSumSquares : nullptr,
                             stop);
    }
}

void singleThreadedRightSides(ENoiseModel model)
{
    const CNERowJob job = makeNERowJob(model);
    prepareRightSides(job);
    // The single-threaded build also polls the keyboard. A key sets bInterruptComputation, which
    // the caller then sees.
    auto stop = [] {
        if (bInterruptComputation.load()) return true;
        if (keyPressed()) {
            bInterruptComputation = 1;
            return true;
        }
        return false;
    };
    rightSidesOfRows(job, 1, 1, &dSumSquaredData, stop);
    finishRightSides(job);
}

void threadedRightSides(TXLAWindow* pWindow)
{
    const CNERowJob job = makeNERowJob(noiseModelFromSwitches());
    // A thread count of zero or less falls back to one worker.
    const int N = nNEQThreads > 0 ? nNEQThreads : 1;
    prepareRightSides(job);
    // Slot 0 is unused. Every worker slot starts at zero, and only the worker that owns row 1 adds
    // anything to its slot.
    std::vector<double> partial(static_cast<size_t>(N) + 1, 0.0);
    pMCPartialSums = hasPartialSums(job) ? partial.data() : nullptr;
    // job lives on this stack frame, so every worker must have finished before this function
    // returns.
    pMCJob = &job;
    nMCWorkers = N;
    std::unique_ptr<MCMultiContiNEQThread[]> threads(new MCMultiContiNEQThread[N + 1]);
    for (int k = 1; k <= N; k++) threads[k].nThreadNumber = k;
    for (int k = 1; k <= N; k++)
        if (!threads[k].Start()) bInterruptComputation = 1;  // its rows stay unfinished
    for (int k = 1; k <= N; k++) threads[k].WaitForSelf(win::TThread::NoLimit);
    // The thread objects are destroyed before the shared pointers are cleared, because the workers
    // read those pointers.
    threads.reset();
    pMCJob = nullptr;
    pMCPartialSums = nullptr;
    finishRightSides(job);
    // The slot sum replaces the value cleared in prepareRightSides. Only the slot of the worker
    // that built row 1 is non-zero.
    if (hasPartialSums(job)) {
        double sum = 0.0;
        for (int k = 1; k <= N; k++) sum += partial[static_cast<size_t>(k)];
        dSumSquaredData = sum;
    }
    (void)pWindow;
}

}  // namespace

// ---------------------------------------------------------------- right sides

MCMultiContiNEQThread::MCMultiContiNEQThread() = default;

MCMultiContiNEQThread::~MCMultiContiNEQThread() = default;

int MCMultiContiNEQThread::Run()
{
    SetPriority(Highest);  // recorded only
    const int k = nThreadNumber;
    if (!pMCJob || k < 1) return 0;
    // the grid points i with i mod N = k - 1
    const int nFirst = k > 1 ? k - 1 : nMCWorkers;
    // Workers only watch the flag and never poll the keyboard.
    rightSidesOfRows(*pMCJob, nFirst, nMCWorkers, pMCPartialSums ? &pMCPartialSums[k] : nullptr,
                     [] { return bInterruptComputation.load() != 0; });
    return 0;
}

void mcRightSidePlain() { singleThreadedRightSides(ENoiseModel::Plain); }
void mcRightSideBaseline() { singleThreadedRightSides(ENoiseModel::Baseline); }
void mcRightSideTI() { singleThreadedRightSides(ENoiseModel::TI); }
void mcRightSideRI() { singleThreadedRightSides(ENoiseModel::RI); }
void mcRightSideTIRI() { singleThreadedRightSides(ENoiseModel::TIRI); }

// The threaded path reads the noise model itself, so the switch applies only to the
// single-threaded builds.
void buildMonteCarloRightSides(TXLAWindow* pWindow)
{
    if (bMultiThreaded) {
        threadedRightSides(pWindow);
        return;
    }
    switch (noiseModelFromSwitches()) {
    case ENoiseModel::TIRI: mcRightSideTIRI(); break;
    case ENoiseModel::TI: mcRightSideTI(); break;
    case ENoiseModel::RI: mcRightSideRI(); break;
    case ENoiseModel::Baseline: mcRightSideBaseline(); break;
    default: mcRightSidePlain(); break;
    }
}

// ---------------------------------------------------------------- storage

bool allocMonteCarloArrays(int nMC)
{
    // Any earlier arrays are released first, so repeated runs do not pile up. On a false return,
    // every pointer is left null.
    freeMonteCarloArrays();
    if (nMC < 1) return false;
    const bool b2D = isTwoDimensionalModel();
    const int n = b2D ? nCsGridTotal : nResolution;
    const int nRes = nResolution;
    if (n < 1 || nRes < 1) return false;
    // There are nMC + 1 rows, and every row has one extra element so both can be indexed from 1.
    // With nMC = 100 and n = 200, the block holds 101 × 201 values, followed by nRes + 1 values
    // for the mean.
    const size_t nRows = static_cast<size_t>(nMC) + 1;
    const size_t nRow = static_cast<size_t>(n) + 1, nRowRes = static_cast<size_t>(nRes) + 1;
    // Value-initialised, so unfilled rows and the mean read as zero.
    pRowBlock = new (std::nothrow) float[nRows * nRow + nRowRes]();
    ppMCDistributions = new (std::nothrow) float*[nRows]();
    pLimitBlock = new (std::nothrow) float[2 * nRowRes]();
    if (b2D) {
        pMarginalBlock = new (std::nothrow) float[nRows * nRowRes]();
        ppMCMarginals = new (std::nothrow) float*[nRows]();
    }
    // A single failed allocation releases everything allocated so far.
    if (!pRowBlock || !ppMCDistributions || !pLimitBlock || (b2D && (!pMarginalBlock || !ppMCMarginals))) {
        freeMonteCarloArrays();
        return false;
    }
    for (size_t k = 0; k < nRows; k++) {
        ppMCDistributions[k] = pRowBlock + k * nRow;
        if (b2D) ppMCMarginals[k] = pMarginalBlock + k * nRowRes;
    }
    pMCMean = pRowBlock + nRows * nRow;
    pMCLowerLimit = pLimitBlock;
    pMCUpperLimit = pLimitBlock + nRowRes;
    nRowsAllocated = static_cast<int>(nRows);
    nRowLength = n;
    nLimitLength = nRes;
    nMCIterations = nMC;
    return true;
}

void freeMonteCarloArrays()
{
    // the limit curves view the limit vectors
    clearMonteCarloPlots();
    delete[] pRowBlock;
    delete[] ppMCDistributions;
    delete[] pMarginalBlock;
    delete[] ppMCMarginals;
    delete[] pLimitBlock;
    pRowBlock = pMarginalBlock = pLimitBlock = nullptr;
    ppMCDistributions = ppMCMarginals = nullptr;
    pMCMean = pMCLowerLimit = pMCUpperLimit = nullptr;
    // The sizes are reset so that later length checks fail until the next allocation.
    nRowsAllocated = nRowLength = nLimitLength = 0;
}

bool allocMonteCarloScanCopies()
{
    freeMonteCarloScanCopies();
    if (nScans < 1 || !pScanPoints) return false;
    ppMCScanCopies = new (std::nothrow) float*[static_cast<size_t>(nScans) + 1]();
    if (!ppMCScanCopies) return false;
    // The count is recorded before the scan rows are allocated, and the pointer array starts
    // zeroed. A failure part-way through therefore frees only the rows that exist.
    nCopyScans = nScans;
    for (int k = 1; k <= nScans; k++) {
        ppMCScanCopies[k] = new (std::nothrow) float[static_cast<size_t>(pScanPoints[k]) + 1]();
        if (!ppMCScanCopies[k]) {
            freeMonteCarloScanCopies();
            return false;
        }
    }
    return true;
}

void freeMonteCarloScanCopies()
{
    if (ppMCScanCopies)
        for (int k = 1; k <= nCopyScans; k++) delete[] ppMCScanCopies[k];
    delete[] ppMCScanCopies;
    ppMCScanCopies = nullptr;
    nCopyScans = 0;
}

void createMonteCarloPlots()
{
    clearMonteCarloPlots();
    // Without an x axis or limit arrays, no curves are created and the caller adds nothing to the
    // plot.
    if (!pDistCurve || !pDistCurve->pX || !pMCUpperLimit || !pMCLowerLimit || nLimitLength < 1) return;
    pMCUpperVector = new CVector;
    pMCUpperVector->Attach(pMCUpperLimit, static_cast<unsigned>(nLimitLength), 1);
    pMCLowerVector = new CVector;
    pMCLowerVector->Attach(pMCLowerLimit, static_cast<unsigned>(nLimitLength), 1);
    // Both limit curves share the x vector of pDistCurve and draw the lower and upper limit arrays
    // against it.
    pMCUpperCurve = new CCurve(pDistCurve->pX, pMCUpperVector);
    pMCLowerCurve = new CCurve(pDistCurve->pX, pMCLowerVector);
}

void clearMonteCarloPlots()
{
    // Only the curves this run put in, and only from the plot they went into
    // (a plot built since holds none of them).
    if (bMCCurvesAdded && pDistPlot && pDistPlot == pCurvesPlot && pDistPlot->nCurves > 1 && !bSerialFitRunning) {
        // The last two curves are removed only if they are exactly the upper and then the lower
        // curve. Otherwise the plot is left unchanged.
        const int n = pDistPlot->nCurves;
        if (pDistPlot->pCurves[n - 1] == pMCLowerCurve && pDistPlot->pCurves[n - 2] == pMCUpperCurve) {
            pDistPlot->RemoveLastCurve();
            pDistPlot->RemoveLastCurve();
        }
    }
    // The flag and the objects are reset whether or not any curves were removed from the plot.
    bMCCurvesAdded = 0;
    pCurvesPlot = nullptr;
    deleteAndNull(pMCUpperCurve);
    deleteAndNull(pMCLowerCurve);
    deleteAndNull(pMCUpperVector);
    deleteAndNull(pMCLowerVector);
}

void endMonteCarlo(TXLAWindow* pWindow)
{
    // Frees the arrays of a run. If normal equations and Lamm solutions remain, finishContiSed
    // then shows the current distribution again.
    freeMonteCarloArrays();
    clearMonteCarloPlots();
    // the current distribution again, when a run left its equations
    if (pNESolution && pNEMatrix && pLammSolutions && pDistValues) finishContiSed(pWindow);
}

// ---------------------------------------------------------------- statistics

void monteCarloRanks(float P, int nCount, int* pnLow, int* pnHigh)
{
    // tail = (1 − P) / 2. The ranks are floor(tail × count) and floor((tail + P) × count). With P
    // = 0.5 and 100 values, the ranks are 25 and 75. With 2 values and P = 0.9, floor(0.1) = 0 is
    // raised to rank 1.
    const float fTail = (1.0f - P) / 2.0f;
    const double dLow = std::floor(static_cast<double>(fTail * static_cast<float>(nCount)));
    const double dHigh = std::floor(static_cast<double>((fTail + P) * static_cast<float>(nCount)));
    // Ranks outside the values are held to the smallest and the largest.
    auto hold = [nCount](double d) { return static_cast<int>(d < 1.0 ? 1.0 : d > nCount ? nCount : d); };
    *pnLow = hold(dLow);
    *pnHigh = hold(dHigh);
}

void plotMonteCarloLimits(float P)
{
    const int nMC = nMCIterations;
    const int n = nResolution;
    // Returns without writing anything if no run has filled the rows or if the grid length has
    // changed.
    if (!ppMCDistributions || !pMCMean || nMC < 1 || n != nLimitLength || !pDistValues) return;
    int kLow = 1, kHigh = 1;
    monteCarloRanks(P, nMC, &kLow, &kHigh);
    std::vector<float> scratch(static_cast<size_t>(nMC) + 1);
    // For each grid point, the mean is summed before selectKthSmallest reorders scratch. The
    // values for the next point are copied in afresh.
    for (int j = 1; j <= n; j++) {
        double dSum = 0.0;
        for (int k = 1; k <= nMC; k++) {
            scratch[static_cast<size_t>(k)] = rowValue(k, j);
            dSum += scratch[static_cast<size_t>(k)];
        }
        pMCMean[j] = static_cast<float>(dSum / nMC);
        pMCLowerLimit[j] = selectKthSmallest(kLow, nMC, scratch.data());
        pMCUpperLimit[j] = selectKthSmallest(kHigh, nMC, scratch.data());
    }
    // The files through the distribution curve, whose y is pDistValues.
    auto write = [n](const float* pValues, const char* szName) {
        std::memcpy(pDistValues + 1, pValues + 1, sizeof(float) * static_cast<size_t>(n));
        if (pDistCurve) pDistCurve->SaveColumnsExp(mcFilePath(szName).c_str());
    };
    const float fTail = (1.0f - P) / 2.0f;
    char sz[40];
    // The name comes from the percentile × 1000 in a three-wide field. With P = 0.95 the upper
    // file is lim975 and the lower file is "lim 25" with a space.
    std::snprintf(sz, sizeof sz, "lim%3.0f", static_cast<double>((fTail + P) * 1000.0f));
    write(pMCUpperLimit, sz);
    std::snprintf(sz, sizeof sz, "lim%3.0f", static_cast<double>(fTail * 1000.0f));
    write(pMCLowerLimit, sz);
    write(pMCMean, "mean");
    if (pDistPlot) {
        pDistPlot->Rescale();
        pDistPlot->Draw();
    }
}

namespace {

// Mean, standard deviation (about the mean, over the count) and the limits
// at the two ranks of values[1..count] (rearranged).
void sampleStatistics(std::vector<float>& v, int nCount, float P, float* pfMean, float* pfSd, float* pfLow,
                      float* pfHigh)
{
    // The standard deviation divides by the count, not by count − 1.
    double dSum = 0.0;
    for (int k = 1; k <= nCount; k++) dSum += v[static_cast<size_t>(k)];
    const double dMean = dSum / nCount;
    double dSq = 0.0;
    for (int k = 1; k <= nCount; k++) {
        const double d = v[static_cast<size_t>(k)] - dMean;
        dSq += d * d;
    }
    int kLow = 1, kHigh = 1;
    monteCarloRanks(P, nCount, &kLow, &kHigh);
    *pfMean = static_cast<float>(dMean);
    *pfSd = static_cast<float>(std::sqrt(dSq / nCount));
    *pfLow = selectKthSmallest(kLow, nCount, v.data());
    *pfHigh = selectKthSmallest(kHigh, nCount, v.data());
}

}  // namespace

void monteCarloWeightAvgS(TXLAWindow* pWindow, float smin, float smax, float P)
{
    const int nMC = nMCIterations;
    if (!ppMCDistributions || nMC < 1 || !pDistValues || nResolution != nLimitLength) return;
    // Element 0 is a placeholder, so the samples sit at 1..count as sampleStatistics expects.
    std::vector<float> c(1), sw(1);
    // A copy that includes element 0, so the shown distribution can be restored exactly after the
    // loop.
    const std::vector<float> shown(pDistValues, pDistValues + nResolution + 1);
    for (int k = 1; k <= nMC; k++) {
        const float* pRow = isTwoDimensionalModel() ? ppMCMarginals[k] : ppMCDistributions[k];
        // Each iteration's row, or its marginal for two-dimensional models, is copied into
        // pDistValues before integrateDistribution is called over [smin, smax].
        std::memcpy(pDistValues + 1, pRow + 1, sizeof(float) * static_cast<size_t>(nResolution));
        float fArea = 0.0f, fMean = 0.0f;
        integrateDistribution(smin, smax, &fArea, &fMean, nullptr, nullptr, nullptr, nullptr);
        c.push_back(fArea);
        // a row without signal in the range has no weight-average s
        if (fArea > 0.0f) sw.push_back(fMean);
    }
    std::memcpy(pDistValues, shown.data(), sizeof(float) * shown.size());
    // m counts the rows with a positive area. When m is 0, the s statistics stay at the defaults
    // of MCWeightAvgResults.
    const int m = static_cast<int>(sw.size()) - 1;
    MCWeightAvgResults r;
    if (m > 0) sampleStatistics(sw, m, P, &r.fMeanS, &r.fSdS, &r.fLowerS, &r.fUpperS);
    sampleStatistics(c, nMC, P, &r.fMeanC, &r.fSdC, &r.fLowerC, &r.fUpperC);
    // During serial fits, the results are kept in mcWeightAvgResults and no message box is shown.
    if (bSerialFitRunning) {
        mcWeightAvgResults = r;
        return;
    }
    char sz[600];
    // The printed "avg error" is half the width of the confidence interval of sw.
    std::snprintf(sz, sizeof sz,
                  "average sw = %.6f\n %.3f %% confidence interval from %.6f to %.6f\navg error = %.6f\n(simple stddev "
                  "of all values = %.6f, assuming Gaussian distributed error)\naverage c = %.4f, confidence interval "
                  "from %.6f to %.6f",
                  r.fMeanS, 100.0 * P, r.fLowerS, r.fUpperS, (r.fUpperS - r.fLowerS) / 2.0, r.fSdS, r.fMeanC,
                  r.fLowerC, r.fUpperC);
    win::MessageBox(pWindow ? pWindow->HWindow : nullptr, sz, szTitle, win::MB_OK);
}

void runMonteCarloWeightAvgS(TXLAWindow* pWindow, int nMC, float P, float smin, float smax, const char* szFileName,
                             int bSaveEach)
{
    // The run first fills the rows, then the statistics are taken over the iterations that
    // completed.
    runMonteCarloDistributions(pWindow, nMC, P, szFileName, bSaveEach);
    monteCarloWeightAvgS(pWindow, smin, smax, P);
}

// ---------------------------------------------------------------- the driver

namespace {

// The reference left normal equations to work on.
bool referenceBuilt()
{
    // A trace that is not positive means the reference built no usable equations, for example a
    // matrix of zeros.
    if (bInterruptComputation || !pNEMatrix || !pNERightSide || !pNESolution || !pLammSolutions) return false;
    const int n = isTwoDimensionalModel() ? nCsGridTotal : nResolution;
    double dTrace = 0.0;
    for (int i = 1; i <= n; i++) dTrace += pNEMatrix[i][i];
    return dTrace > 0.0;
}

// A run that ends before its reference computed nothing: the grid set-up
// released the distribution, so the fits of the run before belong to no
// model, and equations of no solution are not kept for the end of the run to
// show as the distribution of the data.
void endFailedRun()
{
    // Clears the interrupt so the next run starts clean, and drops the equations so that
    // endMonteCarlo does not show them as a result.
    bMonteCarloRun = 0;
    bInterruptComputation = 0;
    freeMonteCarloScanCopies();
    freeMonteCarloArrays();
    nMCIterations = 0;
    freeLammSolutionStore(0);
    freeNormalArrays(0);
    bModelComputed = 0;
}

}  // namespace

bool beginMonteCarloRun(TXLAWindow* pWindow, int nMC, const char* szFileName, int bSaveEach)
{
    const bool b2D = isTwoDimensionalModel();
    // 3.
    bMonteCarloRun = 1;
    nMCIteration = 0;
    bUseScanRadii = 0;
    bSkipRegularization = 1;
    // A null name becomes an empty string, so the files then go wherever splitScanPath places an
    // empty name.
    copyToBuffer(szMCFileName, sizeof szMCFileName, szFileName ? szFileName : "");
    // The s grid, the rows and the scan copies must all exist before the reference is run. Any
    // failure undoes the run.
    if (!setupSGrid() || !allocMonteCarloArrays(nMC) || !allocMonteCarloScanCopies()) {
        endFailedRun();
        return false;
    }
    // 4.
    if (!bSerialFitRunning) {
        createMonteCarloPlots();
        if (pDistPlot && pMCUpperCurve && pMCLowerCurve) {
            pDistPlot->AddCurve(pMCUpperCurve);
            pDistPlot->AddCurve(pMCLowerCurve);
            // The upper curve is drawn in red and the lower curve in blue, at the two last indices
            // just added.
            pDistPlot->SetCurveColor(pDistPlot->nCurves - 2, win::RGB(255, 0, 0));
            pDistPlot->SetCurveColor(pDistPlot->nCurves - 1, win::RGB(0, 0, 255));
            bMCCurvesAdded = 1;
            pCurvesPlot = pDistPlot;
        }
    }
    // 5. The reference, unregularized.
    const float fP = fConfidenceLevel;
    // The reference is computed at confidence level 0. The level is restored afterwards so that
    // every iteration regularizes at the chosen level.
    fConfidenceLevel = 0.0f;
    bInterruptComputation = 0;
    RunContiSed(pWindow);
    fConfidenceLevel = fP;
    if (!referenceBuilt()) {
        endFailedRun();
        return false;
    }
    // 6.
    const int n = b2D ? nCsGridTotal : nResolution;
    if (!b2D) {
        // The reference amplitudes are loaded into the shown values, as storeSolution does for the
        // iterations.
        for (int i = 1; i <= nResolution; i++) pDistValues[i] = static_cast<float>(pNESolution[i]);
    } else {
        for (int j = 1; j <= nCsGridTotal; j++) pCsFf0Values[j] = static_cast<float>(pNESolution[j]);
        marginalIntoDistValues();
    }
    convertAmplitudesToDensity();
    // CalculateppAFit produces the fits in ppFit that the next step copies as the noise-free data.
    CalculateppAFit();
    // 7.
    for (int k = 1; k <= nScans; k++)
        std::memcpy(ppMCScanCopies[k] + 1, ppFit[k] + 1, sizeof(float) * static_cast<size_t>(pScanPoints[k]));
    // The rmsd of the reference fit sets the width of the Gaussian noise added in every iteration.
    fMCRmsd = calcRmsd();
    // 8. The reference in row 1 (iteration 1 takes its place).
    if (!b2D) {
        // Row 1 keeps the reference only until iteration 1 succeeds. If iteration 1 is
        // interrupted, the row still holds the reference, but nDone stays 0.
        std::memcpy(ppMCDistributions[1] + 1, pDistValues + 1, sizeof(float) * static_cast<size_t>(n));
    } else {
        std::memcpy(ppMCDistributions[1] + 1, pCsFf0Values + 1, sizeof(float) * static_cast<size_t>(n));
        std::memcpy(ppMCMarginals[1] + 1, pDistValues + 1, sizeof(float) * static_cast<size_t>(nResolution));
    }
    if (bSaveEach) saveIterationFile();
    return true;
}

bool monteCarloIteration(TXLAWindow* pWindow, int k, int bSaveEach)
{
    // Updated before the work, so a file saved by this iteration gets its number.
    nMCIteration = k;
    char sz[60];
    std::snprintf(sz, sizeof sz, "Monte-Carlo distribution #%d   ", k);
    mcText(pWindow, 10, 70, sz);
    synthesizeOntoNoiseGrid();
    buildMonteCarloRightSides(pWindow);
    // An interrupted iteration leaves row k untouched and is not counted in nDone.
    if (bInterruptComputation) return false;
    regularizeIteration();
    if (bInterruptComputation) return false;  // the search ended on a key: no solution
    storeSolution(k);
    if (bSaveEach) saveIterationFile();
    return true;
}

void finishMonteCarloRun(int nDone, float P)
{
    // A key ends the run: the statistics take the iterations completed.
    bInterruptComputation = 0;
    nMCIterations = nDone;
    // 10.
    bMonteCarloRun = 0;
    // Called after bMonteCarloRun is cleared, once the synthetic data have been written over the
    // scans' grid rows.
    setupNoiseRadialGrid();
    // 11.
    if (!bSerialFitRunning && nDone >= 1) {
        if (isTwoDimensionalModel()) {
            // For two-dimensional models, the full grids of all completed iterations are summed
            // and saved as _sum.dat. plotMonteCarloLimits then overwrites pDistValues with its own
            // files.
            for (int j = 1; j <= nCsGridTotal; j++) {
                float v = 0.0f;
                for (int k = 1; k <= nDone; k++) v += ppMCDistributions[k][j];
                pCsFf0Values[j] = v;
            }
            marginalIntoDistValues();
            saveDistributionFile(mcFilePath("_sum").c_str());
        }
        plotMonteCarloLimits(P);
    }
    // 12.
    freeMonteCarloScanCopies();
}

void runMonteCarloDistributions(TXLAWindow* pWindow, int nMC, float P, const char* szFileName, int bSaveEach)
{
    // 1. - 2.
    if (bRegBothShown && !bSerialFitRunning && pWindow)
        win::MessageBox(pWindow->HWindow, "only calculating for maximum entropy regularization", szTitle, win::MB_OK);
    // The message appears before these checks, so it can be shown even when the run then does
    // nothing. At least two iterations are required.
    if (!pWindow || nScans < 1 || nMC < 2) return;
    // 3. - 8.
    if (!beginMonteCarloRun(pWindow, nMC, szFileName, bSaveEach)) return;
    // 9.
    int nDone = 0;
    // nDone only counts successful iterations. A flag set during a successful iteration, such as a
    // key seen by the maximum-entropy search, still stops the loop after that iteration.
    for (int k = 1; k <= nMC; k++) {
        if (!monteCarloIteration(pWindow, k, bSaveEach)) break;
        nDone = k;
        if (bInterruptComputation) break;
    }
    // 10. - 12.
    finishMonteCarloRun(nDone, P);
}
