#pragma once
#include <functional>
#include <string>
#include <vector>

#include "core/weak_pointer.h"

class zvr_clip;
class zvr_patch;
class zvr_widget;

// What a patch reaches of the set, the show editor and the sequence editor.
// Each of those units fills in its entries when it becomes part of the
// program; an empty entry answers as documented. Main thread only.
struct t_patch_links {
  // zvr_set::set_active_patch; nothing while empty.
  std::function<void(const zvr_wptr<zvr_patch>& patch)> set_active_patch;
  // zvr_set::remove_patch (deferred deletion); nothing while empty.
  std::function<void(const zvr_wptr<zvr_patch>& patch)> remove_patch;
  // zvr_set::move_patch: the patch to the target's position; nothing while empty.
  std::function<void(const zvr_wptr<zvr_patch>& patch, const zvr_wptr<zvr_patch>& target)> move_patch;
  // The set's patches in set order; none while empty.
  std::function<std::vector<zvr_wptr<zvr_patch>>()> set_patches;
  // zvr_editor::remove_clip; nothing while empty.
  std::function<void(zvr_clip& clip)> remove_editor_clip;
  // zvr_sequence_container::create_for_patch (the receiving button, the patch).
  std::function<void(zvr_widget& button, const zvr_wptr<zvr_patch>& patch)> create_sequence;
  // The playlist conversion of a patch dropped on a playlist cell.
  std::function<void(zvr_widget& cell, zvr_patch& patch)> drop_on_playlist_item;

  // The names of the entries nobody has filled.
  std::vector<std::string> unfilled() const;
};

// The one table of the program.
t_patch_links& patch_links();
