// Everything a program built on the run-time calls: the version, start-up, exceptions and their
// handlers, text files (standard, current and named), immediate input, and integer text input
// and output, images and scanning. The engine's own installed headers (hooks, finalisation, the
// fault mapping, tracebacks) are left out; include them by name where needed. The platform
// adapters and the other internal headers are not installed.
#pragma once

#include "zorvel/core/heap.h"
#include "zorvel/core/indexed_string.h"
#include "zorvel/driver/startup.h"
#include "zorvel/exceptions/identities.h"
#include "zorvel/exceptions/information.h"
#include "zorvel/exceptions/occurrences.h"
#include "zorvel/intio/integer_images.h"
#include "zorvel/intio/integer_scanners.h"
#include "zorvel/intio/integer_text_io.h"
#include "zorvel/textio/file_guard.h"
#include "zorvel/textio/immediate_input.h"
#include "zorvel/textio/named_files.h"
#include "zorvel/textio/text_files.h"
#include "zorvel/textio/text_input.h"
#include "zorvel/textio/text_output.h"
#include "zorvel/version.h"
