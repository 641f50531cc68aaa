#pragma once

#include <functional>

namespace docdb::remote {

// Runs work on the application's main thread, later (queued), from any thread.
// Every result and listener callback reaches callers through here.
void postToMain(std::function<void()> work);

} // namespace docdb::remote
