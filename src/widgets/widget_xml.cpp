#include "widgets/widget.h"

// The base XML form and OSC reception; widget persistence fills these in.
bool zvr_widget::receive_osc(const osc::ReceivedMessage&, const wxString&) { return false; }
void zvr_widget::save_xml(TiXmlElement*) {}
void zvr_widget::load_xml(const TiXmlElement*, int32_t offset) { load_offset = offset; }
