// The system's font configuration (fontconfig) is read the first time text
// is laid out: tens of milliseconds of parsing its files, which would
// otherwise fall on the main thread while the first window is built.
// prepareInBackground() reads it on a worker as soon as a window is known to
// come; the toolkit then finds it ready (a second reader running at the same
// moment only repeats the work). Only the first call does anything.
#pragma once

namespace plat::FontSystem {

void prepareInBackground();

// A process that shows no windows (a batch run) reads the configuration only
// if and when it lays out text: prepareInBackground() does nothing after
// this call. Reading it ahead would cost such a run its time, and its end
// would wait for the reader.
void noWindowsWillShow();

} // namespace plat::FontSystem
