// The whole run of swivlet-rotate, from its arguments to its exit status, apart
// from main so that a test can run it in the test's own process.
#pragma once

// argv[0] is the program's name; the status is what main returns.
int RotateMain(int argc, char** argv);
