// The ensemble as text on standard output: one "name = value" line per run
// parameter, then one row per present slot with its number, position and
// velocity.
#pragma once

#include <cstdio>

#include "core/global.h"
#include "core/lawmath.h"

namespace orv::cli {

void PrintEnsemble(const GlobalState& state, LawMath math, std::FILE* out);

// Flushes standard output: ExitOk when everything printed reached it, else
// ExitFileError with a message (a full disk, a closed pipe), so that a
// script never takes lost text for a success.
int FinishStandardOutput();

}  // namespace orv::cli
