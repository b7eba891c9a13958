#pragma once

namespace app {

// A big note takes hundreds of megabytes of fresh memory at once: its text twice
// over, the document's blocks, the glyphs of a long line. Touched on 2 MiB pages
// instead of 4 KiB ones, that memory costs 512 times fewer page faults, which is a
// fifth of the time a 20 MB note takes to open on a virtual machine. Called at the
// top of main, after the libraries have started, rather than for the whole
// process: the start then keeps its footprint (33 MB, against 38 MB with large
// pages from exec). Does nothing in a build without mimalloc (ZIMREL_MIMALLOC).
// The program, the benchmarks and the probes all call it, so that they measure
// the memory the program runs on.
void allocateOnLargePages();

} // namespace app
