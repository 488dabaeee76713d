// The server modules' name for the shared text and number helpers.
#pragma once

#include "runtime/Consiste.h"

namespace Srv_consiste = Consiste;
