#pragma once

// Records what the store asks of the file system, at the system-call boundary,
// in this process: the explorer's executables are linked with
// -Wl,--wrap=<call> for the few POSIX calls that change files, names or their
// durability (tests/store/crash/CMakeLists.txt lists them), so that every such
// call of the store's code, whichever function of store/ makes it, passes
// through Recorder.cpp first and then on to the system.
//
// Why here and not elsewhere:
// - not at the store's os/ boundary: os/ is the code under test, and the
//   persistence model speaks of system calls (a flush, a rename), not of
//   "replaceFile"; os/ is also about to be split and changed, the system calls
//   it makes are what must stay safe;
// - not by tracing with strace: that needs ptrace, which containers and CI
//   often forbid, and a second process whose text output must be parsed back
//   into files (descriptors, paths relative to descriptors, /proc/self/fd
//   links); in-process the recorder asks the system itself (fstat) which file
//   a call meant, runs under the sanitizers like the rest, costs nothing when
//   off, and can play a file system without O_TMPFILE for the named-temporary
//   fallback.
// Only calls on the watched tree are recorded; everything else passes through.
// Real flushes are never made in these executables (they would only cost time:
// what is durable is what the model says), but a flush the system would refuse
// (a descriptor opened with O_PATH) is refused as the system would.
#include "Trace.h"

#include <filesystem>

namespace crash {

// Starts recording the calls on everything under `root` (a folder), taking
// its tree as it stands as the durable starting point.
void startRecording(const std::filesystem::path &root);
// Notes that one store call of the workload has returned.
void markReturn();
// Stops recording and hands over the trace.
Trace stopRecording();

// Plays a file system without nameless files: open(O_TMPFILE) fails with
// EOPNOTSUPP, recording or not.
void refuseNamelessFiles(bool refuse);

// Plays a file system that cannot exchange two names: renameat2 with any flag
// (RENAME_EXCHANGE, RENAME_NOREPLACE) fails with EINVAL, recording or not.
void refuseExchange(bool refuse);

} // namespace crash
