#pragma once

#include "Session.h"

// In-memory parts for the session, standing where the sign-in service and the
// database stores go until they are wired in (SessionAdapters): samples in
// mock mode, empty and never signed in otherwise.
namespace InterimParts {

Session::Parts make();

} // namespace InterimParts
