// Where every thread of the program starts: through a replaceable starter, so
// that a test can make starting fail as a system short of threads does. Depends
// on the C++ standard library only.
#pragma once
#include <functional>
#include <thread>

using ThreadStarter = std::function<std::thread(std::function<void()> work)>;

// Installs the starter and returns the one it replaces. An empty starter
// restores the default, which starts a std::thread.
ThreadStarter SetThreadStarter(ThreadStarter starter);

// A thread running `work`. Throws std::system_error when none can be started,
// its message saying so ("cannot start a thread: <cause>").
std::thread StartThread(std::function<void()> work);
