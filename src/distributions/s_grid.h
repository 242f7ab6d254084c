// The grid of the distribution run: sedimentation coefficients (linear,
// logarithmic, two-sided, with flotation, from the "sdist" file, hybrid with
// a minimum s), molar masses, the light-scattering radius and diffusion
// grids and the two-dimensional s x f/f0 grid; with the result store, its
// plot, the Lamm-solution store and the normal equations sized for it.
#pragma once

#include <string>

// The settings of the last grid build, for the reuse test of the
// two-dimensional models.
struct LastGridSettings {
    float fSGridResolution = 0.0f;
    int nCsGridTotal = 0;
    float fFf0Resolution = 0.0f;
    float fSMin = 0.0f;
    float fSMax = 0.0f;
    float fFf0Min = 0.0f;
    float fFf0Max = 0.0f;
};
extern LastGridSettings lastGridSettings;

// 1 when grid, plot and stores are ready; 0 when the run must stop (grid
// settings refused by gridRefusal, a grid file that gives no grid, a refused
// limit warning, a grid too large for the memory, a failed allocation of the
// stores or of the M(s) table). A refusal of the settings or of the file
// says so (no box in a serialised fit), one of the memory names the grid's
// size and what it would need; they leave no distribution and no stores.
// Stores that cannot be had are said too.
unsigned char setupSGrid();

// Why a grid of this resolution from smin to smax cannot be laid, empty when
// it can: a resolution below 1 (below 0 with flotation, whose flotation
// points come first), or a lower limit not below the upper one (not above it
// for a grid of one point, which lies at a limit). For the grid of the
// current model; a grid read from the file is not judged by it.
std::string gridSettingsRefusal(double dResolution, double dMin, double dMax);
// Why the f/f0 grid of the two-dimensional models cannot be laid with this
// resolution from min to max, empty when it can: fewer than two values (the
// resolution counts whole values), or a lower limit not below the upper one.
std::string ff0GridRefusal(double dResolution, double dMin, double dMax);
// Why the current settings lay no grid, empty when they do: the s grid's
// settings (not judged for a grid from the file or the boundary analyses),
// then the f/f0 grid of the two-dimensional models (also beside an s grid
// from the file). setupSGrid refuses them with this text.
std::string gridRefusal();

// An s grid out[1..n] from smin to smax, linear below smin* and with steps
// growing in proportion to s above it (n >= 11 and smin < smin* < smax),
// ending at smax; the logarithmic grid when smin* <= smin, else the linear
// grid.
void buildSGridWithMinimum(float* out, float smin, float smax, float sminStar, int n);
// t[1..n] logarithmically distributed from |smin| to |smax|.
void buildLogGrid(double* t, double smin, double smax, int n);
// Fills t[1..n]: from smin in steps d up to the last point below smin*, then
// each step d times the point it would reach at the previous step over smin*
// (so the steps grow geometrically, by about 1 + d / smin*). Returns t[n].
double fillLinearLogGrid(double* t, int n, double smin, double sminStar, double d);
