/*
 * Solves the projector's pose and lens from a single view of the positioned vertices with OpenCV
 * and converts the result into the camera's two handles, aspect and field of view. Nothing is
 * written to the camera until the solved lens has passed its check, so the failures before that
 * leave it untouched. A failure inside the solving block is thrown and ends as solver_failed.
 */
#include "mapping3d/projector_calibration.h"

#include <wx/log.h>
#include <wx/translation.h>

#include <cfloat>
#include <cmath>
#include <exception>
#include <set>
#include <vector>

#include <glm/gtc/matrix_inverse.hpp>
#include <opencv2/calib3d.hpp>
#include <opencv2/core.hpp>

#include "core/logging.h"
#include "core/messagebox.h"
#include "mapping3d/projector_camera.h"
#include "platform/lazy_library.h"

namespace {

void report_too_few(std::size_t selected, std::size_t positioned) {
  const wxString text = wxGetTranslation("For calibration you need to select and position at least four vertices\n\n") +
                        wxGetTranslation("Selected: ") + wxString::Format("%zu", selected) + "\n" +
                        wxGetTranslation("Positioned ( green ): ") + wxString::Format("%zu", positioned) + "\n";
  zvr_messagebox box(nullptr, text, wxGetTranslation("Not enough vertices selected"), wxOK);
  box.ShowModal();
}

}  // namespace

