/*
 * Records the start values of the program's globals once and writes them back on demand, so each
 * test can begin from the state the process had at start. recordProgramStartState runs each
 * subsystem's keep function in table order, and each fills its own StartValues with restorers that
 * copy one global, or a range of elements, back to its recorded value. resetProgramState first
 * tears down the mouse-action registry, then runs every release function in table order to free
 * what the globals own now, and only then replays every restorer. The process subsystem keeps
 * nothing in StartValues: it saves the current folder and XDG_CONFIG_HOME in file-scope variables
 * and puts them back in its release step.
 */
#include "test_state.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <functional>
#include <type_traits>
#include <vector>

#include "analyses/analysis_globals.h"
#include "analyses/boundary/boundary_fractions.h"
#include "analyses/time_dependent_sm.h"
#include "analyses/eqtest/eq_test_state.h"
#include "analyses/equilibrium/single_species.h"
#include "analyses/timetoeq/speed_step_optimizer.h"
#include "analyses/timetoeq/time_to_eq_params.h"
#include "app/app_globals.h"
#include "app/data_file_paths.h"
#include "app/preferences.h"
#include "app/xla_app.h"
#include "distributions/conti_fit.h"
#include "distributions/conti_globals.h"
#include "distributions/conti_run.h"
#include "distributions/ctot_movie.h"
#include "distributions/distribution_integration.h"
#include "fegrid/buffer_sedimentation.h"
#include "fitting/parameter_text.h"
#include "fegrid/global_grid.h"
#include "fegrid/global_grid.h"
#include "fegrid/hetero_assoc.h"
#include "distributions/distribution_result.h"
#include "distributions/hydrodynamics.h"
#include "distributions/peak_information.h"
#include "distributions/prior_probabilities.h"
#include "distributions/s_grid.h"
#include "distributions/step_profiles.h"
#include "fegrid/buffer_sedimentation.h"
#include "fegrid/inhomogeneous_solvent.h"
#include "fegrid/propagators.h"
#include "fegrid/interacting_coefficients.h"
#include "models/model_evaluation.h"
#include "lamm/lamm_globals.h"
#include "distributions/lamm_solution_store.h"
#include "distributions/max_entropy.h"
#include "distributions/monte_carlo.h"
#include "distributions/neq_builders.h"
#include "distributions/neq_threads.h"
#include "distributions/distribution_result.h"
#include "distributions/prior_probabilities.h"
#include "distributions/root_finders.h"
#include "distributions/regularization.h"
#include "distributions/normal_equations.h"
#include "fitting/error_contours.h"
#include "fitting/fit_globals.h"
#include "fitting/linear_parts.h"
#include "fitting/marquardt.h"
#include "fitting/serial_fit.h"
#include "fitting/synthetic_data.h"
#include "models/model_evaluation.h"
#include "models/model_globals.h"
#include "fegrid/loading_cell.h"
#include "fegrid/element_quadrature.h"
#include "fegrid/densgrad_dialog.h"
#include "numerics/linear_algebra.h"
#include "numerics/nrutil.h"
#include "platform/win.h"
#include "plot/error_box.h"
#include "plot/key_polling.h"
#include "plot/mouse_tracker.h"
#include "plot/plot_fonts.h"
#include "plot/cwinplot.h"
#include "plot/progress_line.h"
#include "plot/sounds.h"
#include "scandata/data_menu.h"
#include "scandata/fringe_jump_tools.h"
#include "scandata/mouse_actions.h"
#include "scandata/noise_grid.h"
#include "scandata/realtime_update.h"
#include "scandata/rotor_speed_profile.h"
#include "scandata/scan_data.h"
#include "scandata/scan_file.h"
#include "scandata/scan_list.h"
#include "scandata/scan_loading.h"
#include "scandata/scratch_tracking_tool.h"
#include "scandata/tool_plots.h"
#include "scandata/wiener_settings.h"
#include "tools/dls/dls_data.h"
#include "tools/dls/dls_kernels.h"
#include "lamm/lamm_globals.h"
#include "tools/fluorescence/file_name_tables.h"
#include "tools/fluorescence/fluorescence_options.h"
#include "tools/fluorescence/nonlinear_detection.h"
#include "tools/exports/xp_export.h"

