#pragma once

// SIGTERM and SIGINT ask the job to stop between rows instead of ending it
// wherever it is: the row being sent completes, the log is closed and the
// report is still written. A second such signal ends the program at once,
// as it would have without this (a run that does not reach a row boundary
// can still be stopped). SIGPIPE is ignored: a reader that went away costs
// the output, not the run.
namespace batch {

// Installs the handlers; once, before the job starts.
void catchStopSignals();

// Whether SIGTERM or SIGINT came since catchStopSignals.
bool stopRequested();

}  // namespace batch
