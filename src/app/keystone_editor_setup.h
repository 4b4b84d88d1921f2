#pragma once

class wxWindow;
class zvr_editor;
class zvr_keystone2;
class zvr_keystone_file;

// The keystone editor over the renderer's element list, made by InitGL
// after the renderer: its mask and tool overlay feed the renderer's keystone
// pass, the resolver reaches its elements and pivots, and "Keystone Editor"
// in the Keystone menu (frame may be null) shows it on the show editor's
// Keystone page, "Reset Keystone" rebuilds the one-beamer layout. Main
// thread, GL context current.
void install_keystone_editor(wxWindow* frame);
// Before the renderer goes.
void remove_keystone_editor();
// Null before install and after remove.
zvr_keystone2* zvr_keystone_editor();
// The editor's file role ("Load Keystone", "Save Keystone", OSC, cues); null likewise.
zvr_keystone_file* zvr_keystone_file_role();
// The show file's keystone member and the show editor's keystone loads,
// once the show editor exists (after install).
void install_keystone_show_member(zvr_editor& editor);
// Shows the editor on the show editor's Keystone page (which draws it), or
// hides it and leaves the page for the Live Editor one.
void zvr_show_keystone_editor(bool shown);
bool zvr_keystone_editor_shown();
