#pragma once

// Fills the resolver's link table from the track manager, the layer manager,
// the renderer, the clips and the controls, and the layers' entry for their
// addresses. Called once by whoever builds the main objects, after the track
// manager exists; the entries read the objects afresh on every call.
void install_widget_resolver_links();
