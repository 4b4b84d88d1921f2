#pragma once
#include <wx/string.h>

class CITP_MasterNode;
class CITP_Peer;
class zvr_iodmx_citp_mediaserver;

// The process-wide CITP objects that zvr_iodmx::citp_init builds, in this
// order, and that a rebuild or the DMX device's end deletes the other way
// round. Null while there is none. Main thread.
CITP_MasterNode* citp_master_node();
CITP_Peer* citp_peer();
zvr_iodmx_citp_mediaserver* citp_media_server();

// What the clips reach of the media server: whether it runs and its
// library's files (none while it does not run). Filled once by the start-up,
// whether CITP is on or not, and emptied by the close.
void install_citp_clip_links();
void remove_citp_clip_links();
// The coded message of the last citp_init that failed, for the IO settings
// dialog; empty after one that worked. Main thread.
const wxString& citp_last_error();
