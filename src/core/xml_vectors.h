#pragma once
#include <wx/string.h>

class TiXmlElement;

// Float vectors and 4x4 matrices as attributes of one element: base name N
// gives "N.x", "N.y", "N.z" (and "N.w"); a matrix is four vec4 groups
// "N_v1" .. "N_v4" in memory order. Numbers use a decimal point whatever the
// locale. Reading writes every component: a missing or unreadable attribute
// gives 0.

void write_vec3_attributes(const wxString& name, TiXmlElement* element, const float vector[3]);
void read_vec3_attributes(const wxString& name, const TiXmlElement* element, float vector[3]);

void write_vec4_attributes(const wxString& name, TiXmlElement* element, const float vector[4]);
void read_vec4_attributes(const wxString& name, const TiXmlElement* element, float vector[4]);

void write_mat4_attributes(const wxString& name, TiXmlElement* element, const float matrix[16]);
void read_mat4_attributes(const wxString& name, const TiXmlElement* element, float matrix[16]);

// The attributes "x", "y" and "z" into the vector, each read as "%lf" does
// in the "C" locale; a missing or unreadable one gives 0. Returns the vector.
float* read_vec3_xml(const TiXmlElement* element, float vector[3]);
