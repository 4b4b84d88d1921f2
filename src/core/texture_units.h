#pragma once

// Texture-unit reset and the identity bracket for screen-space drawing.
// Main thread only.

// The layer count of a track bounds the usable texture units. The show model
// installs its own source; until then the limit is 8. Null restores that default.
using layer_count_source = int (*)();
void set_layer_count_source(layer_count_source source);

// Units that reset_texture_units and pop_identity_matrices walk: 1 until
// reset_texture_units first ran, then the smaller of GL_MAX_TEXTURE_UNITS,
// GL_MAX_TEXTURE_IMAGE_UNITS and the layer count.
int usable_texture_units();

// Finds the usable unit count on its first call; then, from the highest unit
// to unit 0, switches 2D and rectangle texturing off and loads the identity
// texture matrix. Leaves unit 0 active and the model-view mode selected.
void reset_texture_units();

// Projection and model-view: push and load the identity. Model-view mode after.
void push_identity_matrices();
// Pops projection and model-view and loads the identity into the GL texture
// matrix of every usable unit (the software texture stack is left alone).
// Unit 0 stays active.
void pop_identity_matrices();

void texture_units_reset();
