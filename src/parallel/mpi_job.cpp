#include "parallel/mpi_job.h"

#include <mpi.h>

#include <cstdlib>
#include <initializer_list>

namespace {

bool started = false;
int rank = 0;
int processes = 1;

// Set by the launchers that start a process inside a job: Open MPI's mpirun,
// and PMIx or PMI under Slurm's srun.
bool Launched() {
    for (const char* name : {"OMPI_COMM_WORLD_SIZE", "PMIX_RANK", "PMI_RANK"})
        if (std::getenv(name) != nullptr) return true;
    return false;
}

}  // namespace

void StartMpiJob(int* argc, char*** argv) {
    if (!Launched()) return;
    // Only the main thread of each process talks to the others.
    int provided = 0;
    MPI_Init_thread(argc, argv, MPI_THREAD_FUNNELED, &provided);
    started = true;
    MPI_Comm_rank(MPI_COMM_WORLD, &rank);
    MPI_Comm_size(MPI_COMM_WORLD, &processes);
}

void EndMpiJob() {
    if (started) MPI_Finalize();
    started = false;
}

bool InMpiJob() { return processes > 1; }
int MpiRank() { return rank; }
int MpiProcesses() { return processes; }
