#pragma once

// The first frame writes a window-sized image (8 MiB maximised at 1920 x 1080)
// and every object of the home screen into fresh memory: thousands of page
// faults, each of them costly where memory is virtualised. This reserves the
// start of the main thread's heap in transparent huge pages, which fault in
// 2 MiB at a time, and keeps buffers of up to the reserve's size (the
// window's image among them) on that heap instead of in mappings of their own.
//
// Call it first thing in main, before other threads start. Only Linux with
// glibc and transparent huge pages offered on request ("madvise" or
// "always"); elsewhere it changes nothing and returns false.
bool reserveHugePageHeap();