t_calibration_result calibrate_2D3D_openCV(const zvr_3D_selectable_object::t_selection& vertices,
                                           zvr_widget3D_camera& camera, const int viewport[4]) {
  std::string why;
  // Asked before the first call into OpenCV, as the library behind it may not be loadable.
  if (!lazy_group_usable(t_lazy_group::camera_calibration, &why)) {
    log_error("LZ001: cannot load library " + why + ": the camera calibration cannot run");
    return t_calibration_result::solver_failed;
  }
  const int w = viewport[2], h = viewport[3];
  std::vector<cv::Point3f> object_points;
  std::vector<cv::Point2f> image_points;
  std::set<float> z_values;
  for (const auto& [id, v] : vertices) {
    if (!v.is_positioned) continue;
    // Stored places count up from the bottom, OpenCV's image rows down from the top: with a height
    // of 1080, p2D_y 0.25 becomes row 810.
    image_points.emplace_back(static_cast<float>(w * v.p2D_x), static_cast<float>((1.0 - v.p2D_y) * h));
    object_points.emplace_back(v.x, v.y, v.z);
    z_values.insert(v.z);
  }
  if (vertices.size() < 4 || image_points.size() < 4) {
    report_too_few(vertices.size(), image_points.size());
    return t_calibration_result::too_few_vertices;
  }
  try {
    // The set holds exact values, so points at z 0 and 0.001 already count as not planar. At least
    // four points were stored by now, so the set has a first element.
    const bool planar = z_values.size() == 1 && static_cast<double>(*z_values.begin()) <= 0.1;
    cv::Mat camera_matrix;
    // The output draws through a centred, undistorted lens with square
    // pixels: the solver fits exactly that (with six points there is nothing
    // to spare for distortion terms the drawing could not use anyway).
    int flags = cv::CALIB_FIX_PRINCIPAL_POINT | cv::CALIB_ZERO_TANGENT_DIST | cv::CALIB_FIX_K1 | cv::CALIB_FIX_K2 |
                cv::CALIB_FIX_K3;
    if (planar) {
      // For a flat target OpenCV estimates the starting lens itself, provided that z is 0; the
      // matrix can start empty.
      for (cv::Point3f& p : object_points) p.z = 0.0f;
      camera_matrix = cv::Mat::zeros(3, 3, CV_64F);
    } else {
      log_info("M005: Positioned vertices are not planar. Use planar points at '0' in the z-axis for a better calibration result.");
      // Points in depth need a starting lens: the longer side as focal length and the centre as
      // principal point, so 1920 by 1080 starts with f = 1920 and centre 960, 540. The fixed
      // aspect ratio keeps fx equal to fy.
      const double f = static_cast<double>(static_cast<float>(std::max(w, h)));
      camera_matrix = (cv::Mat_<double>(3, 3) << f, 0.0, w / 2, 0.0, f, h / 2, 0.0, 0.0, 1.0);
      flags |= cv::CALIB_USE_INTRINSIC_GUESS | cv::CALIB_FIX_ASPECT_RATIO;
    }
    cv::Mat distortion = cv::Mat::zeros(1, 4, CV_32F);
    std::vector<cv::Mat> rotations{cv::Mat()}, translations{cv::Mat()};
    const std::vector<std::vector<cv::Point3f>> objects{object_points};
    const std::vector<std::vector<cv::Point2f>> images{image_points};
    cv::calibrateCamera(objects, images, cv::Size(w, h), camera_matrix, distortion, rotations, translations, flags,
                        cv::TermCriteria(cv::TermCriteria::COUNT + cv::TermCriteria::EPS, 30, DBL_EPSILON));
    cv::Mat r, t, rotation;
    // Converted to float first, so that Rodrigues returns a float matrix; at<float> below must
    // match the stored type.
    rotations.at(0).convertTo(r, CV_32F);
    translations.at(0).convertTo(t, CV_32F);
    cv::Rodrigues(r, rotation);

    glm::mat4 m(1.0f);  // columns first, as GLM keeps them
    for (int row = 0; row < 3; ++row) {
      for (int col = 0; col < 3; ++col) m[col][row] = rotation.at<float>(row, col);
      m[3][row] = t.at<float>(row);
    }
    // OpenCV's camera looks along +z with y down; GL's along -z with y up.
    const glm::mat4 flip(glm::vec4(1, 0, 0, 0), glm::vec4(0, -1, 0, 0), glm::vec4(0, 0, -1, 0), glm::vec4(0, 0, 0, 1));
    // m now takes world points into GL's camera space. Its inverse therefore holds the eye in
    // column 3 and the axis pointing backwards in column 2.
    m = flip * m;
    const auto fx = static_cast<float>(camera_matrix.at<double>(0, 0));
    const auto fy = static_cast<float>(camera_matrix.at<double>(1, 1));
    const auto cx = static_cast<float>(camera_matrix.at<double>(0, 2));
    const auto cy = static_cast<float>(camera_matrix.at<double>(1, 2));
    // With the principal point at the centre, these are the projection's two diagonal terms. For
    // 1920 by 1080 and fx = fy = 1920 they are 2 and about 3.56, giving an aspect of 1.78 and a
    // field of view of about 31.4 degrees.
    const float p00 = fx / cx, p11 = fy / cy;
    // Written as negated comparisons so that NaN is refused as well.
    if (!(p00 > 0.0f) || !(p11 > 0.0f) || !std::isfinite(p00) || !std::isfinite(p11))
      throw std::runtime_error("M031: The calibration found no usable lens");
    const glm::mat4 inverse = glm::inverse(m);
    const glm::vec3 eye(inverse[3]);
    const glm::vec3 back(inverse[2]);

    // The solved pose's rotation too: its y axis is the projector's up, so a roll survives.
    glm::mat4 pose = inverse;
    pose[3] = glm::vec4(0.0f, 0.0f, 0.0f, 1.0f);
    camera.body.translation = glm::vec4(eye, 0.0f);
    camera.body.rotation = pose;
    camera.body.update_dialog();
    camera.body.changed = true;
    // Only the direction is solved, not a distance: the target goes 3 units in front of the eye.
    camera.target.translation = glm::vec4(eye - 3.0f * back, 0.0f);
    camera.target.rotation = pose;
    camera.target.update_dialog();
    camera.target.changed = true;
    camera.aspect = p11 / p00;
    const auto angle = static_cast<float>(2.0 * std::atan(1.0 / static_cast<double>(p11)));
    camera.fov = static_cast<float>(static_cast<double>(angle * 180.0f) * 0.3183098861837907);
    camera.body.changed = true;
    camera.changed = true;
    camera.update_dialog();
    return t_calibration_result::solved;
  } catch (const std::exception& e) {
    wxLogError("%s", e.what());
  } catch (...) {
  }
  return t_calibration_result::solver_failed;
}
