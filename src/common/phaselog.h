#pragma once
// Start-up phases for the launch benchmark: when TARROW_PHASE_LOG names a
// file, each mark appends "name ms" to it (ms since the process was
// created), written at once so that a run ended from outside keeps them.
// Without the variable a mark costs one look at a flag.
namespace UtilFunc {

void MarkPhase(const char* name);

}  // namespace UtilFunc
