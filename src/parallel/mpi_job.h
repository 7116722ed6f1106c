// The lab inside an MPI job (`mpirun -np P halvarine-lab sweep ...`, or srun
// under Slurm): every process runs the same command line; the first one writes
// every file and alone shows progress. Started without a launcher, the lab never
// touches MPI and runs as a single process.
#pragma once

// Starts MPI when a launcher started this process. Called once, first thing in main.
void StartMpiJob(int* argc, char*** argv);
// Ends MPI when it was started. Called before main returns.
void EndMpiJob();

bool InMpiJob();     // more than one process
int MpiRank();       // 0 for the first process, and outside a job
int MpiProcesses();  // 1 outside a job
