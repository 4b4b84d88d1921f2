/*
 * Checks which paths a filter built from slash-separated lists of extensions and of names hides.
 * Two tests build filters of their own; the last goes through is_hidden_file and the shared
 * configuration.
 */
#include <gtest/gtest.h>

#include "core/config.h"
#include "core/singleton.h"
#include "filebrowser/file_info.h"
#include "filebrowser/hidden_file.h"

TEST(HiddenFileFilter, DefaultListsHideByExtensionAndByNameWithoutExtension) {
  const t_hidden_file_filter filter("swf/db/c/txt/zvrkeystone2", ".DS_Store/Thumbs.db");
  struct row {
    const char* path;
    bool hidden;
    const char* why;
  } rows[] = {
      {"/m/clip.swf", true, "listed extension"},
      {"/m/notes.txt", true, "listed extension"},
      {"/m/wall.zvrkeystone2", true, "listed extension"},
      {"/m/main.c", true, "listed extension"},
      {"/m/clip.SWF", false, "comparison is case-sensitive"},
      {"/m/clip.mov", false, "not listed"},
      {"/m/.DS_Store", true, "a leading dot is no extension: the whole name is listed"},
      {"/m/Thumbs.db", true, "hidden by its extension db, not by the name entry"},
      {"/m/Thumbs.mov", false, "the name entry Thumbs.db never matches the name Thumbs"},
      {"/m/folder/", false, "a path ending in a separator has no name"},
      {"/m/archive.tar.txt", true, "only the last extension counts"},
      {"/m/txt", false, "a name without extension"},
  };
  for (const row& r : rows) EXPECT_EQ(filter.hides(r.path), r.hidden) << r.path << ": " << r.why;
}

TEST(HiddenFileFilter, EmptyListItemsAreSkipped) {
  const t_hidden_file_filter filter("//mov//", "");
  EXPECT_TRUE(filter.hides("/m/a.mov"));
  // A trailing dot gives an empty extension, which must not match the empty items that the doubled
  // slashes leave in the list.
  EXPECT_FALSE(filter.hides("/m/a."));
  EXPECT_FALSE(filter.hides("/m/a"));
}

TEST(IsHiddenFile, ReadsTheSettingsOnce) {
  SingletonAccessor<zvr_config> cfg;
  // This call has to come before set_string: it makes the settings be read, and mov set later must
  // not count.
  EXPECT_TRUE(is_hidden_file("/m/readme.txt"));
  cfg->set_string("/filebrowser/", "config_forbidden_extensions", "mov");
  EXPECT_FALSE(is_hidden_file("/m/clip.mov")) << "a change counts only after a restart";
  EXPECT_TRUE(is_hidden_file("/m/.DS_Store"));
  // Puts the list back, since the configuration outlives this test.
  cfg->set_string("/filebrowser/", "config_forbidden_extensions", "swf/db/c/txt/zvrkeystone2");
}
