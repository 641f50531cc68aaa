#pragma once

// The whole public API of the document database layer.
#include "CollectionReference.h"
#include "Database.h"
#include "DocumentReference.h"
#include "ListenerRegistration.h"
#include "Query.h"
#include "QuerySnapshot.h"
#include "Result.h"
#include "SetOptions.h"
#include "Settings.h"
#include "TokenProvider.h"
#include "Value.h"
#include "WriteBatch.h"
