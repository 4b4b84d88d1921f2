// The texts of the renderer's compositing program, byte for byte, and the
// wipe name a track's index selects.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/render_program_source.h"

namespace {

// Track i gets the sampler TSAMPi, the wipe position TSTATi and the sample ci, and its wipe name
// picks the functions: "B" at index 1 gives coord_B and color_B.
TEST(render_program_source, two_tracks_give_the_exact_texts) {
  EXPECT_EQ(render_program_vertex_source(2),
            "void main(void)\n"
            "{\n"
            "gl_Position= gl_ModelViewProjectionMatrix * gl_Vertex;\n"
            "gl_FrontColor = gl_Color;\n"
            "gl_TexCoord[0] = gl_MultiTexCoord0;\n"
            "gl_TexCoord[1] = gl_MultiTexCoord1;\n"
            "} //vertexshader end\n");
  // The wipe text stands first because GLSL needs a function declared before main calls it.
  EXPECT_EQ(render_program_fragment_source("WIPES\n", {"A", "B"}),
            "WIPES\n"
            "uniform sampler2D TSAMP0;\n"
            "uniform float TSTAT0;\n"
            "uniform sampler2D TSAMP1;\n"
            "uniform float TSTAT1;\n"
            "void main(void)\n"
            "{\n"
            "\tvec4 c0 = texture2D(TSAMP0,coord_A(TSTAT0,gl_TexCoord[0].xy));\n"
            "\tc0 *= color_A(TSTAT0, gl_TexCoord[0].xy,c0);\n"
            "\tvec4 c1 = texture2D(TSAMP1,coord_B(TSTAT1,gl_TexCoord[0].xy));\n"
            "\tc1 *= color_B(TSTAT1, gl_TexCoord[0].xy,c1);\n"
            "\tvec4 outcol = gl_Color * (c0 + c1);\n"
            "gl_FragData[0] = outcol;\n"
            "}\n");
}

// The sum c0 + c1 has no terms here, so opaque black takes its place and the program still
// compiles.
TEST(render_program_source, without_tracks_nothing_names_an_undeclared_sample) {
  EXPECT_EQ(render_program_vertex_source(0),
            "void main(void)\n{\ngl_Position= gl_ModelViewProjectionMatrix * gl_Vertex;\n"
            "gl_FrontColor = gl_Color;\n} //vertexshader end\n");
  const std::string f = render_program_fragment_source("", {});
  // Checked apart from the full text, so a stray sample name is reported as such.
  EXPECT_EQ(f.find("c0"), std::string::npos) << f;
  EXPECT_EQ(f,
            "void main(void)\n{\n\tvec4 outcol = gl_Color * vec4(0.0, 0.0, 0.0, 1.0);\n"
            "gl_FragData[0] = outcol;\n}\n");
}

// With three modes the valid indices are 0 to 2. The value 3 is the first one past the end, and -1
// covers the negative side.
TEST(render_program_source, a_wipe_index_outside_the_list_takes_the_first_mode) {
  const std::vector<std::string> modes = {"Fade", "Left", "Right"};
  const struct {
    int32_t index;
    const char* name;
  } cases[] = {{0, "Fade"}, {2, "Right"}, {3, "Fade"}, {-1, "Fade"}, {1000, "Fade"}};
  for (const auto& c : cases) EXPECT_EQ(select_track_wipe_name(modes, c.index), c.name) << c.index;
  // An empty list has no first mode to fall back on, so the name is empty.
  EXPECT_EQ(select_track_wipe_name({}, 0), "");
}

}  // namespace
