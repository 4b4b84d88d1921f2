#pragma once
#include "mapping3d/selectable_object.h"

class zvr_widget3D_camera;

// What a calibration did.
enum class t_calibration_result { solved, too_few_vertices, solver_failed };

// Finds the projector's position, aim and field of view from the positioned
// vertices (world-space 3D points and their places in the output, 0..1 from
// the bottom left) and writes them into the camera. Needs at least four
// positioned vertices (else a message box, nothing changes). Points all at
// one z of at most 0.1 are solved as a plane at z = 0; others from a guess
// of the lens (reported as M005). The solver fits the camera model the
// output draws with: square pixels, the principal point at the centre and no
// lens distortion. A solver error is logged and leaves the camera as it was.
// Only viewport[2] and viewport[3] (the render size) are used. Main thread.
t_calibration_result calibrate_2D3D_openCV(const zvr_3D_selectable_object::t_selection& vertices,
                                           zvr_widget3D_camera& camera, const int viewport[4]);
