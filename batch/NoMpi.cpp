// A build without MPI: the series runs in this process alone.
#include "batch/MpiLaunch.h"
#include "batch/MpiSeries.h"

std::unique_ptr<TMpiJob> StartMpiJob(int&, char**&, std::string& error) {
    if (LaunchedProcessCount() > 1)
        error = "MPI is not available in this build: run without mpirun, or build with the MPI development files";
    return nullptr;
}