namespace {

// The values some globals had at the start, put back on demand. Pointers are
// kept as the null (or the static storage) they start with: what they own is
// released before they are put back.
class StartValues {
public:
    // Records x's value now and adds a restorer that writes it back. x is captured by reference,
    // so it must live as long as this StartValues, as a global does. Keeping the same object twice
    // adds two restorers; in one recording pass both hold the same value.
    template <class T>
    void keep(T& x)
    {
        // Trivially copyable types, which include plain arrays and POD records, are saved as raw
        // bytes. sizeof x covers a whole array, so a char[N] buffer comes back as all N bytes and
        // not only up to its terminator.
        if constexpr (std::is_trivially_copyable_v<T>) {
            // The byte copy moves into the restorer lambda by value capture, so it outlives this
            // call and every later restore can reuse it.
            std::vector<unsigned char> bytes(sizeof x);
            std::memcpy(bytes.data(), &x, sizeof x);
            // The bytes go back over x with no constructor or assignment, so a pointer returns as
            // the same address it held and what it points at is neither copied nor freed here.
            // Bitwise equal also means a double holding NaN or -0.0 comes back exactly.
            restorers.push_back([&x, bytes] { std::memcpy(&x, bytes.data(), sizeof x); });
        } else {
            // Other types are copy-constructed into the lambda when kept and copy-assigned back on
            // restore, so they need both operations; a type that owns resources gets its start
            // value back through its own assignment operator.
            restorers.push_back([&x, saved = x] { x = saved; });
        }
    }
    // The n elements that p points at (static storage behind a global pointer).
    template <class T>
    void keepElements(T* p, int n)
    {
        // Copies the n elements at p now. Both p and the copy are captured by value, so a restore
        // writes into the storage p pointed at when kept, even if the global pointer has since
        // been moved elsewhere.
        std::vector<T> saved(p, p + n);
        restorers.push_back([p, saved] { std::copy(saved.begin(), saved.end(), p); });
    }
    // Runs the restorers in the order they were kept. Each writes a fixed value, so the order only
    // matters where two restorers touch the same bytes, and then the later one wins.
    void restore() const
    {
        // The list is not consumed, so every reset replays the same values recorded once.
        for (const auto& r : restorers) r();
    }

private:
    // One callable per kept object or element range, filled only by keep and keepElements.
    std::vector<std::function<void()>> restorers;
};

// ---------------------------------------------------------------- scan data set

void keepScanDataGlobals(StartValues& s)
{
    // The count and every pointer of the loaded scan set are kept as values only. releaseScanData
    // runs before the restore, so the pointers still hold the test's allocations when they are
    // freed, and only then are the start values written back.
    s.keep(nScans);
    s.keep(ppScanFileName);
    s.keep(pScanHeaders);
    s.keep(pScanPoints);
    s.keep(ppRadius);
    // Per-scan arrays and the view and curve pointers after them are kept at the top level only;
    // the rows and objects they reach are not saved.
    s.keep(ppSignal);
    s.keep(ppThirdColumn);
    s.keep(ppFit);
    s.keep(ppModelPart);
    s.keep(ppResidual);
    s.keep(pScanTimeOrder);
    s.keep(pFitFirstIndex);
    s.keep(pFitLastIndex);
    s.keep(ppRadiusVec);
    s.keep(ppSignalVec);
    s.keep(ppFitVec);
    s.keep(ppResidualVec);
    s.keep(ppThirdColumnVec);
    s.keep(ppSignalCurve);
    s.keep(ppFitCurve);
    s.keep(ppResidualCurve);
    s.keep(ppThirdColumnCurve);
    s.keep(pDlsHeaders);
    // The data-type flags come back together, so a type flag set by one test's load is cleared
    // again unless it was set at start.
    s.keep(bAbsorbanceData);
    s.keep(bIntensityData);
    s.keep(bInterferenceData);
    s.keep(bFluorescenceData);
    s.keep(bElectrophoresisData);
    s.keep(bDLSData);
    s.keep(bEquilibriumDataMode);
    s.keep(bMixedDataTypes);
    s.keep(bDataChanged);
    s.keep(fTemperatureK);
    s.keep(fRT);
    s.keep(dSignalPerMgMl);
    s.keep(fRadialResolution);
    s.keep(nLoadEveryNth);
    // pLoadProgress, pRotorSpeedProfile and ppRealtimeFileName are deleted and nulled by
    // releaseScanData; the values kept here are what each gets back afterwards.
    s.keep(pLoadProgress);
    s.keep(fSpikeThreshold);
    s.keep(nScanFilePointsLeftOut);
    // The name and folder buffers from here on go through keep's byte branch when they are arrays,
    // each restored as a whole buffer.
    s.keep(szScanFileProblem);
    s.keep(szScanDrive);
    s.keep(szScanDir);
    s.keep(szScanName);
    s.keep(szScanExt);
    s.keep(szListFilePath);
    s.keep(szNotesPath);
    s.keep(szScanExtra);
    s.keep(szDistCurvePath);
    s.keep(szSideFileFolder);
    s.keep(bLoadFromListDirectory);
    s.keep(szChosenDrive);
    s.keep(szChosenDir);
    // The time-stamp check switch belongs to this set, so a test that turns it on, as the
    // time-stamp tests do, finds it at its start value again after a reset.
    s.keep(bCheckTimeStamps);
    s.keep(ppPendingFileName);
    // The pending file names and their count are recorded in the same pass, so after a reset the
    // count again matches the start list.
    s.keep(nPendingFiles);
    s.keep(pRotorSpeedProfile);
    s.keep(bUsingSpeedSteps);
    s.keep(bSpeedChangesInScans);
    s.keep(bApproachToEqPattern);
    // Noise-grid pointers and counts come from the same recording, so counts and pointers stay in
    // step after a reset.
    s.keep(pNoiseGrid);
    s.keep(nNoiseGridPoints);
    s.keep(ppScanOnNoiseGrid);
    s.keep(bScanOnNoiseGridOwned);
    s.keep(pTINoise);
    s.keep(pRINoise);
    s.keep(pTINoiseSaved);
    s.keep(pTINoiseAux);
    s.keep(pRINoiseSaved);
    s.keep(nNoiseGridFirst);
    s.keep(nNoiseGridLast);
    s.keep(fNoiseGridSum);
    s.keep(fNoiseGridCount);
    // The extra noise arrays are kept as addresses, the triple pointer at its top level only.
    s.keep(pppExtraNoiseScan);
    s.keep(ppExtraNoiseProfile);
    s.keep(ppExtraNoiseAmplitude);
    s.keep(pExtrapolation1);
    s.keep(pExtrapolation2);
    s.keep(pExtrapolation3);
    // The extrapolation point count returns with its three array pointers; freeExtrapolationArrays
    // in releaseScanData runs first.
    s.keep(nExtrapolationPoints);

    // the Data menu's selection, file names and tool settings
    s.keep(szOpenFileNames);
    s.keep(szXpFileName);
    s.keep(szSelDrive);
    s.keep(szSelDir);
    s.keep(szSelName);
    s.keep(szSelExt);
    s.keep(szFitFileTemplate);
    // Tool settings a dialog may change during a test, such as the scratch-tracking and Wiener
    // skew values, return to their start values.
    s.keep(fTrackScratchWindowWidth);
    s.keep(fTrackScratchRandomShift);
    s.keep(fTrackScratchRmsdPrecision);
    s.keep(nFringeJumpWindowPoints);
    s.keep(fScratchJumpCheckDistance);
    s.keep(bWienerSkewing);
    s.keep(fWSkew);
    s.keep(bWSkewFloating);
    s.keep(fWSkewSignalPerMgMl);

    // the realtime update of files
    s.keep(bRealtimeStopping);
    // The realtime polling state, its counters, the file-number range and the change record all
    // come back from the start recording.
    s.keep(nRealtimeTimerId);
    s.keep(nRealtimeTimerMs);
    s.keep(nRealtimeMaxFilesAtOnce);
    // The file-number limits are restored as numbers; the name list behind ppRealtimeFileName is
    // freed by releaseScanData before its pointer comes back.
    s.keep(nRealtimeMaxFileNumber);
    s.keep(ppRealtimeFileName);
    s.keep(nRealtimeFirstNumber);
    s.keep(nRealtimeLastNumber);
    s.keep(nRealtimeLastPolled);
    s.keep(bRealtimeForceReload);
    s.keep(bRealtimeNoAutoRange);
    s.keep(bRealtimeTemperatureWarned);
    s.keep(bRealtimeLoadAllCells);
    s.keep(stLastChange);
    s.keep(szRealtimeFileList);
}

// The mouse-action registry goes as a whole: a fresh process makes it with
// its first main window.
void releaseMouseActions()
{
    // Nothing to do when no registry exists.
    if (!mouseActions) return;
    // Active actions are ended while every action object still exists, before any of them is
    // deleted.
    endActiveMouseActions();
    // Slots 1 through nMouseActions hold the actions: with nMouseActions 3 the loop deletes
    // entries 1, 2 and 3, and slot 0 is not deleted here.
    for (int i = 1; i <= nMouseActions; ++i) delete mouseActions[i];
    delete[] mouseActions;
    // Nulled so a later call returns at the first check instead of deleting the same objects
    // again.
    mouseActions = nullptr;
}

// Frees what the scan globals own at reset time, called before any restore while the pointers
// still hold the test's allocations.
void releaseScanData()
{
    freeScanData();  // the scans, their views, noise arrays and main plots
    freeScanFileList();
    freeExtrapolationArrays();
    // Deleting a null pointer is a no-op in C++, so a test that made no profile, progress object
    // or realtime list passes through unchanged; each pointer is nulled after its delete so a
    // second release does not delete it again.
    delete pRotorSpeedProfile;
    pRotorSpeedProfile = nullptr;
    delete pLoadProgress;
    pLoadProgress = nullptr;
    // The realtime list was made as an array, so it is released with delete[].
    delete[] ppRealtimeFileName;
    ppRealtimeFileName = nullptr;
}

// ---------------------------------------------------------------- main window and application

void keepAppGlobals(StartValues& s)
{
    s.keep(bBatchMode);
    // szWindowTitle holds the caption the tests compare against; restoring it means a test that
    // loads nothing sees the start caption rather than the previous test's.
    s.keep(szWindowTitle);
    s.keep(bModelComputed);
    s.keep(bRealtimeUpdate);
    s.keep(bRealtimeError);
    s.keep(bAutoLoadMultiSpeed);
    s.keep(bLoadFromList);
    s.keep(bWindowPainted);
    s.keep(nLastPlotUpdate);  // the refresh throttle: each test starts its clock at 0
    s.keep(bPlotUpdated);
    s.keep(bSound);
    s.keep(bAbortRequested);
    s.keep(bResultsWritten);
    s.keep(bRepaintAfterCalc);
    s.keep(szTempDir);
    s.keep(bDiagnosticsLamm);
    s.keep(bDiagnosticsThreads);
    s.keep(nLammThreads);
    s.keep(fFitLeftLim);
    s.keep(fFitRightLim);
    s.keep(fExtrapolationDistanceFactor);
    s.keep(nPolynomOrder);
    // Column and spike settings the loaders read are restored, so a file format chosen in one test
    // does not carry into the next.
    s.keep(bSetNColumns);
    s.keep(nDataColumns);
    s.keep(bDontLoadSpikes);
    s.keep(fSpikeLevel);
    s.keep(fSpikeThresholdFDS);
    s.keep(bOldFilenameConvention);
    s.keep(szSoundError);
    s.keep(szSoundInfo);
    s.keep(szSoundQuestion);
    s.keep(szSoundFitDone);
    s.keep(szSoundHi);
    s.keep(szSoundBye);
    s.keep(szSoundOk);
    s.keep(szSoundBeer);
    // The main plots are kept as pointers only; the plot objects go with the scan data through
    // freeScanData before these values are written back.
    s.keep(pDataPlot);
    s.keep(pResidualsPlot);
    s.keep(pResidualsBitmapPlot);
    s.keep(nClientWidth);
    s.keep(nPlotTop);
    s.keep(nPlotBottom);
    s.keep(nResidPlotTop);
    s.keep(nResidPlotBottom);
    s.keep(nClientHeight);
    s.keep(bDiagnostics);
    s.keep(bDisplayFlag210);
    s.keep(bKeepPlotLayout);
    s.keep(bShowParameterText);
    s.keep(bErrorPropagationToSw);
    s.keep(bRealtimeAutoAdjustRange);
    s.keep(bProgressTick);
    s.keep(bShowResiduals);
    s.keep(bShowResidualsBitmap);
    s.keep(bShowResidualsHistogram);
    // The zoom window and level come back with the plot layout values, so each test starts
    // unzoomed if the start was.
    s.keep(fZoomXMin);
    s.keep(fZoomXMax);
    s.keep(fZoomYMin);
    s.keep(fZoomYMax);
    s.keep(nZoomLevel);
    s.keep(pAdHocPlotOwner);
    s.keep(pAdHocWinPlot);
    s.keep(nHitScan);
    s.keep(nHitResidualScan);
    s.keep(szRealtimeStatus);
    s.keep(szRealtimeChecked);
    s.keep(szStatusText);
    s.keep(bShowStatusText);
    s.keep(pAuxPlot);
    // Each loop takes a global's address and keeps *pp, which binds keep's reference to the global
    // itself rather than to the loop variable, so the restorer still writes the right object after
    // the temporary list is gone.
    for (float** pp : {&pAuxArray1, &pAuxArray2, &pAuxArray3, &pAuxArray4, &pAuxArray5, &pAuxArray6, &pAuxArray7,
                       &pAuxArray8, &pAuxArray9, &pAuxArray10})
        s.keep(*pp);
    s.keep(nAuxArrayLength);
    for (CVector** pp : {&pAuxVector1, &pAuxVector2, &pAuxVector3, &pAuxVector4, &pAuxVector5, &pAuxVector6,
                         &pAuxVector7, &pAuxVector8, &pAuxVector9, &pAuxVector10})
        s.keep(*pp);
    for (CCurve** pp : {&pAuxCurve1, &pAuxCurve2, &pAuxCurve3, &pAuxCurve4, &pAuxCurve5, &pAuxCurve6, &pAuxCurve7,
                        &pAuxCurve8, &pAuxCurve9})
        s.keep(*pp);
    s.keep(bAuxPlotShown);
    s.keep(bAuxPlotFlag2);
    s.keep(pTosePlot);
    // The time-to-equilibrium plot arrays, vectors and curves are kept as addresses, like the
    // auxiliary ones above.
    for (float** pp : {&pToseArray1, &pToseArray2, &pToseArray3, &pToseArray4, &pToseSpeedTimes, &pToseSpeedValues})
        s.keep(*pp);
    for (CVector** pp : {&pToseVector1, &pToseVector2, &pToseVector3, &pToseVector4, &pToseVector5, &pToseVector6,
                         &pToseVector7, &pToseVector8, &pToseVector9, &pToseVector10})
        s.keep(*pp);
    for (CCurve** pp : {&pToseCurve1, &pToseCurve2, &pToseCurve3, &pToseCurve4, &pToseCurve5, &pToseCurve6})
        s.keep(*pp);
    s.keep(nToseSteps);
    s.keep(nTosePoints);
    s.keep(bMultiThreaded);
    s.keep(nNEQThreads);
    s.keep(bFlagStrongGradients);
    s.keep(fGradientLimit);
    s.keep(bWizardMessages);
    s.keep(bScanColorFromTime);
    // The threshold the time-stamp factor is compared against comes back too, so a test that
    // changes it cannot move the boundary for the tests after it.
    s.keep(dTimeStampThreshold);
    s.keep(bUseIntegrationRangesFile);
    s.keep(bMarkResidualRanges);
    s.keep(pMarkFirstIndex);
    s.keep(pMarkLastIndex);

    // the application, its files and preferences
    s.keep(nCommandLineArgs);
    s.keep(ppCommandLineArgs);
    // runParameters and defaultPreferences take whichever branch of keep their type selects: raw
    // bytes when trivially copyable, otherwise a saved copy assigned back.
    s.keep(runParameters);
    s.keep(bHaveRunParameters);
    s.keep(nProgramExitCode);
    s.keep(szRunSummary);
    // The main-window pointer is restored as a value; no function in this file frees the window.
    s.keep(pMainWindow);
    s.keep(defaultPreferences);
    s.keep(szLastDataDir);
    // Each path buffer decays to a char pointer here, so keepElements saves the first 260 chars of
    // it and writes those same 260 back on restore, terminator and trailing bytes included.
    for (char* sz : {szProgramDir, szWorkDir, szDrellixExePath, szPlokaExePath, szParamsIniPath, szLastDirIniPath,
                     szLammParamsIniPath, szSimAppEqParamsIniPath, szDNonidPath, szSNonidPath, szDensityTablePath,
                     szViscosityTablePath, szBoundaryFractsPath, szNonIdCtotTablePath, szMofsPath,
                     szWormChainMofsPath, szIntegrRangeFilePath, szIntegrRangeFilePath2, szPlot3dExePath,
                     szMovieExePath, szDataFitResExePath, szDataFitResDistExePath, szSizeShapeExePath,
                     szStructureExePath})
        s.keepElements(sz, 260);
    s.keep(bHavePlot3dExe);
    s.keep(bHaveMovieExe);
    s.keep(bHaveDataFitResExe);
    s.keep(bHaveDataFitResDistExe);
    s.keep(bHaveSizeShapeExe);
    s.keep(bHaveStructureExe);
}

// Only the side-result and tool plots go here; the main plots are freed with the scan data.
void releaseAppData()
{
    releaseResultArrays();         // the side-result plot of the tools
    showToolPlot(nullptr, nullptr);  // and a tool's ad hoc plot
}

// ---------------------------------------------------------------- models, fitting, analyses

void keepModelGlobals(StartValues& s)
{
    s.keep(fMeniscus);
    s.keep(fBottom);
    // the vector and the species rows, allocated at start and kept for the run
    s.keep(nSpecies);
    // The parameter vectors are kept twice: the pointer, and through keepElements indices 0
    // through nParams of what it points at. nParams is read once, when recording, so the element
    // count is the one at start.
    s.keep(pParamValue);
    s.keepElements(pParamValue, nParams + 1);
    s.keep(pParamFloat);
    s.keepElements(pParamFloat, nParams + 1);
    // Index 0 through 4 of each species row is saved before the row pointers themselves are kept
    // below; keepElements has already captured each row's address, so the order of the two kinds
    // of keep does not change what is restored.
    for (int* p : {pSpeciesIncluded, pSpeciesConcFloat, pSpeciesMwFloat, pSpeciesSFloat, pSpeciesExtraFloat})
        s.keepElements(p, 5);
    for (float* p : {pSpeciesConc, pSpeciesMw, pSpeciesS, pSpeciesExtra}) s.keepElements(p, 5);
    for (int** pp : {&pSpeciesIncluded, &pSpeciesConcFloat, &pSpeciesMwFloat, &pSpeciesSFloat, &pSpeciesExtraFloat})
        s.keep(*pp);
    for (float** pp : {&pSpeciesConc, &pSpeciesMw, &pSpeciesS, &pSpeciesExtra}) s.keep(*pp);
    s.keep(bFitRINoise);
    s.keep(bAlgebraicBaseline);
    s.keep(bAlgebraicConcentrations);
    s.keep(bFitBaseline);
    s.keep(fBaseline);
    // The model constants are loose floats and ints, each kept through its address as in the
    // auxiliary loops.
    for (float* f : {&fModelConst20, &fModelConst21, &fModelConst22, &fZoneLamellaWidth, &fStartTime,
                     &fSynthBoundaryPos, &fOverlayFrac1, &fNonidealConc2, &fNonidealS2, &fNonidealD2, &fOverlayFrac2,
                     &fNonidealConc3, &fNonidealS3, &fNonidealD3, &fOverlayFrac3, &fNonidealKs, &fNonidealKd,
                     &fSAMonomerMorD, &fSAOligomerMorD, &fSAOligomerMorD2, &fSALog10Ka, &fSALog10Ka2, &fSAMonomerS,
                     &fSAOligomerS, &fSAOligomerS2, &fSATotalConc, &fElectrophoresisLength, &fHydration})
        s.keep(*f);
    for (int* n : {&nFitModelConst20, &nFitModelConst21, &nFitModelConst22, &bFitLamellaWidth, &nFitSynthBoundaryPos,
                   &nFitOverlayFrac1, &nFitNonidealConc2, &nFitNonidealS2, &nFitNonidealD2, &nFitOverlayFrac2,
                   &nFitNonidealConc3, &nFitNonidealS3, &nFitNonidealD3, &nFitOverlayFrac3, &nFitNonidealKs,
                   &nFitNonidealKd, &nFitSAMonomerMorD, &nFitSALog10Ka, &nFitSALog10Ka2, &nFitSAMonomerS,
                   &nFitSAOligomerS, &nFitSAOligomerS2, &nFitSATotalConc})
        s.keep(*n);
    s.keep(bFitT0);
    s.keep(bSpecies1Nonideal);
    s.keep(bParamsAccepted);
    s.keep(bFitFirstScanScale);
    s.keep(bVaryMeniscusWarned);
    s.keep(bUserMeniscusBottomRange);
    s.keep(bElectrophoresisLoadRequest);

    // the Lamm equation settings
    s.keep(fAutoAlgorithmNormS);
    s.keep(bShutOffBackDiffusion);
    s.keep(dBackDiffusionLevel);
    s.keep(bAutoDynamicGridSize);
    s.keep(nDefaultGridSize);
    s.keep(fPointsPerSigma);
    s.keep(nDynGridUpperLimit);
    s.keep(nDynGridLowerLimit);
    // The Lamm equation switches are plain flags and numbers, restored bytewise.
    s.keep(bTimesFromW2t);
    s.keep(bAutoFEAlgorithm);
    s.keep(bFixedTimestep);
    s.keep(bClaverie);
    s.keep(bMovingHat);
    s.keep(bAutoSGrid);
    s.keep(dSGrid);
    s.keep(fTolerance);
    s.keep(dMaxDcOverC);
    s.keep(fAutoAlgorithmNormSOptimized);
    s.keep(bOptimizeGridSpacing);
    s.keep(bExperimentalInitialDistribution);
    s.keep(bTruncateGrid);
    s.keep(dTruncateLevel);
    s.keep(bSimTimeResolution);
    s.keep(bCheckRotorAcceleration);
    s.keep(dSpeedStepDShutoff);
    s.keep(bRampRotorSpeed);
    s.keep(bConstantInitialDistribution);
    // The initial-scan header is a record, restored whole by whichever branch of keep its type
    // selects.
    s.keep(hdrInitialScan);
    s.keep(bUseInitialData);
    s.keep(bGeometryLinear);
    s.keep(bGeometryExternalLoadingCell);
    s.keep(bGeometryReserved);
    s.keep(bElectrophoresis);
    s.keep(bHinderedBaxter);
    s.keep(fWienerSkewMax);
    s.keep(fWienerSkewMaxAt);
    s.keep(nWienerSkewMaxScan);
    s.keep(fBufferDensity);
    s.keep(RELVISCOSITY);
    s.keep(VBAR);
    s.keep(fVbarRho);
    s.keep(fVbarTransform);
    s.keep(fMaxMeniscus);
    s.keep(fMinMeniscus);
    s.keep(fMaxBottom);
    s.keep(fMinBottom);
    s.keep(bFitBottom);
    s.keep(bFitMeniscus);
    s.keep(bUseMolarMass);
    for (unsigned char* b :
         {&bModelContinuous, &bModelDiscreteSpecies, &bModelDlsCumulants, &bModelCS, &bModelCSOneDiscreteM, &bModelCSOneDiscreteD,
          &bModelCSFf0, &bModelCSFf0OneDiscrete, &bModelNonidealCS, &bModelHinderedCS, &bModelCSFlotation,
          &bModelCSLinearRods, &bModelHybridCSLsgs, &bHybridWithDiscrete, &bModelCSInvariantD,
          &bModelCSWithMsTable, &bModelCSConformationalChange, &bModelCSWormlikeChain,
          &bModelCSFixFf0FloatingVbar, &bModelCSBimodalFf0OneDiscrete, &bModelCSBimodalFf0, &bModelCSScalingLaw,
          &bModelFMScalingLaw, &bModelCMVbarM, &bModelLsgs, &bModelLsgsOneDiscrete, &bModelElectrophoresisCV,
          &bBufferMismatch, &bAutoLoadLsgMode})
        s.keep(*b);
    for (unsigned char* b : {&bModelZone, &bModelZoneLsgs, &bModelLsgv, &bModelDlsRh, &bModelDlsRhTime, &bModelDlsD,
                             &bFMScalingNoDiffusion, &bModelCommandRebuild, &bSimRadialResolution,
                             &bFlotationDFromRadius})
        s.keep(*b);
    s.keep(dHybridSwitchS);
    // fZoneLamellaWidth is also in the list above; both restorers hold the same start value, so
    // the second write changes nothing.
    s.keep(fZoneLamellaWidth);
    s.keep(fScanVelocity);
    s.keep(fConvolutionRange);
    s.keep(dPowerLawA);
    s.keep(dPowerLawB);
    s.keep(dVbarMOffset);
    s.keep(dVbarMIncrement);
    s.keep(nVbarMScale);
    s.keep(fScalingKs);
    s.keep(fScalingBs);
    s.keep(fFlotationSpeciesD);
    s.keep(fWormMonomerMw);
    s.keep(fWormPersistenceLength);
    s.keep(fWormCrossSection);
    s.keep(fWormHydration);
    s.keep(bExtrapolateAreaFractions);
    s.keep(bSyntheticDistNormalized);
    // The distribution path buffer is restored whole as an array.
    s.keep(szDistribPath);
    s.keep(bInhomogeneousSolvent);
    s.keep(bCompressibleSolvent);
    s.keep(dSolventCompressibility);
    s.keep(fGradientBufferDensity);
    s.keep(fGradientBufferViscosityRef);
    s.keep(dLammS);
    s.keep(dLammD);

    // linear parts of the discrete species
    s.keepElements(pSpeciesConc, 5);
    s.keep(fSpeciesAmplitude);
    s.keep(bAlgebraicConcentrations);
    s.keep(bModelConstantSignal);
    s.keep(nFirstModelScan);
    s.keep(bFitBufferSignal);
    s.keep(dBufferSignal);
    for (unsigned char* b : {&bModelMonomerDimer, &bModelMonomerTrimer, &bModelSelfAssoc124, &bModelSelfAssoc148,
                             &bModelNonidealSingle, &bModelNonidealMultiple, &bModelHeteroAssociation,
                             &bModelDlsRhTime})
        s.keep(*b);
    s.keep(nActiveSpecies);
    // Five entries of the active-species list, written back to the address it had when recorded.
    s.keepElements(pActiveSpecies, 5);

    s.keep(bFitTINoise);
    s.keep(bFitRunning);
    s.keep(bSerialFitRunning);
    s.keep(bSerialFitKeepData);
    // the serialised fits
    for (unsigned char* b : {&bSerialMonteCarlo, &bSerialPlokaMode, &bSerialFromListOfLists}) s.keep(*b);
    s.keep(serialRanges);
    s.keep(nSerialRanges);
    s.keep(szSerialDataDir);
    s.keep(szSerialWatchFile);
    s.keep(bGeneratingSeries);
    s.keep(bStopFit);
    s.keep(bSimulateBeyondLastScan);
    s.keep(bSMWindowFit);
    s.keep(nSMFirstScan);
    s.keep(nSMLastScan);
    s.keep(bSimplexStarted);
    s.keep(nFitSteps);
    s.keep(nStepSimCount);
    s.keep(nSimCount);
    s.keep(fBestRmsd);
    s.keep(fShownBestRmsd);
    s.keep(bSimulatedAnnealing);
    s.keep(SAmaxTemp);
    s.keep(nSANumberOfTemps);
    s.keep(nSAItMax);
    s.keep(fSATemperature);
    // The annealing seed returns to its start value, so every test that anneals begins from the
    // same seed.
    s.keep(nAnnealingSeed);
    s.keep(fNumFitPoints);
    s.keep(szModelParamLines);
    s.keep(szModelParamPrintLines);
    s.keep(bSuppressFitParamDisplay);
    // the optimiser state of the fits
    for (unsigned char* b : {&bSimplex, &bMarquardLevenbergMin, &bSAFinalML, &bAnnealFinalSimplex, &bSaveBestParams,
                             &bFitStoppedByUser})
        s.keep(*b);
    for (float* f : {&fSimplexRandomization, &fRememberedMeniscus, &fRememberedBottom, &fGridMeniscusRef,
                     &fGridBottomRef})
        s.keep(*f);
    // Marquardt test values and its step sizes: doubles restored bytewise, the step pointers as
    // addresses.
    for (double* d : {&dMLTestRmsd, &dMLTestPoints, &dMLLambda}) s.keep(*d);
    s.keep(pMLRelStep);
    s.keep(pMLAbsStep);
    for (int* n : {&nContiPosMeniscus, &nContiPosBottom, &nContiPosLamella, &nContiPosNonidealKs,
                   &nContiPosNonidealKd, &nContiPosFrictionalRatio})
        s.keep(*n);
    // the buffer-mismatch and gradient settings the fits pack
    for (double* d : {&dBufferS, &dBufferD, &dBufferMb, &dBufferMeniscusDiff, &dBufferRelConc, &dBufferRefD,
                      &dBufferRefMb, &dBufferRefS})
        s.keep(*d);
    for (unsigned char* b : {&bBufferSignalInReference, &bBufferMismatchSubtracted}) s.keep(*b);
    s.keep(dBufferSignalSign);
    for (unsigned char* b : {&bBufferSignalInSample, &bBufferMeniscusMismatch, &bBufferRefDifferent, &bFitBufferD,
                             &bFitBufferS, &bFitBufferMeniscusDiff, &bFitBufferRelConc, &bFitBufferRefD,
                             &bFitBufferRefS, &bSedimentingCosolute, &bFitVbarInGradient})
        s.keep(*b);
    s.keep(fGradientVbar);

    s.keep(pContiNonid);
    s.keep(bSGridLimitsAccepted);
    s.keep(bExportMatrices);
    s.keep(bBoundaryAnalysisMode);
    // the parameters of the continuous models
    for (float* f : {&fConfChangeM, &fConfChangeSMin, &fConfChangeSMax, &fCsGridTotal, &fDiscreteCompM,
                     &fDiscreteCompS, &fDiscreteCompD, &fBimodalFf0Second, &fBimodalSMin, &fBimodalSMax,
                     &fCVConstantD, &fCSInvariantD, &fLinearRodParam, &fTimeCourseWindow})
        s.keep(*f);
    for (int* n : {&nFitFrictionalRatio, &nFitVbar, &nFitWormPersistenceLength, &nFitScalingKs, &nFitDiscreteCompMorD,
                   &nFitDiscreteCompS, &nFitBimodalSMin, &nFitCVConstantD, &nFitCSInvariantD})
        s.keep(*n);
    s.keep(bKeepLogSGrid);
    s.keep(fRealtimeDistXMin);
    s.keep(fRealtimeDistXMax);

    s.keep(bEquilibriumDiscrete);
    s.keep(bEquilibriumHeteroAssoc);
    s.keep(bExtrapolateAreaFractions);
    s.keep(nBoundaryFractions);
    s.keep(nScansPerLsgSet);
    s.keep(bEqTestMode);
    s.keep(bEqTestPlotShown);
    s.keep(nEqTestSeries);
    s.keep(pEqTestSeriesCount);
    s.keep(nEqTestGroups);
    s.keep(pEqTestGroupNames);
    s.keep(pEqTestGroupFirstScan);
    s.keep(bEqTestAutoLimits);
    s.keep(bMStarMode);
    s.keep(bMStarAllSets);
    // the time-to-equilibrium tool (what it holds is released first)
    s.keep(timeToEqParams);
    s.keep(timeToEqTransfer);
    s.keep(pApproachToEqSim);
    s.keep(fTosePlotRpmScale);
    s.keep(szTimeToEqResultPath);
    s.keep(szTimeToEqBackupPath);
    s.keep(pAppEqConstSim);
    s.keep(pAppEqOptSim);
    s.keep(fAppEqOptDuration);
    s.keep(nAppEqOptSpecies);
    s.keep(pAppEqOptFractions);
    s.keep(pAppEqOptS);
    s.keep(pAppEqOptD);
    s.keep(fAppEqConstTime);
    s.keep(fAppEqOptTime);
    s.keep(bAppEqPenalty);

    // light-scattering models, kernels and their inputs
    s.keep(bModelDlsCumulants);
    s.keep(nSimSpeciesIndex);
    s.keep(bDlsLinearLags);
    s.keep(bAlwaysG2);
    s.keep(dDlsKernelAmplitude);
    s.keep(dDlsCumulant1);
    s.keep(dDlsCumulant2);
    s.keep(dDlsCumulant3);
    // model selection and evaluation
    for (unsigned char* b : {&bModelInteracting, &bModelDlsStokesRadii, &bModelHindered, &bModelCMbInvariantD,
                             &bModelCMPowerLaw, &bModelZoneCS, &bVhwFlotation, &bShowExtrapolationPlot,
                             &bAreaFractionResults, &bTimesFromW2tByModel, &bGridSizeReplaced, &bSilentModelSwitch,
                             &bSuppressRegSwitch, &bCMFromCS, &bFlotationFirstUse, &bNonidealRepulsive,
                             &bNonidealOption2, &bHydrodynamicNonideality, &bNonidealMultiSwitch, &bStickySpheres,
                             &bInvertBand, &bFaxenApproximation, &bDiscretizationWarned, &bSedimentationTimeOffset,
                             &bCosoluteGradient})
        s.keep(*b);
    for (float* f : {&fConfidenceLevelCM, &fNonidealExtinction1, &fNonidealExtinction2, &fNonidealExtinction3,
                     &fFf0Step, &fSpeciesFraction, &fElcOilVolume})
        s.keep(*f);
    s.keep(nLsgRampMode);
    s.keep(nWienerSkewingSetting);
    // the options the parameter file keeps for parts not in this version
    for (unsigned char* b : {&bLoadingOption3, &bCSOption1, &bCSOption2, &bCSOption4, &bCSOption5,
                             &bFlotationOption1, &bFlotationOption2})
        s.keep(*b);
    s.keep(nCSOption6);
    s.keep(nCSOption7);
    // pLammOwnerWindow is also kept by the global-grid subsystem; both recordings happen in the
    // one start pass and hold the same pointer.
    s.keep(pLammOwnerWindow);
    s.keep(nScansPerSMSet);
    s.keep(nExportSpecies);
    s.keep(pExportSpeciesS);
    s.keep(pExportSpeciesM);
    s.keep(bExportPeaksAsSpecies);
}

// ---------------------------------------------------------------- global grid and solvent models

void keepGlobalGridGlobals(StartValues& s)
{
    // The grid size, the allocated size and the allocation flag come back with the array pointers
    // below, so after a reset they again describe the start state together.
    s.keep(nGridPoints);
    s.keep(nGridPointsAllocated);
    s.keep(bGridArraysAllocated);
    // Every grid and matrix-band pointer is kept as an address only; releaseGlobalGrid runs first,
    // then the restore writes back the start addresses.
    for (double** pp : {&pGridRadius, &pGridConc, &pGridConcPrev, &pGridRhs, &pGridConcSnapshot, &pStiffLower,
                        &pStiffDiag, &pStiffUpper, &pMassUpper, &pMassDiag, &pMassLower, &pLhsLower, &pLhsDiag,
                        &pLhsUpper, &pRhsLower, &pRhsDiag, &pRhsUpper, &pTridagGam, &pTridagPivot, &pFeGridRadius,
                        &pLocalS, &pLocalD, &pGridConcTrial, &pCosoluteGridRadius})
        s.keep(*pp);
    s.keep(pMovingHatBlock);
    s.keep(pNonidealBlock);
    s.keep(pHeteroBlock);
    s.keep(pCosoluteBlock);
    s.keep(pNonidealCosoluteBlock);
    s.keep(pHeteroProfileA);
    s.keep(pHeteroProfileB);
    s.keep(pHeteroCurve);
    s.keep(bVariableGridRequest);
    s.keep(dVariableGridStartRadius);
    s.keep(dVariableGridBaseStep);
    s.keep(bVariableGridBuilt);
    s.keep(dTruncationRadius);
    s.keep(nTruncationIndex);
    s.keep(dTruncationStep);
    // Simulation time, step sizes and rotor speed values are plain doubles, restored bit for bit.
    for (double* d : {&dSimTime, &dTimeStep, &dMaxTimeStep, &dMaxDcOverCWork, &dMaxDcOverCLow, &dMaxDcOverCHigh,
                      &dLammDefaultB, &dLammDefaultC, &dMaxRelativeChange, &dStepTargetTime, &dNextScanTime,
                      &dLastFactoredTimeStep, &dOmega, &dOmegaNow, &dAccelerationTime, &dAngularAcceleration,
                      &dMaxAccelTimeStep})
        s.keep(*d);
    for (int* n : {&nTimeStepCount, &bStepToScanTime, &nSimScanIndex, &bMatricesChanged, &bSimulationRunning,
                   &bSimulationError, &bDiscretizationError, &bNonidealityOutOfRange, &nSimOutputMode,
                   &nCosoluteGridAllocated, &nCosoluteGridSize})
        s.keep(*n);
    s.keep(fLastRelativeChange);
    // Run-state flags such as the acceleration and pause switches return to their start values, so
    // no test begins inside another's simulation state.
    for (unsigned char* b : {&bRotorAccelerating, &bHeteroAssocRun, &bBackDiffusionShutOffActive,
                             &bCosoluteArraysAllocated, &bNonidealCosolute, &bSolventParamsConverted})
        s.keep(*b);
    // the A + B <-> AB parameters
    for (float* f : {&fLogAssocK, &fAssocK, &fLoadingA, &fLoadingB, &fSignalCoefA, &fSignalCoefB, &fDiffA, &fDiffB,
                     &fDiffAB, &fSedA, &fSedB, &fSedAB, &fComplexLoading})
        s.keep(*f);
    s.keep(dComplexSignalFactor);
    s.keep(dLastHeteroStep);
    // the A + B <-> AB run and the moving grid it shares
    for (double* d : {&dRunSedA, &dRunSedB, &dRunSedAB, &dRunDiffA, &dRunDiffB, &dRunDiffAB, &dFluxAsymmetry,
                      &dMovingGridT0, &dGridMotionRate, &dNaturalStep, &dGridRatio, &dMovingHatFixedStep,
                      &dProgressTotalAmount})
        s.keep(*d);
    for (unsigned char* b : {&bSimulationPaused, &bHeteroAssocKeys}) s.keep(*b);
    s.keep(bGridSynchronousSteps);
    s.keep(nHeteroInnerPasses);
    s.keep(nHeteroMaxInnerPassesUsed);
    for (double** pp : {&pFreeA, &pFreeB, &pOldA, &pOldB, &pOlderA, &pOlderB, &pFreeATemp, &pFreeBTemp, &pFluxA,
                        &pFluxB, &pComplex, &pHeteroMean, &pHeteroQuotient, &pResidualA, &pResidualB})
        s.keep(*pp);
    s.keep(pJacobianAA);
    s.keep(pJacobianAB);
    s.keep(pJacobianBA);
    s.keep(pJacobianBB);
    s.keep(dHeteroPassTolerance);
    s.keep(pOperA);
    s.keep(pOperB);
    s.keep(pComplexMass);
    s.keep(pComplexOper);
    // the propagators' window and options, and the global-grid road
    s.keep(nFirstActiveIndex);
    s.keep(nLastActiveIndex);
    s.keep(bApplyMeniscusCorrection);
    s.keep(bFullGridActive);
    // fSpeciesFraction, bFaxenApproximation and the flags after it are also kept by the model
    // subsystem; each copy holds the start value, so restoring twice gives the same result.
    for (float* f : {&fGridSpreadSigma, &fFrictionalRatioEstimate, &fDynGridEquidistantSize, &fDynGridGeometricSize,
                     &fDynGridFirstFitRadius, &fSpeciesFraction})
        s.keep(*f);
    for (unsigned char* b : {&bFaxenApproximation, &bInvertBand, &bSedimentationTimeOffset, &bDiscretizationWarned})
        s.keep(*b);
    s.keep(pLammOwnerWindow);
    // the interacting propagators' model constants
    for (double* d : {&dSAKa, &dSAKa2, &dSAKa3, &dAssocK2, &dAssocK3})
        s.keep(*d);
    s.keep(fNonidealKsLinear);
    s.keep(fNonidealKdLinear);
    for (unsigned char* b : {&bNonidealUsesCosoluteData, &bMonomerDimerNonideal, &bAssocTableActive, &bCosolutePreset})
        s.keep(*b);
    // The association table pointer and its hint come back after freeAssociationTable has run in
    // releaseGlobalGrid.
    s.keep(pAssocTable);
    s.keep(nAssocTableHint);
    s.keep(pSNonidTable);
    s.keep(pDNonidTable);
    s.keep(nSNonidTable);
    s.keep(nDNonidTable);
    // the special geometries
    for (double* d : {&dOilDepth, &dTaperStartRadius}) s.keep(*d);
    s.keep(pElementCoefficient);
    // the buffer-mismatch model
    s.keep(bBufferSignalInReference);
    s.keep(dBufferSignalSign);
    s.keep(bBufferMismatchSubtracted);
    s.keep(bBufferInterferenceNoted);
    s.keep(nBufferGridPoints);
    // A result record, restored whole through keep.
    s.keep(gBufferRunResult);
    // the inhomogeneous solvent
    for (unsigned char* b : {&bAddWaterCompressibility, &bPlotCosolute, &bSaveCosolute, &bDensgradTruncationNoted,
                             &bDensgradCosoluteNoted, &bDensgradCompressibleNoted})
        s.keep(*b);
    // Cosolute settings and solvent coefficient counts are restored with the coefficient array
    // pointers beside them.
    for (double* d : {&dCosoluteS, &dCosoluteD, &dCosoluteLoading, &dCosoluteTime}) s.keep(*d);
    for (float* f : {&fGradientBufferViscosity, &fVbarWithSolvation, &fDensgradSavedVbar, &fDensgradSavedSMin})
        s.keep(*f);
    for (double** pp : {&pDensityCoeffs, &pViscosityCoeffs, &pSolventFactorV, &pSolventFactorB, &pCosoluteOnGrid,
                        &pSolventDensityOnGrid})
        s.keep(*pp);
    for (int* n : {&nDensityCoeffs, &nViscosityCoeffs, &nSolventFactorPoints}) s.keep(*n);
    s.keep(szDensityTableFile);
    s.keep(szViscosityTableFile);
    s.keep(szSNonidTableFile);
    s.keep(szDNonidTableFile);
}

// The grid subsystem's free functions run in a fixed sequence, each while the grid globals still
// hold the test's values, since no restore runs until every release is done.
void releaseGlobalGrid()
{
    freeAssociationTable();
    freeRadialGridArrays();
    freeSolverWorkBlock();
    freeGeometryElementRows();
    freeBufferGridArrays();
    freeInhomogeneousSolventArrays();
}

// Frees the serial series, the export vectors, the mean-field data and the approach-to-equilibrium
// tool while the model globals still describe them.
void releaseModelData()
{
    freeSerialSeries();
    // free_vector from nrutil takes the index range of the allocation; here it is 1 through
    // nExportSpecies as it stands now, before the restore brings back the start count.
    free_vector(pExportSpeciesS, 1, nExportSpecies);
    free_vector(pExportSpeciesM, 1, nExportSpecies);
    // Both pointers are nulled in one chained assignment, so they no longer name freed memory
    // before their start values come back.
    pExportSpeciesS = pExportSpeciesM = nullptr;
    forgetMeanFieldCtotData();
    releaseApproachToEq();  // its simulations, result plots, parameter vector and history profile
}

// ---------------------------------------------------------------- the M* screens

void keepMStarGlobals(StartValues& s)
{
    for (unsigned char* b : {&bMStarCMSmoothing, &bMStarAskCMSmoothing, &bMStarAskMwRange, &bMStarArraysRenewed,
                             &bMwappVsSignal, &bMwappFromDcDr, &bMeniscusSignalFixed, &bMStarDragA, &bMStarDragB})
        s.keep(*b);
    // The M* smoothing orders, button counts and saved plot edges are ints restored bytewise.
    for (int* n : {&bNegativeMStar, &nLnCSmoothHalfWidth, &nLnCSmoothOrder, &nMeniscusExtrapOrder,
                   &nMwappSmoothHalfWidth, &nBottomExtrapOrder, &nSavedPlotTop, &nSavedPlotBottom, &nMStarButtons,
                   &nMStarButtonBase, &nMStarSets})
        s.keep(*n);
    // The fit ranges are records copied back whole, their vector pointers beside them as
    // addresses.
    s.keep(meniscusFitRange);
    s.keep(bottomFitRange);
    s.keep(pMeniscusFitRangeVec);
    s.keep(pBottomFitRangeVec);
    // The M* screens stand in for the data plot; releaseMStarScreens runs first in the table,
    // while these pointers still hold the test's values.
    s.keep(pSavedDataPlot);
    s.keep(pMStarPlotA);
    s.keep(pMStarPlotB);
    s.keep(pMStarPlotC);
    s.keep(pMStarPlotD);
    s.keep(mStarYMin);
    s.keep(mStarYMax);
    s.keep(pMStarButtons);
    s.keep(pMStarSets);
    s.keep(fRmsd);
}

// Leaving the screens puts the data plot back, which the scan data then free;
// the per-set data left by a model-selection reset go with them.
void releaseMStarScreens() { mStarFreeScreenPlots(nullptr); }

// ---------------------------------------------------------------- classical velocity analyses

void keepBoundaryAnalysisGlobals(StartValues& s)
{
    s.keep(bNonOverlappingSets);
    s.keep(bFitBoundaryFractions);
    s.keep(nVhwFractions);
    s.keep(dLsgOmega2);
    // Set times and the per-set arrays are kept as addresses and counts; releaseBoundaryAnalyses
    // runs before they are written back.
    s.keep(pSetTimes);
    s.keep(ppSetFractionS);
    s.keep(nLsgSets);
    s.keep(fLoadingConcentration);
    s.keep(ppSetLsgDistributions);
    s.keep(nSetLsgDistributions);
    s.keep(pSetLsgGrid);
    s.keep(ppSetLsgCurves);
    s.keep(fLsgMaxS);
    // Triple and double pointers are kept at the top level only; the rows they reach are not
    // saved.
    for (float*** pp : {&ppFractionRadius, &ppModelBoundaryRadius, &ppFractionS}) s.keep(*pp);
    for (float** pp : {&pPlateauHeight, &pFractionIntercept, &pFractionSlope}) s.keep(*pp);
    s.keep(pAreaFractionPlot);
    s.keep(nPlotSets);
    // time-dependent s and M
    s.keep(nSMScans);
    s.keep(bSMGrowing);
    for (float** pp : {&pSMTime, &pSMMolarMass, &pSMSValue}) s.keep(*pp);
    s.keep(pSMPlot);
}

// Two free calls, boundary analyses then time-dependent s and M, second in the release table after
// the M* screens.
void releaseBoundaryAnalyses()
{
    freeBoundaryAnalyses();
    freeTimeDependentSM();
}

// ---------------------------------------------------------------- equilibrium series, test and fit

void keepEqTestGlobals(StartValues& s)
{
    // The equilibrium test's series, include lists and curves are kept as addresses and counts;
    // releaseEqTestState is the subsystem's release in the table.
    s.keep(ppEqTestSeriesScans);
    s.keep(pEqTestFirstPoint);
    s.keep(pEqTestLastPoint);
    s.keep(pEqTestInclude);
    s.keep(pEqTestAtLatestSpeed);
    s.keep(dEqTestTopSpeed);
    s.keep(bEqTestSingleCell);
    s.keep(nEqTestSingleCellNumber);
    s.keep(pEqTestExcludedCell);
    s.keep(pEqTestExcludedWavelength);
    s.keep(nEqTestExcluded);
    s.keep(pEqTestIncludedCell);
    s.keep(pEqTestIncludedWavelength);
    s.keep(nEqTestIncluded);
    s.keep(bSeriesGroupingOnly);
    s.keep(bEqTestSeriesSelected);
    s.keep(nEqTestShownSeries);
    s.keep(pEqTestPlot);
    s.keep(bEqTestCurvesAllocated);
    s.keep(nEqTestCurveSeries);
    s.keep(pEqTestDiffCount);
    s.keep(nEqTestRangeLength);
    // auto* deduces one pointer type from each list, so a list holds globals of a single type;
    // keep binds to the global each address names.
    for (auto* pp : {&ppEqTestRmsd, &ppEqTestTimeDiff, &ppEqTestDiffRadius, &ppEqTestDiffSignal, &ppEqTestRelRadius,
                     &ppEqTestRelSignal})
        s.keep(*pp);
    for (auto* pp : {&ppEqTestRmsdVec, &ppEqTestTimeDiffVec, &ppEqTestDiffRadiusVec, &ppEqTestDiffSignalVec,
                     &ppEqTestRelRadiusVec, &ppEqTestRelSignalVec})
        s.keep(*pp);
    for (auto* pp : {&ppEqTestRmsdCurve, &ppEqTestDiffCurve, &ppEqTestRelCurve}) s.keep(*pp);
    s.keep(pEqTestLastRmsd);
    s.keep(bEqTestCaptureDiff);
    s.keep(pEqTestCaptureRadius);
    s.keep(pEqTestCaptureSignal);
    s.keep(nEqTestCaptureLength);
    // the single-species equilibrium fit
    s.keep(dBuoyantMolarMass);
    s.keep(dEqReferenceRadius);
    s.keep(dEqRpm);
    s.keep(dEqTemperature);
    s.keep(bEquilibriumInFit);
    s.keep(dEqTINoiseMinSpread);
    s.keep(dEqMassMinChiSquareRise);
}

// ---------------------------------------------------------------- distributions

void keepDistributionGlobals(StartValues& s)
{
    s.keep(fSGridResolution);
    s.keep(fSMin);
    s.keep(fSMax);
    s.keep(bLogSGrid);
    s.keep(bSGridFromFile);
    s.keep(bLogGridMinS);
    s.keep(fLogGridMinS);
    s.keep(fFlotationSMin);
    s.keep(fFlotationSMax);
    s.keep(nFlotationResolution);
    s.keep(bFlotationOnly);
    s.keep(fFf0Min);
    s.keep(fFf0Max);
    s.keep(fFf0Resolution);
    s.keep(nFf0Resolution);
    s.keep(nCsGridTotal);
    for (unsigned char* b : {&bDlsGridLinearD, &bDlsGridLogRh, &bDlsGridLogD, &bDlsDensityLinear, &bCsFf0ShowSM,
                             &bCsFf0ShowRh, &bCsFf0ShowD, &bCsFf0ShowMFf0})
        s.keep(*b);
    // Resolution and frictional-ratio settings return with the grid limits above, so every test
    // lays its grid from the same start settings.
    s.keep(nResolution);
    s.keep(fFrictionalRatio);
    s.keep(nFitFrictionalRatio);
    for (float* f : {&fConfChangeM, &fConfChangeSMin, &fConfChangeSMax, &fDiscreteCompM, &fDiscreteCompS,
                     &fBimodalFf0Second, &fBimodalSMin, &fBimodalSMax, &fCSInvariantD, &fLinearRodParam})
        s.keep(*f);
    s.keep(nFitDiscreteCompMorD);
    s.keep(nFitDiscreteCompS);
    s.keep(nNumericalErrorCode);
    for (unsigned char* b : {&bRegBothShown, &bMsTableRun, &bUseScanRadii, &bSkipRegularization, &bContiKernelsDue,
                             &bWormlikeChainRootWarned, &bCsFf0Plotted, &bDistConvertedToCM, &bDistTransformedToRh,
                             &bDistributionTransformed,
                             &bDistPlotBuilt, &bDistributionGridLaid, &bUsePriorProbabilities, &bPriorFromDiscreteSpecies,
                             &bGJPriorLoaded, &bPriorFf0Gaussians})
        s.keep(*b);
    for (float* f : {&fCsFf0MeanM, &fCsFf0SdM, &fCsFf0MeanRh, &fCsFf0SdRh, &fCsFf0MeanFf0, &fCsFf0MsD})
        s.keep(*f);
    s.keep(lastGridSettings);
    s.keep(dAreaFractionS);
    s.keep(szPriorFileName);
    s.keep(dPriorPeakLocation);
    s.keep(dPriorPeakWidth);
    s.keep(dPriorPeakAmplitude);
    s.keep(dFf0PriorPeakPosition);
    s.keep(dFf0PriorPeakHalfWidth);
    s.keep(dFf0PriorPeakEnhancement);
    s.keep(pRegThirdDerivWeights);

    // The store's set index and point count return to their start values only after
    // releaseDistributionData has freed the store with the current row count.
    s.keep(nLammSolutionSet);
    s.keep(nLammSolutionStorePoints);
    s.keep(pContiSimS);
    s.keep(pContiSimD);
    s.keep(pContiSimVbar);
    s.keep(fOmegaSquaredFirstScan);
    s.keep(fMaxObservableS);
    s.keep(fIntegrateYMin);
    s.keep(fIntegrateYMax);
    s.keep(bNonidealDiscreteFirst);
    for (unsigned char* b : {&bMeanFieldFromData, &bMeanFieldExternal, &bMeanFieldFrozen, &bNonidDebugFiles,
                             &bShowCtotOverlay})
        s.keep(*b);
    s.keep(nNonidSedGridSize);
    s.keep(nNonidMeanFieldPoints);
    s.keep(dMeanFieldChi2);
    s.keep(pCtotMovie);
    s.keep(bDiscreteSpeciesPriorUsed);
    s.keep(cPriorFileStash);
    s.keep(bGJTPriorFile);
    // integration and peak information
    s.keep(bIntegrationRangesLoaded);
    s.keep(szIntegrationRangesFile);
    s.keep(pIntegrationRanges);
    s.keep(nIntegrationRanges);
    s.keep(nPeakInfoLabels);
    s.keep(pPeakInfoLabel);
    s.keep(fPeakSw);
    s.keep(fPeakC);
    s.keep(fPeakFraction);
    s.keep(nPeakIndex);
    for (unsigned char* b : {&bRangeSelectActive, &bRangeSelectArmed, &bPeakRangeSelect}) s.keep(*b);
    s.keep(nNEQSize);
    s.keep(dSumSquaredData);
    s.keep(dNESumData);
    s.keep(dNEPointCount);
    s.keep(fNEMeanData);
    s.keep(bBufferMismatchInNEQ);
    s.keep(dNEFixedFirstAmplitude);
    s.keep(dRegWeightThreshold);

    // solvers and regularization
    s.keep(bFinalFitEvaluation);
    s.keep(bMonteCarloRun);
    s.keep(nMCIterations);
    s.keep(nMCIteration);
    s.keep(fMCRmsd);
    s.keep(szMCFileName);
    s.keep(bMCWeightAvgS);
    s.keep(mcWeightAvgResults);
    s.keep(bSuppressBaselineCorrelation);
    s.keep(nTimeCourseFirst);
    s.keep(nTimeCourseLast);
    s.keep(nTimeCourseWindows);
    s.keep(nPauseKey);
    s.keep(nNEQRowCount);
    s.keep(fConfidenceLevel);
    // Regularization switches and the statistics after them are plain values restored bytewise.
    for (unsigned char* b :
         {&bRegSecondDerivative, &bRegWeightedThirdDerivative, &bRegMaxEnt, &bMaxEntUsePrior, &bMaxEntStepLimited})
        s.keep(*b);
    s.keep(fFf0RegularizationFactor);
    s.keep(dRegMaxLogAlpha);
    for (double* d : {&dChiSquareUnreg, &dChiSquare, &dRegAlphaScale, &dMaxEntAlpha, &dMaxEntEntropy,
                      &dMaxEntObjective, &dMaxEntLambda, &dMaxEntTotal, &dMaxEntMean, &dMaxEntRelTol,
                      &dRegTargetRatio, &dMaxEntStepQold})
        s.keep(*d);
    for (float* f : {&fRegDof1, &fRegDof2, &fTargetChisqRatio, &fRegLogAlpha, &fRegAlpha, &fRegChisq, &fRegExcess})
        s.keep(*f);
}

// Frees the distribution arrays; where a free function takes a count, it is the current one, so
// size and pointer belong to the same test.
void releaseDistributionData()
{
    // the result and its plot, without laying out a window that may be gone
    bDistPlotBuilt = 0;
    // The window pointer is held aside only for the clearing call and put back right after, so the
    // releases that follow see the same pointer as before.
    TXLAWindow* pWindow = pMainWindow;
    pMainWindow = nullptr;
    clearDistributionResults();
    pMainWindow = pWindow;
    // The store and the normal arrays are freed with nLammSolutionStoreRows and nNEQSize as they
    // stand now; nNEQSize gets its start value only in the restore phase.
    freeLammSolutionStore(nLammSolutionStoreRows);
    freeNormalArrays(nNEQSize);
    freeMofSTable();
    freePriorDiscreteSpecies();
    freeIntegrationRanges();
    freePeakInfoLabels();
    freeThirdDerivativeWeights();
    freeMaxEntWorkArrays();
    freeMonteCarloArrays();
    freeMonteCarloScanCopies();
    freeTimeCourseArrays();
}

// ---------------------------------------------------------------- the optimisers, intervals and maps

void keepFittingEngineGlobals(StartValues& s)
{
    for (double* d : {&dMLChisq, &dMLRelChisqTol, &dMLMinChisq, &dMLStepTol, &dMLMaxFactor}) s.keep(*d);
    s.keep(nMLMaxSteps);
    s.keep(bMLError);
    s.keep(nMLLimitHit);
    // The discrete and continuous fit cores are records copied back whole.
    s.keep(mlDiscreteCore);
    s.keep(mlContiCore);
    s.keep(nGridProgressLine);
}

void releaseFittingEngine()
{
    // The progress-line object is deleted and nulled; pProgressLine is kept by no subsystem here,
    // so it stays null after a reset.
    freeMLArrays(0);
    delete pProgressLine;
    pProgressLine = nullptr;
    freeContourTable();
}

// ---------------------------------------------------------------- fluorescence tools

void keepFluorescenceGlobals(StartValues& s)
{
    // The fluorescence model flags, then their floats, restored bytewise like the other option
    // lists.
    for (unsigned char* b :
         {&bFloConvolution, &bFloConvolutionFloat, &bFloExcitationCone, &bFloExcitationConeFloat,
          &bFloMagnificationDrift, &bFloDrift, &bFloDriftFloat, &bFloBleaching, &bFloKBleachFloat, &bFloAlimFloat,
          &bFloRadialMagnification, &bFloRadialMagFactorFloat, &bNonlinearDetection, &bShowTransformedData,
          &bFitDetectionPower, &bJohnstonOgston, &bFitJOSValue, &bFitJODValue, &bFitJOAmplitude, &bFitJOKs})
        s.keep(*b);
    for (float* f : {&fFloConvolution, &fConvolutionDistFactor, &fFloExcitationCone, &fFloDrift, &fFloKBleach,
                     &fFloAlim, &fFloRadialMagFactor, &fFloNonlinCoeff, &fDetectionBaseline, &fJOs, &fJOD, &fJOAmp,
                     &fJOKs})
        s.keep(*f);
    s.keep(dAppliedDetectionPower);
    s.keep(dAppliedDetectionBaseline);
    s.keep(bTransformedDataShown);
    s.keep(fTransformedRmsd);
    s.keep(fRawRmsd);
    s.keep(bApplyingNonlinearDetection);
    // The detection-transform state returns so no test starts with transformed data shown.
    s.keep(bSkipNoiseGridRebuild);
}

void releaseFluorescenceData()
{
    freeNonlinearDetectionCopies();  // also with freeScanData; here when no scans were left
    freeKeyNames();
    freeFileNameTables();
}

// ---------------------------------------------------------------- plots

void keepPlotGlobals(StartValues& s)
{
    // Font handles are kept as values; releasePlots deletes the fonts made since, then the restore
    // writes back the start handles.
    s.keep(hPlotFontA);
    s.keep(hPlotFontB);
    s.keep(hPlotFontC);
    s.keep(hPlotFontD);
    s.keep(bTickLogMode);
    s.keep(bPlotRedrawRequest);
    s.keep(bDashToggle);
    s.keep(nErrorBarCapWidth);
    s.keep(fInfoSoundChance);
    s.keep(bMouseSlidingOff);
    s.keep(bMouseBounceMode);
}

// A fresh process has no plot fonts until the first plot or the start-up
// makes them; the fonts made since go (no picture outlives its test).
void releasePlots()
{
    // Collects each non-null handle once: if hPlotFontA and hPlotFontC hold the same font, it is
    // listed once and DeleteObject runs once for it.
    std::vector<win::HFONT> fonts;
    for (win::HFONT h : {hPlotFontA, hPlotFontB, hPlotFontC, hPlotFontD})
        if (h && std::find(fonts.begin(), fonts.end(), h) == fonts.end()) fonts.push_back(h);
    for (win::HFONT h : fonts) win::DeleteObject(h);
    // Sound files, sound hooks, shown error messages and recorded mouse points are cleared by
    // their own calls.
    releaseSoundFiles();
    setSoundDraws(nullptr);
    clearShownErrorMessages();
    resetMousePoints();
    // These two flags are kept by no subsystem here; they are zeroed directly, whatever they held
    // at start.
    bInterruptComputation = 0;
    bLUSingular = 0;
}

// ---------------------------------------------------------------- the process

// The current folder (the file dialogs move it), the settings folder that
// the working paths are built from, and the threads kept for workers.
std::string gStartFolder;
// Empty when XDG_CONFIG_HOME was unset; bHadConfigHome tells that case apart from a variable set
// to an empty string.
std::string gStartConfigHome;
bool bHadConfigHome = false;

// Ignores its StartValues: the folder and the environment variable are saved in the file-scope
// variables above instead.
void keepProcessState(StartValues&)
{
    std::error_code ec;
    // With the error_code overload a failure throws nothing and yields an empty path, which leaves
    // gStartFolder empty and makes the restore skip the folder.
    gStartFolder = std::filesystem::current_path(ec).string();
    const char* szHome = std::getenv("XDG_CONFIG_HOME");
    bHadConfigHome = szHome != nullptr;
    gStartConfigHome = szHome ? szHome : "";
}

// Runs as the process subsystem's release, last in the table, so the folder and environment go
// back after every other release; its StartValues holds nothing, so its restore step does nothing.
void restoreProcessState()
{
    // the worker threads kept since the start (and their per-thread state)
    win::releaseKeptThreads();
    std::error_code ec;
    // A failed change of folder is reported only in ec and ignored, so a start folder removed
    // since leaves the current folder where it is.
    if (!gStartFolder.empty()) std::filesystem::current_path(gStartFolder, ec);
    // setenv with overwrite 1 replaces any value a test set; a variable absent at start is
    // removed, not set to empty.
    if (bHadConfigHome)
        setenv("XDG_CONFIG_HOME", gStartConfigHome.c_str(), 1);
    else
        unsetenv("XDG_CONFIG_HOME");
}

// A part of the program: its globals, recorded at the start, and what lets go
// of the memory, objects and process settings it holds before they are put
// back.
struct Subsystem {
    // Called once, by recordProgramStartState, to fill start.
    void (*keepGlobals)(StartValues&);
    // Frees what the subsystem's globals own at reset time, before any restore.
    void (*release)();
    // The restorers keepGlobals filled, replayed by resetProgramState after every release.
    StartValues start;
};

// In release order: the M* screens before the data plot they stand in for,
// the side plots before the scans, the scans before the fonts of the plots
// that showed them.
Subsystem gSubsystems[] = {
    {keepMStarGlobals, releaseMStarScreens, {}},
    {keepBoundaryAnalysisGlobals, releaseBoundaryAnalyses, {}},
    {keepEqTestGlobals, releaseEqTestState, {}},
    {keepAppGlobals, releaseAppData, {}},
    {keepScanDataGlobals, releaseScanData, {}},
    {keepModelGlobals, releaseModelData, {}},
    {keepFittingEngineGlobals, releaseFittingEngine, {}},
    {keepGlobalGridGlobals, releaseGlobalGrid, {}},
    {keepDistributionGlobals, releaseDistributionData, {}},
    {keepFluorescenceGlobals, releaseFluorescenceData, {}},
    {keepPlotGlobals, releasePlots, {}},
    {keepProcessState, restoreProcessState, {}},
};

}  // namespace

// Must run before any reset, as it is the only place start values are recorded. A reset without it
// restores nothing and, because bHadConfigHome is still false, unsets XDG_CONFIG_HOME. Calling it
// twice adds a second set of restorers after the first, and at restore the later set wins.
void recordProgramStartState()
{
    for (Subsystem& s : gSubsystems) s.keepGlobals(s.start);
}

// Releasing before restoring matters: a restore first would overwrite the pointers that still own
// this test's memory, and the releases would then act on the start values instead.
void resetProgramState()
{
    // Runs before the table because the registry belongs to no subsystem and has no start value to
    // write back.
    releaseMouseActions();
    for (Subsystem& s : gSubsystems) s.release();
    // Every subsystem's restorers run in table order, each in the order its keep function recorded
    // them.
    for (const Subsystem& s : gSubsystems) s.start.restore();
}
