#pragma once
#include <cstdint>

// One input matrix as the host describes it, without the host's types: the
// writer's checks and copy need no more.
struct t_matrix_view {
  const char* type = nullptr;  // the type's name, "char" for bytes
  long planecount = 0;
  long dimcount = 0;
  long dim[2] = {0, 0};        // cells per row, rows
  long dimstride[2] = {0, 0};  // bytes from one cell, and from one row, to the next
  const uint8_t* data = nullptr;
};
