#pragma once

// Heap allocations of the whole benchmark program, counted by its replacement of the global
// operator new, so that a benchmark can report how many a step or a frame made.
namespace fp {

long AllocationCount();

}  // namespace fp
