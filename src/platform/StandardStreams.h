// Standard input, output and error of a process started with one of them closed.
#pragma once

namespace kivee {

// Opens /dev/null on each standard stream that is closed, so that no file
// opened later takes its number and receives what is meant for the stream.
// Standard output is opened for reading only: writes to it still fail, and
// the failure can be named. Call first thing in main, before any file opens.
void KeepStandardStreams();

// Whether standard output was closed when KeepStandardStreams ran.
bool StandardOutputWasClosed();

}  // namespace kivee
