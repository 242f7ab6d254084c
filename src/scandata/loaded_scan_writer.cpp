// Writing scans of the loaded set.
#include "scandata/loaded_scan_writer.h"

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/win.h"
#include "plot/error_box.h"
#include "scandata/scan_file.h"
#include "scandata/scan_messages.h"

bool writeLoadedScan(const char* szPath, int n, float* pR, float* pSignal, float* pThird, const char* szTitle,
                     unsigned char bMarker, ScanHeader* pHeader) {
    const char c = pHeader->dataType;
    std::vector<float> zeros;
    if ((c == 'I' || c == 'V') && !pThird) {
        zeros.assign(static_cast<size_t>(n) + 1, 0.0f);
        pThird = zeros.data();
    }
    // a new file renamed into place: a link or FIFO of the name is replaced
    bool bWriterFailed = false;
    const bool bWritten = win::writeFileReplacing(szPath, [&](const char* szFresh) {
        const bool bScan = c != 'I' && c != 'V'
                               ? writeScanFile(szFresh, n, pR, pSignal, pThird, szTitle, bMarker, pHeader)
                               : writeScanFile(szFresh, n, pR, pThird, pSignal, szTitle, bMarker, pHeader);
        bWriterFailed = !bScan;
        return bScan;
    });
    // the scan writer's console line, for a file that cannot be put in place
    // (a folder of its name, a folder that takes no file)
    if (!bWritten && !bWriterFailed) {
        const int nErr = errno;
        std::printf("\n\a%s\n", couldNotOpenText(szPath, nErr).c_str());
        errno = nErr;
    }
    return bWritten;
}

void reportUnwritableFile(const char* szPath) {
    const int nErr = errno;
    std::string msg = "\n\a" + couldNotOpenText(szPath, nErr);
    showErrorMessage(msg.c_str(), 0);
}
