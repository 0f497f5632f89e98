// What the command does when it is stopped from outside.
#pragma once

// SIGINT and SIGTERM (and SIGHUP and SIGQUIT where there are) remove the temporary files of the
// outputs being written, clear the progress line, print one line naming the output, and end the
// program with status 128 plus the signal's number; a signal ignored when the program started stays
// ignored. SIGPIPE and SIGXFSZ, where they exist, are ignored, so that a closed pipe or a file size
// limit is a write error that removes the temporary files like any other.
void HandleInterrupts();
