// Allocation of the Lamm-solution store: one block and two levels of tables.
#include "distributions/lamm_solution_store.h"

#include <cstdlib>
#include <new>

#include "plot/error_box.h"

float*** pLammSolutions = nullptr;
int nLammSolutionStoreRows = 0;
int nLammSolutionStorePoints = 0;
int nLammSolutionSet = 0;

namespace {
// The zero-filled block behind every vector, kept so that the release can free it in one call.
float* hLammSolutionBlock = nullptr;
}

bool allocLammSolutionStore(int nGrid, int nScans, int nPoints)
{
    // The argument is unused; the release reads its own globals.
    freeLammSolutionStore(nLammSolutionStoreRows);
    if (nGrid < 1 || nScans < 0 || nPoints < 0) return false;
    const size_t nVector = static_cast<size_t>(nPoints) + 1;
    const size_t nVectors = static_cast<size_t>(nGrid) * static_cast<size_t>(nScans);
    // The one extra float keeps the request above zero when nScans or nPoints is 0.
    float* pBlock = static_cast<float*>(std::calloc(nVectors * nVector + 1, sizeof(float)));
    float*** ppp = pBlock ? new (std::nothrow) float**[nGrid + 1] : nullptr;
    // One pointer array holds the tables of all rows: nGrid tables of nScans + 1 entries, which is
    // nVectors + nGrid.
    float** pp = ppp ? new (std::nothrow) float*[nVectors + nGrid] : nullptr;
    if (!pp) {
        delete[] ppp;
        std::free(pBlock);
        // the words of the normal arrays, which a fine grid needs beside it
        showErrorMessage("could not allocate arrays, increase memory or take fewer scans", 0);
        return false;
    }
    // Row g's table is pp[(g - 1)(nScans + 1) .. ], 1-based within itself.
    ppp[0] = nullptr;
    for (int g = 1; g <= nGrid; g++) {
        float** pRow = pp + static_cast<size_t>(g - 1) * (nScans + 1);
        pRow[0] = nullptr;
        for (int k = 1; k <= nScans; k++)
            pRow[k] = pBlock + (static_cast<size_t>(g - 1) * nScans + (k - 1)) * nVector;
        ppp[g] = pRow;
    }
    hLammSolutionBlock = pBlock;
    pLammSolutions = ppp;
    nLammSolutionStoreRows = nGrid;
    nLammSolutionStorePoints = nPoints;
    return true;
}

void freeLammSolutionStore(int)
{
    if (!pLammSolutions || !hLammSolutionBlock) return;
    // The row tables all lie in the one array that starts at row 1's table, so a single delete
    // frees them.
    delete[] pLammSolutions[1];
    delete[] pLammSolutions;
    std::free(hLammSolutionBlock);
    hLammSolutionBlock = nullptr;
    pLammSolutions = nullptr;
    nLammSolutionStoreRows = 0;
    nLammSolutionStorePoints = 0;
}
