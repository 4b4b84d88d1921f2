#pragma once
// Helpers of the IO settings dialog's map editor that tests reach as well.
#include <cstdint>

class wxComboBox;
class zvr_iobase;

// The device an entry of the dialog's device choice edits ("---" edits the
// DMX device); null when the program has no such device.
zvr_iobase* event_map_device(int32_t choice_index);

// The action the type box names: its selected entry, else the action whose
// name was typed; io_no_key when it names none.
int32_t event_map_type_of(const wxComboBox& type_box);
